#include "editor/sprite/AnimationPanel.hpp"

#include "platform/system/Resets.hpp"

namespace ui::imageeditor::v2 {

double AnimationPanel::offset = AnimationPanel::COLLAPSED;

namespace {
const platform::system::ResetRegistration resetOfAnimationPanel{
    "ui::imageeditor::v2::AnimationPanel", [] { AnimationPanel::offset = AnimationPanel::COLLAPSED; }};
}  // namespace

}  // namespace ui::imageeditor::v2
