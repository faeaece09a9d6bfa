#!/usr/bin/env bash
# Starts the game in a real window, waits until it is up, asks it to stop with SIGTERM (as a desktop
# does on log-out) and expects a clean exit with code 0 within a few seconds.
# Usage: window.sh path/to/CopyofMOBRA
set -u
exe="${1:?usage: window.sh path/to/CopyofMOBRA}"

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: no display and no xvfb-run (package xvfb, installed by scripts/deps.sh)"
    exit 1
  fi
  exec xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$@"
fi

unset SDL_VIDEODRIVER  # a test environment may ask for the dummy driver; this test wants the real one
export SDL_AUDIODRIVER=dummy

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
cd "$(dirname "$exe")" || exit 1
"$exe" >"$out" 2>&1 &
pid=$!

fail() {
  echo "FAIL: $1"
  echo "--- program output ---"
  cat "$out"
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  exit 1
}

# Waits (at most $2 seconds: generous, for a busy machine) until the program has printed $1.
wait_for_line() {
  for _ in $(seq 1 $(($2 * 10))); do
    grep -qF "$1" "$out" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wait_for_line "window open" 20 || fail "the window did not open within 20 s"
# The first level has started: frames have run.
wait_for_line "[endTransition]" 20 || fail "the first level did not start within 20 s"
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
kill -TERM "$pid"
for _ in $(seq 1 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end within 15 s of SIGTERM"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc"
echo "--- program output ---"
cat "$out"
echo "OK: window opened and closed cleanly"
