// The tool column's keys while the sprite editor is open: the tool letters, the space-held hand, the control
// commands, typing, the text tool's toggle and giving the keys back on closing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "model/DrawHistory.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/CustomButton.hpp"

namespace spritetoolstest {
namespace {

// Letters need no constants here, because a letter's key code equals its upper-case character: 'P'
// is 80, the number the trace check below looks for.
constexpr std::uint32_t kKeysTestSpace = 32, kKeysTestLeft = 37, kKeysTestRight = 39;

// Counts the CHANGE events the tool column sends, so a test can tell a real switch of tool from a
// key press that was ignored.
class SpriteToolsKeysTest : public SpriteToolsFixture {
 protected:
  // Hides the fixture's open(cols, rows), so these tests run on a single cell of 32 x 32 pixels.
  // The listener is added once the tools exist, so nothing sent while the window was being built
  // is counted.
  void open() {
    SpriteToolsFixture::open();
    tools->addEventListener(platform::events::Event::CHANGE,
                            platform::events::Listener([this](platform::events::Event&) { ++changes; }));
  }
  int changes = 0;
};

TEST_F(SpriteToolsKeysTest, LettersPickTheirToolsAndTellTheWindow) {
  open();
  // The pencil comes last because the check after the stray keys expects it to be current still.
  // The eleven rows also account for the total of 11 changes.
  const std::pair<char, const char*> letters[] = {
      {'E', SpriteTools::ERASER}, {'M', SpriteTools::SHIFT},   {'H', SpriteTools::HAND},  {'I', SpriteTools::DROPPER},
      {'B', SpriteTools::BUCKET}, {'L', SpriteTools::LINE},    {'R', SpriteTools::RECT},  {'S', SpriteTools::SELECT},
      {'C', SpriteTools::ELLIPSE}, {'Z', SpriteTools::ZOOM},   {'P', SpriteTools::PENCIL},
  };
  for (const auto& [letter, tool] : letters) {
    const int before = changes;
    keyDown(letter, SHIFT);  // by key code: the shift key (or caps lock) changes nothing
    EXPECT_EQ(tools->currentTool(), tool) << letter;
    EXPECT_EQ(changes, before + 1) << letter;
    EXPECT_FALSE(tools->cursor->get_visible()) << letter;
  }
  // Keys of no command, and the arrows (a strip with no animation chosen), leave the tool alone.
  for (const std::uint32_t code : {kKeysTestLeft, kKeysTestRight, std::uint32_t('Q'), std::uint32_t('1')}) {
    keyDown(code);
    keyDown(code, CTRL);
  }
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  // Eight more presses, four codes each with and without control, have added nothing to the
  // eleven.
  EXPECT_EQ(changes, 11);
  EXPECT_TRUE(trace.contains("Key code: 80"));
}

TEST_F(SpriteToolsKeysTest, ControlCCopiesWhereCPicksTheEllipse) {
  open();
  tools->pickSelect();
  // The copy's pixel 0,0 must be the picture's 2,2, which numbered() coloured 0xFF000203 (2 * 256
  // + 2 + 1 = 515 = 0x203).
  canvas->selectRect(2, 2, 6, 5);
  // The clipboard is static and outlives a test, so it is emptied first; otherwise an earlier copy
  // could satisfy the check.
  SpriteTools::clipBoard.reset();
  keyDown('C', CTRL);
  EXPECT_EQ(tools->currentTool(), SpriteTools::SELECT);
  ASSERT_TRUE(SpriteTools::clipBoard);
  EXPECT_EQ(SpriteTools::clipBoard->getPixel32(0, 0), original->getPixel32(2, 2));
  keyDown('C');
  EXPECT_EQ(tools->currentTool(), SpriteTools::ELLIPSE);
}

TEST_F(SpriteToolsKeysTest, SpaceHoldsTheHandUntilItIsLetGo) {
  open();
  keyDown('P');
  // Counting starts after the pencil is picked, so only the switch to the hand and the one back
  // are seen.
  changes = 0;
  keyDown(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::HAND);
  EXPECT_FALSE(tools->cursor->get_visible());
  // A repeat must not remember the hand as the previous tool, or the release would return to the
  // hand instead of the pencil.
  keyDown(kKeysTestSpace);  // key repeats
  keyDown(kKeysTestSpace);
  EXPECT_EQ(changes, 1);
  stroke({{5, 5}, {9, 9}});  // moves the canvas, draws nothing
  EXPECT_EQ(firstDifference(*picture(), *original), "");
  keyUp(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  EXPECT_FALSE(tools->prevTool);
  EXPECT_EQ(changes, 2);
  // The pencil starts afresh: a dot where pressed, no line from where the hand was.
  stroke({{21, 21}});
  EXPECT_NE(picture()->getPixel32(21, 21), original->getPixel32(21, 21));
  // Pixel 15,15 lies halfway between 9,9, where the hand let go, and 21,21. A line drawn from the
  // old position would cross it.
  EXPECT_EQ(picture()->getPixel32(15, 15), original->getPixel32(15, 15));
  keyDown('L');

  // Another tool picked while held: the release finds no hand and the remembered tool waits for one.
  keyDown(kKeysTestSpace);
  // The line tool is remembered at this point. The bucket replaces the hand without clearing that
  // memory, and the release restores a tool only while the hand is current.
  keyDown('B');
  keyUp(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::BUCKET);
  EXPECT_TRUE(tools->prevTool);
  // With a tool still remembered, this press counts as a repeat and does not switch. Only after H
  // makes the hand current does the next release bring back the line tool.
  keyDown(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::BUCKET);
  keyDown('H');
  keyUp(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::LINE);
}

TEST_F(SpriteToolsKeysTest, UndoAndRedoWaitWhileAStrokeIsDrawn) {
  open();
  // The flag is set by hand, without a stroke, so the test covers just the check that the undo and
  // redo keys make on it.
  tools->toolActive = true;
  const std::pair<unsigned, const char*> commands[] = {{CTRL, "undo"}, {CTRL | SHIFT, "redo"}};
  for (const auto& [mods, command] : commands) {
    trace.clear();
    keyDown('Z', mods);
    EXPECT_TRUE(trace.contains(std::string(command) + " ignored while drawing")) << command;
  }
  // The loop has already traced the same redo message for control-shift-Z, so without this clear
  // the check on control-Y would pass on the old text.
  trace.clear();
  keyDown('Y', CTRL);
  EXPECT_TRUE(trace.contains("redo ignored while drawing"));
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);  // nor is Z the zoom
}

TEST_F(SpriteToolsKeysTest, TypingInATextFieldIsNoShortcut) {
  open();
  auto field = std::make_shared<platform::text::TextField>();
  tools->addChild(field);
  // The focus is what marks the keys as typing. The letter and the space, both commands otherwise,
  // must then raise no change at all.
  app_->stage()->set_focus(field);
  keyDown('E');
  keyDown(kKeysTestSpace);
  keyUp(kKeysTestSpace);
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(trace.contains("Ingore editor shortcuts when typing in textfield.."));
}

TEST_F(SpriteToolsKeysTest, TheTextButtonTogglesBackToThePencil) {
  open();
  tools->pickText();
  EXPECT_EQ(tools->currentTool(), SpriteTools::TEXT);
  EXPECT_TRUE(tools->textPanel);
  // The same call made while the text tool is current works as the way out: it returns to the
  // pencil and drops the panel.
  tools->pickText();
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  EXPECT_FALSE(tools->textPanel);
}

TEST_F(SpriteToolsKeysTest, TheKeysGoBackToTheirHolderOnClosing) {
  int before = 0;
  // A reference to the session's slots, so the later checks see whoever holds the keys at that
  // moment.
  auto& keys = EditorSession::current()->keys;
  keys.down = [&before](platform::events::KeyboardEvent&) { ++before; };
  // One slot is filled and the other empty, so closing has to give back both states exactly, the
  // empty one included.
  keys.up = nullptr;
  open();
  keyDown('E');
  EXPECT_EQ(before, 0);  // the editor has them
  EXPECT_EQ(tools->currentTool(), SpriteTools::ERASER);
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  tools->onClose(&click);
  EXPECT_FALSE(editor->get_parent());
  EXPECT_FALSE(tools->OK->get_enabled());
  ASSERT_TRUE(keys.down);
  EXPECT_FALSE(keys.up);
  keyDown('P');
  EXPECT_EQ(before, 1);
  EXPECT_EQ(tools->currentTool(), SpriteTools::ERASER);
}

TEST_F(SpriteToolsKeysTest, ControlZUndoesControlShiftZAndControlYRedo) {
  open();
  keyDown('P');
  stroke({{3, 3}, {4, 3}});
  const auto drawn = picture()->clone();
  ASSERT_NE(firstDifference(*drawn, *original), "");
  // Each row starts from the picture the row before it left: undo, redo, undo, then redo by the
  // other key. The flag says whether the stroke should be visible afterwards.
  const std::tuple<std::uint32_t, unsigned, bool> commands[] = {
      {'Z', CTRL, false}, {'Z', CTRL | SHIFT, true}, {'Z', CTRL, false}, {'Y', CTRL, true}};
  for (const auto& [code, mods, redone] : commands) {
    keyDown(code, mods);
    EXPECT_EQ(firstDifference(*picture(), redone ? *drawn : *original), "") << char(code) << mods;
  }
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
}

TEST_F(SpriteToolsKeysTest, UndoInTheMiddleOfAStrokeLeavesTheStrokeAlone) {
  open();
  keyDown('P');
  stroke({{3, 3}, {4, 3}});
  const auto drawn = picture()->clone();
  pointer(MouseEvent::MOUSE_DOWN, 10, 10);
  pointer(MouseEvent::MOUSE_MOVE, 11, 11);
  // The first stroke is already in the history while the second is still being drawn. An undo
  // obeyed here would take the first one off under the pointer.
  keyDown('Z', CTRL);
  pointer(MouseEvent::MOUSE_MOVE, 12, 12);
  pointer(MouseEvent::MOUSE_UP, 12, 12);
  // The first stroke stays, and the second's pixels keep their colour: nothing old is written back.
  EXPECT_EQ(picture()->getPixel32(3, 3), drawn->getPixel32(3, 3));
  EXPECT_NE(picture()->getPixel32(12, 12), original->getPixel32(12, 12));
  // After the release a single undo removes the whole second stroke, its press and both moves, and
  // stops at the first.
  keyDown('Z', CTRL);
  EXPECT_EQ(firstDifference(*picture(), *drawn), "");
}

}  // namespace
}  // namespace spritetoolstest
