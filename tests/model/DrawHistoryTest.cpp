// The sprite editor's drawing history on a bare window and canvas: the two limits (the memory figure on the
// canvas's size, the count), undo and redo with their texts and positions, and what a step writes back; frame
// entries kept on their pictures through deletes and moves; and through the real window and its strip, the
// tile resize, animation and frame an undo brings round.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/AnimationStripFixture.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/ComboBox.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"

namespace draw_history_test {

using model::DrawHistory;
using model::DrawHistoryEntry;
using platform::display::BitmapData;
using platform::events::MouseEvent;
using ui::imageeditor::v2::AnimationPanel;

class DrawHistoryTest : public ::testing::Test {
 protected:
  // A window that was never opened, holding only a canvas of the given size.
  void canvas(int width, int height) {
    editor = std::make_shared<ui::imageeditor::v2::SpriteEdit>(core::EntityClass::create(3), true);
    editor->editableBitmap =
        ui::imageeditor::v2::EditableBitmap2::create(nullptr, std::make_shared<BitmapData>(width, height, true, 0));
    history = std::make_shared<DrawHistory>(editor);
    changes = 0;
    sub = history->subscribe(DrawHistory::CHANGE, platform::events::Listener([this](platform::events::Event&) { ++changes; }));
  }
  // The canvas's picture now, as an entry would take it.
  void push(std::uint32_t color = 0) {
    const auto& picture = editor->editableBitmap->get_bitmapData();
    picture->fillRect(picture->get_rect(), color);
    DrawHistoryEntry entry;
    entry.data = picture->clone();
    history->addUpdate(std::move(entry));
  }
  std::uint32_t shown() const { return editor->editableBitmap->get_bitmapData()->getPixel32(0, 0); }

