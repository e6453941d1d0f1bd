#!/usr/bin/env bash
# Plays from a release build: assembles the program folder, starts the local
# server and the local hall, and the hall starts the client at a table.
#   tools/play.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: tools/play.sh BUILD_DIR}" && pwd)
# The program folder: the skin builder wrote the skins and the game ini there
# (an ini the user changed is kept); the program and its keys join them.
DIST="$BUILD/dist"
mkdir -p "$DIST"
cp "$BUILD/app/wvbn" "$DIST/wvbn"
cp "$ROOT/secrets.ini" "$DIST/secrets.ini"
chmod 600 "$DIST/secrets.ini"

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The hall's replay player: the client itself, given the file.
mkdir -p "$DIST/hall"
printf '#!/bin/sh\nexec "%s/wvbn" "$@"\n' "$DIST" > "$DIST/hall/Replayer.exe"
chmod 755 "$DIST/hall/Replayer.exe"

# The server plays: robots take the free chairs a moment after the user sits.
mkdir -p "$DIST/server"
"$BUILD/tools/qp-local-server/qp-local-server" --port 0 --port-file "$WORK/port" --secrets "$DIST/secrets.ini" \
  --dir "$DIST/server" &
SERVER_PID=$!
for _ in $(seq 1 500); do
  if [ -s "$WORK/port" ]; then break; fi
  sleep 0.01
done
if [ ! -s "$WORK/port" ]; then echo "play: the local server did not start"; exit 1; fi
PORT=$(cat "$WORK/port")

HALL=("$BUILD/tools/qp-local-hall/qp-local-hall" --client "$DIST/wvbn" --port "$PORT" --hall-folder "$DIST/hall/")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  QP_DISPLAY=sdl "${HALL[@]}"
else
  # No display: the client starts offscreen, takes the table and the hall
  # goes away again, which ends the client.
  echo "play: no display; starting the client offscreen once"
  QP_DISPLAY=sdl SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "${HALL[@]}" --quit-after data
fi
