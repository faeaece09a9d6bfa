// The timing and view trigger panels on real blocks in the real pop-up: the Timer's "Repeat Forever" box and the
// count row it hides, what each change writes at once, the Once box only for a class that persists, the view
// buffer's floor, saved values no stepper can show, and the edits undone byte for byte.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/TimingProperties.hpp"
#include "logic/triggers/InView.hpp"
#include "logic/triggers/Once.hpp"
#include "logic/triggers/Timer.hpp"

namespace timing_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::NumericStepper;
using logic::triggers::InView;
using logic::triggers::Once;
using logic::triggers::Timer;
using platform::Dynamic;

// Extends the pop-up panel fixture with a maker of Timer blocks and a lookup of a row's
// visibility. The tests share one course: make a block from a saved record, open its panel, change
// rows, press OK, then compare the block and its history.
class TimingPanels : public panel_fixture::PanelTest {
 protected:
  // The values go in through a saved record, not through setters, so that a count of -2 or a NaN
  // delay reaches the panel as loaded data would. The result is null if the block made is no
  // Timer.
  std::shared_ptr<Timer> timer(double delay, std::int32_t count) {
    return std::dynamic_pointer_cast<Timer>(
        block("logic.triggers.Timer", Dynamic::record({{"delay", delay}, {"count", count}})));
  }
  // A field without a row fails the test instead of passing for a hidden one. The failure does not
  // stop the test, so false is still returned.
  bool shown(const std::string& field) const {
    for (const auto& state : panel()->rowStates())
      if (state.field == field) return state.visible;
    ADD_FAILURE() << "no row " << field;
    return false;
  }
};

TEST_F(TimingPanels, EachTriggerOpensItsRowsAndHelpAndClosingUnchangedWritesNothing) {
  struct Case {
    const char* path;
    const char* persistence;
    const char* record;
    const char* help;
    std::int32_t h;  // 0: the base's
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.triggers.Timer", "none", R"({"delay":2.5,"count":3})", "Timer", 140,
       {"row: kind:caption field:- value:Delay (1/10th of a second):", "row: kind:stepper field:delay value:2.5",
        "row: kind:check field:infinite value:false", "row: kind:stepper field:count value:3"}},
      {"logic.triggers.Once", "global", R"({"resetOnLevelStart":true})", "Once", 0,
       {"row: kind:check field:resetOnLevelStart value:true"}},
      {"logic.triggers.Once", "none", R"({"resetOnLevelStart":true})", "Once", 0, {}},
      {"logic.triggers.InView", "none", R"({"buffer":12})", "InView", 0,
       {"row: kind:caption field:- value:view buffer pixels:", "row: kind:stepper field:stepper value:12"}},
      {"logic.triggers.Shake", "none", "{}", "Shake", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.persistence);
    // Set before the panel opens, because the rows depend on it: the two Once cases differ only
    // here, and "none" leaves the panel without a row.
    cls->persistence = c.persistence;
    auto b = block(c.path, platform::dynamic::Json::parse(c.record).value_or(Dynamic()));
    const std::string before = text(b);
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    if (c.h) {
      EXPECT_EQ(p->h, c.h);
    }
    ok();
    // OK on an untouched panel must neither alter the block's text nor add a history record.
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty());
  }
}

