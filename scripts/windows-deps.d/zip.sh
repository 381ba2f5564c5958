# libzip, static, for reading archives: deflate through mingw's zlib
# (libz-mingw-w64-dev); no bzip2, lzma or AES encryption.
version_from=libzip-dev

build_package() {
  local source=$1 build=$2 prefix=$3
  cmake_configure "$source" "$build" "$prefix" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_INCLUDE_DIR="$mingw_sysroot/include" -DZLIB_LIBRARY="$mingw_sysroot/lib/libz.a"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::zip STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::zip PROPERTIES
  IMPORTED_LOCATION "$1/lib/libzip.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include"
  INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
  INTERFACE_LINK_LIBRARIES "windows_deps::zlib;advapi32")
CMAKE
}
