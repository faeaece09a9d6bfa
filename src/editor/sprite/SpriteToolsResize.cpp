// The tile resize: the sliders preview the class's new size in cells; leaving the tool applies it.
#include "editor/sprite/SpriteTools.hpp"
#include "platform/events/Event.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::toggleResizeUI() {}
void SpriteTools::updateResizeDisplay() {}
void SpriteTools::resizeTileWrapper(platform::events::Event*) { updateResizeDisplay(); }
void SpriteTools::updateSizeLabel() {}
void SpriteTools::resizeTile(const std::optional<platform::geom::Point>&) {}

}  // namespace ui::imageeditor::v2
