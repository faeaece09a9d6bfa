/*
 * Builds a button that turns a click into a DeleteGameEvent carrying its game id. The icon data is
 * shared: the first button starts the load, buttons made meanwhile listen to the same loader, and
 * later ones take the icon at once. Each button wraps that data in a Bitmap of its own, because a
 * display object has one parent.
 */
#include "editor/shell/playgames/DeleteGameButton.hpp"

#include "editor/shell/playgames/DeleteGameEvent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/AssetLoader.hpp"

namespace ui::playgames {

using platform::events::Listener;

std::shared_ptr<platform::display::BitmapData> DeleteGameButton::iconData;
std::shared_ptr<util::AssetLoader> DeleteGameButton::assetLoader;

namespace {
const platform::system::ResetRegistration resetOfDeleteGameButton{"ui::playgames::DeleteGameButton", [] {
  DeleteGameButton::iconData = nullptr;
  DeleteGameButton::assetLoader = nullptr;
}};
constexpr const char* kDeleteTag = "delete";
}  // namespace

std::shared_ptr<DeleteGameButton> DeleteGameButton::create(std::int32_t gameId) {
  auto button = std::make_shared<DeleteGameButton>(gameId);
  button->set_buttonMode(true);
  button->addEventListener(platform::events::MouseEvent::CLICK, Listener::method(button.get(), &DeleteGameButton::deleteGame));
  const Listener onIcon = Listener::method(button.get(), &DeleteGameButton::addIcon);
  if (iconData) {
    button->addIcon();
  } else if (!assetLoader) {
    assetLoader = std::make_shared<util::AssetLoader>();
    assetLoader->enqueue(ICON_URL, kDeleteTag);
    assetLoader->addEventListener(util::AssetLoader::LOAD_COMPLETE, onIcon);
    // The local copy keeps the loader alive through load(), even if the static is reset while it
    // runs.
    const auto loading = assetLoader;
    loading->load();
  } else {
    assetLoader->addEventListener(util::AssetLoader::LOAD_COMPLETE, onIcon);
  }
  return button;
}

DeleteGameButton::~DeleteGameButton() {
  // The listener was made from a bare pointer to this button, so the loader must not keep it past
  // the button's life.
  if (assetLoader)
    assetLoader->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &DeleteGameButton::addIcon));
}

void DeleteGameButton::addIcon() {
  if (assetLoader)
    assetLoader->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &DeleteGameButton::addIcon));
  // The first listener to run stores the icon; the others find iconData filled.
  if (!iconData && assetLoader && assetLoader->hasBitmapData(kDeleteTag)) iconData = assetLoader->getBitmapData(kDeleteTag);
  if (!iconData) {
    TRACE("ERROR - the delete icon did not load; the delete buttons stay empty");
    return;
  }
  // The flag lets a repeated call return without adding a second Bitmap.
  if (hasIcon_) return;
  hasIcon_ = true;
  addChild(std::make_shared<platform::display::Bitmap>(iconData));
}

void DeleteGameButton::deleteGame(platform::events::Event&) { dispatchEvent(std::make_shared<DeleteGameEvent>(gameId)); }

}  // namespace ui::playgames
