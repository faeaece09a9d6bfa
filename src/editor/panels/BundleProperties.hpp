#pragma once
// The panels of the bundle blocks: the bundle (its name, its place in the palette, a way into it) and the
// blocks inside it that serve its input and output ports (the port's label and the kind of value it carries).
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class NodeGroupProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  // "Open Bundle": the typed name first, then the bundle's inside, and the pop-up goes.
  void onOpenClick();
};

class NodeGroupInputProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class NodeGroupOutputProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
