// The strip's time side: playback, stepping, making a frame current, the onion skin, the delay and the frame
// budget.
#include <cmath>
#include <cstdint>
#include <memory>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Style.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::events::Event;

namespace {

// The frames a budget of this many pixels holds: 1024 × 1024 pixels of frames.
constexpr double kPlayBudgetPixels = 1048576;
// The y position of the budget text, the same for the normal and the warning wording.
constexpr double kPlayStatsY = 16;

}  // namespace

// Takes the button's selected state as the wanted one. Starting remembers the current frame, and
// stopping returns to it, wherever playback had got to.
void AnimationPanel::playBtnHandler(Event*) {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim) {
    TRACE("no animation selected yet");
    return;
  }
  const bool playing = playBtn && playBtn->get_selected();
  if (playing) {
    selectedFrame = anim->get_currentFrame();
    TRACE("begin animation playback.");
    // The animation stores this callback and may outlive the strip, so it holds the strip weakly
    // and does nothing once the strip is gone.
    const std::weak_ptr<AnimationPanel> weak = std::static_pointer_cast<AnimationPanel>(shared_from_this());
    anim->stepCallBack = [weak](std::int32_t frame) {
      if (const auto held = weak.lock()) held->onAnimationStep(frame);
    };
    anim->goToState = assets::Animation::STATE_NONE;
  } else {
    TRACE("stop animation playback.");
    // selectedFrame counts from 0 and goTo from 1: playback begun on index 3 ends with goTo(4),
    // back on index 3.
    anim->goTo(platform::system::num::add(selectedFrame, 1));
    anim->stepCallBack = nullptr;
    editCurrentFrame();
    highlightCurrentFrame();
  }
  anim->running = playing;
}

// Steps by hand, and only while the strip is open.
void AnimationPanel::stepFrame(std::int32_t direction) {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!open || !anim) return;
  anim->step(direction);
  highlightCurrentFrame();
  editCurrentFrame();
}

// The frame number passed in is ignored; the helpers read the position from the animation itself.
// It therefore has to be moved before this is called, as setAnimationFrame does.
void AnimationPanel::onAnimationStep(std::int32_t) {
  if (!img || !img->currentAnimation) return;
  editCurrentFrame();
  highlightCurrentFrame();
  if (const auto ed = editor.lock(); ed && ed->spriteTools) ed->spriteTools->resetThumb();
  updateOnionSkin();
}

// Takes an index from 0. A shift in progress is committed first, while the frame it was made on is
// still current.
void AnimationPanel::setAnimationFrame(std::int32_t frame) {
  const auto ed = editor.lock();
  if (ed && ed->spriteTools && ed->spriteTools->isShift()) ed->spriteTools->commitShift();
  if (img && img->currentAnimation) img->currentAnimation->goTo(platform::system::num::add(frame, 1));
  onAnimationStep(frame);
}

void AnimationPanel::updateOnionSkin(Event*) {
  const auto ed = editor.lock();
  if (!ed) return;
  const auto anim = img ? img->currentAnimation : nullptr;
  const auto& sheet = img ? img->get_spriteSheet() : nullptr;
  // No wrap-around: frame 0 has nothing before it.
  if (anim && onionsBtn && onionsBtn->get_selected() && sheet && anim->get_currentFrame() > 0) {
    // Index 3 gets the picture of index 2 beneath it. In every other case the editor is given
    // null, which leaves no earlier frame's picture behind.
    ed->updateOnionSkin(sheet->getFrame(anim.get(), anim->get_currentFrame() - 1));
    return;
  }
  ed->updateOnionSkin(nullptr);
}

// The argument is the size of one frame in pixels. A 64 × 64 frame has 4096, so the limit is
// 1048576 / 4096 = 256 frames; with 10 in use the text reads "246/256 Frames Remaining".
void AnimationPanel::updateFrameStats(double pixels) {
  const auto& sheet = img ? img->get_spriteSheet() : nullptr;
  if (!sheet || !frameStats) return;
  // Rules out dividing by zero and a quotient too large for the integer cast below.
  if (!std::isfinite(pixels) || pixels < 1) {
    TRACE("frame budget: no frame size (" + platform::system::num::numberToString(pixels) + " pixels), not counted");
    return;
  }
  std::int64_t used = 0;
  // The budget covers the frames of all animations on the sheet, not just the current one.
  for (const auto& [name, frames] : sheet->animationFrames) used += static_cast<std::int64_t>(frames.size());
  const auto limit = static_cast<std::int64_t>(std::trunc(kPlayBudgetPixels / pixels));
  const std::int64_t left = limit - used;
  const auto& field = frameStats->get_textField();
  // Exactly zero left still counts as within the budget. With 260 frames used of 256, left is -4
  // and the warning says 4 over limit.
  if (left >= 0) {
    frameStats->set_text(platform::system::num::intToString(left) + "/" + platform::system::num::intToString(limit) +
                         " Frames Remaining");
    if (field) field->set_textColor(static_cast<std::uint32_t>(Style::DEFAULT_LABEL_COLOR));
    // Aligned to the right edge, so the text must be set first because the label's width depends
    // on it.
    frameStats->move(get_width() - frameStats->get_width(), kPlayStatsY);
  } else {
    frameStats->set_text("MEMORY WARNING: " + platform::system::num::intToString(-left) + " over limit");
    if (field) field->set_textColor(static_cast<std::uint32_t>(Style::LINK_DELETE));
    frameStats->move(get_width() - 200, kPlayStatsY);
  }
}

void AnimationPanel::onDelayChange(Event*) {
  const auto anim = img ? img->currentAnimation : nullptr;
  if (!anim || !animDelay) return;
  const double value = animDelay->get_value();
  // The stepper keeps 0–100; a value that is no number leaves the delay as it was.
  if (!std::isfinite(value)) return;
  // The fraction is cut off, not rounded: 7.9 is stored as 7.
  anim->data->delay = platform::system::num::toInt(std::trunc(value));
}

}  // namespace ui::imageeditor::v2