TEST_F(TimingPanels, RepeatForeverHidesTheCountRowAndEachClickWritesTheCountAtOnceAndAsksForANewLayout) {
  // A count of 0 means repeating without end, so the box opens ticked and the count row hidden.
  auto t = timer(10, 0);
  const std::string before = graphText();
  open(t);
  const auto p = panel();
  int resizes = 0;
  p->addEventListener(ui::nodeproperties::PropertyLayout::RESIZE,
                      platform::events::Listener([&resizes](platform::events::Event&) { ++resizes; }));
  const auto forever = row<CheckBox>("infinite");
  const auto count = row<NumericStepper>("count");
  EXPECT_TRUE(forever->get_selected());
  EXPECT_FALSE(shown("count"));
  // The hidden stepper stands at 1, not at the block's 0, so the first untick has a valid count to
  // write.
  EXPECT_EQ(count->get_value(), 1);
  EXPECT_FALSE(trace.contains("is outside")) << "without end is no bad count";

  click(forever);
  EXPECT_TRUE(shown("count"));
  EXPECT_EQ(t->get_count(), 1) << "at once";
  EXPECT_EQ(resizes, 1);

  // The fraction is cut off, not rounded: 4.9 gives 4, not 5.
  typeNumber(count, "4.9");
  EXPECT_EQ(t->get_count(), 4) << "a whole count";
  click(forever);
  EXPECT_FALSE(shown("count"));
  EXPECT_EQ(t->get_count(), 0);
  EXPECT_EQ(resizes, 2);
  // Ticking wrote 0 to the block but left the stepper at 4, so unticking writes 4 again.
  click(forever);
  EXPECT_EQ(t->get_count(), 4) << "the stepper's count again";
  ok();
  EXPECT_EQ(t->get_count(), 4);
  // The block went through 1, 4, 0 and 4 while open, yet the whole visit is one record, and one
  // undo must lead back to 0.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(TimingPanels, AFractionalDelayIsKeptWhileTheCountIsWrittenWhole) {
  auto t = timer(2.5, 2);
  open(t);
  typeNumber(row<NumericStepper>("count"), "3.7");
  EXPECT_EQ(t->get_count(), 3);
  // Writing the count must not cut the delay as well. 2.5 and 7.25 are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(t->get_delay(), 2.5);
  typeNumber(row<NumericStepper>("delay"), "7.25");
  EXPECT_EQ(t->get_delay(), 7.25);
  ok();
  EXPECT_EQ(t->get_delay(), 7.25);
  EXPECT_EQ(t->get_count(), 3);
}

TEST_F(TimingPanels, SavedTimerValuesNoStepperShowsAreTracedAndKept) {
  struct Case {
    double delay;
    std::int32_t count;
    const char* traced;
  };
  const Case cases[] = {
      {-3, 2, "delay -3 is outside 0..inf; it opens at 0"},
      {5, -2, "count -2 is outside 1..inf; it opens at 1"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "is beyond the stepper's reach"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    auto t = timer(c.delay, c.count);
    const std::string before = text(t);
    // Cleared so that the message found below comes from opening the panel, not from making the
    // block.
    trace.clear();
    open(t);
    EXPECT_TRUE(trace.contains(c.traced));
    ok();
    // The stepper shows 0 for a saved -3, but OK must not write what it merely shows. Comparing
    // text also covers NaN, which as a number never equals itself.
    EXPECT_EQ(text(t), before);
    EXPECT_TRUE(records().empty());
  }
}

TEST_F(TimingPanels, OnceWritesItsBoxOnlyAtTheCommitAndOnlyForAClassThatPersists) {
  cls->persistence = "local";
  auto once = std::dynamic_pointer_cast<Once>(block("logic.triggers.Once", Dynamic::record({{"resetOnLevelStart", true}})));
  const std::string before = graphText();
  open(once);
  click(row<CheckBox>("resetOnLevelStart"));
  // The click changes only the box on the panel. The block's field follows at OK, unlike the
  // Timer's rows, which write at once.
  EXPECT_TRUE(once->resetOnLevelStart) << "not while open";
  ok();
  EXPECT_FALSE(once->resetOnLevelStart);
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(TimingPanels, TheViewBufferIsWrittenWholeAtOnceAndNeverBelowZero) {
  auto view = std::dynamic_pointer_cast<InView>(block("logic.triggers.InView", Dynamic::record({{"buffer", 4}})));
  const std::string before = graphText();
  open(view);
  const auto stepper = row<NumericStepper>("stepper");
  typeNumber(stepper, "12.9");
  EXPECT_EQ(view->buffer, 12);
  typeNumber(stepper, "-4");
  // The refused -4 leaves the last good value, 12, in the block. For the stepper itself only the
  // floor is checked, not which value it shows.
  EXPECT_EQ(view->buffer, 12);
  EXPECT_GE(stepper->get_value(), 0);
  ok();
  // Several entries in one visit still make one history record, whose undo brings back the saved
  // buffer of 4.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

}  // namespace timing_panels_test
