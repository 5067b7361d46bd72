#!/bin/bash
# The bot-match sweep: for every playable map, solo and duos, seeds 1..N
# (default 100), one idle player and bots in every other seat, each match run
# to its end within TICKS (default 40000). Each seed's match must end, and on
# the same tick and checksum on two local runs, in the predicted session (8
# ticks of delay) and in the synctest session. Matches run JOBS at a time
# (default: the number of cores).
# usage: scripts/bot_sweep.sh [BUILD_DIR] [N] [TICKS]
set -u
build=${1:-build}; seeds=${2:-100}; ticks=${3:-40000}
jobs=${JOBS:-$(nproc)}
sim="$build/apps/hollowtide-sim"
[ -x "$sim" ] || { echo "no $sim: build first"; exit 2; }

# One match in four runs; prints one line: OK or MISMATCH with the details.
one() {
  local sim=$1 ticks=$2 mode=$3 map=$4 seed=$5
  local args=(--players 1 --ticks "$ticks" --json --mode "$mode" --map "$map" --seed "$seed")
  end() { "$sim" "${args[@]}" "$@" | tail -1 | sed -n 's/.*"checksum":"\([0-9a-f]*\)".*"ended":\(true\|false\).*"ticks":\([0-9]*\).*/\1 \2 \3/p'; }
  local a b p s
  a=$(end); b=$(end); p=$(end --session predicted --delay 8); s=$(end --session synctest)
  if [ -z "$a" ] || [ "$a" != "$b" ] || [ "$a" != "$p" ] || [ "$a" != "$s" ]; then
    echo "MISMATCH $mode map $map seed $seed: local $a / $b, predicted $p, synctest $s"
  elif [ "${a#* }" = "${a#* true}" ]; then
    echo "NO END $mode map $map seed $seed: $a"
  else
    echo "OK $mode map $map seed $seed: ${a}"
  fi
}
export -f one

# Seed by seed, so a sweep cut short has covered every mode and map alike.
for seed in $(seq 1 "$seeds"); do
  for mode in solo duos; do
    for map in 1 2 3; do echo "$mode $map $seed"; done
  done
done | xargs -P "$jobs" -n 3 bash -c 'one "$0" "$1" "$2" "$3" "$4"' "$sim" "$ticks" > "$build/bot_sweep.txt"

runs=$(wc -l < "$build/bot_sweep.txt")
failed=$(grep -vc '^OK' "$build/bot_sweep.txt")
grep -v '^OK' "$build/bot_sweep.txt"
echo "$runs matches, $failed mismatched or without an end (each line in $build/bot_sweep.txt)"
[ "$failed" -eq 0 ]
