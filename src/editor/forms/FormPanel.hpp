#pragma once
// The settings panel of a table of rows (Form.hpp): builds each row into the frame's column, reads each value
// from the block once after the widgets are made, then wires the handlers. Rows written at once write on
// every change; rows written at commit write when the host commits and their widget was changed. A value the
// row cannot show (a number beyond the stepper's reach or outside its bounds, a text too long for a field, a
// code none of the choices has) is traced, the widget opens on its default and the block keeps its value unless
// the user changes the widget.
// A value outside a slider's range is traced too, and opens on the nearest end.
//
// F12 while the panel is on the stage traces its rows: kind, field name and value, one line each, with the
// widget's box on the stage, then the host's OK and Delete boxes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/forms/Form.hpp"
#include "editor/panels/PropertyLayout.hpp"
#include "platform/events/Subscription.hpp"

namespace com::corvix::components {
class Component;
class Label;
class PushButton;
class RadioButton;
}  // namespace com::corvix::components

namespace ui::forms {

// Texts longer than this (bytes) are not put in a field: the field opens empty and the block keeps its text.
inline constexpr std::size_t kMaxFieldText = 4096;
// The key that traces the open panel's rows.
inline constexpr std::int32_t kRowsKey = 123;  // F12

// "x,y,w,h" of the object's box on the stage, rounded; empty off the stage.
std::string stageBox(const platform::display::DisplayObject* object);

class FormPanel : public nodeproperties::PropertyLayout {
 public:
  // The panel of the table for the block; the table outlives every panel of it (a static of the panel's file).
  static std::shared_ptr<FormPanel> create(const logic::NodePtr& node, const Table& table) {
    return make<FormPanel>(node, table);
  }
  // The panel class P (a FormPanel) of the table; none, traced, for a block of another class.
  template <class P>
  static std::shared_ptr<P> make(const logic::NodePtr& node, const Table& table) {
    if (!accepted(node, table)) return nullptr;
    auto panel = com::corvix::components::makeWidget<P>(nullptr, 0, 0, node, table);
    panel->helpLink = table.helpKey;
    return panel;
  }
  FormPanel(const logic::NodePtr& node, const Table& table);  // use create()
  ~FormPanel() override;

  void populate() override;
  void commit() override;
  void cleanup() override;

  // The widget of the row (or radio button) with this field name; null when there is none.
  std::shared_ptr<com::corvix::components::Component> widget(const std::string& field) const;
  template <class W>
  std::shared_ptr<W> widgetAs(const std::string& field) const {
    return std::dynamic_pointer_cast<W>(widget(field));
  }
  // One per row (each radio button one of its own), top to bottom: what a driver of the panel needs to find
  // and read the row's widget.
  struct RowState {
    std::string kind;
    std::string field;    // "-" for captions
    std::string caption;  // a caption's text, a check box's, radio or push button's label, a choice's default label
    std::string value;
    bool enabled = true;
    bool visible = true;  // the widget and every container up to the panel shown
    std::shared_ptr<com::corvix::components::Component> widget;
  };
  std::vector<RowState> rowStates() const;
  // Writes the row with this field name into the block now, as its own change would (for hooks).
  void writeNow(const std::string& field);
  // "row: kind:stepper field:stepper value:4.25", one line per row (captions: their text as value).
  std::vector<std::string> describeRows() const;
  void traceRows() const;

  const Table& table;

 protected:
  void addChildren() override;

 private:
  static bool accepted(const logic::NodePtr& node, const Table& table);

  struct Built {
    const Row* row = nullptr;
    std::shared_ptr<com::corvix::components::Component> widget;
    // Radio buttons, or the toggle push buttons of a group drawn so.
    std::vector<std::shared_ptr<com::corvix::components::Component>> buttons;
    // The widget changed since the panel opened.
    bool touched = false;
    // The widget shows the block's value (a text or stepper row that could not opens on its default).
    bool shown = false;
    // The list position shown (choices), -1 for none.
    std::int32_t chosen = -1;
    // What the row puts in the column: the widget, or the row of a caption beside it.
    std::shared_ptr<platform::display::DisplayObject> holder;
    // The caption beside the widget (Row::lead).
    std::shared_ptr<com::corvix::components::Label> label;
    // The line this row shares with its neighbours (Row::sameLine).
    std::shared_ptr<platform::display::DisplayObjectContainer> line;
    // Button rows: their push buttons.
    std::vector<std::shared_ptr<com::corvix::components::PushButton>> pushes;
  };

  void build(Built& built);
  void read(Built& built);
  // A widget that shows another value than the block's (pulled into its bounds): traced; the block keeps its own.
  void pulledInto(Built& built, double value, double shown);
  void wire(std::size_t index);
  // Check boxes that depend on a radio button follow it.
  void enableDependents();
  void changed(std::size_t index);
  // Shows the rows shown by another row's number as that number now says; whether any changed.
  bool showRows();
  void afterWrite();
  void write(Built& built, bool atCommit);
  // Closes a colour row's picker taking no colour, and a picker row's drop-down.
  void closePickers(Built& built);
  std::string valueOf(const Built& built) const;
  std::string where() const;
  void listenForRowsKey();

  std::vector<Built> built_;
  platform::events::Subscription rowsKey_;
  bool cleaned_ = false;
};

}  // namespace ui::forms
