#!/usr/bin/env bash
# The expression interpreter beside Lua 5.4 on the same programs, the same algorithm on both sides: sums over
# a million numbers with for and with while, a recursive fibonacci, a text of 100,000 pieces, an array of
# 100,000 numbers filled then summed by index, a point's fields updated a million times, a counter closure
# called a million times, 100,000 points rotated with sin and cos, and a small expression run for 1,000 entities
# (one frame). Builds the Release benchmarks in build/ (as scripts/test configures it), then runs each program
# on one side and then on the other, alternating which goes first, once per repetition. Each run repeats the
# program until half a second has passed and gives the CPU time per run; the table holds the mean over the
# repetitions, the ratio interpreter/Lua and their geometric mean. Both sides must give the same result, or the
# script fails; the ratios fail nothing. Usage: bench/zscript-vs-lua.sh [repetitions] (default 5)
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

# Each chunk is loaded once, outside the timing, and returns the function that is timed (as the interpreter's
# tree is parsed once). Texts are built the idiomatic way, in a table joined at the end: `..` in a loop is
# quadratic in Lua. The entity expression is compiled once into a function taking the entity's table.
cat >"$out/programs.lua" <<'LUA'
local programs = {
  sum_for = [[
return function()
  local s = 0
  for i = 0, 1000000 - 1 do s = s + i end
  return s
end]],
  sum_while = [[
return function()
  local s = 0
  local i = 0
  while i < 1000000 do
    s = s + i
    i = i + 1
  end
  return s
end]],
  fib = [[
return function()
  function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
  end
  return fib(25)
end]],
  text_append = [[
return function()
  local parts = {}
  for i = 1, 100000 do parts[i] = "ab" end
  return #table.concat(parts)
end]],
  array_sum = [[
return function()
  local a = {}
  for i = 0, 100000 - 1 do a[i + 1] = i end
  local s = 0
  for i = 1, 100000 do s = s + a[i] end
  return s
end]],
  object_fields = [[
return function()
  local p = { x = 0, y = 0, vx = 1, vy = 0.5 }
  for i = 1, 1000000 do
    p.x = p.x + p.vx
    p.y = p.y + p.vy
  end
  return p.x + p.y
end]],
  closure_calls = [[
return function()
  local function make()
    local n = 0
    return function() n = n + 1; return n end
  end
  local count = make()
  local r = 0
  for i = 1, 1000000 do r = count() end
  return r
end]],
  rotate_points = [[
return function()
  local n = 100000
  local xs, ys = {}, {}
  for i = 0, n - 1 do xs[i + 1] = i; ys[i + 1] = 1 end
  local sum = 0
  for i = 0, n - 1 do
    local a = i * 0.001
    local c, s = math.cos(a), math.sin(a)
    local x, y = xs[i + 1], ys[i + 1]
    xs[i + 1] = x * c - y * s
    ys[i + 1] = x * s + y * c
    sum = sum + xs[i + 1] + ys[i + 1]
  end
  return sum
end]],
  entities = [[
local expression = load("return function(e) return e.x * 2 + math.sin(e.t) end")()
local entities = {}
for i = 0, 999 do entities[i + 1] = { x = i, t = i * 0.01 } end
return function()
  local s = 0
  for i = 1, #entities do s = s + expression(entities[i]) end
  return s
end]],
}
local name = arg[1]
local run = assert(load(assert(programs[name], "no program " .. name), name))()
local result = run()
local runs, start = 0, os.clock()
repeat
  run()
  runs = runs + 1
until os.clock() - start >= 0.5
print(string.format("%.9f %.17g", (os.clock() - start) / runs * 1000, result))
LUA

names=(sum_for sum_while fib text_append array_sum object_fields closure_calls rotate_points entities)

# One program on the interpreter's side: "ms result", or the failure on standard error.
zscript() {
  # CSV: "BM_Zscript/<name>",iterations,real_time,cpu_time,time_unit,bytes/s,items/s,label,error_occurred,message
  build/bench/mobra_bench --benchmark_filter="^BM_Zscript/$1\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="BM_Zscript/$1" '
      { key = $1; gsub(/"/, "", key) }
      key != name { next }
      $9 ~ /true/ { print name ": " $10 > "/dev/stderr"; bad = 1; exit }
      {
        ms = $4
        if ($5 == "us") ms /= 1000; else if ($5 == "ns") ms /= 1e6; else if ($5 == "s") ms *= 1000
        label = $8; gsub(/"/, "", label); sub(/^result=/, "", label)
        printf "%.9f %s\n", ms, label; found = 1
      }
      END { if (!found && !bad) print name ": no result" > "/dev/stderr"; exit !found }'
}
lua() { lua5.4 "$out/programs.lua" "$1"; }

for ((r = 1; r <= reps; r++)); do
  for name in "${names[@]}"; do
    if ((r % 2)); then sides=(zscript lua); else sides=(lua zscript); fi
    for side in "${sides[@]}"; do
      line=$("$side" "$name") || { echo "$name: the $side run failed" >&2; exit 1; }
      echo "$name $side $line" >>"$out/runs.txt"
    done
  done
done

awk -v reps="$reps" '
  { ms[$1, $2] += $3; result[$1, $2] = $4; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END {
    status = 0; logSum = 0
    printf "%-14s %12s %12s %7s\n", "program", "zscript ms", "lua ms", "ratio"
    for (i = 1; i <= n; i++) {
      p = order[i]; z = ms[p, "zscript"] / reps; l = ms[p, "lua"] / reps
      a = result[p, "zscript"] + 0; b = result[p, "lua"] + 0; d = a - b; if (d < 0) d = -d
      scale = b < 0 ? -b : b; if (scale < 1) scale = 1
      if (d > 1e-9 * scale) { printf "%s: zscript gives %s, lua %s\n", p, result[p, "zscript"], result[p, "lua"] > "/dev/stderr"; status = 1 }
      printf "%-14s %12.3f %12.3f %7.2f\n", p, z, l, z / l
      logSum += log(z / l)
    }
    printf "%-14s %12s %12s %7.2f\n", "geometric mean", "", "", exp(logSum / n)
    exit status
  }' "$out/runs.txt"
