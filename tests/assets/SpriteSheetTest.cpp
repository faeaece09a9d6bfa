/*
 * Tests a SpriteSheet in its two forms: separate frame bitmaps listed by animation name, and one
 * atlas with the frames packed into a grid. join packs the lists into a new atlas and writes each
 * frame's cell into the animation's offsets; split follows those offsets to cut the frames out
 * again. Image and sheet therefore have to stay in step, which is why splitSheet fills both
 * together. The remaining tests cover reading, writing, editing and resizing frames, and which
 * bitmaps cleanup disposes.
 */
#include "assets/SpriteSheet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/math/Size.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"

namespace {

using assets::Animation;
using assets::Image;
using assets::SpriteSheet;
using platform::display::BitmapData;
using platform::geom::Point;
using BitmapPtr = std::shared_ptr<BitmapData>;

// Frames are square, so cell (c, r) of an atlas starts at pixel (8c, 8r).
constexpr int kFrame = 8;
// The colour a generated frame keeps wherever no atlas pixels were copied into it.
constexpr std::uint32_t kGreen = 0xFF00FF00;

// A frame in one colour with a marker pixel, so that a shifted or swapped copy shows.
BitmapPtr frame(std::uint32_t color, int w = kFrame, int h = kFrame) {
  // The marker lies off the diagonal at (1, 2), so a copy with x and y swapped would put it at (2,
  // 1) and be noticed.
  auto bd = std::make_shared<BitmapData>(w, h, true, color);
  bd->setPixel32(1, 2, 0xFF123456);
  return bd;
}

// n = 1 gives 0xFF1F2F3F and n = 2 gives 0xFF3E5E7E. From n = 9 the product passes 24 bits, but
// the excess falls into the alpha byte, which is already full, so the colour stays opaque.
std::uint32_t colorOf(int n) { return 0xFF000000u | static_cast<std::uint32_t>(n * 0x1F2F3F); }

// The two belong together: join and split are given this image to find the animations whose
// offsets go with the sheet's frames.
struct Fixture {
  std::shared_ptr<Image> image;
  std::shared_ptr<SpriteSheet> sheet;
};

// An image with the named animations, each with the given number of frames, and a split sheet whose frames
// have distinct colours.
Fixture splitSheet(const std::vector<std::pair<std::string, int>>& anims) {
  Fixture f;
  f.image = Image::create(frame(0xFFFFFFFF), std::make_shared<Image::AnimationMap>());
  f.sheet = std::make_shared<SpriteSheet>(*f.image);
  // Numbers the frames across all animations in the order given, not by name. For c with 1 frame,
  // a with 2 and b with 3, c gets colour 1, a gets 2 and 3, and b gets 4 to 6.
  int n = 1;
  for (const auto& [name, count] : anims) {
    auto a = std::make_shared<Animation>(name);
    SpriteSheet::FrameList frames;
    for (int i = 0; i < count; ++i) {
      frames.push_back(frame(colorOf(n++)));
      a->addFrame();  // offsets are placed by join
    }
    (*f.image->animations)[name] = a;
    f.sheet->setFrames(*a, frames);
  }
  return f;
}

// Offsets count cells, not pixels: (1, 0) means pixel column 8. The name must exist in the image,
// since the result is used unchecked.
std::vector<Point> offsets(const Image& image, const std::string& name) {
  return image.animationByName(name)->data->frameOffsets;
}

TEST(SpriteSheet, NewSheetCopiesTheImageIntoAJoinedAtlas) {
  auto image = Image::create(frame(0xFFAA0000), std::make_shared<Image::AnimationMap>());
  // The fractions are dropped, so 20.7 by 10.2 makes an atlas of 20 by 10 pixels.
  SpriteSheet sheet(*image, Point(20.7, 10.2));
  EXPECT_TRUE(sheet.joined);
  // The default frame is a bitmap of its own, so painting on it does not change the image.
  EXPECT_NE(sheet.defaultFrame, image->get_bitmapData());
  EXPECT_EQ(sheet.frameSize, Point(kFrame, kFrame));
  ASSERT_EQ(sheet.get_bitmapData()->get_width(), 20);
  ASSERT_EQ(sheet.get_bitmapData()->get_height(), 10);
  EXPECT_EQ(sheet.get_bitmapData()->getPixel32(1, 2), 0xFF123456u);
  // Column 8 is the first one to the right of the default frame and must be clear.
  EXPECT_EQ(sheet.get_bitmapData()->getPixel32(kFrame, 0), 0u);
  EXPECT_NE(sheet.debug, nullptr);

  auto loaded = std::make_shared<BitmapData>(32, 16, true, 0xFF0000FF);
  auto fromLoaded = SpriteSheet::fromLoadedData(*image, loaded);
  EXPECT_EQ(fromLoaded->get_bitmapData()->pixels(), loaded->pixels());
  // The frame size comes from the image, not from the 32 by 16 atlas that was loaded.
  EXPECT_EQ(fromLoaded->frameSize, Point(kFrame, kFrame));
}

TEST(SpriteSheet, JoinGridFollowsFrameCount) {
  struct Case {
    std::vector<std::pair<std::string, int>> anims;
    int cols, rows;
  };
  // The default frame takes a cell too. The expected grids fit a column count of the square root
  // of the cells, rounded up: 4 frames make 5 cells, so 3 columns and 2 rows; 9 frames make 10
  // cells, so 4 columns and 3 rows.
  const std::vector<Case> cases = {
      {{}, 1, 1}, {{{"a", 1}}, 2, 1}, {{{"a", 4}}, 3, 2}, {{{"a", 2}, {"b", 4}}, 3, 3}, {{{"a", 9}}, 4, 3},
  };
  for (const auto& c : cases) {
    auto f = splitSheet(c.anims);
    platform::system::TraceCapture cap;
    f.sheet->join(*f.image);
    EXPECT_EQ(f.sheet->get_bitmapData()->get_width(), c.cols * kFrame);
    EXPECT_EQ(f.sheet->get_bitmapData()->get_height(), c.rows * kFrame);
    EXPECT_TRUE(cap.contains(" cols:" + std::to_string(c.cols) + " rows:" + std::to_string(c.rows)));
    EXPECT_TRUE(cap.contains("new atlas created: " + std::to_string(c.cols * kFrame) + "," +
                             std::to_string(c.rows * kFrame)));
  }
}

TEST(SpriteSheet, JoinPacksFramesInNameOrderAndSplitJoinReproducesThem) {
  auto f = splitSheet({{"c", 1}, {"a", 2}, {"b", 3}});
  // Keeps the first atlas reachable, since join puts a new one in its place and disposes the old.
  const auto oldAtlas = f.sheet->get_bitmapData();
  f.sheet->join(*f.image);
  EXPECT_TRUE(oldAtlas->isDisposed());
  EXPECT_TRUE(f.sheet->joined);
  // Cell (0, 0) belongs to the default frame, so packing starts at (1, 0) and runs along each row.
  // Names are taken in sorted order, which places c last although it was added first.
  EXPECT_EQ(offsets(*f.image, "a"), (std::vector<Point>{{1, 0}, {2, 0}}));
  EXPECT_EQ(offsets(*f.image, "b"), (std::vector<Point>{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(offsets(*f.image, "c"), (std::vector<Point>{{0, 2}}));
  const auto atlas = f.sheet->get_bitmapData();
  EXPECT_EQ(atlas->getPixel32(0, 0), 0xFFFFFFFFu);                      // default frame
  EXPECT_EQ(atlas->getPixel32(kFrame, 0), colorOf(2));                  // "a" frame 0 (made after "c")
  EXPECT_EQ(atlas->getPixel32(kFrame + 1, 2), 0xFF123456u);             // marker kept in place
  EXPECT_EQ(atlas->getPixel32(0, 2 * kFrame), colorOf(1));              // "c"
  EXPECT_EQ(atlas->getPixel32(2 * kFrame + 3, 2 * kFrame + 3), 0u);     // unused cells stay clear

  // Read before the second join, which disposes this atlas.
  const auto before = atlas->pixels();
  f.sheet->split(*f.image);
  EXPECT_FALSE(f.sheet->joined);
  ASSERT_EQ(f.sheet->animationFrames["b"].size(), 3u);
  // The third frame of b has colour 6, after one frame of c, two of a and two of b.
  EXPECT_EQ(f.sheet->animationFrames["b"][2]->getPixel32(0, 0), colorOf(6));
  f.sheet->join(*f.image);
  EXPECT_EQ(f.sheet->get_bitmapData()->pixels(), before);
}

TEST(SpriteSheet, SplitLeavesFramesWithoutAtlasPixelsGreen) {
  auto f = splitSheet({});
  auto a = std::make_shared<Animation>("a");
  a->data->frameOffsets = {Point(0, 0), Point(5, 5)};  // second cell is outside the 1 x 1 atlas
  (*f.image->animations)["a"] = a;
  f.sheet->split(*f.image);
  const auto& frames = f.sheet->animationFrames["a"];
  // The number of frames follows the offsets, so a cell outside the atlas still yields a frame.
  ASSERT_EQ(frames.size(), 2u);
  // Offset (0, 0) is the default frame's cell, hence its marker.
  EXPECT_EQ(frames[0]->getPixel32(1, 2), 0xFF123456u);
  EXPECT_EQ(frames[1]->getPixel32(1, 2), kGreen);
  // The far corner is checked as well, to show that the frame is green throughout and not only
  // where the marker would be.
  EXPECT_EQ(frames[1]->getPixel32(7, 7), kGreen);
}

TEST(SpriteSheet, ReadFrameFromAtlasErrors) {
  auto f = splitSheet({});
  auto a = std::make_shared<Animation>("a");
  auto target = f.sheet->generateFrame();
  platform::system::TraceCapture cap;
  f.sheet->readFrameFromAtlas(target, 0, nullptr);
  // This animation has no offsets, so index 3 finds none; the target must then stay as generated.
  f.sheet->readFrameFromAtlas(target, 3, a.get());
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"ERROR: cannot read frame from null animation",
                                                      "ERROR: null offset for frame:3"}));
  EXPECT_EQ(target->getPixel32(0, 0), kGreen);
}

TEST(SpriteSheet, FrameLookupsAndWrites) {
  auto f = splitSheet({{"a", 2}});
  auto a = f.image->animationByName("a");
  platform::system::TraceCapture cap;
  EXPECT_EQ(f.sheet->currentFrame(nullptr), nullptr);
  EXPECT_EQ(f.sheet->getFrame(nullptr, 0), nullptr);
  Animation other("none");
  EXPECT_EQ(f.sheet->getFrame(&other, 0), nullptr);
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"ERROR: attempt to get current frame of null animation",
                                                      "ERROR: attempt to get frame of null animation",
                                                      "ERROR: no frames available for animation 'none'"}));
  // Indexes start at 0, so 2 is one past the end of the two frames.
  EXPECT_EQ(f.sheet->getFrame(a.get(), 2), nullptr);
  // goTo counts from 1 while the frame lists count from 0, so goTo(2) shows list entry 1.
  a->goTo(2);
  EXPECT_EQ(f.sheet->currentFrame(a.get()), f.sheet->animationFrames["a"][1]);

  // Joined: writes are refused; reads take the atlas cell of the current offset.
  auto paint = std::make_shared<BitmapData>(kFrame, kFrame, true, 0xFF0000FF);
  f.sheet->join(*f.image);
  const auto atlasBefore = f.sheet->get_bitmapData()->pixels();
  // The frame lists survive a join, so the refused write has to be checked against both the atlas
  // and the list.
  const auto frameBefore = f.sheet->animationFrames["a"][1]->pixels();
  cap.clear();
  f.sheet->writeToCurrentFrame(paint, a.get());
  EXPECT_TRUE(cap.contains("ERROR - writing to atlas unsupported currently"));
  EXPECT_EQ(f.sheet->get_bitmapData()->pixels(), atlasBefore);
  EXPECT_EQ(f.sheet->animationFrames["a"][1]->pixels(), frameBefore);
  auto target = f.sheet->generateFrame(0);
  f.sheet->readFromCurrentFrame(target, a.get());
  EXPECT_EQ(target->getPixel32(0, 0), colorOf(2));

  // Split: the current frame takes the write and gives it back.
  f.sheet->joined = false;
  // Only the flag was changed, without a split, so the frame lists are still the ones from before
  // the join. The write covers the whole frame, marker included.
  f.sheet->writeToCurrentFrame(paint, a.get());
  EXPECT_EQ(f.sheet->animationFrames["a"][1]->getPixel32(1, 2), 0xFF0000FFu);
  f.sheet->readFromCurrentFrame(target, a.get());
  EXPECT_EQ(target->getPixel32(1, 2), 0xFF0000FFu);
  a->goTo(9);
  // After this the animation's current position has no frame in the list, so both the write and
  // the read report a null frame.
  f.sheet->deleteFrame(*a);
  cap.clear();
  f.sheet->writeToCurrentFrame(paint, a.get());
  f.sheet->readFromCurrentFrame(target, a.get());
  EXPECT_TRUE(cap.contains("ERROR - current frame is null: cannot write"));
  EXPECT_TRUE(cap.contains("ERROR - current frame is null: cannot read"));
}

