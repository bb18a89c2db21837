#!/usr/bin/env bash
# The fuzz targets, built with clang, libFuzzer, ASan and UBSan, each run for
# a bounded time from its starting corpus; then the slow tests of the native
# build (stress and the save of more than 2 GiB).
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-fuzz"
seconds="${KREL_FUZZ_SECONDS:-55}"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKREL_WERROR=ON -DKREL_SANITIZE=ON -DKREL_BUILD_FUZZERS=ON -DKREL_BUILD_TESTS=OFF -DKREL_BUILD_GUI=OFF
cmake --build "$build" -j "${KREL_JOBS:-2}" --target krel_fuzzers

for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  echo "--- fuzzing $name for $seconds s"
  # New inputs go to the build's own corpus; the seeds in the tree stay as they are.
  log="$build/$name.log"
  if ! "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "$work" "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "fuzzing $name found a difference; the input is in $artifacts" >&2
    exit 1
  fi
  tail -n 12 "$log"
done

native="${KREL_BUILD_ROOT:-build}/ci-native"  # the build of the native stage
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON
fi
cmake --build "$native" -j "${KREL_JOBS:-2}"
ctest --test-dir "$native" --output-on-failure --label-regex slow
