/*
 * Checks frame animations: a list of atlas cells and their rectangle ids, which clones share, and
 * a playback position that each animation keeps for itself. Most tests build a short animation,
 * call reset to go before the first frame, then step or jump and compare the frame index. The
 * geometry pass turns cells into tileset rectangles, and editing the frames must keep both lists
 * usable.
 */
#include "assets/Animation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Trace.hpp"

namespace {

using assets::Animation;
using platform::geom::Point;

// An animation with one frame per column of the first atlas row.
std::shared_ptr<Animation> withFrames(int count, bool loop = false) {
  auto a = std::make_shared<Animation>("walk");
  for (int i = 0; i < count; ++i) a->data->frameOffsets.emplace_back(i, 0);
  a->loop = loop;
  return a;
}

// Each frame made by withFrames has its own column, so the x values show which frames remain and
// in what order.
std::vector<double> columns(const Animation& a) {
  std::vector<double> xs;
  for (const auto& p : a.data->frameOffsets) xs.push_back(p.x);
  return xs;
}

TEST(Animation, NewAndCloneStartFresh) {
  // The id counter is static and other tests advance it, so ids are compared with its value at the
  // start.
  const std::int32_t before = Animation::ids;
  Animation a("walk");
  EXPECT_EQ(a.data->delay, 5);
  EXPECT_EQ(a.get_currentFrame(), 0);
  EXPECT_EQ(a.loops, 1);
  EXPECT_FALSE(a.running);
  EXPECT_EQ(a.id, before + 1);

  a.loop = true;
  a.priority = 4;
  a.revert = true;
  a.running = true;
  a.data->delay = 9;
  // The clone takes the name, the loop flag and the shared frame data, so the delay of 9 applies
  // to it too. Priority, revert and running return to their defaults.
  auto c = a.clone();
  EXPECT_EQ(c->id, before + 2);
  EXPECT_EQ(c->get_name(), "walk");
  EXPECT_TRUE(c->loop);
  EXPECT_EQ(c->data, a.data);
  EXPECT_EQ(c->get_currentFrame(), 0);
  EXPECT_EQ(c->loops, 1);
  EXPECT_FALSE(c->running);
  EXPECT_EQ(c->priority, 0);
  EXPECT_FALSE(c->revert);
}

TEST(Animation, StepSequences) {
  struct Case {
    bool loop;
    std::vector<int> frames;  // results of successive steps after reset
    std::vector<bool> done;
    int loopsAfter;
  };
  // Without looping, done turns true on reaching the last frame and stays true when a fourth step
  // wraps to 0. With looping it stays false. Either way one wrap counts one loop.
  const std::vector<Case> cases = {
      {false, {0, 1, 2, 0}, {false, false, true, true}, 1},
      {true, {0, 1, 2, 0, 1}, {false, false, false, false, false}, 1},
  };
  for (const auto& c : cases) {
    auto a = withFrames(3, c.loop);
    std::vector<int> seen;
    // The callback is set before reset, so the comparison with the steps also shows that reset
    // itself reports no frame.
    a->stepCallBack = [&](std::int32_t f) { seen.push_back(f); };
    a->reset();
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(a->step(), c.frames[i]) << "loop " << c.loop << " step " << i;
      EXPECT_EQ(a->done, c.done[i]) << "loop " << c.loop << " step " << i;
    }
    EXPECT_EQ(seen, c.frames);
    EXPECT_EQ(a->loops, c.loopsAfter);
  }
}

TEST(Animation, StepBackwardsWrapsToLastWithoutCountingALoop) {
  auto a = withFrames(3, true);
  a->reset();
  a->step();
  // From frame 0 a step back gives -1, which wraps to the last index, 2.
  EXPECT_EQ(a->step(-1), 2);
  EXPECT_EQ(a->loops, 0);
}

TEST(Animation, GoToClampsAndStaysPendingUntilReset) {
  struct Case {
    int frames;
    int target;
    int expected;
  };
  // Targets count from 1, so 2 means index 1. Targets of 0 or less give index 0, and 99 is held at
  // the last index. With no frames the last index is -1, which is what target 1 gives.
  const std::vector<Case> cases = {
      {3, 1, 0}, {3, 0, 0}, {3, -5, 0}, {3, 2, 1}, {3, 99, 2}, {0, 1, -1}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    auto a = withFrames(c.frames);
    a->goTo(c.target);
    EXPECT_EQ(a->get_currentFrame(), c.expected) << c.frames << " frames, goTo " << c.target;
    EXPECT_EQ(a->goToState, Animation::STATE_PENDING);
  }
  auto a = withFrames(3);
  a->goTo(2);
  // Stepping does not clear the pending jump; only the reset below does.
  a->step();
  EXPECT_EQ(a->goToState, Animation::STATE_PENDING);
  a->reset();
  EXPECT_EQ(a->goToState, Animation::STATE_NONE);
  EXPECT_EQ(a->get_currentFrame(), -1);
}

