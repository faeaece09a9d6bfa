// The two Ease panels on real blocks in the real pop-up: the curve lists of each version, nothing reaching the
// block before the commit, the shortest time and the slider's whole frames at the commit, and saved values
// the lists do not hold.
#include <string>

#include "editor/panels/EaseProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/logic/Ease.hpp"
#include "logic/logic/Ease2.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Slider.hpp"

namespace ease_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::HUISlider;
using com::corvix::components::NumericStepper;
using logic::logic::Ease;
using logic::logic::Ease2;
using platform::Dynamic;

using EasePanels = panel_fixture::PanelTest;

namespace ease_panels {
// The slider moved by the hand: the inner slider's value, then its change.
void slide(const std::shared_ptr<HUISlider>& slider, double value) {
  // The value goes in before the event is sent, so that a listener reading the slider on CHANGE
  // finds the new value and not the old one.
  slider->get_slider()->set_value(value);
  slider->get_slider()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
}
// The curves the list offers once opened.
std::size_t itemCount(const std::shared_ptr<ComboBox>& combo) {
  // The list is counted after a made-up click has gone through the drop-down handler, so the
  // number is what a user would be offered.
  platform::events::Event press(platform::events::MouseEvent::CLICK);
  combo->onDropDown(press);
  // A combo without items counts as 0 instead of being dereferenced, and the caller's comparison
  // then fails with readable numbers.
  const auto items = combo->get_items();
  return items ? items->size() : 0;
}
}  // namespace ease_panels

// Both versions share the help page "Ease" but differ in rows, in curves and in how they hold
// time: the first has a slider over whole numbers, the second a stepper that shows fractions such
// as 2.5.
TEST_F(EasePanels, EachVersionOpensItsRowsAndItsOwnCurves) {
  struct Case {
    const char* path;
    Dynamic record;
    std::vector<std::string> rows;
    const char* curves;
    std::size_t curveCount;
  };
  // Saved keys and row names are not the same thing. The first version's "easing" is shown by the
  // row "picker"; the second's "from" and "to" are shown by "startVal" and "endVal". A saved
  // easeType of 1 is shown by its label, "Ease Out".
  const Case cases[] = {
      {"logic.logic.Ease", Dynamic::record({{"easing", "Bounce"}, {"duration", 40}}),
       {"row: kind:choice field:picker value:Bounce", "row: kind:slider field:duration value:40"}, "picker", 7},
      {"logic.logic.Ease2",
       Dynamic::record({{"easeFunc", "Back"}, {"easeType", 1}, {"duration", 2.5}, {"from", -3}, {"to", 8}, {"smartRot", true}}),
       {"row: kind:choice field:easeFunc value:Back", "row: kind:choice field:easeType value:Ease Out",
        "row: kind:stepper field:duration value:2.5", "row: kind:stepper field:startVal value:-3",
        "row: kind:stepper field:endVal value:8", "row: kind:check field:smartRot value:true"},
       "easeFunc", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    open(block(c.path, c.record));
    const auto p = panel();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->describeRows(), c.rows);
    EXPECT_EQ(p->helpLink, std::optional<std::string>("Ease"));
    EXPECT_EQ(ease_panels::itemCount(row<ComboBox>(c.curves)), c.curveCount) << "the first version has no Back, Quartic or Quintic";
    ok();
    EXPECT_TRUE(records().empty());
  }
}

