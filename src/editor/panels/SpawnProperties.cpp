/*
 * Describes the forms of four panels that pick an entity class for a block, and adds the Emitter's
 * own live updating. Each form() builds a static table on its first call, and create pairs that
 * table with its panel class. The class pickers are custom rows: create makes the combo box,
 * populate or the picker's builder sets it from the block, commit hands the chosen id back, and
 * cleanup removes the list. The pickers reach the block through liveBlock, which refuses one that
 * is gone or cleaned. For the Emitter, update copies the widgets into the block after a tick and
 * again during commit.
 */
#include "editor/panels/SpawnProperties.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/EntityClass.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/components/Attachment.hpp"
#include "logic/components/Emitter.hpp"
#include "logic/components/Spawn.hpp"
#include "logic/components/Spawn2.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using logic::components::Emitter;
using logic::components::SpawnBlock;
using platform::Dynamic;

namespace spawn_properties {

constexpr int kPickerW = 180, kPickerH = 32;
constexpr std::size_t kTraced = 200;

using IdOf = std::function<std::int32_t(const logic::Node&)>;
// What the commit does with the chosen class id.
using Apply = std::function<void(logic::Node&, std::int32_t)>;

logic::NodePtr liveBlock(const forms::FormPanel& panel) {
  auto block = panel.node.lock();
  return block && !block->get_cleaned() ? block : nullptr;
}

std::string chosenLabel(const Component& widget) {
  const Dynamic item = static_cast<const ComboBox&>(widget).get_selectedItem();
  if (item.isNull()) return "none";
  const Dynamic label = item.field("label");
  return platform::system::traceClip(label.isNull() ? item.toText() : label.toText(), kTraced);
}

// The game layer's classes, by name, as records of the name ("label") and the id ("val"); the block's class
// chosen. The commit hands the chosen id on and closes the list.
forms::CustomRow recordList(const char* defaultLabel, IdOf idOf, Apply apply) {
  forms::CustomRow row;
  // The lambda keeps the bare pointer of defaultLabel inside a static table, so callers must pass
  // text that lives as long as the program, as the string literals here do.
  row.create = [defaultLabel](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    return ComboBox::create(panel.vBox, 0, 0, defaultLabel, nullptr, kPickerW, kPickerH);
  };
  row.populate = [idOf](forms::FormPanel& panel, Component& widget) {
    const auto block = liveBlock(panel);
    if (!block) return;
    auto& picker = static_cast<ComboBox&>(widget);
    const std::int32_t id = idOf(*block);
    bool listed = false;
    for (const auto& cls : game::World::get_instance()->library->get_allFG()) {
      if (!cls) continue;
      const Dynamic item = Dynamic::record({{"label", cls->get_name()}, {"val", cls->get_id()}});
      picker.addItem(item);
      // The first class with the block's id is chosen; a second one with the same id is still
      // listed but does not take the selection over.
      if (cls->get_id() != id || listed) continue;
      listed = true;
      picker.set_selectedItem(item);
      picker.setLabelButtonLabel(cls->get_name());
    }
    // Only a non-zero id missing from the list is traced. With a stored id of 7 and classes 3 and
    // 5, nothing is selected, the default label stays, and the commit's null test leaves 7 in the
    // block.
    if (!listed && id != 0)
      TRACE("ERROR: " + block->toString() + ": entityClassId " + std::to_string(id) +
            " is none of the game layer's classes; the list shows \"" + picker.get_defaultLabel() +
            "\" and the block keeps its class unless one is picked");
  };
  row.describe = &chosenLabel;
  row.commit = [apply](forms::FormPanel& panel, Component& widget) {
    auto& picker = static_cast<ComboBox&>(widget);
    const Dynamic item = picker.get_selectedItem();
    const auto block = liveBlock(panel);
    if (block && !item.isNull()) apply(*block, platform::system::num::toInt(item.field("val").toNumber()));
    picker.removeList();
  };
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// The shared class picker of every layer's classes; the commit gives the block the class of the chosen name.
forms::CustomRow sharedPicker() {
  forms::CustomRow row;
  // This row has no populate: the builder gets the block's class id here and the picker is made
  // with it. Without a live SpawnBlock there is no widget at all.
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    const auto block = std::dynamic_pointer_cast<SpawnBlock>(liveBlock(panel));
    if (!block) return nullptr;
    auto picker = util::Pickers::buildEntityClassPicker(panel.vBox, -1, block->get_entityClassId());
    picker->setSize(kPickerW, kPickerH);
    return picker;
  };
  row.describe = [](const Component& widget) { return chosenLabel(widget); };
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    const auto& picker = static_cast<const ComboBox&>(widget);
    const auto block = std::dynamic_pointer_cast<SpawnBlock>(liveBlock(panel));
    if (block && !picker.get_selectedItem().isNull())
      block->set_entityClassId(util::Pickers::extractSelectedClassId(picker));
  };
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// These two casts are unchecked and fit only blocks derived from SpawnBlock; they belong in a
// table whose form is made for such a block.
std::int32_t spawnClassOf(const logic::Node& node) { return static_cast<const SpawnBlock&>(node).get_entityClassId(); }
void setSpawnClass(logic::Node& node, std::int32_t id) { static_cast<SpawnBlock&>(node).set_entityClassId(id); }

// A caption of 80 x 32 before the row's widget, lowered by `y`.
forms::Lead caption(const char* text, double y, const char* labelField = "") {
  // labelField gives the caption a field name of its own; the Emitter uses it to enable and
  // disable the "Expire After:" caption together with its stepper.
  return forms::Lead{text, 80, 32, y, "", labelField};
}

// The spawn point's two steppers, written at commit as whole numbers.
template <class B>
forms::Form<B>& spawnPoint(forms::Form<B>& form, double captionY) {
  // B has to derive from SpawnBlock, which holds both coordinates. The caption offset is the only
  // thing the two Spawn forms vary here: 0 for the first, 6 for the second.
  return form.stepper("xStepper", 1, forms::Write::atCommit)
      .beside(caption("Spawn X:", captionY))
      .member(&SpawnBlock::spawnX)
      .stepper("yStepper", 1, forms::Write::atCommit)
      .beside(caption("Spawn Y:", captionY))
      .member(&SpawnBlock::spawnY);
}

// A stored value the emitter's stepper cannot take: traced, shown as `shown`, which the commit stores.
double emitterShown(const Emitter& block, const char* field, double value, double low, double high, double shown) {
  // The finite test catches NaN and infinity, and both ends of the range are accepted: for 0..360
  // a stored 360 passes through unchanged, while 361 is traced and replaced by shown. The block is
  // const here, so showing a substitute changes nothing in it.
  if (std::isfinite(value) && value >= low && value <= high) return value;
  TRACE("ERROR: " + block.toString() + ": " + field + " " + platform::system::num::numberToString(value) + " is outside " +
        platform::system::num::numberToString(low) + ".." + platform::system::num::numberToString(high) +
        "; it opens at " + platform::system::num::numberToString(shown) + ", which the commit stores");
  return shown;
}

template <class W>
std::shared_ptr<W> emitterRow(const forms::FormPanel& panel, const char* field) {
  return panel.widgetAs<W>(field);
}

}  // namespace spawn_properties

