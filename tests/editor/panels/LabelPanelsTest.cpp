// The Label panel on real blocks in the real pop-up: its rows, every edit written at once, the border's style,
// colour and weight kept consistent with each other, the text's stand-in, and saved values it cannot show.
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/LabelProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/hud/Label.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Slider.hpp"

namespace label_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::HUISlider;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using com::corvix::components::TextArea;
using logic::hud::Label;
using platform::Dynamic;

// Drives the Label panel through its widgets and compares the block, the trace and the history.
// Edits reach the block as they happen, and ok() then closes the panel and puts the difference
// into one history record, or none if the block is back where it began. The border is the part
// with rules between rows: its style sets the weight's upper limit and whether colour and weight
// can be edited. Opening can itself write to the block, when a saved outline is too thick or a
// style is unknown.
class LabelPanels : public panel_fixture::PanelTest {
 protected:
  std::shared_ptr<Label> label(Dynamic record) {
    return std::dynamic_pointer_cast<Label>(block("logic.hud.Label", std::move(record)));
  }
  // A record of every setting, with a border of the given style and weight.
  static Dynamic record(Dynamic style, std::int32_t weight) {
    return Dynamic::record({{"text", "COINS"}, {"textColor", 0xFFFFFF}, {"fontName", "oduda"}, {"scale", 10},
                            {"borderStyle", std::move(style)}, {"borderColor", 0x00FF00}, {"borderSize", weight},
                            {"textAlign", "center"}, {"maxWidth", 120}});
  }
  // The handle dragged to the value: the slider sends "change" as a drag does.
  static void slide(const std::shared_ptr<HUISlider>& slider, double value) {
    // The value is set before the event is sent, so a handler of "change" that reads the slider
    // finds the new one.
    slider->get_slider()->set_value(value);
    slider->get_slider()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
  // Typed into the area's own text field.
  static void typeInto(const std::shared_ptr<TextArea>& area, const std::string& text) {
    // As with the slider, the new text has to be in place when the event arrives.
    area->get_textField()->set_text(text);
    area->get_textField()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
};

// Starts from a record in which each row has a value of its own to show, then changes the
// alignment and changes it back.
TEST_F(LabelPanels, OpensEverySettingInItsRowAndClosedUnchangedRecordsNothing) {
  auto b = label(record("Shadow", 3));
  open(b);
  const auto p = panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->describeRows(),
            (std::vector<std::string>{
                "row: kind:text field:labelValue value:COINS", "row: kind:color field:textColor value:FFFFFF",
                "row: kind:picker field:fontPicker value:oduda", "row: kind:slider field:scale value:10",
                "row: kind:caption field:- value:alignment:", "row: kind:radio field:rLeft value:false",
                "row: kind:radio field:rCenter value:true", "row: kind:radio field:rRight value:false",
                "row: kind:caption field:- value:border:", "row: kind:radio field:rNone value:false",
                "row: kind:radio field:rOutline value:false", "row: kind:radio field:rShadow value:true",
                "row: kind:color field:borderColor value:00FF00", "row: kind:slider field:borderSize value:3",
                "row: kind:stepper field:maxWidth value:120"}));
  EXPECT_EQ(p->helpLink, std::optional<std::string>("Label"));
  EXPECT_TRUE(p->fadeBG);
  EXPECT_TRUE(row<com::corvix::components::Component>("borderBox")->get_enabled());
  EXPECT_EQ(row<com::corvix::components::Label>("borderColorLabel")->get_text(), "border color");
  // The two groups exclude within themselves only.
  click(row<RadioButton>("rRight"));
  EXPECT_EQ(b->get_textAlign(), "right");
  EXPECT_FALSE(row<RadioButton>("rCenter")->get_selected());
  // Picking an alignment must not clear the chosen border style, although both are radio buttons
  // in one panel.
  EXPECT_TRUE(row<RadioButton>("rShadow")->get_selected());
  click(row<RadioButton>("rCenter"));
  ok();
  EXPECT_TRUE(records().empty()) << "back to the opened state: nothing recorded";
}

// The limit is 2 for an outline and 4 for a shadow. A saved outline of 4 is cut to 2 as the panel
// opens, and that is written without any click.
TEST_F(LabelPanels, AnOutlineIsAtMostTwoThickAndNoBorderDisablesItsColourAndWeight) {
  auto b = label(record("Outline", 4));
  const std::string before = graphText();
  open(b);
  const auto weight = row<HUISlider>("borderSize");
  EXPECT_EQ(weight->get_value(), 2);
  EXPECT_EQ(weight->get_maximum(), 2);
  EXPECT_EQ(b->get_borderSize(), 2) << "written on opening";

  click(row<RadioButton>("rShadow"));
  EXPECT_EQ(b->get_borderStyle(), std::optional<std::string>("Shadow"));
  EXPECT_EQ(weight->get_maximum(), 4);
  // Raising the limit does not raise the weight: it stays at 2 until the slider is moved.
  EXPECT_EQ(weight->get_value(), 2);
  slide(weight, 4);
  EXPECT_EQ(b->get_borderSize(), 4);
  click(row<RadioButton>("rOutline"));
  EXPECT_EQ(b->get_borderStyle(), std::optional<std::string>("Outline"));
  EXPECT_EQ(weight->get_value(), 2);
  EXPECT_EQ(b->get_borderSize(), 2);

  click(row<RadioButton>("rNone"));
  EXPECT_EQ(b->get_borderStyle(), std::optional<std::string>("None"));
  EXPECT_FALSE(row<com::corvix::components::Component>("borderBox")->get_enabled());
  EXPECT_FALSE(weight->get_enabled());
  // Taking the border away disables colour and weight but keeps their values, so a style chosen
  // later finds them again.
  EXPECT_EQ(b->get_borderColor(), 0x00FF00);
  EXPECT_EQ(b->get_borderSize(), 2);
  ok();
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
  // The saved weight of 4 comes back, so the cut made on opening is part of the same record as the
  // clicks.
  cls->behaviors()->undo();
  EXPECT_EQ(b->get_borderSize(), 4);
}

TEST_F(LabelPanels, ALabelWithoutTextShowsTypeHereAndStoresItOnlyWhenCommitted) {
  auto b = label(Dynamic::record({{"text", Dynamic()}}));
  ASSERT_EQ(b->get_text(), std::nullopt);
  open(b);
  const auto area = row<TextArea>("labelValue");
  EXPECT_EQ(area->get_text(), "Type Here");
  EXPECT_EQ(area->get_height(), 64);
  EXPECT_EQ(b->get_text(), std::nullopt);
  ok();
  EXPECT_EQ(b->get_text(), std::optional<std::string>("Type Here"));
  EXPECT_TRUE(trace.contains("update:Type Here"));
  EXPECT_TRUE(trace.contains("flashui"));

  open(b);
  typeInto(row<TextArea>("labelValue"), "SCORE\nBEST");
  EXPECT_EQ(b->get_text(), std::optional<std::string>("SCORE\nBEST")) << "at once";
  EXPECT_TRUE(trace.contains("update:SCORE\nBEST"));
}

// Begins with an alignment the panel does not know and a label without a border, then edits one
// setting after another within a single opening.
TEST_F(LabelPanels, SizeFontAlignmentAndWidthAreWrittenAtOnceAsWholeNumbers) {
  auto b = label(Dynamic::record({{"textAlign", "justify"}, {"borderStyle", "None"}}));
  const std::string before = graphText();
  open(b);
  EXPECT_TRUE(row<RadioButton>("rLeft")->get_selected());
  EXPECT_TRUE(trace.contains("alignment \"justify\" is none of left, center, right"));
  EXPECT_EQ(b->get_textAlign(), "justify") << "kept until a button is clicked";

  const auto width = row<NumericStepper>("maxWidth");
  typeNumber(width, "12.7");
  EXPECT_EQ(b->get_maxWidth(), 12);
  typeNumber(width, "-3");
  // The stepper keeps the fraction that the block drops: 12.7 here against 12 there. A refused
  // entry changes neither.
  EXPECT_EQ(width->get_value(), 12.7) << "below 0 is refused";
  EXPECT_EQ(b->get_maxWidth(), 12);

  slide(row<HUISlider>("scale"), 12.6);
  // Cut off, not rounded, which would give 13.
  EXPECT_EQ(b->get_scale(), 12);
  choose(row<ComboBox>("fontPicker"), 0);
  // The name is read from the list's own selection, so the test does not depend on which font
  // comes first.
  const std::string font = row<ComboBox>("fontPicker")->get_selectedItem().toText();
  EXPECT_EQ(b->get_fontName(), std::optional<std::string>(font));
  click(row<RadioButton>("rLeft"));
  EXPECT_EQ(b->get_textAlign(), "left");
  // The font list left open goes with the commit.
  const auto fonts = row<ComboBox>("fontPicker");
  platform::events::Event press(platform::events::MouseEvent::CLICK);
  // Opens the list by calling its handler directly with a made-up click.
  fonts->onDropDown(press);
  ASSERT_TRUE(fonts->get_isOpen());
  ok();
  EXPECT_FALSE(fonts->get_isOpen());
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// An out-of-range value opens at the nearest limit, so a scale of 500 shows as 30, yet closing the
// panel does not write that 30 back. The border style is the exception: "Dotted" becomes "None" on
// opening.
TEST_F(LabelPanels, SavedValuesThePanelCannotShowAreTracedAndKeptUnlessChanged) {
  struct Case {
    const char* key;
    Dynamic saved;
    const char* traced;
    Dynamic after;  // the block's value once the panel is closed
  };
  const Case cases[] = {
      {"textAlign", Dynamic("diagonal"), "alignment \"diagonal\" is none of left, center, right", Dynamic("diagonal")},
      {"fontName", Dynamic("nosuch"), "fontPicker \"nosuch\" is none of its items", Dynamic("nosuch")},
      {"scale", Dynamic(500), "scale 500 is outside 1..30; it opens at 30", Dynamic(500)},
      {"maxWidth", Dynamic(-5), "maxWidth -5 is outside 0..inf; it opens at 0", Dynamic(-5)},
      {"text", Dynamic(std::string(1 << 20, 'x')), "labelValue is 1048576 bytes", Dynamic(std::string(1 << 20, 'x'))},
      {"borderSize", Dynamic(99), "borderSize 99 is outside 1..4; it opens at 4", Dynamic(99)},
      // Opening writes the style back, as the border's rows follow it.
      {"borderStyle", Dynamic("Dotted"), "border style \"Dotted\" is none of None, Outline, Shadow", Dynamic("None")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // One key of an otherwise good record is replaced in each case. The shadow style matters for
    // the weight, as it makes the limit 4.
    auto r = record("Shadow", 2);
    r.setField(c.key, c.saved);
    auto b = label(r);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    ok();
    EXPECT_EQ(b->data().field(c.key), c.after);
    EXPECT_FALSE(ui::Workbench::state().nodeProps && ui::Workbench::state().nodeProps->isOpen());
  }
  // Seven openings leave one record, from the style.
  EXPECT_EQ(records().size(), 1u) << "only the rewritten style";
}

}  // namespace label_panels_test
