/*
 * Shows a shader block's effect, its target and a set of number rows that changes with the effect.
 * The number rows are a fixed pool of ROWS lines, made once when the panel is populated and kept
 * in three parallel vectors; syncType relabels them from a table of effects and attaches as many
 * as the effect needs. Picking an effect writes the block's type first and then calls syncType,
 * which reads the block's settings into the steppers. In the other direction, a change in any
 * stepper runs step, which writes the whole settings list back and applies it.
 */
#include "editor/panels/ShaderProperties.hpp"

#include <cstdint>
#include <optional>
#include <sstream>

#include "logic/properties/Shader.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::Component;
using com::corvix::components::HBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::VBox;
using ShaderBlock = logic::properties::Shader;

namespace shader_properties {

// One number row of an effect; a step or precision left out keeps what the stepper last had.
struct SettingRow {
  const char* caption;
  double minimum, maximum;
  std::optional<double> step;
  std::optional<std::int32_t> decimals;
};
// A row's position is its index in the block's settings, so reordering the rows of an effect
// changes which setting each one edits.
struct Effect {
  const char* type;
  std::vector<SettingRow> rows;
};

// Marks a step or precision the row does not set. The steppers are shared between effects, so the
// result depends on what was shown before: the hex "Size:" row steps by 1 when the panel opens on
// it, but by 32 right after blur.
constexpr std::nullopt_t kept = std::nullopt;

// The effects with rows; grayscale, invert and hq2x have none.
const std::vector<Effect>& effects() {
  // Only the first ROWS entries of an effect can be shown, since syncType stops there.
  static const std::vector<Effect> table = {
      {ShaderBlock::SHADER_CRT, {{"Scanlines:", 0, 1024, 1, kept}, {"Curve:", 2, 16, 1, kept}}},
      {ShaderBlock::SHADER_GLITCH,
       {{"Power:", 0, 1, 0.01, 2},
        {"Rate:", 0, 1, 0.11, 2},
        {"Speed:", 1, 64, 1, 0},
        {"Chunks:", 1, 1028, 1, 0},
        {"Color:", 0, 1, 0.01, 2}}},
      {ShaderBlock::SHADER_DOT, {{"Size:", 1, 16, 1, kept}, {"Angle:", 0, 6.283, 0.01, 2}}},
      {ShaderBlock::SHADER_BLUR, {{"Focus:", 128, 512, 32, 0}}},
      {ShaderBlock::SHADER_SHOCKWAVE,
       {{"X Pos:", -10000, 10000, 1, kept},
        {"Y Pos:", -10000, 10000, 1, kept},
        {"Warp:", 1, 64, 1, 2},
        {"Depth:", 0.01, 64, 0.1, 2},
        {"Speed:", 0.1, 10, 0.5, 2}}},
      {ShaderBlock::SHADER_WAVY, {{"Speed:", 1, 200, 1, 1}, {"Waves:", 1, 1024, 1, 1}, {"Depth:", 0.001, 0.06, 0.001, 3}}},
      {ShaderBlock::SHADER_HEX, {{"Size:", 1, 128, kept, kept}}},
      {ShaderBlock::SHADER_FILM, {{"Noise:", 0, 1, 0.1, 2}, {"Line Alpha:", 0, 1, 0.1, 2}, {"Lines:", 0, 4096, kept, kept}}},
      {ShaderBlock::SHADER_PIXELIZE, {{"Chunks:", 64, 8000, 32, 0}}},
      {ShaderBlock::SHADER_HUE, {{"Shift:", 0, 100, 1, 0}}},
      {ShaderBlock::SHADER_THRESH, {{"Limit:", 0, 100, 1, 0}}},
      {ShaderBlock::SHADER_CALIBRATE,
       {{"Brightness:", -1, 1, 0.1, 2}, {"Contrast:", -2, 2, 0.1, 2}, {"Saturation:", -16, 16, 0.1, kept}}},
  };
  return table;
}

// Null means either an effect without rows or an unknown type; rowless tells the two apart. The
// pointer stays valid because the table is static.
const Effect* effectOf(const std::string& type) {
  for (const auto& effect : effects())
    if (type == effect.type) return &effect;
  return nullptr;
}

bool rowless(const std::string& type) {
  return type == ShaderBlock::SHADER_GRAY || type == ShaderBlock::SHADER_INVERT || type == ShaderBlock::SHADER_HQ2X;
}

// The type is clipped to 200 in the trace, so an overlong string in a block cannot flood it.
std::string stateText(const ShaderBlock& block) {
  return "mode:" + std::to_string(block.get_mode()) + " type:" + platform::system::traceClip(block.get_type(), 200);
}

// A cleaned block is still returned here; step makes that test itself before writing.
std::shared_ptr<ShaderBlock> blockOf(const forms::FormPanel& panel) {
  return std::dynamic_pointer_cast<ShaderBlock>(panel.node.lock());
}

// The number rows as a row of the form: made once into the column, shown per effect.
forms::CustomRow settingsRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, VBox& column) -> std::shared_ptr<Component> {
    auto parent = std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this());
    auto* shaderPanel = dynamic_cast<ShaderProperties*>(&panel);
    if (!shaderPanel) return VBox::create(parent);  // the table shown by a plain form panel: no number rows
    auto& self = *shaderPanel;
    // The column is kept in the panel because syncType and hideSettings attach and detach lines in
    // it later.
    self.settingsVBox = VBox::create(parent);
    for (std::size_t i = 0; i < ShaderProperties::ROWS; ++i) {
      // Made without a parent, so the line stays out of the column until syncType adds it.
      auto box = HBox::create();
      box->setSize(180, 32);
      auto label = com::corvix::components::Label::create(box, 0, 8, "setting:");
      label->setSize(64, 32);
      // The listener holds the panel by reference, so the panel must outlive any event this
      // stepper sends.
      auto stepper = NumericStepper::create(box, 0, 0, platform::events::Listener([&self](platform::events::Event&) { self.step(); }));
      // This step and precision are what a row with kept values starts from.
      stepper->set_step(1);
      stepper->set_labelPrecision(1);
      // The three vectors grow together: index i names the line, its caption and its stepper
      // everywhere else.
      self.hboxes.push_back(box);
      self.labels.push_back(label);
      self.steppers.push_back(stepper);
    }
    return self.settingsVBox;
  };
  // Brings up the rows of the effect the block already has when the panel opens.
  row.populate = [](forms::FormPanel& panel, Component&) {
    if (auto* shaderPanel = dynamic_cast<ShaderProperties*>(&panel)) shaderPanel->syncType();
  };
  // Each shown row: caption, value, range, step and precision.
  row.describe = [](const Component& widget) {
    const auto& column = static_cast<const VBox&>(widget);
    std::ostringstream out;
    // Lines that are hidden are not children of the column, so the text covers just the rows on
    // screen. Child 0 is the caption and child 1 the stepper, in the order they were made. A CRT
    // block opened with a first setting of 512 gives "Scanlines:512 [0..1024 by 1, 1 decimals]"
    // for that row.
    for (int i = 0; i < column.get_numChildren(); ++i) {
      const auto box = std::dynamic_pointer_cast<HBox>(column.getChildAt(i));
      if (!box || box->get_numChildren() < 2) continue;
      const auto label = std::dynamic_pointer_cast<com::corvix::components::Label>(box->getChildAt(0));
      const auto stepper = std::dynamic_pointer_cast<NumericStepper>(box->getChildAt(1));
      if (!label || !stepper) continue;
      if (i > 0) out << " | ";
      out << label->get_text() << stepper->get_value() << " [" << stepper->get_minimum() << ".." << stepper->get_maximum()
          << " by " << stepper->get_step() << ", " << stepper->get_labelPrecision() << " decimals]";
    }
    return out.str();
  };
  return row;
}

}  // namespace shader_properties

