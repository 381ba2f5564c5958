# The brotli decoder only: libbrotlidec and libbrotlicommon, static.
version_from=libbrotli-dev

build_package() {
  local source=$1 build=$2 prefix=$3 library
  cmake_configure "$source" "$build" "$prefix" -DBROTLI_DISABLE_TESTS=ON
  cmake --build "$build" -j "$jobs" --target brotlidec-static brotlicommon-static
  mkdir -p "$prefix/lib" "$prefix/include/brotli"
  for library in brotlidec brotlicommon; do
    cp "$build/lib$library-static.a" "$prefix/lib/lib$library.a"
  done
  cp "$source"/c/include/brotli/{decode,port,types}.h "$prefix/include/brotli/"
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::brotlicommon STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::brotlicommon PROPERTIES
  IMPORTED_LOCATION "$1/lib/libbrotlicommon.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include")
add_library(windows_deps::brotlidec STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::brotlidec PROPERTIES
  IMPORTED_LOCATION "$1/lib/libbrotlidec.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include"
  INTERFACE_LINK_LIBRARIES windows_deps::brotlicommon)
CMAKE
}
