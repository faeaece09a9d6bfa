// The level's tile renderer: display-order groups, the scrolled frame, the background pass with parallax and
// wrapping, sprite mode, the fields read by name and the end of its use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/Image.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/TileRenderSurface.hpp"
#include "widgets/SimpleSprite.hpp"

namespace tile_render_surface_test {

using platform::Dynamic;
using platform::display::TileContainer;
using platform::geom::Rectangle;
using platform::system::TraceCapture;
using EntityPtr = std::shared_ptr<core::Entity>;
using ClassPtr = std::shared_ptr<core::EntityClass>;

constexpr std::uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

// A current level with an empty record list in a 512 × 288 view, its own surface in tile mode.
class TileRenderSurfaceTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    world->set_viewWidth(512);
    world->set_viewHeight(288);
    RunState::setCellSize(32);
    RunState::mode = RunState::BUILD_MODE;  // loading does not start the world
    pkg.addConfig("http://127.0.0.1:9/api");
    pkg.addAnswer("entity", 3, "for_level", "[]");
    pkg.use();
    config.load();
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    world->set_level(level);
    surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    ASSERT_TRUE(surface);
    RunState::mode = RunState::PLAY_MODE;
  }
  // A class of 32 × 32 pictures of one colour on a layer (0 background, 1 foreground, 2 interface).
  ClassPtr makeClass(std::int32_t id, std::int32_t order, std::int32_t map = 1, std::uint32_t colour = RED) {
    auto cls = core::EntityClass::create(id, std::make_shared<platform::display::BitmapData>(32, 32, true, colour), map);
    cls->set_gameLayer(order);
    world->library->insert(cls);
    return cls;
  }
  EntityPtr make(const ClassPtr& cls, std::int32_t id, int x = 0, int y = 0) {
    auto entity = core::Entity::create(cls, x, y, cls->get_image()->clone(), level->id);
    entity->set_id(id);
    return entity;
  }
  static std::shared_ptr<TileContainer> child(const std::shared_ptr<TileContainer>& layer, int index) {
    return std::dynamic_pointer_cast<TileContainer>(layer->getTileAt(index));
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<render::TileRenderSurface> surface;
  shelltest::Package pkg;
  util::Config config;
};

TEST_F(TileRenderSurfaceTest, TilesGoToTheGroupOfTheirDisplayOrderOnTopOfIt) {
  auto third = make(makeClass(10, 3), 1);
  surface->insert(third, game::Level::MAP_FG, false);
  ASSERT_EQ(surface->fgLayer->get_numTiles(), 3);
  EXPECT_EQ(child(surface->fgLayer, 2)->getTileIndex(third->tile), 0);
  // Inserted later, drawn below: its group comes first.
  auto second = make(makeClass(11, 2), 2);
  surface->insert(second, game::Level::MAP_FG, false);
  EXPECT_EQ(child(surface->fgLayer, 1)->getTileIndex(second->tile), 0);
  EXPECT_EQ(surface->fgLayer->get_numTiles(), 3);

  // Each background order owns four children; order 0 shares the bottom group.
  auto back = make(makeClass(12, 2, 0), 3);
  surface->insert(back, game::Level::MAP_BG, false);
  ASSERT_EQ(surface->bgLayer->get_numTiles(), 8);
  EXPECT_EQ(child(surface->bgLayer, 4)->getTileIndex(back->tile), 0);
  auto zero = make(makeClass(13, 0, 0), 4);
  surface->insert(zero, game::Level::MAP_BG, false);
  EXPECT_EQ(child(surface->bgLayer, 0)->getTileIndex(zero->tile), 0);

  // Same group: the later one on top, and a swap to the same order brings a tile back up.
  auto sameOrder = make(third->entityClass, 5);
  surface->insert(sameOrder, game::Level::MAP_FG, false);
  EXPECT_EQ(child(surface->fgLayer, 2)->getTileIndex(sameOrder->tile), 1);
  surface->swapRenderLayer(third, 3);
  EXPECT_EQ(child(surface->fgLayer, 2)->getTileIndex(third->tile), 1);

  // The class chooses the layer: a background tile sitting in the foreground goes back to the background.
  surface->insert(back, game::Level::MAP_FG, false);
  EXPECT_TRUE(surface->holds(back, game::Level::MAP_FG));
  surface->swapRenderLayer(back, 1);
  EXPECT_EQ(child(surface->bgLayer, 0)->getTileIndex(back->tile), 1);
  EXPECT_FALSE(surface->holds(back, game::Level::MAP_FG));

  // A tile in no container stays out.
  surface->remove(second, game::Level::MAP_FG, false);
  surface->swapRenderLayer(second, 1);
  EXPECT_FALSE(second->tile->get_parent());
}

