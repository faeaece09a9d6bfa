#pragma once
// The Leaderboard block's panel: the order of the scores, the colour theme, a see-through background and the
// scores per page of the game's one leaderboard window, which it shows over the level while open outside live
// play (every change at once, the window dragged to its place); and, after a confirmation, the deletion of
// every score of the game's leaderboard.
#include <memory>

#include "editor/forms/FormPanel.hpp"
#include "editor/panels/HudPreview.hpp"

namespace com::corvix::components {
class CheckBox;
class ComboBox;
class NumericStepper;
class PushButton;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace ui {
class ConfirmWindow;
}

namespace ui::nodeproperties {

class LeaderboardProperties : public forms::FormPanel {
 public:
  static constexpr const char* RESET_QUESTION = "Delete ALL scores from leaderboard?";

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  void commit() override;
  void cleanup() override;

  // "Reset All Scores": the confirmation beside the button (an open one goes first).
  void confirmReset();
  // Its "Delete": the reset request; the button waits for the reply.
  void resetScores();
  void resetDone();

  std::shared_ptr<com::corvix::components::CheckBox> reverse;
  std::shared_ptr<com::corvix::components::CheckBox> fade;
  std::shared_ptr<com::corvix::components::ComboBox> themePicker;
  std::shared_ptr<com::corvix::components::PushButton> resetButton;
  std::shared_ptr<com::corvix::components::NumericStepper> pageStepper;
  // The last confirmation opened, while it is there. It holds the panel: a reset confirmed after the pop-up
  // closed is still sent.
  std::weak_ptr<ConfirmWindow> confirmPop;
  // The reset on its way, until its reply.
  std::shared_ptr<edits::Request> resetClient;

 private:
  HudPreview preview_;
};

}  // namespace ui::nodeproperties
