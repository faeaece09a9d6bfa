// One frame tile of the animation strip: how it shows frames of every size, its looks, and what a press and a
// release a given distance away tell the strip.
#include "editor/sprite/AnimationFrame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/events/SpriteEditorEvent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "widgets/components/Style.hpp"

namespace {

using platform::display::BitmapData;
using platform::events::MouseEvent;
using ui::imageeditor::v2::AnimationFrame;

// One opaque colour throughout: these tests look at sizes and looks, not at picture content.
std::shared_ptr<BitmapData> frameTestPicture(int w, int h) { return std::make_shared<BitmapData>(w, h, true, 0xFF336699u); }

// Builds a tile from pictures of known size. Only the frame's size varies; the ground is 16 by 16
// and the drag hint 20 by 12, and the numbers expected for their scale and place rest on that.
std::shared_ptr<AnimationFrame> frameTestTile(int w, int h, std::int32_t index = 0,
                                              std::function<void(std::int32_t)> onClick = nullptr) {
  return AnimationFrame::create(frameTestPicture(w, h), frameTestPicture(16, 16), frameTestPicture(16, 16),
                                frameTestPicture(20, 12), index, std::move(onClick));
}

TEST(AnimationFrame, ShowsTheLongerSideOfALargeFrameAt64AndSmallFramesDoubled) {
  struct Case {
    int w, h;
    double shownW, shownH;
  };
  // The cases fit a factor of min(2, 64 / longer side). 16 is doubled to 32; 40x100 gets 0.64 and
  // shows as 25.6x64. 64x33 gets 1, so a short side below 64 does not bring doubling.
  const Case cases[] = {{16, 16, 32, 32}, {32, 32, 64, 64}, {128, 64, 64, 32}, {40, 100, 25.6, 64}, {64, 33, 64, 33}};
  for (const auto& c : cases) {
    const auto tile = frameTestTile(c.w, c.h);
    EXPECT_DOUBLE_EQ(tile->frame->get_scaleX() * c.w, c.shownW) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(tile->frame->get_scaleY() * c.h, c.shownH) << c.w << "x" << c.h;
    // The frame starts at (8, 8) whatever its size, so small frames are not centred. A full 64
    // leaves a margin of 8 on both sides of the 80-pixel tile.
    EXPECT_EQ(tile->frame->get_x(), 8);
    EXPECT_EQ(tile->frame->get_y(), 8);
  }
  // The ground fills the 80-pixel tile, faint; the drag hint waits, centred, for the pointer.
  const auto tile = frameTestTile(16, 16);
  EXPECT_DOUBLE_EQ(tile->bg->get_scaleX() * 16, 80);
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 0.3);
  // Centred in the tile: (80 - 20) / 2 = 30 and (80 - 12) / 2 = 34.
  EXPECT_EQ(tile->shiftIcon->get_x(), 30);
  EXPECT_EQ(tile->shiftIcon->get_y(), 34);
  EXPECT_FALSE(tile->shiftIcon->get_visible());
}

TEST(AnimationFrame, TheActiveTileIsHighlightedAndKeepsItThroughThePointersVisit) {
  const auto tile = frameTestTile(16, 16);
  // A static shared by the tiles, checked after a tile has been made and before it is dereferenced
  // below.
  ASSERT_TRUE(AnimationFrame::blueXform);
  // The mask keeps the 24 colour bits of the style constant, as get_color carries no alpha.
  EXPECT_EQ(AnimationFrame::blueXform->get_color(),
            static_cast<std::uint32_t>(com::corvix::components::Style::HIGHLIGHT1) & 0xFFFFFF);
  EXPECT_TRUE(tile->set_active(true));
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 1);
  EXPECT_EQ(tile->bg->get_colorTransform(), *AnimationFrame::blueXform);

  MouseEvent over(MouseEvent::ROLL_OVER), out(MouseEvent::ROLL_OUT);
  tile->mouseOver(over);
  // The pointer's look replaces the active one for the time of the visit. On leaving, the alpha is
  // chosen again by the active flag: 1 for the active tile, 0.3 for the others.
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 0.8);
  EXPECT_TRUE(tile->shiftIcon->get_visible());
  tile->mouseOut(out);
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 1);
  EXPECT_FALSE(tile->shiftIcon->get_visible());

  tile->set_active(false);
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 0.3);
  EXPECT_EQ(tile->bg->get_colorTransform(), *AnimationFrame::identity);
  // Setting the value it has changes nothing, not even a look the pointer left.
  tile->mouseOver(over);
  // The tile is already inactive, so the setter returns early. If it restyled the tile regardless,
  // the alpha would fall to 0.3 while the pointer is still over it.
  tile->set_active(false);
  EXPECT_DOUBLE_EQ(tile->bg->get_alpha(), 0.8);
}

TEST(AnimationFrame, AReleaseTellsTheStripWhereTheFrameGoes) {
  // dx: how far the tile was carried; the frame pressed is number 2.
  struct Case {
    double dx;
    std::int32_t value1, value2;
  };
  // Up to 63.9 pixels counts as a click. To the right the target grows at 85 and 170, while 84
  // still reports the frame's own number. To the left 84 is already enough for 1. Carrying it 300
  // to the left gives -1: value2 is not held at 0, so a receiver has to expect numbers outside the
  // strip.
  const Case cases[] = {
      {0, 0, 0},    {30, 0, 0},  {-63, 0, 0},  {63.9, 0, 0},  // clicks
      {84, 2, 2},   {85, 2, 3},  {90, 2, 3},   {170, 2, 4},   {-84, 2, 1}, {-90, 2, 1}, {-170, 2, 0}, {-300, 2, -1},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> clicked;
    const auto tile = frameTestTile(16, 16, 2, [&clicked](std::int32_t index) { clicked.push_back(index); });
    // The tile is carried by changing its x between press and release, so the distance is measured
    // from this place.
    tile->set_x(190);
    std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    tile->addEventListener(events::SpriteEditorEvent::FRAME_CHANGE, platform::events::Listener([&sent](platform::events::Event& e) {
                             const auto& change = static_cast<events::SpriteEditorEvent&>(e);
                             sent.emplace_back(change.value1, change.value2);
                           }));
    tile->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
    tile->set_x(190 + c.dx);
    tile->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_UP));
    // The callback gets the frame's index once per press and release, even when the tile was
    // carried off.
    EXPECT_EQ(clicked, std::vector<std::int32_t>{2}) << c.dx;
    ASSERT_EQ(sent.size(), 1u) << c.dx;
    EXPECT_EQ(sent[0], std::make_pair(c.value1, c.value2)) << c.dx;
    // A second release without a press is no move.
    tile->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_UP));
    // The first release forgets the press. Otherwise a stray release would report the same move
    // again.
    EXPECT_EQ(sent.size(), 1u) << c.dx;
  }
}

TEST(AnimationFrame, ACleanedTileIgnoresThePointer) {
  int clicks = 0;
  const auto tile = frameTestTile(16, 16, 0, [&clicks](std::int32_t) { ++clicks; });
  // After cleanup neither the press nor the roll-over may have an effect: no callback runs and the
  // drag hint stays hidden.
  tile->cleanup();
  tile->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  tile->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::ROLL_OVER));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(tile->shiftIcon->get_visible());
}

}  // namespace
