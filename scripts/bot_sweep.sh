#!/bin/bash
# The bot-match sweep: for every playable map, solo and duos, seeds 1..N
# (default 100), one idle player and bots in every other seat, run to the
# match's end within TICKS (default 20000). Each seed's checksum must be the
# same on two local runs, in the predicted session (8 ticks of delay) and in
# the synctest session.
# usage: scripts/bot_sweep.sh [BUILD_DIR] [N] [TICKS]
set -u
build=${1:-build}; seeds=${2:-100}; ticks=${3:-20000}
sim="$build/apps/hollowtide-sim"
[ -x "$sim" ] || { echo "no $sim: build first"; exit 2; }
sum() { "$sim" --players 1 --ticks "$ticks" --json "$@" | tail -1 | sed 's/.*"checksum":"\([0-9a-f]*\)".*/\1/'; }
failed=0; runs=0
for mode in solo duos; do
  for map in 1 2 3; do
    for seed in $(seq 1 "$seeds"); do
      args=(--mode "$mode" --map "$map" --seed "$seed")
      a=$(sum "${args[@]}"); b=$(sum "${args[@]}")
      p=$(sum "${args[@]}" --session predicted --delay 8); s=$(sum "${args[@]}" --session synctest)
      runs=$((runs + 1))
      if [ -z "$a" ] || [ "$a" != "$b" ] || [ "$a" != "$p" ] || [ "$a" != "$s" ]; then
        echo "MISMATCH $mode map $map seed $seed: local $a/$b predicted $p synctest $s"
        failed=$((failed + 1))
      fi
    done
  done
done
echo "$runs matches, $failed mismatched"
[ "$failed" -eq 0 ]
