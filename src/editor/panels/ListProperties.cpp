/*
 * Describes the panels of the list blocks as tables of rows, and builds the list editor that the
 * Text List and Number List panels embed. Each form() makes its table once and create() hands it
 * to make() together with the node. The editor works on a copy: the block's start list goes in at
 * populate, Add and Remove change the copy alone, and commit hands the result back. The other
 * three panels need no widget code, since their rows are bound directly to the block's fields or
 * accessors.
 */
#include "editor/panels/ListProperties.hpp"

#include <string>

#include "logic/data/ListBlock.hpp"
#include "logic/data/ListEach.hpp"
#include "logic/data/ListModify.hpp"
#include "logic/data/ListOrder.hpp"
#include "logic/data/NumberList.hpp"
#include "logic/data/TextList.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"

namespace ui::nodeproperties {

using com::corvix::components::Component;
using com::corvix::components::HBox;
using com::corvix::components::InputText;
using com::corvix::components::List;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using forms::Write;
using platform::Dynamic;
using platform::events::Listener;

namespace list_properties {

constexpr std::int32_t kEntryW = 116, kEntryH = 32, kAddW = 100, kButtonH = 32;
// The number entry shows up to four decimals.
constexpr std::int32_t kEntryDecimals = 4;

// An empty box becomes "-", so that in the line describe() builds each label is still followed by
// a value.
std::string boxOnStage(const platform::display::DisplayObject* object) {
  const std::string box = forms::stageBox(object);
  return box.empty() ? "-" : box;
}

// The list editor as a row of a panel's table: the block's start list in, and at commit the editor's items out
// as the block's new start list.
template <class B>
forms::CustomRow editorRow(bool texts) {
  // The hooks keep no panel or block of their own: each gets the panel from its caller and finds
  // the block through the node, so one static table can serve every panel of the kind. B and texts
  // must agree, TextList with true and NumberList with false, because texts decides whether Add
  // makes a text or a number.
  forms::CustomRow row;
  row.create = [texts](forms::FormPanel& panel, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    auto editor = ListEditorRow::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()),
                                        texts);
    // The callback is stored in the editor, which sits inside the panel. A weak pointer keeps it
    // from holding the panel alive, and a resize after the panel is gone does nothing.
    const std::weak_ptr<PropertyLayout> weakPanel = std::static_pointer_cast<PropertyLayout>(panel.shared_from_this());
    editor->onResized = [weakPanel] {
      if (const auto p = weakPanel.lock()) p->requestResize();
    };
    return editor;
  };
  row.populate = [](forms::FormPanel& panel, Component& widget) {
    // The cast gives null when the node is gone or is not a B, and the editor then stays empty.
    // The widget is the one this row's create returned, which is what makes the static_cast valid.
    const auto block = std::dynamic_pointer_cast<B>(panel.node.lock());
    if (block) static_cast<ListEditorRow&>(widget).setItems(*block->get_startVal());
  };
  row.describe = [](const Component& widget) { return static_cast<const ListEditorRow&>(widget).describe(); };
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    const auto block = std::dynamic_pointer_cast<B>(panel.node.lock());
    if (!block || block->get_cleaned()) return;
    // The block takes the editor's items into a new array of its own, each made a text or a number, and renews
    // its status.
    block->set_startVal(Dynamic(static_cast<ListEditorRow&>(widget).items()));
  };
  return row;
}

// The copy option also renews the status the mode shows ("Copy & Remove"), whichever is written first.
template <class B>
bool copyOf(const B& block) {
  return block.copy;
}
template <class B>
void setCopy(B& block, bool value) {
  // The flag is stored before setStatus(), which gets no argument and can show the new choice only
  // once the block holds it.
  block.copy = value;
  block.setStatus();
}

}  // namespace list_properties

std::shared_ptr<ListEditorRow> ListEditorRow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                     bool texts) {
  return com::corvix::components::makeWidget<ListEditorRow>(parent, 0, 0, texts);
}

// Only the flag is set here. The children are built in addChildren(), which calls
// shared_from_this(), and that works only once a shared_ptr owns the object, so not during
// construction.
ListEditorRow::ListEditorRow(bool texts_) : texts(texts_) {}

