// The Shader block's panel on real blocks in the real pop-up: the rows each effect shows with their ranges,
// the defaults a change of effect brings, the five-value list a stepper writes, the coverage buttons, records
// the panel cannot show, and a change of effect with its links undone.
#include <string>
#include <vector>

#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/ShaderProperties.hpp"
#include "logic/properties/Shader.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VBox.hpp"

namespace shader_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::properties::Shader;
using platform::Dynamic;

// Compares the shader panel's visible stepper rows with tables of captions, ranges, steps and
// decimals, and the block's settings with what the steppers show. One panel is reused while the
// effect changes, so a row may keep a step or precision from the effect before it, and the order
// of choices is part of what is tested. Choosing an effect, typing a value and clicking a coverage
// button reach the block at once, while ok() is where the undo record is checked.
struct ShownRow {
  std::string caption;
  double minimum, maximum, step;
  std::int32_t decimals;
};

class ShaderPanels : public panel_fixture::PanelTest {
 protected:
  // The cast gives null if the block made is not a Shader; text that does not parse is replaced by
  // a default Dynamic.
  std::shared_ptr<Shader> shader(const std::string& record = "{}") {
    return std::dynamic_pointer_cast<Shader>(
        block("logic.properties.Shader", platform::dynamic::Json::parse(record).value_or(Dynamic())));
  }
  std::shared_ptr<ui::nodeproperties::ShaderProperties> shaderPanel() const {
    return std::dynamic_pointer_cast<ui::nodeproperties::ShaderProperties>(panel());
  }
  // The rows in the settings column, top to bottom, with their steppers' values.
  std::vector<ShownRow> shown(std::vector<double>* values = nullptr) const {
    std::vector<ShownRow> rows;
    const auto p = shaderPanel();
    // No panel gives the same empty result as an effect without rows, so a test expecting no rows
    // has to check for the panel itself.
    if (!p) return rows;
    // Boxes, labels and steppers share one index. Boxes outside the column are skipped, and
    // rows.size() is then the position the next visible one must have.
    for (std::size_t i = 0; i < p->hboxes.size(); ++i) {
      if (!p->settingsVBox->contains(p->hboxes[i])) continue;
      EXPECT_EQ(p->settingsVBox->getChildIndex(p->hboxes[i]), static_cast<int>(rows.size())) << "rows in order";
      const auto& s = *p->steppers[i];
      rows.push_back({p->labels[i]->get_text(), s.get_minimum(), s.get_maximum(), s.get_step(), s.get_labelPrecision()});
      if (values) values->push_back(s.get_value());
    }
    return rows;
  }
  // The position in shaderNames serves as the combo box index, so the two must list the effects in
  // the same order. The assertion leaves only this helper, not the calling test.
  void chooseType(const std::string& type) {
    const auto& names = Shader::shaderNames;
    const auto at = std::find(names.begin(), names.end(), type);
    ASSERT_NE(at, names.end()) << type;
    choose(row<ComboBox>("shaders"), static_cast<std::int32_t>(at - names.begin()));
  }
  int resizes = 0;
  // Listens on the panel that is open now, so it has to be called after open(), and a panel opened
  // later is not counted.
  void countResizes() {
    resizes = 0;
    panel()->addEventListener(ui::nodeproperties::PropertyLayout::RESIZE,
                              platform::events::Listener([this](platform::events::Event&) { ++resizes; }));
  }
};

// Doubles are compared exactly, which works as long as the tables use the same literals the
// steppers are given.
bool operator==(const ShownRow& a, const ShownRow& b) {
  return a.caption == b.caption && a.minimum == b.minimum && a.maximum == b.maximum && a.step == b.step &&
         a.decimals == b.decimals;
}
// GoogleTest finds this by argument-dependent lookup and uses it to print rows when a comparison
// fails.
void PrintTo(const ShownRow& r, std::ostream* os) {
  *os << r.caption << " " << r.minimum << ".." << r.maximum << " by " << r.step << " (" << r.decimals << ")";
}

