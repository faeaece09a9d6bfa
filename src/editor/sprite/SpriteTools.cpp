#include "editor/sprite/SpriteTools.hpp"

#include "platform/display/BitmapData.hpp"

namespace ui::imageeditor::v2 {

std::shared_ptr<platform::display::BitmapData> SpriteTools::clipBoard;
std::int32_t SpriteTools::gSetting = 2;

}  // namespace ui::imageeditor::v2
