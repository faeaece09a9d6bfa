// The Shader panel within one 60 Hz frame (16.7 ms) for each of its fifteen effects: the effect chosen in the
// open panel's list (the block retyped, its defaults set, the rows re-captioned and re-ranged, the host asked
// to lay out again), the widgets' draw pass and a frame rendered at 1280 x 720.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/panels/ShaderProperties.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/properties/Shader.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/List.hpp"

namespace {

using logic::properties::Shader;

void BM_ShaderPanelChoosesEffect(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  const auto effect = static_cast<std::size_t>(state.range(0));
  const auto& names = Shader::shaderNames;
  if (effect >= names.size()) {
    state.SkipWithError("no such effect");
    return;
  }
  // From an effect of a different shape, so that each choice is a real change.
  const std::size_t other = (effect + 1) % names.size();
  state.SetLabel(names[effect]);
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  auto cls = core::EntityClass::create(4300);
  auto block = std::dynamic_pointer_cast<Shader>(
      logic::Node::create("logic.properties.Shader", cls, platform::Dynamic::record({{"type", names[other]}})));
  if (!block) {
    state.SkipWithError("no Shader block");
    return;
  }
  cls->graph->addNode(block);
  auto panel = std::dynamic_pointer_cast<ui::nodeproperties::ShaderProperties>(
      ui::nodeproperties::ShaderProperties::create(block));
  auto picker = panel ? panel->widgetAs<com::corvix::components::ComboBox>("shaders") : nullptr;
  if (!picker) {
    state.SkipWithError("no Shader panel");
    return;
  }
  stage->addChild(panel);
  com::corvix::components::Component::drawAll();
  platform::events::Event press(platform::events::MouseEvent::CLICK);
  for (auto _ : state) {
    state.PauseTiming();
    picker->onDropDown(press);
    picker->get_list()->set_selectedIndex(static_cast<std::int32_t>(other));
    com::corvix::components::Component::drawAll();
    quiet.clear();
    state.ResumeTiming();
    picker->onDropDown(press);
    picker->get_list()->set_selectedIndex(static_cast<std::int32_t>(effect));
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    state.PauseTiming();
    if (block->get_type() != names[effect]) state.SkipWithError("the effect was not taken");
    state.ResumeTiming();
  }
  panel->cleanup();
  stage->removeChild(panel);
  panel = nullptr;
  overlay = nullptr;
  stage = nullptr;
  RunState::overlay = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_ShaderPanelChoosesEffect)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

}  // namespace
