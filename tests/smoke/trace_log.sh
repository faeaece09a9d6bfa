#!/usr/bin/env bash
# The shipped program keeps its trace out of the terminal: started as a player starts it, the whole trace goes to
# trace.log in its state folder ($XDG_STATE_HOME/CopyofMOBRA) and standard output gets only the warnings and
# errors; each start moves the last log to trace.log.1. With --trace the whole trace is on standard output and
# the folder gets nothing.
# Usage: trace_log.sh path/to/CopyofMOBRA
set -u
exe="$(realpath "${1:?usage: trace_log.sh path/to/CopyofMOBRA}")"

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: no display and no xvfb-run (package xvfb, installed by scripts/deps.sh)"
    exit 1
  fi
  exec xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$@"
fi

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"
log="$XDG_STATE_HOME/CopyofMOBRA/trace.log"
out="$work/out"
source "$(dirname "$(realpath "$0")")/program.sh"

# Waits (at most $2 seconds) until the file $3 holds $1.
wait_in_file() {
  for _ in $(seq 1 $(($2 * 10))); do
    grep -qF "$1" "$3" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

for run in 1 2; do
  cd "$(dirname "$exe")" || exit 1
  "$exe" >"$out" 2>&1 &
  pid=$!
  # The second start first moves the first one's log aside.
  if [ "$run" = 2 ]; then
    for _ in $(seq 1 300); do [ -e "$log.1" ] && break; sleep 0.1; done
    [ -s "$log.1" ] || fail "the second start did not keep the first one's log as trace.log.1"
  fi
  wait_in_file "[endTransition]" 30 "$log" || fail "run $run: the first level's start never reached $log"
  stop_program
  grep -qF "Invoke:" "$log" || fail "run $run: the log lacks the web requests"
  lines="$(wc -l <"$out")"
  # Trace lines ("File.cpp:LINE: message") only; a library may print lines of its own.
  other="$(grep -E '^[A-Za-z0-9_]+\.[ch]pp:[0-9]+: ' "$out" |
    grep -viE "error|warn|fail|cannot|can't|could not|unable|invalid|refused" | head -3)"
  [ -z "$other" ] || fail "run $run: more than warnings and errors on standard output: $other"
  [ "$lines" -lt "$(($(wc -l <"$log") / 10))" ] || fail "run $run: $lines lines on standard output"
done

before="$(cd "$XDG_STATE_HOME/CopyofMOBRA" && md5sum *)"
start_program  # with --trace
wait_for_line "[endTransition]" 30 || fail "with --trace the trace did not reach standard output"
stop_program
[ "$(cd "$XDG_STATE_HOME/CopyofMOBRA" && md5sum *)" = "$before" ] || fail "with --trace the state folder changed"
echo "OK: the trace went to $log, $lines lines on standard output; --trace printed it all"
