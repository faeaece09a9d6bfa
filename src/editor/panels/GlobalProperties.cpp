/*
 * Lets a block take its tag from a picker of registered names or from a pop-up for a new one. The
 * picker row creates the list and fills it with the names parsed from the tags; a selection then
 * leads to tagSelectHandler, which either retags the block or opens the pop-up, whose callback
 * ends in addNameHandler. The commit looks the chosen name up again and sets its tag. What differs
 * between kinds of named values comes in through the NamedValues functions, and the Global set at
 * the end supplies them from Global's registry.
 */
#include "editor/panels/GlobalProperties.hpp"

#include <utility>

#include "editor/panels/NewNameWindow.hpp"
#include "logic/logic/Global.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using logic::logic::Global;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace global_properties {
// Keeps a missing tag apart from an empty one in the trace: the first reads "null", the second as
// nothing.
std::string shownTag(const std::optional<std::string>& tag) { return tag ? *tag : std::string("null"); }
}  // namespace global_properties

// The panel keeps a reference to the NamedValues, not a copy, so the object passed in must outlive
// it; a function-local static does.
NamedValueProperties::NamedValueProperties(const logic::NodePtr& node_, const forms::Table& table_,
                                           const NamedValues& values_)
    : FormPanel(node_, table_), values(values_) {}

// The row is built for a table before a panel exists, so its functions receive the panel as an
// argument. They cast it to NamedValueProperties unchecked: the row may be used in panels of this
// class alone.
forms::CustomRow NamedValueProperties::pickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) {
    auto& self = static_cast<NamedValueProperties&>(panel);
    // The list starts without items; fill adds them when the row is populated. The panel keeps the
    // picker in tagText because the handlers and the commit work on it outside the row.
    self.tagText = ComboBox::create(self.vBox, 0, 0, self.values.defaultLabel, nullptr, 200, 32);
    // The panel owns the picker and the picker's listener refers back to the panel, so a strong
    // pointer here would keep both alive. shared_from_this also requires that a shared_ptr already
    // owns the panel when the row is created.
    const std::weak_ptr<NamedValueProperties> weakSelf =
        std::static_pointer_cast<NamedValueProperties>(self.shared_from_this());
    self.tagText->addEventListener(Event::SELECT, Listener([weakSelf](Event&) {
                                     if (const auto panel = weakSelf.lock()) panel->tagSelectHandler();
                                   }));
    return self.tagText;
  };
  row.populate = [](forms::FormPanel& panel, com::corvix::components::Component&) {
    static_cast<NamedValueProperties&>(panel).fill();
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    const auto item = static_cast<const ComboBox&>(widget).get_selectedItem();
    return item.isNull() ? std::string("none") : item.toText();
  };
  return row;
}

// Items show the bare name, while the block's own choice is found by comparing the whole tag. With
// the block on "a:K", the tag "a:K" adds the item "a" and makes it the one shown.
void NamedValueProperties::fill() {
  const auto block = node.lock();
  if (!block || !tagText) return;
  std::vector<std::string> tags = values.allTags(*block);
  // The label passes through parseTuple like a tag, so parseTuple must return it unchanged as the
  // name: the handlers recognise the entry by comparing the item with NEW_LABEL.
  tags.emplace_back(NEW_LABEL);
  const auto& own = block->get_tag();
  std::optional<std::string> shown;
  for (const auto& tag : tags) {
    // The limit counts the bytes of the whole tag, kind included. If the block's own tag is left
    // out here, the picker opens with nothing chosen.
    if (tag.size() > forms::kMaxFieldText) {
      TRACE("ERROR: a tag of " + std::to_string(tag.size()) + " bytes is more than the name picker shows; it is left out");
      continue;
    }
    const auto tuple = values.parseTuple(tag);
    TRACE("[+] add tag:" + tag + " name:" + tuple.name + " type:" + std::to_string(tuple.type));
    tagText->addItem(Dynamic(tuple.name));
    if (own && *own == tag) shown = tuple.name;
  }
  if (!shown) return;
  tagText->set_selectedItem(Dynamic(*shown));
  tagText->setLabelButtonLabel(*shown);
}

// An empty result can mean no picker, no choice or an empty name; callers that must tell these
// apart test the selection themselves.
std::string NamedValueProperties::chosen() const {
  const auto item = tagText ? tagText->get_selectedItem() : Dynamic();
  return item.isNull() ? std::string() : item.toText();
}

// The new-name entry is handled before the block is looked at, as it has no tag to find. For a
// name, the links are dropped first and the tag set last; an unknown name changes nothing.
void NamedValueProperties::tagSelectHandler() {
  if (!tagText || tagText->get_selectedItem().isNull()) return;
  const std::string item = chosen();
  if (item == NEW_LABEL) {
    showNewNameWindow();
    return;
  }
  const auto block = node.lock();
  if (!block || block->get_cleaned()) return;
  const auto tag = values.tagOf(*block, item);
  if (!tag) {
    TRACE(values.unknownAtSelect + item);
    return;
  }
  TRACE("Selected tuple:" + *tag);
  values.invalidateLinks(*block, values.parseTuple(*tag).type);
  block->set_tag(*tag);
}

