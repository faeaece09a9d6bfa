// The small property panels on real blocks in the real pop-up: Position and Flip write every box at each
// click, Rotation only at commit, Blending's legend writes nothing; each edit undone.
#include <string>
#include <vector>

#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/PropertyPanels.hpp"
#include "logic/properties/Flip.hpp"
#include "logic/properties/Position.hpp"
#include "logic/properties/Rotation.hpp"

namespace property_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::RadioButton;
using platform::Dynamic;

// Builds blocks from JSON records, opens their panels, works the row widgets and closes with ok(),
// then compares the block's fields or serialized text with what they were. Snapshots are taken
// after the block exists and before its first edit, because the undo check measures against
// exactly that text. The tests tell two write paths apart: values that reach the block while the
// panel is open, and values that wait for ok().
class PropertyPanels : public panel_fixture::PanelTest {
 protected:
  // JSON that does not parse becomes a default Dynamic instead of stopping the test, so a mistyped
  // record shows up only through later expectations.
  logic::NodePtr made(const char* path, const char* record) {
    return block(path, platform::dynamic::Json::parse(record).value_or(Dynamic()));
  }
};

TEST_F(PropertyPanels, EachPanelOpensOnItsBlockAndClosingUnchangedWritesNothing) {
  struct Case {
    const char* path;
    const char* record;
    const char* help;
    std::vector<std::string> rows;
  };
  // Row fields need not carry the record's key: pixelUnits false gives pixels false and grid true,
  // and fpv appears as floatingPointValues.
  const Case cases[] = {
      {"logic.properties.Position", R"({"pixelUnits":false,"resetVelocity":true})", "Position",
       {"row: kind:radio field:pixels value:false", "row: kind:radio field:grid value:true",
        "row: kind:check field:resetVelocity value:true"}},
      {"logic.properties.Rotation", R"({"fpv":true})", "Rotation",
       {"row: kind:caption field:- value:", "row: kind:check field:floatingPointValues value:true"}},
      {"logic.properties.Flip", R"({"vertical":true,"globalAxis":false})", "Flip",
       {"row: kind:check field:vertical value:true", "row: kind:check field:globalAxis value:false"}},
      {"logic.properties.Blending", "{}", "Blending",
       {"row: kind:caption field:- value:Input Sets Blending:", "row: kind:caption field:- value:0 - normal",
        "row: kind:caption field:- value:1 - add", "row: kind:caption field:- value:2 - subtract",
        "row: kind:caption field:- value:3 - multiply", "row: kind:caption field:- value:4 - screen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = made(c.path, c.record);
    // Taken before the panel opens, so a write made by opening is caught as well as one made by
    // ok().
    const std::string before = text(b);
    open(b);
    ASSERT_TRUE(expectPanel(c.rows, c.help));
    ok();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(text(b), before);
  }
}

TEST_F(PropertyPanels, PositionAndFlipWriteEveryShownBoxAtEachClick) {
  auto position = std::dynamic_pointer_cast<logic::properties::Position>(
      made("logic.properties.Position", R"({"pixelUnits":true,"resetVelocity":false})"));
  const std::string before = graphText();
  open(position);
  // Setting the box directly leaves the block alone; the click on grid below has to carry this
  // state along with its own.
  row<CheckBox>("resetVelocity")->set_selected(true);  // shown, not yet clicked
  click(row<RadioButton>("grid"));
  EXPECT_FALSE(position->pixelUnits);
  EXPECT_TRUE(position->resetVelocity) << "the box's shown state in the same step";
  ok();
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  auto flip = std::dynamic_pointer_cast<logic::properties::Flip>(
      made("logic.properties.Flip", R"({"vertical":false,"globalAxis":true})"));
  const std::string beforeFlip = graphText();
  open(flip);
  row<CheckBox>("globalAxis")->set_selected(false);  // shown, not yet clicked
  click(row<CheckBox>("vertical"));
  EXPECT_TRUE(flip->vertical);
  EXPECT_FALSE(flip->globalAxis) << "the other box's shown state";
  // The same check in the other direction: vertical is now the box changed without a click.
  row<CheckBox>("vertical")->set_selected(false);
  click(row<CheckBox>("globalAxis"));
  EXPECT_TRUE(flip->globalAxis);
  EXPECT_FALSE(flip->vertical) << "the other box's shown state";
  // After the previous click the block is back at its starting values, vertical false and
  // globalAxis true. This click makes it differ again, so that the commit has a change to record.
  click(row<CheckBox>("vertical"));
  ok();
  // The count runs on from the Position half: one record was there already, and Flip's three
  // clicks add one more between them.
  ASSERT_EQ(records().size(), 2u);
  expectUndoneByteForByte(beforeFlip, graphText());
}

TEST_F(PropertyPanels, RotationWritesDecimalDegreesOnlyAtCommit) {
  auto b = std::dynamic_pointer_cast<logic::properties::Rotation>(made("logic.properties.Rotation", "{}"));
  const std::string before = graphText();
  open(b);
  click(row<CheckBox>("floatingPointValues"));
  // The box is ticked but the block still holds its old value; the same field is true after ok().
  EXPECT_FALSE(b->fpv);
  ok();
  EXPECT_TRUE(b->fpv);
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(PropertyPanels, BlendingWritesNothingWhateverIsClicked) {
  // The record carries a mode, so a panel that wrote a default back would change the text compared
  // at the end.
  auto b = made("logic.properties.Blending", R"({"mode":"add"})");
  const std::string before = text(b);
  open(b);
  for (const auto& state : panel()->rowStates()) click(state.widget);
  ok();
  EXPECT_EQ(text(b), before);
  EXPECT_TRUE(records().empty());
}

}  // namespace property_panels_test