TEST_F(ShaderPanels, ABlurBlockOpensOnOneFocusRowWithItsValue) {
  auto b = shader(R"({"type":"blur","mode":3,"settings":[384]})");
  open(b);
  std::vector<double> values;
  EXPECT_EQ(shown(&values), (std::vector<ShownRow>{{"Focus:", 128, 512, 32, 0}}));
  EXPECT_EQ(values, std::vector<double>{384});
  EXPECT_TRUE(row<RadioButton>("affectBG")->get_selected());
  EXPECT_TRUE(trace.contains("Shader props - mode:3 type:blur"));
  ok();
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

// Each effect chosen in one panel: its rows as tabled, showing the block's fresh defaults, and a new layout.
TEST_F(ShaderPanels, EachEffectShowsItsRowsOnItsDefaultsAndAsksForANewLayout) {
  struct Case {
    const char* type;
    std::vector<ShownRow> rows;
  };
  // In this order the kept steps and precisions come from the effects before.
  const Case cases[] = {
      {"retro tv", {{"Scanlines:", 0, 1024, 1, 1}, {"Curve:", 2, 16, 1, 1}}},
      {"glitch",
       {{"Power:", 0, 1, 0.01, 2}, {"Rate:", 0, 1, 0.11, 2}, {"Speed:", 1, 64, 1, 0}, {"Chunks:", 1, 1028, 1, 0},
        {"Color:", 0, 1, 0.01, 2}}},
      {"dot screen", {{"Size:", 1, 16, 1, 2}, {"Angle:", 0, 6.283, 0.01, 2}}},
      {"blur", {{"Focus:", 128, 512, 32, 0}}},
      {"hexagon", {{"Size:", 1, 128, 32, 0}}},  // the step and precision blur left
      {"shockwave",
       {{"X Pos:", -10000, 10000, 1, 0}, {"Y Pos:", -10000, 10000, 1, 2}, {"Warp:", 1, 64, 1, 2},
        {"Depth:", 0.01, 64, 0.1, 2}, {"Speed:", 0.1, 10, 0.5, 2}}},
      {"wavy", {{"Speed:", 1, 200, 1, 1}, {"Waves:", 1, 1024, 1, 1}, {"Depth:", 0.001, 0.06, 0.001, 3}}},
      {"film", {{"Noise:", 0, 1, 0.1, 2}, {"Line Alpha:", 0, 1, 0.1, 2}, {"Lines:", 0, 4096, 0.001, 3}}},
      {"pixelize", {{"Chunks:", 64, 8000, 32, 0}}},
      {"color shift", {{"Shift:", 0, 100, 1, 0}}},
      {"threshold", {{"Limit:", 0, 100, 1, 0}}},
      {"calibration", {{"Brightness:", -1, 1, 0.1, 2}, {"Contrast:", -2, 2, 0.1, 2}, {"Saturation:", -16, 16, 0.1, 3}}},
      {"grayscale", {}},
      {"invert", {}},
      {"hq2x", {}},
  };
  // Starts on an effect that differs from the first case, so the first choice is already a real
  // change.
  auto b = shader(R"({"type":"hq2x"})");
  open(b);
  countResizes();
  // Moving or adding a case can change what later ones expect: hexagon has step 32 and no decimals
  // because blur came just before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const int before = resizes;
    chooseType(c.type);
    EXPECT_EQ(b->get_type(), c.type);
    std::vector<double> values;
    EXPECT_EQ(shown(&values), c.rows);
    // For the effects without rows both sides are empty, so this also shows that the old settings
    // were dropped.
    EXPECT_EQ(values, b->settings) << "the effect's defaults";
    // Exactly one resize for a change of effect, including those that end with no rows.
    EXPECT_EQ(resizes, before + 1);
  }
}

TEST_F(ShaderPanels, GlitchAfterBlurResetsTheSettingsAndGlitchAgainKeepsTheEdits) {
  auto b = shader(R"({"type":"blur","settings":[160]})");
  open(b);
  chooseType("glitch");
  // The single 160 from blur is gone and glitch's five defaults take its place.
  EXPECT_EQ(b->settings, (std::vector<double>{0.03, 0.2, 5, 30, 0.02}));
  typeNumber(shaderPanel()->steppers[2], "9");
  EXPECT_EQ(b->settings, (std::vector<double>{0.03, 0.2, 9, 30, 0.02}));
  // Choosing the effect already in use must not count as a change, or the typed 9 would fall back
  // to 5.
  chooseType("glitch");
  EXPECT_EQ(b->settings, (std::vector<double>{0.03, 0.2, 9, 30, 0.02}));
  EXPECT_EQ(shown().size(), 5u);
}

TEST_F(ShaderPanels, AStepperWritesAllFiveValuesEvenWithTwoRowsShown) {
  auto b = shader(R"({"type":"retro tv","settings":[100,6]})");
  open(b);
  typeNumber(shaderPanel()->steppers[0], "200");
  // The two visible rows give 200 and 6; the three hidden steppers still hold 0 and are written
  // along with them.
  EXPECT_EQ(b->settings, (std::vector<double>{200, 6, 0, 0, 0}));
}