void NamedValueProperties::showNewNameWindow() {
  // A second choice of "Add New Name" replaces the pop-up rather than leaving one behind with no owner.
  if (newNameWindow) newNameWindow->close();
  const std::weak_ptr<NamedValueProperties> weakSelf =
      std::static_pointer_cast<NamedValueProperties>(shared_from_this());
  newNameWindow = NewNameWindow::open(values.initialName, [weakSelf](NewNameWindow& window) {
    const auto panel = weakSelf.lock();
    if (!panel) return;
    panel->addNameHandler(window);
    // The pointer is cleared only if it still holds the window that called back. Otherwise a late
    // call from a replaced pop-up would drop its successor.
    if (panel->newNameWindow.get() == &window) panel->newNameWindow = nullptr;
  });
}

// Inserting the name at index 0 leaves "Add New Name" at the end, and selecting it makes the later
// commit look up this name rather than the new-name entry.
void NamedValueProperties::addNameHandler(NewNameWindow& window) {
  const auto tag = window.tag();
  if (!tag) {
    TRACE(std::string("\"") + NEW_LABEL + "\" is the picker's own entry, not a name; nothing is added");
    return;
  }
  const auto block = node.lock();
  if (!block || block->get_cleaned() || !tagText) return;
  TRACE(values.addTrace + *tag);
  // The links go while the block still has its old kind: the tag retypes it.
  values.invalidateLinks(*block, values.parseTuple(*tag).type);
  block->set_tag(*tag);
  const std::string name = window.name();
  tagText->addItemAt(Dynamic(name), 0);
  tagText->set_selectedItem(Dynamic(name));
}

void NamedValueProperties::commit() {
  const auto block = node.lock();
  if (!block || block->get_cleaned()) return;
  TRACE(values.commitTrace);
  // Kept apart from newTag, since chosen() gives an empty string for no choice as well; without a
  // choice the lookup below is skipped and the block keeps its tag.
  const bool any = tagText && !tagText->get_selectedItem().isNull();
  const std::string newTag = chosen();
  const auto& own = block->get_tag();
  TRACE("newTag:" + newTag + " node tag:" + global_properties::shownTag(own));
  if (newTag == NEW_LABEL) {
    // A block that already has a non-empty tag keeps it when the new-name entry is still selected.
    // One with no tag or an empty one gets the empty tag, but only where blankUntagged is set.
    if ((!own || own->empty()) && values.blankUntagged) {
      TRACE(values.untaggedTrace);
      block->set_tag(std::string());
    } else {
      TRACE(own && !own->empty() ? std::string("(new label) leave alone") : values.untaggedTrace);
    }
    return;
  }
  const auto tag = any ? values.tagOf(*block, newTag) : std::nullopt;
  if (!tag) {
    TRACE("Error! unable to find type for tag:" + (any ? newTag : std::string("null")));
    return;
  }
  TRACE("Selected tuple:" + *tag);
  block->set_tag(*tag);
}

// Works on widgets alone, so it does not depend on the block still existing.
void NamedValueProperties::cleanup() {
  FormPanel::cleanup();
  if (tagText) tagText->removeList();
  if (newNameWindow) newNameWindow->close();
  newNameWindow = nullptr;
}

// Static because panels hold a reference to it. The designated initialisers must stay in the order
// in which NamedValues declares its members, or this does not compile.
const NamedValues& GlobalProperties::values() {
  static const NamedValues values{
      .helpKey = "Global",
      .defaultLabel = "Global Name",
      .initialName = "Global Value 1",
      .unknownAtSelect = "Error! unable to find typre for tag:",
      .addTrace = "Add new global:",
      .commitTrace = "**** Commit global ****",
      .blankUntagged = true,
      .untaggedTrace = "(new label) set tag to blank",
      .allTags = [](const logic::Node&) { return Global::allTags(); },
      .parseTuple = &Global::parseTuple,
      .tagOf = [](const logic::Node&, const std::string& name) -> std::optional<std::string> {
        // Walks the registry in order and stops at the first match: for "b" among "a:K" and "b:K",
        // the first tag is passed over and "b:K" returned.
        for (const auto& tag : Global::allTags())
          if (Global::parseTuple(tag).name == name) return tag;
        return std::nullopt;
      },
      .invalidateLinks = [](logic::Node& block, std::int32_t kind) {
        // The hook receives a plain Node, so the cast is checked; a block of another type keeps
        // its links.
        if (auto* global = dynamic_cast<Global*>(&block)) global->invalidateLinks(kind);
      }};
  return values;
}

const forms::Table& GlobalProperties::form() {
  static const forms::Table table = NamedValueProperties::form<Global>(values());
  return table;
}

std::shared_ptr<PropertyLayout> GlobalProperties::create(const logic::NodePtr& node) {
  return make<GlobalProperties>(node, form());
}

}  // namespace ui::nodeproperties
