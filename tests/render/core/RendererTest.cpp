#include <gtest/gtest.h>

#include <cmath>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/BitmapFilter.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/render/RenderSession.hpp"
#include "platform/render/Texture.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"

namespace {

using namespace platform::display;
using platform::geom::ColorTransform;
using platform::geom::Matrix;
using platform::geom::Rectangle;
using rendertest::pixelNear;
using rendertest::renderToBitmap;

std::shared_ptr<BitmapData> solidData(int w, int h, std::uint32_t argb) {
  return std::make_shared<BitmapData>(w, h, true, argb);
}

std::shared_ptr<Bitmap> solid(int w, int h, std::uint32_t argb, double x = 0, double y = 0) {
  auto b = std::make_shared<Bitmap>(solidData(w, h, argb));
  b->set_x(x);
  b->set_y(y);
  return b;
}

class RendererTest : public rendertest::RenderTest {};

TEST_F(RendererTest, NestedContainersPaintDepthFirstInChildOrder) {
  auto root = std::make_shared<Sprite>();
  auto inner = std::make_shared<Sprite>();
  inner->set_x(10);
  root->addChild(solid(20, 20, 0xFFFF0000));            // red, 0..20
  inner->addChild(solid(20, 20, 0xFF00FF00));           // green, 10..30 (through inner)
  inner->addChild(solid(5, 5, 0xFF0000FF, 10, 0));      // blue over green, 20..25
  root->addChild(inner);
  root->addChild(solid(4, 4, 0xFFFFFF00, 12, 12));      // yellow after the whole inner subtree
  auto bd = renderToBitmap(*root, 40, 40, 0xFF000000);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 15, 10, 0xFF00FF00));   // inner paints over root's first child
  EXPECT_TRUE(pixelNear(*bd, 22, 2, 0xFF0000FF));    // second child of inner over its first
  EXPECT_TRUE(pixelNear(*bd, 13, 13, 0xFFFFFF00));   // later sibling over the nested container
  EXPECT_TRUE(pixelNear(*bd, 35, 35, 0xFF000000));   // background

  root->setChildIndex(inner, 0);  // now under the red square
  bd = renderToBitmap(*root, 40, 40, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 15, 10, 0xFFFF0000));
}

// A drawing that changes its parent's list: the frame draws the list as it was when the parent
// started (the child taken out still shows, held until drawn), the next frame the new list.
class ListChanger : public Shape {
 public:
  std::weak_ptr<DisplayObject> out;
  std::shared_ptr<DisplayObject> in;
  void render(platform::render::RenderSession& session) const override {
    Shape::render(session);
    auto parent = get_parent();
    if (!parent) return;
    if (auto o = out.lock()) parent->removeChild(o);
    if (in && !in->get_parent()) parent->addChild(in);
  }
};

TEST_F(RendererTest, AChildListChangedWhileDrawnShowsAsItWasUntilTheNextFrame) {
  auto root = std::make_shared<Sprite>();
  auto changer = std::make_shared<ListChanger>();
  root->addChild(changer);
  root->addChild(solid(10, 10, 0xFFFF0000));  // red, held by the list alone
  changer->out = root->getChildAt(1);
  changer->in = solid(10, 10, 0xFF00FF00, 10, 0);  // green, added while drawn
  auto bd = renderToBitmap(*root, 20, 10, 0xFF000000);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(changer->out.expired());  // drawn, then let go
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 15, 5, 0xFF000000));
  bd = renderToBitmap(*root, 20, 10, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFF000000));
  EXPECT_TRUE(pixelNear(*bd, 15, 5, 0xFF00FF00));
}

TEST_F(RendererTest, TransformsVisibilityAndMasksAsContent) {
  auto root = std::make_shared<Sprite>();
  auto holder = std::make_shared<Sprite>();
  holder->set_x(20);
  holder->set_y(10);
  holder->set_scaleX(2);
  holder->addChild(solid(5, 5, 0xFF00FF00));
  root->addChild(holder);
  auto hidden = solid(40, 40, 0xFFFF0000);
  hidden->set_visible(false);
  root->addChild(hidden);
  auto bd = renderToBitmap(*root, 40, 40, 0xFF000000);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 29, 14, 0xFF00FF00));  // x 20 + 2 × 5 − 1
  EXPECT_TRUE(pixelNear(*bd, 31, 14, 0xFF000000));
  EXPECT_TRUE(pixelNear(*bd, 2, 2, 0xFF000000));  // the invisible square is not drawn
}

struct ColorCase {
  const char* name;
  std::uint32_t source;
  ColorTransform parent;
  ColorTransform child;
  std::uint32_t expected;
};

TEST_F(RendererTest, ColourTransformsAreInheritedAndApplied) {
  const ColorCase cases[] = {
      {"red multiplier 0.5 tints", 0xFFFFFFFF, {}, {0.5, 1, 1, 1}, 0xFF80FFFF},
      {"nested multipliers multiply", 0xFFFFFFFF, {0.5, 1, 1, 1}, {0.5, 1, 1, 1}, 0xFF40FFFF},
      {"multiplier above 1", 0xFF404040, {}, {2, 3, 1, 1}, 0xFF80C040},
      {"negative multiplier with offset inverts", 0xFF40FF00, {}, {-1, -1, -1, 1, 255, 255, 255, 0}, 0xFFBF00FF},
      {"offsets add and clamp", 0xFF808080, {}, {1, 1, 1, 1, 100, -200, 0, 0}, 0xFFE40080},
      {"alpha multiplier over white", 0xFF0000FF, {}, {1, 1, 1, 0.5}, 0xFF7F7FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = std::make_shared<Sprite>();
    parent->set_colorTransform(c.parent);
    auto child = solid(10, 10, c.source);
    child->set_colorTransform(c.child);
    parent->addChild(child);
    auto bd = renderToBitmap(*parent, 10, 10, 0xFFFFFFFF);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, 5, 5, c.expected));
  }
}

