# Cross-build for 64-bit Windows with mingw-w64, run through Wine.
#   cmake -S . -B build/windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#     -DPELLUCORA_WINDOWS_DEPS_FILE="$(scripts/windows-deps | tail -n 1)"
# The posix thread model is the one whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLUCORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLUCORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLUCORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLUCORA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELLUCORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs must start without libgcc, libstdc++ or winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# CTest starts each .exe through Wine in a prefix of the build's own, without
# Wine's Mono and Gecko installers.
find_program(PELLUCORA_WINE NAMES wine64 wine DOC "Wine loader that runs the cross-built tests")
set(PELLUCORA_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix the tests run in")
set(PELLUCORA_WINEDEBUG "-all" CACHE STRING "WINEDEBUG for the tests' Wine runs")
if(PELLUCORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPREFIX=${PELLUCORA_WINEPREFIX}" "WINEDEBUG=${PELLUCORA_WINEDEBUG}"
          "WINEDLLOVERRIDES=mscoree,mshtml=" "${PELLUCORA_WINE}")
endif()

# Imported windows_deps:: targets for the libraries that scripts/windows-deps builds.
set(PELLUCORA_WINDOWS_DEPS_FILE "" CACHE FILEPATH "CMake file printed by scripts/windows-deps")
if(PELLUCORA_WINDOWS_DEPS_FILE)
  include("${PELLUCORA_WINDOWS_DEPS_FILE}")
endif()
