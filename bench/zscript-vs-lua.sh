#!/usr/bin/env bash
# The expression interpreter beside Lua 5.4 on the same programs, the same algorithm on both sides. The hot
# loops: sums over a million numbers with for and with while, a recursive fibonacci, a text of 100,000 pieces,
# an array of 100,000 numbers filled then summed by index, a point's fields updated a million times, a counter
# closure called a million times, 100,000 points rotated with sin and cos, and a small expression run for 1,000
# entities (one frame). Then programs of the kinds authors write: an in-place quicksort of 100,000 numbers,
# the three-argument tak recursion, a map/filter/reduce pipeline of closures over 100,000 numbers, a sort of
# 100,000 numbers with a comparator (each side's own library sort), a 100,000-word text split and its words
# counted in a map, 50,000 texts built and searched, 200,000 small objects made and updated, a stencil over a
# 300x300 grid of rows, and a four-state machine over a switch (an if chain in Lua).
# Builds the Release benchmarks in build/ (as scripts/test configures it), then, once per repetition, runs each
# program on one side and then on the other, alternating which goes first, both pinned to the same core
# (BENCH_CORE, default the last one this shell may use). Each run repeats the program until half a second has
# passed and gives the CPU time per run. The table holds, per program, the medians of the times and of the
# per-repetition ratios interpreter/Lua with the range of those ratios, and the geometric mean of the median
# ratios. Both sides must give the same result in every repetition, or the script fails; the ratios fail
# nothing. Usage: bench/zscript-vs-lua.sh [repetitions] (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-5}"
case "$reps" in '' | *[!0-9]* | 0) echo "usage: $0 [repetitions]" >&2; exit 2 ;; esac

