#pragma once
// The small delete button under one of the user's own games; a click asks for the delete with "deleteGame".
// Every delete button shows the one icon, fetched once for the run by the first button made.
#include <cstdint>
#include <memory>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class BitmapData;
}
namespace platform::events {
class Event;
}
namespace util {
class AssetLoader;
}

namespace ui::playgames {

class DeleteGameButton : public platform::display::Sprite {
 public:
  static constexpr const char* ICON_URL = "/assets/icons/toolbar/buddha_white_24/delete.png";

  // The icon once it has loaded, and the loader that fetches it; shared by every button, reset by the tests.
  static std::shared_ptr<platform::display::BitmapData> iconData;
  static std::shared_ptr<util::AssetLoader> assetLoader;

  static std::shared_ptr<DeleteGameButton> create(std::int32_t gameId);
  explicit DeleteGameButton(std::int32_t gameId) : gameId(gameId) {}  // use create()
  ~DeleteGameButton() override;

  // The icon at the button's origin (once); a failed load leaves the button empty.
  void addIcon();
  void deleteGame(platform::events::Event& event);

  std::int32_t gameId;

 private:
  bool hasIcon_ = false;
};

}  // namespace ui::playgames
