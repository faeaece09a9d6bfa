#pragma once
// The panels of the timing and view triggers: Timer (the delay, and a repeat count hidden while "Repeat
// Forever" is ticked), Once ("Reset on level start", only for a class that persists between levels), In View
// (the view buffer) and Shake (no settings of its own). Timer and In View write at once, Once at the commit.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class TimerProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 140;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class OnceProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  // With the box, for a class that persists; without, for one that does not.
  static const forms::Table& form();
  static const forms::Table& bareForm();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class InViewProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ShakeProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
