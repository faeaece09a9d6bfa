#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Shader.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::display;
using platform::geom::ColorTransform;
using platform::geom::Rectangle;
using platform::render::Renderer;

namespace tile_render_test {

constexpr std::uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00, YELLOW = 0xFFFFFF00;
constexpr std::uint32_t BLACK = 0xFF000000, NONE = 0;

// An 8 × 8 atlas: rect 0 is the top-left 4 × 4 (two red columns, then two blue), rect 1 the
// top-right 4 × 4 (all green).
std::shared_ptr<Tileset> redBlueAtlas() {
  auto bd = std::make_shared<BitmapData>(8, 8, true, 0);
  bd->fillRect({0, 0, 2, 4}, RED);
  bd->fillRect({2, 0, 2, 4}, BLUE);
  bd->fillRect({4, 0, 4, 4}, GREEN);
  auto ts = std::make_shared<Tileset>(bd);
  ts->addRect({0, 0, 4, 4});
  ts->addRect({4, 0, 4, 4});
  return ts;
}

std::shared_ptr<Tileset> solidAtlas(std::uint32_t colour) {
  auto ts = std::make_shared<Tileset>(std::make_shared<BitmapData>(4, 4, true, colour));
  ts->addRect({0, 0, 4, 4});
  return ts;
}

class TileRender : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_ = Renderer::current();
    ASSERT_NE(renderer_, nullptr) << "no headless OpenGL (EGL surfaceless, Mesa llvmpipe) on this machine";
  }

  // Renders the map (inside a holder sprite, so the map's own position applies) into a new picture.
  std::shared_ptr<BitmapData> draw(const std::shared_ptr<Tilemap>& map, int w = 24, int h = 24,
                                   std::uint32_t background = NONE) {
    auto holder = std::make_shared<Sprite>();
    holder->addChild(map);
    auto bd = renderer_->renderToNewBitmap(*holder, w, h, background);
    EXPECT_TRUE(bd);
    return bd;
  }
  int drawCalls() const { return renderer_->lastStats().drawCalls; }

  // Row y from x0 to x1 (exclusive), as colours.
  static std::vector<std::uint32_t> row(const BitmapData& bd, int y, int x0, int x1) {
    std::vector<std::uint32_t> out;
    for (int x = x0; x < x1; ++x) out.push_back(bd.getPixel32(x, y));
    return out;
  }

  Renderer* renderer_ = nullptr;
};

using Row = std::vector<std::uint32_t>;

