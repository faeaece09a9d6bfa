#pragma once
// The panels of the list blocks: Text List and Number List edit the start list (an item added below the
// selected row, the selected row removed), handed to the block only when the host commits; List Each edits the
// delay between the items it sends; List Modify and List Order the operation and whether the list is copied
// first (and whether texts sort as numbers), written at every click.
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/forms/FormPanel.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "widgets/components/VBox.hpp"

namespace com::corvix::components {
class InputText;
class List;
class NumericStepper;
class PushButton;
}  // namespace com::corvix::components

namespace ui::nodeproperties {

// The start-list editor of the two list panels: the list, below it the entry (a text field, or a stepper for
// numbers) with "Add", then "Remove Selected Item". The list holds a copy of the block's items.
class ListEditorRow : public com::corvix::components::VBox {
 public:
  // The width of the list and of the remove button.
  static constexpr std::int32_t INPUT_W = 220;
  static constexpr std::int32_t LIST_H = 200;

  static std::shared_ptr<ListEditorRow> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               bool texts);
  explicit ListEditorRow(bool texts);  // use create()

  // Shows these items (copied), the first row selected.
  void setItems(const platform::Dynamic::List& items);
  // The entry's value below the selected row (at the top with none), then selected and the entry cleared.
  void pushItem(platform::events::Event& event);
  // Removes the selected row; with none selected nothing happens.
  void remove(platform::events::Event& event);
  const platform::Dynamic::ListPtr& items() const;
  // "items:3 selected:0 entry:abc entryBox:x,y,w,h list:… add:… remove:…" (boxes on the stage, "-" off it).
  std::string describe() const;

  const bool texts;
  std::shared_ptr<com::corvix::components::List> defaultList;
  std::shared_ptr<com::corvix::components::InputText> textValue;
  std::shared_ptr<com::corvix::components::NumericStepper> numberValue;
  std::shared_ptr<com::corvix::components::PushButton> addItem;
  std::shared_ptr<com::corvix::components::PushButton> removeItem;
  // The list grew or shrank: the panel's host lays itself out again.
  std::function<void()> onResized;

 protected:
  void addChildren() override;

 private:
  void relayout();
};

class TextListProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class NumberListProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ListEachProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ListModifyProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ListOrderProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
