// The sprite editor's animation strip within one 60 Hz frame (16.7 ms): one playback step of an animation of
// eight 1024 x 1024 frames with the strip open and the onion skin on (the logic frame's step, the canvas and
// onion skin swapped, the widgets' draw pass and the stage rendered at 1280 x 720, new frame textures
// included), and choosing an animation of 256 frames of 64 x 64 (its row of thumbnails built); and a keystroke in
// the text tool's panel on a 1024 x 1024 edit buffer (the label laid out again, the buffer erased, the label
// drawn into it through the renderer and coloured).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "support/CodeFont.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/TextArea.hpp"

namespace {

using ui::imageeditor::v2::AnimationPanel;
using ui::imageeditor::v2::SpriteEdit;

// A 1280 x 720 stage with a window over a side x side picture, its strip built and open; no editor (the run
// skipped) without a strip.
struct AnimBenchWindow {
  std::shared_ptr<platform::display::Stage> stage;
  std::shared_ptr<platform::display::Sprite> overlay;
  std::shared_ptr<SpriteEdit> editor;
};

AnimBenchWindow animBenchWindow(benchmark::State& state, int side) {
  AnimBenchWindow w;
  w.stage = benchsupport::editorStage();
  w.overlay = benchsupport::overlayOn(*w.stage);
  RunState::setCellSize(32);
  auto cls = core::EntityClass::create(7200);
  cls->get_image()->set_bitmapData(std::make_shared<platform::display::BitmapData>(side, side, true, 0xFF336699));
  w.editor = SpriteEdit::create(w.overlay, cls);
  // The icons would come from the loader on the main loop; the drawing area is built at once without them.
  w.editor->addImage();
  const auto& panel = w.editor->animationPanel;
  if (!panel) {
    state.SkipWithError("the window made no animation strip");
    w.editor = nullptr;
    return w;
  }
  if (!panel->header) panel->populate(w.editor->loader);
  if (!panel->open) panel->toggleAnimationPanel();
  return w;
}

// An animation of that name with `frames` frames, each painted in a colour of its own, current at frame 0.
void animBenchAnimation(AnimationPanel& panel, const std::string& name, int frames) {
  panel.showNewAnimationWindow(RunState::overlay);
  panel.newAnimationName->set_text(name);
  panel.addAnimationHandler();
  for (int i = 1; i < frames; ++i) panel.addAnimationFrameHandler();
  const auto& img = panel.img;
  auto& list = img->get_spriteSheet()->animationFrames[img->currentAnimation->get_name()];
  std::uint32_t colour = 0xFF102030;
  for (const auto& frame : list) frame->fillRect(frame->get_rect(), colour += 0x00050709);
  panel.setAnimationFrame(0);
}

void BM_SpriteAnimationPlaybackStep(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  const auto window = animBenchWindow(state, 1024);
  const auto& editor = window.editor;
  if (!editor) return;
  auto& panel = *editor->animationPanel;
  animBenchAnimation(panel, "spin", 8);
  panel.animDelay->set_value(0);
  panel.onDelayChange();
  panel.onionsBtn->set_selected(true);
  panel.updateOnionSkin();
  // 0: the same frame with playback stopped, to tell the step's cost from the frame's.
  if (state.range(0)) {
    panel.playBtn->set_selected(true);
    panel.playBtnHandler();
  }
  com::corvix::components::Component::drawAll();
  benchsupport::windowFrame(*renderer, *window.stage);
  const auto& anim = editor->image->currentAnimation;
  std::int32_t steps = 0;
  for (auto _ : state) {
    const std::int32_t before = anim->get_currentFrame();
    editor->think();
    if (anim->get_currentFrame() != before) ++steps;
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *window.stage);
    quiet.clear();
  }
  if (state.range(0) && steps == 0) state.SkipWithError("playback never stepped");
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
  // The window's shadowed picture, drawn again only around what the step changed.
  state.counters["partialRedraws"] = renderer->lastStats().partialRedraws;
  state.counters["offscreenPixels"] = double(renderer->lastStats().offscreenPixels);
  editor->close();
  platform::system::Resets::runAll();
}

