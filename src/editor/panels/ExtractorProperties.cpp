/*
 * Lets an Extractor block choose which entity it reads and which property it takes from it. Three
 * linked boxes do this: the class picker feeds the entity picker and decides which properties are
 * listed, and the handlers write each choice to the block at once instead of waiting for the
 * commit. populate() fills the property list before the user acts and subscribes the handlers;
 * every later change runs through them and ends in updateStatus or a new property choice. The rows
 * must be made in table order, since the entity picker is built from the class picker. Both commit
 * and cleanup first remove the lists and drop the subscriptions.
 */
#include "editor/panels/ExtractorProperties.hpp"

#include <functional>
#include <string>
#include <utility>

#include "core/EntityClass.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/properties/CustomProperty.hpp"
#include "logic/properties/Extractor.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using logic::properties::CustomProperty;
using logic::properties::Extractor;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace extractor_properties {

// Longest piece of a chosen item or property name that goes into a trace.
constexpr std::size_t kTraced = 200;
// Values of the two radio buttons only; the block stores targetId and never these.
constexpr std::int32_t kFromThis = 0, kFromOther = 1;

// The items of a box, whether its list is made yet or not.
std::vector<Dynamic> itemsOf(const ComboBox& box) {
  // The result is a copy, so changing it does not change the box. A list without items gives an
  // empty vector.
  if (const auto& list = box.get_list()) return list->get_items() ? *list->get_items() : std::vector<Dynamic>();
  return box.get_pendingItems();
}

// Where the box's choice stands among its items; -1 for none. Before its list is made the box keeps the chosen
// item itself, so its position is looked up.
std::int32_t positionOf(const ComboBox& box) {
  // Once the list exists its own index is used, which also tells equal items apart; the search
  // below returns the first match.
  if (box.get_list()) return box.get_selectedIndex();
  const Dynamic chosen = box.get_selectedItem();
  if (chosen.isNull()) return -1;
  const auto items = itemsOf(box);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == chosen) return static_cast<std::int32_t>(i);
  return -1;
}

std::string chosenText(const ComboBox& box) {
  const Dynamic item = box.get_selectedItem();
  return item.isNull() ? std::string() : item.toText();
}

// Gives null for a node that is gone, of another type or already cleaned, so callers need a single
// check before they touch the block.
std::shared_ptr<Extractor> extractorOf(const forms::FormPanel& panel) {
  auto block = std::dynamic_pointer_cast<Extractor>(panel.node.lock());
  return block && !block->get_cleaned() ? block : nullptr;
}

std::string describeBox(const Component& widget) {
  const Dynamic item = static_cast<const ComboBox&>(widget).get_selectedItem();
  return item.isNull() ? std::string("none") : platform::system::traceClip(item.toText(), kTraced);
}

// A row holding one of the panel's boxes, made by `make` into the column.
forms::CustomRow boxRow(std::function<std::shared_ptr<ComboBox>(ExtractorProperties&, const Extractor&)> make) {
  forms::CustomRow row;
  // Only `make` is captured, by value, because the row outlives this call inside the static table;
  // the panel comes in as an argument.
  row.create = [make](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    auto& self = static_cast<ExtractorProperties&>(panel);
    const auto block = extractorOf(panel);
    // Without a live block there is nothing to build the box from, so the row stays without a
    // widget and populate stops at its null checks.
    if (!block) return nullptr;
    auto box = make(self, *block);
    if (box) box->setSize(ExtractorProperties::PICKER_W, ExtractorProperties::PICKER_H);
    return box;
  };
  row.describe = &describeBox;
  return row;
}

}  // namespace extractor_properties

