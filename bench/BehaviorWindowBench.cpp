// The behaviour window open on a class of 500 blocks and 1,000 links: a redraw (every link rebuilt, the whole
// stage rendered) at the editor's start size and at 1280 x 720, and the undo plus redo of a 500-block move
// through the class's history, alone and with the frame that follows. Each must fit one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/Editor.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"

namespace {

constexpr int kWindowBenchBlocks = 500;
constexpr int kWindowBenchColumns = 25;

struct WindowBenchBlock : logic::Node {
  explicit WindowBenchBlock(const logic::EntityClassPtr& cls)
      : Node(cls, platform::Dynamic(), logic::NodeSetup{.name = "Block", .inputCount = 2, .outputCount = 2}) {}
};

// A stage of the given size with the application's overlay on it, and the window open on a class whose graph
// has 500 blocks in rows and 1,000 links: forward, near, loops and S-bends mixed.
struct OpenBehaviorWindow {
  // Traces go to a capture emptied now and then: formatting them counts, printing them does not.
  platform::system::TraceCapture quiet;
  std::shared_ptr<platform::display::Stage> stage;
  logic::EntityClassPtr cls = core::EntityClass::create(1);
  std::vector<logic::NodePtr> blocks;
  std::shared_ptr<ui::BehaviorWindow> window;
  std::shared_ptr<ui::Workbench> wb;

  OpenBehaviorWindow(int width, int height) {
    Editor::install();  // as the program does before anything of the editor is made; the resets leave it
    RunState::WIDTH = width;
    RunState::HEIGHT = height;
    stage = platform::display::Stage::create(width, height);
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    stage->addChild(RunState::overlay);
    cls->set_name("Bench");
    cls->behaviors();
    for (int i = 0; i < kWindowBenchBlocks; ++i) {
      auto block = std::make_shared<WindowBenchBlock>(cls);
      block->evalPos = math::Vector2D((i % kWindowBenchColumns) * 180.0, (i / kWindowBenchColumns) * 120.0);
      cls->graph->addNode(block);
      cls->addNode(block);
      blocks.push_back(block);
    }
    for (int j = 0; j < 2 * kWindowBenchBlocks; ++j) {
      const int from = j % kWindowBenchBlocks, k = j / kWindowBenchBlocks;
      const int to = (from + 1 + 7 * k) % kWindowBenchBlocks;
      logic::Link::connect(blocks[from]->outputs[k], blocks[to]->inputs[k]);
    }
    window = ui::BehaviorWindow::open(cls);
    wb = ui::Workbench::get_inFocus();
    quiet.clear();
  }
  ~OpenBehaviorWindow() {
    window = nullptr;
    wb = nullptr;
    platform::system::Resets::runAll();
  }

  bool ready(benchmark::State& state) const {
    if (!window || !wb || wb->triList->idx.empty()) {
      state.SkipWithError("the window did not open on the graph");
      return false;
    }
    return true;
  }

  // A 500-block move as a drop records it: every block 36 pixels right and 32 down.
  void recordMove() {
    auto before = platform::Dynamic::list(), after = platform::Dynamic::list();
    for (const auto& block : blocks) {
      const auto view = wb->viewOf(*block);
      const double x = view->sprite->get_x(), y = view->sprite->get_y();
      before.push(platform::Dynamic::record({{"x", x}, {"y", y}, {"id", block->get_id()}}));
      after.push(platform::Dynamic::record({{"x", x + 36}, {"y", y + 32}, {"id", block->get_id()}}));
      block->moveTo(x + 36, y + 32);
    }
    wb->renderLinks(false, true);
    cls->behaviors()->addUpdate(platform::Dynamic::record({
        {"command", static_cast<std::int32_t>(model::BehaviorStateCommand::moveNodes)},
        {"nodes", after},
        {"props", platform::Dynamic()},
        {"prev", before},
        {"links", platform::Dynamic()},
    }));
  }
};

// The window's redraw: every link rebuilt into the in-place list, drawn, and the stage rendered.
void BM_BehaviorWindowRedraw(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  OpenBehaviorWindow bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!bench.ready(state)) return;
  for (auto _ : state) {
    bench.wb->renderLinks(false, true);
    benchsupport::windowFrame(*renderer, *bench.stage);
    bench.quiet.clear();
  }
  state.counters["triangles"] = static_cast<double>(bench.wb->triList->idx.size() / 3);
  state.counters["queued"] = renderer->lastStats().triangles;  // what reached the GPU, blocks included
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
  state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
}
BENCHMARK(BM_BehaviorWindowRedraw)->Args({960, 640})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// The links rebuilt alone, as the redraw does them.
void BM_BehaviorWindowLinksRebuilt(benchmark::State& state) {
  OpenBehaviorWindow bench(960, 640);
  if (!bench.ready(state)) return;
  for (auto _ : state) {
    bench.wb->renderLinks(false, true);
    benchmark::DoNotOptimize(bench.wb->triList->verts.data());
    bench.quiet.clear();
  }
}
BENCHMARK(BM_BehaviorWindowLinksRebuilt)->Unit(benchmark::kMillisecond);

// The frame alone with nothing changed since the last one.
void BM_BehaviorWindowSteadyFrame(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  OpenBehaviorWindow bench(960, 640);
  if (!bench.ready(state)) return;
  benchsupport::windowFrame(*renderer, *bench.stage);
  for (auto _ : state) benchsupport::windowFrame(*renderer, *bench.stage);
}
BENCHMARK(BM_BehaviorWindowSteadyFrame)->Unit(benchmark::kMillisecond);

// The redraw and the frame after it, when the link layer holds still and its picture is made.
void BM_BehaviorWindowRedrawThenStill(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  OpenBehaviorWindow bench(960, 640);
  if (!bench.ready(state)) return;
  for (auto _ : state) {
    bench.wb->renderLinks(false, true);
    benchsupport::windowFrame(*renderer, *bench.stage);
    benchsupport::windowFrame(*renderer, *bench.stage);
    bench.quiet.clear();
  }
  state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
}
BENCHMARK(BM_BehaviorWindowRedrawThenStill)->Unit(benchmark::kMillisecond);

// Undo and redo of a 500-block move through the class's history (positions set, links rebuilt each step); the
// second case renders the frame that then shows.
void BM_BehaviorWindowUndoRedoMove(benchmark::State& state) {
  const bool withFrame = state.range(0) != 0;
  auto* renderer = withFrame ? benchsupport::headlessRenderer(state) : nullptr;
  if (withFrame && !renderer) return;
  OpenBehaviorWindow bench(960, 640);
  if (!bench.ready(state)) return;
  bench.recordMove();
  const auto& component = bench.cls->behaviors();
  for (auto _ : state) {
    benchmark::DoNotOptimize(component->undo());
    benchmark::DoNotOptimize(component->redo());
    if (renderer) benchsupport::windowFrame(*renderer, *bench.stage);
    bench.quiet.clear();
  }
  state.SetLabel(withFrame ? "with the frame" : "no frame");
}
BENCHMARK(BM_BehaviorWindowUndoRedoMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
