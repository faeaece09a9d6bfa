#pragma once
// The panels of the small logic blocks: Logic Gate (six toggle buttons, one down), Filter (comparison and
// value), Router (routing mode and number of routes), Repeater (count), Random (bounds) and Function.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class GateProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 320;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class FilterProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class RouterProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class RepeaterProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class RandomProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class FunctionProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