// The radio setter is empty on purpose: targetTypeSelected has to change the pickers, the target
// and the property together, so it runs after the row's write. A targetId of 7 shows "From Other
// Object", 0 shows "From This Object". The box rows have no commit of their own, because the
// handlers have already written the choices.
const forms::Table& ExtractorProperties::form() {
  using namespace extractor_properties;
  static const forms::Table table =
      forms::Form<Extractor>("Extractor")
          .radio({{"From This Object", "currentObject", kFromThis}, {"From Other Object", "selectObject", kFromOther}})
          // The buttons show whether the block reads another entity; what a click does is the handler's.
          .accessors([](const Extractor& b) { return b.targetId > 0 ? kFromOther : kFromThis; },
                     [](Extractor&, std::int32_t) {})
          .afterRowWrite([](forms::FormPanel& panel, Extractor&) {
            static_cast<ExtractorProperties&>(panel).targetTypeSelected();
          })
          .custom("entityClassPicker", boxRow([](ExtractorProperties& self, const Extractor& b) {
                    // The box is also kept in the panel, since the next row and the handlers need
                    // it under its own type.
                    self.entityClassPicker =
                        util::Pickers::buildEntityClassPicker(self.vBox, b.targetId, -1, SELECT_TYPE, true, false);
                    return self.entityClassPicker;
                  }))
          .custom("entityPicker", boxRow([](ExtractorProperties& self, const Extractor& b) {
                    // Needs entityClassPicker from the row above, so these two rows cannot swap
                    // places.
                    self.entityPicker = util::Pickers::buildEntityPicker(false, self.entityClassPicker, b.targetId);
                    return self.entityPicker;
                  }))
          .custom("propPicker", boxRow([](ExtractorProperties& self, const Extractor&) {
                    // Starts with the prompt alone; populateProps adds the entries once the class
                    // is known.
                    self.propPicker = ComboBox::create(self.vBox, 0, 0, EXTRACT_PROPERTY);
                    return self.propPicker;
                  }))
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ExtractorProperties::create(const logic::NodePtr& node) {
  return make<ExtractorProperties>(node, form());
}

void ExtractorProperties::populate() {
  using namespace extractor_properties;
  FormPanel::populate();
  currentObject = widgetAs<com::corvix::components::RadioButton>("currentObject");
  selectObject = widgetAs<com::corvix::components::RadioButton>("selectObject");
  const auto block = extractorOf(*this);
  // The handlers depend on the whole set of widgets, so if one is missing none of them is
  // subscribed.
  if (!block || !currentObject || !selectObject || !entityClassPicker || !entityPicker || !propPicker) return;

  // The pickers can be used only while the block reads another entity.
  const bool other = selectObject->get_selected();
  entityClassPicker->set_enabled(other);
  entityPicker->set_enabled(other);

  // The panel holds the subscriptions in listening_, so a strong pointer inside a listener would
  // make a cycle and keep the panel alive.
  const std::weak_ptr<ExtractorProperties> weakSelf = std::static_pointer_cast<ExtractorProperties>(shared_from_this());
  const auto on = [&](const std::shared_ptr<ComboBox>& box, void (ExtractorProperties::*handler)()) {
    listening_.push_back(box->subscribe(Event::SELECT, Listener([weakSelf, handler](Event&) {
                                          if (const auto panel = weakSelf.lock()) (panel.get()->*handler)();
                                        })));
  };
  // After the entity picker's own listener on the class picker: it has the new class's entities by then.
  on(entityClassPicker, &ExtractorProperties::entityClassSelected);
  on(entityPicker, &ExtractorProperties::entitySelected);
  on(propPicker, &ExtractorProperties::propSelected);

  // With no other entity chosen, or no class to show for it, the properties of the block's own
  // entity class are listed.
  if (block->targetId == 0 || entityClassPicker->get_selectedItem().isNull())
    populateProps(block->get_entityClass());
  else
    populateProps(game::World::get_instance()->library->byName(chosenText(*entityClassPicker)));

  // The check comes after the list is filled: -1 then means that no entry matched the stored name,
  // as when a custom property was renamed. It is only reported, and the block is left unchanged.
  if (!block->get_prop().empty() && positionOf(*propPicker) < 0)
    TRACE("ERROR: " + block->toString() + ": prop \"" + platform::system::traceClip(block->get_prop(), kTraced) +
          "\" is none of the listed properties; the list shows \"" + EXTRACT_PROPERTY +
          "\" and the block keeps it unless one is chosen");
}

// Rebuilds the list from the built-in properties followed by the custom ones of the class, and
// selects the entry that matches the block's property. The built-in ones come first, so their
// positions are the same for every class, which resetPropSelection depends on.
void ExtractorProperties::populateProps(const std::shared_ptr<core::EntityClass>& cls) {
  const auto block = extractor_properties::extractorOf(*this);
  if (!block || !propPicker) return;
  propPicker->removeAll();
  for (const char* name : Extractor::availableProps) {
    const Dynamic item{std::string(name)};
    propPicker->addItem(item);
    if (block->get_prop() == name) propPicker->set_selectedItem(item);
  }
  addPropsForClass(cls);
}

// Appends to the list without clearing it. A null class adds nothing, so the built-in properties
// remain.
void ExtractorProperties::addPropsForClass(const std::shared_ptr<core::EntityClass>& cls) {
  const auto block = extractor_properties::extractorOf(*this);
  if (!block || !propPicker) return;
  // Each ancestor once, nearest first: a parent chain that loops back is cut where it does.
  std::vector<const core::EntityClass*> seen;
  // For a chain A, B, A the walk lists A and B and stops at the second A. A class without a
  // behavior component adds nothing, but its parents are still visited.
  for (auto at = cls; at; at = at->parent) {
    bool again = false;
    for (const auto* s : seen) again = again || s == at.get();
    if (again) break;
    seen.push_back(at.get());
    if (!at->behaviorComponent) continue;
    for (const auto& tag : at->behaviorComponent->customProps) {
      // The size is checked before parsing; a tag of exactly kMaxFieldText bytes still passes.
      if (tag.size() > forms::kMaxFieldText) {
        TRACE("ERROR: a custom property tag of " + std::to_string(tag.size()) +
              " bytes is more than the property list shows; it is left out");
        continue;
      }
      const auto tuple = CustomProperty::parseTuple(tag);
      // Only the name of the parsed tuple is listed, and it is also what the block stores and is
      // compared with.
      const Dynamic item{tuple.name};
      propPicker->addItem(item);
      if (tuple.name == block->get_prop()) propPicker->set_selectedItem(item);
    }
  }
}

// Runs after a click on either radio button and brings the pickers, the block and the property
// list into line with it.
void ExtractorProperties::targetTypeSelected() {
  const auto block = extractor_properties::extractorOf(*this);
  if (!block || !currentObject || !entityClassPicker || !entityPicker) return;
  if (currentObject->get_selected()) {
    entityClassPicker->set_selectedItem(Dynamic());
    entityPicker->set_selectedItem(Dynamic());
    entityPicker->set_enabled(false);
    entityClassPicker->set_enabled(false);
    block->targetId = 0;
    // Set before the list is rebuilt, so that populateProps finds the first built-in property as
    // the block's own and selects it.
    block->set_prop(Extractor::availableProps[0]);
    populateProps(block->get_entityClass());
  } else {
    entityPicker->set_enabled(true);
    entityClassPicker->set_enabled(true);
    // Takes over an entity that is already chosen; with none chosen the target stays as it was
    // until the user picks one.
    entitySelected();
  }
  resetPropSelection();
  block->updateStatus();
}

// A new class changes only the list of properties here; the target changes when an entity is
// chosen. An empty choice leaves the list as it is.
void ExtractorProperties::entityClassSelected() {
  if (entityClassPicker && !entityClassPicker->get_selectedItem().isNull())
    populateProps(game::World::get_instance()->library->byName(extractor_properties::chosenText(*entityClassPicker)));
  resetPropSelection();
}

void ExtractorProperties::entitySelected() {
  const auto block = extractor_properties::extractorOf(*this);
  if (!block) return;
  // The radio button is checked as well, because the entity picker may report a selection while
  // the block reads its own entity, and that must not set a target.
  if (entityPicker && !entityPicker->get_selectedItem().isNull() && selectObject && selectObject->get_selected())
    block->targetId = util::Pickers::extractSelectedEntityId(*entityPicker);
  block->updateStatus();
}

void ExtractorProperties::propSelected() {
  const auto block = extractor_properties::extractorOf(*this);
  if (!block) return;
  // An empty choice does not erase the stored property, but the status is refreshed either way.
  if (propPicker && !propPicker->get_selectedItem().isNull())
    block->set_prop(extractor_properties::chosenText(*propPicker));
  block->updateStatus();
}

// Moves a choice far enough down the list back to the first entry, since custom properties differ
// between classes. A box with no choice has position -1 and is left alone.
void ExtractorProperties::resetPropSelection() {
  if (!propPicker || extractor_properties::positionOf(*propPicker) <= Extractor::MAX_PROPS) return;
  if (propPicker->get_list()) {
    // The list passes the new choice on, which reaches the block through propSelected.
    propPicker->set_selectedIndex(0);
    return;
  }
  // A list not yet opened keeps the choice quietly: the block follows it here, so it reads what the list shows.
  const auto items = extractor_properties::itemsOf(*propPicker);
  // front() on an empty vector is undefined, so an empty box ends here.
  if (items.empty()) return;
  propPicker->set_selectedItem(items.front());
  propSelected();
}

// Shared by commit and cleanup, and harmless to run twice: boxes that were never made are skipped,
// and clearing an empty set of subscriptions does nothing.
void ExtractorProperties::letGo() {
  for (const auto& box : {entityPicker, entityClassPicker, propPicker})
    if (box) box->removeList();
  listening_.clear();
}

void ExtractorProperties::commit() {
  // The handlers are let go before the base class commits, so a selection event during that step
  // has no subscription kept here to reach the block.
  letGo();
  FormPanel::commit();
}

void ExtractorProperties::cleanup() {
  // Runs while the panel still holds its boxes, before the base class cleans up.
  letGo();
  FormPanel::cleanup();
}

}  // namespace ui::nodeproperties
