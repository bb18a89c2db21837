#!/usr/bin/env bash
# The fuzz targets, each run for a bounded time from its starting corpus;
# then the slow tests of the native build (stress and the save of more than
# 2 GiB). The targets on real files are built with clang, libFuzzer, ASan
# and UBSan. Their fast variants on the in-memory files have a build of
# their own, with UBSan only and without comparison tracing, which would
# cost them most of their speed; a fast variant runs first and grows the
# corpus that its real-file target then starts from, so that every input it
# kept runs under ASan too.
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-fuzz"
fast="${KREL_BUILD_ROOT:-build}/ci-fuzz-memory"
seconds="${KREL_FUZZ_SECONDS:-30}"
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON -DKREL_BUILD_FUZZERS=ON
        -DKREL_BUILD_TESTS=OFF -DKREL_BUILD_GUI=OFF)
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" "${common[@]}" -DKREL_SANITIZE=ON
cmake --build "$build" -j "${KREL_JOBS:-2}" --target krel_fuzzers
CC=clang-14 CXX=clang++-14 cmake -S . -B "$fast" "${common[@]}" -DKREL_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=undefined -fno-sanitize-recover=all -fno-sanitize-coverage=trace-cmp" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=undefined"
cmake --build "$fast" -j "${KREL_JOBS:-2}" --target krel_memory_fuzzers

# fuzz NAME PROGRAM CORPUS: runs one target; the log is kept on failure.
fuzz() {
  local name=$1 program=$2 corpus=$3
  local work="$build/corpus/$corpus" artifacts="$build/artifacts/$name/" log="$build/$name.log"
  mkdir -p "$work" "$artifacts"
  echo "--- fuzzing $name for $seconds s"
  # New inputs go to the build's own corpus; the seeds in the tree stay as they are.
  if ! "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "$work" "fuzz/corpus/$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "fuzzing $name found a difference; the input is in $artifacts" >&2
    exit 1
  fi
  tail -n 12 "$log"
}

for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  if [ -x "$fast/bin/${name}_memory_fuzz" ]; then
    # Without these the line reader's 64 KiB buffers move the heap's top up
    # and down, or are mapped and unmapped, on every execution: a third of
    # the commands target's time.
    GLIBC_TUNABLES=glibc.malloc.trim_threshold=134217728:glibc.malloc.mmap_threshold=33554432 \
      fuzz "${name}_memory" "$fast/bin/${name}_memory_fuzz" "$name"
  fi
  fuzz "$name" "$build/bin/${name}_fuzz" "$name"
done

native="${KREL_BUILD_ROOT:-build}/ci-native"  # the build of the native stage
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON
fi
cmake --build "$native" -j "${KREL_JOBS:-2}"
ctest --test-dir "$native" --output-on-failure --label-regex slow
