# nlohmann-json is header-only: the headers of the installed Debian package,
# copied because /usr/include as a whole must stay out of a mingw build.
version_from=nlohmann-json3-dev
fetch_source=no

build_package() {
  local prefix=$3
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann "$prefix/include/"
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(windows_deps::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "$1/include")
CMAKE
}