TEST_F(RendererTest, AlphaIsInheritedAndBlends) {
  auto parent = std::make_shared<Sprite>();
  auto half = solid(10, 10, 0xFFFF0000);
  half->set_alpha(0.5);
  parent->addChild(half);
  auto bd = renderToBitmap(*parent, 10, 10, 0xFFFFFFFF);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF8080));
  parent->set_alpha(0.5);  // 0.25 in all
  bd = renderToBitmap(*parent, 10, 10, 0xFFFFFFFF);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFFBFBF));
  // A half-transparent picture keeps its partial alpha on a transparent target.
  auto loose = solid(4, 4, 0x80FF0000);
  bd = renderToBitmap(*loose, 4, 4, 0);
  EXPECT_TRUE(pixelNear(*bd, 1, 1, 0x80FF0000));
}

// Faded pictures without a colour transform take a program of their own: the same pixels as through one.
TEST_F(RendererTest, AFadedPictureLooksTheSameWithOrWithoutAColourTransform) {
  for (std::uint32_t argb : {0xFFFF0000u, 0x80336699u, 0x01FFFFFFu, 0xC0000000u}) {
    auto faded = solid(4, 4, argb);
    faded->set_alpha(0.6);
    auto plain = renderToBitmap(*faded, 4, 4, 0xFF204060);
    faded->set_alpha(1);
    ColorTransform ct;
    ct.alphaMultiplier = 0.6;
    faded->set_colorTransform(ct);
    auto transformed = renderToBitmap(*faded, 4, 4, 0xFF204060);
    ASSERT_TRUE(plain && transformed);
    EXPECT_TRUE(pixelNear(*plain, 2, 2, transformed->getPixel32(2, 2))) << std::hex << argb;
  }
}

// Opaque pictures are drawn without blending: one that stops being opaque, whole or in one texel of an
// area upload, blends again.
TEST_F(RendererTest, APictureThatTurnsPartlyClearShowsWhatIsUnderIt) {
  for (int side : {8, 100}) {
    SCOPED_TRACE(side);
    auto root = std::make_shared<Sprite>();
    root->addChild(solid(side, side, 0xFFFF0000));
    auto top = solid(side, side, 0xFF0000FF);
    root->addChild(top);
    auto bd = renderToBitmap(*root, side, side, 0xFF000000);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, side - 3, 2, 0xFF0000FF));
    top->get_bitmapData()->setPixel32(side - 3, 2, 0x00000000);
    top->get_bitmapData()->setPixel32(1, side - 2, 0x800000FF);
    bd = renderToBitmap(*root, side, side, 0xFF000000);
    EXPECT_TRUE(pixelNear(*bd, side - 3, 2, 0xFFFF0000));
    EXPECT_TRUE(pixelNear(*bd, 1, side - 2, 0xFF7F0080));
    EXPECT_TRUE(pixelNear(*bd, 4, 4, 0xFF0000FF));
    // Faded, or through a colour transform that takes alpha away, an opaque picture blends too.
    top->get_bitmapData()->fillRect(top->get_bitmapData()->get_rect(), 0xFF0000FF);
    top->set_alpha(0.5);
    bd = renderToBitmap(*root, side, side, 0xFF000000);
    EXPECT_TRUE(pixelNear(*bd, 4, 4, 0xFF7F0080));
    top->set_alpha(1);
    ColorTransform ct;
    ct.alphaOffset = -128;
    top->set_colorTransform(ct);
    bd = renderToBitmap(*root, side, side, 0xFF000000);
    EXPECT_TRUE(pixelNear(*bd, 4, 4, 0xFF7F0080));
  }
}

struct BlendCase {
  BlendMode mode;
  std::uint32_t expected;   // 0x404040 drawn over 0x808080
  std::uint32_t uncovered = 0xFF808080;  // where the source is transparent
};

TEST_F(RendererTest, BlendModesCombineWithWhatIsUnder) {
  const BlendCase cases[] = {
      {BlendMode::NORMAL, 0xFF404040},   {BlendMode::ADD, 0xFFC0C0C0},     {BlendMode::SUBTRACT, 0xFF404040},
      {BlendMode::MULTIPLY, 0xFF202020}, {BlendMode::SCREEN, 0xFFA0A0A0},  {BlendMode::LIGHTEN, 0xFF808080},
      {BlendMode::DARKEN, 0xFF404040},   {BlendMode::INVERT, 0xFF7F7F7F},  {BlendMode::LAYER, 0xFF404040},
      {BlendMode::ERASE, 0x00000000},
      {BlendMode::ALPHA, 0xFF808080, 0x00000000},  // the source's alpha becomes the ground's
      {BlendMode::DIFFERENCE, 0xFF404040}, {BlendMode::OVERLAY, 0xFF414141}, {BlendMode::HARDLIGHT, 0xFF404040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(blendModeName(c.mode));
    auto root = std::make_shared<Sprite>();
    root->addChild(solid(20, 20, 0xFF808080));
    // The source covers the left half only: its transparent right half must leave the ground as it is.
    auto src = std::make_shared<BitmapData>(20, 20, true, 0);
    src->fillRect({0, 0, 10, 20}, 0xFF404040);
    auto top = std::make_shared<Bitmap>(src);
    top->set_blendMode(c.mode);
    root->addChild(top);
    auto bd = renderToBitmap(*root, 20, 20, 0xFF808080);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, 5, 5, c.expected, 3));
    EXPECT_TRUE(pixelNear(*bd, 15, 5, c.uncovered, 1));
  }
}

