/*
 * Builds the Message and Mailbox panels. Their name and route rows are plain table rows, but
 * Message adds two linked pickers, a class and an object within it, which matter only while the
 * route is "Choose objects to send to". populate() notes what the pickers show at opening,
 * update() enables or clears them as the user clicks, and commit() compares them with the opening
 * state to decide which targets to write. The Mailbox panel previews a typed name in the block's
 * status and renames the block at the commit.
 */
#include "editor/panels/MessageProperties.hpp"

#include <utility>

#include "core/EntityClass.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/components/Message.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/UI.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using com::corvix::components::InputText;
using com::corvix::components::RadioButton;
using forms::Write;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using util::Pickers;

// The blocks' names stay in this file's namespace: another panel's file in the same batch may mean another Message.
namespace message_properties {

using logic::components::Mailbox;
using logic::components::Message;
using logic::components::MessageRoute;

// A block without a name shows, and is given at the commit, the usual first one.
constexpr const char* kFirstName = "Hello";

// Only a missing name is replaced. An empty string counts as a name and is shown empty.
std::string shownName(const std::optional<std::string>& msg) { return msg ? *msg : std::string(kFirstName); }

// The status repeats the name, so both are written together.
void setName(Message& block, const std::string& text) {
  block.msg = text;
  block.set_status(text);
}

// Renamed through the block, so that its class's mailbox list finds it under the new name only.
void rename(Mailbox& block, const std::string& text) {
  // A missing name differs from any text, so an unnamed mailbox goes through updateMessage() even
  // when "Hello" is committed untouched. An unchanged name is skipped and the block is not listed
  // anew.
  if (block.msg != std::optional<std::string>(text)) block.updateMessage(text);
}

std::int32_t routeOf(const Message& block) { return static_cast<std::int32_t>(block.route); }
// The number comes back from a radio option that code() filled from a MessageRoute, so the cast
// gives a declared route.
void setRoute(Message& block, std::int32_t code) { block.route = static_cast<MessageRoute>(code); }

constexpr std::int32_t code(MessageRoute route) { return static_cast<std::int32_t>(route); }

// Gives no value when the picker is missing, when nothing is selected and when the item is not
// text. populate() and commit() compare these results, so all three cases count as the same state.
// The text is copied out because textPtr() points into the local item.
std::optional<std::string> selected(const std::shared_ptr<ComboBox>& picker) {
  if (!picker) return std::nullopt;
  const Dynamic item = picker->get_selectedItem();
  if (const std::string* text = item.textPtr()) return *text;
  return std::nullopt;
}

std::string describePicker(const Component& widget) {
  const Dynamic item = static_cast<const ComboBox&>(widget).get_selectedItem();
  return item.isNull() ? std::string("none") : item.toText();
}

// commit() closes the lists too; this hook covers a panel that is cleaned up without a commit.
void closeList(forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); }

// The picker is also kept in the panel's member, where the object row, update() and commit() find
// it. The cast to MessageProperties means this row can be used in that panel's table only.
forms::CustomRow classPickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    auto& self = static_cast<MessageProperties&>(panel);
    const auto block = std::dynamic_pointer_cast<Message>(self.node.lock());
    const std::int32_t classId = block ? block->targetClassId : 0;
    self.entityClassPicker = Pickers::buildEntityClassPicker(self.vBox, -1, classId);
    self.entityClassPicker->setSize(190, 32);
    // classId is above 0 only when the block was found, so block needs no check of its own in the
    // trace.
    if (classId > 0 && selected(self.entityClassPicker) == std::nullopt)
      TRACE("ERROR: " + block->toString() + ": targetClassId " + std::to_string(classId) +
            " is no class of the game; the picker shows \"" + Pickers::SELECT_TYPE +
            "\" and the block keeps it unless a class is chosen");
    return self.entityClassPicker;
  };
  row.describe = &describePicker;
  row.cleanup = &closeList;
  return row;
}