void BM_SpriteAnimationChoose256Frames(benchmark::State& state) {
  platform::system::TraceCapture quiet;
  const auto window = animBenchWindow(state, 64);
  const auto& editor = window.editor;
  if (!editor) return;
  auto& panel = *editor->animationPanel;
  animBenchAnimation(panel, "walk", 256);
  animBenchAnimation(panel, "run", 256);
  const platform::dynamic::Dynamic items[] = {
      platform::dynamic::Dynamic::record({{"label", "walk"}}),
      platform::dynamic::Dynamic::record({{"label", "run"}}),
  };
  int turn = 0;
  for (auto _ : state) {
    panel.animPicker->set_selectedItem(items[turn]);
    turn ^= 1;
    panel.animationSelectHandler();
    quiet.clear();
  }
  if (panel.frameButtons.size() != 256) state.SkipWithError("the row was not built");
  state.counters["tiles"] = static_cast<double>(panel.frameButtons.size());
  editor->close();
  platform::system::Resets::runAll();
}

// The drawing history: an undo into another animation at 1024 x 1024 (the strip chooses it by name, makes the
// entry's frame current, the canvas takes the stored picture), alternating with a redo back.
void BM_SpriteAnimationUndoIntoAnotherAnimation(benchmark::State& state) {
  platform::system::TraceCapture quiet;
  const auto window = animBenchWindow(state, 1024);
  const auto& editor = window.editor;
  if (!editor) return;
  auto& panel = *editor->animationPanel;
  animBenchAnimation(panel, "walk", 2);
  panel.setAnimationFrame(1);
  const auto walk = editor->image->currentAnimation;
  animBenchAnimation(panel, "jump", 2);
  const auto jump = editor->image->currentAnimation;
  // The memory figure keeps one entry of this size through addUpdate, so the two are put in place directly.
  const auto entry = [&](const std::shared_ptr<assets::Animation>& anim, std::int32_t frame) {
    model::DrawHistoryEntry e;
    e.anim = anim;
    e.frame = frame;
    e.data = editor->editableBitmap->get_bitmapData()->clone();
    return e;
  };
  auto& history = *editor->history;
  history.history = {entry(jump, 0), entry(walk, 1)};
  history.histIdx = 0;
  editor->undo();
  if (editor->image->currentAnimation != walk || walk->get_currentFrame() != 1) {
    state.SkipWithError("the undo did not reach walk's frame 1");
    editor->close();
    platform::system::Resets::runAll();
    return;
  }
  editor->redo();
  bool back = true;
  for (auto _ : state) {
    if (back) {
      editor->undo();
    } else {
      editor->redo();
    }
    back = !back;
    quiet.clear();
  }
  editor->close();
  platform::system::Resets::runAll();
}

BENCHMARK(BM_SpriteAnimationPlaybackStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteAnimationChoose256Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteAnimationUndoIntoAnotherAnimation)->Unit(benchmark::kMillisecond);

constexpr int kTextBenchSide = 1024;

void BM_SpriteTextPanelKeystroke(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  const auto previous = platform::render::Renderer::installBitmapDrawer();
  RunState::setCellSize(32);
  testfonts::cacheCodeFont(ui::imageeditor::v2::TextPanel::DEFAULT_FONT);
  auto holder = std::make_shared<platform::display::Sprite>();
  overlay->addChild(holder);
  auto canvas = ui::imageeditor::v2::EditableBitmap2::create(
      holder, std::make_shared<platform::display::BitmapData>(kTextBenchSide, kTextBenchSide, true, 0xFF336699));
  auto dragger = std::make_shared<platform::display::Sprite>();
  holder->addChild(dragger);
  auto panel = ui::imageeditor::v2::TextPanel::create(overlay, dragger, canvas, 0, 0);
  panel->fontSize->set_value(3);
  panel->updateFontSize();
  std::string text = "HELLO WORLD";
  for (auto _ : state) {
    text.push_back(static_cast<char>('A' + text.size() % 26));
    if (text.size() > 60) text.resize(11);
    panel->labelValue->set_text(text);
    panel->labelValue->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
    quiet.clear();
  }
  if (canvas->bufferData->getColorBoundsRect(0xFF000000, 0, false).isEmpty())
    state.SkipWithError("the text drew nothing");
  panel->close();
  platform::display::BitmapData::setDisplayObjectDrawer(previous);
  platform::system::Resets::runAll();
}

BENCHMARK(BM_SpriteTextPanelKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
