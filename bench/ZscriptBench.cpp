// The expression interpreter on small hot programs, each also written in Lua 5.4 by bench/zscript-vs-lua.sh,
// which runs both and prints the ratio. Each tree is parsed once and run in the timed loop, as a host that runs
// one expression every frame would. The label carries the result, so the script can check Lua gives the same.
// BM_ZscriptEntityExpression is the real use case alone: one evaluation per iteration, with its allocations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "AllocCounter.hpp"
#include "base/zscript/HostMath.hpp"
#include "base/zscript/Interp.hpp"
#include "base/zscript/Parser.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace {

using platform::Dynamic;

std::string exactText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Float results may differ from Lua's in the last bits; nothing here should differ by more.
bool close(double got, double expected) { return std::abs(got - expected) <= 1e-9 * std::max(1.0, std::abs(expected)); }

// A wrong answer makes the time meaningless: checked once, outside the timing. False (and the run skipped)
// when it is wrong; the label holds it either way.
bool checkResult(benchmark::State& state, const Dynamic& got, double expected) {
  state.SetLabel("result=" + (got.isNumber() ? exactText(got.toNumber()) : got.toText()));
  if (got.isNumber() && close(got.toNumber(), expected)) return true;
  state.SkipWithError(("wrong result: " + got.toText() + ", expected " + exactText(expected)).c_str());
  return false;
}

// The setup runs once, untimed, and leaves what the program reads in globals (as a game's data is there before
// its scripts run).
void BM_ZscriptAfter(benchmark::State& state, std::string_view setup, std::string_view source, double expected) {
  zscript::Parser parser;
  zscript::Interp interp;
  interp.limits().maxSteps = 100'000'000;  // a million rounds is over the default bound for one run
  interp.variables().set("Math", zscript::HostMath::make());
  try {
    if (!setup.empty()) interp.execute(parser.parseString(setup));
    const zscript::ExprPtr tree = parser.parseString(source);
    if (!checkResult(state, interp.execute(tree), expected)) return;
    for (auto _ : state) benchmark::DoNotOptimize(interp.execute(tree));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_Zscript(benchmark::State& state, std::string_view source, double expected) {
  BM_ZscriptAfter(state, {}, source, expected);
}

// 0 + 1 + … + 999999: past the 32-bit range, so the sum ends as a Float.
constexpr double kSum = 499'999'500'000.0;

// 100,000 points (i, 1), each turned by its own angle i / 1000; the sum of all coordinates after.
double rotatedSum() {
  double sum = 0;
  for (int i = 0; i < 100'000; ++i) {
    const double a = i * 0.001, c = std::cos(a), s = std::sin(a), x = i, y = 1;
    sum += (x * c - y * s) + (x * s + y * c);
  }
  return sum;
}

BENCHMARK_CAPTURE(BM_Zscript, sum_for, "var s = 0; for (i in 0...1000000) s += i; s", kSum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, sum_while, "var s = 0; var i = 0; while (i < 1000000) { s += i; i++; } s", kSum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, fib,
                  "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } fib(25)", 75025.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, text_append, "var s = ''; for (i in 0...100000) s += 'ab'; s.length", 200'000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, array_sum,
                  "var a = []; for (i in 0...100000) a[i] = i;"
                  "var s = 0; for (i in 0...100000) s += a[i]; s",
                  4'999'950'000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, object_fields,
                  "var p = {x: 0, y: 0, vx: 1, vy: 0.5};"
                  "for (i in 0...1000000) { p.x = p.x + p.vx; p.y = p.y + p.vy; } p.x + p.y",
                  1'500'000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, closure_calls,
                  "var make = function() { var n = 0; return function() { n += 1; return n; }; };"
                  "var count = make(); var r = 0; for (i in 0...1000000) r = count(); r",
                  1'000'000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, rotate_points,
                  "var n = 100000; var xs = []; var ys = [];"
                  "for (i in 0...n) { xs.push(i); ys.push(1); }"
                  "var sum = 0;"
                  "for (i in 0...n) {"
                  "  var a = i * 0.001; var c = Math.cos(a); var s = Math.sin(a); var x = xs[i]; var y = ys[i];"
                  "  xs[i] = x * c - y * s; ys[i] = x * s + y * c; sum += xs[i] + ys[i];"
                  "} sum",
                  rotatedSum())
    ->Unit(benchmark::kMillisecond);

// Programs of the kinds authors write, beyond the hot loops above. The numbers come from a Park-Miller
// generator, exact in doubles, so Lua makes the same ones (`%` binds tighter than `*` here, hence the
// brackets). Results that would pass the 32-bit range are combined by addition, which does not wrap.
BENCHMARK_CAPTURE(BM_Zscript, quicksort, R"(
var n = 100000; var a = []; var seed = 42;
for (i in 0...n) { seed = (seed * 16807) % 2147483647; a.push(seed % 1000000); }
function qsort(a, lo, hi) {
  while (lo < hi) {
    var p = a[(lo + hi) >> 1];
    var i = lo; var j = hi;
    while (i <= j) {
      while (a[i] < p) i++;
      while (a[j] > p) j--;
      if (i <= j) { var t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; }
    }
    if (j - lo < hi - i) { qsort(a, lo, j); lo = i; } else { qsort(a, i, hi); hi = j; }
  }
}
qsort(a, 0, n - 1);
var ordered = 0;
for (i in 1...n) if (a[i - 1] <= a[i]) ordered++;
ordered + a[n >> 1] / 1000000)",
                  99'999.498978)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, tak, R"(
function tak(x, y, z) {
  if (y >= x) return z;
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));
}
tak(22, 16, 8))",
                  9.0)
    ->Unit(benchmark::kMillisecond);
