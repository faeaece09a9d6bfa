// The editor's content windows on big games at 1280 x 720. The levels window over 200 levels: built with every
// row and its first frame rendered, it must open within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/shell/Editor.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace {

void BM_LevelsWindowOpens200Levels(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto layer = std::make_shared<platform::display::Sprite>();
  stage->addChild(layer);
  auto world = game::World::get_instance();
  for (int i = 0; i < 200; ++i)
    world->levels.push_back(game::Level::create(platform::Dynamic::record(
        {{"id", 1000 + i}, {"name", "Level " + std::to_string(i + 1)}, {"ordinal", i + 1}, {"bg_color", "0x87CEEB"}})));
  auto target = std::make_shared<platform::display::Sprite>();
  target->set_x(620);
  target->set_y(680);
  layer->addChild(target);
  for (auto _ : state) {
    auto window = ui::LevelsWindow::create(layer, 0, 0);
    window->northOnly = true;
    window->set_targetObject(target);
    benchsupport::windowFrame(*renderer, *stage);
    state.PauseTiming();
    if (window->rows.size() != 200) state.SkipWithError("the levels window did not build 200 rows");
    window->close();
    window = nullptr;
    quiet.clear();
    state.ResumeTiming();
  }
  layer = nullptr;
  stage = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_LevelsWindowOpens200Levels)->Unit(benchmark::kMillisecond);

}  // namespace
