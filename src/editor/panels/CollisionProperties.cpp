/*
 * Builds the collision trigger's form: a class, an entity of that class, the sides that count and
 * a repeat delay. The first three are custom rows whose lambdas keep no state and find the block
 * afresh through the panel each time. Their order matters, because the entity picker is tied to
 * the class picker when created and its commit reads the class already written. Nothing reaches
 * the block before the commit, which skips the pickers' and sides' writes when nothing differs.
 */
#include "editor/panels/CollisionProperties.hpp"

#include <array>
#include <string>

#include "editor/pickers/Pickers.hpp"
#include "logic/triggers/Collision.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using forms::Write;
using logic::triggers::Collision;

namespace collision_properties {

// The place in kSides decides where a box sits: index / 2 is its row and index % 2 its place in
// that row.
struct Side {
  const char* caption;
  std::int32_t bit;
};
// Two rows of two: Top and Bottom, then Left and Right.
constexpr std::array<Side, 4> kSides{{{"Top", Collision::TOP},
                                      {"Bottom", Collision::BOTTOM},
                                      {"Left", Collision::LEFT},
                                      {"Right", Collision::RIGHT}}};

// Null for a block of another type, one that has gone or one already cleaned. The lambdas call
// this each time instead of holding the block, so a row cannot keep it alive.
std::shared_ptr<Collision> blockOf(const forms::FormPanel& panel) {
  auto block = std::dynamic_pointer_cast<Collision>(panel.node.lock());
  return block && !block->get_cleaned() ? block : nullptr;
}

// Casts without a check, so it may describe only rows whose widget is a ComboBox.
std::string chosenText(const Component& widget) {
  const auto chosen = static_cast<const ComboBox&>(widget).get_selectedItem();
  return chosen.isNull() ? std::string("none") : platform::system::traceClip(chosen.toText(), 64);
}

// A picker with nothing chosen leaves the block's id; one that reads back the id the block has writes nothing.
template <class Read, class Get, class Set>
void commitPicked(forms::FormPanel& panel, Component& widget, Read read, Get get, Set set) {
  auto& picker = static_cast<ComboBox&>(widget);
  const auto block = blockOf(panel);
  // A negative index means nothing is chosen. Reading an id in that case could overwrite a good
  // one, so the block is left untouched.
  if (block && picker.get_selectedIndex() >= 0) {
    const std::int32_t id = read(picker, *block);
    // get and set are pointers to members of Collision. The comparison keeps the setter, and
    // whatever it sets off, from running when the picker was merely opened.
    if (id != ((*block).*get)()) ((*block).*set)(id);
  }
  // Done even without a block or a choice. The rows' cleanup repeats it for panels that close with
  // no commit.
  picker.removeList();
}

forms::CustomRow classPickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    const auto block = blockOf(panel);
    // With no live block the class id handed over is 0.
    auto picker = util::Pickers::buildEntityClassPicker(
        std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()), -1,
        block ? block->get_targetClassId() : 0, util::Pickers::ANY_TYPE, false, true);
    picker->setSize(200, 32);
    return picker;
  };
  row.describe = &chosenText;
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    commitPicked(panel, widget, [](const ComboBox& picker, const Collision&) { return util::Pickers::extractSelectedClassId(picker); },
                 &Collision::get_targetClassId, &Collision::set_targetClassId);
  };
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// Bound to the class picker: it lists the level's entities of the chosen class and refills on a change.
forms::CustomRow entityPickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    const auto block = blockOf(panel);
    // The class picker is fetched by its row name, so that row must carry exactly this name and be
    // created before this one.
    auto picker = util::Pickers::buildEntityPicker(true, panel.widgetAs<ComboBox>("entityClassPicker"),
                                                   block ? block->get_targetEntityId() : 0);
    // The picker may come back null, and the null is passed on to the form as it is.
    if (picker) picker->setSize(200, 32);
    return picker;
  };
  row.describe = &chosenText;
  // After the class: the entity is looked up in the block's class as it now is.
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    commitPicked(panel, widget,
                 [](const ComboBox& picker, const Collision& block) {
                   // Reads the class from the block, not from the class picker, so the class row's
                   // commit has to run first. In the other order a new entity would be looked up
                   // in the old class.
                   return util::Pickers::extractSelectedEntityId(picker, block.get_targetClassId());
                 },
                 &Collision::get_targetEntityId, &Collision::set_targetEntityId);
  };
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// Index 3 gives row 1, place 1, which is Right. This arithmetic must match the nested loops in
// sidesRow(). Null when the child found is not a row or not a check box, which callers pass over.
CheckBox* sideBox(const Component& sides, std::size_t index) {
  const auto& rows = static_cast<const platform::display::DisplayObjectContainer&>(sides);
  const auto row = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(rows.getChildAt(static_cast<int>(index / 2)));
  return row ? dynamic_cast<CheckBox*>(row->getChildAt(static_cast<int>(index % 2)).get()) : nullptr;
}