// Six rows are edited and the block's text must not move until ok(), which then writes them all
// together. The curve function the block runs with has to follow the new name and type as well.
TEST_F(EasePanels, TheSecondVersionTakesEveryEditAtTheCommitWithTheShortestTimeForNone) {
  struct Case {
    std::int32_t typeIndex;
    const char* seconds;
    std::int32_t storedType;
    double storedSeconds;
  };
  // The list index of a type picks the constant stored for it: 0 is in, 1 is out, 2 is in and out.
  // Typed times of 0 and 0.0005 are both raised to MIN_DURATION, while 3.25 is stored as typed.
  for (const Case c : {Case{2, "0", Ease2::EASE_IN_OUT, Ease2::MIN_DURATION}, Case{1, "0.0005", Ease2::EASE_OUT, Ease2::MIN_DURATION},
                       Case{0, "3.25", Ease2::EASE_IN, 3.25}}) {
    SCOPED_TRACE(c.seconds);
    auto b = std::dynamic_pointer_cast<Ease2>(block("logic.logic.Ease2", Dynamic::record({{"easeFunc", "Linear"}, {"easeType", 1}})));
    const std::string before = graphText();
    const std::string saved = text(b);
    open(b);
    choose(row<ComboBox>("easeFunc"), 7);  // Back
    choose(row<ComboBox>("easeType"), c.typeIndex);
    typeNumber(row<NumericStepper>("duration"), c.seconds);
    typeNumber(row<NumericStepper>("startVal"), "-5");
    typeNumber(row<NumericStepper>("endVal"), "12.5");
    click(row<CheckBox>("smartRot"));
    // Comparing the whole text covers all six edits at once, whichever row might have written too
    // early.
    EXPECT_EQ(text(b), saved) << "nothing reaches the block while the panel is open";
    ok();
    EXPECT_EQ(b->easeFunc, "Back");
    EXPECT_EQ(b->easeType, c.storedType);
    EXPECT_EQ(b->duration, c.storedSeconds);
    EXPECT_EQ(b->from, -5);
    EXPECT_EQ(b->to, 12.5);
    EXPECT_TRUE(b->smartRot);
    // curveNamed gives the functions of one curve, and the stored type is the index into them.
    // Were just the names written at the commit, the block would still hold the function of
    // "Linear".
    EXPECT_EQ(b->easingFunction, (*logic::logic::easing::curveNamed("Back"))[static_cast<std::size_t>(c.storedType)]);
    expectUndoneByteForByte(before, graphText());
    trace.clear();
    // Empties the class's history, so the next round's undo does not meet records of this one.
    cls->behaviors()->history->restore({});
  }
}

// The stepper cannot show a negative time, so it and the block disagree while the panel is open. A
// commit without an edit must keep the block's value; a commit after one writes what the stepper
// holds, raised to the shortest time.
TEST_F(EasePanels, ANegativeTimeOpensAtTheSteppersMinimumAndTheBlockKeepsItsOwnUntilTheStepperChanges) {
  auto b = std::dynamic_pointer_cast<Ease2>(block("logic.logic.Ease2"));
  b->duration = -2;  // no saved record brings this: the block raises it when it reads one
  open(b);
  EXPECT_EQ(row<NumericStepper>("duration")->get_value(), 0) << "the minimum, set after the value, raises it";
  EXPECT_TRUE(trace.contains("duration -2 is outside 0..inf; it opens at 0"));
  ok();
  EXPECT_EQ(b->duration, -2) << "nothing written unasked";
  open(b);
  // The typed 0 equals what the stepper already shows, but it still counts as an edit. The commit
  // therefore replaces -2, and stores MIN_DURATION instead of the 0.
  typeNumber(row<NumericStepper>("duration"), "0");
  ok();
  EXPECT_EQ(b->duration, Ease2::MIN_DURATION);
}

