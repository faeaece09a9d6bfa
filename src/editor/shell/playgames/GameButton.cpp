/*
 * Turns a mouse click into a LoadGameEvent carrying the button's game id. create() attaches the
 * click listener, so a button made by the constructor alone reports nothing; picture and label
 * come from the page.
 */
#include "editor/shell/playgames/GameButton.hpp"

#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "platform/events/MouseEvent.hpp"

namespace ui::playgames {

std::shared_ptr<GameButton> GameButton::create(std::int32_t gameId) {
  auto button = std::make_shared<GameButton>(gameId);
  button->set_buttonMode(true);
  button->addEventListener(platform::events::MouseEvent::CLICK,
                           platform::events::Listener::method(button.get(), &GameButton::loadGame));
  return button;
}

void GameButton::loadGame(platform::events::Event&) { dispatchEvent(std::make_shared<LoadGameEvent>(gameId)); }

}  // namespace ui::playgames