TEST(SpriteSheet, DefaultFrameUpdatesReachTheAtlasAtOnce) {
  auto f = splitSheet({{"a", 1}});
  f.sheet->join(*f.image);
  // The source is larger than a frame. Only a frame's worth is taken, otherwise the blue-green
  // would run into cell 1 beside it.
  f.sheet->updateDefaultFrame(std::make_shared<BitmapData>(20, 20, true, 0xFF00AAAA));
  EXPECT_EQ(f.sheet->defaultFrame->getPixel32(7, 7), 0xFF00AAAAu);
  EXPECT_EQ(f.sheet->get_bitmapData()->getPixel32(7, 7), 0xFF00AAAAu);
  EXPECT_EQ(f.sheet->get_bitmapData()->getPixel32(kFrame, 0), colorOf(1));  // cell 1 untouched
  auto target = std::make_shared<BitmapData>(kFrame, kFrame, true, 0);
  f.sheet->readFromDefaultFrame(target);
  EXPECT_EQ(target->pixels(), f.sheet->defaultFrame->pixels());
}

TEST(SpriteSheet, AddMoveAndDeleteFrames) {
  auto f = splitSheet({{"a", 3}});
  auto a = f.image->animationByName("a");
  auto& list = f.sheet->animationFrames["a"];
  // These pointers identify the frames, so the checks can tell a moved bitmap from an equal copy.
  const auto first = list[0], second = list[1], third = list[2];
  f.sheet->moveFrame("a", 2, 0);
  EXPECT_EQ(list, (SpriteSheet::FrameList{third, first, second}));

  a->goTo(1);
  // The current frame is third, which was just moved to the front. Its copy is added at the end as
  // a separate bitmap with equal pixels.
  f.sheet->addFrame(*a);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_NE(list[3], third);
  EXPECT_EQ(list[3]->pixels(), third->pixels());

  auto fresh = std::make_shared<Animation>("fresh");
  // With no current frame to copy, the first frame of a new animation is taken from the default
  // frame.
  f.sheet->addFrame(*fresh);
  EXPECT_EQ(f.sheet->animationFrames["fresh"][0]->pixels(), f.sheet->defaultFrame->pixels());

  platform::system::TraceCapture cap;
  f.sheet->moveFrame("missing", 0, 1);
  EXPECT_TRUE(cap.contains("Can't move frames in null animation:missing"));

  f.sheet->deleteFrame(*a);  // current frame 0
  EXPECT_EQ(list.front(), first);
  // This removes the entry that list refers to, so list must not be used from here on.
  f.sheet->deleteAnimation(*a);
  EXPECT_EQ(f.sheet->animationFrames.count("a"), 0u);
}

