#!/bin/sh
# Plays the game on this machine: builds what is missing (into build/), starts the local
# backend, multiplayer, chat and asset-pack services on free loopback ports, and runs the
# headless client with --autoplay against them; further options go to the client, for example
#
#   ./scripts/play.sh --screens /tmp/screens --json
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

# The build's progress goes to stderr, so the client's --json on stdout stays one object.
if [ ! -f build/build.ninja ]; then
  echo "play.sh: configuring the build in build/" >&2
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
echo "play.sh: building the game and its services (the first build takes a few minutes)" >&2
cmake --build build -j "$(nproc)" --target hollowtide hollowtide-sim hollowtide-backend hollowtide-multiplayer \
  hollowtide-chat hollowtide-packs >&2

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
launch multiplayer build/servers/multiplayer/hollowtide-multiplayer --key-file "$work/services.key"
launch chat build/servers/chat/hollowtide-chat --key-file "$work/services.key"
launch packs build/servers/packs/hollowtide-packs --data data --rate "${HT_PACK_RATE:-2000000}" \
  --faults "${HT_PACK_FAULTS:-}"
backend_port="$(port_of backend)"
multiplayer_port="$(port_of multiplayer)"
chat_port="$(port_of chat)"
packs_port="$(port_of packs)"

# A kept folder keeps the player too, so the next run on it starts as a returning player.
user_data=""
case " $* " in *" --user-data "*) ;; *) if [ "$remove_work" = 0 ]; then user_data="$work/user"; fi ;; esac

status=0
build/apps/hollowtide --autoplay --matches 2 ${user_data:+--user-data "$user_data"} \
  --backend "http://127.0.0.1:$backend_port/" \
  --multiplayer "127.0.0.1:$multiplayer_port" \
  --chat "127.0.0.1:$chat_port" \
  --packs "http://127.0.0.1:$packs_port/" "$@" || status=$?
exit "$status"
