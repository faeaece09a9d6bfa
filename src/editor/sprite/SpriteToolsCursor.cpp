#include "editor/sprite/SpriteTools.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::resetSelection(platform::events::Event*) {}
void SpriteTools::rebuildCursor(platform::events::Event*) {}
void SpriteTools::zoomUpdate() {}

}  // namespace ui::imageeditor::v2
