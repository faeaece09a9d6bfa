// The shipped game as the player sees it: Meadow started headless, settled, and its stage rendered through the
// platform renderer and read back. Sample points come from where the entities' tiles actually are, so moving the
// art or the level layout does not break the test; colours are those the art tool paints with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/geom/Point.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/TileRenderSurface.hpp"

namespace sample_game_render_test {

using namespace shelltest;
using platform::system::TraceCapture;
using platform::display::BitmapData;
using platform::display::Tilemap;
using platform::geom::Point;
using platform::geom::Rectangle;
using EntityPtr = std::shared_ptr<core::Entity>;

// The art tool's palette (tools/sample_art.py).
constexpr std::uint32_t kPlayerShirt = 0xFFC8283C;  // (200, 40, 60): the player's body, around its centre
constexpr std::uint32_t kCratePlank = 0xFF8C5F2D;   // (140, 95, 45): the crossing planks at a crate's centre
constexpr std::uint32_t kHeartRed = 0xFFDC1E3C;     // (220, 30, 60)
constexpr std::uint32_t kHillLight = 0xFF46963C;    // (70, 150, 60)
constexpr std::uint32_t kHillDark = 0xFF3C8737;     // (60, 135, 55): every fifth 8 × 8 block of a hill
constexpr int kTolerance = 6;                       // the stage scales the view: sampling may blend a little

class SampleGameRender : public SampleGameShell {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  }

  // Starts the game and runs until Meadow has built its entities and three seconds of play let them settle.
  std::shared_ptr<game::Level> startAndSettle() {
    level = launchSampleGame();
    if (!level || !logicFrames(90)) return nullptr;
    surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    return surface ? level : nullptr;
  }

  std::shared_ptr<BitmapData> frame() { return rendertest::renderer()->screenshot(*app_->stage()); }

  std::vector<EntityPtr> ofClass(const std::string& name) const {
    std::vector<EntityPtr> found;
    for (const auto* layer : {&level->bgEntities, &level->entities, &level->uiEntities})
      for (const auto& entity : *layer)
        if (entity->entityClass->get_name() == name) found.push_back(entity);
    return found;
  }

  // The tilemap that draws the entity's layer.
  const Tilemap& mapOf(const core::Entity& entity) const {
    const auto& cls = *entity.entityClass;
    return *(cls.bgGlobalLayer ? surface->tilemapBG : cls.uiGlobalLayer ? surface->tilemapUI : surface->tilemapFG);
  }
  // A point of the entity's picture (its own pixels) on the stage, wherever its tile and layer are.
  Point onStage(const core::Entity& entity, const Point& inPicture) const {
    return mapOf(entity).localToGlobal(entity.tile->concatenatedTransform().transformPoint(inPicture));
  }
  // A stage point in the entity's picture.
  Point inPicture(const core::Entity& entity, const Point& global) const {
    return entity.tile->concatenatedTransform().inverted().transformPoint(mapOf(entity).globalToLocal(global));
  }
  Point centreOnStage(const core::Entity& entity) const {
    const Rectangle& r = entity.entityClass->imageRect;
    return onStage(entity, Point(r.width / 2, r.height / 2));
  }
  // The stage rectangle the entity's drawn picture covers.
  Rectangle boundsOnStage(const core::Entity& entity) const {
    const Rectangle b = entity.tile->getBounds(nullptr);
    const Point a = mapOf(entity).localToGlobal(Point(b.x, b.y));
    const Point z = mapOf(entity).localToGlobal(Point(b.x + b.width, b.y + b.height));
    return Rectangle(a.x, a.y, z.x - a.x, z.y - a.y);
  }
  // Whether the entity's own picture is opaque at a point of it.
  static bool opaqueAt(const core::Entity& entity, const Point& p) {
    const auto& tileset = entity.tile->get_tileset();
    const auto rect = tileset ? tileset->getRect(entity.tile->get_id()) : std::nullopt;
    if (!rect || p.x < 0 || p.y < 0 || p.x >= rect->width || p.y >= rect->height) return false;
    const std::uint32_t argb = tileset->get_bitmapData()->getPixel32(static_cast<int>(rect->x + p.x),
                                                                     static_cast<int>(rect->y + p.y));
    return (argb >> 24) == 0xFF;
  }
  bool coveredByForeground(const Point& global) const {
    for (const auto* layer : {&level->entities, &level->uiEntities})
      for (const auto& entity : *layer)
        if (boundsOnStage(*entity).contains(global.x, global.y)) return true;
    return false;
  }

  static ::testing::AssertionResult shows(const BitmapData& shot, const Point& p, std::uint32_t colour) {
    return rendertest::pixelNear(shot, static_cast<int>(p.x), static_cast<int>(p.y), colour, kTolerance);
  }

  std::shared_ptr<game::Level> level;
  std::shared_ptr<render::TileRenderSurface> surface;
  TraceCapture cap;
};