// Top-left corner of the first pixel of the colour, scanning rows.
std::pair<int, int> find(const platform::display::BitmapData& bd, std::uint32_t colour) {
  for (int y = 0; y < bd.get_height(); ++y)
    for (int x = 0; x < bd.get_width(); ++x)
      if (rendertest::pixelNear(bd, x, y, colour, 8)) return {x, y};
  return {-1, -1};
}

TEST_F(TileRenderSurfaceTest, TheRenderedForegroundFollowsTheScrollAndTheInterfaceStays) {
  ASSERT_NE(rendertest::renderer(), nullptr);
  auto fg = make(makeClass(10, 1, 1, RED), 1, 200, 120);
  auto hud = make(makeClass(11, 1, 2, BLUE), 2, 40, 40);
  level->insert(fg);
  level->insert(hud);
  ASSERT_TRUE(surface->holds(hud, game::Level::MAP_UI));
  surface->render();
  auto before = rendertest::renderToBitmap(*surface, 512, 288, WHITE);
  const auto fgAt = find(*before, RED), hudAt = find(*before, BLUE);
  ASSERT_GE(fgAt.first, 0);
  ASSERT_GE(hudAt.first, 0);

  surface->scroll = math::Vector2D(-100, -40);
  surface->render();
  auto after = rendertest::renderToBitmap(*surface, 512, 288, WHITE);
  EXPECT_EQ(find(*after, RED), std::make_pair(fgAt.first - 100, fgAt.second - 40));
  EXPECT_EQ(find(*after, BLUE), hudAt);
  EXPECT_TRUE(rendertest::pixelNear(*after, fgAt.first + 1, fgAt.second + 1, WHITE, 8));
}

TEST_F(TileRenderSurfaceTest, BackgroundGroupsFollowTheScrollAtTheirParallaxRates) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> orders;  // one background entity per order
    std::int32_t parallax;
    std::vector<double> percent;  // of the scroll, per group from the bottom (empty groups skipped)
  };
  const Case cases[] = {
      {"four groups from 0", {1, 2, 3, 4}, 0, {0, 25, 50, 75}},
      {"the empty middle group shares the rest", {1, 3}, 0, {0, 100.0 / 3}},
      {"100 moves with the foreground", {1, 2}, 100, {100, 100}},
  };
  std::int32_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surface = render::TileRenderSurface::create();
    surface->parallax = c.parallax;
    surface->scroll = math::Vector2D(-240, 60);
    std::vector<std::shared_ptr<TileContainer>> groups;
    for (const auto order : c.orders) {
      surface->insert(make(makeClass(id, order, 0), id), game::Level::MAP_BG, true);
      ++id;
      groups.push_back(child(surface->bgLayer, (order - 1) * 4));
    }
    surface->render();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      EXPECT_NEAR(groups[g]->get_x(), -240 * c.percent[g] / 100, 1e-9) << "group " << g;
      EXPECT_NEAR(groups[g]->get_y(), 60 * c.percent[g] / 100, 1e-9) << "group " << g;
    }
    EXPECT_EQ(surface->bgLayer->get_x(), surface->bgLayer->get_originX());  // the layer itself stays
  }
}