// Builds the column from top to bottom: list, entry row, remove button. Just one of textValue and
// numberValue is created and the other stays null, so code that touches the entry has to look at
// texts first.
void ListEditorRow::addChildren() {
  using namespace list_properties;
  VBox::addChildren();
  set_spacing(10);
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  defaultList = List::create(nullptr, 0, 0, nullptr, INPUT_W, LIST_H);
  defaultList->maxHeight = LIST_H;
  defaultList->set_autoHideScrollBar(true);
  addChild(defaultList);

  auto entryRow = HBox::create();
  if (texts) {
    textValue = InputText::create(nullptr, 0, 0, "");
    textValue->setSize(kEntryW, kEntryH);
    // Multiline, so that one text item can hold line breaks.
    textValue->get_textField()->set_multiline(true);
    entryRow->addChild(textValue);
  } else {
    numberValue = NumericStepper::create();
    numberValue->setSize(kEntryW, kEntryH);
    numberValue->set_labelPrecision(kEntryDecimals);
    entryRow->addChild(numberValue);
  }
  // Made with entryRow as its parent, so it needs no addChild, unlike the widgets made with a null
  // parent.
  addItem = PushButton::create(entryRow, 0, 0, "Add", Listener::method(this, &ListEditorRow::pushItem), kAddW, kButtonH);
  entryRow->drawNow();
  addChild(entryRow);
  removeItem = PushButton::create(nullptr, 0, 0, "Remove Selected Item", Listener::method(this, &ListEditorRow::remove),
                                  INPUT_W, kButtonH);
  addChild(removeItem);
  drawNow();
}

// Hands out the list's own pointer, not a copy of the items. The commit in editorRow can pass it
// on because the block builds a separate array from it.
const Dynamic::ListPtr& ListEditorRow::items() const { return defaultList->get_items(); }

// The copy made here keeps Add and Remove from changing the block's start list before the commit.
// With the first row selected, an item added straight after opening goes in as the second row.
void ListEditorRow::setItems(const Dynamic::List& items) {
  defaultList->set_items(Dynamic::makeList(items));
  defaultList->set_selectedIndex(0);
  defaultList->scrollToSelection();
  relayout();
}

// Draws the list before the column, whose height depends on it, and compares the column's height
// before and after. The host is asked to lay out again only when that height differs, so an edit
// that leaves it alone costs the host nothing. onResized may be unset.
void ListEditorRow::relayout() {
  const double before = get_height();
  defaultList->drawNow();
  drawNow();
  if (get_height() != before && onResized) onResized();
}

// With [a, b] and row 0 selected, adding x inserts at index 1 and gives [a, x, b]. As x is then
// selected, adding y next gives [a, x, y, b], so items typed one after another keep their order.
// With nothing selected the index is -1 and the item goes in at 0.
void ListEditorRow::pushItem(platform::events::Event&) {
  TRACE("ADD ITEM");
  const Dynamic value = texts ? Dynamic(textValue->get_text()) : Dynamic(numberValue->get_value());
  defaultList->addItemAt(value, defaultList->get_selectedIndex() + 1);
  // The first equal row, which is the new one unless an equal item stands above it.
  defaultList->set_selectedItem(value);
  defaultList->scrollToSelection();
  if (texts)
    textValue->set_text("");
  else
    numberValue->set_value(0);
  relayout();
}

void ListEditorRow::remove(platform::events::Event&) {
  // With no row selected the list is unchanged, so relayout() finds the same height and does not
  // call the host.
  defaultList->removeItemAt(defaultList->get_selectedIndex());
  relayout();
}

// Reads only the entry widget that texts says exists. A text entry is clipped with a limit of 200,
// which keeps a long item from swamping the line.
std::string ListEditorRow::describe() const {
  using list_properties::boxOnStage;
  const std::string entry = texts ? platform::system::traceClip(textValue->get_text(), 200)
                                  : platform::system::num::numberToString(numberValue->get_value());
  // The cast gives both branches a common pointer type, as InputText and NumericStepper pointers
  // do not convert to each other.
  const Component* entryWidget = texts ? static_cast<const Component*>(textValue.get()) : numberValue.get();
  return "items:" + std::to_string(defaultList->itemCount()) + " selected:" + std::to_string(defaultList->get_selectedIndex()) +
         " entry:" + entry + " entryBox:" + boxOnStage(entryWidget) + " list:" + boxOnStage(defaultList.get()) +
         " add:" + boxOnStage(addItem.get()) + " remove:" + boxOnStage(removeItem.get());
}