const forms::Table& ShaderProperties::form() {
  namespace sp = shader_properties;
  // The effect picker's setter skips a type the block already has, because setting it again would
  // touch the settings the user has tuned.
  static const forms::Table table =
      forms::Form<ShaderBlock>("Shader")
          .choice("shaders", 180, 32, "Pick Effect", forms::named(ShaderBlock::shaderNames))
          .accessors(&ShaderBlock::get_type,
                     [](ShaderBlock& block, const std::string& type) {
                       // The effect already set keeps its settings.
                       if (block.get_type() != type) block.set_type(type);
                     })
          .afterRowWrite([](forms::FormPanel& panel, ShaderBlock&) {
            // Runs once the block holds the new type, which syncType reads from the block rather
            // than from the picker. In a panel of another class the cast gives null and nothing
            // happens.
            if (auto* shaderPanel = dynamic_cast<ShaderProperties*>(&panel)) shaderPanel->syncType();
          })
          .radio({{"everything", "affectWorld", ShaderBlock::MODE_WORLD},
                  {"game layer", "affectFG", ShaderBlock::MODE_FG},
                  {"background layer", "affectBG", ShaderBlock::MODE_BG},
                  {"user interface layer", "affectUI", ShaderBlock::MODE_UI},
                  {"labels only", "affectText", ShaderBlock::MODE_TEXT},
                  {"this object only", "affectObject", ShaderBlock::MODE_OBJECT}})
          .accessors(&ShaderBlock::get_mode, &ShaderBlock::set_mode)
          .noneKeeps()
          .afterRowWrite([](forms::FormPanel&, ShaderBlock& block) { TRACE("Shader props - SET MODE " + sp::stateText(block)); })
          .custom("settings", sp::settingsRow())
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ShaderProperties::create(const logic::NodePtr& node) {
  return make<ShaderProperties>(node, form());
}

// Everything is cleared before the base call, which makes the rows again and then syncs them.
// Leftover entries would put old lines at the front of the vectors, and a leftover shownType_
// would make syncType return without filling the new rows.
void ShaderProperties::populate() {
  hboxes.clear();
  labels.clear();
  steppers.clear();
  shownType_.clear();
  FormPanel::populate();
  if (const auto block = shader_properties::blockOf(*this)) TRACE("Shader props - " + shader_properties::stateText(*block));
}

// Detached lines stay owned by hboxes, so the same widgets can be attached again for the next
// effect.
void ShaderProperties::hideSettings() {
  if (!settingsVBox) return;
  for (const auto& box : hboxes)
    if (settingsVBox->contains(box)) settingsVBox->removeChild(box);
}

void ShaderProperties::syncType() {
  const auto block = shader_properties::blockOf(*this);
  // The pool must be complete before any index below is used, so a call that arrives before the
  // rows are made does nothing.
  if (!block || !settingsVBox || steppers.size() < ROWS) return;
  // A choice of the effect already shown changes nothing.
  if (!shownType_.empty() && shownType_ == block->get_type()) return;
  shownType_ = block->get_type();
  TRACE("Shader props - SET TYPE " + shader_properties::stateText(*block));
  // All lines come off first, so the column ends up with the new effect's rows in order and none
  // left from a longer one: going from glitch to blur takes five lines away and puts one back.
  hideSettings();
  if (const auto* effect = shader_properties::effectOf(block->get_type())) {
    for (std::size_t i = 0; i < effect->rows.size() && i < ROWS; ++i) {
      const auto& row = effect->rows[i];
      labels[i]->set_text(row.caption);
      settingsVBox->addChild(hboxes[i]);
      auto& stepper = *steppers[i];
      // The range goes in before the value, because the stepper checks a value against the limits
      // it has at that moment. The limits of the previous effect could turn away a value that is
      // valid for this one.
      stepper.set_minimum(row.minimum);
      stepper.set_maximum(row.maximum);
      if (row.step) stepper.set_step(*row.step);
      if (row.decimals) stepper.set_labelPrecision(*row.decimals);
      // A short list (an older block's) reads 0 where it ends; a value out of range is refused by the stepper.
      stepper.set_value(i < block->settings.size() ? block->settings[i] : 0.0);
    }
  } else if (!shader_properties::rowless(block->get_type())) {
    // An unknown type leaves the column without number rows, and the trace is the only sign of it.
    TRACE("Error - unknown shader in select:" + platform::system::traceClip(block->get_type(), 200));
  }
  // The number of rows may have changed, so the host is asked to fit the panel again.
  requestResize();
}

// Reads the whole pool, including the hidden lines, so the stored list has ROWS entries whatever
// the effect. With blur, entry 0 is the focus and the others are whatever their steppers last
// held.
void ShaderProperties::step() {
  const auto block = shader_properties::blockOf(*this);
  if (!block || block->get_cleaned()) return;
  std::vector<double> values;
  for (const auto& stepper : steppers) values.push_back(stepper->get_value());
  // The list is replaced as a whole before applySettings runs, so the block applies the new values
  // together.
  block->settings = std::move(values);
  block->applySettings();
}

}  // namespace ui::nodeproperties
