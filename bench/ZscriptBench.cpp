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

void BM_Zscript(benchmark::State& state, std::string_view source, double expected) {
  zscript::Parser parser;
  zscript::Interp interp;
  interp.limits().maxSteps = 100'000'000;  // a million rounds is over the default bound for one run
  interp.variables().set("Math", zscript::HostMath::make());
  try {
    const zscript::ExprPtr tree = parser.parseString(source);
    if (!checkResult(state, interp.execute(tree), expected)) return;
    for (auto _ : state) benchmark::DoNotOptimize(interp.execute(tree));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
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
