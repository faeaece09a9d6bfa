#pragma once
// The panels of the game-flow blocks: Load Level picks a level (one of the three relative choices or a level of
// the running game) and writes it when the host commits; Pause carries its run-while-paused flag and Open URL
// its address, both written at every edit.
#include <cstdint>
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class NextLevelProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t RESTART_ID = -1;
  static constexpr std::int32_t NEXT_ID = -2;
  static constexpr std::int32_t PREVIOUS_ID = -3;
  static constexpr const char* RESTART_LABEL = "Restart Current";
  static constexpr const char* NEXT_LEVEL = "Next Level";
  static constexpr const char* PREVIOUS_LEVEL = "Previous Level";

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class PauseProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class LinkProperties : public forms::FormPanel {
 public:
  // What the address field shows for a block without an address.
  static constexpr const char* NO_URL = "Target URL";

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
