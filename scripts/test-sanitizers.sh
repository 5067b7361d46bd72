#!/bin/sh
# Builds the project with clang (the compiler phones build the client with; the
# normal build uses the default compiler, so CI builds with both) and
# AddressSanitizer + UndefinedBehaviorSanitizer into build-asan/ (benchmarks
# left out), runs every unit test there (the golden checksums included), a short
# seeded sweep of hollowtide-sim in each session kind and one whole bot match
# per mode and map. Any report fails. HT_SANITIZER_CXX picks another compiler.
set -eu
cd "$(dirname "$0")/.."
jobs="${HT_JOBS:-$(nproc)}"
cxx="${HT_SANITIZER_CXX:-clang++}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# clang 14 cannot emit the function-type check of coroutine frames ("Cannot represent a
# difference across sections"), so that one check is left out, as in the fuzz build.
case "$cxx" in *clang*) flags="$flags -fno-sanitize=function" ;; esac
# Every frame copy that moves only written stripes is also compared with its
# source; one that differs (a write into a frame that was not noted) aborts.
cxxflags="$flags -DHT_CHECK_STORAGE_COPIES"
launcher=""
if command -v ccache >/dev/null 2>&1; then launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHT_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$flags" $launcher
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

sim=build-asan/apps/hollowtide-sim
# The sync-test session simulates every tick three times, so it runs fewer seeds.
for session in local predicted synctest; do
  seeds="1 2 3 4"
  [ "$session" = synctest ] && seeds="1 2"
  for seed in $seeds; do
    for mode in solo duos; do
      echo "hollowtide-sim --session $session --seed $seed --mode $mode"
      "$sim" --ticks 900 --players 2 --input random --seed "$seed" --mode "$mode" \
        --session "$session" --delay 3 --json >/dev/null
    done
  done
done
# Whole bot matches to their end: one seed per mode and map, each in four
# runs (two local, predicted, synctest); the full sweep is
# scripts/bot_sweep.sh build 100.
JOBS="$jobs" scripts/bot_sweep.sh build-asan 1
echo "sanitizer run clean"
