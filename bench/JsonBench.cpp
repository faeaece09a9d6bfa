// Reading and printing a large JSON text (about 40 KB, as web replies and grown records are): records with names,
// numbers of every form, escaped and long texts, nested lists; and one deep list of numbers.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocCounter.hpp"
#include "platform/dynamic/Json.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

// The comma goes in before every record but the first, so a count of 0 still gives valid JSON,
// `{"items":[]}`.
std::string records(int count) {
  std::string text = "{\"items\":[";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"entity number " + std::to_string(i) +
            "\",\"x\":" + std::to_string(i * 0.37) + ",\"big\":21474836497483649,\"on\":true,\"none\":null," +
            "\"tag\":\"a\\\"b\\n\\u00e9\\ud83d\\ude00\",\"pos\":[1,-2,3.5e2,[]],\"note\":\"" +
            std::string(40, 'n') + "\",\"sub\":{\"a\":{},\"b\":[0,0.1]}}";
  }
  return text + "]}";
}

std::string numbers(int count) {
  std::string text = "[";
  // Each step adds two elements, a number and a one-element list: 3000 steps give 6000, the
  // numbers running from -3000000 to 20749081. The product is an int, so `i` must stay below
  // 271,182.
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(i * 7919 - 3000000) + ",[0.5]";
  return text + "]";
}

void parse(benchmark::State& state, const std::string& text) {
  bench::AllocScope allocs;
  // The result is a temporary, so freeing the parsed value is timed along with the parse.
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  allocs.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonParseRecords(benchmark::State& state) { parse(state, records(160)); }
BENCHMARK(BM_JsonParseRecords)->Unit(benchmark::kMicrosecond);

void BM_JsonParseNumbers(benchmark::State& state) { parse(state, numbers(3000)); }
BENCHMARK(BM_JsonParseNumbers)->Unit(benchmark::kMicrosecond);

void BM_JsonStringifyRecords(benchmark::State& state) {
  // Parsed before the scope opens, which keeps this parse out of the allocation report.
  const Dynamic value = *Json::parse(records(160));
  bench::AllocScope allocs;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Json::stringify(value);
    // Summed from the output, whose length need not equal the source text's.
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  allocs.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JsonStringifyRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
