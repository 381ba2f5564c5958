# Shared by the recipes: the cross compilers and the CMake configure step.
# Part of every package's cache key, so a change here rebuilds everything.
triplet=x86_64-w64-mingw32
mingw_sysroot=/usr/$triplet
export CC=$triplet-gcc-posix CXX=$triplet-g++-posix
export AR=$triplet-gcc-ar-posix RANLIB=$triplet-gcc-ranlib-posix
# Paths baked into the objects (assertions, gtest_main's banner) are relative
# to the throw-away build folder.
export CFLAGS="-O2 -ffile-prefix-map=$work/=" CXXFLAGS="-O2 -ffile-prefix-map=$work/="

# cmake_configure SOURCE BUILD PREFIX [ARGS...]: static Release libraries,
# built with the project's own toolchain file.
cmake_configure() {
  local source=$1 build=$2 prefix=$3
  shift 3
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@"
}
