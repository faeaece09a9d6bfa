// Editing a text field through the stage, as the application feeds it keys and typed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Clipboard.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/text/TextField.hpp"

using namespace platform::text;
using platform::display::MouseButton;
using platform::display::Stage;
using platform::events::Event;
using platform::events::Listener;

namespace {

enum Key : std::uint32_t {
  kBackspace = 8, kEnter = 13, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kDelete = 46,
  kA = 65, kC = 67, kV = 86, kX = 88
};

// Puts a focused input field on a stage and counts the change events at both levels. Tests drive
// it through key() and type(), which enter at the stage and not at the field, so focus and event
// dispatch are part of what is tested.
struct Editing : ::testing::Test {
  std::shared_ptr<Stage> stage = Stage::create(400, 300);
  std::shared_ptr<TextField> tf = std::make_shared<TextField>();
  int changes = 0;       // "change" events seen on the field
  int stageChanges = 0;  // ... and on the stage, where they bubble
  // Filled from inside the listener, to show what the text was at the moment of the event and not
  // after it.
  std::vector<std::string> textsAtChange;

  void SetUp() override {
    tf->set_type(TextFieldType::INPUT);
    tf->set_x(10);
    tf->set_y(10);
    tf->set_width(300);
    tf->set_height(100);
    stage->addChild(tf);
    tf->addEventListener(Event::CHANGE, Listener([this](Event&) {
                           ++changes;
                           textsAtChange.push_back(tf->get_text());
                         }));
    stage->addEventListener(Event::CHANGE, Listener([this](Event&) { ++stageChanges; }));
    stage->set_focus(tf);
  }

  // Sends the press and its release, so the change counts also prove that a release edits nothing.
  void key(std::uint32_t code, bool ctrl = false, bool shift = false) {
    stage->onKey(true, code, 0, 0, ctrl, shift, false);
    stage->onKey(false, code, 0, 0, ctrl, shift, false);
  }
  // The whole string goes in as one call and makes one edit: "llo" is one change, not three.
  void type(const std::string& s) { stage->onTextInput(s); }
};

}  // namespace

TEST_F(Editing, TypingInsertsAtTheCaretAndSendsOneBubblingChangePerEdit) {
  type("h");
  type("é");  // UTF-8 text counts as one character
  type("llo");
  EXPECT_EQ(tf->get_text(), "héllo");
  // Indices count characters, not bytes: "héllo" takes six bytes in UTF-8, but the caret stands at
  // 5.
  EXPECT_EQ(tf->get_caretIndex(), 5);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(stageChanges, 3);
  EXPECT_EQ(textsAtChange.back(), "héllo");  // the text is in place when listeners run

  key(kLeft);
  key(kLeft);
  EXPECT_EQ(tf->get_caretIndex(), 3);
  type("X");
  EXPECT_EQ(tf->get_text(), "hélXlo");
  // The caret is at 4, after the X. The two presses take the X and the "l" before it and leave the
  // caret at 2; Delete then takes the "l" after it. With the three insertions and the X that makes
  // seven changes.
  key(kBackspace);
  key(kBackspace);
  EXPECT_EQ(tf->get_text(), "hélo");
  key(kDelete);
  EXPECT_EQ(tf->get_text(), "héo");
  EXPECT_EQ(tf->get_caretIndex(), 2);
  EXPECT_EQ(changes, 7);

  // Keys that change nothing send nothing.
  key(kEnd);
  key(kDelete);
  key(kHome);
  key(kBackspace);
  key(kEnter);  // single-line field
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(tf->get_text(), "héo");
}

TEST_F(Editing, ShiftSelectsAndTypingOrDeletingReplacesTheSelection) {
  tf->set_text("hello world");
  // Equal indices select nothing and just place the caret, here at the end.
  tf->setSelection(11, 11);
  // Shift keeps the anchor at 11 while the caret moves to 9, selecting "ld". Typing "!" replaces
  // both characters and leaves ten.
  key(kLeft, false, true);
  key(kLeft, false, true);
  EXPECT_EQ(tf->get_selectionBeginIndex(), 9);
  EXPECT_EQ(tf->get_selectionEndIndex(), 11);
  type("!");
  EXPECT_EQ(tf->get_text(), "hello wor!");
  key(kHome, false, true);
  EXPECT_EQ(tf->get_selectionBeginIndex(), 0);
  EXPECT_EQ(tf->get_selectionEndIndex(), 10);
  key(kRight);  // collapses to the selection's end
  EXPECT_EQ(tf->get_caretIndex(), 10);
  EXPECT_EQ(tf->get_selectionBeginIndex(), 10);
  // From 10 the jump goes to the start of "wor!", index 6, and shift selects what it passes.
  key(kLeft, true, true);  // a word to the left
  EXPECT_EQ(tf->get_selectionBeginIndex(), 6);
  key(kBackspace);
  EXPECT_EQ(tf->get_text(), "hello ");
  // Only the "!" and the Backspace count; set_text, setSelection and the selecting keys send
  // nothing.
  EXPECT_EQ(changes, 2);
}

