#pragma once
// The panels of blocks that name a shared value by a tag "name:Kind": a picker of the registered names, ending
// in "Add New Name", which opens the "New Name" pop-up. A picked name takes effect at once (the links that do
// not fit its kind go first); the commit applies the choice once more. `NamedValues` holds what the kinds of
// named values differ in; the Global block's panel is one of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/forms/FormPanel.hpp"
#include "logic/TaggedValue.hpp"

namespace com::corvix::components {
class ComboBox;
}

namespace ui::nodeproperties {

class NewNameWindow;

struct NamedValues {
  std::string helpKey;
  std::string defaultLabel;     // the picker's label while nothing is chosen
  std::string initialName;      // the new name's first text
  std::string unknownAtSelect;  // traced before a picked name that has no tag
  std::string addTrace;         // traced before a new tag
  std::string commitTrace;      // the commit's first line
  // "Add New Name" still chosen at commit on a block without a tag: it gets the empty tag, or is left alone.
  bool blankUntagged = true;
  std::string untaggedTrace;
  // The registered tags the block may choose from, in the registry's order.
  std::function<std::vector<std::string>(const logic::Node&)> allTags;
  std::function<logic::tagged::Tuple(const std::string&)> parseTuple;
  // The first tag of that name the block may choose; none when there is none.
  std::function<std::optional<std::string>(const logic::Node&, const std::string&)> tagOf;
  std::function<void(logic::Node&, std::int32_t)> invalidateLinks;
};

class NamedValueProperties : public forms::FormPanel {
 public:
  static constexpr const char* NEW_LABEL = "Add New Name";

  NamedValueProperties(const logic::NodePtr& node, const forms::Table& table, const NamedValues& values);
  // "Name:" and the picker, for blocks of class B.
  template <class B>
  static forms::Table form(const NamedValues& values) {
    return forms::Form<B>(values.helpKey).caption("Name:").custom("tagText", pickerRow()).table();
  }

  // The picker's choice: "Add New Name" opens the pop-up, a name gives the block that name's tag.
  void tagSelectHandler();
  // A new pop-up; one still open goes first.
  void showNewNameWindow();
  // The pop-up's name and kind as the block's new tag, on top of the picker and chosen there.
  void addNameHandler(NewNameWindow& window);
  void commit() override;
  void cleanup() override;

  std::shared_ptr<com::corvix::components::ComboBox> tagText;
  std::shared_ptr<NewNameWindow> newNameWindow;
  const NamedValues& values;

 private:
  static forms::CustomRow pickerRow();
  void fill();
  std::string chosen() const;
};

class GlobalProperties : public NamedValueProperties {
 public:
  GlobalProperties(const logic::NodePtr& node, const forms::Table& table) : NamedValueProperties(node, table, values()) {}
  static const NamedValues& values();
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