TEST_F(ShaderPanels, TheCoverageButtonsStoreTheirModes) {
  auto b = shader(R"({"type":"invert","mode":1})");
  open(b);
  click(row<RadioButton>("affectText"));
  EXPECT_EQ(b->get_mode(), Shader::MODE_TEXT);
  click(row<RadioButton>("affectObject"));
  EXPECT_EQ(b->get_mode(), Shader::MODE_OBJECT);
  // The trace carries the mode as a number beside the effect's name.
  EXPECT_TRUE(trace.contains("Shader props - SET MODE mode:5 type:invert"));
}

// A record the panel cannot show: it opens, says so, and the block keeps it until the user edits.
TEST_F(ShaderPanels, RecordsThePanelCannotShowOpenAndWriteNothing) {
  std::string many = "[";
  // The comma goes before each number except the first, giving a list of a thousand sevens for an
  // effect with five rows.
  for (int i = 0; i < 1000; ++i) many += (i ? ",7" : "7");
  many += "]";
  struct Case {
    std::string record;
    const char* traced;
    std::size_t rows;
  };
  const Case cases[] = {
      {R"({"type":"nope"})", "Error - unknown shader in select:nope", 0},
      {R"({"type":"glitch","settings":)" + many + "}", "Shader props - mode:0 type:glitch", 5},
      {R"({"type":"glitch","settings":["a","b"]})", "Shader props - mode:0 type:glitch", 5},
      {R"({"type":"blur","settings":[9999]})", "Shader props - mode:0 type:blur", 1},
      {R"({"type":"film","settings":[0.5]})", "Shader props - mode:0 type:film", 3},
      {R"({"type":7,"mode":"x"})", "Error - unknown shader in select:7", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // A fresh capture for each case, since several expect nearly the same line and the two glitch
    // cases expect an identical one.
    platform::system::TraceCapture seen;
    auto b = shader(c.record);
    ASSERT_TRUE(b);
    const std::string before = text(b);
    open(b);
    // Two cases expect no rows, which shown() would also report if no panel had opened.
    ASSERT_TRUE(shaderPanel());
    EXPECT_EQ(shown().size(), c.rows);
    EXPECT_TRUE(seen.contains(c.traced));
    ok();
    EXPECT_EQ(text(b), before) << "nothing written unasked";
  }
}

TEST_F(ShaderPanels, AShortListShowsZerosWhereInRangeAndAnOutOfRangeValueIsNotTaken) {
  auto b = shader(R"({"type":"film","settings":[0.7]})");
  open(b);
  std::vector<double> values;
  shown(&values);
  // The two missing values read as 0, which lies within both 0 to 1 and 0 to 4096.
  EXPECT_EQ(values, (std::vector<double>{0.7, 0, 0}));
  ok();
  auto wide = shader(R"({"type":"blur","settings":[9999]})");
  open(wide);
  // shown() appends, so the film values would otherwise stay in front of the blur one.
  values.clear();
  shown(&values);
  EXPECT_EQ(values, std::vector<double>{128}) << "the stepper's 0 pulled into the range";
  // 9999 lies above the limit of 512 and is not clamped to it; the stepper shows 128 while the
  // block keeps its own number.
  EXPECT_EQ(wide->settings, std::vector<double>{9999});
}

TEST_F(ShaderPanels, AChangeOfEffectAndItsDroppedLinksAreUndoneByteForByte) {
  auto feed = block("logic.logic.Value", Dynamic(), -300);
  auto b = shader(R"({"type":"blur"})");
  ASSERT_EQ(b->inputs.size(), 3u);
  // One output feeds two inputs, so the change of effect has more than one link to drop and the
  // undo more than one to bring back.
  ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), b->inputs.at(0)));
  ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), b->inputs.at(1)));
  // Taken once both links exist, so the undo has to restore them along with the effect.
  const std::string before = graphText();
  open(b);
  chooseType("invert");
  ok();
  EXPECT_EQ(b->get_type(), "invert");
  EXPECT_EQ(linkCount(b), 0u) << "the rebuilt ports keep no link";
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(ShaderPanels, ACoverageAndASettingEditAreUndoneByteForByte) {
  auto b = shader(R"({"type":"retro tv","mode":1})");
  const std::string before = graphText();
  open(b);
  click(row<RadioButton>("affectUI"));
  // The second stepper is Curve, with a range of 2 to 16, so 12 is accepted.
  typeNumber(shaderPanel()->steppers[1], "12");
  ok();
  EXPECT_EQ(b->get_mode(), Shader::MODE_UI);
  // The coverage click and the typed value were written separately, yet closing the panel leaves
  // one record that undoes both.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

}  // namespace shader_panels_test
