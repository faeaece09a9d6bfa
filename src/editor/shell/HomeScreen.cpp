#include "editor/shell/HomeScreen.hpp"

#include "base/RunState.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "platform/text/TextFormat.hpp"
#include "widgets/components/Style.hpp"

using com::corvix::components::Style;
using platform::events::Event;
using platform::events::Listener;

std::shared_ptr<HomeScreen> HomeScreen::create() {
  auto screen = std::make_shared<HomeScreen>();
  screen->build();
  return screen;
}

HomeScreen::HomeScreen() { set_name("homeScreen"); }

void HomeScreen::build() {
  icons_.push_back(makeIcon(PLAY, "Play"));
  icons_.push_back(makeIcon(MINE, "My Games"));
  icons_.push_back(makeIcon(MAKE, "Make"));
  updateLayout();
}

std::shared_ptr<platform::display::Sprite> HomeScreen::makeIcon(const std::string& action, const std::string& caption) {
  auto icon = std::make_shared<platform::display::Sprite>();
  icon->set_name(action);
  icon->set_buttonMode(true);
  auto& g = icon->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND));
  g.drawRoundRect(0, 0, ICON_SIZE, ICON_SIZE, 16, 16);
  g.endFill();
  auto label = std::make_shared<platform::text::TextField>();
  label->set_selectable(false);
  label->set_mouseEnabled(false);
  label->set_defaultTextFormat(
      platform::text::TextFormat(std::nullopt, Style::fontSize, static_cast<std::uint32_t>(Style::LABEL_TEXT)));
  label->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
  label->set_text(caption);
  label->set_x(ICON_SIZE / 2 - label->get_width() / 2);
  label->set_y(ICON_SIZE / 2 - label->get_height() / 2);
  icon->addChild(label);
  // The screen speaks for its icons: listeners attach to the screen, not to its parts.
  std::weak_ptr<HomeScreen> self = std::static_pointer_cast<HomeScreen>(shared_from_this());
  icon->addEventListener(platform::events::MouseEvent::CLICK, Listener([self, action](Event&) {
                           if (auto s = self.lock()) s->dispatchEvent(std::make_shared<Event>(action));
                         }));
  addChild(icon);
  return icon;
}

void HomeScreen::updateLayout() {
  const double n = static_cast<double>(icons_.size());
  const double rowWidth = n * ICON_SIZE + (n > 0 ? (n - 1) * ICON_GAP : 0);
  double x = (RunState::WIDTH - rowWidth) / 2;
  const double y = (RunState::HEIGHT - ICON_SIZE) / 2;
  for (const auto& icon : icons_) {
    icon->set_x(x);
    icon->set_y(y);
    x += ICON_SIZE + ICON_GAP;
  }
}
