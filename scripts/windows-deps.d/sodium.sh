# libsodium, static. Not --enable-minimal: that leaves out
# crypto_pwhash_scryptsalsa208sha256, which the release tool needs.
# Debian's source has no generated configure script, hence autoreconf.
version_from=libsodium-dev

build_package() {
  local source=$1 build=$2 prefix=$3
  (cd "$source" && autoreconf -fi)
  mkdir -p "$build"
  cd "$build"
  "$source/configure" --host="$triplet" --prefix="$prefix" \
    --disable-shared --enable-static --disable-dependency-tracking
  make -j "$jobs"
  make install
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::sodium STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::sodium PROPERTIES
  IMPORTED_LOCATION "$1/lib/libsodium.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include"
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
  INTERFACE_LINK_LIBRARIES advapi32)
CMAKE
}
