// Block settings panels within one 60 Hz frame (16.7 ms): the Global panel over a registry of 2,000 globals
// opened (its picker filled from the registry, the panel laid out) and its first frame drawn; the Number List
// panel on a start list of 10,000 numbers opened in the behaviour window (the pop-up built and populated, laid
// out, the widgets' draw pass and a frame rendered at 1280 x 720), then closed with its commit (the list handed
// to the block, the records compared).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/panels/GlobalProperties.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/data/ListBlock.hpp"
#include "logic/logic/Global.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"

namespace {

void BM_GlobalPanelOpens2000Globals(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  auto cls = core::EntityClass::create(4200);
  std::vector<logic::NodePtr> blocks;
  const char* kinds[] = {"Number", "Text", "NumberList", "TextList"};
  for (int i = 0; i < 2000; ++i) {
    auto b = logic::Node::create("logic.logic.Global", cls,
                                 platform::Dynamic::record({{"tag", "value " + std::to_string(i) + ":" + kinds[i % 4]}}));
    cls->graph->addNode(b);
    blocks.push_back(b);
  }
  const auto edited = blocks[1234];
  quiet.clear();
  for (auto _ : state) {
    auto panel = ui::nodeproperties::GlobalProperties::create(edited);
    stage->addChild(panel);
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    state.PauseTiming();
    const auto global = std::dynamic_pointer_cast<ui::nodeproperties::GlobalProperties>(panel);
    if (!global || global->tagText->get_pendingItems().size() != 2001)
      state.SkipWithError("the picker does not hold 2,000 names");
    panel->cleanup();
    stage->removeChild(panel);
    quiet.clear();
    state.ResumeTiming();
  }
  blocks.clear();
  overlay = nullptr;
  stage = nullptr;
  RunState::overlay = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_GlobalPanelOpens2000Globals)->Unit(benchmark::kMillisecond);

constexpr int kPanelsBenchItems = 10000;

// The behaviour window open on a class holding one Number List block of 10,000 numbers.
struct NumberListOnBench {
  platform::system::TraceCapture quiet;
  std::shared_ptr<platform::display::Stage> stage = benchsupport::editorStage();
  logic::EntityClassPtr cls = core::EntityClass::create(1);
  logic::NodePtr block;
  std::shared_ptr<ui::BehaviorWindow> window;

  NumberListOnBench() {
    benchsupport::overlayOn(*stage);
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
