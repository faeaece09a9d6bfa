#pragma once
// One strip of up to nine published games (everyone's, or the user's own with delete buttons), fetched from
// "game" / "play_games". Each game is a thumbnail button with its title and author under it; a click passes its
// "loadGame" on. In the user's own games a delete button opens a bar over the thumbnail, whose Delete removes the
// button, slides the later ones one place left and sends the delete.
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace edits {
class Request;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}

namespace ui::playgames {

class GameButton;
class DeleteGameButton;

class PlayGamesPage : public platform::display::Sprite {
 public:
  static constexpr const char* LOAD_GAME = "loadGame";
  static constexpr double PAD = 0.2;
  static constexpr std::int32_t ROWS = 1;
  static constexpr std::int32_t COLS = 9;
  // Screenshots are this many pixels square; the label sits under one in the button's own space.
  static constexpr double SHOT_SIZE = 300;
  static constexpr double BAR_HEIGHT = 40;
  static constexpr const char* PLUG_IMAGE = "assets/images/plug.png";
  // A reply builds at most this many buttons; the rest is traced and left out.
  static constexpr std::size_t MAX_GAMES = 90;

  // The size of a page, written by every page made (reset by the tests).
  static std::int32_t calcWidth;
  static std::int32_t calcHeight;

  static std::shared_ptr<PlayGamesPage> create(std::int32_t page, bool mine = false);
  PlayGamesPage() = default;  // use create()

  void getPage(std::int32_t index, bool mine);
  void gotPage(server::RESTClientEvent& event);
  void loadGame(platform::events::Event& event);
  void deleteGame(platform::events::Event& event);
  void confirm(std::int32_t gameId);
  void cancelDelete();
  void deleteConfirmed();
  void deleteOK();
  std::int32_t get_count() const { return static_cast<std::int32_t>(buttons.size()); }
  void cleanup();

  std::int32_t padding = 0;
  std::vector<std::shared_ptr<GameButton>> buttons;
  std::vector<std::shared_ptr<DeleteGameButton>> deleteBtns;
  std::int32_t thumbsize = 0;
  std::int32_t page = -1;
  bool mine = false;
  std::shared_ptr<edits::Request> gameClient;
  std::shared_ptr<platform::display::Sprite> confirmWin;
  std::int32_t pendingDelete = -1;

 private:
  void build();
  void addGame(const platform::Dynamic& game, std::int32_t id, std::int32_t col, std::int32_t row);
  void addThumbnail(GameButton& button, const platform::Dynamic& game);
};

// The id of a listed game's record: a whole number from 1 up; none for anything else.
std::optional<std::int32_t> listedGameId(const platform::Dynamic& game);

}  // namespace ui::playgames