TEST(SpriteSheet, ResizeKeepsTopLeftOfEveryFrame) {
  struct Case {
    int w, h;
  };
  // One size grows the frame and the other shrinks it. The marker at (1, 2) still fits into 4 by
  // 3, so it can be checked in both.
  for (const Case c : {Case{12, 10}, Case{4, 3}}) {
    auto f = splitSheet({{"a", 1}});
    const auto atlas = f.sheet->get_bitmapData();
    f.sheet->resize(math::Size(c.w, c.h));
    EXPECT_EQ(f.sheet->frameSize, Point(c.w, c.h));
    const auto& frameA = f.sheet->animationFrames["a"][0];
    for (const auto& bd : {f.sheet->defaultFrame, frameA}) {
      ASSERT_EQ(bd->get_width(), c.w);
      ASSERT_EQ(bd->get_height(), c.h);
      EXPECT_EQ(bd->getPixel32(1, 2), 0xFF123456u);
      if (c.w > kFrame) {
        EXPECT_EQ(bd->getPixel32(c.w - 1, c.h - 1), 0u);  // grown area is clear
      }
    }
    // resize changes the separate frames only; the atlas object stays the same.
    EXPECT_EQ(f.sheet->get_bitmapData(), atlas);
  }
}

TEST(SpriteSheet, CleanupSparesTheShownFrame) {
  auto f = splitSheet({{"a", 2}, {"b", 1}});
  auto a = f.image->animationByName("a");
  a->goTo(2);
  // cleanup empties the lists, so both frames are held here to be examined afterwards.
  const auto shown = f.sheet->animationFrames["a"][1];
  const auto other = f.sheet->animationFrames["a"][0];
  platform::system::TraceCapture cap;
  f.sheet->cleanup(a.get());
  EXPECT_FALSE(shown->isDisposed());
  EXPECT_TRUE(other->isDisposed());
  EXPECT_TRUE(cap.contains("don't dispose current frame..."));
  EXPECT_TRUE(cap.contains("dispose frames for animation:b"));
  // The spared frame leaves the list as well; it escapes disposal only, and stays alive through
  // whoever still holds it.
  EXPECT_TRUE(f.sheet->animationFrames.empty());
  EXPECT_FALSE(f.sheet->get_bitmapData()->isDisposed());
  EXPECT_FALSE(f.sheet->defaultFrame->isDisposed());

  // Without an animation nothing is spared.
  auto g = splitSheet({{"a", 2}});
  // Takes a copy of the list, because the sheet's own list is gone after cleanup.
  const auto frames = g.sheet->animationFrames["a"];
  cap.clear();
  g.sheet->cleanup(nullptr);
  for (const auto& bd : frames) EXPECT_TRUE(bd->isDisposed());
  EXPECT_TRUE(cap.contains("ERROR: attempt to get current frame of null animation"));
}

TEST(SpriteSheet, JoinRewritesOnlyOffsetsOfPackedFrames) {
  auto f = splitSheet({{"b", 1}});
  // "a" has no frame list: it is skipped and keeps its offsets.
  auto a = std::make_shared<Animation>("a");
  a->data->frameOffsets = {Point(7, 7)};
  (*f.image->animations)["a"] = a;
  // "b" has more offsets than frames: the extra one is left alone.
  f.image->animationByName("b")->data->frameOffsets.emplace_back(9, 9);
  f.sheet->join(*f.image);
  EXPECT_EQ(offsets(*f.image, "a"), (std::vector<Point>{{7, 7}}));
  EXPECT_EQ(offsets(*f.image, "b"), (std::vector<Point>{{1, 0}, {9, 9}}));
  // Two cells, for the default frame and the one frame of b. Offsets without a frame take no room
  // in the atlas.
  EXPECT_EQ(f.sheet->get_bitmapData()->get_width(), 2 * kFrame);
}

}  // namespace
