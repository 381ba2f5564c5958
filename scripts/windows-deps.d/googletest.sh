# GoogleTest and GoogleMock, static. On MinGW they use Windows threading, and
# Debian's patch publishes the matching GTEST_HAS_PTHREAD=0 to users.
version_from=libgtest-dev

build_package() {
  local source=$1 build=$2 prefix=$3
  cmake_configure "$source" "$build" "$prefix" -DINSTALL_GTEST=ON
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::gtest STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::gtest PROPERTIES
  IMPORTED_LOCATION "$1/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include"
  INTERFACE_COMPILE_DEFINITIONS GTEST_HAS_PTHREAD=0)
add_library(windows_deps::gtest_main STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::gtest_main PROPERTIES
  IMPORTED_LOCATION "$1/lib/libgtest_main.a"
  INTERFACE_LINK_LIBRARIES windows_deps::gtest)
add_library(windows_deps::gmock STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::gmock PROPERTIES
  IMPORTED_LOCATION "$1/lib/libgmock.a"
  INTERFACE_LINK_LIBRARIES windows_deps::gtest)
add_library(windows_deps::gmock_main STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::gmock_main PROPERTIES
  IMPORTED_LOCATION "$1/lib/libgmock_main.a"
  INTERFACE_LINK_LIBRARIES windows_deps::gmock)
CMAKE
}
