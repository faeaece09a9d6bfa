/*
 * Renders small display trees through the OpenGL renderer and checks single pixels of the result
 * against ARGB colours. Most tests build sprites from solid blocks, attach filters or shaders, and
 * pass the tree to draw(), which renders it once into a fresh bitmap. The tests on
 * KeptFilterRender instead render one long-lived tree frame after frame, and read the renderer's
 * statistics to tell a reused picture from one filtered again. Those statistics describe the last
 * render, so they have to be read before the next one starts. The clone test at FilterObjects
 * needs no renderer at all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "render/filters/ShaderTexts.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/BlurFilter.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Shader.hpp"
#include "platform/display/ShaderFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::display;
using platform::geom::ColorTransform;
using platform::render::Renderer;

namespace {

// Colours are 0xAARRGGBB with alpha in the top byte, the layout getPixel32 is compared with. NONE
// is a fully transparent pixel and also the background of the frames, so a pixel that nothing has
// touched reads exactly 0.
constexpr std::uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00, CYAN = 0xFF00FFFF,
                        YELLOW = 0xFFFFFF00, WHITE = 0xFFFFFFFF, NONE = 0;

const std::string kOwnFragmentHeader = kOwnFragmentBase + "uniform float uTime;\n";

// Multiplying by c.a keeps the output premultiplied and leaves empty pixels empty: opaque red (1,
// 0, 0, 1) becomes (0, 1, 1, 1), cyan, while (0, 0, 0, 0) stays all zero. Without the factor a
// transparent pixel would come out with full colour channels and no alpha.
std::shared_ptr<Shader> invertShader() {
  return std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + R"(
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  gl_FragColor = vec4((1.0 - c.r) * c.a, (1.0 - c.g) * c.a, (1.0 - c.b) * c.a, c.a);
}
)");
}

// Red and blue change places.
std::shared_ptr<Shader> swapShader() {
  return std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + R"(
void main(void) {
  gl_FragColor = texture2D(bitmap, openfl_TextureCoordv).bgra;
}
)");
}

// Paints the picture's shape in the colour of its "tint" input.
std::shared_ptr<Shader> tintShader(const std::vector<double>& tint) {
  // The tint is scaled by the sampled alpha, so pixels outside the shape stay zero in all four
  // channels, whatever the tint's own alpha is.
  auto shader = std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + R"(
uniform vec4 tint;
void main(void) {
  gl_FragColor = tint * texture2D(bitmap, openfl_TextureCoordv).a;
}
)");
  // The value is stored in the shader's data and not in the program text. A caller that holds the
  // shader can write "tint" again later and change the next frame without touching a filter or the
  // display list, which the tests on kept pictures rely on.
  shader->get_data().getFloat("tint")->set_value(tint);
  return shader;
}

// Each block gets a BitmapData of its own, so painting into one leaves the others as they are. A
// block at x with width w covers the columns x to x + w - 1: x = 4 and w = 8 gives 4 … 11. The
// pixels read by the tests are chosen from these ranges.
std::shared_ptr<Bitmap> block(std::uint32_t colour, double x, double y, int w, int h) {
  auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, colour));
  b->set_x(x);
  b->set_y(y);
  return b;
}

std::string hex(std::uint32_t c) {
  std::ostringstream s;
  s << std::hex << "0x" << c;
  return s.str();
}

// Every channel within `tolerance`.
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    // The channels are widened to int before the subtraction, as an unsigned difference would wrap
    // when the actual value is the smaller one. Shifts 0, 8, 16 and 24 pick blue, green, red and
    // alpha, so a wrong alpha fails just as a wrong colour does.
    int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << hex(actual) << " is not " << hex(expected);
    }
  }
  return ::testing::AssertionSuccess();
}

int alphaOf(std::uint32_t c) { return int(c >> 24); }

// Fixture for tests that need the renderer. It holds a plain pointer that it neither creates nor
// deletes.
class FilterRender : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_ = Renderer::current();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use renderer_
    // without a null check of their own.
    ASSERT_NE(renderer_, nullptr) << "no headless OpenGL (EGL surfaceless, Mesa llvmpipe) on this machine";
  }
  // Wraps the root in a new holder and renders that, so the filters on the root itself are applied
  // as those of a child. If the render gives nothing, the failure is recorded and a blank bitmap
  // comes back, which lets the caller's getPixel32 calls go on without a null pointer.
  std::shared_ptr<BitmapData> draw(const std::shared_ptr<DisplayObject>& root, int w = 32, int h = 32) {
    auto holder = std::make_shared<Sprite>();
    holder->addChild(root);
    auto bd = renderer_->renderToNewBitmap(*holder, w, h, NONE);
    EXPECT_TRUE(bd);
    return bd ? bd : std::make_shared<BitmapData>(w, h, true, NONE);
  }
  Renderer* renderer_ = nullptr;
};

}  // namespace

TEST_F(FilterRender, ShaderFilterInvertsALayerAndAnEmptyListRemovesIt) {
  auto layer = std::make_shared<Sprite>();
  layer->addChild(block(RED, 4, 4, 8, 8));
  layer->addChild(block(BLUE, 12, 4, 8, 8));
  layer->set_filters({std::make_shared<ShaderFilter>(invertShader())});

  auto bd = draw(layer);
  // The red block covers columns 4 … 11 and the blue one 12 … 19, both in rows 4 … 11. The two
  // points therefore read one child each, though the filter sits on their common parent.
  EXPECT_TRUE(near(bd->getPixel32(6, 6), CYAN));
  EXPECT_TRUE(near(bd->getPixel32(15, 10), YELLOW));
  EXPECT_EQ(bd->getPixel32(25, 25), NONE);  // transparent stays transparent
  EXPECT_EQ(bd->getPixel32(1, 1), NONE);

  layer->set_filters({});
  bd = draw(layer);
  EXPECT_TRUE(near(bd->getPixel32(6, 6), RED));
  EXPECT_TRUE(near(bd->getPixel32(15, 10), BLUE));
}

TEST_F(FilterRender, ShaderFilterSeesTextureCoordinatesZeroToOneOverTheObject) {
  // Paints the texture coordinate itself: the top left of the object is (0, 0), the bottom right (1, 1).
  auto shader = std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + R"(
void main(void) {
  gl_FragColor = vec4(openfl_TextureCoordv, 0.0, 1.0);
}
)");
  auto layer = std::make_shared<Sprite>();
  layer->addChild(block(WHITE, 8, 8, 16, 16));
  layer->set_filters({std::make_shared<ShaderFilter>(shader)});
  auto bd = draw(layer);
  // Coordinates are taken at pixel centres. The object is 16 pixels wide, so its first pixel has
  // 0.5 / 16 = 0.031, which is 8 of 255 (0x08), and its last one 15.5 / 16 = 0.969, which is 247
  // (0xF7). Exact 0 and 1 lie on the outer edges and are not sampled.
  EXPECT_TRUE(near(bd->getPixel32(8, 8), 0xFF080800, 2));
  EXPECT_TRUE(near(bd->getPixel32(23, 8), 0xFFF70800, 2));
  EXPECT_TRUE(near(bd->getPixel32(8, 23), 0xFF08F700, 2));
  EXPECT_EQ(bd->getPixel32(7, 7), NONE);  // nothing outside the object's area

  // Extensions widen the drawn area: the quad now reaches 4 pixels further on each side.
  auto filter = std::make_shared<ShaderFilter>(shader);
  filter->set_leftExtension(4);
  filter->set_topExtension(4);
  filter->set_rightExtension(4);
  filter->set_bottomExtension(4);
  layer->set_filters({filter});
  bd = draw(layer);
  // With 4 more pixels on each side the quad covers 4 … 27, 24 pixels, and the coordinates stretch
  // over all of it. The first pixel is now 0.5 / 24 × 255 ≈ 5 (0x05) and the last 23.5 / 24 × 255
  // ≈ 250 (0xFA).
  EXPECT_TRUE(near(bd->getPixel32(4, 4), 0xFF050500, 2));
  EXPECT_TRUE(near(bd->getPixel32(27, 27), 0xFFFAFA00, 2));
}

TEST_F(FilterRender, NestedFiltersBothApply) {
  auto child = std::make_shared<Sprite>();
  child->addChild(block(RED, 4, 4, 6, 6));
  child->set_filters({std::make_shared<ShaderFilter>(swapShader())});
  auto parent = std::make_shared<Sprite>();
  parent->addChild(child);
  parent->addChild(block(RED, 16, 4, 6, 6));
  // The parent's filter works on the finished picture of its children, so it sees the first block
  // after the child's own filter has turned it blue, and the second one still red.
  parent->set_filters({std::make_shared<ShaderFilter>(invertShader())});

  auto bd = draw(parent);
  EXPECT_TRUE(near(bd->getPixel32(6, 6), YELLOW));  // red → blue (child) → yellow (parent)
  EXPECT_TRUE(near(bd->getPixel32(18, 6), CYAN));   // red → cyan (parent only)

  // Two filters on one object run in list order.
  auto one = std::make_shared<Sprite>();
  one->addChild(block(RED, 4, 4, 6, 6));
  one->set_filters({std::make_shared<ShaderFilter>(swapShader()), std::make_shared<ShaderFilter>(invertShader())});
  EXPECT_TRUE(near(draw(one)->getPixel32(6, 6), YELLOW));
}

TEST_F(FilterRender, ParametersReachTheProgramWithZerosForUnsetOrShortValues) {
  auto shader = std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + R"(
uniform vec4 tint;
uniform bool useOverlay;
uniform int steps;
uniform sampler2D overlay;
uniform sampler2D missing;
void main(void) {
  vec4 base = vec4(tint.rgb + vec3(uTime + float(steps) * 0.25), 1.0);
  if (useOverlay) base = texture2D(overlay, openfl_TextureCoordv);
  if (openfl_TextureCoordv.x > 0.5) base += texture2D(missing, openfl_TextureCoordv);
  gl_FragColor = base;
}
)");
  auto layer = std::make_shared<Sprite>();
  layer->addChild(block(WHITE, 0, 0, 8, 8));
  layer->set_filters({std::make_shared<ShaderFilter>(shader)});
  // A reference, not a copy: the values set below go into the shader the filter already holds, so
  // the layer is drawn again without assigning its filters anew.
  auto& data = shader->get_data();

  data.getFloat("tint")->set_value({1.0, 0.5});  // blue and alpha missing: zeros
  auto bd = draw(layer);
  // uTime and steps have not been set and count as 0, so the colour is the tint alone: (1, 0.5, 0)
  // gives FF, 80, 00. The alpha is the constant 1.0 in the program, which is why the missing
  // fourth value does not show here.
  EXPECT_TRUE(near(bd->getPixel32(2, 2), 0xFFFF8000, 2));
  // Column 6 has the coordinate 6.5 / 8 = 0.81, beyond the 0.5 at which the program adds the
  // "missing" sampler; column 2 with 0.31 does not reach that branch. Equal colours mean the
  // sampler added zero.
  EXPECT_TRUE(near(bd->getPixel32(6, 2), 0xFFFF8000, 2));  // a sampler without an image reads nothing

  data.setValue("uTime", {0.25});
  data.setValue("steps", {1});
  bd = draw(layer);
  // The sum added to each channel is 0.25 + 1 × 0.25 = 0.5, so (1, 0.5, 0) becomes (1.5, 1, 0.5).
  // Red is clamped to 1 when written, which gives FF, FF, 80.
  EXPECT_TRUE(near(bd->getPixel32(2, 2), 0xFFFFFF80, 2));

  auto overlay = std::make_shared<BitmapData>(4, 4, true, GREEN);
  data.getInput("overlay")->set_input(overlay);
  data.getBool("useOverlay")->set_value({true});
  bd = draw(layer);
  EXPECT_TRUE(near(bd->getPixel32(2, 2), GREEN));
}

TEST_F(FilterRender, BadProgramIsTracedAndDrawsNothing) {
  // The capture has to exist before the first draw, since the program's text is compiled for
  // drawing and the message is expected from that draw.
  platform::system::TraceCapture cap;
  auto bad = std::make_shared<Shader>(kOwnVertex, kOwnFragmentHeader + "void main(void) { gl_FragColor = oops; }\n");
  auto layer = std::make_shared<Sprite>();
  layer->addChild(block(RED, 4, 4, 8, 8));
  layer->set_filters({std::make_shared<ShaderFilter>(bad)});
  auto bd = draw(layer);
  EXPECT_TRUE(cap.contains("does not compile"));
  EXPECT_EQ(bd->getPixel32(6, 6), NONE);

  // Traced once per text, not on every frame; a sibling without the filter still draws.
  cap.clear();
  // The same layer is drawn again under a new root, so the shader text is one that has already
  // failed. The capture was emptied just before, which means a message found now could only come
  // from this second frame.
  auto root = std::make_shared<Sprite>();
  root->addChild(layer);
  root->addChild(block(BLUE, 20, 20, 4, 4));
  bd = draw(root);
  EXPECT_FALSE(cap.contains("does not compile"));
  EXPECT_EQ(bd->getPixel32(6, 6), NONE);
  EXPECT_TRUE(near(bd->getPixel32(21, 21), BLUE));

  // Programs that compile alone but do not link together are traced the same way.
  auto unlinked = std::make_shared<Shader>(kOwnVertex, "vec4 helper();\nvoid main(void) { gl_FragColor = helper(); }\n");
  // helper() is declared but has no body. That is legal for a single shader, so compiling succeeds
  // and the fault shows up only when the two stages are linked, under a different message.
  layer->set_filters({std::make_shared<ShaderFilter>(unlinked)});
  bd = draw(layer);
  EXPECT_TRUE(cap.contains("do not link"));
  EXPECT_EQ(bd->getPixel32(6, 6), NONE);
}

// The square covers 6 … 25 in both directions, so (5, 16) and (16, 5) are the first pixels outside
// its left and top edges. Any alpha there has been spread by the blur. The 8 × 0 case shows that
// the two axes are handled separately.
TEST_F(FilterRender, BlurSpreadsAHardEdge) {
  struct Case {
    double blurX, blurY;
    int quality;
    bool spreadsX, spreadsY;
  };
  const Case cases[] = {
      {4, 4, 1, true, true},
      {8, 0, 2, true, false},
      {4, 4, 0, false, false},  // quality 0 blurs nothing
      {1, 1, 3, false, false},  // a box one pixel wide is no blur
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blurX << "x" << c.blurY << " q" << c.quality);
    auto square = std::make_shared<Sprite>();
    square->addChild(block(WHITE, 6, 6, 20, 20));
    square->set_filters({std::make_shared<BlurFilter>(c.blurX, c.blurY, c.quality)});
    auto bd = draw(square);
    const std::uint32_t left = bd->getPixel32(5, 16), top = bd->getPixel32(16, 5);
    EXPECT_EQ(alphaOf(left) > 0, c.spreadsX) << hex(left);
    EXPECT_EQ(alphaOf(top) > 0, c.spreadsY) << hex(top);
    if (c.spreadsX) {
      EXPECT_LT(alphaOf(bd->getPixel32(6, 16)), 255);  // the edge itself softens
      // Alpha has to fall from the inside to the outside across the edge; two equal values would
      // mean the square had grown instead of softened.
      EXPECT_LT(alphaOf(left), alphaOf(bd->getPixel32(6, 16)));
    }
    // The nearest empty pixel is 10 away from (16, 16), too far for the blurs in the table to thin
    // out the white there.
    EXPECT_TRUE(near(bd->getPixel32(16, 16), WHITE));  // the middle stays
    EXPECT_EQ(bd->getPixel32(1, 1), NONE);
  }
}

// Angles are in degrees and turn clockwise on the screen, because y grows downwards. Angle 0 moves
// the shadow right to columns 14 … 21, so column 20 is shadow alone; 90 moves it down and -90 up,
// to rows 6 … 13, where row 7 is shadow alone.
TEST_F(FilterRender, DropShadowIsOffsetByDistanceAndAngle) {
  struct Case {
    double angle;
    int shadowX, shadowY;  // a point in the shadow, outside the square
    int clearX, clearY;    // the opposite side, without shadow
  };
  // The square covers 10 … 17; the shadow moves 4 pixels.
  const Case cases[] = {
      {0, 20, 12, 8, 12},
      {90, 12, 20, 12, 8},
      {180, 7, 12, 19, 12},
      {-90, 12, 7, 12, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    auto square = std::make_shared<Sprite>();
    square->addChild(block(RED, 10, 10, 8, 8));
    // Both blurs are 0, so the shadow is a hard-edged copy of the square and its pixels can be
    // compared with pure blue.
    square->set_filters({std::make_shared<DropShadowFilter>(4, c.angle, 0x0000FF, 1, 0, 0, 1, 1)});
    auto bd = draw(square);
    EXPECT_TRUE(near(bd->getPixel32(c.shadowX, c.shadowY), BLUE));
    EXPECT_EQ(bd->getPixel32(c.clearX, c.clearY), NONE);
    EXPECT_TRUE(near(bd->getPixel32(13, 13), RED));  // the object is drawn over its shadow
  }
}

TEST_F(FilterRender, DropShadowAlphaKnockoutHideAndInner) {
  // Builds a new square for each filter, so the settings of one case cannot carry over to the
  // next. The square covers 10 … 17 and its shadow, thrown right by 4, covers 14 … 21; columns 14
  // … 17 belong to both.
  auto drawWith = [&](std::shared_ptr<BitmapFilter> f) {
    auto square = std::make_shared<Sprite>();
    square->addChild(block(RED, 10, 10, 8, 8));
    square->set_filters({std::move(f)});
    return draw(square);
  };
  // Half alpha: the shadow is half-transparent blue.
  auto bd = drawWith(std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 0.5, 0, 0, 1, 1));
  // Half of 255 is 127.5, hence 0x80 within the tolerance. Blue still reads FF: getPixel32 gives
  // the colour without the alpha multiplied in.
  EXPECT_TRUE(near(bd->getPixel32(20, 12), 0x800000FF, 3));

  // Hidden object: only the shadow, also where the object was.
  bd = drawWith(std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1, false, false, true));
  // Column 11 belongs to the object alone and is empty once it is hidden. Column 16 lies in the
  // overlap, where the object would otherwise cover the shadow.
  EXPECT_EQ(bd->getPixel32(11, 12), NONE);
  EXPECT_TRUE(near(bd->getPixel32(16, 12), BLUE));

  // Knockout: the shadow without the object's area.
  bd = drawWith(std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1, false, true));
  // Column 16 is the overlap again, but knockout clears the object's whole area, so here it is
  // empty where hiding the object left it blue.
  EXPECT_EQ(bd->getPixel32(16, 12), NONE);
  EXPECT_TRUE(near(bd->getPixel32(20, 12), BLUE));

  // Inner: the shadow stays inside the object, on the side it falls from.
  bd = drawWith(std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1, true));
  // An inner shadow is cast by the empty space around the object. Moved right by 4, that space
  // covers the columns 10 … 13 of the square, so 11 is blue, 16 is untouched red, and nothing
  // falls outside at 20.
  EXPECT_TRUE(near(bd->getPixel32(11, 12), BLUE));
  EXPECT_TRUE(near(bd->getPixel32(16, 12), RED));
  EXPECT_EQ(bd->getPixel32(20, 12), NONE);
}

TEST_F(FilterRender, GlowSurroundsTheObjectOrFillsItsEdges) {
  auto square = std::make_shared<Sprite>();
  square->addChild(block(RED, 10, 10, 8, 8));
  square->set_filters({std::make_shared<GlowFilter>(0x00FF00, 1, 6, 6, 2, 1)});
  auto bd = draw(square);
  // One point on each side of the square, two pixels beyond its edge at 10 or 17. Without an
  // offset the glow has to show on all four.
  for (auto [x, y] : {std::pair{8, 13}, {19, 13}, {13, 8}, {13, 19}}) {
    const std::uint32_t p = bd->getPixel32(x, y);
    EXPECT_GT(alphaOf(p), 0) << x << "," << y;
    // Setting the alpha bits leaves only the colour to compare. How strong the glow is at this
    // distance is not checked beyond being more than 0.
    EXPECT_TRUE(near(p | 0xFF000000u, GREEN, 3)) << x << "," << y;  // the glow's colour
  }
  EXPECT_TRUE(near(bd->getPixel32(13, 13), RED));
  EXPECT_EQ(bd->getPixel32(2, 2), NONE);

  square->set_filters({std::make_shared<GlowFilter>(0x00FF00, 1, 6, 6, 2, 1, true)});
  bd = draw(square);
  EXPECT_EQ(bd->getPixel32(8, 13), NONE);
  const std::uint32_t edge = bd->getPixel32(10, 13);
  EXPECT_GT(int((edge >> 8) & 0xFF), 0x40) << hex(edge);  // green mixed in at the edge
  // The tolerance is wide because the point is only 3 pixels in from the square's first column,
  // near enough for a little of the glow from the edge to reach it.
  EXPECT_TRUE(near(bd->getPixel32(13, 13), RED, 40));
}

TEST_F(FilterRender, ShaderOnATileDrawsThatTileThroughIt) {
  auto tileset = std::make_shared<Tileset>(std::make_shared<BitmapData>(4, 4, true, RED));
  tileset->addRect({0, 0, 4, 4});
  auto map = std::make_shared<Tilemap>(32, 8, tileset, false);
  std::shared_ptr<Tile> tiles[4];
  // The tiles stand at x = 0, 8, 16 and 24 and are 4 pixels wide, so the columns 1, 9, 17 and 25
  // read one tile each. Tile 0 has no shader and serves as the reference.
  for (int i = 0; i < 4; ++i) tiles[i] = map->addTile(std::make_shared<Tile>(0, i * 8.0, 0));
  tiles[1]->set_shader(invertShader());
  // The platform's own frame receives the tile's alpha and colour transform (offsets in 0..255).
  auto platformFrame = std::make_shared<GraphicsShader>();
  tiles[2]->set_shader(platformFrame);
  // The multipliers stay 1 and 255 is added to blue, which turns red into magenta. Tiles 2 and 3
  // share one shader object but need different results, so the transform and the alpha have to
  // reach the program tile by tile.
  tiles[2]->set_colorTransform(ColorTransform(1, 1, 1, 1, 0, 0, 255, 0));
  tiles[3]->set_shader(platformFrame);
  tiles[3]->set_alpha(0.5);

  auto bd = draw(map);
  EXPECT_TRUE(near(bd->getPixel32(1, 1), RED));
  EXPECT_TRUE(near(bd->getPixel32(9, 1), CYAN));
  EXPECT_TRUE(near(bd->getPixel32(17, 1), 0xFFFF00FF));
  EXPECT_TRUE(near(bd->getPixel32(25, 1), 0x80FF0000, 3));

  // A tile whose shader does not build draws nothing; its neighbours still draw.
  platform::system::TraceCapture cap;
  // The statement in main is incomplete, so the program cannot compile. The capture starts only
  // after the first draw, and so the message must come from this new shader.
  tiles[1]->set_shader(std::make_shared<Shader>("", "void main(void) { broken }"));
  bd = draw(map);
  EXPECT_TRUE(cap.contains("does not compile"));
  EXPECT_EQ(bd->getPixel32(9, 1), NONE);
  EXPECT_TRUE(near(bd->getPixel32(1, 1), RED));
}

TEST(FilterObjects, ClonesCopyTheirSettings) {
  DropShadowFilter d(3, 90, 0x000014, 0.3, 4, 4, 1, 2, true, false, true);
  // clone() is reached through the filter base type, so the cast also checks that the copy has the
  // same concrete class. The flags differ from one another on purpose of the check: inner and
  // hideObject are true with a false between them, which would expose a shifted argument.
  auto c = std::dynamic_pointer_cast<DropShadowFilter>(d.clone());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->get_distance(), 3);
  EXPECT_EQ(c->get_angle(), 90);
  EXPECT_EQ(c->get_color(), 0x000014u);
  EXPECT_EQ(c->get_alpha(), 0.3);
  EXPECT_EQ(c->get_quality(), 2);
  EXPECT_TRUE(c->get_inner());
  EXPECT_TRUE(c->get_hideObject());

  GlowFilter g(0x123456, 0.5, 3, 7, 2, 3, false, true);
  auto gc = std::dynamic_pointer_cast<GlowFilter>(g.clone());
  ASSERT_TRUE(gc);
  EXPECT_EQ(gc->get_blurY(), 7);
  EXPECT_TRUE(gc->get_knockout());

  auto shader = std::make_shared<Shader>();
  ShaderFilter s(shader);
  s.set_topExtension(5);
  auto sc = std::dynamic_pointer_cast<ShaderFilter>(s.clone());
  ASSERT_TRUE(sc);
  EXPECT_EQ(sc->get_shader(), shader);  // the shader, and so its values, is shared
  EXPECT_EQ(sc->get_topExtension(), 5);

  // Out-of-range settings are held to their limits.
  BlurFilter b(1000, -3, 99);
  EXPECT_EQ(b.get_blurX(), 255);
  EXPECT_EQ(b.get_blurY(), 0);
  EXPECT_EQ(b.get_quality(), 15);
}

// A filtered subtree that holds still is filtered once it has been seen twice the same, then its picture is
// drawn in its place until something it shows changes.
class KeptFilterRender : public FilterRender {
 protected:
  void SetUp() override {
    FilterRender::SetUp();
    // The failed assertion in the base SetUp returns from that function only, and this one goes
    // on. The early return keeps the tree from being built for a test that will not run.
    if (!renderer_) return;
    // The picture covers 6 … 13 in both directions and its shadow, 4 to the right, columns 10 …
    // 17. The bitmap data is held separately so that a test can paint into it without going
    // through the display list.
    pixels_ = std::make_shared<BitmapData>(8, 8, true, RED);
    picture_ = std::make_shared<Bitmap>(pixels_);
    picture_->set_x(6);
    picture_->set_y(6);
    window_ = std::make_shared<Sprite>();
    window_->addChild(picture_);
    shadow_ = std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1);
    window_->set_filters({shadow_});
    // The window is a child of the holder and not the root of the render, so a test can move,
    // scale or fade the filtered object itself inside the frame.
    holder_ = std::make_shared<Sprite>();
    holder_->addChild(window_);
  }
  // Renders the same holder each time, unlike draw(), which makes a new one. Keeping a picture
  // depends on meeting the same subtree again in later frames.
  std::shared_ptr<BitmapData> frame() {
    auto bd = renderer_->renderToNewBitmap(*holder_, 32, 32, NONE);
    EXPECT_TRUE(bd);
    return bd ? bd : std::make_shared<BitmapData>(32, 32, true, NONE);
  }
  // Two frames: after them the picture is kept. Then one more, which must reuse it.
  std::shared_ptr<BitmapData> settledFrame() {
    frame();
    frame();
    auto bd = frame();
    EXPECT_EQ(renderer_->lastStats().picturesReused, 1);
    EXPECT_EQ(renderer_->lastStats().offscreenTargets, 0);
    return bd;
  }
  // Filter stages are drawn into offscreen targets, so a frame that used none took the kept
  // picture. The answer is about the latest render and has to be asked right after it.
  bool filteredAgain() const { return renderer_->lastStats().offscreenTargets > 0; }
  std::shared_ptr<BitmapData> pixels_;
  std::shared_ptr<Bitmap> picture_;
  std::shared_ptr<Sprite> window_, holder_;
  std::shared_ptr<DropShadowFilter> shadow_;
};

TEST_F(KeptFilterRender, UnchangedSubtreeReusesItsPictureAndAnyChangeFiltersAgain) {
  auto first = frame();
  EXPECT_TRUE(filteredAgain());
  frame();
  EXPECT_TRUE(filteredAgain());  // seen once the same: filtered, and kept from now on
  auto kept = frame();
  EXPECT_FALSE(filteredAgain());
  EXPECT_EQ(renderer_->lastStats().picturesReused, 1);
  EXPECT_EQ(kept->pixels(), first->pixels()) << "the kept picture looks as the filtered one";

  struct Case {
    const char* change;
    std::function<void()> apply;
    int x, y;
    std::uint32_t colour;  // at (x, y) in the frame right after the change
  };
  // The cases run in this order on one tree and build on each other. The picture turns green, then
  // moves to columns 10 … 17, which puts its shadow at 14 … 21. The zero-blur glow then removes
  // the shadow from column 20. Scaled by 0.5, the picture covers 5 … 8, so column 6 is green, and
  // the last block, 4 wide, covers only 0 … 1.
  const Case cases[] = {
      {"pixels changed without telling the display list", [&] { pixels_->fillRect({0, 0, 8, 8}, GREEN); }, 8, 8,
       GREEN},
      {"a child moved", [&] { picture_->set_x(10); }, 19, 8, BLUE},
      {"a filter's setting",
       [&] {
         shadow_->set_color(0xFFFF00);
         window_->set_filters({shadow_});  // assigning copies them
       },
       20, 8, YELLOW},
      {"another filter list", [&] { window_->set_filters({std::make_shared<GlowFilter>(0x00FFFF, 1, 0, 0, 1, 1)}); },
       20, 8, NONE},
      {"the object's scale", [&] { window_->set_scaleX(0.5); }, 6, 8, GREEN},
      {"a child added", [&] { window_->addChild(block(BLUE, 0, 20, 4, 4)); }, 1, 21, BLUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Lets the tree come to rest after the previous case, so that filtering in the next frame can
    // only be due to this change.
    settledFrame();
    c.apply();
    auto bd = frame();
    EXPECT_TRUE(filteredAgain());
    EXPECT_TRUE(near(bd->getPixel32(c.x, c.y), c.colour)) << hex(bd->getPixel32(c.x, c.y));
  }
}

TEST_F(KeptFilterRender, MovesByWholePixelsAndTheObjectsColourKeepThePicture) {
  window_->set_filters({std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1)});
  settledFrame();
  window_->set_x(3);
  window_->set_alpha(0.5);
  auto bd = frame();
  EXPECT_FALSE(filteredAgain());
  // Moved by 3, the picture covers 9 … 16 and its shadow 13 … 20. Column 7 was red before the move
  // and must now be empty. The alpha is applied when the kept picture is drawn, so 0.5 fades
  // object and shadow alike to 0x80.
  EXPECT_TRUE(near(bd->getPixel32(10, 8), 0x80FF0000, 3)) << hex(bd->getPixel32(10, 8));  // moved, faded
  EXPECT_TRUE(near(bd->getPixel32(19, 8), 0x800000FF, 3)) << hex(bd->getPixel32(19, 8));  // its shadow too
  EXPECT_EQ(bd->getPixel32(7, 8), NONE);

  window_->set_x(3.5);  // a part of a pixel lands the content on other pixels
  frame();
  EXPECT_TRUE(filteredAgain());
}

TEST_F(KeptFilterRender, ContentDrawnThroughAShaderIsFilteredEveryFrame) {
  // The shader's values change between frames with nothing on the display list changing.
  auto shader = tintShader({0, 1, 0, 1});
  auto inner = std::make_shared<Sprite>();
  inner->addChild(block(WHITE, 6, 6, 8, 8));
  inner->set_filters({std::make_shared<ShaderFilter>(shader)});
  window_->addChild(inner);
  frame();
  frame();
  auto bd = frame();
  // By the third frame an ordinary subtree would be reused. Here the filtering goes on, because a
  // kept picture would go stale as soon as the inner shader's values changed.
  EXPECT_TRUE(filteredAgain());
  EXPECT_TRUE(near(bd->getPixel32(8, 8), GREEN));
  shader->get_data().getFloat("tint")->set_value({0, 0, 1, 1});
  bd = frame();
  EXPECT_TRUE(near(bd->getPixel32(8, 8), BLUE));
}

TEST_F(KeptFilterRender, ALargePictureOverContentDrawnThroughAShaderIsFilteredEveryFrame) {
  // Large enough to be kept in stages.
  window_->addChild(block(0xFF404040, 0, 0, 280, 280));
  auto shader = tintShader({0, 1, 0, 1});
  auto inner = std::make_shared<Sprite>();
  inner->addChild(block(WHITE, 100, 120, 16, 16));
  inner->set_filters({std::make_shared<ShaderFilter>(shader)});
  window_->addChild(inner);
  // Renders directly because frame() is only 32 pixels wide. After the second render a large
  // picture without a shader inside would already be reused; this one has to be filtered again,
  // and in full, not in part.
  for (int i = 0; i < 2; ++i) renderer_->renderToNewBitmap(*holder_, 300, 300, NONE);
  EXPECT_TRUE(filteredAgain());
  EXPECT_EQ(renderer_->lastStats().partialRedraws, 0);
  shader->get_data().getFloat("tint")->set_value({0, 0, 1, 1});
  auto bd = renderer_->renderToNewBitmap(*holder_, 300, 300, NONE);
  ASSERT_TRUE(bd);
  // The inner block covers 100 … 115 by 120 … 135, and the point is in its middle. It is blue only
  // if the new tint was read in this frame.
  EXPECT_TRUE(near(bd->getPixel32(108, 128), BLUE));
}

TEST_F(FilterRender, ShaderFilterLastRunsEveryFrameOverAKeptPicture) {
  auto shader = tintShader({1, 0, 0, 1});
  auto& tint = *shader->get_data().getFloat("tint");
  auto layer = std::make_shared<Sprite>();
  layer->addChild(block(WHITE, 4, 4, 8, 8));
  // The shader filter is last in the list, so the result of the filters before it can be kept and
  // the shader run over that picture in each frame. This is unlike a shader deeper in the subtree,
  // which prevents keeping.
  layer->set_filters({std::make_shared<BlurFilter>(0, 0, 1), std::make_shared<ShaderFilter>(shader)});
  auto holder = std::make_shared<Sprite>();
  holder->addChild(layer);
  for (int i = 0; i < 3; ++i) renderer_->renderToNewBitmap(*holder, 16, 16, NONE);
  EXPECT_EQ(renderer_->lastStats().picturesReused, 1);
  tint.set_value({0, 0, 1, 1});
  auto bd = renderer_->renderToNewBitmap(*holder, 16, 16, NONE);
  ASSERT_TRUE(bd);
  // Both checks are needed: the count shows that the picture was reused, and the colour shows that
  // the shader still ran with its new value.
  EXPECT_EQ(renderer_->lastStats().picturesReused, 1);
  EXPECT_TRUE(near(bd->getPixel32(6, 6), BLUE));
}
