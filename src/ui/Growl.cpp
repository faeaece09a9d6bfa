#include "ui/Growl.hpp"

#include "com/corvix/components/Label.hpp"
#include "com/corvix/components/Panel.hpp"
#include "com/corvix/components/SlicedRect.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/tween/Tween.hpp"

namespace ui {

std::shared_ptr<Growl> Growl::create() {
  auto growl = com::corvix::components::makeWidget<Growl>(nullptr, 0, 0);
  growl->label = com::corvix::components::Label::create(growl, 0, 0, "");
  growl->set_width(WIDTH);
  growl->set_height(HEIGHT);
  growl->hideBg();
  // The lock icon and the tool tip come with the editor's tool-tip service and image loader.
  return growl;
}

Growl::Growl() : HUDWindow("notification", COLOR) { set_name("notification"); }

std::shared_ptr<platform::display::DisplayObject> Growl::body() const {
  return _panel && _panel->slicedRect ? _panel->slicedRect->tilemap : nullptr;
}

std::string Growl::set_msg(const std::string& value) {
  set_visible(!value.empty());
  label->set_text(value);
  label->drawNow();
  label->set_x(22);
  label->set_y(HEIGHT / 2 - label->get_height() / 2 - titleBarH / 2.0);
  return value;
}

void Growl::flash() {
  // The alert sound plays through the world's sound library once that library exists.
  auto face = body();
  if (!face) return;
  auto weakSelf = std::weak_ptr<Growl>(std::static_pointer_cast<Growl>(shared_from_this()));
  platform::tween::Tween::to(face, 0.1, {{"alpha", 0.7}})
      .repeat(3)
      .autoVisible(true)
      .onComplete([weakSelf] {
        if (auto self = weakSelf.lock()) self->hideBg();
      });
}

void Growl::hideBg() {
  if (auto face = body()) face->set_visible(false);
}

}  // namespace ui
