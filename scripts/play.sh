#!/bin/bash
# Plays the game on this machine: builds what is missing (into build/), starts the local
# backend, multiplayer, chat and asset-pack services on free loopback ports, and runs the
# headless client with --autoplay against them; further options go to the client, for example
#
#   ./scripts/play.sh --screens /tmp/screens --json
#
# --clients 2 runs two clients that meet in one private room and play one match together:
# the first creates the room, the second types the id the first one's lobby shows. Each has
# a user data folder of its own, their stderr lines begin with "client 1: " and "client 2: ",
# --screens DIR keeps each one's PNGs in DIR/client1 and DIR/client2, --replay FILE is the
# first one's record of the match, and --json ends with one object {"clients": [first,
# second]} of both summaries. The relay confirms HT_PLAY_RELAY_RATE
# ticks a second (default 180: three times a match's pace, so the match is short).
#
# The services are stopped however the client ends; the script exits with the client's
# status. Set HT_PLAY_KEEP=DIR to keep the services' database, key and logs and the
# client's user data (DIR/user, unless --user-data is given) in DIR: a second run on the
# same DIR is a returning player's start.
# HT_PACK_FAULTS passes a fault script to the pack service (e.g. "item:503,news:reset,
# offers:hash"; see servers/packs/pack_server.h) and HT_PACK_RATE its byte rate per second
# (default 2000000, so the download is seen on the splash); HT_NETWORK=cellular with
# HT_CELLULAR_ANSWER=decline plays a device on mobile data whose player declines.
set -eu
cd "$(dirname "$0")/.."

clients=1
client_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --clients)
      if [ $# -lt 2 ] || { [ "$2" != 1 ] && [ "$2" != 2 ]; }; then
        echo "play.sh: --clients is 1 or 2" >&2
        exit 2
      fi
      clients="$2"
      shift 2
      ;;
    *) client_args+=("$1"); shift ;;
  esac
done
if [ "$clients" = 2 ]; then
  for arg in "${client_args[@]+"${client_args[@]}"}"; do
    case "$arg" in
      --user-data|--mode|--private-room|--private-master|--matches)
        echo "play.sh: --clients 2 chooses $arg for each client itself" >&2
        exit 2
        ;;
    esac
  done
fi

# The build's progress goes to stderr, so the client's --json on stdout stays one object.
if [ ! -f build/build.ninja ]; then
  echo "play.sh: configuring the build in build/" >&2
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
echo "play.sh: building the game and its services (the first build takes a few minutes)" >&2
# Every program the README names (the headless test peers too).
cmake --build build -j "$(nproc)" --target hollowtide hollowtide-sim hollowtide-backend hollowtide-multiplayer \
  hollowtide-chat hollowtide-packs hollowtide-mp-client hollowtide-chat-peer >&2

work="${HT_PLAY_KEEP:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/hollowtide-play.XXXXXX")"
  remove_work=1
else
  mkdir -p "$work"
  remove_work=0
fi
# The services' shared key: the ad service signs its reward tokens with it and the
# backend checks them.
export HT_SERVICES_KEY_FILE="$work/services.key"
pids=""
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  if [ "$remove_work" = 1 ]; then rm -rf "$work"; fi
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts a service on a free port (--port 0); port_of waits for the port its log names.
launch() {
  name="$1"; shift
  "$@" --port 0 >"$work/$name.log" 2>&1 &
  pids="$pids $!"
}
port_of() {
  tries=0
  while :; do
    port="$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/$1.log" | head -n 1)"
    if [ -n "$port" ]; then echo "$port"; return 0; fi
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      echo "play.sh: $1 did not start; its log:" >&2
      cat "$work/$1.log" >&2
      return 1
    fi
    sleep 0.05
  done
}

# The services share one key file: the backend signs session tickets with it, and the
# multiplayer and chat services check them.
# The autoplay runs the game clock ahead of the wall's while no room is joined, so its
# local match against bots ends in less wall time than a match lasts: the backend takes
# local results at once here (a phone's client runs in real time).
launch backend build/servers/backend/hollowtide-backend --db "$work/backend.db" --key-file "$work/services.key" \
  --min-local-match-seconds 0
