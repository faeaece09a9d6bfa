/*
 * Draws a small dialog from text fields and sprites and centres it on the running application's
 * stage. create() constructs the object and only then calls build(), because build() uses
 * shared_from_this(), which needs an owning shared pointer to exist. A click on the button leads
 * to close(), which takes the dialog off its parent.
 */
#include "ui/ConnectionAlert.hpp"

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

namespace {

std::shared_ptr<platform::text::TextField> label(const std::string& text, double y, double width) {
  auto field = std::make_shared<platform::text::TextField>();
  field->set_selectable(false);
  field->set_multiline(true);
  field->set_wordWrap(true);
  field->set_width(width);
  field->set_text(text);
  // With x fixed at 10, a width of WIDTH - 20 leaves equal margins: 10 + 280 + 10 = 300.
  field->set_x(10);
  field->set_y(y);
  return field;
}

}  // namespace

std::shared_ptr<ConnectionAlert> ConnectionAlert::create(const std::string& message) {
  auto alert = std::make_shared<ConnectionAlert>(message);
  alert->build();
  auto* app = platform::app::Application::current();
  if (app && app->stage()) {
    const auto& stage = app->stage();
    // The position is worked out once from the current stage size: on a stage 800 wide, x = (800 -
    // 300) / 2 = 250.
    alert->set_x((stage->get_stageWidth() - WIDTH) / 2);
    alert->set_y((stage->get_stageHeight() - HEIGHT) / 2);
    stage->addChild(alert);
  } else {
    // The caller still gets a fully built alert here, but one without a parent.
    TRACE("connection alert without a stage: " + message);
  }
  return alert;
}

ConnectionAlert::ConnectionAlert(std::string message) : message_(std::move(message)) { set_name("connectionAlert"); }

void ConnectionAlert::build() {
  auto& g = get_graphics();
  g.beginFill(0xFFFFFF);
  g.lineStyle(1, 0x333333);
  g.drawRect(0, 0, WIDTH, HEIGHT);
  g.endFill();

  title = label(TITLE, 10, WIDTH - 20);
  body = label(message_ + "\n" + HINT, 35, WIDTH - 20);
  addChild(title);
  addChild(body);

  okButton = std::make_shared<platform::display::Sprite>();
  auto& b = okButton->get_graphics();
  b.beginFill(0xDDDDDD);
  b.drawRect(0, 0, 60, 24);
  b.endFill();
  auto ok = label("OK", 2, 40);
  okButton->addChild(ok);
  okButton->set_buttonMode(true);
  okButton->set_x((WIDTH - 60) / 2);
  // The button is 24 high and starts at 150 - 34 = 116, so it ends at 140, 10 above the bottom
  // edge.
  okButton->set_y(HEIGHT - 34);
  addChild(okButton);
  // Weak, because the alert owns the button and the button's listener would otherwise own the
  // alert.
  auto weak = std::weak_ptr<ConnectionAlert>(std::static_pointer_cast<ConnectionAlert>(shared_from_this()));
  okButton->addEventListener(platform::events::MouseEvent::CLICK,
                             platform::events::Listener([weak](platform::events::Event&) {
                               if (auto self = weak.lock()) self->close();
                             }));
}

void ConnectionAlert::close() {
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