TEST_F(RendererTest, SubtractDarkensAndAddBrightensTheStage) {
  auto stage = Stage::create(16, 16);
  stage->set_color(0x808080);
  auto add = solid(8, 16, 0xFF303030);
  add->set_blendMode(BlendMode::ADD);
  auto sub = solid(8, 16, 0xFF303030, 8);
  sub->set_blendMode(BlendMode::SUBTRACT);
  stage->addChild(add);
  stage->addChild(sub);
  auto shot = rendertest::renderer()->screenshot(*stage);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(pixelNear(*shot, 2, 2, 0xFFB0B0B0));
  EXPECT_TRUE(pixelNear(*shot, 12, 2, 0xFF505050));
}

TEST_F(RendererTest, RectangularMaskAndScrollRectClipByScissor) {
  // A Shape mask made of one rectangle; its drawing is not needed for the scissor.
  auto root = std::make_shared<Sprite>();
  auto content = solid(40, 40, 0xFFFF0000);
  auto mask = std::make_shared<Shape>();
  mask->get_graphics().beginFill(0x000000);
  mask->get_graphics().drawRect(10, 10, 10, 10);
  mask->set_x(5);
  root->addChild(content);
  root->addChild(mask);
  content->set_mask(mask);
  auto bd = renderToBitmap(*root, 40, 40, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 16, 12, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 24, 19, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 14, 12, 0xFFFFFFFF));  // left of the moved mask
  EXPECT_TRUE(pixelNear(*bd, 26, 12, 0xFFFFFFFF));
  EXPECT_TRUE(pixelNear(*bd, 16, 21, 0xFFFFFFFF));

  // scrollRect: a 40 × 40 picture, left half red, right half blue, seen through a 10 × 10 window
  // that starts at x 15 of the content and sits at (20, 20).
  auto pic = std::make_shared<BitmapData>(40, 40, true, 0xFFFF0000);
  pic->fillRect({20, 0, 20, 40}, 0xFF0000FF);
  auto scrolled = std::make_shared<Bitmap>(pic);
  scrolled->set_x(20);
  scrolled->set_y(20);
  scrolled->set_scrollRect(Rectangle(15, 0, 10, 10));
  bd = renderToBitmap(*scrolled, 40, 40, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 22, 25, 0xFFFF0000));  // content x 17
  EXPECT_TRUE(pixelNear(*bd, 27, 25, 0xFF0000FF));  // content x 22
  EXPECT_TRUE(pixelNear(*bd, 19, 25, 0xFFFFFFFF));
  EXPECT_TRUE(pixelNear(*bd, 31, 25, 0xFFFFFFFF));
  EXPECT_TRUE(pixelNear(*bd, 25, 31, 0xFFFFFFFF));
}

TEST_F(RendererTest, RotatedMaskClipsByStencil) {
  auto root = std::make_shared<Sprite>();
  auto content = solid(60, 60, 0xFFFF0000);
  // A 20 × 20 square turned 45° about its centre at (30, 30): a diamond.
  auto mask = solid(20, 20, 0xFF000000);
  Matrix m(1, 0, 0, 1, -10, -10);
  m.rotate(M_PI / 4);
  m.translate(30, 30);
  mask->set_matrix(m);
  root->addChild(content);
  root->addChild(mask);
  content->set_mask(mask);
  auto bd = renderToBitmap(*root, 60, 60, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 30, 30, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 30, 17, 0xFFFF0000));  // near the top tip (30, 15.9)
  EXPECT_TRUE(pixelNear(*bd, 22, 22, 0xFFFFFFFF));  // inside the bounding box, outside the diamond
  EXPECT_TRUE(pixelNear(*bd, 38, 38, 0xFFFFFFFF));
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFFFFFF));

  // Nested stencils: a second rotated mask inside the first one leaves only the overlap.
  auto inner = std::make_shared<Sprite>();
  auto innerContent = solid(60, 60, 0xFF00FF00);
  auto innerMask = solid(20, 20, 0xFF000000);
  Matrix m2 = m;
  m2.translate(10, 0);
  innerMask->set_matrix(m2);
  inner->addChild(innerContent);
  inner->addChild(innerMask);
  innerContent->set_mask(innerMask);
  root->addChild(inner);
  inner->set_mask(nullptr);
  content->set_mask(nullptr);
  inner->set_mask(mask);
  bd = renderToBitmap(*root, 60, 60, 0xFFFFFFFF);
  EXPECT_TRUE(pixelNear(*bd, 35, 30, 0xFF00FF00));  // in both diamonds
  EXPECT_TRUE(pixelNear(*bd, 25, 30, 0xFFFF0000));  // only in the outer: red content shows
  EXPECT_TRUE(pixelNear(*bd, 45, 30, 0xFFFF0000));  // only in the inner: clipped by the outer
}

