// Block settings panels within one 60 Hz frame (16.7 ms): the Global panel over a registry of 2,000 globals
// opened (its picker filled from the registry, the panel laid out) and its first frame drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "core/EntityClass.hpp"
#include "editor/panels/GlobalProperties.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/logic/Global.hpp"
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

}  // namespace
