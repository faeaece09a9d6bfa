# Sourced by the window tests: the program started from its own folder with its whole trace (--trace) in a file,
# waits on that output, and the clean stop. The caller sets $exe and $out (and removes $out); start_program sets $pid.

start_program() {
  cd "$(dirname "$exe")" || exit 1
  "$exe" --trace >"$out" 2>&1 &
  pid=$!
}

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

# The size and place of the program's full-screen window on the root window, e.g. 1280x720+0+0.
window_geometry() {
  xwininfo -root -tree | sed -n 's/.*"Copy of MOBRA": ([^)]*)  *\([0-9]*x[0-9]*+[0-9-]*+[0-9-]*\).*/\1/p' | head -1
}

# Asks the still running program to stop with SIGTERM, as a desktop does on log-out, and expects it to end
# within 15 s with code 0.
stop_program() {
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  kill -TERM "$pid"
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within 15 s of SIGTERM"
  wait "$pid"
  local rc=$?
  [ "$rc" = 0 ] || fail "exit code $rc"
}
