#!/bin/bash
# The bot-match sweep: for every playable map, solo and duos, seeds 1..N
# (default 100), one idle player and bots in every other seat, each match run
# to its end within TICKS (default 40000). Each seed's match must end, and on
# the same tick and checksum on two local runs, in the predicted session (8
# ticks of delay), in the synctest session and played back from the first
# run's replay; a summary tells how the matches ended. Matches run JOBS at a time
# (default: the number of cores).
# usage: scripts/bot_sweep.sh [BUILD_DIR] [N] [TICKS]
set -u
build=${1:-build}; seeds=${2:-100}; ticks=${3:-40000}
jobs=${JOBS:-$(nproc)}
sim="$build/apps/hollowtide-sim"
[ -x "$sim" ] || { echo "no $sim: build first"; exit 2; }

# One match in five runs; prints one line: OK (with how the match went) or
# MISMATCH / NO END with the details.
one() {
  local sim=$1 ticks=$2 mode=$3 map=$4 seed=$5
  local args=(--players 1 --ticks "$ticks" --json --mode "$mode" --map "$map" --seed "$seed")
  end() { sed -n 's/.*"checksum":"\([0-9a-f]*\)".*"ended":\(true\|false\).*"ticks":\([0-9]*\).*/\1 \2 \3/p'; }
  # A count the run reported (0 when it reported none), or a text field.
  num() { local v; v=$(sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p" <<< "$2"); echo "${v:-0}"; }
  text() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p" <<< "$2"; }
  local replay first a b p s r
  replay=$(mktemp)
  first=$("$sim" "${args[@]}" --replay "$replay" | tail -1)
  a=$(end <<< "$first")
  b=$("$sim" "${args[@]}" | tail -1 | end)
  p=$("$sim" "${args[@]}" --session predicted --delay 8 | tail -1 | end)
  s=$("$sim" "${args[@]}" --session synctest | tail -1 | end)
  r=$("$sim" --json --ticks "$ticks" --from-replay "$replay" | tail -1 | end)
  rm -f "$replay"
  if [ -z "$a" ] || [ "$a" != "$b" ] || [ "$a" != "$p" ] || [ "$a" != "$s" ] || [ "$a" != "$r" ]; then
    echo "MISMATCH $mode map $map seed $seed: local $a / $b, predicted $p, synctest $s, replay $r"
  elif [ "${a#* }" = "${a#* true}" ]; then
    echo "NO END $mode map $map seed $seed: $a"
  else
    local winner; winner=$(text winner "$first")
    echo "OK $mode map $map seed $seed: ${a} end=$(text endTypeName "$first") winner=${winner:--}" \
         "portal=$(num portalEntries "$first") summons=$(num summons "$first")" \
         "transformations=$(num transformations "$first") defeated=$(num defeated "$first")"
  fi
}
export -f one

# Seed by seed, so a sweep cut short has covered every mode and map alike.
for seed in $(seq 1 "$seeds"); do
  for mode in solo duos; do
    for map in 1 2 3; do echo "$mode $map $seed"; done
  done
done | xargs -P "$jobs" -n 3 bash -c 'one "$0" "$1" "$2" "$3" "$4"' "$sim" "$ticks" > "$build/bot_sweep.txt"

# How the matches ended: by end type, the share with a winner, and per
# match the portal entries, summons, transformations and defeats.
awk '/^OK/ {
  n++
  for (i = 1; i <= NF; i++) {
    split($i, kv, "=")
    if (kv[1] == "end") ends[kv[2]]++
    else if (kv[1] == "winner") won += (kv[2] != "-")
    else if (kv[2] != "") sum[kv[1]] += kv[2]
  }
} END {
  if (!n) exit
  printf "%d matches ended:", n
  for (e in ends) printf " %s %d", e, ends[e]
  printf "; with a winner %d (%.0f%%)\n", won, 100 * won / n
  printf "per match: portal entries %.1f, summons %.2f, transformations %.2f, defeats %.1f\n",
         sum["portal"] / n, sum["summons"] / n, sum["transformations"] / n, sum["defeated"] / n
}' "$build/bot_sweep.txt"
runs=$(wc -l < "$build/bot_sweep.txt")
failed=$(grep -vc '^OK' "$build/bot_sweep.txt")
grep -v '^OK' "$build/bot_sweep.txt"
echo "$runs matches, $failed mismatched or without an end (each line in $build/bot_sweep.txt)"
[ "$failed" -eq 0 ]
