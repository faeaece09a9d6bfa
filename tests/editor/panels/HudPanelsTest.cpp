// The Bar, Cursor and Alert panels on real blocks in the real pop-up, and the colour pickers of the HUD panels:
// what goes in at once and what at commit, the bar redrawn and the alert's pop-up shown while open, and a
// picker left open when the pop-up closes going with it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/panels/HudProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/ColorPicker.hpp"
#include "logic/hud/Alert.hpp"
#include "logic/hud/Bar.hpp"
#include "platform/display/Graphics.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/HUDProgressBar.hpp"

namespace hud_panels_test {

using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using logic::hud::Alert;
using logic::hud::Bar;
using platform::Dynamic;
using ui::ColorChooserEnhanced;
using ui::imageeditor::ColorPicker;

// The editor's colour picker behind every chooser, as the editor installs it; the grid's window as a field.
class HudPanels : public panel_fixture::PanelTest {
 protected:
  // Stands in for the editor's own host. The panels reach it through
  // ColorChooserEnhanced::install, and the tests read from it which picker was made last.
  struct PickerHost : ColorChooserEnhanced::Host {
    // Held weakly, so that the test's host does not keep a picker alive. Once the last owner lets
    // go, lock() gives null.
    std::weak_ptr<ColorPicker> last;
    std::shared_ptr<platform::display::DisplayObject> window;
    std::shared_ptr<ui::PopUp> makePicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                          int w, int h, PickerCallback callback, std::int32_t color,
                                          bool alpha) override {
      auto picker = ColorPicker::create(parent, w, h, std::move(callback), color, alpha);
      last = picker;
      return picker;
    }
    std::shared_ptr<platform::display::DisplayObject> currentWindow() override { return window; }
    void setCurrentWindow(const std::shared_ptr<platform::display::DisplayObject>& w) override { window = w; }
  };

  // The base fixture comes first. install hands back the host that was there before, which is kept
  // so that TearDown can restore it and later tests do not meet this one.
  void SetUp() override {
    PanelTest::SetUp();
    ColorPicker::buildGradients();
    saved_ = ColorChooserEnhanced::install(host_);
  }
  // An open picker is cancelled while this fixture's host is still installed, then the former host
  // goes back, and the base fixture is torn down last.
  void TearDown() override {
    ColorChooserEnhanced::cancelPopup();
    ColorChooserEnhanced::install(std::move(saved_));
    PanelTest::TearDown();
  }

  // The picker opened by a click on the chooser's swatch.
  std::shared_ptr<ColorPicker> openPicker(const std::string& field) {
    // The click makes the picker through makePicker, so last is already set when it is read on the
    // next line. The check does not stop the test: a caller may get null and has to look before
    // using it.
    click(row<ColorChooserEnhanced>(field)->get_swatch());
    auto picker = host_->last.lock();
    EXPECT_TRUE(picker && picker->get_parent()) << field;
    return picker;
  }
  // Takes the digits alone, without a leading sign, as in "ff0000".
  static void typeHex(const std::shared_ptr<ColorChooserEnhanced>& chooser, const std::string& hex) {
    type(chooser->get_input(), hex);
  }

  std::shared_ptr<PickerHost> host_ = std::make_shared<PickerHost>();
  std::shared_ptr<ColorChooserEnhanced::Host> saved_;
};

