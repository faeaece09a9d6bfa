#pragma once
// The panels of the text blocks: Text (its start text, written at commit), Text Case (the case mode) and Text
// Compare (the stored text A, written at commit, and the comparison, written at once).
#include <memory>
#include <string>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class TextBlockProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  // The area's text becomes the start text, also when unchanged: that redraws the block's status.
  void commit() override;

  // The area could not show the block's text: the text is kept unless the area was edited.
  bool unshown = false;
  std::string shown;
};

class TextCaseProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class TextCompareProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