TEST(Animation, DeleteFrameLeavesRectIdsForTheNextGeometryPass) {
  auto a = withFrames(3);
  a->data->geometryBuffer = {7, 8, 9};
  a->goTo(2);  // frame index 1
  a->deleteFrame();
  EXPECT_EQ(columns(*a), (std::vector<double>{0, 2}));
  // The id list keeps its old length until geometry is updated, so it may be longer than the frame
  // list.
  EXPECT_EQ(a->data->geometryBuffer.size(), 3u);

  auto b = withFrames(3);
  b->reset();  // frame -1 removes the last entry
  b->deleteFrame();
  EXPECT_EQ(columns(*b), (std::vector<double>{0, 1}));
}

TEST(Animation, UpdateGeometrySharesRectanglesPerCell) {
  auto atlas = std::make_shared<platform::display::BitmapData>(128, 64);
  platform::display::Tileset tiles(atlas);
  auto a = std::make_shared<Animation>("walk");
  a->data->frameOffsets = {Point(2, 1), Point(2, 1), Point(0, 0)};
  a->data->geometryBuffer = {5, 5, 5, 5};  // a stale entry past the frames stays
  // Cell 2, 1 becomes the rectangle at 64, 32. The first two frames share it as id 0, the third
  // gets id 1, and the extra entry 5 is left alone.
  a->updateGeometry(tiles, 32, 32);
  ASSERT_EQ(tiles.get_numRects(), 2);
  EXPECT_EQ(*tiles.getRect(0), platform::geom::Rectangle(64, 32, 32, 32));
  EXPECT_EQ(a->data->geometryBuffer, (std::vector<std::int32_t>{0, 0, 1, 5}));

  // A second animation over an existing cell reuses its rectangle.
  auto b = std::make_shared<Animation>("jump");
  b->data->frameOffsets = {Point(0, 0)};
  b->updateGeometry(tiles, 32, 32);
  EXPECT_EQ(tiles.get_numRects(), 2);
  EXPECT_EQ(b->data->geometryBuffer, (std::vector<std::int32_t>{1}));

  a->reset();
  EXPECT_EQ(a->get_currentRectIndex(), 0);  // frame -1 reads entry 0
  a->goTo(3);
  EXPECT_EQ(a->get_currentRectIndex(), 1);
  // With no ids at all the lookup falls back to 0 instead of reading past the end.
  a->data->geometryBuffer.clear();
  EXPECT_EQ(a->get_currentRectIndex(), 0);
}

TEST(Animation, CurrentFrameOffset) {
  auto a = withFrames(2);
  a->reset();
  // After reset the frame is -1, which has no offset, so the result is empty. Two steps then lead
  // to index 1.
  EXPECT_FALSE(a->currentFrameOffset());
  a->step();
  a->step();
  ASSERT_TRUE(a->currentFrameOffset());
  EXPECT_EQ(*a->currentFrameOffset(), Point(1, 0));
}

TEST(Animation, CloneSharesFramesBothWays) {
  auto a = withFrames(1);
  auto c = a->clone();
  c->addFrame();
  // lastFrame is an index, so two frames give 1. The frame added through the clone is visible here
  // because both use the same data.
  EXPECT_EQ(a->lastFrame(), 1);
  a->addFrame();
  EXPECT_EQ(c->lastFrame(), 2);
  c->step();
  EXPECT_EQ(a->get_currentFrame(), 0);  // playback stays separate
}

TEST(Animation, ReinsertFrameLandsAfterTheTargetFrame) {
  struct Case {
    int from, to;
    std::vector<double> order;
  };
  // Frames a..e are columns 0..4.
  const std::vector<Case> cases = {
      {1, 3, {0, 2, 3, 4, 1}},
      {3, 1, {0, 1, 3, 2, 4}},
      {0, 10, {1, 2, 3, 4, 0}},
      {9, 0, {0, 1, 2, 3, 4}},  // no such frame: nothing moves
  };
  for (const auto& c : cases) {
    auto a = withFrames(5);
    // The ids start out equal to the columns, so one expected order can check that both lists move
    // together.
    a->data->geometryBuffer = {0, 1, 2, 3, 4};
    platform::system::TraceCapture cap;
    a->reinsertFrame(c.from, c.to);
    // The message is written even when the source index does not exist and nothing moves.
    EXPECT_TRUE(cap.contains("move frame from index " + std::to_string(c.from) + " to " + std::to_string(c.to)));
    EXPECT_EQ(columns(*a), c.order) << c.from << "->" << c.to;
    std::vector<double> rects(a->data->geometryBuffer.begin(), a->data->geometryBuffer.end());
    EXPECT_EQ(rects, c.order) << c.from << "->" << c.to;
  }
}

}  // namespace