TEST_F(RendererTest, BitmapDataDrawOfASpriteThroughAMatrix) {
  auto sprite = std::make_shared<Sprite>();
  sprite->set_x(100);  // the source's own transform is replaced by the matrix
  sprite->set_alpha(0.1);
  sprite->addChild(solid(5, 5, 0xFF0000FF));
  sprite->addChild(solid(5, 5, 0xFF00FF00, 5, 0));
  BitmapData target(30, 30, true, 0xFFFF0000);
  ASSERT_TRUE(platform::render::Renderer::renderToBitmap(target, *sprite, Matrix(2, 0, 0, 2, 4, 6)));
  EXPECT_TRUE(pixelNear(target, 4, 6, 0xFF0000FF, 0));
  EXPECT_TRUE(pixelNear(target, 13, 15, 0xFF0000FF, 0));
  EXPECT_TRUE(pixelNear(target, 14, 6, 0xFF00FF00, 0));
  EXPECT_TRUE(pixelNear(target, 23, 15, 0xFF00FF00, 0));
  EXPECT_TRUE(pixelNear(target, 24, 6, 0xFFFF0000, 0));  // old pixels stay
  EXPECT_TRUE(pixelNear(target, 3, 6, 0xFFFF0000, 0));

  // Colour transform, clip rectangle and blend mode of the call.
  BitmapData second(30, 30, true, 0xFF808080);
  ColorTransform ct(1, 1, 0, 1);
  Rectangle clip(0, 0, 18, 30);
  ASSERT_TRUE(platform::render::Renderer::renderToBitmap(second, *sprite, Matrix(2, 0, 0, 2, 4, 6), &ct,
                                                         BlendMode::ADD, &clip));
  EXPECT_TRUE(pixelNear(second, 6, 8, 0xFF808080));   // blue with its blue taken away adds nothing
  EXPECT_TRUE(pixelNear(second, 15, 8, 0xFF80FF80));  // green adds
  EXPECT_TRUE(pixelNear(second, 20, 8, 0xFF808080));  // outside the clip
}

TEST_F(RendererTest, BitmapDataDrawGoesThroughTheRendererOnceInstalled) {
  auto previous = platform::render::Renderer::installBitmapDrawer();
  // A masked child: only the renderer clips it.
  auto sprite = std::make_shared<Sprite>();
  auto content = solid(10, 10, 0xFF0000FF);
  auto mask = std::make_shared<Shape>();
  mask->get_graphics().beginFill(0);
  mask->get_graphics().drawRect(0, 0, 5, 10);
  sprite->addChild(content);
  sprite->addChild(mask);
  content->set_mask(mask);
  auto target = std::make_shared<BitmapData>(20, 10, true, 0x80402010);
  target->setPixel32(19, 9, 0x03FEFDFC);  // a faint pixel that a premultiplied round trip would change
  target->draw(sprite, Matrix(1, 0, 0, 1, 2, 0));
  BitmapData::setDisplayObjectDrawer(std::move(previous));
  EXPECT_EQ(target->getPixel32(3, 5), 0xFF0000FFu);
  EXPECT_EQ(target->getPixel32(9, 5), 0x80402010u);  // masked away: untouched
  EXPECT_EQ(target->getPixel32(19, 9), 0x03FEFDFCu);
}

TEST_F(RendererTest, DrawIntoADisposedPictureIsTracedAndSkipped) {
  platform::system::TraceCapture cap;
  BitmapData target(4, 4);
  target.dispose();
  auto sprite = std::make_shared<Sprite>();
  EXPECT_FALSE(platform::render::Renderer::renderToBitmap(target, *sprite));
  EXPECT_TRUE(cap.contains("cannot draw into an empty or disposed picture"));
}

TEST_F(RendererTest, QuadsFromOneTextureAreOneBatch) {
  auto shared = solidData(2, 2, 0xFF00FF00);
  auto root = std::make_shared<Sprite>();
  for (int i = 0; i < 10000; ++i) {
    auto b = std::make_shared<Bitmap>(shared);
    b->set_x(i % 100);
    b->set_y(i / 100);
    b->set_alpha(0.5 + (i % 2) * 0.5);  // per-draw colour and alpha do not split batches
    root->addChild(b);
  }
  auto bd = renderToBitmap(*root, 100, 100);
  ASSERT_TRUE(bd);
  EXPECT_EQ(rendertest::renderer()->lastStats().drawCalls, 1);
  EXPECT_EQ(rendertest::renderer()->lastStats().quads, 10000);

  // A new batch where the texture or the blend mode changes, and only there.
  auto other = solidData(2, 2, 0xFFFF0000);
  auto mixed = std::make_shared<Sprite>();
  for (int i = 0; i < 6; ++i) mixed->addChild(std::make_shared<Bitmap>(i < 3 ? shared : other));
  auto added = std::make_shared<Bitmap>(other);
  added->set_blendMode(BlendMode::ADD);
  mixed->addChild(added);
  renderToBitmap(*mixed, 4, 4);
  EXPECT_EQ(rendertest::renderer()->lastStats().drawCalls, 3);
}