  std::shared_ptr<ui::imageeditor::v2::SpriteEdit> editor;
  std::shared_ptr<DrawHistory> history;
  platform::events::Subscription sub;
  int changes = 0;
};

TEST_F(DrawHistoryTest, TheMemoryFigureOnTheCanvasSizeAndTheCountBoundTheEntries) {
  struct Case {
    int width, height, pushes;
    std::size_t kept;
  };
  // 32 x 32: the count decides; 512 x 512: four make exactly 256, not over; 1024 x 1024: one makes 256;
  // 1025 x 1024: one is already over and goes at once.
  const Case cases[] = {{32, 32, 17, 16}, {512, 512, 5, 4}, {1024, 1024, 2, 1}, {1025, 1024, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    canvas(c.width, c.height);
    for (int i = 0; i < c.pushes; ++i) push(0xFF000000u + static_cast<std::uint32_t>(i));
    EXPECT_EQ(history->history.size(), c.kept);
    EXPECT_EQ(changes, c.pushes);
    if (c.kept > 0) {
      // Newest first: the oldest went.
      EXPECT_EQ(history->history.front().data->getPixel32(0, 0), 0xFF000000u + static_cast<std::uint32_t>(c.pushes - 1));
      EXPECT_EQ(history->history.back().data->getPixel32(0, 0),
                0xFF000000u + static_cast<std::uint32_t>(c.pushes - static_cast<int>(c.kept)));
    }
  }
  canvas(1025, 1024);
  platform::system::TraceCapture trace;
  push();
  EXPECT_TRUE(trace.contains("draw history over memory limit!"));
}

TEST_F(DrawHistoryTest, UndoAndRedoStepThroughCopiesAndRefuseAtTheEnds) {
  canvas(4, 4);
  EXPECT_EQ(history->undo(), "No Undo Available");
  EXPECT_EQ(history->redo(), "No Redo available");
  push(0xFF000001);
  EXPECT_FALSE(history->canUndo());
  EXPECT_EQ(history->undo(), "No Undo Available") << "a single entry cannot be undone";
  push(0xFF000002);
  push(0xFF000003);
  EXPECT_TRUE(history->canUndo());
  EXPECT_FALSE(history->canRedo());
  changes = 0;
  EXPECT_EQ(history->undo(), "");
  EXPECT_EQ(history->undo(), "");
  EXPECT_EQ(history->histIdx, 2);
  EXPECT_EQ(shown(), 0xFF000001u);
  EXPECT_EQ(history->undo(), "No Undo Available");
  EXPECT_EQ(changes, 2) << "a refused step says nothing";
  EXPECT_EQ(history->redo(), "");
  EXPECT_EQ(shown(), 0xFF000002u);
  // The canvas got a copy: drawing on it leaves the entry as it was.
  editor->editableBitmap->get_bitmapData()->setPixel32(0, 0, 0xFFFFFFFF);
  EXPECT_EQ(history->history[1].data->getPixel32(0, 0), 0xFF000002u);

  // A change after undoing drops the newer entries.
  EXPECT_EQ(history->undo(), "");
  push(0xFF000004);
  EXPECT_EQ(history->histIdx, 0);
  ASSERT_EQ(history->history.size(), 2u);
  EXPECT_EQ(history->history[0].data->getPixel32(0, 0), 0xFF000004u);
  EXPECT_EQ(history->history[1].data->getPixel32(0, 0), 0xFF000001u);
  EXPECT_EQ(history->redo(), "No Redo available");
}

TEST_F(DrawHistoryTest, DeletingAnAnimationOrAFrameDropsOnlyItsEntriesAndRedoNeverReadsPastTheEnd) {
  canvas(2, 2);
  const auto walk = std::make_shared<assets::Animation>("walk");
  const auto jump = std::make_shared<assets::Animation>("jump");
  walk->data->frameOffsets.resize(3);
  const auto add = [&](const std::shared_ptr<assets::Animation>& anim, std::int32_t frame) {
    DrawHistoryEntry entry;
    entry.anim = anim;
    entry.frame = frame;
    entry.data = std::make_shared<BitmapData>(2, 2, true, 0);
    history->addUpdate(std::move(entry));
  };
  add(walk, 0);
  add(walk, 1);
  add(jump, 0);
  add(nullptr, -1);
  walk->goTo(2);  // frame 1
  history->deleteFrameHistory(walk);
  ASSERT_EQ(history->history.size(), 3u);
  EXPECT_EQ(history->history[2].anim, walk);
  EXPECT_EQ(history->history[2].frame, 0);
  history->deleteAnimHistory(walk);
  ASSERT_EQ(history->history.size(), 2u);
  EXPECT_EQ(history->history[1].anim, jump);

  // Two undos, then the list shrinks under the position.
  EXPECT_EQ(history->undo(), "");
  history->deleteAnimHistory(jump);
  history->deleteAnimHistory(nullptr);
  EXPECT_TRUE(history->history.empty());
  EXPECT_EQ(history->undo(), "No Undo Available");
  EXPECT_EQ(history->redo(), "No Redo available");
  EXPECT_EQ(history->histIdx, 0);
}

// One entry per frame picture, tagged by colour, so where an entry's frame number leads shows.
class DrawHistoryFramesTest : public DrawHistoryTest {
 protected:
  void SetUp() override {
    canvas(2, 2);
    walk = std::make_shared<assets::Animation>("walk");
    jump = std::make_shared<assets::Animation>("jump");
    walk->data->frameOffsets.resize(4);
    jump->data->frameOffsets.resize(4);
  }
  void add(const std::shared_ptr<assets::Animation>& anim, std::int32_t frame, std::uint32_t tag) {
    DrawHistoryEntry entry;
    entry.anim = anim;
    entry.frame = frame;
    entry.data = std::make_shared<BitmapData>(2, 2, true, 0xFF000000u | tag);
    history->addUpdate(std::move(entry));
  }
  static std::uint32_t tagOf(const DrawHistoryEntry& e) { return e.data->getPixel32(0, 0) & 0xFFFFFFu; }
  std::shared_ptr<assets::Animation> walk, jump;
};

TEST_F(DrawHistoryFramesTest, EntriesFollowTheirFrameThroughDeletesAndMoves) {
  struct Op {
    bool move;
    std::int32_t a, b;  // delete: frame a; move: from a to b
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  const Case cases[] = {
      {"move 0 to 2", {{true, 0, 2}}},
      {"move 3 to 0", {{true, 3, 0}}},
      {"move past the end goes last", {{true, 1, 9}}},
      {"move in place", {{true, 2, 2}}},
      {"delete 1", {{false, 1, 0}}},
      {"delete 0", {{false, 0, 0}}},
      {"delete the last", {{false, 3, 0}}},
      {"delete 1, then move 2 to 0", {{false, 1, 0}, {true, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Two entries per picture of walk, one for jump's frame 2: the tag is walk's picture number.
    for (std::uint32_t p = 0; p < 4; ++p) add(walk, static_cast<std::int32_t>(p), p);
    add(jump, 2, 100);
    for (std::uint32_t p = 0; p < 4; ++p) add(walk, static_cast<std::int32_t>(p), p);
    // The sheet's frame order, as picture numbers.
    std::vector<std::uint32_t> frames{0, 1, 2, 3};
    for (const auto& op : c.ops) {
      if (op.move) {
        history->moveFrameHistory(walk, op.a, op.b);
        const auto picture = frames[static_cast<std::size_t>(op.a)];
        frames.erase(frames.begin() + op.a);
        frames.insert(frames.begin() + std::min<std::int32_t>(op.b, static_cast<std::int32_t>(frames.size())), picture);
      } else {
        walk->goTo(op.a + 1);
        history->deleteFrameHistory(walk);
        walk->deleteFrame();
        frames.erase(frames.begin() + op.a);
      }
    }
    std::size_t walkEntries = 0;
    for (const auto& e : history->history) {
      if (e.anim == jump) {
        EXPECT_EQ(e.frame, 2) << "another animation's entries stay";
        continue;
      }
      ++walkEntries;
      const auto at = std::find(frames.begin(), frames.end(), tagOf(e));
      ASSERT_NE(at, frames.end()) << "an entry of a deleted frame is left: picture " << tagOf(e);
      EXPECT_EQ(e.frame, at - frames.begin()) << "picture " << tagOf(e);
    }
    EXPECT_EQ(walkEntries, 2 * frames.size());
  }
}

TEST_F(DrawHistoryFramesTest, ARemovalKeepsThePositionOnTheEntryShownOrTheNextOlderKept) {
  // Newest first: walk 3, walk 1, jump 0, walk 2 (shown), walk 1, walk 0.
  add(walk, 0, 10);
  add(walk, 1, 11);
  add(walk, 2, 12);
  add(jump, 0, 20);
  add(walk, 1, 13);
  add(walk, 3, 14);
  history->histIdx = 3;
  const auto shownTag = [&] { return tagOf(history->history[static_cast<std::size_t>(history->histIdx)]); };

  walk->goTo(2);
  history->deleteFrameHistory(walk);  // frame 1 goes: one entry newer than the shown, one older
  ASSERT_EQ(history->history.size(), 4u);
  EXPECT_EQ(shownTag(), 12u);
  EXPECT_EQ(history->history[static_cast<std::size_t>(history->histIdx)].frame, 1) << "frame 2 moved down";

  history->deleteFrameHistory(walk);  // the shown entry itself goes: the next older one is shown
  EXPECT_EQ(shownTag(), 10u);

  walk->goTo(1);
  history->deleteFrameHistory(walk);  // the oldest goes from under the position: clamped to the last
  ASSERT_EQ(history->history.size(), 2u);
  EXPECT_EQ(history->histIdx, 1);
  EXPECT_EQ(history->redo(), "");
  EXPECT_EQ(shown(), 0xFF000000u | 14u);
}

// The real window over a class of one 32 x 32 cell.
class DrawHistoryWindowTest : public spritetoolstest::SpriteToolsFixture {};

TEST_F(DrawHistoryWindowTest, AStateOfAnotherSizeResizesTheTileBeforeItsPixelsAreDrawn) {
  struct Case {
    int width, height, cols, rows;
  };
  // A 40-wide picture needs two cells as well; its pixels land top-left, the rest stays clear.
  const Case cases[] = {{64, 32, 2, 1}, {40, 32, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    open();
    const auto stored = spritetoolstest::numbered(c.width, c.height);
    auto& history = *editor->history;
    DrawHistoryEntry wide;
    wide.data = stored->clone();
    history.addUpdate(std::move(wide));
    editor->updateDrawHistory();  // the 32 x 32 picture shown
    platform::system::TraceCapture trace;
    ASSERT_EQ(history.undo(), "");
    EXPECT_TRUE(trace.contains("[history] must expand sprite to (x=" + std::to_string(c.cols) +
                               ", y=" + std::to_string(c.rows) + ")"));
    EXPECT_EQ(cls->get_cols(), c.cols);
    EXPECT_EQ(cls->get_rows(), c.rows);
    const auto& shownPicture = *editor->editableBitmap->get_bitmapData();
    ASSERT_EQ(shownPicture.get_width(), 32 * c.cols);
    ASSERT_EQ(shownPicture.get_height(), 32 * c.rows);
    EXPECT_EQ(shownPicture.getPixel32(c.width - 1, c.height - 1), stored->getPixel32(c.width - 1, c.height - 1))
        << "drawn after the resize, not cut by the old size";
    EXPECT_EQ(shownPicture.getPixel32(0, 0), stored->getPixel32(0, 0));
    if (c.width < 32 * c.cols) {
      EXPECT_EQ(shownPicture.getPixel32(c.width, 0), 0u);
    }
    editor->close();
  }
}

// The window with its strip: strokes of the pencil record entries as a user's would.
class DrawHistoryStripTest : public animstriptest::AnimationStripTest {
 protected:
  // One pencil dot at the top-left pixel, press and release on the drawing.
  void paint(std::uint32_t color) {
    editor->spriteTools->setColor(color);
    editor->spriteTools->pickPencil();
    spritewindowtest::SpriteWindowTest::pointer(editor, MouseEvent::MOUSE_DOWN, 0, 0);
    spritewindowtest::SpriteWindowTest::pointer(editor, MouseEvent::MOUSE_UP, 0, 0);
  }
  std::string picked() const {
    const auto item = panel->animPicker->get_selectedItem();
    if (!item.hasField("label")) return {};
    const auto label = item.field("label");
    const std::string* text = label.textPtr();
    return text ? *text : std::string();
  }
  static constexpr std::uint32_t kPaintWalk = 0xFFAA0000u, kPaintJump = 0xFF00AA00u;
};

TEST_F(DrawHistoryStripTest, AnUndoBringsTheStripToTheEntrysAnimationAndFrameOrClosesIt) {
  editor = open();
  panel = editor->animationPanel;
  ASSERT_TRUE(panel);
  const std::uint32_t plain = shown();  // the class's own picture, the first entry
  panel->toggleAnimationPanel();
  makeFrames("walk", 3);
  panel->setAnimationFrame(2);
  paint(kPaintWalk);  // records walk's frame 2 as it was, then the dot
  makeFrames("jump", 2);
  paint(kPaintJump);
  ASSERT_EQ(editor->history->history.size(), 5u);

  editor->undo();  // jump's frame 0 before the dot: the same animation and frame
  EXPECT_EQ(current()->get_name(), "jump");
  EXPECT_EQ(shown(), colour(0));
  platform::system::TraceCapture trace;
  editor->undo();  // walk's frame 2 with its dot
  EXPECT_TRUE(trace.contains("select animation 'walk'"));
  EXPECT_EQ(picked(), "walk");
  ASSERT_EQ(current()->get_name(), "walk");
  EXPECT_EQ(frame(), 2);
  EXPECT_EQ(shown(), kPaintWalk);
  editor->undo();  // walk's frame 2 before the dot, written into that frame
  EXPECT_EQ((frameColours()), (std::vector<std::uint32_t>{colour(0), colour(1), colour(2)}));

  editor->undo();  // the picture as opened, before any animation: the strip closes
  EXPECT_FALSE(panel->open);
  EXPECT_FALSE(image()->currentAnimation);
  EXPECT_EQ(editor->editableBitmap->get_bitmapData(), image()->get_bitmapData());
  EXPECT_EQ(shown(), plain);
  const auto& walkFrames = image()->get_spriteSheet()->animationFrames["walk"];
  ASSERT_EQ(walkFrames.size(), 3u);
  EXPECT_EQ(walkFrames[0]->getPixel32(0, 0), colour(0)) << "the plain picture went into no frame";

  editor->redo();  // back into walk: the strip opens on its frame 2
  EXPECT_TRUE(panel->open);
  ASSERT_TRUE(current());
  EXPECT_EQ(current()->get_name(), "walk");
  EXPECT_EQ(frame(), 2);
  EXPECT_EQ(shown(), colour(2));
}

TEST_F(DrawHistoryStripTest, AfterAFrameIsDeletedOrMovedAnUndoWritesIntoTheFrameItWasTakenFrom) {
  struct Case {
    const char* name;
    std::int32_t painted;
    std::function<void(AnimationPanel&)> change;
    std::int32_t lands;  // where the painted frame is after the change
  };
  const auto drag = [](std::int32_t from, std::int32_t to) {
    return [from, to](AnimationPanel& strip) {
      events::SpriteEditorEvent moved(events::SpriteEditorEvent::FRAME_CHANGE, from, to);
      strip.onFrameMouseUp(moved);
    };
  };
  const Case cases[] = {
      {"delete frame 1, then add a frame", 2,
       [](AnimationPanel& strip) {
         strip.setAnimationFrame(1);
         strip.deleteCurrentFrame();
         strip.addAnimationFrameHandler();
       },
       1},
      {"delete frame 0", 1,
       [](AnimationPanel& strip) {
         strip.setAnimationFrame(0);
         strip.deleteCurrentFrame();
       },
       0},
      {"move frame 0 to 2", 0, drag(0, 2), 2},
      {"move frame 2 to 0", 2, drag(2, 0), 0},
      {"move frame 0 past the end", 0, drag(0, 7), 2},
  };
  openStrip();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeFrames("case " + std::to_string(++n), 3);
    panel->setAnimationFrame(c.painted);
    paint(kPaintWalk);
    c.change(*panel);
    auto expected = frameColours();
    ASSERT_GT(expected.size(), static_cast<std::size_t>(c.lands));
    ASSERT_EQ(expected[static_cast<std::size_t>(c.lands)], kPaintWalk);
    expected[static_cast<std::size_t>(c.lands)] = colour(c.painted);
    editor->undo();  // the painted frame before its dot
    EXPECT_EQ(frameColours(), expected);
    EXPECT_EQ(frame(), c.lands);
  }
}

TEST_F(DrawHistoryStripTest, AnEntryTheStripCannotReachWritesNothing) {
  struct Case {
    const char* name;
    bool ghost;  // an animation the image does not hold
    std::int32_t frame;
  };
  const Case cases[] = {{"an animation the image does not hold", true, 0}, {"a frame past the last", false, 5}};
  openStrip();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeFrames(c.name, 3);
    const auto before = frameColours();
    DrawHistoryEntry entry;
    entry.anim = c.ghost ? std::make_shared<assets::Animation>("ghost") : current();
    entry.frame = c.frame;
    entry.data = std::make_shared<BitmapData>(32, 32, true, kPaintJump);
    editor->history->addUpdate(std::move(entry));
    editor->updateDrawHistory();
    platform::system::TraceCapture trace;
    editor->undo();
    EXPECT_TRUE(trace.contains("state skipped"));
    EXPECT_EQ(frameColours(), before);
    EXPECT_EQ(current()->get_name(), c.name);
    EXPECT_TRUE(panel->open);
  }
}

}  // namespace draw_history_test
