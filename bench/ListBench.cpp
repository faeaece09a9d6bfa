// Lists of 10,000 items: the list built and put through the draw pass (only the rows that fit exist), and one
// wheel notch over it with the rows' redraw. Targets: build and draw within 1 ms with at most 10 rows, a wheel
// step within 20 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocCounter.hpp"
#include "com/corvix/components/Component.hpp"
#include "com/corvix/components/List.hpp"
#include "com/corvix/components/ScrollBar.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"

using com::corvix::components::Component;
using com::corvix::components::List;
using platform::dynamic::Dynamic;

namespace {

constexpr int kItems = 10000;

Dynamic::ListPtr manyItems() {
  auto items = std::make_shared<Dynamic::List>();
  items->reserve(kItems);
  for (int i = 0; i < kItems; ++i) items->push_back(Dynamic("item number " + std::to_string(i)));
  return items;
}

void BM_List_BuildAndDraw(benchmark::State& state) {
  com::corvix::components::Style::setStyle("zembrix");
  const auto items = manyItems();
  int rows = 0;
  for (auto _ : state) {
    auto list = List::create(nullptr, 0, 0, items, 200);
    Component::drawAll();
    rows = list->get_itemHolder()->get_numChildren();
    benchmark::DoNotOptimize(list);
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_List_BuildAndDraw)->Unit(benchmark::kMicrosecond);

// One notch through the stage (hit test, dispatch, the rows refilled) and the next draw pass; the notches
// alternate, so the view moves every time.
void BM_List_WheelStep(benchmark::State& state) {
  com::corvix::components::Style::setStyle("zembrix");
  platform::app::Application app(platform::app::Application::headlessConfig());
  auto holder = std::make_shared<platform::display::Sprite>();
  app.stage()->addChild(holder);
  const auto list = List::create(holder, 0, 0, manyItems(), 200);
  Component::drawAll();
  list->get_scrollbar()->set_value(100);
  app.stage()->onMouseMove(50, 100);
  int delta = -1;
  bench::AllocScope allocs;
  for (auto _ : state) {
    app.stage()->onMouseWheel(50, 100, delta);
    Component::drawAll();
    delta = -delta;
  }
  allocs.report(state);
  state.counters["first"] = list->get_scrollbar()->get_value();
}
BENCHMARK(BM_List_WheelStep)->Unit(benchmark::kMicrosecond);

}  // namespace