TEST_F(TileRenderSurfaceTest, WrappingKeepsTheSignOfTheOffsetAndPutsTheCopiesOnTheOtherSide) {
  struct Case {
    double offset, mainX, copyX;
  };
  const Case cases[] = {{-250, -50, 150}, {250, 50, -150}, {0, 0, 200}, {-400, 0, 200}};
  auto entity = make(makeClass(10, 1, 0), 1);
  level->insert(entity);
  surface->parallax = 100;
  surface->repeatBG = true;
  surface->render();  // builds the copies and the rectangles
  ASSERT_EQ(surface->layerRects.size(), 1u);
  surface->layerRects[0] = Rectangle(0, 0, 200, 100);
  const auto main = child(surface->bgLayer, 0), a = child(surface->bgLayer, 1), b = child(surface->bgLayer, 2),
             c3 = child(surface->bgLayer, 3);
  EXPECT_EQ(a->get_numTiles(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    surface->scroll = math::Vector2D(c.offset, -30);
    surface->render();
    EXPECT_EQ(main->get_x(), c.mainX);
    EXPECT_EQ(a->get_x(), c.copyX);
    EXPECT_EQ(a->get_y(), -30);
    EXPECT_EQ(b->get_x(), c.mainX);
    EXPECT_EQ(b->get_y(), 70);
    EXPECT_EQ(c3->get_x(), c.copyX);
    EXPECT_EQ(c3->get_y(), 70);
  }
}

TEST_F(TileRenderSurfaceTest, TheCopiesAreSnapshotsOfTheDrawnPlaceOnly) {
  auto entity = make(makeClass(10, 1, 0), 1, 64, 32);
  level->insert(entity);
  entity->tile->set_alpha(0.5);
  entity->tile->set_rotation(30);
  surface->repeatBG = true;
  surface->render();
  const auto copy = child(surface->bgLayer, 1)->getTileAt(0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_tileset(), entity->tile->get_tileset());
  EXPECT_EQ(copy->get_id(), entity->tile->get_id());
  EXPECT_EQ(copy->get_x(), entity->tile->get_x());
  EXPECT_EQ(copy->get_y(), entity->tile->get_y());
  EXPECT_EQ(copy->get_rotation(), 0);
  EXPECT_EQ(copy->get_alpha(), 1);
  // Rebuilt only when the background changed.
  entity->tile->set_x(500);
  surface->render();
  EXPECT_NE(child(surface->bgLayer, 1)->getTileAt(0)->get_x(), 500);
  surface->bgDirty();
  surface->render();
  EXPECT_EQ(child(surface->bgLayer, 1)->getTileAt(0)->get_x(), 500);
}

TEST_F(TileRenderSurfaceTest, WrapRectanglesCoverTheViewAndEachEntityPicture) {
  auto plain = make(makeClass(10, 1, 0), 1, 600, 320);
  auto scaledCls = makeClass(11, 2, 0);
  scaledCls->setTileSize(3, 2);
  auto scaled = make(scaledCls, 2, -64, 0);
  scaled->gridPos = math::Vector2D(-2, 0);
  scaled->get_image()->set_scaleX(2);
  level->insert(plain);
  level->insert(scaled);
  surface->repeatBG = true;
  TraceCapture cap;
  surface->render();
  EXPECT_TRUE(cap.contains("*** BUILD REPEAT LAYERS ***"));
  EXPECT_TRUE(cap.contains("create layer rect for:0 rect w:512 h:288"));
  EXPECT_TRUE(cap.contains("create layer rect for:1 rect w:512 h:288"));
  ASSERT_EQ(surface->layerRects.size(), 2u);
  const auto centre = plain->get_image()->boundCenter;
  const Rectangle& r0 = *surface->layerRects[0];
  EXPECT_EQ(r0.x, 0);
  EXPECT_EQ(r0.width, 600 - std::trunc(centre.x) + 32);
  EXPECT_EQ(r0.height, 320 - std::trunc(centre.y) + 32);
  // Scaled: its own size around the centre of its cell, shifted by half the extra columns and rows.
  const double w = scaled->get_image()->get_width(), h = scaled->get_image()->get_height();
  const double left = std::trunc(-48 - w / 2) + 32, top = std::trunc(16 - h / 2) + 16;
  const Rectangle& r1 = *surface->layerRects[1];
  EXPECT_EQ(r1.x, std::min(0.0, left));
  EXPECT_EQ(r1.y, std::min(0.0, top));
  EXPECT_TRUE(cap.contains("final dims x:"));
}

TEST_F(TileRenderSurfaceTest, BadBackgroundInputIsDrawnWithoutReadingOutsideTheRectangles) {
  // A record's "layer" 0 is kept on the class; it draws and wraps with the bottom group.
  auto zeroCls = core::EntityClass::create(20, std::make_shared<platform::display::BitmapData>(32, 32, true, RED), 0);
  zeroCls->unmarshallFromJSON(Dynamic::record({{"id", 20}, {"name", "sky"}, {"bg", true}, {"layer", 0}}));
  world->library->insert(zeroCls);
  ASSERT_EQ(zeroCls->get_gameLayer(), 0);
  auto sky = make(zeroCls, 1);
  level->insert(sky);
  EXPECT_EQ(child(surface->bgLayer, 0)->getTileIndex(sky->tile), 0);
  // An attachment's background tile has no entity in the level's map, so no rectangle.
  auto rider = make(makeClass(21, 2, 0), -5);
  surface->insert(rider, game::Level::MAP_BG, true);
  surface->repeatBG = true;
  surface->parallax = 50;
  surface->scroll = math::Vector2D(-1200, 0);
  TraceCapture cap;
  surface->render();
  EXPECT_TRUE(cap.contains("create layer rect for:0 rect w:512 h:288"));
  ASSERT_EQ(surface->layerRects.size(), 1u);
  EXPECT_EQ(child(surface->bgLayer, 1)->get_numTiles(), 1);
  const double period = surface->layerRects[0]->width;  // the view, widened by the picture
  EXPECT_EQ(child(surface->bgLayer, 0)->get_x(), std::fmod(-600, period));
  EXPECT_EQ(child(surface->bgLayer, 1)->get_x(), std::fmod(-600, period) + period);
  const auto riderGroup = child(surface->bgLayer, 4);
  EXPECT_EQ(riderGroup->get_x(), -1200 * 0.75);  // moved, not wrapped
  for (int copy = 5; copy <= 7; ++copy) EXPECT_EQ(child(surface->bgLayer, copy)->get_numTiles(), 0);

  // An empty rectangle has no period: nothing is divided by it.
  surface->layerRects[0] = Rectangle(0, 0, 0, 0);
  surface->render();
  EXPECT_TRUE(std::isfinite(child(surface->bgLayer, 0)->get_x()));
  EXPECT_TRUE(std::isfinite(child(surface->bgLayer, 1)->get_x()));
}

TEST_F(TileRenderSurfaceTest, SpriteModeShowsTheImagesInDisplayOrder) {
  for (const auto order : {3, 1, 2}) level->insert(make(makeClass(10 + order, order), order));
  auto bg = make(makeClass(20, 1, 0), 20);
  level->insert(bg);
  ASSERT_TRUE(bg->imageWrapper);
  EXPECT_EQ(bg->get_image()->get_parent(), bg->imageWrapper);
  auto names = [&](int layer) {
    std::string out;
    for (const auto& c : surface->spriteLayers.at(static_cast<std::size_t>(layer))->children())
      out += c->get_name() + " ";
    return out;
  };
  surface->set_spriteMode(true);
  // The pictures alone: a tilemap still listed would draw the last play frame under them.
  for (const auto& map : {surface->tilemapBG, surface->tilemapFG, surface->tilemapUI})
    EXPECT_FALSE(map->get_parent());
  EXPECT_EQ(surface->get_numChildren(), 1);
  EXPECT_EQ(surface->spriteSurface->get_parent(), surface);
  EXPECT_EQ(names(1), "0 1 2 ");
  // Filed in order also while shown, and without the platform's "added" event on the wrapped image.
  int added = 0;
  auto late = make(makeClass(30, 5), 30);
  late->get_image()->addEventListener(platform::events::Event::ADDED,
                                      platform::events::Listener([&](platform::events::Event&) { ++added; }));
  level->insert(late);
  level->insert(make(makeClass(31, 4), 31));
  EXPECT_EQ(names(1), "0 1 2 3 4 ");
  EXPECT_EQ(added, 0);
  EXPECT_NE(std::dynamic_pointer_cast<ui::SimpleSprite>(late->imageWrapper), nullptr);

  level->removeEntity(late);
  EXPECT_FALSE(late->imageWrapper);
  EXPECT_FALSE(late->get_image()->get_parent());

  surface->setMaskEnabled(true);
  surface->repeatBG = true;
  surface->set_spriteMode(false);
  EXPECT_FALSE(surface->spriteSurface);
  const int n = surface->get_numChildren();
  EXPECT_EQ(n, 4);  // the mask and each tilemap once
  EXPECT_EQ(surface->getChildAt(n - 3), surface->tilemapBG);  // above the mask
  EXPECT_EQ(surface->getChildAt(n - 2), surface->tilemapFG);
  EXPECT_EQ(surface->getChildAt(n - 1), surface->tilemapUI);
  EXPECT_TRUE(child(surface->bgLayer, 1)->get_visible());
  surface->set_spriteMode(true);
  surface->repeatBG = false;
  surface->set_spriteMode(false);
  EXPECT_FALSE(child(surface->bgLayer, 3)->get_visible());
  // However often the mode switched, each map is on the surface once (twice, a half-transparent picture is
  // drawn twice), and knows it.
  const auto& shown = surface->children();
  for (const auto& map : {surface->tilemapBG, surface->tilemapFG, surface->tilemapUI}) {
    EXPECT_EQ(map->get_parent(), surface);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), map), 1);
  }
}