TEST_F(SampleGameRender, MeadowDrawsItsLayersInOrder) {
  ASSERT_TRUE(startAndSettle());
  EXPECT_GE(indexOf(cap.messages(), "+Use Tile Rendering"), 0);
  const auto shot = frame();
  ASSERT_TRUE(shot);

  // A hill where nothing stands in front of it: the middle of an 8 × 8 block of its picture, light or dark.
  const auto hills = ofClass("Hill");
  ASSERT_EQ(hills.size(), 2u);
  std::optional<Point> hillPoint;
  bool hillDark = false;
  for (const auto& hill : hills) {
    const Rectangle& r = hill->entityClass->imageRect;
    for (int by = 0; !hillPoint && by * 8 < r.height; ++by)
      for (int bx = 0; !hillPoint && bx * 8 < r.width; ++bx) {
        const Point p(bx * 8 + 4, by * 8 + 4);
        if (!opaqueAt(*hill, p) || coveredByForeground(onStage(*hill, p))) continue;
        hillPoint = onStage(*hill, p);
        hillDark = (bx + by) % 5 == 0;
      }
  }
  ASSERT_TRUE(hillPoint) << "no hill pixel is left uncovered";
  EXPECT_TRUE(shows(*shot, *hillPoint, hillDark ? kHillDark : kHillLight));

  // The player and the crates in front; at least one of them stands on an opaque part of a hill.
  std::vector<std::pair<EntityPtr, std::uint32_t>> front;
  for (const auto& player : ofClass("Player")) front.emplace_back(player, kPlayerShirt);
  for (const auto& crate : ofClass("Crate")) front.emplace_back(crate, kCratePlank);
  ASSERT_EQ(front.size(), 4u);
  int overHill = 0;
  for (const auto& [entity, colour] : front) {
    const Point centre = centreOnStage(*entity);
    EXPECT_TRUE(shows(*shot, centre, colour)) << entity->name;
    for (const auto& hill : hills) overHill += opaqueAt(*hill, inPicture(*hill, centre)) ? 1 : 0;
  }
  EXPECT_GE(overHill, 1) << "no foreground sample lies over a hill: the layout no longer shows the order";

  // The heart on top of everything.
  const auto hearts = ofClass("Heart");
  ASSERT_EQ(hearts.size(), 1u);
  EXPECT_TRUE(shows(*shot, centreOnStage(*hearts[0]), kHeartRed));
}

// A cloud (white at 200/255) over Meadow's sky is drawn once: its centre mixes the two once, on the first load
// as after R starts the game over. Drawn twice, the white would cover the sky almost wholly.
TEST_F(SampleGameRender, TheBackgroundIsDrawnOnceFromTheFirstLoadOn) {
  const std::uint32_t once = 0xFFE5F4FB;  // (229, 244, 251): sky (135, 206, 235) + (255 - sky) × 200 / 255
  ASSERT_TRUE(startAndSettle());
  for (const char* when : {"after a fresh start", "after R"}) {
    SCOPED_TRACE(when);
    const auto clouds = ofClass("Cloud");
    ASSERT_EQ(clouds.size(), 2u);
    const auto shot = frame();
    ASSERT_TRUE(shot);
    for (const auto& cloud : clouds) {
      const Point centre = centreOnStage(*cloud);
      ASSERT_FALSE(coveredByForeground(centre)) << cloud->name;
      EXPECT_TRUE(shows(*shot, centre, once)) << cloud->name;
    }
    // R: the game over from Meadow.
    key(SDLK_r, SDL_SCANCODE_R, true);
    ASSERT_TRUE(logicFrames(2));
    key(SDLK_r, SDL_SCANCODE_R, false);
    bool left = false;
    ASSERT_TRUE(runUntil([&] {
      auto now = game::World::currentLevel();
      left = left || !now || !now->get_loaded();
      return left && now && now->get_loaded() && now->get_name() == "Meadow";
    }, 600));
    level = game::World::currentLevel();
    surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    ASSERT_TRUE(surface && logicFrames(30));
  }
}

TEST_F(SampleGameRender, ScrollingMovesTheForegroundAndLeavesTheInterface) {
  ASSERT_TRUE(startAndSettle());
  const auto crates = ofClass("Crate");
  const auto hearts = ofClass("Heart");
  ASSERT_FALSE(crates.empty());
  ASSERT_EQ(hearts.size(), 1u);
  // The crate's picture centre in the foreground map's space, and its place on stage after the scroll.
  const Rectangle& r = crates[0]->entityClass->imageRect;
  const Point local = crates[0]->tile->concatenatedTransform().transformPoint(Point(r.width / 2, r.height / 2));
  const Point before = surface->tilemapFG->localToGlobal(local);
  const Point after = surface->tilemapFG->localToGlobal(Point(local.x - 100, local.y - 40));
  const Point heart = centreOnStage(*hearts[0]);

  surface->scroll = math::Vector2D(-100, -40);
  surface->render();
  const auto shot = frame();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shows(*shot, after, kCratePlank)) << crates[0]->name;
  EXPECT_FALSE(shows(*shot, before, kCratePlank)) << "the crate is still where it was";
  EXPECT_TRUE(shows(*shot, heart, kHeartRed));
}

}  // namespace sample_game_render_test
