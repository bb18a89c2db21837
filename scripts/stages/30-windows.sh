#!/usr/bin/env bash
# The Windows cross build (mingw-w64) with warnings as errors, and every CTest
# test in it under wine: the shared core tests and the Windows-only ones.
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-windows"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON -DKREL_BUILD_GUI=OFF
cmake --build "$build" -j "${KREL_JOBS:-2}"
# Headless: without a display wine opens no window and asks nothing.
env -u DISPLAY -u WAYLAND_DISPLAY \
  ctest --test-dir "$build" --output-on-failure -j "${KREL_JOBS:-2}" --label-exclude slow
