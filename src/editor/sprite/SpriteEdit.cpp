#include "editor/sprite/SpriteEdit.hpp"

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "base/math/Size.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/components/Label.hpp"

namespace ui::imageeditor::v2 {

std::shared_ptr<SpriteEdit> SpriteEdit::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               const std::shared_ptr<core::EntityClass>& entityClass,
                                               bool allowResize) {
  auto editor = com::corvix::components::makeWidget<SpriteEdit>(parent, 0, 0, entityClass, allowResize);
  EditorSession::current()->spriteEdit = editor;
  return editor;
}

SpriteEdit::SpriteEdit(std::shared_ptr<core::EntityClass> entityClass_, bool allowResize_)
    : WindowComponent(std::string("Edit Sprite"), RunState::WIDTH, RunState::HEIGHT),
      entityClass(std::move(entityClass_)),
      allowResize(allowResize_) {
  if (entityClass) image = entityClass->get_image();
}

SpriteEdit::~SpriteEdit() = default;

void SpriteEdit::addChildren() { WindowComponent::addChildren(); }

void SpriteEdit::buildUI() {}
void SpriteEdit::onLoadVersionCheckComplete(platform::events::Event&) {}
void SpriteEdit::onSpriteReload(platform::events::Event*) {}
void SpriteEdit::addImage(platform::events::Event*) {}
void SpriteEdit::drawPaper() {}
void SpriteEdit::loadComplete(platform::events::Event*) {}
void SpriteEdit::resetImage(platform::events::Event*) {}
void SpriteEdit::think() {}
void SpriteEdit::close(platform::events::Event*) {
  platform::events::Event event(CLOSE);
  onClose(event);
}

void SpriteEdit::mouseDown(platform::events::MouseEvent&) {}
void SpriteEdit::mouseMove(platform::events::MouseEvent&) {}
void SpriteEdit::mouseUp(platform::events::MouseEvent&) {}
void SpriteEdit::mouseOver(platform::events::MouseEvent&) {}
void SpriteEdit::mouseOut(platform::events::MouseEvent&) {}
void SpriteEdit::onMouseWheel(platform::events::MouseEvent&) {}
void SpriteEdit::mouseEventToPixels(platform::events::MouseEvent&) {}
bool SpriteEdit::isMouseOverBitmap(const platform::events::MouseEvent&) const { return false; }
bool SpriteEdit::isMouseOverSelection(const platform::events::MouseEvent&) const { return false; }
void SpriteEdit::updateCursorPos(const platform::events::MouseEvent&) {}
void SpriteEdit::setCursor(platform::events::Event*) {}
void SpriteEdit::forceCursor(const std::string&, platform::events::Event*) {}
void SpriteEdit::revertCursor(platform::events::Event*) {}
void SpriteEdit::zoomIn(platform::events::Event*) {}
void SpriteEdit::zoomOut(platform::events::Event*) {}
void SpriteEdit::updateDisplayBuffer() {}
void SpriteEdit::updateOnionSkin(const std::shared_ptr<platform::display::BitmapData>&) {}
void SpriteEdit::updateDrawHistory() {}
void SpriteEdit::undo(platform::events::Event*) {}
void SpriteEdit::redo(platform::events::Event*) {}

void SpriteEdit::prepareForTransform() {}
void SpriteEdit::rotate(platform::events::Event*) {}
void SpriteEdit::flipH(platform::events::Event*) {}
void SpriteEdit::flipV(platform::events::Event*) {}
void SpriteEdit::setNewSprite(const std::shared_ptr<platform::display::BitmapData>&,
                              const std::optional<platform::geom::Matrix>&, const std::optional<math::Size>&) {}
void SpriteEdit::newBitmapSelected(platform::events::Event*) {}
void SpriteEdit::toggleSpriteBrowser(bool) {}
void SpriteEdit::importImage(const std::vector<std::shared_ptr<platform::display::BitmapData>>&) {}
void SpriteEdit::importClose(platform::events::Event*) {}
void SpriteEdit::resizeGrid(platform::events::Event*) {}
void SpriteEdit::updateFrame() {}
void SpriteEdit::updateFrameStats(platform::events::Event*) {}

void SpriteEdit::onClose(platform::events::Event& event) {
  const auto keep = std::static_pointer_cast<SpriteEdit>(shared_from_this());
  if (const auto parent = get_parent()) parent->removeChild(keep);
  WindowComponent::onClose(event);
}
void SpriteEdit::onSaveVersionCheckComplete(platform::events::Event&) {}
void SpriteEdit::onConflictOverwrite(platform::events::Event*) {}
void SpriteEdit::onConflictRevert(platform::events::Event*) {}

}  // namespace ui::imageeditor::v2