// The table is a function-local static, built at the first call, so the reference stays valid for
// each panel made from it.
const forms::Table& TextListProperties::form() {
  static const forms::Table table = forms::Form<logic::data::TextList>("TextList")
                                        .caption("List:")
                                        .custom("defaultList", list_properties::editorRow<logic::data::TextList>(true))
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> TextListProperties::create(const logic::NodePtr& node) {
  return make<TextListProperties>(node, form());
}

const forms::Table& NumberListProperties::form() {
  static const forms::Table table = forms::Form<logic::data::NumberList>("NumberList")
                                        .caption("List:")
                                        .custom("defaultList", list_properties::editorRow<logic::data::NumberList>(false))
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> NumberListProperties::create(const logic::NodePtr& node) {
  return make<NumberListProperties>(node, form());
}

// The delay counts tenths of a second, so 25 means 2.5 seconds. Zero is the lowest value and there
// is no upper bound.
const forms::Table& ListEachProperties::form() {
  using logic::data::ListEach;
  static const forms::Table table = forms::Form<ListEach>("ListEach")
                                        .caption("Delay (1/10th of a second):", 145, 18)
                                        .stepper("delay", 1, Write::both)
                                        .member(&ListEach::delay)
                                        .bounds(0.0, std::nullopt)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> ListEachProperties::create(const logic::NodePtr& node) {
  return make<ListEachProperties>(node, form());
}

// Each radio option pairs its label with a widget name and the mode code the block stores. The
// copy box goes through setCopy() rather than straight to the member, because the block's status
// has to follow it.
const forms::Table& ListModifyProperties::form() {
  using logic::data::ListModify;
  // One update for every click: the copy choice, then the selected operation (none selected writes none).
  static const forms::Table table =
      forms::Form<ListModify>("ListModify")
          .radio({{"Insert into list", "insert", ListModify::MODIFY_INSERT},
                  {"Remove from list", "remove", ListModify::MODIFY_REMOVE},
                  {"Replace item in list", "replace", ListModify::MODIFY_REPLACE}})
          .accessors(&ListModify::get_mode, &ListModify::set_mode)
          .noneKeeps()
          .write(Write::both)
          .check("copy", "Copy before modifying")
          .accessors(&list_properties::copyOf<ListModify>, &list_properties::setCopy<ListModify>)
          .write(Write::both)
          .together()
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ListModifyProperties::create(const logic::NodePtr& node) {
  return make<ListModifyProperties>(node, form());
}

// onlyWhile("sort") refers to the radio option by its widget name, so renaming that option means
// changing both places. The numeric box is bound straight to numSort, while copy needs its setter
// to renew the status.
const forms::Table& ListOrderProperties::form() {
  using logic::data::ListOrder;
  // "Sort text as numbers" means something only for Sort: another operation unticks it after the click has
  // written it, so the block's numSort follows at the next click or at the commit.
  static const forms::Table table =
      forms::Form<ListOrder>("ListOrder")
          .radio({{"Sort List", "sort", ListOrder::ORDER_SORT},
                  {"Reverse List", "reverse", ListOrder::ORDER_REVERSE},
                  {"Shuffle List", "shuffle", ListOrder::ORDER_SHUFFLE}})
          .accessors(&ListOrder::get_mode, &ListOrder::set_mode)
          .noneKeeps()
          .write(Write::both)
          .check("copy", "Copy before modifying")
          .accessors(&list_properties::copyOf<ListOrder>, &list_properties::setCopy<ListOrder>)
          .write(Write::both)
          .check("numeric", "Sort text as numbers")
          .member(&ListOrder::numSort)
          .write(Write::both)
          .onlyWhile("sort")
          .together()
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ListOrderProperties::create(const logic::NodePtr& node) {
  return make<ListOrderProperties>(node, form());
}

}  // namespace ui::nodeproperties
