// The editor's content windows over large games at 1280 x 720. The library over 500 game-layer classes: opened,
// every page built and its first frame rendered, under 33 ms; a search that narrows it (typed text to the rebuilt
// pages) within one 60 Hz frame (16.7 ms). The levels window over 200 levels: built with every row and its first
// frame rendered, it must open within one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Style.hpp"

namespace {

// The stage with the grid and its toolbar, and a game layer of `n` classes with names of mixed case.
struct LibraryStage {
  std::shared_ptr<platform::display::Stage> stage;
  std::shared_ptr<Grid> grid;
  std::shared_ptr<ui::Toolbar> bar;

  // The toolbar is registered with both Grid and the current EditorSession before its buttons are
  // added. Every class goes into the library here, so building them stays outside the timed loops.
  explicit LibraryStage(int n) {
    Editor::install();
    platform::assets::Assets::init(MOBRA_BUILD_DIR);
    com::corvix::components::Style::setStyle("zembrix");
    RunState::WIDTH = 1280;
    RunState::HEIGHT = 720;
    RunState::editingLayer = RunState::LAYER_FG;
    stage = platform::display::Stage::create(1280, 720);
    grid = Grid::create(nullptr, 32);
    stage->addChild(grid);
    bar = ui::Toolbar::create();
    Grid::toolbar() = bar;
    EditorSession::current()->toolbar = bar;
    grid->addChild(bar);
    // Plain bitmaps stand in for the icons: 104 x 24 for "tools_strip", 24 x 24 for any other id.
    bar->addButtons([](const std::string& id) {
      return std::make_shared<platform::display::BitmapData>(id == "tools_strip" ? 104 : 24, 24);
    });
    const auto library = game::World::get_instance()->library;
    for (int i = 0; i < n; ++i) {
      auto cls = core::EntityClass::create(1000 + i);
      // 7919 shares no factor with 500, so each number from 0 to 499 occurs once, in scattered
      // order: i = 1 gives "crate 419", i = 2 gives "Rock 338".
      cls->set_name((i % 2 ? "crate " : "Rock ") + std::to_string((i * 7919) % n));
      library->insert(cls);
    }
  }
  // The scene lets go of its own references before the resets run; members would otherwise be
  // released only after this body.
  ~LibraryStage() {
    grid = nullptr;
    bar = nullptr;
    stage = nullptr;
    platform::system::Resets::runAll();
  }
  // Opens through the toolbar as a toggle: calling it while the library is up closes it instead.
  // The result is null when the current pop-up is not a LibraryWindow, so callers check it.
  std::shared_ptr<ui::LibraryWindow> open() {
    bar->library();
    return std::dynamic_pointer_cast<ui::LibraryWindow>(bar->currentPop);
  }
  // Components are drawn before the stage is rendered, so their changes show in this same frame.
  void frame(platform::render::Renderer& renderer) {
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(renderer, *stage);
  }
};

void BM_LibraryOpens500Classes(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  // Declared before the scene, so it is destroyed after it and is still in place while the scene's
  // teardown runs.
  platform::system::TraceCapture quiet;
  LibraryStage scene(500);
  // One untimed frame before the loop keeps first-render costs of the stage and toolbar out of the
  // result.
  scene.frame(*renderer);
  for (auto _ : state) {
    const auto window = scene.open();
    // 500 classes at 25 a page make 20 pages; any other count would time a different amount of
    // work.
    if (!window || window->classButtons.size() != 500 || window->totalPages != 20) {
      state.SkipWithError("the library did not build 20 pages of 25");
      return;
    }
    scene.frame(*renderer);
    // Closing and the frame after it are not timed, but they must happen, or the next open() would
    // toggle the window shut.
    state.PauseTiming();
    scene.bar->library();  // closed again
    scene.frame(*renderer);
    quiet.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LibraryOpens500Classes)->Unit(benchmark::kMillisecond);

void BM_LibrarySearchNarrows500Classes(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  LibraryStage scene(500);
  const auto window = scene.open();
  if (!window || !window->search) {
    state.SkipWithError("no library with a search field");
    return;
  }
  scene.frame(*renderer);
  // Flipped before it is used, so the first pass narrows and the second widens. The text differs
  // on every pass, and the reported time averages both directions.
  bool narrow = false;
  for (auto _ : state) {
    // "crate 1*" keeps a tenth of the crates; "cr*" brings every crate back.
    window->search->set_text((narrow = !narrow) ? "crate 1*" : "cr*");
    // Called directly, so the search runs inside the timed pass.
    window->searchUpdate();
    scene.frame(*renderer);
    quiet.clear();
  }
}
BENCHMARK(BM_LibrarySearchNarrows500Classes)->Unit(benchmark::kMillisecond);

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
    // Set before the target is given, so it already holds when set_targetObject runs.
    window->northOnly = true;
    window->set_targetObject(target);
    benchsupport::windowFrame(*renderer, *stage);
    // The row check, the close and the release of this reference stay untimed; clearing the
    // pointer here keeps that release from falling after ResumeTiming.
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
