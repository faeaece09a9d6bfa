#pragma once
// The panels of the mobile-service blocks: the Ad block's network ids, banner position and test-ads flag,
// which every Ad block of the game shares, and the game-centre block's leaderboard id. Both are plain forms:
// nothing reaches the block until the host commits. Only the game's author edits the ad settings: anyone
// else gets the base panel.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class AdProperties : public forms::FormPanel {
 public:
  static constexpr const char* TOP = "TOP";
  static constexpr const char* BOTTOM = "BOTTOM";
  static constexpr int FIELD_W = 260, FIELD_H = 32;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  // The Ad panel for the game's author (the signed-in user's id is the world's author id), else the base one.
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  // A position none of the list's gives the bottom one.
  void commit() override;
};

class GameCenterProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