TEST_F(RendererTest, QuadsUnderDifferentClipRectanglesShareABatchAndKeepTheScissorsPixels) {
  // Four windows onto one 20 × 20 picture (left half red, right half blue), each clipped to 10 × 10 from its
  // own x in the picture; the third is flipped and scaled by two. Then an unclipped quad, which no clip may cut.
  auto pic = std::make_shared<BitmapData>(20, 20, true, 0xFFFF0000);
  pic->fillRect({10, 0, 10, 20}, 0xFF0000FF);
  auto root = std::make_shared<Sprite>();
  for (int i = 0; i < 4; ++i) {
    auto window = std::make_shared<Sprite>();
    window->set_x(i * 12);
    window->set_scrollRect(Rectangle(i * 3, 0, 10, 10));
    auto b = std::make_shared<Bitmap>(pic);
    if (i == 2) b->set_matrix(Matrix(-2, 0, 0, 2, 20, 0));
    window->addChild(b);
    root->addChild(window);
  }
  root->addChild(std::make_shared<Bitmap>(pic))->set_y(12);
  auto bd = renderToBitmap(*root, 48, 32, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_EQ(rendertest::renderer()->lastStats().drawCalls, 1);
  // Window i shows picture x from 3i at stage x 12i, ten pixels wide; the flipped one reads picture x
  // (20 − c) / 2 for its content x c from 6 to 16, all red.
  struct Probe {
    int x, y;
    std::uint32_t argb;
  };
  for (const Probe p : {Probe{0, 5, 0xFFFF0000}, Probe{9, 5, 0xFFFF0000}, Probe{10, 5, 0xFFFFFFFF},
                        Probe{18, 5, 0xFFFF0000}, Probe{19, 5, 0xFF0000FF}, Probe{21, 9, 0xFF0000FF},
                        Probe{22, 5, 0xFFFFFFFF}, Probe{23, 5, 0xFFFFFFFF}, Probe{24, 5, 0xFFFF0000},
                        Probe{33, 9, 0xFFFF0000}, Probe{34, 5, 0xFFFFFFFF}, Probe{36, 5, 0xFFFF0000},
                        Probe{37, 5, 0xFF0000FF}, Probe{45, 5, 0xFF0000FF}, Probe{47, 5, 0xFFFFFFFF},
                        Probe{18, 10, 0xFFFFFFFF}, Probe{18, 11, 0xFFFFFFFF}})
    EXPECT_TRUE(pixelNear(*bd, p.x, p.y, p.argb, 0)) << p.x << ", " << p.y;
  EXPECT_TRUE(pixelNear(*bd, 19, 25, 0xFF0000FF, 0));  // the unclipped quad keeps its right half
}

TEST_F(RendererTest, ATurnedQuadUnderAClipRectangleIsCutByTheScissor) {
  auto window = std::make_shared<Sprite>();
  window->set_scrollRect(Rectangle(0, 0, 10, 10));
  auto b = solid(30, 30, 0xFFFF0000);
  Matrix m;
  m.rotate(M_PI / 8);
  b->set_matrix(m);
  window->addChild(b);
  auto root = std::make_shared<Sprite>();
  root->addChild(window);
  root->addChild(solid(4, 4, 0xFF00FF00, 20, 20));  // after the clip: not cut
  auto bd = renderToBitmap(*root, 30, 30, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF0000, 0));
  EXPECT_TRUE(pixelNear(*bd, 12, 5, 0xFFFFFFFF, 0));
  EXPECT_TRUE(pixelNear(*bd, 5, 12, 0xFFFFFFFF, 0));
  EXPECT_TRUE(pixelNear(*bd, 22, 22, 0xFF00FF00, 0));
}

TEST_F(RendererTest, ChangedPixelsAreUploadedAgain) {
  auto data = solidData(4, 4, 0xFF0000FF);
  auto bitmap = std::make_shared<Bitmap>(data);
  auto bd = renderToBitmap(*bitmap, 4, 4);
  EXPECT_TRUE(pixelNear(*bd, 1, 1, 0xFF0000FF, 0));
  renderToBitmap(*bitmap, 4, 4);
  EXPECT_EQ(rendertest::renderer()->lastStats().textureUploads, 0);  // unchanged: the texture is reused
  data->setPixel32(1, 1, 0xFFFFFF00);
  bd = renderToBitmap(*bitmap, 4, 4);
  EXPECT_TRUE(pixelNear(*bd, 1, 1, 0xFFFFFF00, 0));
  EXPECT_TRUE(pixelNear(*bd, 2, 2, 0xFF0000FF, 0));
}

TEST_F(RendererTest, CacheAsBitmapReusesItsPictureUntilTheSubtreeChanges) {
  auto root = std::make_shared<Sprite>();
  auto cached = std::make_shared<Sprite>();
  auto data = solidData(10, 10, 0xFF00FF00);
  cached->addChild(std::make_shared<Bitmap>(data));
  cached->set_cacheAsBitmap(true);
  root->addChild(cached);
  auto bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFF00FF00));
  EXPECT_EQ(rendertest::renderer()->lastStats().offscreenTargets, 1);

  cached->set_x(15);  // moving it keeps the picture
  bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_EQ(rendertest::renderer()->lastStats().offscreenTargets, 0);
  EXPECT_TRUE(pixelNear(*bd, 20, 5, 0xFF00FF00));
  EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFF000000));

  data->fillRect({0, 0, 10, 10}, 0xFF0000FF);  // pixels change without telling the display list
  bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 20, 5, 0xFF0000FF));
  cached->addChild(solid(2, 2, 0xFFFFFFFF));  // so does a new child
  bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 15, 0, 0xFFFFFFFF));
}

