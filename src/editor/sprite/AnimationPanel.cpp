#include "editor/sprite/AnimationPanel.hpp"

namespace ui::imageeditor::v2 {

double AnimationPanel::offset = AnimationPanel::COLLAPSED;

}  // namespace ui::imageeditor::v2
