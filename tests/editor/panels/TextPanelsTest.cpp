// The Text, Text Case and Text Compare panels on real blocks in the real pop-up: their rows, what goes at once
// and what waits for the commit, the status a committed text shows, and saved values no row can show.
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/TextProperties.hpp"
#include "logic/data/TextBlock.hpp"
#include "logic/data/TextCase.hpp"
#include "logic/data/TextCompare.hpp"

namespace text_panels_test {

using com::corvix::components::InputText;
using com::corvix::components::RadioButton;
using com::corvix::components::TextArea;
using logic::data::TextBlock;
using logic::data::TextCase;
using logic::data::TextCompare;
using platform::Dynamic;

using TextPanels = panel_fixture::PanelTest;

TEST_F(TextPanels, EachBlockOpensItsRowsWithItsHelpKeyAndHeight) {
  struct Case {
    const char* path;
    Dynamic record;
    const char* help;
    std::int32_t h;  // 0: the frame's own
    std::vector<std::string> rows;
  };
  // The stored modes start from known buttons: 2 is ucfirst in TextCase, 3 is containsRev in
  // TextCompare. Exactly one radio row may be true, so a wrong mapping shows in two rows.
  const Case cases[] = {
      {"logic.data.TextBlock", Dynamic::record({{"startVal", "hello"}}), "Text", 0,
       {"row: kind:custom field:textValue value:hello"}},
      {"logic.data.TextCase", Dynamic::record({{"mode", 2}}), "TextCase", 200,
       {"row: kind:radio field:upper value:false", "row: kind:radio field:lower value:false",
        "row: kind:radio field:ucfirst value:true"}},
      {"logic.data.TextCompare", Dynamic::record({{"mode", 3}, {"hsv", "abc"}}), "TextCompare", 200,
       {"row: kind:caption field:- value:A:", "row: kind:text field:haystack value:abc",
        "row: kind:radio field:match value:false", "row: kind:radio field:containsStr value:false",
        "row: kind:radio field:containsRev value:true", "row: kind:radio field:startsWith value:false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, c.record);
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    if (c.h) {
      EXPECT_EQ(p->h, c.h);
    }
    // Taken with the panel open, so this comparison covers the commit alone; the last test takes
    // its copy before opening.
    const std::string before = text(b);
    ok();
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(TextPanels, TheStartTextWaitsForTheCommitWhichShowsItAsTheStatus) {
  struct Case {
    const char* saved;
    const char* typed;  // null: left as opened
    const char* status;
  };
  // A lone space is shown in quotes, as it would otherwise look like no text at all, while an
  // empty text reads "empty". Line breaks go into the status as they are.
  const Case cases[] = {
      {"", nullptr, "empty"},
      {"hi", "", "empty"},
      {"hi", " ", "\" \""},
      {"", "two\nlines", "two\nlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed ") + (c.typed ? c.typed : "nothing"));
    auto b = std::dynamic_pointer_cast<TextBlock>(block("logic.data.TextBlock", Dynamic::record({{"startVal", c.saved}})));
    // Clears the status that came with the block, so the one read after OK must have been set by
    // the commit, even where nothing was typed.
    b->set_status(std::nullopt);
    const std::string before = graphText();
    open(b);
    const auto area = row<TextArea>("textValue");
    EXPECT_EQ(area->get_text(), c.saved);
    if (c.typed) {
      area->set_text(c.typed);
      EXPECT_EQ(b->get_startVal(), c.saved) << "not before the commit";
    }
    ok();
    EXPECT_EQ(b->get_startVal(), c.typed ? c.typed : c.saved);
    EXPECT_EQ(b->get_status(), std::optional<std::string>(c.status));
    // Only a changed text has an undo step to check. The null test comes first because a null
    // pointer must not be made into a string, and the string makes the comparison one of content,
    // not of pointers.
    if (c.typed && std::string(c.typed) != c.saved) expectUndoneByteForByte(before, graphText());
  }
}

TEST_F(TextPanels, AClickedModeReachesTheBlockAtOnceWhileTheTextAWaitsForTheCommit) {
  // Starts on mode 3, containsRev, so the first click, on match, is a real change and the third
  // comes back to the starting mode.
  auto cmp = std::dynamic_pointer_cast<TextCompare>(block("logic.data.TextCompare", Dynamic::record({{"mode", 3}, {"hsv", "abc"}})));
  const std::string before = graphText();
  open(cmp);
  type(row<InputText>("haystack"), "needle");
  EXPECT_EQ(cmp->hsv, "abc");
  // Each button and the mode it stores, in the order they are shown.
  const std::pair<const char*, std::int32_t> buttons[] = {
      {"match", TextCompare::MODE_MATCH}, {"containsStr", TextCompare::MODE_CONTAINS},
      {"containsRev", TextCompare::MODE_CONTAINS_REVERSE}, {"startsWith", TextCompare::MODE_STARTSWITH}};
  for (const auto& [field, mode] : buttons) {
    click(row<RadioButton>(field));
    EXPECT_EQ(cmp->mode, mode) << field;
  }
  // Four mode writes have reached the block by now, and none of them may carry the waiting
  // "needle" along.
  EXPECT_EQ(cmp->hsv, "abc");
  ok();
  EXPECT_EQ(cmp->hsv, "needle");
  EXPECT_EQ(cmp->mode, TextCompare::MODE_STARTSWITH);
  // The four clicks and the typed text make one undo step, although the modes were written before
  // the commit.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  auto cs = std::dynamic_pointer_cast<TextCase>(block("logic.data.TextCase", Dynamic(), 200));
  open(cs);
  click(row<RadioButton>("ucfirst"));
  EXPECT_EQ(cs->mode, TextCase::MODE_UCFIRST);
  // A second click before OK replaces the first mode in the block and must also release the button
  // chosen before.
  click(row<RadioButton>("lower"));
  EXPECT_EQ(cs->mode, TextCase::MODE_LOWER);
  EXPECT_FALSE(row<RadioButton>("ucfirst")->get_selected()) << "one group";
  ok();
  EXPECT_EQ(cs->mode, TextCase::MODE_LOWER);
}

TEST_F(TextPanels, SavedValuesNoRowShowsAreTracedAndKeptWhenClosedUnchanged) {
  // A million bytes, more than the text rows accept; the trace reports the exact length.
  const std::string huge(1'000'000, 'x');
  struct Case {
    const char* path;
    Dynamic record;
    const char* traced;
    bool noButton;
  };
  // Modes 7 and -1 match no button, so none may be selected. The long texts store no odd mode,
  // hence noButton is false for them.
  const Case cases[] = {
      {"logic.data.TextCase", Dynamic::record({{"mode", 7}}), "upper/lower/ucfirst 7 is none of its buttons", true},
      {"logic.data.TextCompare", Dynamic::record({{"mode", -1}}), "match/containsStr/containsRev/startsWith -1 is none", true},
      {"logic.data.TextCompare", Dynamic::record({{"hsv", huge}}), "haystack is 1000000 bytes", false},
      {"logic.data.TextBlock", Dynamic::record({{"startVal", huge}}), "the start text is 1000000 bytes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    auto b = block(c.path, c.record);
    // Taken before opening, so a panel that changed the block merely by being shown would be
    // caught too.
    const std::string before = text(b);
    trace.clear();
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    // The names of both radio panels are tried on each; a name the open panel lacks gives null and
    // is skipped.
    if (c.noButton)
      for (const auto* field : {"upper", "lower", "ucfirst", "match", "containsStr", "containsRev", "startsWith"})
        if (const auto button = panel()->widgetAs<RadioButton>(field)) {
          EXPECT_FALSE(button->get_selected()) << field;
        }
    ok();
    // OK must not swap the stored value for what the row shows, be it no button at all or a field
    // without the long text.
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty());
  }
}

}  // namespace text_panels_test