TEST_F(RendererTest, ACachedPictureFollowsAMaskThatStandsOutsideIt) {
  auto root = std::make_shared<Sprite>();
  auto cached = std::make_shared<Sprite>();
  auto inner = solid(20, 20, 0xFFFF0000);
  cached->addChild(inner);
  cached->set_cacheAsBitmap(true);
  auto mask = std::make_shared<Shape>();
  mask->get_graphics().beginFill(0xFFFFFF);
  mask->get_graphics().drawRoundRect(0, 0, 10, 20, 4);  // not a plain rectangle: drawn into the stencil
  root->addChild(cached);
  root->addChild(mask);
  inner->set_mask(mask);
  auto bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 5, 10, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 15, 10, 0xFF000000));
  renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_EQ(rendertest::renderer()->lastStats().picturesReused, 1);

  mask->set_x(10);  // nothing in the cached subtree changed, but what shows of it did
  bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 5, 10, 0xFF000000));
  EXPECT_TRUE(pixelNear(*bd, 15, 10, 0xFFFF0000));
  mask->get_graphics().clear();  // nor does its drawing
  mask->get_graphics().beginFill(0xFFFFFF);
  mask->get_graphics().drawRoundRect(0, 0, 4, 20, 2);
  bd = renderToBitmap(*root, 30, 30, 0xFF000000);
  EXPECT_TRUE(pixelNear(*bd, 11, 10, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 16, 10, 0xFF000000));
}

TEST_F(RendererTest, GraphicsAreRasterisedOnceAndAgainWhenTheyChange) {
  auto shape = std::make_shared<Shape>();
  shape->get_graphics().beginFill(0xFF0000);
  shape->get_graphics().drawRoundRect(0, 0, 10, 10, 2);  // a plain rectangle would be drawn as a quad
  shape->set_x(5);
  shape->set_y(5);
  shape->set_scaleX(2);
  shape->set_rotation(90);  // x' = -2y... : covers x 5 - 10 … 5, y 5 … 25
  auto bd = renderToBitmap(*shape, 30, 30, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 0, 20, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 8, 10, 0xFFFFFFFF));
  EXPECT_TRUE(pixelNear(*bd, 2, 27, 0xFFFFFFFF));
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);
  renderToBitmap(*shape, 30, 30);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 0);

  shape->get_graphics().clear();
  shape->get_graphics().beginFill(0x0000FF);
  shape->get_graphics().drawRoundRect(0, 0, 10, 10, 2);
  bd = renderToBitmap(*shape, 30, 30, 0xFFFFFFFF);
  EXPECT_TRUE(pixelNear(*bd, 0, 20, 0xFF0000FF));
}

TEST_F(RendererTest, SolidRectanglesAreQuadsThatLookRasterised) {
  // Each drawing through the quads, against the same drawing rasterised into a picture.
  struct Case {
    const char* name;
    Matrix placement;
    void (*draw)(Graphics&);
  };
  const Case cases[] = {
      {"fractional edges", Matrix(1, 0, 0, 1, 2.5, 1.25),
       [](Graphics& g) {
         g.beginFill(0xFF0000);
         g.drawRect(0, 0, 4, 4.5);
       }},
      {"thinner than a pixel, negative size", Matrix(1, 0, 0, 1, 3.2, 2.6),
       [](Graphics& g) {
         g.beginFill(0x00FF00);
         g.drawRect(0.5, 9, -0.4, -8);
       }},
      {"scaled and flipped, two fills over each other", Matrix(-2.5, 0, 0, 1.5, 22.3, 0.7),
       [](Graphics& g) {
         g.beginFill(0x0000FF, 0.6);
         g.drawRect(0, 0, 6, 6);
         g.drawRect(1.3, 7, 2, 2);
         g.endFill();
         g.beginFill(0xFFFF00, 0.5);
         g.drawRect(2, 2, 6, 6);
       }},
      {"turned a quarter", Matrix(0, 1.5, -1, 0, 15.5, 2.25),
       [](Graphics& g) {
         g.lineStyle();  // no line
         g.beginFill(0x8040C0);
         g.drawRect(1, 1, 7, 5);
         g.endFill();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = std::make_shared<Shape>();
    c.draw(shape->get_graphics());
    shape->set_matrix(c.placement);
    auto quads = renderToBitmap(*shape, 24, 16, 0xFFFFFFFF);
    ASSERT_TRUE(quads);
    EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 0);
    BitmapData raster(24, 16, true, 0xFFFFFFFF);
    platform::render::GraphicsRasterizer::rasterizeInto(raster, shape->get_graphics(), c.placement, true);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_TRUE(pixelNear(*quads, x, y, raster.getPixel32(x, y), 3));
  }
}

TEST_F(RendererTest, OnlyPlainRectangleFillsBecomeQuads) {
  std::vector<platform::render::SolidRect> rects;
  auto solid = [&rects](void (*draw)(Graphics&)) {
    Graphics g;
    draw(g);
    return platform::render::GraphicsRasterizer::solidRectangles(g, rects);
  };
  EXPECT_TRUE(solid([](Graphics& g) {
    g.beginFill(0x123456, 0.5);
    g.drawRect(0, 0, 10, 10);
    g.drawRect(10, 0, 5, 5);  // touching, not overlapping
    g.endFill();
    g.drawRect(0, 0, 3, 3);   // outside a fill: draws nothing
    g.beginFill(0, 0);
    g.drawRect(0, 0, 3, 3);   // transparent: draws nothing
    g.beginFill(0xABCDEF);
    g.moveTo(4, 4);
    g.drawRect(2, 2, 10, 10); // another fill may cover the first
  }));
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].color, 0x123456u);
  EXPECT_DOUBLE_EQ(rects[0].alpha, 0.5);
  EXPECT_EQ(rects[2].rect, Rectangle(2, 2, 10, 10));

  EXPECT_FALSE(solid([](Graphics& g) {  // the even-odd rule would cut a hole
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 10, 10);
    g.drawRect(5, 5, 10, 10);
  }));
  EXPECT_FALSE(solid([](Graphics& g) {
    g.lineStyle(1, 0);
    g.drawRect(0, 0, 10, 10);
  }));
  EXPECT_FALSE(solid([](Graphics& g) {
    g.beginGradientFill(GradientType::LINEAR, {0, 0xFFFFFF}, {1, 1}, {0, 255});
    g.drawRect(0, 0, 10, 10);
  }));
  EXPECT_FALSE(solid([](Graphics& g) {
    g.beginFill(0xFF0000);
    g.lineTo(10, 0);
    g.lineTo(0, 10);
  }));
}

