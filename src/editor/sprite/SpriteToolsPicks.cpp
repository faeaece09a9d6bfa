#include "editor/sprite/SpriteTools.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::pickPencil(platform::events::Event*) { tool = PENCIL; }
void SpriteTools::pickLine(platform::events::Event*) { tool = LINE; }
void SpriteTools::pickRect(platform::events::Event*) { tool = RECT; }
void SpriteTools::pickEllipse(platform::events::Event*) { tool = ELLIPSE; }
void SpriteTools::pickSelect(platform::events::Event*) { tool = SELECT; }
void SpriteTools::pickZoom(platform::events::Event*) { tool = ZOOM; }
void SpriteTools::pickBrush(platform::events::Event*) { tool = BRUSH; }
void SpriteTools::pickMove(platform::events::Event*) { tool = HAND; }
void SpriteTools::pickEraser(platform::events::Event*) { tool = ERASER; }
void SpriteTools::pickDropper(platform::events::Event*) { tool = DROPPER; }
void SpriteTools::pickBucket(platform::events::Event*) { tool = BUCKET; }
void SpriteTools::confirmSpriteDelete(platform::events::Event*) {}
void SpriteTools::pickTrash(platform::events::Event*) {}

}  // namespace ui::imageeditor::v2
