// Event dispatch: one enterFrame broadcast to 1,000 listening sprites, and a bubbling event through a
// nested tree. Steady-state dispatch should not allocate ("allocs_per_iter").
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"

using namespace platform;

namespace {

struct Ticker : display::Sprite {
  int ticks = 0;
  void onEnterFrame(events::Event&) { ++ticks; }
};

void BM_EnterFrameBroadcast(benchmark::State& state) {
  std::vector<std::shared_ptr<Ticker>> tickers;
  for (int i = 0; i < state.range(0); ++i) {
    auto t = std::make_shared<Ticker>();
    t->addEventListener(events::Event::ENTER_FRAME, events::Listener::method(t.get(), &Ticker::onEnterFrame));
    tickers.push_back(t);
  }
  display::DisplayObject::broadcast(events::Event::ENTER_FRAME);  // warm the buffers
  bench::AllocScope allocs;
  for (auto _ : state) display::DisplayObject::broadcast(events::Event::ENTER_FRAME);
  allocs.report(state);
  benchmark::DoNotOptimize(tickers.front()->ticks);
}
BENCHMARK(BM_EnterFrameBroadcast)->Arg(1000);

// A bubbling event from a leaf eight levels deep, with a listener on every level; the caller's
// make_shared of the event is the one allocation the dispatch cannot avoid.
void BM_BubblingDispatch(benchmark::State& state) {
  std::vector<std::shared_ptr<display::Sprite>> chain{std::make_shared<display::Sprite>()};
  for (int i = 1; i < 8; ++i) {
    auto child = std::make_shared<display::Sprite>();
    chain.back()->addChild(child);
    chain.push_back(child);
  }
  int calls = 0;
  events::Listener count([&calls](events::Event&) { ++calls; });
  for (auto& s : chain) s->addEventListener("ping", count);
  chain.back()->dispatchEvent(std::make_shared<events::Event>("ping", true));
  bench::AllocScope allocs;
  for (auto _ : state) chain.back()->dispatchEvent(std::make_shared<events::Event>("ping", true));
  allocs.report(state);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_BubblingDispatch);

}  // namespace