TEST_F(Editing, ClipboardCopyCutAndPaste) {
  tf->set_text("copy me");
  key(kA, true);
  EXPECT_EQ(tf->get_selectionBeginIndex(), 0);
  EXPECT_EQ(tf->get_selectionEndIndex(), 7);
  key(kC, true);
  EXPECT_EQ(platform::app::Clipboard::getText(), "copy me");
  EXPECT_EQ(changes, 0);
  // Drops the selection made by Ctrl+A. Without this the paste would replace the text instead of
  // adding to it.
  key(kEnd);
  key(kV, true);
  EXPECT_EQ(tf->get_text(), "copy mecopy me");
  tf->setSelection(0, 5);
  key(kX, true);
  EXPECT_EQ(tf->get_text(), "mecopy me");
  EXPECT_EQ(platform::app::Clipboard::getText(), "copy ");
  EXPECT_EQ(changes, 2);

  // A password is never copied; pasting line breaks into a one-line field drops them.
  tf->set_displayAsPassword(true);
  key(kA, true);
  key(kC, true);
  key(kX, true);
  // The clipboard still holds the text of the earlier cut, so neither key wrote to it. The last
  // expectation below shows that the refused cut left the field's text in place too.
  EXPECT_EQ(platform::app::Clipboard::getText(), "copy ");
  platform::app::Clipboard::setText("a\nb");
  key(kEnd);
  key(kV, true);
  EXPECT_EQ(tf->get_text(), "mecopy meab");
}

TEST_F(Editing, MaxCharsAndRestrictLimitOnlyWhatTheUserTypes) {
  tf->set_maxChars(6);
  type("1234567");
  // A text that is too long is cut to the room left, not refused, and still counts as one change.
  EXPECT_EQ(tf->get_text(), "123456");
  EXPECT_EQ(changes, 1);
  type("8");
  EXPECT_EQ(changes, 1);  // nothing went in
  // Replacing a selection frees its room.
  tf->setSelection(0, 2);
  // The limit is checked against what remains after the replacement: 6 - 2 selected leaves 4, so
  // both letters fit.
  type("ab");
  EXPECT_EQ(tf->get_text(), "ab3456");
  // Code may set a longer text.
  tf->set_text("far more than six");
  EXPECT_EQ(tf->get_text(), "far more than six");

  // Zero lifts the limit; it does not mean room for no characters.
  tf->set_maxChars(0);
  tf->set_text("");
  tf->set_restrict(std::string("0-9A-Fa-f"));
  // The filter works character by character: "g" and "z" drop out and the rest goes in.
  type("g1z2F");
  EXPECT_EQ(tf->get_text(), "12F");
  tf->set_restrict(std::string(""));  // the empty set allows nothing
  type("5");
  EXPECT_EQ(tf->get_text(), "12F");
  // nullopt removes the filter altogether.
  tf->set_restrict(std::nullopt);
  type("%");
  EXPECT_EQ(tf->get_text(), "12F%");
}

// The text goes "abc", "abcdef", "Abcdef", "A-def", "x" without one event. Code that must react to
// its own edits can't rely on "change" for it.
TEST_F(Editing, CodeChangesSendNoChange) {
  tf->set_text("abc");
  tf->appendText("def");
  tf->replaceText(0, 1, "A");
  tf->setSelection(1, 3);
  tf->replaceSelectedText("-");
  tf->set_htmlText("<b>x</b>");
  EXPECT_EQ(tf->get_text(), "x");
  EXPECT_EQ(changes, 0);
}

