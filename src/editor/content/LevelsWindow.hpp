#pragma once
// The window of the game's levels, opened by the toolbar's Game Levels button: 466 x 330, titled "Game
// Levels". One row per level, six to a page in a clipped panel: its name, background colour, Load, its place in
// the order and delete. A reorder goes out at once as one swap (one at a time), a new level is saved at once,
// renames and colours are saved when the window closes, a delete goes through the world after a confirmation.
// In a team game the rows wait for the reload of the level list.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/shell/EditorSession.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class HBox;
class InputText;
class NumericStepper;
class Panel;
class PushButton;
class VBox;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace events {
class LevelSaveEvent;
}
namespace game {
class Level;
}
namespace server {
class RESTClientEvent;
}

namespace ui {

class ColorChooserEnhanced;
class ConfirmWindow;
class CustomButton;
class IconButton;

class LevelsWindow : public PopUp {
 public:
  static constexpr std::int32_t MAX_LEVELS_PER_PAGE = 6;
  static constexpr std::int32_t PADDING = 1;
  static constexpr double WINDOW_W = 466;
  static constexpr double WINDOW_H = 330;
  static constexpr double PANEL_W = 434;
  static constexpr double PANEL_H = 222;
  static constexpr const char* TRASH_ICON = "assets/icons/trash.png";

  static std::shared_ptr<LevelsWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
      std::shared_ptr<EditorSession> session = EditorSession::current());
  explicit LevelsWindow(std::shared_ptr<EditorSession> session);  // use create()

  // The widgets of one level's row. A row is built when its page is first shown; until then a blank of its
  // size keeps its place in the box.
  struct Row {
    std::weak_ptr<game::Level> level;
    std::shared_ptr<platform::display::DisplayObject> slot;  // what stands in the box: the row, or the blank
    bool built() const { return static_cast<bool>(name); }
    std::shared_ptr<com::corvix::components::InputText> name;
    std::shared_ptr<ColorChooserEnhanced> color;
    std::shared_ptr<com::corvix::components::PushButton> load;
    std::shared_ptr<com::corvix::components::NumericStepper> stepper;
    std::shared_ptr<IconButton> trash;
  };

  void onLevelPropsReload(platform::events::Event& event);
  void populate();
  void resetLevelList();
  // Appends one row (built at once when its page is on screen).
  void insertLevelCell(const std::shared_ptr<game::Level>& level);
  void setOrdinal(const std::shared_ptr<com::corvix::components::NumericStepper>& stepper,
                  const std::shared_ptr<game::Level>& level);
  void swapOrdinals(const std::shared_ptr<game::Level>& a, const std::shared_ptr<game::Level>& b);
  void saveHandler(server::RESTClientEvent& event);
  void failHandler(server::RESTClientEvent& event);

  std::int32_t get_totalPages() const;
  std::int32_t get_page() const { return _page; }
  std::int32_t set_page(std::int32_t value);

  void confirmDelete(const std::shared_ptr<platform::display::DisplayObject>& target,
                     const std::shared_ptr<game::Level>& level);
  void deleteLevel(const std::shared_ptr<game::Level>& level);
  void newLevel();
  void levelAddHandler(events::LevelSaveEvent& event);
  void editLoadingScreen();

  // The frame's close, OK, Load and Loading Screen: the marked levels saved, then closed; once only.
  void onClose(platform::events::Event& event) override;
  void closeWindow();

  std::shared_ptr<com::corvix::components::VBox> levelHolder;
  // Levels renamed or recoloured since the window opened, each once, in the order they were first changed.
  std::vector<std::shared_ptr<game::Level>> dirtyLevels;
  bool closing = false;
  std::shared_ptr<com::corvix::components::Panel> panel;
  std::shared_ptr<com::corvix::components::HBox> buttonBar;
  std::shared_ptr<ConfirmWindow> confirmPop;
  std::shared_ptr<CustomButton> prev;
  std::shared_ptr<CustomButton> next;
  std::shared_ptr<CustomButton> newBtn;
  std::shared_ptr<CustomButton> okBtn;
  std::shared_ptr<CustomButton> loadingBtn;
  std::int32_t levelRows = 0;
  // The swap in flight, or none.
  std::shared_ptr<edits::Request> levelRestClient;
  // The order steppers of the rows built, in row order.
  std::vector<std::shared_ptr<com::corvix::components::NumericStepper>> steppers;
  std::vector<Row> rows;  // one a level, in the box's order

  const std::shared_ptr<EditorSession> session;

 private:
  void markDirty(const std::shared_ptr<game::Level>& level);
  // The page's rows, built where they are not yet.
  void buildPage(std::int32_t page);
  void buildRow(std::size_t index);
  // The new level's save has ended either way: its listeners go.
  void endNewLevel(const std::shared_ptr<game::Level>& level);

  std::int32_t _page = 0;
  // The two levels whose ordinals the swap in flight exchanged: put back if it fails.
  std::weak_ptr<game::Level> swapA_, swapB_;
  std::shared_ptr<game::Level> adding_;  // the new level waiting for its save
  platform::events::Subscription reloadWait_;
  platform::events::Subscriptions addWait_;
};

}  // namespace ui
