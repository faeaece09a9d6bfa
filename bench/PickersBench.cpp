// The editor's pickers over large lists at 1280 x 720. The sound picker on a folder of 1,000 sounds: the column
// laid out (its buttons made, the window sized) and its first frame drawn within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "assets/SoundList.hpp"
#include "base/RunState.hpp"
#include "editor/pickers/SoundSelect.hpp"
#include "editor/shell/EditorSession.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/ScrollPane.hpp"

namespace {

void BM_SoundPickerLaysOut1000Sounds(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = std::make_shared<platform::display::Sprite>();
  stage->addChild(overlay);
  RunState::overlay = overlay;
  std::string list = "[{\"effects\":[";
  for (int i = 0; i < 1000; ++i) list += (i ? ",\"" : "\"") + std::string("effects/sound_") + std::to_string(i) + ".mp3\"";
  // The list is the run's already, so the picker builds at once.
  EditorSession::current()->soundList = std::make_shared<assets::SoundList>(list + "]}]");
  auto picker = ui::SoundSelect::create(overlay, 0, 0, 24);
  const auto sounds = ui::SoundSelect::nextLevel(picker->selectedLevel.at("effects"));
  picker->crumbs = {"effects"};
  com::corvix::components::Component::drawAll();
  benchsupport::windowFrame(*renderer, *stage);
  for (auto _ : state) {
    picker->updateDims(picker->populate(sounds, "effects"));
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    state.PauseTiming();
    if (!picker->scrollPane || picker->scrollPane->contentHeight != 32000)
      state.SkipWithError("the column does not hold 1,000 sounds");
    quiet.clear();
    state.ResumeTiming();
  }
  picker->close();
  picker = nullptr;
  overlay = nullptr;
  stage = nullptr;
  RunState::overlay = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_SoundPickerLaysOut1000Sounds)->Unit(benchmark::kMillisecond);

}  // namespace
