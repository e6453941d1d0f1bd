#!/usr/bin/env bash
# Plays from a release build: assembles the program folder, starts the local
# server and the local hall, and the hall starts the client at a table.
#   tools/play.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: tools/play.sh BUILD_DIR}" && pwd)
DIST="$ROOT/build/dist"

mkdir -p "$DIST"
cp "$BUILD/app/wvbn" "$DIST/wvbn"
cp "$ROOT/secrets.ini" "$DIST/secrets.ini"
chmod 600 "$DIST/secrets.ini"
# The skin and the game ini the skin builder wrote; the user's ini is kept.
if [ -d "$BUILD/dist/skins" ]; then cp -r "$BUILD/dist/skins" "$DIST/"; fi
if [ -f "$BUILD/dist/wvbn.ini" ] && [ ! -f "$DIST/wvbn.ini" ]; then cp "$BUILD/dist/wvbn.ini" "$DIST/"; fi

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The version check and the table entry are answered.
printf 'reply 201001 10 0400000000000000\nreply 200110 210200\n' > "$WORK/script.txt"
"$BUILD/tools/qp-local-server/qp-local-server" --port 0 --port-file "$WORK/port" --secrets "$DIST/secrets.ini" \
  --script "$WORK/script.txt" &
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