// The list has no reduce: a function of the program's own stands in for it.
BENCHMARK_CAPTURE(BM_Zscript, pipeline, R"(
var reduce = function(list, f, acc) { for (v in list) acc = f(acc, v); return acc; };
var xs = []; for (i in 0...100000) xs.push(i);
var even = xs.map(function(x) x * 3).filter(function(x) x % 2 == 0);
reduce(even, function(acc, x) acc + x, 0))",
                  7'499'850'000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, sort_compare, R"(
var n = 100000; var a = []; var seed = 42;
for (i in 0...n) { seed = (seed * 16807) % 2147483647; a.push(seed % 1000000); }
a.sort(function(x, y) y - x);
var check = 0;
for (v in a) check = (check * 31 + v) % 1000003;
check)",
                  615'004.0)
    ->Unit(benchmark::kMillisecond);
// The text is made once; the run splits it and counts. The language has no empty map: the first word seeds it.
BENCHMARK_CAPTURE(BM_ZscriptAfter, word_count, R"(
var parts = []; var seed = 42;
for (i in 0...100000) { seed = (seed * 16807) % 2147483647; parts.push('w' + seed % 5000); }
text = parts.join(' ');)",
                  R"(
var words = text.split(' ');
var counts = [words[0] => 0];
for (w in words) { var c = counts[w]; counts[w] = c == null ? 1 : c + 1; }
var distinct = 0; var squares = 0;
for (c in counts) { distinct++; squares += c * c; }
distinct * 1000 + squares)",
                  7'099'900.0)
    ->Name("BM_Zscript/word_count")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, text_search, R"(
var lines = [];
for (i in 0...50000) lines.push('item' + i + '=' + (i * 7) % 1000);
var hits = 0; var total = 0;
for (line in lines) {
  var eq = line.indexOf('=');
  var name = line.substr(0, eq);
  var value = line.substr(eq + 1);
  if (value.indexOf('7') >= 0) hits++;
  total += name.length * value.length;
}
hits * 1000 + total)",
                  14'818'409.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, objects, R"(
var ps = [];
for (i in 0...200000) ps.push({id: i, x: i * 0.5, y: 0, vx: 1, vy: -1});
for (p in ps) { p.x += p.vx; p.y += p.vy; if (p.id % 3 == 0) p.vx = -p.vx; }
var s = 0;
for (p in ps) s += p.x + p.y + p.vx;
s)",
                  10'000'016'666.0)
    ->Unit(benchmark::kMillisecond);