TEST_F(TileRender, NegativeScaleXMirrorsAroundTheOrigin) {
  struct Case {
    const char* name;
    double scaleX, originX;
    Row pixels;  // row 1, x = 6 … 13
  };
  const Case cases[] = {
      {"upright, origin 2", 1, 2, {NONE, NONE, RED, RED, BLUE, BLUE, NONE, NONE}},
      {"mirrored, origin 2: same place, colours swapped", -1, 2, {NONE, NONE, BLUE, BLUE, RED, RED, NONE, NONE}},
      {"mirrored, origin 0: lands left of x", -1, 0, {BLUE, BLUE, RED, RED, NONE, NONE, NONE, NONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = std::make_shared<Tilemap>(24, 24, redBlueAtlas(), false);
    map->addTile(std::make_shared<Tile>(0, 10, 0, c.scaleX, 1, 0, c.originX, 0));
    auto bd = draw(map);
    ASSERT_TRUE(bd);
    EXPECT_EQ(row(*bd, 1, 6, 14), c.pixels);
  }
}

TEST_F(TileRender, OriginRotationAndNestedContainersPlaceThePicture) {
  auto map = std::make_shared<Tilemap>(24, 24, redBlueAtlas(), false);
  // A container at (12, 12) turned a quarter clockwise, pivoting on its own (2, 2); inside it the
  // tile's top-left corner sits on the pivot.
  auto group = std::make_shared<TileContainer>(12, 12, 1, 1, 90, 2, 2);
  group->addTile(std::make_shared<Tile>(0, 2, 2));
  map->addTile(group);
  auto bd = draw(map);
  ASSERT_TRUE(bd);
  // Turned clockwise: the picture's top row runs down column x = 11, red first.
  for (int y = 12; y < 14; ++y) EXPECT_EQ(bd->getPixel32(11, y), RED) << y;
  for (int y = 14; y < 16; ++y) EXPECT_EQ(bd->getPixel32(11, y), BLUE) << y;
  EXPECT_EQ(bd->getPixel32(8, 12), RED);  // the picture's bottom row is leftmost
  EXPECT_EQ(bd->getPixel32(12, 12), NONE);
  EXPECT_EQ(bd->getPixel32(7, 12), NONE);
}

TEST_F(TileRender, ATileOrContainerWithItsOwnTilesetDrawsFromIt) {
  auto map = std::make_shared<Tilemap>(24, 24, solidAtlas(RED), false);
  map->addTile(std::make_shared<Tile>(0, 0, 0));                     // the map's tileset
  auto own = std::make_shared<Tile>(0, 4, 0);
  own->set_tileset(solidAtlas(GREEN));
  map->addTile(own);
  auto group = std::make_shared<TileContainer>(8, 0);
  group->set_tileset(solidAtlas(BLUE));
  group->addTile(std::make_shared<Tile>(0, 0, 0));                   // the container's tileset
  auto inner = std::make_shared<Tile>(0, 4, 0);
  inner->set_tileset(solidAtlas(YELLOW));                            // its own beats the container's
  group->addTile(inner);
  map->addTile(group);

  auto bd = draw(map);
  ASSERT_TRUE(bd);
  EXPECT_EQ(row(*bd, 2, 1, 17), (Row{RED, RED, RED, GREEN, GREEN, GREEN, GREEN, BLUE, BLUE, BLUE, BLUE, YELLOW,
                                     YELLOW, YELLOW, YELLOW, NONE}));
  // A replaced bitmap shows on the next frame, with the same ids.
  map->get_tileset()->set_bitmapData(std::make_shared<BitmapData>(4, 4, true, BLACK));
  bd = draw(map);
  EXPECT_EQ(bd->getPixel32(1, 1), BLACK);
}

TEST_F(TileRender, TheMapClipsToItsSizeAndSkipsTilesOutsideIt) {
  auto map = std::make_shared<Tilemap>(10, 10, solidAtlas(RED), false);
  map->set_x(2);
  map->set_y(2);
  map->addTile(std::make_shared<Tile>(0, 8, 8));                  // straddles the corner
  map->addTile(std::make_shared<Tile>(0, -2, 4, -1, 1));          // mirrored, all outside on the left
  map->addTile(std::make_shared<Tile>(0, 4, 1, 1, 1, 45, 2, 2));  // turned, across the top edge
  auto bd = draw(map);
  ASSERT_TRUE(bd);
  EXPECT_EQ(bd->getPixel32(11, 11), RED);   // map-local (9, 9)
  EXPECT_EQ(bd->getPixel32(12, 11), NONE);  // map-local (10, 9): past the clip
  EXPECT_EQ(bd->getPixel32(11, 12), NONE);
  EXPECT_EQ(bd->getPixel32(1, 7), NONE);    // the mirrored tile's place, left of the map
  EXPECT_EQ(bd->getPixel32(6, 2), RED);     // the turned tile, just inside the top edge
  EXPECT_EQ(bd->getPixel32(6, 1), NONE);    // … and nothing of it above

  // Nothing of a tile that lies wholly outside reaches the GPU.
  auto outside = std::make_shared<Tilemap>(10, 10, solidAtlas(RED), false);
  outside->addTile(std::make_shared<Tile>(0, 10, 0));
  outside->addTile(std::make_shared<Tile>(0, 0, -4));
  draw(outside);
  EXPECT_EQ(drawCalls(), 0);

  // Resizing widens the clip.
  map->set_width(20);
  bd = draw(map);
  EXPECT_EQ(bd->getPixel32(12, 11), RED);
}

// A long list is skipped a block at a time where it lies off the map: a tile that changes after a drawing
// is drawn where it is now, whatever brought it there.
TEST_F(TileRender, TilesOfALongListThatComeOnToTheMapAfterADrawingAreDrawn) {
  struct Case {
    const char* name;
    std::function<void(TileContainer&, const std::shared_ptr<Tile>&, Tileset&)> change;
  };
  const std::vector<Case> cases{
      {"moved", [](TileContainer&, const std::shared_ptr<Tile>& t, Tileset&) { t->set_x(4); }},
      {"matrix set", [](TileContainer&, const std::shared_ptr<Tile>& t, Tileset&) {
         platform::geom::Matrix m;
         m.tx = 4;
         t->set_matrix(m);
       }},
      {"by its origin", [](TileContainer&, const std::shared_ptr<Tile>& t, Tileset&) { t->set_originX(226); }},
      {"mirrored", [](TileContainer&, const std::shared_ptr<Tile>& t, Tileset&) {
         t->set_scaleX(-1);
         t->set_x(8);
       }},
      {"another's place taken", [](TileContainer& c, const std::shared_ptr<Tile>& t, Tileset&) {
         auto near = std::make_shared<Tile>(0, 4, 0);
         c.addTileAt(near, 7);
         c.removeTile(t);
       }},
      {"swapped in", [](TileContainer& c, const std::shared_ptr<Tile>&, Tileset&) {
         c.getTileAt(150)->set_x(4);
         c.swapTilesAt(3, 150);
       }},
      {"its picture added", [](TileContainer&, const std::shared_ptr<Tile>& t, Tileset& ts) {
         t->set_id(1);
         t->set_x(4);
         t->set_y(200);
         t->set_y(0);
         ts.addRect({0, 0, 4, 4});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ts = solidAtlas(RED);
    auto map = std::make_shared<Tilemap>(12, 12, ts, false);
    auto group = std::make_shared<TileContainer>();
    map->addTile(group);
    for (int i = 0; i < 300; ++i) group->addTile(std::make_shared<Tile>(0, 100 + i, 0));
    const auto tile = group->getTileAt(130);
    auto bd = draw(map);
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->getPixel32(5, 1), NONE);
    c.change(*group, tile, *ts);
    bd = draw(map);
    EXPECT_EQ(bd->getPixel32(5, 1), RED);
    EXPECT_EQ(bd->getPixel32(1, 1), NONE);
  }
}

TEST_F(TileRender, TenThousandTilesFromOneAtlasAreOneBatch) {
  auto ts = redBlueAtlas();
  auto map = std::make_shared<Tilemap>(64, 64, ts);
  for (int i = 0; i < 10000; ++i) {
    auto t = std::make_shared<Tile>(i % 2, 4 + i % 56, 4 + (i / 56) % 56, 1, 1, i % 360, 2, 2);
    t->set_alpha(0.5 + (i % 2) * 0.5);                // per-tile alpha and colour do not split it
    if (i % 3 == 0) t->set_colorTransform(ColorTransform(0.5, 1, 1, 1));
    map->addTile(t);
  }
  draw(map, 64, 64);
  EXPECT_EQ(drawCalls(), 1);
  EXPECT_EQ(renderer_->lastStats().quads, 10000);
}

TEST_F(TileRender, ABatchBreaksOnlyWhereTheBitmapOrBlendModeChanges) {
  auto a = solidAtlas(RED), b = solidAtlas(GREEN);
  struct Case {
    const char* name;
    std::vector<std::pair<std::shared_ptr<Tileset>, BlendMode>> tiles;
    int batches;
  };
  const Case cases[] = {
      {"one atlas", {{a, BlendMode::NORMAL}, {a, BlendMode::NORMAL}, {a, BlendMode::NORMAL}}, 1},
      {"atlases alternate", {{a, BlendMode::NORMAL}, {b, BlendMode::NORMAL}, {a, BlendMode::NORMAL}}, 3},
      {"runs of atlases", {{a, BlendMode::NORMAL}, {a, BlendMode::NORMAL}, {b, BlendMode::NORMAL}, {b, BlendMode::NORMAL}}, 2},
      {"a blend mode between", {{a, BlendMode::NORMAL}, {a, BlendMode::ADD}, {a, BlendMode::NORMAL}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = std::make_shared<Tilemap>(24, 24);
    int x = 0;
    for (const auto& [ts, mode] : c.tiles) {
      auto t = std::make_shared<Tile>(0, x++, 0);
      t->set_tileset(ts);
      t->set_blendMode(mode);
      map->addTile(t);
    }
    draw(map);
    EXPECT_EQ(drawCalls(), c.batches);
  }
}

TEST_F(TileRender, TileAlphaColourAndBlendModeApplyUnlessTheMapTurnsThemOff) {
  auto near = [](std::uint32_t got, std::uint32_t want) {
    for (int s = 0; s < 32; s += 8)
      if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 2) return false;
    return true;
  };
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "tile properties on" : "tile properties off");
    auto map = std::make_shared<Tilemap>(24, 24, solidAtlas(RED), false);
    map->set_tileAlphaEnabled(enabled);
    map->set_tileColorTransformEnabled(enabled);
    map->set_tileBlendModeEnabled(enabled);
    auto group = std::make_shared<TileContainer>();
    group->set_colorTransform(ColorTransform(0.5, 1, 1, 1));  // passed down to the group's tiles
    group->addTile(std::make_shared<Tile>(0, 0, 0));
    auto faded = std::make_shared<Tile>(0, 4, 0);
    faded->set_alpha(0.5);
    group->addTile(faded);
    map->addTile(group);
    auto added = std::make_shared<Tile>(0, 8, 0);
    added->set_blendMode(BlendMode::ADD);
    added->set_colorTransform(ColorTransform(0, 0, 0, 1, 0, 0, 255, 0));  // pure blue
    map->addTile(added);
    auto bd = draw(map, 24, 24, YELLOW);
    ASSERT_TRUE(bd);

    struct Probe {
      int x;
      std::uint32_t on, off;
    };
    const Probe probes[] = {
        {1, 0xFF800000, RED},  // red multiplier 0.5
        {5, 0xFFBF8000, RED},  // half of that red over yellow
        {9, 0xFFFFFFFF, RED},  // blue added to yellow
    };
    for (const auto& p : probes) {
      std::uint32_t got = bd->getPixel32(p.x, 1);
      EXPECT_TRUE(near(got, enabled ? p.on : p.off)) << "x " << p.x << ": " << std::hex << got;
    }
  }
}

TEST_F(TileRender, ATileWithAShaderDrawsThroughItAndSharesItsBatch) {
  // Red and blue change places.
  auto swap = std::make_shared<GraphicsShader>(
      "", "#pragma header\nvoid main(void) {\n#pragma body\n  gl_FragColor = gl_FragColor.bgra;\n}\n");
  auto map = std::make_shared<Tilemap>(24, 24, solidAtlas(RED), false);
  for (int i = 0; i < 4; ++i) {
    auto t = map->addTile(std::make_shared<Tile>(0, i * 4, 0));
    if (i == 1 || i == 2) t->set_shader(swap);
  }
  auto group = std::make_shared<TileContainer>(0, 4);  // a container's shader reaches its tiles
  group->set_shader(swap);
  group->addTile(std::make_shared<Tile>(0, 0, 0));
  map->addTile(group);

  auto bd = draw(map);
  ASSERT_TRUE(bd);
  EXPECT_EQ(row(*bd, 1, 1, 16), (Row{RED, RED, RED, BLUE, BLUE, BLUE, BLUE, BLUE, BLUE, BLUE, BLUE, RED, RED, RED, RED}));
  EXPECT_EQ(bd->getPixel32(1, 5), BLUE);
  EXPECT_EQ(drawCalls(), 4);  // plain, shaded × 2, plain, shaded

  // A shader that does not build draws nothing of its tiles; the others still draw.
  platform::system::TraceCapture cap;
  auto bad = std::make_shared<GraphicsShader>("", "void main(void) { gl_FragColor = oops; }\n");
  map->getTileAt(1)->set_shader(bad);
  bd = draw(map);
  EXPECT_EQ(bd->getPixel32(5, 1), NONE);
  EXPECT_EQ(bd->getPixel32(1, 1), RED);
  EXPECT_EQ(bd->getPixel32(9, 1), BLUE);
}

}  // namespace tile_render_test
