#!/usr/bin/env bash
# The shipped program's trace log stays within twice its limit on disk: a start moves the last log to
# trace.log.1 and drops the older files a program that kept more left behind.
# Usage: trace_log_bound.sh path/to/CopyofMOBRA
set -u
exe="$(realpath "${1:?usage: trace_log_bound.sh path/to/CopyofMOBRA}")"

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
dir="$XDG_STATE_HOME/CopyofMOBRA"
log="$dir/trace.log"
out="$work/out"
limit=$((4 * 1024 * 1024))  # MAX_TRACE_LOG_BYTES
source "$(dirname "$(realpath "$0")")/program.sh"

# A full log of an earlier run, and the older ones of a program that kept three.
mkdir -p "$dir"
head -c "$limit" /dev/zero | tr '\0' 'x' >"$log"
for n in 1 2 3; do head -c "$limit" /dev/zero | tr '\0' "$n" >"$log.$n"; done

cd "$(dirname "$exe")" || exit 1
"$exe" >"$out" 2>&1 &
pid=$!
for _ in $(seq 1 300); do grep -qF "[endTransition]" "$log" 2>/dev/null && break; sleep 0.1; done
grep -qF "[endTransition]" "$log" || fail "the first level's start never reached $log"
stop_program

[ "$(head -c 1 "$log.1")" = x ] || fail "the last run's log did not move to trace.log.1"
for n in 2 3; do [ -e "$log.$n" ] && fail "trace.log.$n is still there"; done
total="$(du -cb "$dir"/* | tail -1 | cut -f1)"
[ "$total" -le $((2 * limit)) ] || fail "the folder holds $total bytes, more than twice $limit"
echo "OK: trace.log and trace.log.1 only, $total bytes"