TEST_F(RendererTest, APictureLargerThanTheTargetKeepsTheVisiblePart) {
  // A disc far larger than the target, zoomed in (12000 pixels across, past the largest picture made):
  // only what shows, and a margin, is rasterised.
  auto shape = std::make_shared<Shape>();
  shape->get_graphics().beginFill(0x00FF00);
  shape->get_graphics().drawCircle(0, 0, 1500);
  shape->set_scaleX(4);
  shape->set_scaleY(4);
  shape->set_x(50);
  shape->set_y(40);
  auto bd = renderToBitmap(*shape, 100, 80, 0xFF000000);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 0, 0, 0xFF00FF00));
  EXPECT_TRUE(pixelNear(*bd, 99, 79, 0xFF00FF00));
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);

  shape->set_x(45);  // still inside the margin: the picture is kept
  renderToBitmap(*shape, 100, 80, 0xFF000000);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 0);

  shape->set_x(-5950);  // the right edge comes into view: rasterised again around it
  bd = renderToBitmap(*shape, 100, 80, 0xFF000000);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);
  EXPECT_TRUE(pixelNear(*bd, 40, 40, 0xFF00FF00));
  EXPECT_TRUE(pixelNear(*bd, 60, 40, 0xFF000000));
}

TEST_F(RendererTest, StrokesDrawnWithoutSmoothingKeepExactColours) {
  // A hit map: strokes in id colours drawn small into a green picture, read back as ids.
  auto sprite = std::make_shared<Sprite>();
  auto& g = sprite->get_graphics();
  g.lineStyle(18, 0x0A1B2C, 1, true);
  g.moveTo(10, 50);
  g.curveTo(120, -20, 240, 60);
  g.lineStyle(18, 0x3D4E5F, 1, true);
  g.moveTo(20, 120);
  g.lineTo(280, 100);
  g.lineStyle();
  BitmapData map(60, 30, true, 0xFF00FF00);
  ASSERT_TRUE(platform::render::Renderer::renderToBitmap(map, *sprite, Matrix(0.2, 0, 0, 0.2, 0, 0)));
  int ids = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t p = map.getPixel32(x, y);
      ASSERT_TRUE(p == 0xFF00FF00u || p == 0xFF0A1B2Cu || p == 0xFF3D4E5Fu) << rendertest::hex(p) << " at " << x
                                                                           << ", " << y;
      if (p != 0xFF00FF00u) ++ids;
    }
  EXPECT_GT(ids, 100);
  EXPECT_EQ(map.getPixel32(30, 22), 0xFF3D4E5Fu);
}

// A filter stand-in: draws the object off screen, then composites it with its red removed.
class DropRedFilter : public platform::render::FilterHandler {
 public:
  void drawFiltered(platform::render::RenderSession& s, const DisplayObject& object) override {
    Rectangle b = object.getBounds(&object);
    s.beginOffscreen(static_cast<int>(b.width), static_cast<int>(b.height));
    s.renderContent(object, Matrix(1, 0, 0, 1, -b.x, -b.y));
    auto tex = s.endOffscreen();
    auto style = s.style();
    style.colorTransform.concat(ColorTransform(0, 1, 1, 1));
    Matrix place(1, 0, 0, 1, b.x, b.y);
    place.concat(s.matrix());
    s.drawQuad(tex, {0, 0, b.width, b.height}, place, style);
    ++calls;
  }
  int calls = 0;
};

class DummyFilter : public BitmapFilter {
 public:
  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<DummyFilter>(); }
};