// The slider runs from 2 to 100. The first half edits inside that range, the second opens on saved
// lengths beyond both ends and checks that showing a bound does not store it.
TEST_F(EasePanels, TheFirstVersionStoresTheSlidersWholeFramesAtTheCommitAndALengthOutsideItOpensOnTheBound) {
  auto b = std::dynamic_pointer_cast<Ease>(block("logic.logic.Ease", Dynamic::record({{"duration", 20}, {"easing", "Quadratic"}})));
  open(b);
  // The fraction is cut off and not rounded: 37.8 is stored as 37, where rounding would give 38.
  ease_panels::slide(row<HUISlider>("duration"), 37.8);
  choose(row<ComboBox>("picker"), 6);  // Sine
  EXPECT_EQ(b->duration, 20) << "not before the commit";
  EXPECT_EQ(b->easing, "Quadratic");
  ok();
  EXPECT_EQ(b->duration, 37);
  EXPECT_EQ(b->easing, "Sine");

  // 500 lies above the range and opens at 100, -3 lies below and opens at 2. After an untouched
  // commit the blocks still hold 500 and -3.
  for (const auto& [saved, bound] : {std::pair{500, 100}, std::pair{-3, 2}}) {
    SCOPED_TRACE(saved);
    auto far = std::dynamic_pointer_cast<Ease>(block("logic.logic.Ease", Dynamic::record({{"duration", saved}})));
    open(far);
    EXPECT_EQ(row<HUISlider>("duration")->get_value(), bound);
    EXPECT_TRUE(trace.contains("duration " + std::to_string(saved) + " is outside 2..100"));
    ok();
    EXPECT_EQ(far->duration, saved) << "nothing written unasked";
  }
}

// Each case is opened twice: once to see that an untouched commit writes nothing, and once with an
// edit of the duration, which must change the block but leave the unknown value where it is.
TEST_F(EasePanels, SavedValuesNoneOfTheListsHoldAreTracedAndOpenOnTheDefaultLabelAndOtherEditsKeepThem) {
  struct Case {
    const char* path;
    Dynamic record;
    const char* key;
    const char* traced;
    const char* field;
    const char* label;
  };
  // The key is the name in the record and the field is the row's name; for the first version these
  // differ, "easing" and "picker". "Back" is a real curve of the second version but unknown to the
  // first, and type 7 lies beyond the three types.
  const Case cases[] = {
      {"logic.logic.Ease2", Dynamic::record({{"easeFunc", "Sine"}, {"easeType", 7}, {"duration", 1}}), "easeType",
       "ERROR: unknown ease type:7", "easeType", "Ease In"},
      {"logic.logic.Ease2", Dynamic::record({{"easeFunc", "Wobble"}, {"easeType", 0}, {"duration", 1}}), "easeFunc",
       "easeFunc \"Wobble\" is none of its choices", "easeFunc", "Ease Function"},
      {"logic.logic.Ease", Dynamic::record({{"easing", "Back"}, {"duration", 40}}), "easing",
       "picker \"Back\" is none of its choices", "picker", "Easing Function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    trace.clear();
    const auto b = block(c.path, c.record);
    const std::string saved = text(b);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    const auto combo = row<ComboBox>(c.field);
    EXPECT_EQ(combo->get_labelButton()->get_label(), c.label);
    // The label alone could mislead, since "Ease In" is also a real choice. A null selected item
    // tells that nothing is chosen.
    EXPECT_TRUE(combo->get_selectedItem().isNull());
    ok();
    EXPECT_EQ(text(b), saved) << "nothing written unasked";
    EXPECT_TRUE(records().empty());
    // An edit of another row leaves the value alone.
    open(b);
    // The first version's duration is a slider and the second's a stepper, so the widget found
    // decides how to edit it. The new values, 50 and 2, differ from the saved 40 and 1, otherwise
    // the text would not change.
    if (const auto slider = panel()->widgetAs<HUISlider>("duration"))
      ease_panels::slide(slider, 50);
    else
      typeNumber(row<NumericStepper>("duration"), "2");
    ok();
    EXPECT_NE(text(b), saved);
    // Compared as JSON, so the saved value must come back in the same form: the 7 as a number, the
    // names as strings.
    EXPECT_EQ(platform::dynamic::Json::stringify(b->data().field(c.key)), platform::dynamic::Json::stringify(c.record.field(c.key)));
    // The next round expects an empty history after its untouched commit, so the record of this
    // edit has to go.
    cls->behaviors()->history->restore({});
  }
}

}  // namespace ease_panels_test