// This row must come after the class row, because the object picker is built from the class picker
// that row has just stored. The builder's result may be null, so the other methods test
// entityPicker before using it.
forms::CustomRow entityPickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    auto& self = static_cast<MessageProperties&>(panel);
    const auto block = std::dynamic_pointer_cast<Message>(self.node.lock());
    self.entityPicker = Pickers::buildEntityPicker(true, self.entityClassPicker, block ? block->targetEntityId : 0);
    if (self.entityPicker) self.entityPicker->setSize(190, 32);
    return self.entityPicker;
  };
  row.describe = &describePicker;
  row.cleanup = &closeList;
  return row;
}

}  // namespace message_properties

// The order of rows matters: populate() finds the route options at index 1, right after the name,
// and the object picker needs the class picker before it. The route waits for the commit, while
// the pickers react to a click at once through update().
const forms::Table& MessageProperties::form() {
  using namespace message_properties;
  using message_properties::Message;
  using message_properties::MessageRoute;
  static const forms::Table table =
      forms::Form<Message>("Message")
          .text("labelValue", 190, 32, Write::both)
          .accessors([](const Message& m) { return shownName(m.msg); }, &setName)
          .commitUntouched()
          .radio({{"Send to myself", "myself", code(MessageRoute::SendToSelf)},
                  {"Send to last contacted object", "contacted", code(MessageRoute::SendToLastContacted)},
                  {"Send to last raycast target", "raycast", code(MessageRoute::SendToLastRaycast)},
                  {"Send to last spawned object", "lastSpawned", code(MessageRoute::SendToLastSpawned)},
                  {"Send to all spawned objects", "allSpawned", code(MessageRoute::SendToAllSpawned)},
                  {"Send to all attached objects", "attached", code(MessageRoute::SendToAttached)},
                  {"Reply to last Message", "reply", code(MessageRoute::SendReply)},
                  {"Choose objects to send to", "entities", code(MessageRoute::SendToSelected)}})
          .accessors(&routeOf, &setRoute)
          .write(Write::atCommit)
          .custom("entityClassPicker", classPickerRow())
          .custom("entityPicker", entityPickerRow())
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> MessageProperties::create(const logic::NodePtr& node) {
  // make() may give no panel, so the fixed height is set only on a real one.
  auto panel = make<MessageProperties>(node, form());
  if (panel) panel->h = HEIGHT;
  return panel;
}

// Asks the radio button and not the block, whose route still holds the old value until the commit.
bool MessageProperties::choosing() const {
  const auto entities = widgetAs<RadioButton>("entities");
  return entities && entities->get_selected();
}

void MessageProperties::populate() {
  FormPanel::populate();
  const bool on = choosing();
  if (entityClassPicker) entityClassPicker->set_enabled(on);
  if (entityPicker) entityPicker->set_enabled(on);
  // These two are the baseline for commit(), so they are taken after the form is filled and before
  // the user can change anything.
  openedClass_ = message_properties::selected(entityClassPicker);
  openedEntity_ = message_properties::selected(entityPicker);
  // After the rows' own handlers: the name is written first, as one handler would.
  const std::weak_ptr<MessageProperties> weakSelf = std::static_pointer_cast<MessageProperties>(shared_from_this());
  if (const auto name = widget("labelValue"))
    name->addEventListener(Event::CHANGE, Listener([weakSelf](Event&) {
                             if (const auto panel = weakSelf.lock()) panel->update();
                           }));
  // Index 1 is the radio row of form(); a row inserted before it would put these listeners on the
  // wrong widgets or on none.
  for (const auto& option : table.rows.at(1).options)
    if (const auto button = widget(option.field))
      button->addEventListener(platform::events::MouseEvent::CLICK, Listener([weakSelf](Event&) {
                                 if (const auto panel = weakSelf.lock()) {
                                   // Set on any click, even on the route already chosen, so that
                                   // commit() works out sendToEntity again.
                                   panel->routeClicked_ = true;
                                   panel->update();
                                 }
                               }));
}

// Runs after a name change as well as a route click. For a route without chosen objects it zeroes
// the targets in the block at once, without waiting for the commit, and empties both pickers.
void MessageProperties::update() {
  const auto block = std::dynamic_pointer_cast<message_properties::Message>(node.lock());
  if (!block || block->get_cleaned()) return;
  const bool on = choosing();
  if (!on) {
    block->targetEntityId = 0;
    block->targetClassId = 0;
    // The class first: its change refills the object picker, which is cleared after it.
    if (entityClassPicker) entityClassPicker->set_selectedItem(Dynamic());
    if (entityPicker) entityPicker->set_selectedItem(Dynamic());
  }
  if (entityClassPicker) entityClassPicker->set_enabled(on);
  if (entityPicker) entityPicker->set_enabled(on);
  vBox->invalidate();
}

// The base class writes name and route first, then the targets follow. Suppose targetClassId is 7
// and that class is gone: the picker had no selection at opening and has none now, so nothing
// counts as moved and 7 stays. After a switch to "Send to myself", update() has already zeroed the
// targets, and only sendToEntity is left to be turned off here.
void MessageProperties::commit() {
  FormPanel::commit();
  const auto block = std::dynamic_pointer_cast<message_properties::Message>(node.lock());
  if (!block || block->get_cleaned()) return;
  const auto shownClass = message_properties::selected(entityClassPicker);
  const auto shownEntity = message_properties::selected(entityPicker);
  const bool classMoved = shownClass != openedClass_;
  const bool entityMoved = shownEntity != openedEntity_;
  // Targets the pickers could not show (a class gone, an object of another level) stay unless the user moved them.
  if (classMoved || entityMoved || routeClicked_) {
    // Turned off first and on again below only if an object is still named, so a choice changed
    // from one object to a whole class does not keep the old flag.
    block->sendToEntity = false;
    // The class id is stored before the object is looked up, since that lookup takes
    // targetClassId.
    if (shownClass && classMoved) block->targetClassId = Pickers::extractSelectedClassId(*entityClassPicker);
    // A class change alone also forces a new lookup: the picker may show the same text as before,
    // yet under another class it can mean another object.
    if (shownEntity && (classMoved || entityMoved)) {
      block->targetEntityId = Pickers::extractSelectedEntityId(*entityPicker, block->targetClassId);
      if (*shownEntity == Pickers::NO_NAME && block->targetEntityId == 0)
        TRACE("ERROR: " + block->toString() + ": an object without a name cannot be found by it; the message goes to "
              "its class");
    }
    // To that one object only while the picker names one.
    if (shownEntity && *shownEntity != util::UI::ANY && block->targetEntityId > 0) block->sendToEntity = true;
  }
  if (entityPicker) entityPicker->removeList();
  if (entityClassPicker) entityClassPicker->removeList();
}

// commitUntouched() makes the commit call rename() even when nothing was typed, which is how an
// unnamed mailbox gets its name.
const forms::Table& MailboxProperties::form() {
  using namespace message_properties;
  using message_properties::Mailbox;
  static const forms::Table table = forms::Form<Mailbox>("Mailbox")
                                        .text("labelValue", 116, 32, Write::atCommit)
                                        .accessors([](const Mailbox& m) { return shownName(m.msg); }, &rename)
                                        .commitUntouched()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> MailboxProperties::create(const logic::NodePtr& node) {
  return make<MailboxProperties>(node, form());
}

void MailboxProperties::populate() {
  FormPanel::populate();
  // While typed, the name is only shown: the block listens under its old one until the commit.
  const std::weak_ptr<MailboxProperties> weakSelf = std::static_pointer_cast<MailboxProperties>(shared_from_this());
  if (const auto field = widgetAs<InputText>("labelValue"))
    field->addEventListener(Event::CHANGE, Listener([weakSelf](Event&) {
                              // Panel, block and field are looked up again at each keystroke, and
                              // if one is gone or the block is cleaned, the status is left alone.
                              const auto panel = weakSelf.lock();
                              const auto block = panel ? panel->node.lock() : nullptr;
                              const auto typed = panel ? panel->widgetAs<InputText>("labelValue") : nullptr;
                              if (block && !block->get_cleaned() && typed) block->set_status(typed->get_text());
                            }));
}

}  // namespace ui::nodeproperties
