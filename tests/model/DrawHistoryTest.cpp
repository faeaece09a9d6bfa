// The sprite editor's drawing history on a bare window and canvas: the two limits (the memory figure on the
// canvas's size, the count), undo and redo with their texts and positions, and what a step writes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/Animation.hpp"
#include "core/EntityClass.hpp"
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

}  // namespace draw_history_test
