#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 into build-windows/:
# tarnwell.exe, tarnwell-play.exe, zsid.exe and the unit tests (run them with
# `ctest --test-dir build-windows`, which starts each through Wine).
# Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
out=build-windows
toolchain=$PWD/cmake/mingw-w64.cmake
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8

# GoogleTest has no MinGW package: build Debian's sources with the same toolchain,
# once, into the build tree.
gtest=$PWD/$out/gtest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/gtest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$out/gtest-build" -j "$jobs" >/dev/null
  cmake --install "$out/gtest-build" >/dev/null
fi

cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DTARNWELL_BENCH=OFF -DTARNWELL_FUZZ=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest" "$@" >/dev/null
cmake --build "$out" -j "$jobs"
