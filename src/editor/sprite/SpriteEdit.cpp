#include "editor/sprite/SpriteEdit.hpp"

#include <algorithm>

#include "assets/Image.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"

namespace ui::imageeditor::v2 {

namespace {
std::weak_ptr<SpriteEdit> open_;  // the one made last

const platform::system::ResetRegistration resetOfSpriteEdit{"ui::imageeditor::v2::SpriteEdit", [] { open_.reset(); }};
}  // namespace

std::shared_ptr<SpriteEdit> SpriteEdit::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               const std::shared_ptr<core::EntityClass>& entityClass,
                                               bool allowResize) {
  auto editor = com::corvix::components::makeWidget<SpriteEdit>(parent, 0, 0, entityClass, allowResize);
  open_ = editor;
  return editor;
}

std::shared_ptr<SpriteEdit> SpriteEdit::get_open() {
  auto open = open_.lock();
  return open && open->get_parent() ? open : nullptr;
}

SpriteEdit::SpriteEdit(std::shared_ptr<core::EntityClass> entityClass, bool allowResize)
    : PopUp(WIDTH, HEIGHT), entityClass_(std::move(entityClass)), allowResize_(allowResize) {}

std::shared_ptr<assets::Image> SpriteEdit::get_image() const {
  return entityClass_ ? entityClass_->get_image() : nullptr;
}

void SpriteEdit::addChildren() {
  // The frame's body first: the window draws into it.
  PopUp::addChildren();
  std::shared_ptr<platform::display::BitmapData> picture;
  if (entityClass_ && entityClass_->get_image()) picture = entityClass_->get_image()->get_bitmapData();
  canvas_ = std::make_shared<platform::display::Bitmap>(picture);
  if (picture) {
    // Shown whole inside the window, never enlarged.
    const double room = std::min(WIDTH - 16, HEIGHT - 56);
    const double side = std::max(picture->get_width(), picture->get_height());
    const double scale = side > room ? room / side : 1.0;
    canvas_->set_scaleX(scale);
    canvas_->set_scaleY(scale);
  }
  canvas_->set_x(8);
  canvas_->set_y(8);
  addChild(canvas_);
  // In the body, which starts below the frame's 20-pixel header.
  addButton("Done", WIDTH - 108, HEIGHT - 60, 100, 32, &SpriteEdit::onDone);
}

void SpriteEdit::think() { ++frames_; }

// The frame's close sends nothing: the owner learns of the finished drawing from "close".
void SpriteEdit::onDone() {
  auto keep = shared_from_this();
  dispatchEvent(std::make_shared<platform::events::Event>(CLOSE));
  close();
}

}  // namespace ui::imageeditor::v2
