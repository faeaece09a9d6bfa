#!/usr/bin/env bash
# The shipped program keeps its trace out of the terminal: started as a player starts it, the whole trace goes to
# trace.log in its state folder ($XDG_STATE_HOME/CopyofMOBRA) and standard output gets only the warnings and
# errors; each start moves the last log to trace.log.1, and only that one is kept. With --trace the whole trace is
# on standard output and the folder gets nothing.
# Usage: trace_log.sh path/to/CopyofMOBRA
set -u
exe="$(realpath "${1:?usage: trace_log.sh path/to/CopyofMOBRA}")"

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: no display and no xvfb-run (package xvfb, installed by scripts/deps.sh)"
    exit 1
  fi
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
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
# A full log of an earlier run, and the older ones of a program that kept three: a start keeps the last one as
# trace.log.1 and no more, so the folder stays within twice the log's limit.
limit=$((4 * 1024 * 1024))  # MAX_TRACE_LOG_BYTES
dir="$XDG_STATE_HOME/CopyofMOBRA"
head -c "$limit" /dev/zero | tr '\0' 'x' >"$log"
for n in 1 2 3; do head -c "$limit" /dev/zero | tr '\0' "$n" >"$log.$n"; done
cd "$(dirname "$exe")" || exit 1
"$exe" >"$out" 2>&1 &
pid=$!
wait_in_file "[endTransition]" 30 "$log" || fail "after full logs the first level's start never reached $log"
stop_program
[ "$(head -c 1 "$log.1")" = x ] || fail "the last run's full log did not move to trace.log.1"
for n in 2 3; do [ -e "$log.$n" ] && fail "trace.log.$n is still there"; done
total="$(du -cb "$dir"/* | tail -1 | cut -f1)"
[ "$total" -le $((2 * limit)) ] || fail "the folder holds $total bytes, more than twice $limit"

echo "OK: the trace went to $log, $lines lines on standard output; --trace printed it all; the folder keeps $total bytes"
