#include "ui/Growl.hpp"

#include "platform/display/Shape.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"

namespace ui {

std::shared_ptr<Growl> Growl::create() {
  auto growl = std::make_shared<Growl>();
  growl->build();
  return growl;
}

Growl::Growl() { set_name("notification"); }

void Growl::build() {
  body_ = std::make_shared<platform::display::Shape>();
  auto& g = body_->get_graphics();
  g.beginFill(COLOR);
  g.drawRoundRect(0, TITLE_BAR_HEIGHT, WIDTH, HEIGHT - TITLE_BAR_HEIGHT, 8, 8);
  g.endFill();
  addChild(body_);

  label = std::make_shared<platform::text::TextField>();
  label->set_selectable(false);
  label->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
  label->set_text("");
  addChild(label);
  // The lock icon, served from the configured asset base, is added once the image loader exists.
  hideBg();
}

std::string Growl::set_msg(const std::string& value) {
  set_visible(!value.empty());
  label->set_text(value);
  label->set_x(22);
  label->set_y(HEIGHT / 2 - label->get_height() / 2 - TITLE_BAR_HEIGHT / 2);
  return value;
}

void Growl::flash() {
  // The alert sound plays through the world's sound library once that library exists.
  auto body = body_;
  auto weakSelf = std::weak_ptr<Growl>(std::static_pointer_cast<Growl>(shared_from_this()));
  platform::tween::Tween::to(body, 0.1, {{"alpha", 0.7}})
      .repeat(3)
      .autoVisible(true)
      .onComplete([weakSelf] {
        if (auto self = weakSelf.lock()) self->hideBg();
      });
}

void Growl::hideBg() { body_->set_visible(false); }

}  // namespace ui