// Opens each block and closes it untouched, comparing rows, help key, height and dimming. An empty
// record makes the block open on its defaults, such as "Title Message" for the alert. Colours are
// listed as six hex digits: 0xFF8800 reads FF8800.
TEST_F(HudPanels, EachBlockOpensItsRowsWithItsHelpKeyHeightAndDimming) {
  struct Case {
    const char* path;
    Dynamic record;
    const char* help;
    std::optional<std::int32_t> h;  // none: the frame's own
    bool fades;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.hud.Bar", Dynamic::record({{"val", 5}, {"max", 10}, {"frameColor", 0xFFFFFF}, {"barColor", 0xFF8800}}),
       "Bar", 190, true,
       {"row: kind:caption field:- value:Current value:", "row: kind:stepper field:barValue value:5",
        "row: kind:caption field:- value:Max value:", "row: kind:stepper field:barMax value:10",
        "row: kind:color field:frameColor value:FFFFFF", "row: kind:color field:barColor value:FF8800"}},
      {"logic.hud.Cursor", Dynamic(), "Cursor", std::nullopt, false, {}},
      {"logic.hud.Alert", Dynamic(), "Alert", 190, true,
       {"row: kind:text field:header value:Title Message", "row: kind:text field:message value:Body Message",
        "row: kind:text field:button value:Button Message", "row: kind:color field:bgColor value:202020",
        "row: kind:color field:btnColor value:666666", "row: kind:color field:textColor value:CCCCCC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, c.record);
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fadeBG, c.fades);
    // The cursor's case gives no height, so nothing is claimed about it there.
    if (c.h) {
      EXPECT_EQ(p->h, *c.h);
    }
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

// Typed numbers lose their fraction and are not rounded: 7.9 is stored as 7 and 20.5 as 20. The
// value may exceed the maximum, as 25 does over 10.
TEST_F(HudPanels, BarStepsWriteBothValuesTruncatedAndRedrawAtOnceWithoutHoldingTheValueToTheMaximum) {
  auto b = std::dynamic_pointer_cast<Bar>(block("logic.hud.Bar", Dynamic::record({{"val", 3}, {"max", 10}})));
  // Builds the bar on screen, which the redraw checks read through bar().
  b->createComponent();
  const std::string before = graphText();
  open(b);
  typeNumber(row<NumericStepper>("barValue"), "7.9");
  EXPECT_EQ(b->get_val(), 7);
  EXPECT_EQ(b->bar()->get_value(), 7) << "redrawn";
  typeNumber(row<NumericStepper>("barValue"), "25");
  EXPECT_EQ(b->get_val(), 25) << "not held at the maximum";
  // The value's stepper changed alone, behind the panel's back: a step of the maximum writes it too.
  row<NumericStepper>("barValue")->set_value(4);
  typeNumber(row<NumericStepper>("barMax"), "20.5");
  EXPECT_EQ(b->get_max(), 20);
  // The 4 was set on the stepper without an event, so it can only have reached the block with the
  // step of the maximum.
  EXPECT_EQ(b->get_val(), 4);
  EXPECT_EQ(b->bar()->get_maximum(), 20);
  ok();
  // However many steps were typed while the panel was open, the history gets one record for the
  // whole opening.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// The saved colour has 0xFF as its top byte and so is negative as a signed 32-bit number, hence
// the casts. Typing a bar value must not rewrite it as 0x112233.
TEST_F(HudPanels, ATypedBarColourGoesInAtOnceAsItsRgbAndAStepLeavesTheColoursAlone) {
  // A random colour keeps its top byte in the block until one is picked.
  auto b = std::dynamic_pointer_cast<Bar>(
      block("logic.hud.Bar", Dynamic::record({{"frameColor", static_cast<std::int32_t>(0xFF112233)}})));
  b->createComponent();
  open(b);
  typeNumber(row<NumericStepper>("barValue"), "6");
  EXPECT_EQ(b->get_frameColor(), static_cast<std::int32_t>(0xFF112233));
  typeHex(row<ColorChooserEnhanced>("barColor"), "ff0000");
  EXPECT_EQ(b->get_barColor(), 0xFF0000);
  EXPECT_EQ(b->bar()->barColor, 0xFF0000);
  ok();
  // The graph's text holds colours in decimal: 0xFF0000 is 16711680.
  EXPECT_NE(graphText().find("\"barColor\":16711680"), std::string::npos);
}

// Covers the two ways an edit reaches the alert: colours are written as they are typed, while
// header and button text stay in their fields until ok().
TEST_F(HudPanels, AlertShowsItsPopUpWhileOpenTakesColoursAtOnceAndTextsAtCommit) {
  auto a = std::dynamic_pointer_cast<Alert>(block("logic.hud.Alert"));
  a->set_header(std::string("WELL DONE!"));
  a->createComponent();
  // The pop-up exists but is hidden before the panel opens, so its being visible afterwards is the
  // panel's doing.
  ASSERT_FALSE(a->comp->get_visible());
  const std::string before = graphText();
  open(a);
  EXPECT_TRUE(a->comp->get_visible());
  type(row<InputText>("header"), "GAME OVER");
  type(row<InputText>("button"), "Again");
  EXPECT_EQ(a->get_header(), std::optional<std::string>("WELL DONE!")) << "the title waits for the commit";
  typeHex(row<ColorChooserEnhanced>("btnColor"), "00AA00");
  EXPECT_EQ(a->get_btnColor(), 0x00AA00);
  // The button's plate is read from its recorded drawing commands. The first has to be the fill,
  // as std::get throws on any other kind, and the check for an empty list keeps at(0) in range.
  const auto& plate = a->ok->get_back()->get_graphics().get_commands();
  ASSERT_FALSE(plate.empty());
  EXPECT_EQ(std::get<platform::display::gfx::BeginFill>(plate.at(0)).color, 0x00AA00u) << "on the pop-up at once";
  // A picker still open at the commit closes, and its chooser's colour is taken once more.
  const auto picker = openPicker("bgColor");
  ok();
  // The picker is held by a shared pointer from before the commit, so it can still be asked for
  // its parent after it has closed.
  EXPECT_FALSE(picker->get_parent());
  EXPECT_FALSE(a->comp->get_visible());
  EXPECT_EQ(a->get_header(), std::optional<std::string>("GAME OVER"));
  EXPECT_EQ(a->get_buttonLabel(), std::optional<std::string>("Again"));
  EXPECT_EQ(a->get_message(), std::optional<std::string>("Body Message"));
  // Nothing was picked, so taking the chooser's colour again leaves the value as it was.
  EXPECT_EQ(a->get_bgColor(), 0x202020);
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  // Without a pop-up on screen there is nothing to show or hide.
  auto bare = std::dynamic_pointer_cast<Alert>(block("logic.hud.Alert", Dynamic(), 300));
  open(bare);
  type(row<InputText>("message"), "Hi");
  ok();
  // createComponent was not called for this block, so comp is null through opening, typing and
  // commit.
  EXPECT_FALSE(bare->comp);
  EXPECT_EQ(bare->get_message(), std::optional<std::string>("Hi"));
}

// Runs the same course for two label colours and two bar colours, each starting from 0x123456, a
// value that differs from the green clicked at the end.
TEST_F(HudPanels, APickerLeftOpenGoesWithThePopUpAndItsColourReachesNoBlock) {
  struct Case {
    const char* path;
    const char* field;
  };
  const Case cases[] = {{"logic.hud.Label", "textColor"}, {"logic.hud.Label", "borderColor"},
                        {"logic.hud.Bar", "frameColor"}, {"logic.hud.Bar", "barColor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.field);
    auto b = block(c.path);
    b->properties().set(*b, c.field, Dynamic(0x123456));
    // A label without a border has its border colour disabled, and the swatch could not be
    // clicked. The bar has no such property, hence the question first.
    if (b->properties().has("borderStyle")) b->properties().set(*b, "borderStyle", Dynamic("Shadow"));
    const std::string before = text(b);
    // The history grows over the cases, so each compares with the count at its own start.
    const std::size_t recorded = records().size();
    open(b);
    const auto picker = openPicker(c.field);
    ASSERT_TRUE(picker);
    ok();
    EXPECT_FALSE(picker->get_parent()) << "closed with the pop-up";
    EXPECT_FALSE(ColorChooserEnhanced::get_current());
    // Its saved colour clicked all the same: nothing reaches the block.
    picker->selectColor(0x00FF00);
    EXPECT_EQ(text(b), before);
    EXPECT_EQ(records().size(), recorded);
  }
}

// Texts too long for their fields are reported and left alone. The length is 1 << 20, which is the
// 1048576 in the traced messages.
TEST_F(HudPanels, SavedValuesThePanelsCannotShowAreTracedAndKeptThroughTheCommit) {
  const std::string huge(1 << 20, 'x');
  struct Case {
    const char* path;
    const char* key;
    Dynamic saved;
    const char* traced;
  };
  const Case cases[] = {
      {"logic.hud.Alert", "header", Dynamic(huge), "header is 1048576 bytes"},
      {"logic.hud.Alert", "buttonLabel", Dynamic(huge), "button is 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto b = block(c.path);
    b->properties().set(*b, c.key, c.saved);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    // A different field is edited, so the commit has something to write and could overwrite the
    // long text with what its own field shows.
    type(row<InputText>("message"), "typed");
    ok();
    EXPECT_EQ(b->data().field(c.key), c.saved);
  }
  // A bar whose maximum is not above 0 opens as it is: the block has said why it draws empty.
  auto bar = std::dynamic_pointer_cast<Bar>(block("logic.hud.Bar", Dynamic::record({{"val", 2}, {"max", -4}})));
  EXPECT_TRUE(trace.contains("max -4 leaves the bar empty"));
  open(bar);
  // The stepper shows the negative maximum unchanged, so closing the panel does not replace it
  // with a value from inside some range.
  EXPECT_EQ(row<NumericStepper>("barMax")->get_value(), -4);
  ok();
  EXPECT_EQ(bar->get_max(), -4);
}

}  // namespace hud_panels_test
