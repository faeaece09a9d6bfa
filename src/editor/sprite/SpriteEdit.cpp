#include "editor/sprite/SpriteEdit.hpp"

#include <algorithm>

#include "assets/Image.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "base/RunState.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/Constants.hpp"
#include "widgets/CustomButton.hpp"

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
  // The frame's body first: the picture and the buttons go into it, and every draw lays it out.
  PopUp::addChildren();
  std::shared_ptr<platform::display::BitmapData> picture;
  if (entityClass_ && entityClass_->get_image()) picture = entityClass_->get_image()->get_bitmapData();
  canvas_ = std::make_shared<platform::display::Bitmap>(picture);
  showPicture(picture);
  canvas_->set_x(8);
  canvas_->set_y(8);
  addChild(canvas_);
  // In the body, below the 20-pixel header.
  addButton("Done", WIDTH - 108, HEIGHT - Constants::HEADER_H - 40, 100, 32, &SpriteEdit::onDone);
  // On the window itself, beyond its body's clip: its place is the stage's, not the window's.
  browseButton_ = CustomButton::create(nullptr, RunState::WIDTH - 142 - get_x(), RunState::HEIGHT - 210 - get_y(),
                                       "Browse", platform::events::Listener::method(this, &SpriteEdit::toggleSpriteBrowser),
                                       static_cast<std::int32_t>(BROWSE_W), static_cast<std::int32_t>(BROWSE_H));
  browseButton_->set_toggle(true);
  addRawChild(browseButton_);
}

void SpriteEdit::showPicture(const std::shared_ptr<platform::display::BitmapData>& picture) {
  canvas_->set_bitmapData(picture);
  if (!picture) return;
  // Shown whole inside the window, never enlarged.
  const double room = std::min(WIDTH - 16, HEIGHT - 56);
  const double side = std::max(picture->get_width(), picture->get_height());
  const double scale = side > room ? room / side : 1.0;
  canvas_->set_scaleX(scale);
  canvas_->set_scaleY(scale);
}

void SpriteEdit::think() {
  ++frames_;
  if (spriteBrowser_) spriteBrowser_->think();
}

// The frame's close sends nothing: the owner learns of the finished drawing from "close".
void SpriteEdit::onDone() {
  auto keep = shared_from_this();
  dispatchEvent(std::make_shared<platform::events::Event>(CLOSE));
  close();
}

}  // namespace ui::imageeditor::v2

namespace ui::imageeditor::v2 {

void SpriteEdit::toggleSpriteBrowser() {
  if (!spriteBrowser_) {
    const auto parent = get_parent();
    if (!parent) return;
    spriteBrowser_ = SpriteBrowserNew::create(parent, RunState::WIDTH - 340, 20, static_cast<std::int32_t>(HEIGHT));
    browserSub_ = spriteBrowser_->subscribe(SpriteBrowserNew::SELECT,
                                            platform::events::Listener::method(this, &SpriteEdit::newBitmapSelected));
    if (browseButton_) browseButton_->set_selected(true);
    Tutorial::get_instance()->selectTutorialSprites();
    return;
  }
  const auto browser = std::move(spriteBrowser_);
  spriteBrowser_ = nullptr;
  TRACE("remove sprite browser: [object SpriteBrowserNew]");
  browserSub_.cancel();
  browser->set_visible(false);
  if (const auto parent = browser->get_parent()) parent->removeChild(browser);
  browser->cleanup();
  if (browseButton_) browseButton_->set_selected(false);
}

void SpriteEdit::newBitmapSelected() {
  const auto& picked = spriteBrowser_ ? spriteBrowser_->selectedBitmap : nullptr;
  const auto data = picked ? picked->get_bitmapData() : nullptr;
  if (!data) {
    TRACE("ERROR - the sprite browser picked no picture");
    return;
  }
  const auto copy = data->clone();
  if (entityClass_) entityClass_->setBitmapData(copy);
  showPicture(copy);
}

void SpriteEdit::close(platform::events::Event* event) {
  if (spriteBrowser_) toggleSpriteBrowser();
  PopUp::close(event);
}

}  // namespace ui::imageeditor::v2
