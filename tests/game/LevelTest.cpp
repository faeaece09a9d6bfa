// A level's entities: asked for when it loads, built from the class library in batches, then thinking and
// placing their tiles each frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Grid.hpp"
#include "app/ShellTestSupport.hpp"
#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/display/Tile.hpp"
#include "platform/dynamic/Json.hpp"
#include "render/TileRenderSurface.hpp"
#include "util/Config.hpp"

namespace {

using platform::Dynamic;
using platform::system::TraceCapture;

Dynamic placement(std::int32_t id, std::int32_t classId, double x, double y, Dynamic extra = Dynamic::object()) {
  Dynamic record = Dynamic::record({{"id", id}, {"entity_class_id", classId}, {"grid_pos_x", x}, {"grid_pos_y", y},
                                    {"name", "E" + std::to_string(id)}});
  for (const auto& key : extra.fields()) record.setField(key, extra.field(key));
  return Dynamic::record({{"entity", record}});
}

class LevelTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    world->zembrixVersion = 2;
    Grid::set_size(32);
    cls = core::EntityClass::create(4);
    world->library->insert(cls);
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = std::make_shared<render::TileRenderSurface>();
    RunState::mode = RunState::BUILD_MODE;  // loading does not start the world
    pkg.addConfig("http://127.0.0.1:9/api");
    answer("[]");
  }
  // The packaged answer to level 3's entity request.
  void answer(const std::string& json) {
    pkg.addAnswer("entity", 3, "for_level", json);
    pkg.use();
    config.load();
  }
  std::shared_ptr<core::Entity> built(std::int32_t id) const {
    for (const auto& e : level->entities)
      if (e->get_id() == id) return e;
    return nullptr;
  }
  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<game::Level> level;
  shelltest::Package pkg;
  util::Config config;
};

TEST_F(LevelTest, RecordsBecomeEntitiesOfTheirClass) {
  world->zembrixVersion = 1;
  core::Entity::legacyOffsetX = 2;
  core::Entity::legacyOffsetY = 0;
  level->entityDataList = Dynamic::list({placement(1, 4, 10, 5),
                                         placement(2, 4, 3, 3, Dynamic::record({{"scale_x", 2}})),
                                         placement(3, 4, 3, 3, Dynamic::record({{"scale_x", 2}, {"scale_y", 1}})),
                                         placement(4, 99, 0, 0), Dynamic("junk")});
  TraceCapture cap;
  level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
  EXPECT_TRUE(cap.contains("cowardly refusing to parse this:junk"));
  EXPECT_TRUE(cap.contains("[ERROR] missing entity class for id:99"));
  ASSERT_EQ(level->entities.size(), 3u);
  EXPECT_EQ(level->entities.back(), built(1));  // the first record is built last
  auto first = built(1);
  EXPECT_EQ(first->displayPos.x, 256);  // 32 × (10 − 2)
  EXPECT_EQ(first->displayPos.y, 160);
  EXPECT_EQ(first->name, "E1");
  EXPECT_EQ(first->get_levelId(), 3);
  EXPECT_EQ(first->entityClass, cls);
  EXPECT_NE(first->get_image(), cls->get_image());  // a clone of its own
  EXPECT_EQ(built(2)->initialScale.x, 1);          // scale_x alone keeps the class's scale
  EXPECT_EQ(built(3)->initialScale.x, 2);
  EXPECT_TRUE(std::static_pointer_cast<render::TileRenderSurface>(level->renderSurface)->holds(first, 1));
  EXPECT_TRUE(level->get_loaded());
  EXPECT_TRUE(level->entityDataList.isNull());
}

TEST_F(LevelTest, OnlyBuiltEntitiesCountTowardsTheBatch) {
  std::vector<Dynamic> records;
  for (int i = 0; i < 3; ++i) records.push_back(placement(10 + i, 4, i, 0));
  for (int i = 0; i < 4; ++i) records.push_back(placement(20 + i, 77, 0, 0));
  level->entityDataList = Dynamic::list(records);
  int loaded = 0;
  level->addEventListener(game::Level::LOADED, platform::events::Listener([&](platform::events::Event&) { ++loaded; }));
  level->processEntityList(2);
  EXPECT_EQ(level->entities.size(), 2u);
  EXPECT_FALSE(level->get_loaded());
  level->processEntityList(2);
  EXPECT_EQ(level->entities.size(), 3u);
  EXPECT_EQ(loaded, 1);
}

TEST_F(LevelTest, LoadAsksForTheLevelsEntities) {
  answer("[" + platform::dynamic::Json::stringify(placement(8, 4, 1, 2)) + "]");
  world->set_level(level);  // loads it; the packaged answer arrives inside
  EXPECT_FALSE(level->loading);
  EXPECT_TRUE(level->simulator);
  level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
  ASSERT_TRUE(built(8));
  EXPECT_EQ(built(8)->displayPos.x, 32);
}

TEST_F(LevelTest, PlayingFramesRunThinkThenPlacement) {
  world->set_level(level);
  level->entityDataList = Dynamic::list({placement(5, 4, 2, 1)});
  level->processEntityList(10);
  auto entity = built(5);
  ASSERT_TRUE(entity);
  level->makeSmartObject(entity);
  entity->runTimePos = math::Vector2D(100, 50);
  RunState::mode = RunState::PLAY_MODE;
  RunState::startupComplete = true;
  level->think(1);
  const auto& c = cls->get_image()->boundCenter;
  EXPECT_EQ(entity->tile->get_x(), 100 + entity->tile->get_originX() - static_cast<int>(c.x));

  // A despawned transient entity is cleaned after the frame; a stored one waits for a restart.
  auto spark = cls->createEntity(0, 0, false);
  spark->set_id(-2);
  level->insert(spark);
  level->despawn(spark);
  level->despawn(entity);
  EXPECT_TRUE(entity->zombie);
  level->think(2);
  EXPECT_TRUE(spark->get_cleaned());
  EXPECT_FALSE(entity->get_cleaned());
  level->reset(true);
  EXPECT_FALSE(entity->zombie);
  EXPECT_EQ(built(5), entity);
}

}  // namespace