// Starts from nothing and adds a bit for each ticked box: Top and Right ticked give TOP | RIGHT,
// and no ticks give 0. Bits without a box never appear in the result.
std::int32_t sidesTicked(const Component& sides) {
  std::int32_t filter = 0;
  for (std::size_t i = 0; i < kSides.size(); ++i)
    if (const auto* box = sideBox(sides, i); box && box->get_selected()) filter |= kSides[i].bit;
  return filter;
}

// The four sides: two rows of two check boxes. Bits beyond the four are not shown; they stay in the block
// until a side is changed.
forms::CustomRow sidesRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    auto sides = com::corvix::components::VBox::create(
        std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()));
    auto parent = std::static_pointer_cast<platform::display::DisplayObjectContainer>(sides);
    // The inner loop always takes two entries, so kSides must keep an even length; an odd one
    // would be read past its end.
    for (std::size_t i = 0; i < kSides.size(); i += 2) {
      auto line = com::corvix::components::HBox::create(parent);
      for (std::size_t j = i; j < i + 2; ++j)
        CheckBox::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(line), 0, 0, kSides[j].caption);
    }
    return sides;
  };
  row.populate = [](forms::FormPanel& panel, Component& sides) {
    const auto block = blockOf(panel);
    if (!block) return;
    const std::int32_t filter = block->get_collisionFilter();
    // Each box is set either way, so one ticked before is cleared when its bit is missing from the
    // filter.
    for (std::size_t i = 0; i < kSides.size(); ++i)
      if (auto* box = sideBox(sides, i)) box->set_selected((filter & kSides[i].bit) != 0);
    TRACE("cf:" + std::to_string(filter) + " top:" + std::to_string(filter & Collision::TOP));
  };
  row.describe = [](const Component& sides) {
    std::string text;
    for (std::size_t i = 0; i < kSides.size(); ++i)
      if (const auto* box = sideBox(sides, i); box && box->get_selected()) text += (text.empty() ? "" : " ") + std::string(kSides[i].caption);
    return text.empty() ? std::string("none") : text;
  };
  row.commit = [](forms::FormPanel& panel, Component& sides) {
    const auto block = blockOf(panel);
    if (!block) return;
    const std::int32_t filter = sidesTicked(sides);
    // The stored filter is masked before comparing, so a bit outside ALL does not look like a
    // change. With TOP and such a bit stored and only Top ticked, TOP equals TOP and nothing is
    // written. Once a side differs, the ticked bits replace the whole filter.
    if (filter != (block->get_collisionFilter() & Collision::ALL)) block->set_collisionFilter(filter);
    TRACE("collision filter settings: " + std::to_string(block->get_collisionFilter()));
  };
  return row;
}

}  // namespace collision_properties

const forms::Table& CollisionProperties::form() {
  // The class row stands before the entity row because the entity row depends on it both when
  // created and at commit.
  static const forms::Table table =
      forms::Form<Collision>("Collision")
          .custom("entityClassPicker", collision_properties::classPickerRow())
          .custom("entityPicker", collision_properties::entityPickerRow())
          .custom("sides", collision_properties::sidesRow())
          .stepper("delay", 100, 32, 0).bounds(0, 100, forms::BoundsOrder::beforeValue).lead("Repeat Delay", 80, 32, 6)
          .member(&Collision::delay).write(Write::atCommit)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> CollisionProperties::create(const logic::NodePtr& node) {
  auto panel = make<CollisionProperties>(node, form());
  // The height is set on the panel itself, after make(), which may give none.
  if (panel) panel->h = HEIGHT;
  return panel;
}

void CollisionProperties::populate() {
  FormPanel::populate();
  // Comes after the base populate so that this spacing is the one that stays.
  if (vBox) vBox->set_spacing(SPACING);
}

}  // namespace ui::nodeproperties
