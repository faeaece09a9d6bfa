// 10,000 items in a list and a combo box: the list built and put through the draw pass (only the rows that fit
// exist), one wheel notch with the rows' redraw, a combo box's first opening with the items waiting in it, and
// a type-ahead key that matches only the last item. Targets: 1 ms with at most 10 rows, 20 µs, 5 ms, 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocCounter.hpp"
#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/Style.hpp"

using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using com::corvix::components::List;
using platform::dynamic::Dynamic;

namespace {

constexpr int kItems = 10000;

Dynamic::ListPtr manyItems() {
  auto items = Dynamic::makeList();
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
// alternate, so the view moves every time. A steady notch allocates nothing.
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
  // One notch each way first: the rows' texts and layouts grow their storage to these items once.
  for (int warm = 0; warm < 2; ++warm, delta = -delta) {
    app.stage()->onMouseWheel(50, 100, delta);
    Component::drawAll();
  }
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

// The first opening of a box with 10,000 items added before it: the list made and the items moved in, with
// one rebuild of the rows. Target: 5 ms.
void BM_Combo_FirstOpening(benchmark::State& state) {
  com::corvix::components::Style::setStyle("zembrix");
  platform::app::Application app(platform::app::Application::headlessConfig());
  RunState::overlay = std::make_shared<platform::display::Sprite>();
  app.stage()->addChild(RunState::overlay);
  const auto items = manyItems();
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto box = ComboBox::create(app.stage(), 0, 0, "Pick");
    for (const auto& item : *items) box->addItem(item);
    state.ResumeTiming();
    box->onDropDown(click);
    Component::drawAll();
    state.PauseTiming();
    rows = box->get_list()->get_itemHolder()->get_numChildren();
    box->removeList();
    app.stage()->removeChild(box);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  RunState::overlay = nullptr;
}
BENCHMARK(BM_Combo_FirstOpening)->Unit(benchmark::kMicrosecond);

// One typed key whose search text matches only the last of 10,000 items. Target: 1 ms.
void BM_Combo_TypeAheadLastItem(benchmark::State& state) {
  com::corvix::components::Style::setStyle("zembrix");
  platform::app::Application app(platform::app::Application::headlessConfig());
  RunState::overlay = std::make_shared<platform::display::Sprite>();
  app.stage()->addChild(RunState::overlay);
  auto items = manyItems();
  items->back() = Dynamic("Zebra");
  auto box = ComboBox::create(app.stage(), 0, 0, "Pick", items);
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  box->onDropDown(click);
  Component::drawAll();
  for (auto _ : state) {
    box->searchTerm.clear();
    app.stage()->onKey(true, 'Z', 'z', 0, false, false, false);
  }
  state.counters["selected"] = box->get_list()->get_selectedIndex();
  box->removeList();
  RunState::overlay = nullptr;
}
BENCHMARK(BM_Combo_TypeAheadLastItem)->Unit(benchmark::kMicrosecond);

}  // namespace