relay_rate=()
if [ "$clients" = 2 ]; then relay_rate=(--relay-rate "${HT_PLAY_RELAY_RATE:-180}"); fi
launch multiplayer build/servers/multiplayer/hollowtide-multiplayer --key-file "$work/services.key" "${relay_rate[@]+"${relay_rate[@]}"}"
launch chat build/servers/chat/hollowtide-chat --key-file "$work/services.key"
launch packs build/servers/packs/hollowtide-packs --data data --rate "${HT_PACK_RATE:-2000000}" \
  --faults "${HT_PACK_FAULTS:-}"
backend_port="$(port_of backend)"
multiplayer_port="$(port_of multiplayer)"
chat_port="$(port_of chat)"
packs_port="$(port_of packs)"

services=(--backend "http://127.0.0.1:$backend_port/" --multiplayer "127.0.0.1:$multiplayer_port"
  --chat "127.0.0.1:$chat_port" --packs "http://127.0.0.1:$packs_port/")

if [ "$clients" = 1 ]; then
  # A kept folder keeps the player too, so the next run on it starts as a returning player.
  user_data=()
  case " ${client_args[*]+"${client_args[*]}"} " in *" --user-data "*) ;; *) if [ "$remove_work" = 0 ]; then user_data=(--user-data "$work/user"); fi ;; esac
  status=0
  build/apps/hollowtide --autoplay --matches 2 "${user_data[@]+"${user_data[@]}"}" "${services[@]}" \
    "${client_args[@]+"${client_args[@]}"}" || status=$?
  exit "$status"
fi

# Two clients: the client's options for client N (its own --screens folder; the one
# match's --replay is the first client's).
options_of() {
  n="$1"
  options=()
  next=""
  for arg in "${client_args[@]+"${client_args[@]}"}"; do
    case "$next" in
      screens) options+=("$arg/client$n"); next=""; continue ;;
      replay) if [ "$n" = 1 ]; then options+=(--replay "$arg"); fi; next=""; continue ;;
    esac
    case "$arg" in
      --screens) next=screens; options+=("$arg") ;;
      --replay) next=replay ;;
      *) options+=("$arg") ;;
    esac
  done
}
# Starts client N with more options; its stderr goes, line by line, to stderr with its
# name in front and to $work/clientN.err, its stdout to $work/clientN.json.
start_client() {
  n="$1"; shift
  options_of "$n"
  rm -f "$work/client$n.pipe"
  mkfifo "$work/client$n.pipe"
  tee "$work/client$n.err" <"$work/client$n.pipe" | sed -u "s/^/client $n: /" >&2 &
  build/apps/hollowtide --autoplay --matches 1 --user-data "$work/client$n" "${services[@]}" "$@" \
    "${options[@]+"${options[@]}"}" >"$work/client$n.json" 2>"$work/client$n.pipe" &
  client_pid=$!
  pids="$pids $client_pid"
}

start_client 1 --mode private --private-master
first=$client_pid
# The id the first client's lobby shows, which its friend types.
room=""
while [ -z "$room" ]; do
  if ! kill -0 "$first" 2>/dev/null; then
    echo "play.sh: client 1 ended before its lobby showed a room id" >&2
    wait "$first" || exit $?
    exit 1
  fi
  room="$(sed -n 's/.*the lobby shows "[^"]* \([A-Z][A-Z][A-Z][A-Z]\)".*/\1/p' "$work/client1.err" | head -n 1)"
  [ -n "$room" ] || sleep 0.2
done
echo "play.sh: client 1 made room $room; client 2 joins it" >&2
start_client 2 --mode private --private-room "$room"
second=$client_pid

status=0
wait "$first" || status=$?
second_status=0
wait "$second" || second_status=$?
if [ "$status" = 0 ]; then status="$second_status"; fi
if [ -s "$work/client1.json" ] && [ -s "$work/client2.json" ]; then
  printf '{"clients": [%s, %s]}\n' "$(cat "$work/client1.json")" "$(cat "$work/client2.json")"
fi
exit "$status"