const forms::Table& SpawnProperties::form() {
  using namespace spawn_properties;
  static const forms::Table table = [] {
    forms::Form<logic::components::Spawn> form("attacher");
    form.custom("picker", recordList("Type to Spawn", &spawnClassOf, &setSpawnClass));
    return spawnPoint(form, 0).table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> SpawnProperties::create(const logic::NodePtr& node) {
  auto panel = make<SpawnProperties>(node, form());
  if (panel) panel->h = HEIGHT;
  return panel;
}

const forms::Table& Spawn2Properties::form() {
  using namespace spawn_properties;
  static const forms::Table table = [] {
    forms::Form<logic::components::Spawn2> form("Spawn");
    form.custom("picker", sharedPicker());
    return spawnPoint(form, 6).table();
  }();
  return table;
}

std::shared_ptr<PropertyLayout> Spawn2Properties::create(const logic::NodePtr& node) {
  auto panel = make<Spawn2Properties>(node, form());
  if (panel) panel->h = HEIGHT;
  return panel;
}

const forms::Table& EmitterProperties::form() {
  using namespace spawn_properties;
  const auto update = [](forms::FormPanel& panel, Emitter&) { static_cast<EmitterProperties&>(panel).update(); };
  static const forms::Table table =
      forms::Form<Emitter>("Emit")
          .custom("picker", recordList(
                                "Object to Emit",
                                [](const logic::Node& n) { return static_cast<const Emitter&>(n).entityClassId; },
                                [](logic::Node& n, std::int32_t id) { static_cast<Emitter&>(n).entityClassId = id; }))
          .check("rotate", "Rotate objects")
          .member(&Emitter::rotate)
          .write(forms::Write::atCommit)
          .check("noExpire", "Don't expire objects")
          .accessors([](const Emitter& b) { return b.maxAge == NO_EXPIRE; }, [](Emitter&, bool) {})
          .afterRowWrite(update)
          .stepper("maxAge", 1, forms::Write::atCommit)
          .beside(caption("Expire After:", 6, "maxAgeLabel"))
          .bounds(0, MAX_AGE)
          // Never expiring, the stepper keeps its start value.
          .accessors(
              [](const Emitter& b) {
                // NO_EXPIRE is tested first because 999999 lies above MAX_AGE and would be traced
                // as an error. A stored 20000 is reported and opens at 0, not at the limit of
                // 10000.
                return b.maxAge == NO_EXPIRE ? 0.0 : emitterShown(b, "maxAge", b.maxAge, 0, MAX_AGE, 0);
              },
              [](Emitter& b, double v) { b.maxAge = forms::detail::convert<std::int32_t>(v); })
          .stepper("force", 4, forms::Write::atCommit)
          .beside(caption("Emit Force:", 6))
          .bounds(-MAX_FORCE, MAX_FORCE, forms::BoundsOrder::afterValue)
          .accessors(
              [](const Emitter& b) {
                // A finite force is pulled to the nearer limit, so 250 opens at 100 and -130 at
                // -100. NaN and infinity open at 0, since clamping NaN would give NaN back.
                return emitterShown(b, "force", b.force, -MAX_FORCE, MAX_FORCE,
                                    std::isfinite(b.force) ? std::clamp(b.force, -MAX_FORCE, MAX_FORCE) : 0.0);
              },
              [](Emitter& b, double v) { b.set_force(v); })
          .stepper("angle", 1, forms::Write::atCommit)
          .beside(caption("Emit Angle:", 6))
          .bounds(0, MAX_ANGLE, forms::BoundsOrder::afterValue)
          .accessors(
              [](const Emitter& b) {
                // An angle is clamped, not wrapped: 400 opens at 360, not 40, and -90 opens at 0.
                return emitterShown(b, "angle", b.angle, 0, MAX_ANGLE, std::clamp<double>(b.angle, 0, MAX_ANGLE));
              },
              [](Emitter& b, double v) { b.angle = forms::detail::convert<std::int32_t>(v); })
          .check("independent", "Angle is independent")
          .member(&Emitter::independent)
          .afterRowWrite(update)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> EmitterProperties::create(const logic::NodePtr& node) {
  auto panel = make<EmitterProperties>(node, form());
  if (panel) panel->h = HEIGHT;
  return panel;
}

void EmitterProperties::populate() {
  FormPanel::populate();
  // The longest caption takes the room it needs beside its box.
  if (const auto independent = widgetAs<CheckBox>("independent"))
    if (const auto& label = independent->get_labelWidget()) {
      // Drawn first so that the width read next belongs to the current text. The width only grows:
      // 110 becomes 150, while 180 stays.
      label->drawNow();
      label->setSize(std::max(label->get_width(), 150.0), label->get_height());
    }
  const auto noExpire = widgetAs<CheckBox>("noExpire");
  // Sets the lifetime row's starting state, which update later keeps in step with the box. A
  // missing box counts as expiring, so the row stays usable.
  const bool expires = !noExpire || !noExpire->get_selected();
  for (const char* field : {"maxAgeLabel", "maxAge"})
    if (const auto w = widget(field)) w->set_enabled(expires);
}

void EmitterProperties::update() {
  using spawn_properties::emitterRow;
  const auto block = std::dynamic_pointer_cast<Emitter>(spawn_properties::liveBlock(*this));
  const auto independent = emitterRow<CheckBox>(*this, "independent");
  const auto rotate = emitterRow<CheckBox>(*this, "rotate");
  const auto noExpire = emitterRow<CheckBox>(*this, "noExpire");
  const auto maxAge = emitterRow<com::corvix::components::NumericStepper>(*this, "maxAge");
  const auto force = emitterRow<com::corvix::components::NumericStepper>(*this, "force");
  const auto angle = emitterRow<com::corvix::components::NumericStepper>(*this, "angle");
  // All widgets are gathered before the first write, so a missing row or block leaves the block
  // untouched instead of half updated.
  if (!block || !independent || !rotate || !noExpire || !maxAge || !force || !angle) return;
  block->independent = independent->get_selected();
  block->angle = forms::detail::convert<std::int32_t>(angle->get_value());
  block->set_force(force->get_value());
  block->rotate = rotate->get_selected();
  const bool expires = !noExpire->get_selected();
  for (const char* field : {"maxAgeLabel", "maxAge"})
    if (const auto w = widget(field)) w->set_enabled(expires);
  // The stepper keeps its number while disabled. With 300 shown, ticking the box stores 999999 and
  // unticking it stores 300 again; a block opened as never expiring has 0 in the stepper and gets
  // 0 when unticked.
  block->maxAge = expires ? forms::detail::convert<std::int32_t>(maxAge->get_value()) : NO_EXPIRE;
}

void EmitterProperties::commit() {
  // Order matters: the base commit writes the maxAge stepper's number even when objects never
  // expire, and the noExpire row's own setter does nothing. update then puts NO_EXPIRE back.
  // Swapped, a ticked box would be lost.
  FormPanel::commit();
  update();
  const auto block = std::dynamic_pointer_cast<Emitter>(spawn_properties::liveBlock(*this));
  const auto& world = game::World::_instance;
  // The picker's commit has already stored the new class id, so the status names the class just
  // chosen. An id of 0, or one the library does not know, leaves the status as it was.
  if (!block || !world || !world->library || block->entityClassId == 0) return;
  if (const auto cls = world->library->byId(block->entityClassId)) block->set_status(cls->get_name());
}

const forms::Table& AttachmentProperties::form() {
  using logic::components::Attachment;
  static const forms::Table table =
      forms::Form<Attachment>("Attacher")
          .custom("picker", spawn_properties::recordList(
                                "Type to Attach",
                                [](const logic::Node& n) { return static_cast<const Attachment&>(n).get_entityClassId(); },
                                [](logic::Node& n, std::int32_t id) { static_cast<Attachment&>(n).set_entityClassId(id); }))
          .check("rotate", "Match Orientation")
          .member(&Attachment::rotate)
          .write(forms::Write::atCommit)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> AttachmentProperties::create(const logic::NodePtr& node) {
  // No height is set here, so the panel keeps the one it gets from make.
  return make<AttachmentProperties>(node, form());
}

}  // namespace ui::nodeproperties
