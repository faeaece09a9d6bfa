/*
 * Builds the forms of the text block, case and compare panels. The case and compare panels are
 * plain tables of rows tied to members of their blocks. The text block needs a custom row: its
 * populate copies the start text into a text area, or marks it as unshown when it is too long, and
 * the panel's commit reads that mark before it writes anything back.
 */
#include "editor/panels/TextProperties.hpp"

#include "logic/data/TextBlock.hpp"
#include "logic/data/TextCase.hpp"
#include "logic/data/TextCompare.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::TextArea;
using forms::Write;
using logic::data::TextBlock;
using logic::data::TextCase;
using logic::data::TextCompare;

namespace text_properties {
// The start text in a box of several lines, which no row kind has.
forms::CustomRow startTextArea() {
  // The row has no commit of its own; TextBlockProperties::commit stores the text, because it
  // needs the shown and unshown members.
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) {
    auto area = TextArea::create(panel.vBox, 0, 0);
    area->setSize(190, 64);
    return area;
  };
  row.populate = [](forms::FormPanel& panel, com::corvix::components::Component& widget) {
    auto& self = static_cast<TextBlockProperties&>(panel);
    const auto block = std::dynamic_pointer_cast<TextBlock>(self.node.lock());
    if (!block) return;
    const std::string& text = block->get_startVal();
    // The size counts bytes, not characters, and a text exactly at the limit is still shown.
    if (text.size() > forms::kMaxFieldText) {
      TRACE("ERROR: " + block->toString() + ": the start text is " + std::to_string(text.size()) +
            " bytes, more than the text area holds; it opens empty and the block keeps its text unless one is typed");
      // The mark makes commit keep the long text as long as the area is untouched; without it,
      // accepting the panel would overwrite the text with what the area holds.
      self.unshown = true;
      return;
    }
    self.shown = text;
    static_cast<TextArea&>(widget).set_text(text);
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    return platform::system::traceClip(static_cast<const TextArea&>(widget).get_text(), 200);
  };
  return row;
}

// The case and compare panels are 200 high, whatever their rows measure.
template <class P>
std::shared_ptr<PropertyLayout> tall(const logic::NodePtr& node, const forms::Table& table) {
  // P chooses the panel class, and a null from make is passed on without a height.
  auto panel = forms::FormPanel::make<P>(node, table);
  if (panel) panel->h = 200;
  return panel;
}
}  // namespace text_properties

const forms::Table& TextBlockProperties::form() {
  static const forms::Table table =
      forms::Form<TextBlock>("Text").custom("textValue", text_properties::startTextArea()).table();
  return table;
}

std::shared_ptr<PropertyLayout> TextBlockProperties::create(const logic::NodePtr& node) {
  return make<TextBlockProperties>(node, form());
}

void TextBlockProperties::commit() {
  const auto block = std::dynamic_pointer_cast<TextBlock>(node.lock());
  const auto area = widgetAs<TextArea>("textValue");
  if (!block || block->get_cleaned() || !area) return;
  // With the mark set, an area that still equals shown means nothing was typed, so the block keeps
  // its long text. Any other content replaces that text as a whole. Without the mark the area is
  // written even when it was emptied.
  if (unshown && area->get_text() == shown) return;
  block->set_startVal(area->get_text());
}

const forms::Table& TextCaseProperties::form() {
  static const forms::Table table = forms::Form<TextCase>("TextCase")
                                        .radio({{"Uppercase", "upper", TextCase::MODE_UPPER},
                                                {"Lowercase", "lower", TextCase::MODE_LOWER},
                                                {"Uppercase first letter", "ucfirst", TextCase::MODE_UCFIRST}})
                                        .member(&TextCase::mode)
                                        .write(Write::both)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> TextCaseProperties::create(const logic::NodePtr& node) {
  return text_properties::tall<TextCaseProperties>(node, form());
}

// Only side A has a field here, and it is written to hsv at commit.
const forms::Table& TextCompareProperties::form() {
  // "B contains A" (3) is shown above "A starts with B" (2).
  static const forms::Table table =
      forms::Form<TextCompare>("TextCompare")
          .caption("A:")
          .text("haystack", 116, 32, Write::atCommit).member(&TextCompare::hsv)
          .radio({{"A is equal to B", "match", TextCompare::MODE_MATCH},
                  {"A contains B", "containsStr", TextCompare::MODE_CONTAINS},
                  {"B contains A", "containsRev", TextCompare::MODE_CONTAINS_REVERSE},
                  {"A starts with B", "startsWith", TextCompare::MODE_STARTSWITH}})
          .member(&TextCompare::mode)
          .write(Write::both)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> TextCompareProperties::create(const logic::NodePtr& node) {
  return text_properties::tall<TextCompareProperties>(node, form());
}

}  // namespace ui::nodeproperties