bash scripts/deps.sh
bash scripts/deps.sh bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRA_BENCH=ON >/dev/null
cmake --build build --target mobra_bench

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Each chunk is loaded once, outside the timing, and returns the function that is timed (as the interpreter's
# tree is parsed once). Texts are built the idiomatic way, in a table joined at the end: `..` in a loop is
# quadratic in Lua. The entity expression is compiled once into a function taking the entity's table. Lua has
# no map or filter, so the pipeline writes them as the interpreter's list methods work; the word count's text
# is made once, as the interpreter's setup makes it.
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
  quicksort = [[
return function()
  local n = 100000
  local a = {}
  local seed = 42
  for i = 1, n do
    seed = seed * 16807 % 2147483647
    a[i] = seed % 1000000
  end
  local function qsort(a, lo, hi)
    while lo < hi do
      local p = a[(lo + hi) >> 1]
      local i, j = lo, hi
      while i <= j do
        while a[i] < p do i = i + 1 end
        while a[j] > p do j = j - 1 end
        if i <= j then
          a[i], a[j] = a[j], a[i]
          i = i + 1
          j = j - 1
        end
      end
      if j - lo < hi - i then
        qsort(a, lo, j)
        lo = i
      else
        qsort(a, i, hi)
        hi = j
      end
    end
  end
  qsort(a, 1, n)
  local ordered = 0
  for i = 2, n do if a[i - 1] <= a[i] then ordered = ordered + 1 end end
  return ordered + a[n // 2 + 1] / 1000000
end]],
  tak = [[
return function()
  local function tak(x, y, z)
    if y >= x then return z end
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
  end
  return tak(22, 16, 8)
end]],
  pipeline = [[
return function()
  local function map(list, f)
    local out = {}
    for i = 1, #list do out[i] = f(list[i]) end
    return out
  end
  local function filter(list, f)
    local out = {}
    for i = 1, #list do
      local v = list[i]
      if f(v) then out[#out + 1] = v end
    end
    return out
  end
  local function reduce(list, f, acc)
    for i = 1, #list do acc = f(acc, list[i]) end
    return acc
  end
  local xs = {}
  for i = 0, 100000 - 1 do xs[i + 1] = i end
  local tripled = map(xs, function(x) return x * 3 end)
  local even = filter(tripled, function(x) return x % 2 == 0 end)
  return reduce(even, function(acc, x) return acc + x end, 0)
end]],
  sort_compare = [[
return function()
  local n = 100000
  local a = {}
  local seed = 42
  for i = 1, n do
    seed = seed * 16807 % 2147483647
    a[i] = seed % 1000000
  end
  table.sort(a, function(x, y) return x > y end)
  local check = 0
  for i = 1, n do check = (check * 31 + a[i]) % 1000003 end
  return check
end]],
  word_count = [[
local parts = {}
local seed = 42
for i = 1, 100000 do
  seed = seed * 16807 % 2147483647
  parts[i] = "w" .. seed % 5000
end
local text = table.concat(parts, " ")
return function()
  local words = {}
  for w in text:gmatch("[^ ]+") do words[#words + 1] = w end
  local counts = {}
  for i = 1, #words do
    local w = words[i]
    counts[w] = (counts[w] or 0) + 1
  end
  local distinct, squares = 0, 0
  for _, c in pairs(counts) do
    distinct = distinct + 1
    squares = squares + c * c
  end
  return distinct * 1000 + squares
end]],
  text_search = [[
return function()
  local lines = {}
  for i = 0, 50000 - 1 do lines[i + 1] = "item" .. i .. "=" .. i * 7 % 1000 end
  local hits, total = 0, 0
  for i = 1, #lines do
    local line = lines[i]
    local eq = line:find("=", 1, true)
    local name = line:sub(1, eq - 1)
    local value = line:sub(eq + 1)
    if value:find("7", 1, true) then hits = hits + 1 end
    total = total + #name * #value
  end
  return hits * 1000 + total
end]],
  objects = [[
return function()
  local ps = {}
  for i = 0, 200000 - 1 do ps[i + 1] = { id = i, x = i * 0.5, y = 0, vx = 1, vy = -1 } end
  for i = 1, #ps do
    local p = ps[i]
    p.x = p.x + p.vx
    p.y = p.y + p.vy
    if p.id % 3 == 0 then p.vx = -p.vx end
  end
  local s = 0
  for i = 1, #ps do
    local p = ps[i]
    s = s + (p.x + p.y + p.vx)
  end
  return s
end]],
  grid = [[
return function()
  local w, h = 300, 300
  local g = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x + 1] = (x * 7 + y * 13) % 10 end
    g[y + 1] = row
  end
  for step = 1, 3 do
    local fresh = {}
    for y = 0, h - 1 do
      local row = {}
      for x = 0, w - 1 do row[x + 1] = 0 end
      fresh[y + 1] = row
    end
    for y = 1, h - 2 do
      local up, row, down, out = g[y], g[y + 1], g[y + 2], fresh[y + 1]
      for x = 1, w - 2 do
        out[x + 1] = (up[x + 1] + down[x + 1] + row[x] + row[x + 2] + row[x + 1]) % 10
      end
    end
    g = fresh
  end
  local total = 0
  for y = 0, h - 1 do
    local row = g[y + 1]
    for x = 0, w - 1 do total = total + row[x + 1] end
  end
  return total
end]],
  state_machine = [[
return function()
  local state, count = 0, 0
  local seed = 42
  for i = 1, 300000 do
    seed = seed * 16807 % 2147483647
    local c = seed % 3
    if state == 0 then
      if c == 0 then state = 1 end
    elseif state == 1 then
      if c == 1 then state = 2 elseif c == 2 then state = 0 end
    elseif state == 2 then
      if c == 2 then
        count = count + 1
        state = 3
      else
        state = 0
      end
    elseif state == 3 then
      state = c
    else
      state = 0
    end
  end
  return count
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

names=(sum_for sum_while fib text_append array_sum object_fields closure_calls rotate_points entities
  quicksort tak pipeline sort_compare word_count text_search objects grid state_machine)

# Every run on the same core, so neither side gains from another core's cache or clock.
core="${BENCH_CORE:-$(taskset -pc $$ | sed 's/.*: //; s/.*[-,]//')}"
taskset -c "$core" true || { echo "cannot pin to core $core" >&2; exit 1; }

# One program on the interpreter's side: "ms result", or the failure on standard error.
zscript() {
  # CSV: "BM_Zscript/<name>",iterations,real_time,cpu_time,time_unit,bytes/s,items/s,label,error_occurred,message
  taskset -c "$core" build/bench/mobra_bench --benchmark_filter="^BM_Zscript/$1\$" --benchmark_format=csv 2>/dev/null |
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
lua() { taskset -c "$core" lua5.4 "$out/programs.lua" "$1"; }

for ((r = 1; r <= reps; r++)); do
  for name in "${names[@]}"; do
    if ((r % 2)); then sides=(zscript lua); else sides=(lua zscript); fi
    for side in "${sides[@]}"; do
      line=$("$side" "$name") || { echo "$name: the $side run failed" >&2; exit 1; }
      echo "$name $r $side $line" >>"$out/runs.txt"
    done
  done
done

# runs.txt: program, repetition, side, ms, result.
awk -v reps="$reps" -v core="$core" '
  function median(v, n,    i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { ms[$1, $2, $3] = $4; result[$1, $2, $3] = $5; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END {
    status = 0; logSum = 0
    printf "%d repetitions, both sides on core %s\n", reps, core
    printf "%-14s %11s %11s %7s %13s\n", "program", "zscript ms", "lua ms", "ratio", "range"
    for (i = 1; i <= n; i++) {
      p = order[i]; lo = 0; hi = 0
      for (r = 1; r <= reps; r++) {
        a = result[p, r, "zscript"] + 0; b = result[p, r, "lua"] + 0; d = a - b; if (d < 0) d = -d
        scale = b < 0 ? -b : b; if (scale < 1) scale = 1
        if (d > 1e-9 * scale) {
          printf "%s: zscript gives %s, lua %s\n", p, result[p, r, "zscript"], result[p, r, "lua"] > "/dev/stderr"
          status = 1
        }
        z[r] = ms[p, r, "zscript"]; l[r] = ms[p, r, "lua"]; q[r] = z[r] / l[r]
        if (r == 1 || q[r] < lo) lo = q[r]
        if (r == 1 || q[r] > hi) hi = q[r]
      }
      ratio = median(q, reps)
      printf "%-14s %11.3f %11.3f %7.2f %6.2f-%.2f\n", p, median(z, reps), median(l, reps), ratio, lo, hi
      logSum += log(ratio)
    }
    printf "%-14s %11s %11s %7.2f\n", "geometric mean", "", "", exp(logSum / n)
    exit status
  }' "$out/runs.txt"
