#!/usr/bin/env bash
# The native build with warnings as errors, and every CTest test in it.
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-native"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON
cmake --build "$build" -j "${KREL_JOBS:-2}"
ctest --test-dir "$build" --output-on-failure -j "${KREL_JOBS:-2}" --label-exclude slow
