/*
 * Checks that a large filtered picture, once kept, can be brought up to date by redrawing only the
 * area around a change. PartTree builds a window with plain, scrolled, masked and separately
 * filtered children. A test renders one such tree, changes it and renders again, then compares the
 * frame with that of a second tree which had the same changes before its first render. The
 * renderer's counters, read after each frame, tell whether the picture was reused, redrawn in part
 * or filtered whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/BlurFilter.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/Renderer.hpp"

using namespace platform::display;
using platform::render::Renderer;

namespace {

constexpr std::uint32_t kPartRed = 0xFFFF0000, kPartBlue = 0xFF0000FF, kPartGreen = 0xFF00FF00,
                        kPartYellow = 0xFFFFFF00, kPartGrey = 0xFF404040, kPartNone = 0;
constexpr int kPartSide = 300;  // the window's picture is large enough to be kept in stages

std::shared_ptr<Bitmap> partBlock(std::uint32_t colour, double x, double y, int w, int h) {
  auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, colour));
  b->set_x(x);
  b->set_y(y);
  return b;
}

// A window as the editor's are: a large filtered sprite over many children, a few of which change.
struct PartTree {
  std::shared_ptr<Sprite> holder = std::make_shared<Sprite>();
  std::shared_ptr<Sprite> window = std::make_shared<Sprite>();
  // The red block lies over the opaque grey, the blue one in the open lower half where its shadow
  // shows, so changes are tested both with and without visible shadow around them.
  std::shared_ptr<Bitmap> a, b;
  std::shared_ptr<Sprite> scroller = std::make_shared<Sprite>();  // a scroll rectangle over a larger child
  std::shared_ptr<Bitmap> scrolled;
  std::shared_ptr<Sprite> masked = std::make_shared<Sprite>();
  std::shared_ptr<Sprite> maskHolder = std::make_shared<Sprite>();
  std::shared_ptr<Shape> mask = std::make_shared<Shape>();  // a circle: drawn through the stencil
  std::shared_ptr<Sprite> glowing = std::make_shared<Sprite>();
  std::shared_ptr<Bitmap> glowingBlock;

  // The order of the addChild calls matters, since the tests address children by index: 0 is the
  // large grey block, 1 the small one, 2 and 3 are the red and blue blocks, and the scroller,
  // masked sprite, mask holder and glowing sprite follow.
  explicit PartTree(const std::shared_ptr<BitmapFilter>& filter) {
    holder->addChild(window);
    // The children reach to 280, so the window covers 8 … 287 of the 300-pixel frame and leaves a
    // margin for shadows and blurs on every side.
    window->set_x(8);
    window->set_y(8);
    // Opaque over the top half, which hides the shadows there; the bottom half shows them.
    window->addChild(partBlock(kPartGrey, 0, 0, 280, 140));
    // Stretches the window's content to 280 by 280. Its far corner stays in place when the blocks
    // in the middle change.
    window->addChild(partBlock(kPartGrey, 270, 270, 10, 10));
    a = partBlock(kPartRed, 30, 30, 30, 30);
    b = partBlock(kPartBlue, 100, 160, 20, 40);
    window->addChild(a);
    window->addChild(b);
    scroller->set_x(150);
    scroller->set_y(150);
    // The child below is 100 wide and starts at 10, so it runs to 110 while only the first 60 are
    // shown. Its own bounds are therefore larger than the area it can change.
    scroller->set_scrollRect(platform::geom::Rectangle(0, 0, 60, 60));
    scrolled = partBlock(kPartGreen, 10, 10, 100, 30);
    scroller->addChild(scrolled);
    window->addChild(scroller);
    masked->set_x(30);
    masked->set_y(170);
    masked->addChild(partBlock(kPartYellow, 0, 0, 60, 60));
    mask->get_graphics().beginFill(0xFFFFFF);
    // The circle covers 10 … 50 by 180 … 220 and the yellow block 30 … 90 by 170 … 230, so only
    // the circle's right half shows yellow.
    mask->get_graphics().drawCircle(30, 200, 20);
    window->addChild(masked);
    maskHolder->addChild(mask);
    window->addChild(maskHolder);
    // The mask has a parent of its own, so moving maskHolder changes what is seen of the masked
    // sprite although neither that sprite nor the mask's own position was touched.
    masked->set_mask(mask);
    glowing->set_x(180);
    glowing->set_y(40);
    glowingBlock = partBlock(kPartBlue, 0, 0, 20, 20);
    glowing->addChild(glowingBlock);
    glowing->set_filters({std::make_shared<GlowFilter>(0xFF00FF, 1, 4, 4, 2, 1)});
    window->addChild(glowing);
    window->set_filters({filter});
  }
};

class PartialFilterRender : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_ = Renderer::current();
    ASSERT_NE(renderer_, nullptr) << "no headless OpenGL (EGL surfaceless, Mesa llvmpipe) on this machine";
  }
  std::shared_ptr<BitmapData> frame(const PartTree& tree) {
    auto bd = renderer_->renderToNewBitmap(*tree.holder, kPartSide, kPartSide, kPartNone);
    EXPECT_TRUE(bd);
    return bd ? bd : std::make_shared<BitmapData>(kPartSide, kPartSide, true, kPartNone);
  }
  // Describes the latest render only, so each check has to come before the next call of frame().
  const platform::render::RenderStats& stats() const { return renderer_->lastStats(); }
  Renderer* renderer_ = nullptr;
};

// The first pixel where the two frames differ by more than one level in a channel, or "" when none does.
std::string partFirstDifference(const BitmapData& got, const BitmapData& want) {
  // The quick way out for identical frames. The pixel loop below is needed only to allow a
  // rounding difference of one level and to name the place of a larger one.
  if (got.pixels() == want.pixels()) return "";
  for (int y = 0; y < want.get_height(); ++y)
    for (int x = 0; x < want.get_width(); ++x) {
      const std::uint32_t g = got.getPixel32(x, y), w = want.getPixel32(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((g >> shift) & 0xFF) - int((w >> shift) & 0xFF)) > 1) {
          std::ostringstream s;
          s << std::hex << "(" << std::dec << x << ", " << y << "): 0x" << std::hex << g << " where a fresh render has 0x"
            << w;
          return s.str();
        }
      }
    }
  return "";
}

}  // namespace

// A change inside a large filtered picture draws its stages again only around what changed; the frame is the
// one a fresh render of the same tree makes.
TEST_F(PartialFilterRender, ChangesRedrawOnlyTheirAreaAndLookAsAFreshRender) {
  struct Filter {
    // Filters are made by a function, so the kept tree and the fresh one each get an object of
    // their own with equal settings.
    const char* name;
    std::function<std::shared_ptr<BitmapFilter>()> make;
  };
  const Filter filters[] = {
      {"a blurred drop shadow", [] { return std::make_shared<DropShadowFilter>(4, 45, 0x000000, 1, 4, 4); }},
      {"a shadow moved by fractions, blurred twice",
       [] { return std::make_shared<DropShadowFilter>(5.5, 30, 0x0000FF, 0.8, 6, 3, 1.5, 2); }},
      {"a blur of two rounds", [] { return std::make_shared<BlurFilter>(5, 3, 2); }},
      {"an inner knocked-out glow",
       [] { return std::make_shared<GlowFilter>(0x00FF00, 1, 6, 6, 2, 1, true, true); }},
  };
  struct Change {
    const char* name;
    // Takes the tree as an argument, so exactly the same change can be made to the kept tree and
    // to the fresh one.
    std::function<void(PartTree&)> apply;
    bool partial;  // drawn again only in part
  };
  // The last three are expected to be filtered whole. Two of them touch the sprite that has its
  // own glow, and the last stretches the grey block from 140 to 140 × 1.9 = 266 of the window's
  // 280 rows, too much for a partial redraw to be chosen.
  const Change changes[] = {
      {"a child's pixels", [](PartTree& t) { t.a->get_bitmapData()->fillRect({0, 0, 30, 30}, kPartGreen); }, true},
      {"a child moved", [](PartTree& t) { t.b->set_x(120.5); }, true},
      {"a child faded", [](PartTree& t) { t.a->set_alpha(0.4); }, true},
      {"a child added", [](PartTree& t) { t.window->addChildAt(partBlock(kPartYellow, 60, 120, 12, 30), 3); }, true},
      {"a child removed", [](PartTree& t) { t.window->removeChild(t.b); }, true},
      {"two children swapped", [](PartTree& t) { t.window->setChildIndex(t.b, 2); }, true},
      {"the mask inside moved", [](PartTree& t) { t.mask->set_x(14); }, true},
      {"the mask's parent moved", [](PartTree& t) { t.maskHolder->set_y(-12); }, true},
      {"the masked sprite moved under its mask", [](PartTree& t) { t.masked->set_y(160); }, true},
      {"a child under a scroll rectangle moved", [](PartTree& t) { t.scrolled->set_x(-20); }, true},
      {"the scroll rectangle scrolled",
       [](PartTree& t) { t.scroller->set_scrollRect(platform::geom::Rectangle(15, 5, 60, 60)); }, true},
      {"a child with a filter of its own changed", [](PartTree& t) { t.glowing->set_alpha(0.5); }, false},
      {"a child inside a child with a filter moved", [](PartTree& t) { t.glowingBlock->set_x(6); }, false},
      {"most of the picture changed", [](PartTree& t) { t.window->getChildAt(0)->set_scaleY(1.9); }, false},
  };
  for (const auto& f : filters) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      PartTree kept(f.make());
      frame(kept);
      frame(kept);
      ASSERT_EQ(stats().picturesReused, 1) << "a large picture is kept from its first frame";
      ASSERT_EQ(stats().offscreenTargets, 0);
      c.apply(kept);
      auto got = frame(kept);
      EXPECT_EQ(stats().partialRedraws, c.partial ? 1 : 0);
      // Copied now because the fresh tree's render replaces the counters, and both numbers are
      // needed for the comparison below.
      const double stagePixels = double(stats().offscreenPixels);
      PartTree fresh(f.make());
      // The change is made before this tree's first frame, so there is no earlier picture that
      // could influence the result.
      c.apply(fresh);
      auto want = frame(fresh);
      EXPECT_EQ(stats().partialRedraws, 0);
      if (c.partial) {
        EXPECT_LT(stagePixels, double(stats().offscreenPixels) / 2) << "no more than its area";
      }
      EXPECT_EQ(partFirstDifference(*got, *want), "");
      // Then kept again as it is now.
      frame(kept);
      // The redrawn picture must itself have been kept, with the change in it; otherwise this
      // unchanged frame would need offscreen targets again.
      EXPECT_EQ(stats().picturesReused, 1);
      EXPECT_EQ(stats().offscreenTargets, 0);
    }
  }
}

TEST_F(PartialFilterRender, ChangesOneAfterAnotherKeepUpWithTheTree) {
  const auto shadow = [] { return std::make_shared<DropShadowFilter>(4, 45, 0x000000, 1, 4, 4); };
  PartTree kept(shadow());
  // One frame is enough here, as a picture of this size is kept from the first.
  frame(kept);
  // The steps build on one another. The blue block goes from 100 to 150 and then to 40, so the
  // second step has to clear the place the first one filled. The red block is hidden and then
  // comes back at another height, where it was not drawn before.
  const std::function<void(PartTree&)> steps[] = {
      [](PartTree& t) { t.b->set_x(150); },
      [](PartTree& t) { t.b->set_x(40); },
      [](PartTree& t) { t.a->set_visible(false); },
      [](PartTree& t) {
        t.a->set_visible(true);
        t.a->set_y(200);
      },
      [](PartTree& t) { t.mask->set_y(-10); },
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i](kept);
    auto got = frame(kept);
    // The starting point from the second step on is a picture that was itself redrawn in part, so
    // an error left behind by one step would show up in the comparisons after it.
    EXPECT_EQ(stats().partialRedraws, 1);
    PartTree fresh(shadow());
    // Replays the steps up to and including this one: for i = 2 the fresh tree gets steps 0, 1 and
    // 2 before its only render.
    for (std::size_t j = 0; j <= i; ++j) steps[j](fresh);
    EXPECT_EQ(partFirstDifference(*got, *frame(fresh)), "");
  }
}