TEST_F(RendererTest, FilterHandlerDrawsThroughNestedOffscreenTargets) {
  auto previous = platform::render::RenderSession::filterHandler();
  auto handler = std::make_shared<DropRedFilter>();
  platform::render::RenderSession::setFilterHandler(handler);
  auto outer = std::make_shared<Sprite>();
  outer->set_x(5);
  auto inner = std::make_shared<Sprite>();
  inner->addChild(solid(10, 10, 0xFFFFFF00));  // yellow
  outer->addChild(inner);
  outer->addChild(solid(10, 10, 0xFFFF00FF, 10, 0));  // magenta
  inner->set_filters({std::make_shared<DummyFilter>()});
  outer->set_filters({std::make_shared<DummyFilter>()});
  auto bd = renderToBitmap(*outer, 30, 10, 0xFF000000);
  platform::render::RenderSession::setFilterHandler(previous);
  ASSERT_TRUE(bd);
  EXPECT_EQ(handler->calls, 2);
  EXPECT_TRUE(pixelNear(*bd, 8, 5, 0xFF00FF00));   // yellow without red
  EXPECT_TRUE(pixelNear(*bd, 18, 5, 0xFF0000FF));  // magenta without red
  EXPECT_TRUE(pixelNear(*bd, 2, 5, 0xFF000000));
}

TEST_F(RendererTest, StageScreenshotShowsTheStageColourAndContent) {
  auto stage = Stage::create(32, 16);
  stage->set_color(0x336699);
  stage->addChild(solid(4, 4, 0xFFFFFFFF, 28, 12));
  auto shot = rendertest::renderer()->screenshot(*stage);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->get_width(), 32);
  EXPECT_TRUE(pixelNear(*shot, 0, 0, 0xFF336699, 0));
  EXPECT_TRUE(pixelNear(*shot, 31, 15, 0xFFFFFFFF, 0));  // bottom right: rows are not flipped
}

}  // namespace

namespace {
// A 128 × 96 picture, clear but for a few texels (one at an edge of the picture, one where squares meet)
// and a ring around its border, as a selection or a frame leaves.
std::shared_ptr<BitmapData> sparsePicture() {
  auto bd = std::make_shared<BitmapData>(128, 96, true, 0);
  bd->setPixel32(40, 70, 0xFFFF0000);
  bd->setPixel32(127, 0, 0x80FFFF00);
  bd->setPixel32(63, 31, 0xFF00FF00);
  bd->setPixel32(64, 32, 0xFF0000FF);
  return bd;
}
}  // namespace

TEST_F(RendererTest, ClearTexelsOfALargePictureAreSkippedWithTheSamePixels) {
  struct Case {
    const char* what;
    Matrix place;
    bool smoothing;
  };
  const Case cases[] = {
      {"in place", Matrix(1, 0, 0, 1, 3, 2), false},
      {"zoomed", Matrix(2, 0, 0, 2, -20, -10), false},
      {"smoothed at a fractional scale and place", Matrix(1.37, 0, 0, 0.81, 2.3, 5.6), true},
      {"turned", Matrix(0.9, 0.4, -0.4, 0.9, 30, -8), true},
  };
  auto picture = sparsePicture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Over black, adding draws what the normal mode does, but always the whole quad.
    auto bitmap = std::make_shared<Bitmap>(picture, PixelSnapping::NEVER, c.smoothing);
    bitmap->set_matrix(c.place);
    bitmap->set_blendMode(BlendMode::ADD);
    auto whole = renderToBitmap(*bitmap, 160, 120, 0xFF000000);
    const int wholeQuads = rendertest::renderer()->lastStats().quads;
    bitmap->set_blendMode(BlendMode::NORMAL);
    auto skipped = renderToBitmap(*bitmap, 160, 120, 0xFF000000);
    ASSERT_TRUE(whole && skipped);
    EXPECT_EQ(whole->pixels(), skipped->pixels());
    EXPECT_GT(rendertest::renderer()->lastStats().quads, wholeQuads);  // a quad per part…
  }
  // … and none at all for a picture with nothing in it.
  auto empty = std::make_shared<Bitmap>(std::make_shared<BitmapData>(128, 96, true, 0));
  renderToBitmap(*empty, 160, 120, 0xFF000000);
  EXPECT_EQ(rendertest::renderer()->lastStats().quads, 0);
}

TEST_F(RendererTest, PartsOfAnOutlineCoverItsBorderOnly) {
  auto frame = std::make_shared<BitmapData>(256, 200, true, 0);
  for (int x = 0; x < 256; ++x) {
    frame->setPixel32(x, 0, 0xFFFFFFFF);
    frame->setPixel32(x, 199, 0xFFFFFFFF);
  }
  for (int y = 0; y < 200; ++y) {
    frame->setPixel32(0, y, 0xFFFFFFFF);
    frame->setPixel32(255, y, 0xFFFFFFFF);
  }
  auto texture = platform::render::Texture::fromBitmapData(*frame);
  ASSERT_TRUE(texture->partsKnown());
  long area = 0;
  for (const auto& p : texture->parts()) area += long(p.width) * p.height;
  EXPECT_LE(texture->parts().size(), 4u);  // the rows at the top and bottom, the columns at the sides
  EXPECT_LT(area, 256L * 200 / 2);
  frame->fillRect(frame->get_rect(), 0xFF000000);  // full: one part, the whole picture
  texture->upload(*frame);
  EXPECT_TRUE(texture->partsKnown());
  EXPECT_EQ(texture->parts().size(), 1u);
}
