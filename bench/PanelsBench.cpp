// Block settings panels within a 60 Hz frame (16.7 ms): the Number List panel on a start list of 10,000 numbers
// opened in the behaviour window (the pop-up built and populated, laid out, the widgets' draw pass and a frame
// rendered at 1280 x 720), then closed with its commit (the list handed to the block, the records compared).
#include <benchmark/benchmark.h>

#include <memory>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/data/ListBlock.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Component.hpp"

namespace {

constexpr int kPanelsBenchItems = 10000;

// The behaviour window open on a class holding one Number List block of 10,000 numbers.
struct NumberListOnBench {
  platform::system::TraceCapture quiet;
  std::shared_ptr<platform::display::Stage> stage = benchsupport::editorStage();
  logic::EntityClassPtr cls = core::EntityClass::create(1);
  logic::NodePtr block;
  std::shared_ptr<ui::BehaviorWindow> window;

  NumberListOnBench() {
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    stage->addChild(RunState::overlay);
    cls->set_name("Bench");
    cls->behaviors();
    auto items = platform::Dynamic::list();
    for (int i = 0; i < kPanelsBenchItems; ++i) items.push(platform::Dynamic(i * 0.25));
    block = logic::Node::create("logic.data.NumberList", cls, platform::Dynamic::record({{"startVal", items}}));
    if (block) {
      cls->graph->addNode(block);
      cls->addNode(block);
    }
    window = ui::BehaviorWindow::open(cls);
    quiet.clear();
  }
  ~NumberListOnBench() {
    window = nullptr;
    platform::system::Resets::runAll();
  }
};

void BM_NumberListPanelOpenedAndCommitted(benchmark::State& state) {
  const bool withFrame = state.range(0) != 0;
  auto* renderer = withFrame ? benchsupport::headlessRenderer(state) : nullptr;
  if (withFrame && !renderer) return;
  NumberListOnBench bench;
  if (!bench.block || !bench.window || !ui::Workbench::get_inFocus()) {
    state.SkipWithError("the window did not open on the block");
    return;
  }
  const auto list = std::dynamic_pointer_cast<logic::data::ListBlock>(bench.block);
  for (auto _ : state) {
    ui::Workbench::toggleProps(bench.block);
    if (!ui::Workbench::state().nodeProps) {
      state.SkipWithError("no settings pop-up");
      return;
    }
    com::corvix::components::Component::drawAll();
    if (renderer) benchsupport::windowFrame(*renderer, *bench.stage);
    ui::Workbench::toggleProps(bench.block);  // the second click closes it, committing
    benchmark::DoNotOptimize(list->get_startVal()->size());
    bench.quiet.clear();
  }
  state.counters["items"] = static_cast<double>(list->get_startVal()->size());
  state.counters["history"] = static_cast<double>(bench.cls->behaviors()->history->get_updates().size());
  if (renderer) {
    state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
    state.counters["drawCalls"] = renderer->lastStats().drawCalls;
  }
  state.SetLabel(withFrame ? "with the frame" : "no frame");
}

// The same stage's frame with the panel closed (0) or open (1): what a frame costs without the panel's opening.
void BM_NumberListPanelSteadyFrame(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  NumberListOnBench bench;
  if (state.range(0) != 0) ui::Workbench::toggleProps(bench.block);
  for (auto _ : state) {
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *bench.stage);
  }
  state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
}
BENCHMARK(BM_NumberListPanelOpenedAndCommitted)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberListPanelSteadyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