TEST_F(Editing, OnlyFocusedInputFieldsEditAndAListenerCanStopTypedText) {
  // The field still has the focus here; its type alone blocks typing and pasting.
  tf->set_type(TextFieldType::DYNAMIC);
  type("a");
  key(kV, true);
  EXPECT_EQ(tf->get_text(), "");
  tf->set_type(TextFieldType::INPUT);
  stage->set_focus(nullptr);
  type("a");
  EXPECT_EQ(tf->get_text(), "");
  stage->set_focus(tf);

  // Kept in a variable because removeEventListener needs the same listener again. The event comes
  // before the insertion, so preventDefault stops the text from going in and no change follows.
  auto blocker = Listener([](Event& e) { e.preventDefault(); });
  tf->addEventListener(platform::events::TextEvent::TEXT_INPUT, blocker);
  type("a");
  EXPECT_EQ(tf->get_text(), "");
  tf->removeEventListener(platform::events::TextEvent::TEXT_INPUT, blocker);
  type("a");
  EXPECT_EQ(tf->get_text(), "a");
  EXPECT_EQ(changes, 1);
}

TEST_F(Editing, MultilineFieldsTakeEnterAndMoveBetweenLines) {
  tf->set_multiline(true);
  type("one");
  key(kEnter);
  type("two");
  EXPECT_EQ(tf->get_text(), "one\ntwo");
  EXPECT_EQ(tf->get_numLines(), 2);
  EXPECT_EQ(changes, 3);
  key(kUp);
  EXPECT_EQ(tf->getLineIndexOfChar(tf->get_caretIndex()), 0);
  EXPECT_EQ(tf->get_caretIndex(), 3);  // "two" is wider than "one": the end of line 0
  key(kHome);
  key(kDown);
  EXPECT_EQ(tf->get_caretIndex(), 4);
}

TEST_F(Editing, TypingPastTheBottomScrollsTheCaretIntoView) {
  tf->set_multiline(true);
  tf->set_height(40);
  for (int i = 0; i < 8; ++i) {
    type("line");
    key(kEnter);
  }
  EXPECT_GT(tf->get_maxScrollV(), 1);
  // Eight breaks make nine lines, the last one empty with the caret on it; the view has to reach
  // that line, not just the last one with text.
  EXPECT_EQ(tf->get_bottomScrollV(), tf->get_numLines());
  EXPECT_EQ(tf->get_scrollV(), tf->get_maxScrollV());
}

TEST(TextFieldMouse, PressingAFieldFocusesItAndDraggingSelects) {
  auto stage = Stage::create(400, 300);
  auto tf = std::make_shared<TextField>();
  tf->set_x(20);
  tf->set_y(20);
  tf->set_width(300);
  tf->set_height(40);
  TextFormat big;
  big.size = 20;
  // Large letters keep a point one pixel inside a character clearly nearer to one of its edges.
  tf->set_defaultTextFormat(big);
  tf->set_text("abcdefgh");
  stage->addChild(tf);
  int focusIns = 0;
  tf->addEventListener("focusIn", Listener([&](Event&) { ++focusIns; }));

  auto c = tf->getCharBoundaries(2);  // the caret goes to the boundary nearest the press
  ASSERT_TRUE(c);
  // Character boundaries are in the field's own coordinates, so the field's position of 20 is
  // added to get stage coordinates.
  double y = 20 + c->y + c->height / 2;
  stage->onMouseButton(20 + c->x + 1, y, MouseButton::Left, true);
  EXPECT_EQ(stage->get_focus(), tf);
  EXPECT_EQ(focusIns, 1);
  EXPECT_EQ(tf->get_caretIndex(), 2);
  auto e = tf->getCharBoundaries(5);
  ASSERT_TRUE(e);
  // One pixel inside the right edge of character 5 is nearest to boundary 6, so the drag from 2
  // selects "cdef".
  stage->onMouseMove(20 + e->x + e->width - 1, y);
  stage->onMouseButton(20 + e->x + e->width - 1, y, MouseButton::Left, false);
  EXPECT_EQ(tf->get_selectionBeginIndex(), 2);
  EXPECT_EQ(tf->get_selectionEndIndex(), 6);
  // Moving after release selects no more.
  stage->onMouseMove(20 + 1, y);
  EXPECT_EQ(tf->get_selectionEndIndex(), 6);

  // A field that is neither selectable nor input does not take the focus.
  auto label = std::make_shared<TextField>();
  label->set_selectable(false);
  label->set_y(200);
  stage->addChild(label);
  stage->onMouseButton(5, 210, MouseButton::Left, true);
  // The press does more than leave the label without focus: it also takes the focus from the first
  // field.
  EXPECT_EQ(stage->get_focus(), nullptr);
}
