// The strip's time side: playback, stepping, making a frame current, the onion skin, the delay and the frame
// budget.
#include <cstdint>

#include "editor/sprite/AnimationPanel.hpp"
#include "platform/events/Event.hpp"

namespace ui::imageeditor::v2 {

using platform::events::Event;

void AnimationPanel::playBtnHandler(Event*) {}

void AnimationPanel::stepFrame(std::int32_t) {}

void AnimationPanel::onAnimationStep(std::int32_t) {}

void AnimationPanel::setAnimationFrame(std::int32_t) {}

void AnimationPanel::updateOnionSkin(Event*) {}

void AnimationPanel::updateFrameStats(double) {}

void AnimationPanel::onDelayChange(Event*) {}

}  // namespace ui::imageeditor::v2
