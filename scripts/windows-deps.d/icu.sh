# ICU, as much as uidna_openUTS46, uidna_nameToASCII and uidna_nameToUnicode
# need. ICU's own cross-build first builds ICU natively for its data tools,
# then every library and the full data: about 19 minutes here. Instead, about
# 2.5 minutes:
# - libicuuc: source/common compiled on its own; UTS #46's NFC, bidi and case
#   properties are compiled into it.
# - libicudata: a data package holding only uts46.nrm, cut from the prebuilt
#   icudt*l.dat the source ships with Debian's native icupkg, and turned into a
#   C array by genccode (icu-devtools), so nothing of ICU is built natively.
# Other ICU services find no data and fail with an error code, not a crash.
version_from=libicu-dev
data_items=(uts46.nrm)

build_package() {
  local source=$1/source build=$2 prefix=$3 major
  major=$(awk '$2 == "U_ICU_VERSION_MAJOR_NUM" { print $3 }' "$source/common/unicode/uvernum.h")

  mkdir -p "$build/data/items" "$build/project"
  printf '%s\n' "${data_items[@]}" >"$build/data/items.txt"
  icupkg -x "$build/data/items.txt" -d "$build/data/items" "$source/data/in/icudt${major}l.dat"
  # The item names inside carry the package name icudt<major>l; the C symbol
  # ICU links against is icudt<major>_dat, named after the file.
  icupkg -tl -s "$build/data/items" -a "$build/data/items.txt" new "$build/data/icudt${major}l.dat"
  cp "$build/data/icudt${major}l.dat" "$build/data/icudt${major}.dat"
  genccode -q -d "$build/data" "$build/data/icudt${major}.dat"

  cat >"$build/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(icu_subset C CXX)
file(GLOB common_sources "$source/common/*.cpp")
add_library(icuuc STATIC \${common_sources})
target_compile_definitions(icuuc PRIVATE U_COMMON_IMPLEMENTATION U_STATIC_IMPLEMENTATION)
target_include_directories(icuuc PRIVATE "$source/common")
add_library(icudata STATIC "$build/data/icudt${major}_dat.c")
target_include_directories(icudata PRIVATE "$source/common")
install(TARGETS icuuc icudata ARCHIVE DESTINATION lib)
install(DIRECTORY "$source/common/unicode" DESTINATION include)
CMAKE
  cmake_configure "$build/project" "$build/cmake" "$prefix"
  cmake --build "$build/cmake" -j "$jobs"
  cmake --install "$build/cmake"
}

cmake_targets() {
  cat <<CMAKE
add_library(windows_deps::icudata STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::icudata PROPERTIES
  IMPORTED_LOCATION "$1/lib/libicudata.a")
add_library(windows_deps::icuuc STATIC IMPORTED GLOBAL)
set_target_properties(windows_deps::icuuc PROPERTIES
  IMPORTED_LOCATION "$1/lib/libicuuc.a"
  INTERFACE_INCLUDE_DIRECTORIES "$1/include"
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  INTERFACE_LINK_LIBRARIES windows_deps::icudata)
CMAKE
}
