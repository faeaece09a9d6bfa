// The editor shell's tips: 5,000 objects given a tip (what a full behaviour palette and the toolbar ask for;
// a map by object, no list scans: well under 5 ms in all), and one tip configured and shown for an object the
// pointer rests on, its text changed each time (well under 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "widgets/ToolTip.hpp"

using ui::TipPos;
using ui::ToolTip;

namespace {

std::shared_ptr<platform::display::Sprite> box(double x, double y) {
  auto o = std::make_shared<platform::display::Sprite>();
  o->get_graphics().beginFill(0x336699);
  o->get_graphics().drawRect(0, 0, 100, 48);
  o->get_graphics().endFill();
  o->set_x(x);
  o->set_y(y);
  return o;
}

void BM_AddTip5000(benchmark::State& state) {
  constexpr int kObjects = 5000;
  std::vector<std::shared_ptr<platform::display::Sprite>> objects;
  for (auto _ : state) {
    state.PauseTiming();
    ToolTip::clearTips();  // the last round's tips were not kept
    objects.clear();
    for (int i = 0; i < kObjects; ++i) objects.push_back(box(i % 50 * 10, i / 50 * 10));
    state.ResumeTiming();
    for (int i = 0; i < kObjects; ++i)
      ToolTip::addTip(objects[i], i % 2 ? "add, edit, and switch between levels" : "all game objects", TipPos::Top);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AddTip5000)->Unit(benchmark::kMillisecond);

void BM_TipConfiguredAndShown(benchmark::State& state) {
  auto root = std::make_shared<platform::display::Sprite>();
  root->addChild(ToolTip::get_tip());
  const auto a = box(485, 672);
  const auto b = box(590, 672);
  root->addChild(a);
  root->addChild(b);
  ToolTip::addTip(a, "all game objects", TipPos::Top, true);
  ToolTip::addTip(b, "add, edit, and switch between levels", TipPos::Top, true);
  bool flip = false;
  for (auto _ : state) {
    const auto& target = (flip = !flip) ? a : b;
    ToolTip::configureTip(target);
    ToolTip::displayTip();
    benchmark::DoNotOptimize(ToolTip::get_tip()->get_width());
  }
  ToolTip::hideTipNow();
  root->removeChild(ToolTip::get_tip());
}
BENCHMARK(BM_TipConfiguredAndShown)->Unit(benchmark::kMicrosecond);

}  // namespace