// Three rounds of a five-point stencil over a 300x300 grid held as a list of rows.
BENCHMARK_CAPTURE(BM_Zscript, grid, R"(
var w = 300; var h = 300; var g = [];
for (y in 0...h) { var row = []; for (x in 0...w) row.push((x * 7 + y * 13) % 10); g.push(row); }
for (step in 0...3) {
  var next = [];
  for (y in 0...h) { var row = []; for (x in 0...w) row.push(0); next.push(row); }
  for (y in 1...(h - 1)) {
    var up = g[y - 1]; var row = g[y]; var down = g[y + 1]; var out = next[y];
    for (x in 1...(w - 1)) out[x] = (up[x] + down[x] + row[x - 1] + row[x + 1] + row[x]) % 10;
  }
  g = next;
}
var total = 0;
for (row in g) for (v in row) total += v;
total)",
                  219'050.0)
    ->Unit(benchmark::kMillisecond);
// A four-state recogniser over 300,000 symbols, counting where it accepts.
BENCHMARK_CAPTURE(BM_Zscript, state_machine, R"(
var state = 0; var count = 0; var seed = 42;
for (i in 0...300000) {
  seed = (seed * 16807) % 2147483647;
  var c = seed % 3;
  switch (state) {
    case 0: if (c == 0) state = 1;
    case 1: if (c == 1) state = 2; else if (c == 2) state = 0;
    case 2: if (c == 2) { count++; state = 3; } else state = 0;
    case 3: state = c;
    default: state = 0;
  }
}
count)",
                  11'061.0)
    ->Unit(benchmark::kMillisecond);

// The real use case: one small expression run for every entity of a class each frame, the entity's values bound
// as globals by number before each run, as the Expression block does.
struct EntityFrame {
  static constexpr int kEntities = 1000;
  struct Values {
    double x, t;
  };

  zscript::Parser parser;
  zscript::Interp interp;
  zscript::ExprPtr tree = parser.parseString("x * 2 + Math.sin(t)");
  zscript::Variables::Handle x = interp.variables().handle("x");
  zscript::Variables::Handle t = interp.variables().handle("t");
  std::vector<Values> entities;

  EntityFrame() {
    interp.variables().set("Math", zscript::HostMath::make());
    for (int i = 0; i < kEntities; ++i) entities.push_back({double(i), i * 0.01});
  }
  Dynamic evaluate(const Values& entity) {
    interp.variables().set(x, entity.x);
    interp.variables().set(t, entity.t);
    return interp.execute(tree);
  }
  // One frame: every entity's result, summed by the host.
  double frame() {
    double sum = 0;
    for (const Values& entity : entities) sum += evaluate(entity).toNumber();
    return sum;
  }
  static double expected() {
    double sum = 0;
    for (int i = 0; i < kEntities; ++i) sum += i * 2.0 + std::sin(i * 0.01);
    return sum;
  }
};

void BM_ZscriptEntities(benchmark::State& state) {
  try {
    EntityFrame f;
    if (!checkResult(state, f.frame(), EntityFrame::expected())) return;
    for (auto _ : state) benchmark::DoNotOptimize(f.frame());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
// Named as the other programs, so the comparison script finds it: one frame of 1,000 evaluations.
BENCHMARK(BM_ZscriptEntities)->Name("BM_Zscript/entities")->Unit(benchmark::kMillisecond);

// One evaluation per iteration, entity after entity; allocations counted after a frame of warm-up.
void BM_ZscriptEntityExpression(benchmark::State& state) {
  try {
    EntityFrame f;
    f.frame();
    std::size_t next = 0;
    bench::AllocScope allocs;
    for (auto _ : state) {
      benchmark::DoNotOptimize(f.evaluate(f.entities[next]));
      if (++next == f.entities.size()) next = 0;
    }
    allocs.report(state);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_ZscriptEntityExpression)->Unit(benchmark::kNanosecond);

// A short expression parsed again and again by one parser, as a block's script is each time it is edited.
void BM_ZscriptParseShort(benchmark::State& state) {
  zscript::Parser parser;
  try {
    for (auto _ : state) benchmark::DoNotOptimize(parser.parseString("x * 2 + Math.sin(t)"));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_ZscriptParseShort)->Unit(benchmark::kNanosecond);

}  // namespace
