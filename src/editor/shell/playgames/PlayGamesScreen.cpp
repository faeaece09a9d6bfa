#include "editor/shell/playgames/PlayGamesScreen.hpp"

#include <algorithm>
#include <cmath>

#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"

namespace ui::playgames {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<PlayGamesScreen> PlayGamesScreen::create(bool mine) {
  auto screen = std::make_shared<PlayGamesScreen>();
  screen->mine = mine;
  screen->set_name(mine ? "myGamesScreen" : "playGamesScreen");
  return screen;
}

void PlayGamesScreen::setup() {
  if (active_) return;
  active_ = true;
  addEventListener(Event::ENTER_FRAME, Listener::method(this, &PlayGamesScreen::onEnterFrame));
  addEventListener(MouseEvent::MOUSE_WHEEL, Listener::method(this, &PlayGamesScreen::onMouseWheel));
}

void PlayGamesScreen::cleanup() {
  active_ = false;
  removeEventListener(Event::ENTER_FRAME, Listener::method(this, &PlayGamesScreen::onEnterFrame));
  removeEventListener(MouseEvent::MOUSE_WHEEL, Listener::method(this, &PlayGamesScreen::onMouseWheel));
  removeChildren();
}

void PlayGamesScreen::selectGame(std::int32_t gameId) { dispatchEvent(std::make_shared<LoadGameEvent>(gameId)); }

void PlayGamesScreen::onMouseWheel(Event& event) {
  if (auto* wheel = dynamic_cast<MouseEvent*>(&event))
    scrollTarget_ = std::max(0.0, scrollTarget_ - wheel->get_delta());
}

void PlayGamesScreen::onEnterFrame(Event&) {
  // The carousel glides a quarter of the way to its target each frame.
  scroll_ += (scrollTarget_ - scroll_) * 0.25;
  if (std::fabs(scrollTarget_ - scroll_) < 0.001) scroll_ = scrollTarget_;
}

}  // namespace ui::playgames
