#pragma once
// The sprite editor's side panel of ready-made pictures, two columns that slide sideways: a menu of categories
// ("My Sprites": the open game's class pictures; "My Other Games": the signed-in author's other games; then one
// per group of the sprite library) and a strip of 32-pixel thumbnails, four a row, that scrolls while the
// pointer rests near its top or bottom edge and by the wheel, keeping only the thumbnails near the screen on
// the display list. A click on a thumbnail makes it `selectedBitmap` and sends "select". The lists the server
// gives are kept in the editor session, so later browsers of the run build their menus without asking again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Panel.hpp"

class EditorSession;
namespace com::corvix::components {
class Accordion;
class SlicedRect;
class VBox;
class WindowComponent;
}  // namespace com::corvix::components
namespace edits {
struct OtherGame;
class Request;
struct SpriteGroup;
struct SpriteBrowserReplies;
}  // namespace edits
namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events
namespace server {
class RESTClientEvent;
}
namespace util {
class AssetLoader;
}

namespace ui {

class Spinner;

class SpriteBrowserNew : public com::corvix::components::Panel {
 public:
  static constexpr const char* SELECT = "select";

  static constexpr std::int32_t BTN_H = 32;
  static constexpr std::int32_t BTN_SPACE = 8;
  static constexpr std::int32_t GRID_PAD = 12;
  static constexpr std::int32_t GRID_W = 4;
  static constexpr std::int32_t THUMB_W = 32;
  static constexpr std::int32_t SCROLL_BUFFER = 100;
  static constexpr std::int32_t MAX_CATEGORY_H = 286;
  static constexpr std::int32_t MAX_BTN_CHARS = 22;
  static constexpr std::int32_t LEFT_PAD = 10;
  static constexpr std::int32_t BTN_W = 168;
  static constexpr double TOGGLE_EASE = 0.2;
  static constexpr std::int32_t PANEL_W = 188;

  // Builds the panel in `parent` and starts asking for its sources. The fifth argument is taken and not used;
  // `render` false: no face. No session: the run's.
  static std::shared_ptr<SpriteBrowserNew> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos = 0, double ypos = 0,
      std::int32_t height = 0, const platform::Dynamic& unused = {}, bool render = true,
      std::shared_ptr<EditorSession> session = nullptr);
  SpriteBrowserNew(std::int32_t height, bool render, std::shared_ptr<EditorSession> session);  // use create()
  ~SpriteBrowserNew() override;

  // A section of the menu holding `items` entry buttons, at `index` when above -1, else last; `callback` runs
  // in place of opening it; `icon` names its title's icon. The box the entry buttons go into.
  std::shared_ptr<com::corvix::components::VBox> addCategory(const std::string& label, std::int32_t items,
                                                            std::int32_t index, std::function<void()> callback = {},
                                                            const std::optional<std::string>& icon = std::nullopt);
  // count × (gap + 32) + gap.
  static std::int32_t calcWinHeight(std::int32_t count, std::int32_t gap) { return count * (gap + BTN_H) + gap; }

  // The accordion's "select": brings the open section into the stage's height.
  void onCategorySelect();
  // Slides to the other column; the "< Menu" button's click.
  void toggleMenu();

  // --- the sources ---
  void thisGame();
  void showCustomSprites();
  void findOtherGames();
  // "My Other Games" from the author's games (the open one left out), then the library.
  void gameListHandler(const std::vector<edits::OtherGame>& games);
  void gameClickHandler(platform::events::Event& event);
  void findSpritesForGame(std::int32_t gameId);
  // A game's class pictures: a new set. A failure or a reply that names none changes nothing.
  void gameSpritesLoadHandler(const platform::Dynamic& reply, bool success);
  void findAvailableSprites();
  // A category per library group, then the icons.
  void spriteDataLoadHandler(const std::vector<edits::SpriteGroup>& groups);
  void categoryClickHandler(platform::events::Event& event);
  void loadIcons();
  void iconsLoaded();

  // --- the thumbnail strip ---
  // A picture without data or without pixels gets no thumbnail.
  void addToScroller(const std::shared_ptr<platform::display::BitmapData>& data);
  void clearScroller();
  void showLoadedSprites();
  void addSpinner();
  void removeSpinner();
  // One frame: turns the spinner, scrolls while the pointer rests in a zone, prunes.
  void think();
  void checkScroll();
  void onMouseWheel(platform::events::MouseEvent& event);
  void pruneScroller(std::int32_t direction);
  void spriteSelectHandler(platform::events::Event& event);
  // Forgets the request waiting for a reply: a late reply reaches nothing.
  void clearLoadHandlers();
  // Drops the pending loads and the strip, and lets go of the wheel; the icons and the client stay.
  void cleanup();

  // Thumbnails of the current set, in the order they were added, and whether each is on the strip.
  struct Thumb {
    std::shared_ptr<platform::display::Sprite> sprite;
    bool attached = false;
  };
  const std::vector<Thumb>& get_buttonsOnScreen() const { return buttonsOnScreen; }

  std::shared_ptr<Spinner> spinner;
  std::int32_t maxY = 56;
  std::int32_t xOffset = GRID_PAD;
  std::int32_t yOffset = 0;
  std::shared_ptr<platform::display::Sprite> scroller;
  std::shared_ptr<util::AssetLoader> loader;
  // Icon key → its section, until the icons are placed.
  std::optional<std::map<std::string, std::weak_ptr<com::corvix::components::WindowComponent>>> icons;
  std::shared_ptr<util::AssetLoader> iconLoader;
  std::shared_ptr<platform::display::Bitmap> selectedBitmap;
  std::int32_t scrollTop = 140;
  std::int32_t scrollBottom = 460;
  double scrollScale = 0.08;
  std::int32_t scrollDiff = 0;
  std::vector<Thumb> buttonsOnScreen;
  std::shared_ptr<platform::display::Sprite> columns;
  std::shared_ptr<com::corvix::components::Accordion> menu;
  bool showingMenu = false;
  std::unique_ptr<com::corvix::components::SlicedRect> leftRect;
  std::shared_ptr<platform::display::DisplayObject> menuButton;
  // The "asset_image" client.
  std::shared_ptr<edits::Request> assetImageRestClient;

 protected:
  void addChildren() override;

 private:
  // What the one client's next reply is for; none once the handlers are cleared.
  enum class Waiting { nothing, games, sprites, gameSprites };
  void build();
  double panelHeight() const { return height_; }
  void onReply(server::RESTClientEvent& event, bool success);
  // Starts a new set on a fresh loader (the old one cleaned up): the spinner, then the pictures as they come.
  void startSet(const std::shared_ptr<util::AssetLoader>& next);
  void addEntry(const std::shared_ptr<com::corvix::components::VBox>& box, const std::string& label,
                platform::Dynamic userData, std::int32_t width, void (SpriteBrowserNew::*handler)(platform::events::Event&));
  edits::SpriteBrowserReplies& replies();

  const std::int32_t height_;
  std::shared_ptr<EditorSession> session_;
  Waiting waiting_ = Waiting::nothing;
  bool spinnerPruned_ = false;
  platform::events::Subscription wheelSub_;
  platform::events::Subscription loaderSub_;
  platform::events::Subscriptions listeners_;  // last: unhooked before the rest goes
};

}  // namespace ui
