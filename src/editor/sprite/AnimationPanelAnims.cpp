// The strip's animations and frames: the picker, the "New Animation" pop-up, making and deleting animations,
// adding and deleting frames, and showing the current frame on the canvas.
#include "editor/sprite/AnimationPanel.hpp"

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/events/Event.hpp"

namespace ui::imageeditor::v2 {

using platform::events::Event;

void AnimationPanel::animationSelectHandler(Event*) {}

void AnimationPanel::showNewAnimationWindow(const std::shared_ptr<platform::display::DisplayObjectContainer>&,
                                            std::function<void()> callback) {
  addAnimationCallback = std::move(callback);
}

void AnimationPanel::closeAnimationPopup(Event*) {}

void AnimationPanel::addAnimationHandler(Event*) {}

void AnimationPanel::confirmAnimationDelete(Event*) {}

void AnimationPanel::deleteCurrentAnimation(Event*) {}

void AnimationPanel::addAnimationFrameHandler(Event*) {}

void AnimationPanel::deleteCurrentFrame(Event*) {}

void AnimationPanel::editCurrentFrame() {}

}  // namespace ui::imageeditor::v2
