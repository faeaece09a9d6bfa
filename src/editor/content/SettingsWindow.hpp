#pragma once
// The game's settings window, opened by the toolbar's Settings button: 331 x 370, titled "Game Settings". A
// basic and an advanced column of controls slide under one clipped area; each control writes through to the
// running game at once, and OK sends the saved properties that changed in one "game/update". In a team game
// the form waits for the version check, and for the reload of a stale game.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/shell/EditorSession.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class CheckBox;
class ComboBox;
class HBox;
class HUISlider;
class InputText;
class NumericStepper;
class VBox;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace server {
class RESTClientEvent;
}

namespace ui {

class CustomButton;

class SettingsWindow : public PopUp {
 public:
  static constexpr double WINDOW_WIDTH = 331;
  static constexpr double WINDOW_HEIGHT = 370;
  static constexpr std::int32_t MAX_GRID_WIDE = 48;
  static constexpr std::int32_t MAX_GRID_TALL = 32;
  static constexpr double MAX_GRAVITY = 100000;
  // Where the columns go to show the advanced one: a column's width and the gap between them.
  static constexpr double ADVANCED_X = -364;

  // A privacy choice: its label, the ordinal the game keeps and sends, and its tip.
  struct Privacy {
    const char* label;
    std::int32_t ordinal;
    const char* tip;
  };
  // By ordinal, the order the picker lists them in.
  static const std::array<Privacy, 4> privacySettings;
  // The editor themes offered.
  static const std::array<const char*, 3> themes;

  static std::shared_ptr<SettingsWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
      std::shared_ptr<EditorSession> session = EditorSession::current());
  explicit SettingsWindow(std::shared_ptr<EditorSession> session);  // use create()

  // A team game's version answer: the form, or first the reload of a stale game.
  void onLoadVersionCheckComplete(platform::events::Event& event);
  void onWorldDataReload(platform::events::Event& event);
  void populate();
  // The form is built (at once, or after a team game's version check).
  bool populated() const { return static_cast<bool>(gameName); }

  void toggleSettings();
  void handleTeamSelect();
  void handleSkinSelect();
  void updatePrivacyTip();
  // "Invalid", traced, for an ordinal none of the choices has.
  static std::string privacyLabelFromOrd(std::int32_t ordinal);
  void handlePrivacySelect();
  void updateGravity();
  void updateDrag();
  void updateMaxPlayers();
  void updateSize();
  void updateName();
  void updateProfiler();

  // OK and the frame's close control: the name into the world, the view resized, the changes saved, then
  // closed (on the save's success when there is one to send).
  void onClose(platform::events::Event& event) override;
  void confirm();
  // The save failed (the alert is up): the changes stay marked, and OK may send them again.
  void failHandler(server::RESTClientEvent& event);

  std::shared_ptr<com::corvix::components::InputText> gameName;
  std::shared_ptr<com::corvix::components::HUISlider> gameWidth;
  std::shared_ptr<com::corvix::components::HUISlider> gameHeight;
  std::shared_ptr<com::corvix::components::CheckBox> showProfiler;
  std::shared_ptr<com::corvix::components::NumericStepper> gravityY;
  std::shared_ptr<com::corvix::components::NumericStepper> drag;
  std::shared_ptr<com::corvix::components::NumericStepper> maxPlayers;
  std::shared_ptr<com::corvix::components::ComboBox> devTeamPicker;  // the author's only
  std::shared_ptr<com::corvix::components::ComboBox> teamDisabledBox;  // a user without the right's
  std::shared_ptr<com::corvix::components::ComboBox> skinPicker;
  std::shared_ptr<com::corvix::components::ComboBox> privacyPicker;
  std::shared_ptr<com::corvix::components::HBox> columns;
  bool showingAdvanced = false;
  std::shared_ptr<CustomButton> toggleBtn;
  std::shared_ptr<CustomButton> cancelBtn;
  std::shared_ptr<CustomButton> okBtn;
  bool dirty = false;
  bool sizeDirty = false;
  bool closing = false;
  // The save in flight, kept until its reply.
  std::shared_ptr<edits::Request> saveRequest;

  const std::shared_ptr<EditorSession> session;

 private:
  void buildAdvanced(const std::shared_ptr<com::corvix::components::VBox>& column);
  void buildTeamRow(const std::shared_ptr<com::corvix::components::VBox>& column,
                    const std::shared_ptr<com::corvix::components::HBox>& row);
  void saveSucceeded();

  platform::events::Subscription worldWait_;  // the version check or the reload waited for
};

}  // namespace ui
