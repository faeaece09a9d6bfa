#pragma once
// The Achievement block's panel: which of the game's achievements the block grants, picked from the game's list
// (asked of the web API by the first panel and then shared by every block and panel), with the achievement
// window to make a new one or change the chosen one over a dimmed stage, a confirmed delete, and the colour
// theme of the game's one achievement window, which it shows over the level while open outside live play
// (dragged to its place). Everything is written at once.
#include <memory>

#include "editor/forms/FormPanel.hpp"
#include "editor/panels/HudPreview.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"

namespace com::corvix::components {
class ComboBox;
class PushButton;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace platform::display {
class Sprite;
}
namespace server {
class RESTClientEvent;
}
namespace ui {
class AchievementEditWindow;
class ConfirmWindow;
}  // namespace ui

namespace ui::nodeproperties {

class AchievementProperties : public forms::FormPanel {
 public:
  static constexpr const char* NEW_ACHIEVEMENT = "New Achievement";
  static constexpr const char* DELETE_QUESTION = "Completely delete Achievement?";

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  void commit() override;
  void cleanup() override;

  void fetchAchievements();
  // The game's achievements by name, letters compared without case.
  static void sortAchievements();
  // The picker holds the game's achievements, then "New Achievement"; the block's own is chosen.
  void populateAchievements();
  void setAchievement();
  void editAchievement();
  void confirmDelete();
  void deleteAchievement();

  std::shared_ptr<com::corvix::components::ComboBox> achievementPicker;
  std::shared_ptr<com::corvix::components::ComboBox> themePicker;
  std::shared_ptr<com::corvix::components::PushButton> editBtn;
  std::shared_ptr<com::corvix::components::PushButton> deleteBtn;
  std::shared_ptr<platform::display::Sprite> modalBg;
  // The last edit window opened; it stays set after the window closes.
  std::shared_ptr<AchievementEditWindow> editWin;
  std::shared_ptr<ConfirmWindow> confirmPop;
  std::shared_ptr<edits::Request> fetchClient;
  std::shared_ptr<edits::Request> deleteClient;

 private:
  void fetchHandler(server::RESTClientEvent& event);
  void fetchFail();
  void fetchDone();
  void deleteHandler();
  void deleteFail();
  void deleteDone();
  void onAchievementCreate(platform::events::Event& event);
  void onAchievementUpdate();
  void onAchievementClose();
  void openEditWin(const platform::Dynamic& record);
  void closeEditWin();
  void addModalBG();
  void hideModal();
  // Empties the picker and its choice.
  void emptyPicker();
  void enableButtons(bool enabled);
  // The block's achievement id, 0 for none.
  std::int32_t blockAid() const;
  void setBlockAid(std::int32_t aid);
  // The block's achievement given to it again, so the window shows what the list now says of it.
  void refreshBlockAid();

  HudPreview preview_;
  platform::events::Subscriptions editWinListeners_;
  platform::events::Subscription confirmed_;
  platform::events::Subscription picked_;
};

}  // namespace ui::nodeproperties
