#!/usr/bin/env bash
# Plays from a release build: assembles the program folder, starts the local
# server and the local hall, and the hall starts the client at a table.
#   tools/play.sh BUILD_DIR [--plain | --match] [--verbose]
# The room is a safe-box room unless --plain (no safe box) or --match (a
# match against robots). Games are recorded; the replays' folder is named.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: tools/play.sh BUILD_DIR [--plain | --match] [--verbose]}" && pwd)
shift
ROOM=safebox
SERVER_OPTIONS=()
VERBOSE=
for a in "$@"; do
  case "$a" in
    --plain) ROOM=plain ;;
    --match) ROOM=match ;;
    --verbose) SERVER_OPTIONS+=(--verbose); VERBOSE=1 ;;
    *) echo "usage: tools/play.sh BUILD_DIR [--plain | --match] [--verbose]" >&2; exit 2 ;;
  esac
done
# The program folder: the skin builder wrote the skins and the game ini there
# (an ini the user changed is kept); the program and its keys join them.
DIST="$BUILD/dist"
mkdir -p "$DIST"
# Replaced, not overwritten, so that a client still running keeps its file.
cp "$BUILD/app/wvbn" "$DIST/wvbn.new"
mv -f "$DIST/wvbn.new" "$DIST/wvbn"
# The browser engine's module, which the program opens beside itself.
cp "$BUILD/app/qp_page_engine.so" "$DIST/qp_page_engine.so.new"
mv -f "$DIST/qp_page_engine.so.new" "$DIST/qp_page_engine.so"
# The process the program runs that module in.
cp "$BUILD/app/qp_page_host" "$DIST/qp_page_host.new"
mv -f "$DIST/qp_page_host.new" "$DIST/qp_page_host"
cp "$ROOT/secrets.ini" "$DIST/secrets.ini"
chmod 600 "$DIST/secrets.ini"

WORK=$(mktemp -d)
SERVER_PID=
HALL_PID=
# Whatever ends this script (the game's end, Ctrl-C, a closed terminal, the
# client's crash, a hall that went away) takes the hall, and with it the
# client, and the server along.
stop() { # pid
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$HALL_PID"
  stop "$SERVER_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The hall's replay player: the client itself, given the file, finding the
# hall's folder (its pictures, its replays) through the hall's shared ini.
mkdir -p "$DIST/hall"
# Each path in single quotes, whatever it holds (spaces, quotes, Chinese).
quoted() { local q="'\\''"; printf "'%s'" "${1//\'/$q}"; }
printf '#!/bin/sh\nQP_SYSTEM_FOLDER=%s exec %s "$@"\n' "$(quoted "$DIST/hall/system/")" "$(quoted "$DIST/wvbn")" \
  > "$DIST/hall/Replayer.exe"
chmod 755 "$DIST/hall/Replayer.exe"

# The server plays: robots take the free chairs a moment after the user sits.
# It also serves the platform's pages (advert, ranking, prize exchange) on
# loopback, which the client shows inside its windows when there is a display.
mkdir -p "$DIST/server"
# Its folder also holds the users (names, silver, score, safe boxes) that the
# hall reads: they are kept from one run to the next.
[ "$ROOM" = match ] && SERVER_OPTIONS+=(--match)
# What it says goes to the terminal and to a file, which tells at the end
# whether a game was finished.
"$BUILD/tools/qp-local-server/qp-local-server" --port 0 --port-file "$WORK/port" --secrets "$DIST/secrets.ini" \
  --dir "$DIST/server" --page-host-file "$WORK/pages" --https-page-host-file "$WORK/secure-pages" \
  --page-certificate "$DIST/server/pages.pem" "${SERVER_OPTIONS[@]}" > >(tee "$WORK/server.txt") &
SERVER_PID=$!
for _ in $(seq 1 500); do
  if [ -s "$WORK/port" ] && [ -s "$WORK/pages" ] && [ -s "$WORK/secure-pages" ]; then break; fi
  sleep 0.01
done
if [ ! -s "$WORK/port" ]; then echo "play: the local server did not start"; exit 1; fi
PORT=$(cat "$WORK/port")
PAGES=$(cat "$WORK/pages")
# The same pages over https, with a certificate the server made at start;
# the client trusts it for loopback only. The exchange page is there, so its
# address and its link to the user's prizes carry the hall's sign.
SECURE_PAGES=$(cat "$WORK/secure-pages")
export QP_LOCAL_PAGE_CERTIFICATE="$DIST/server/pages.pem"

# The game's exchange, shop and complaint pages are where the server serves them.
INI="$DIST/wvbn.ini"
touch "$INI"
set_ini() { # section key value
  sed -i "/^$2=/d" "$INI"
  grep -q "^\[$1\]" "$INI" || printf '\n[%s]\n' "$1" >> "$INI"
  sed -i "/^\[$1\]/a $2=$3" "$INI"
}
set_ini SHARE ExchangeUrl "https://$SECURE_PAGES/"
set_ini ADVERT Shop "http://$PAGES/shop"
set_ini WEB Host "http://$PAGES"

# The hall's recording option; the client follows it for the stand-ins.
HALL=("$BUILD/tools/qp-local-hall/qp-local-hall" --client "$DIST/wvbn" --port "$PORT" --hall-folder "$DIST/hall/"
  --advert-host "$PAGES" --store "$DIST/server" --extra-options 0x20000)
# The terminal is the user's: what passes between hall and client only with --verbose.
[ -n "$VERBOSE" ] || HALL+=(--quiet)
case "$ROOM" in
  safebox) HALL+=(--room-type 0x1000000) ;;
  match) HALL+=(--match) ;;
esac
export QP_LOCAL_RECORDING=1
REPLAYS="$DIST/hall/replays"
mkdir -p "$REPLAYS"
touch "$WORK/started"
echo "play: a ${ROOM/safebox/safe-box} room; the replays of its games go to $REPLAYS/"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  QP_DISPLAY=sdl "${HALL[@]}" &
else
  # No display: the client plays one game for the user in the offscreen
  # driver, prints the result, saves a screenshot and closes.
  mkdir -p "$BUILD/shots"
  SHOT="$BUILD/shots/table-$(date +%Y%m%d-%H%M%S).jpg"
  echo "play: no display; the client plays one game on automatic play offscreen"
  echo "play: the screenshot will be $SHOT"
  QP_AUTO_GAME="$SHOT" QP_DISPLAY=sdl SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "${HALL[@]}" &
fi
# In the background, so that a signal reaches the trap at once.
HALL_PID=$!
STATUS=0
wait "$HALL_PID" || STATUS=$?
HALL_PID=
NEW=$(find "$REPLAYS" -name '*.qprep' -newer "$WORK/started" 2>/dev/null | sort || true)
if [ -n "$NEW" ]; then
  echo "play: replays recorded:"
  while IFS= read -r f; do printf '  %s\n' "$f"; done <<< "$NEW"
elif grep -q ': game [0-9]* ends' "$WORK/server.txt" 2>/dev/null; then
  echo "play: a game was finished, but no replay was written; the chat and $DIST/Game$(date +%Y%m%d).log say why"
else
  echo "play: no game was finished, so no replay was recorded"
fi
exit "$STATUS"
