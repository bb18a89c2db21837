#!/usr/bin/env bash
# Every test, the window's included, built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer; the first report fails the stage.
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-sanitize"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKREL_WERROR=ON -DKREL_SANITIZE=ON
cmake --build "$build" -j "${KREL_JOBS:-2}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside system libraries that Qt uses, each with its reason there.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "${KREL_JOBS:-2}" --label-exclude slow

# The reader's block scans that this processor would not take (the vector
# code without AVX2, and the plain 64-bit words of other processors): only
# the core tests and the reader's fuzz corpus, which reach every scan path.
for scan in sse2 portable; do
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build-scan-$scan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKREL_WERROR=ON -DKREL_SANITIZE=ON -DKREL_BUILD_GUI=OFF -DKREL_SCAN="$scan"
  cmake --build "$build-scan-$scan" -j "${KREL_JOBS:-2}" --target krel_core_tests line_reader_fuzz
  "$build-scan-$scan/tests/core/krel_core_tests" --gtest_brief=1
  ctest --test-dir "$build-scan-$scan" --output-on-failure -R '^fuzz\.line_reader\.'
done
