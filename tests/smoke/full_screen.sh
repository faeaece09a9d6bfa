#!/usr/bin/env bash
# Full screen with and without a window manager, on a bare X server of its own. Without one nobody acts on a
# full-screen request (and SDL waits a tenth of a second for an answer), so the program asks none: its window
# covers the screen by itself. With a window manager's mark on the
# root window (_NET_SUPPORTING_WM_CHECK), the request is sent. Requests are seen as the root's client messages.
# Usage: full_screen.sh path/to/CopyofMOBRA
set -u
exe="$(realpath "${1:?usage: full_screen.sh path/to/CopyofMOBRA}")"

for tool in xev xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (package x11-utils)"; exit 77; }
done
if [ -z "${MOBRA_BARE_SCREEN:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: no xvfb-run (package xvfb)"; exit 77; }
  MOBRA_BARE_SCREEN=1 exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
out="$work/out"
events="$work/events"
source "$(dirname "$(realpath "$0")")/program.sh"
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT

# The root's client messages and property changes. While the watcher is connected the server keeps the
# root's properties (it resets them when its last client leaves).
xev -root -event substructure -event property >"$events" 2>&1 &
watcher=$!
for _ in $(seq 1 100); do
  xprop -root -f MOBRA_WATCHED 8s -set MOBRA_WATCHED 1
  grep -qF "(MOBRA_WATCHED)" "$events" && break
  sleep 0.1
done
grep -qF "(MOBRA_WATCHED)" "$events" || { echo "FAIL: the root window's events could not be watched"; exit 1; }

requests() { grep -c "message_type .*(_NET_WM_STATE)" "$events"; }

# A bare server: no request, and the window covers the screen.
start_program
wait_for_line "PLAY MODE" 30 || fail "the game did not reach play mode within 30 s"
[ "$(requests)" = 0 ] || fail "a full-screen request went to a window manager that is not there"
geometry="$(window_geometry)"
[ "$geometry" = "1280x720+0+0" ] || fail "the full-screen window is ${geometry:-missing}, not 1280x720+0+0"
stop_program

# A window manager's mark: the request goes to it.
xprop -root -f _NET_SUPPORTING_WM_CHECK 32x -set _NET_SUPPORTING_WM_CHECK 0x1
: >"$out"
start_program
wait_for_line "window open" 30 || fail "the window did not open within 30 s"
for _ in $(seq 1 200); do
  [ "$(requests)" != 0 ] && break
  sleep 0.1
done
[ "$(requests)" != 0 ] || fail "no full-screen request went to the window manager"
stop_program
echo "OK: no full-screen request without a window manager (the window covers the screen), one with a manager's mark"
