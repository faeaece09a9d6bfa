/*
 * Describes the HUD Label's panel as one static table whose rows read and write the block.
 * Alignment and border are names in the block but button positions in the form: positionOf turns a
 * name into a position, and the writers index the same arrays to get the name back. After a write
 * of the border row, updateBorder reads the chosen button and enables, bounds and fills the colour
 * and weight controls to suit. commit finishes with a flash of the interface layer.
 */
#include "editor/panels/LabelProperties.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "editor/level/Grid.hpp"
#include "editor/pickers/Pickers.hpp"
#include "logic/hud/Label.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/RadioButton.hpp"

namespace ui::nodeproperties {

using forms::Write;
using HudLabel = logic::hud::Label;

namespace label_properties {

// The names the block keeps, by the position of their radio button.
constexpr std::array<const char*, 3> kAlignments = {"left", "center", "right"};
// The order is tied to the codes 0, 1 and 2 of the border buttons, so a name moved or added here
// needs the same change in the form.
constexpr std::array<const char*, 3> kBorders = {"None", "Outline", "Shadow"};
constexpr std::int32_t kOutline = 1;
constexpr double kOutlineMost = 2;
// Also the maximum the weight slider is built with; updateBorder narrows it for an outline.
constexpr double kBorderMost = 4;
// Texts traced with "update:" show their beginning.
constexpr std::size_t kTracedText = 200;

template <std::size_t N>
std::int32_t positionOf(const std::array<const char*, N>& names, const std::string& name) {
  // The comparison is exact, case included: in kBorders "Shadow" gives 2, while "shadow" gives -1
  // and the callers fall back to position 0.
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<std::int32_t>(i);
  return -1;
}

// Any other alignment shows as "Left"; the block keeps it until a button is clicked.
std::int32_t alignmentOf(const HudLabel& label) {
  const std::int32_t at = positionOf(kAlignments, label.get_textAlign());
  if (at >= 0) return at;
  TRACE("WARNING: " + label.toString() + ": alignment \"" + platform::system::traceClip(label.get_textAlign(), kTracedText) +
        "\" is none of left, center, right; the panel shows Left");
  return 0;
}

// Any other border style shows as "None", which the opened panel writes back.
std::int32_t borderOf(const HudLabel& label) {
  const auto& style = label.get_borderStyle();
  // No style is an ordinary state, so it shows as "None" without the warning.
  if (!style) return 0;
  const std::int32_t at = positionOf(kBorders, *style);
  if (at >= 0) return at;
  TRACE("WARNING: " + label.toString() + ": border style \"" + platform::system::traceClip(*style, kTracedText) +
        "\" is none of None, Outline, Shadow; it becomes None");
  return 0;
}

// A style of none already means "None": left as it is, a panel opened and closed unchanged changes nothing.
void writeBorder(HudLabel& label, std::int32_t at) {
  if (at == 0 && !label.get_borderStyle()) return;
  // at() checks the position: beyond 2 it throws std::out_of_range, and a negative one becomes a
  // huge size_t and throws too.
  label.set_borderStyle(std::string(kBorders.at(static_cast<std::size_t>(at))));
}

bool selected(const forms::FormPanel& panel, const char* field) {
  // A missing widget counts as not selected, so without an "rNone" button updateBorder would take
  // the border as present.
  const auto button = panel.widgetAs<com::corvix::components::RadioButton>(field);
  return button && button->get_selected();
}

// The border's colour and weight only mean something with a border; an outline is at most 2 thick.
void updateBorder(forms::FormPanel& panel, HudLabel& label) {
  const auto box = panel.widget("borderBox");
  const auto weight = panel.widgetAs<com::corvix::components::HUISlider>("borderSize");
  if (!box || !weight) return;
  const bool border = !selected(panel, "rNone");
  box->set_enabled(border);
  weight->set_enabled(border);
  if (!border) return;
  const bool outline = selected(panel, "rOutline");
  // The range goes in before the value. With a weight of 4 in the block and Outline clicked, the
  // maximum becomes 2, the slider is given 4 and, if it still holds more than 2, is set to 2. With
  // Shadow the range is 1 to 4 and the function returns without writing.
  weight->set_minimum(1);
  weight->set_maximum(outline ? kOutlineMost : kBorderMost);
  weight->set_value(label.get_borderSize());
  if (!outline) return;
  if (weight->get_value() > kOutlineMost) weight->set_value(kOutlineMost);
  // Stores the limited weight in the block, so it agrees with the slider. A later change to Shadow
  // therefore starts from 2, not from the former 4.
  panel.writeNow("borderSize");
}

}  // namespace label_properties

const forms::Table& LabelProperties::form() {
  using namespace label_properties;
  // updateBorder finds its widgets by the names given here. If "borderBox" or "borderSize" is
  // renamed in one place only, it returns without doing anything.
  static const forms::Table table =
      forms::Form<HudLabel>("Label")
          .text("labelValue", 190, 64, Write::both).area().commitUntouched()
          .accessors([](const HudLabel& l) { return l.get_text().value_or(NO_TEXT); },
                     [](HudLabel& l, const std::string& text) {
                       // The block takes the whole text; only the trace is cut to kTracedText.
                       l.set_text(text);
                       TRACE("update:" + platform::system::traceClip(text, kTracedText));
                     })
          .color("textColor").accessors(&HudLabel::get_textColor, &HudLabel::set_textColor)
          .picker("fontPicker",
                  [](const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const logic::Node& n) {
                    // The cast is unchecked and relies on this form being used for HUD labels
                    // only.
                    return util::Pickers::buildFontPicker(parent, static_cast<const HudLabel&>(n).get_fontName());
                  })
          .accessors([](const HudLabel& l) { return l.get_fontName().value_or(""); },
                     [](HudLabel& l, const std::string& name) { l.set_fontName(name); })
          .slider("scale", "size", 190, 32, 1, 30).sliderLabels(30, 8)
          .accessors(&HudLabel::get_scale, &HudLabel::set_scale)
          .caption("alignment:")
          .radio({{"Left", "rLeft", 0}, {"Center", "rCenter", 1}, {"Right", "rRight", 2}}).radioGroup("alignmentGroup", true)
          .accessors(&alignmentOf, [](HudLabel& l, std::int32_t at) { l.set_textAlign(kAlignments.at(static_cast<std::size_t>(at))); })
          .caption("border:")
          .radio({{"None", "rNone", 0}, {"Outline", "rOutline", kOutline}, {"Shadow", "rShadow", 2}}).radioGroup("borderGroup", true)
          .accessors(&borderOf, &writeBorder)
          .afterRowWrite(&updateBorder, true)
          .color("borderColor").beside({"border color", 90, 32, 6, "borderBox", "borderColorLabel"})
          .accessors(&HudLabel::get_borderColor, &HudLabel::set_borderColor)
          .slider("borderSize", "weight", 190, 32, 1, kBorderMost).sliderLabels(40, 8).tick(1)
          .accessors(&HudLabel::get_borderSize, &HudLabel::set_borderSize)
          .stepper("maxWidth", 0, 0, 1).bounds(0, std::nullopt).beside({"max width:", 64, 32, 10, "", ""})
          .accessors(&HudLabel::get_maxWidth, &HudLabel::set_maxWidth)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> LabelProperties::create(const logic::NodePtr& node) {
  auto panel = make<LabelProperties>(node, form());
  // make may return null, which is passed on to the caller.
  if (panel) panel->fadeBG = true;
  return panel;
}

void LabelProperties::commit() {
  FormPanel::commit();
  ::Grid::flashUILayer();
}

}  // namespace ui::nodeproperties
