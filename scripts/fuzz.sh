#!/bin/sh
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/ and runs
# each for a fixed number of runs from a fixed seed (HT_FUZZ_RUNS, HT_FUZZ_SEED), starting from
# its kept inputs and seeds. A crash fails the run; the input that caused it
# is copied to fuzz/regressions/<target>/ so it can be kept, and the normal
# test suite replays it from then on.
set -eu
cd "$(dirname "$0")/.."
seconds="${HT_FUZZ_SECONDS:-60}"
# A fixed seed and number of runs make the CI run the same inputs on every machine, so it can only
# fail on a fault somebody can reproduce; the time bound only stops a target that has slowed down.
runs="${HT_FUZZ_RUNS:-2000}"
seed="${HT_FUZZ_SEED:-1}"
jobs="${HT_JOBS:-$(nproc)}"
only="${1:-}"
# clang 14 cannot emit the function-type check of coroutine frames ("Cannot represent a
# difference across sections"), so that one check is left out here.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=""
if command -v ccache >/dev/null 2>&1; then launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DHT_BUILD_TESTS=OFF -DHT_BUILD_BENCH=OFF -DHT_BUILD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" $launcher
cmake --build build-fuzz -j "$jobs" --target ht_fuzz_all

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=""
while read -r name inputs; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [ "$only" != "$name" ]; then continue; fi
  corpus="build-fuzz/corpus/$name"
  artifacts="build-fuzz/artifacts/$name"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  existing=""
  for d in $inputs; do [ -e "$d" ] && existing="$existing $d"; done
  echo "fuzz $name: $runs runs from seed $seed (at most ${seconds}s)"
  # shellcheck disable=SC2086
  if ! "build-fuzz/fuzz/fuzz_$name" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" $existing \
      >"build-fuzz/fuzz_$name.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz_$name.log"
    mkdir -p "fuzz/regressions/$name"
    for f in "$artifacts"/*; do [ -f "$f" ] && cp "$f" "fuzz/regressions/$name/"; done
    failed="$failed $name"
  else
    grep -E "stat::number_of_executed_units|Done" "build-fuzz/fuzz_$name.log" | tail -n 2 || true
  fi
done < build-fuzz/fuzz/targets.txt
if [ -n "$failed" ]; then
  echo "fuzz targets that found a fault:$failed (inputs copied to fuzz/regressions/)"
  exit 1
fi
echo "fuzz run clean"
