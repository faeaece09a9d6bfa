// The palette's keyboard while the sprite editor is open, the text tool's pick and the palette's part of closing.
#include "editor/sprite/SpriteTools.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::addKeyListeners() {}
void SpriteTools::removeKeyListeners() {}
void SpriteTools::onKeyDown(platform::events::KeyboardEvent&) {}
void SpriteTools::onKeyUp(platform::events::KeyboardEvent&) {}
void SpriteTools::pickText(platform::events::Event*) {}
void SpriteTools::onTextPanelClose(platform::events::Event*) {}
void SpriteTools::onClose(platform::events::Event*) {}

}  // namespace ui::imageeditor::v2
