#include "editor/sprite/SpriteTools.hpp"

#include "platform/display/BitmapData.hpp"
#include "platform/system/Resets.hpp"

namespace ui::imageeditor::v2 {

std::shared_ptr<platform::display::BitmapData> SpriteTools::clipBoard;
std::int32_t SpriteTools::gSetting = 2;

namespace {
const platform::system::ResetRegistration resetOfSpriteTools{"ui::imageeditor::v2::SpriteTools", [] {
                                                                SpriteTools::clipBoard.reset();
                                                                SpriteTools::gSetting = 2;
                                                              }};
}  // namespace

std::shared_ptr<SpriteTools> SpriteTools::create(const std::shared_ptr<SpriteEdit>& editor_,
                                                 const std::shared_ptr<EditableBitmap2>& editableBitmap_) {
  auto tools = std::make_shared<SpriteTools>();
  tools->editor = editor_;
  tools->editableBitmap = editableBitmap_;
  return tools;
}

SpriteTools::SpriteTools() : Panel(WIDTH, 0, nullptr, true) {}
SpriteTools::~SpriteTools() = default;

void SpriteTools::populate() {}
void SpriteTools::updateGridSetting(platform::events::Event*) {}
void SpriteTools::updateGridSliderVals() {}
void SpriteTools::resetThumb(platform::events::Event*) {}
void SpriteTools::reset() {}
void SpriteTools::onSnapClick(platform::events::Event*) {}
void SpriteTools::onPixelPerfectClick(platform::events::Event*) {}
void SpriteTools::onPickColor(platform::events::Event&) {}
void SpriteTools::pickColor(std::uint32_t color) { setColor(color); }
void SpriteTools::setColor(std::uint32_t color) { currentColor = color; }
void SpriteTools::hideSettings() {}
bool SpriteTools::isSnapSelected() const { return true; }

}  // namespace ui::imageeditor::v2
