#!/usr/bin/env bash
# The expression interpreter beside Lua 5.4 on the same small programs: a for loop and a while loop summing a
# million numbers, and a recursive fibonacci of 25 through a global function. Builds the Release benchmarks in
# build/ (as scripts/test configures it), runs the interpreter's, then Lua in a process of its own, and prints
# each program's CPU time per run on both sides and the ratio interpreter/Lua. Both sides repeat each program
# until half a second has passed, per repetition, and report the mean of the repetitions. It reports only: the
# ratio fails nothing. Usage: bench/zscript-vs-lua.sh [repetitions] (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-5}"
case "$reps" in '' | *[!0-9]* | 0) echo "usage: $0 [repetitions]" >&2; exit 2 ;; esac

bash scripts/deps.sh
bash scripts/deps.sh bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target mobra_bench

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

build/bench/mobra_bench --benchmark_filter='^BM_Zscript/' --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv >"$out/zscript.csv"

# The same programs in Lua, each loaded once and run as a chunk, like a parsed tree; the sums are checked
# against the exact value (Lua's integers are 64-bit), fib against 75025.
cat >"$out/programs.lua" <<'LUA'
local reps = tonumber(arg[1])
local programs = {
  { "sum_for", [[
local s = 0
for i = 0, 1000000 - 1 do s = s + i end
return s
]], 499999500000 },
  { "sum_while", [[
local s = 0
local i = 0
while i < 1000000 do
  s = s + i
  i = i + 1
end
return s
]], 499999500000 },
  { "fib", [[
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
return fib(25)
]], 75025 },
}
for _, p in ipairs(programs) do
  local name, chunk, expected = p[1], assert(load(p[2], p[1])), p[3]
  local got = chunk()
  if got ~= expected then error(name .. ": wrong result " .. tostring(got)) end
  local total = 0
  for _ = 1, reps do
    local runs, start = 0, os.clock()
    repeat
      chunk()
      runs = runs + 1
    until os.clock() - start >= 0.5
    total = total + (os.clock() - start) / runs
  end
  print(string.format("%s %.6f", name, total / reps * 1000))
end
LUA
lua5.4 "$out/programs.lua" "$reps" >"$out/lua.txt"

# CSV rows: "BM_Zscript/<name>_mean",iterations,real_time,cpu_time,time_unit,…,error_occurred,error_message
awk -F, -v lua="$out/lua.txt" '
  BEGIN { while ((getline line < lua) > 0) { split(line, f, " "); luaMs[f[1]] = f[2]; order[++n] = f[1] } }
  $1 ~ /^"BM_Zscript\// {
    name = $1; gsub(/"/, "", name); sub(/^BM_Zscript\//, "", name)
    if ($9 == "true") { sub(/_(mean|median|stddev|cv)$/, "", name); failed[name] = $10; next }
    if (name !~ /_mean$/) next
    sub(/_mean$/, "", name)
    ms = $4
    if ($5 == "us") ms /= 1000; else if ($5 == "ns") ms /= 1e6; else if ($5 == "s") ms *= 1000
    zMs[name] = ms
  }
  END {
    status = 0
    for (i = 1; i <= n; i++) {
      name = order[i]; label = name; gsub(/_/, "-", label)
      if (!(name in zMs)) {
        printf "%-10s zscript %s   lua %9.2f ms\n", label, (name in failed) ? "failed: " failed[name] : "missing", luaMs[name]
        status = 1
        continue
      }
      printf "%-10s zscript %9.2f ms   lua %9.2f ms   ratio %5.2f\n", label, zMs[name], luaMs[name], zMs[name] / luaMs[name]
    }
    exit status
  }' "$out/zscript.csv"