TEST_F(TileRenderSurfaceTest, TheMaskIsOneViewSizedShape) {
  surface->setMaskEnabled(true);
  surface->setMaskEnabled(true);
  int shapes = 0;
  for (const auto& c : surface->children()) shapes += std::dynamic_pointer_cast<platform::display::Shape>(c) ? 1 : 0;
  EXPECT_EQ(shapes, 1);
  ASSERT_EQ(surface->get_mask(), surface->bgMask);
  EXPECT_EQ(surface->bgMask->getBounds(surface.get()), Rectangle(0, 0, 512, 288));
  surface->setMaskEnabled(false);
  EXPECT_FALSE(surface->get_mask());
  EXPECT_FALSE(surface->bgMask->get_parent());
  EXPECT_EQ(surface->getRectangleIndex(1, 2, 3, 4), -1);
}

TEST_F(TileRenderSurfaceTest, TheCameraWritesItsFieldsByName) {
  const auto& table = render::TileRenderSurface::properties();
  EXPECT_TRUE(table.set(*surface, "parallax", Dynamic(40)));
  EXPECT_TRUE(table.set(*surface, "repeatBG", Dynamic(true)));
  EXPECT_TRUE(table.set(*surface, "scroll", Dynamic::record({{"x", -12}, {"y", 7}})));
  EXPECT_EQ(surface->parallax, 40);
  EXPECT_TRUE(surface->repeatBG);
  EXPECT_TRUE(surface->scroll.equals(math::Vector2D(-12, 7)));
  // The vector read by name is the surface's own.
  auto scroll = table.get(*surface, "scroll").asHost<math::Vector2D>();
  ASSERT_TRUE(scroll);
  scroll->x = -30;
  EXPECT_EQ(surface->scroll.x, -30);
  EXPECT_EQ(table.get(*surface, "viewRect").asHost<Rectangle>()->width, 512);
  EXPECT_EQ(table.get(*surface, "fgLayer").asHost<TileContainer>(), surface->fgLayer);
  TraceCapture cap;
  EXPECT_TRUE(table.set(*surface, "bgScroll", Dynamic("junk")));
  EXPECT_TRUE(cap.contains("ERROR - not a vector"));
  EXPECT_TRUE(surface->bgScroll.equals(math::Vector2D(0, 0)));
}

TEST_F(TileRenderSurfaceTest, ASecondCleanupOnlyTraces) {
  auto entity = make(makeClass(10, 1), 1);
  level->insert(entity);
  TraceCapture cap;
  surface->cleanup();
  EXPECT_TRUE(cap.contains("clean TileRenderSurface"));
  EXPECT_FALSE(surface->tilemapFG->get_parent());
  EXPECT_TRUE(surface->fgObjects.empty());
  surface->addChild(surface->tilemapFG);  // anything a second cleanup would touch
  cap.clear();
  surface->cleanup();
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"clean TileRenderSurface"});
  EXPECT_EQ(surface->tilemapFG->get_parent(), surface);
  // Its use has ended: a late insert is traced and skipped.
  surface->insert(make(makeClass(11, 1), 2), game::Level::MAP_FG, false);
  EXPECT_TRUE(cap.contains("ERROR - render surface already cleaned"));
}

}  // namespace tile_render_surface_test
