// The expression interpreter on small hot programs: a counting loop written two ways and a recursive call.
// Each tree is parsed once and run in the timed loop, as a host that runs one expression every frame would.
// bench/zscript-vs-lua.sh runs the same programs in Lua 5.4 beside these and prints the ratio.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <string_view>

#include "platform/dynamic/Dynamic.hpp"
#include "zscript/Interp.hpp"
#include "zscript/Parser.hpp"

namespace {

void BM_Zscript(benchmark::State& state, std::string_view source, double expected) {
  zscript::Parser parser;
  zscript::Interp interp;
  interp.limits().maxSteps = 100'000'000;  // a million rounds is over the default bound for one run
  try {
    const zscript::ExprPtr tree = parser.parseString(source);
    // A wrong answer makes the time meaningless: checked once, outside the timing.
    const platform::Dynamic first = interp.execute(tree);
    if (!first.isNumber() || first.toNumber() != expected) {
      state.SkipWithError(("wrong result: " + first.toText()).c_str());
      return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(interp.execute(tree));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// 0 + 1 + … + 999999: past the 32-bit range, so the sum ends as a Float.
constexpr double kSum = 499'999'500'000.0;

BENCHMARK_CAPTURE(BM_Zscript, sum_for, "var s = 0; for (i in 0...1000000) s += i; s", kSum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, sum_while, "var s = 0; var i = 0; while (i < 1000000) { s += i; i++; } s", kSum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Zscript, fib,
                  "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } fib(25)", 75025.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
