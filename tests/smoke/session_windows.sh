#!/usr/bin/env bash
# Two windowed session clients on two virtual screens, joined by the session hub on 127.0.0.1: the two players
# start apart, and while Right is held (xdotool) in A's window, A's player seen in B's window moves right, clearly
# beyond what it moves in as long without a key. Each client's Player is its pawn in the
# session game (tests/fixtures/session/make_game.py). Exit 77 (skipped) when Xvfb, xdotool or xwd is missing.
# Usage: session_windows.sh BUILD_DIR
set -u
build="$(realpath "${1:?usage: session_windows.sh BUILD_DIR}")"
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -x "$build/session-launcher" ] && [ -x "$build/session-hub" ] || { echo "SKIP: session programs not built"; exit 77; }

unset SDL_VIDEODRIVER  # the test environment may ask for the dummy driver; these clients want real windows
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  sleep 0.5
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  for f in "$work"/*.log; do echo "--- $(basename "$f") ---"; tail -n 40 "$f"; done
  exit 1
}
# Waits (at most $3 seconds) until file $1 holds the text $2.
wait_for() {
  for _ in $(seq 1 $(($3 * 10))); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# The game: Player a pawn, the crates shared.
python3 "$(dirname "$(realpath "$0")")/../fixtures/session/make_game.py" "$build" "$work/game" >/dev/null ||
  fail "the session game could not be made"

# Two screens.
screens=()
for n in 0 1; do
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$work/display$n" 2>"$work/xvfb$n.log" &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
  [ -s "$work/display$n" ] || fail "Xvfb $n did not start"
  screens+=(":$(head -1 "$work/display$n")")
done

"$build/session-hub" --clients 2 --seconds 60 >"$work/hub.log" 2>&1 &
pids+=($!)
wait_for "$work/hub.log" "hub port: " 10 || fail "the hub did not start"
port="$(sed -n 's/^hub port: //p' "$work/hub.log")"
for n in 0 1; do
  DISPLAY="${screens[$n]}" SDL_AUDIODRIVER=dummy "$build/session-launcher" --window --hub "$port" \
    --game "$work/game" --run "$work/run$n" --seconds 60 >"$work/client$n.log" 2>&1 &
  pids+=($!)
done
wait_for "$work/hub.log" "hub: 2 clients" 60 || fail "the clients did not reach the hub"
for n in 0 1; do
  wait_for "$work/client$n.log" "server.Connected" 30 || fail "client $n did not connect"
done
# The election: a host after 6 s without a heartbeat.
for _ in $(seq 1 200); do
  grep -qF "server.Host" "$work/client0.log" "$work/client1.log" && break
  sleep 0.1
done
grep -qF "server.Host" "$work/client0.log" "$work/client1.log" || fail "no client became the host within 20 s"

# The runs of the players' shirt colour on screen row 600 of a screen (xwd of its root window), one "first last"
# pair of x per line, left to right.
shirt="c8283c"
shirt_runs() {
  local file="$work/shot.xwd" h
  DISPLAY="$1" xwd -root -silent -out "$file" || return
  read -ra h <<<"$(od -An -tu4 --endian=big -N100 -v "$file" | tr -s ' \n' ' ')"
  od -An -tx1 -v -w4 -j $((h[0] + h[19] * 12 + 600 * h[12])) -N $((1280 * 4)) "$file" |
    awk -v want="$shirt" '{ x = NR - 1; if ($3 $2 $1 == want) { if (first == "") first = x; last = x }
                            else if (first != "") { print first, last; first = "" } }
                          END { if (first != "") print first, last }'
}
rightmost_shirt() { shirt_runs "$1" | tail -n 1 | cut -d' ' -f2; }

# Each client's player starts on a cell of its own: the later one to join the channel (join rank 1) one cell to
# the right of the first. That one is A, so that nothing stands in the way of its walk; B's screen shows both
# players apart.
a=""
for _ in $(seq 1 100); do
  for n in 0 1; do grep -qF "join rank:1" "$work/client$n.log" && a=$n; done
  [ -n "$a" ] && break
  sleep 0.1
done
[ -n "$a" ] || fail "neither client traced its join rank 1"
b=$((1 - a))
runs=0
for _ in $(seq 1 100); do  # until A's copy has taken its first state
  runs="$(shirt_runs "${screens[$b]}" | wc -l)"
  [ "$runs" -ge 2 ] && break
  sleep 0.1
done
[ "$runs" -ge 2 ] || fail "B's screen row 600 shows $runs player(s), not the two players apart: $(shirt_runs "${screens[$b]}" | tr '\n' ';')"

# Without a key A's player stands still on B's screen; with Right held in A for as long it walks, clearly
# further than it moved on its own.
x0="$(rightmost_shirt "${screens[$b]}")"
[ -n "$x0" ] || fail "no player on B's screen row 600"
sleep 1.5
x1="$(rightmost_shirt "${screens[$b]}")"
[ -n "$x1" ] || fail "A's player left B's screen row 600 without a key"
drift=$((x1 > x0 ? x1 - x0 : x0 - x1))
DISPLAY="${screens[$a]}" xdotool keydown Right
sleep 1.5
x2="$(rightmost_shirt "${screens[$b]}")"
DISPLAY="${screens[$a]}" xdotool keyup Right
[ -n "$x2" ] || fail "A's player left B's screen row 600"
moved=$((x2 - x1))
need=$((drift * 3 > 40 ? drift * 3 : 40))
[ "$moved" -gt "$need" ] ||
  fail "Right held in A moved A's player on B's screen $moved px (from x $x1 to $x2), not beyond $need px: it moved $drift px without a key"
echo "OK: without a key A's player on B's screen moved $drift px; with Right held in A $moved px (x $x1 to $x2)"
