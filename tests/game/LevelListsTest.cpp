// Which of a level's structures an entity lands in when it enters, and that leaving empties them again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Particle.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "model/BehaviorComponent.hpp"
#include "render/TileRenderSurface.hpp"

namespace {

using platform::Dynamic;
using EntityList = std::vector<std::shared_ptr<core::Entity>>;

// True only when the entity is listed exactly once, so a doubled entry fails the check just as a
// missing one does; a false result can mean either.
bool holds(const EntityList& list, const std::shared_ptr<core::Entity>& entity) {
  return std::count(list.begin(), list.end(), entity) == 1;
}

// Sets up a level with id 3 and a render surface. makeClass() registers a class in the world's
// library and place() builds an entity of it, which the level does not know until the test inserts
// it.
class LevelListsTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    // Must agree with the factor 32 in place(), because the level works out an entity's cells from
    // its pixel position.
    RunState::setCellSize(32);
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
  }
  std::shared_ptr<core::EntityClass> makeClass(std::int32_t id) {
    auto cls = core::EntityClass::create(id);
    world->library->insert(cls);
    return cls;
  }
  // An entity of the class at a grid cell.
  std::shared_ptr<core::Entity> place(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id, int gx, int gy) {
    // The position is passed in pixels, so cell (5, 8) becomes (160, 256). The entity gets a clone
    // of the class's picture instead of sharing it.
    auto entity = core::Entity::create(cls, gx * 32, gy * 32, cls->get_image()->clone(), level->id);
    // The sign of the id matters to the level: in these tests positive ids are placed entities and
    // negative ones are spawned during play.
    entity->set_id(id);
    return entity;
  }
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
};

TEST_F(LevelListsTest, AWideEntityFillsEveryCellItCoversOnceAndLeavesThemEmpty) {
  auto wide = makeClass(4);
  // Three columns by two rows, so from cell (4, 7) the entity covers columns 4 to 6 and rows 7 to
  // 8.
  wide->setTileSize(3, 2);
  auto small = makeClass(5);
  auto entity = place(wide, 1, 4, 7);
  auto other = place(small, 2, 5, 8);
  // Goes in before the wide entity, so the cell they share, (5, 8), has a known order to check.
  level->insert(other);
  level->insert(entity);
  level->insert(entity);  // a second insert lists it no more often

  // Indexed by layer, then column, then row. The reference is kept so that the checks after the
  // removal read the same live map.
  const auto& fg = level->spaceMap[game::Level::MAP_FG];
  for (int x = 4; x <= 6; ++x)
    for (int y = 7; y <= 8; ++y) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_TRUE(holds(fg.at(x).at(y), entity));
    }
  EXPECT_EQ(fg.at(5).at(8), (EntityList{other, entity}));
  EXPECT_EQ(level->cellContents(5, 8), other);  // the first one in
  // Just outside the footprint: (7, 7) is one column to the right of it and (4, 9) one row below.
  EXPECT_EQ(level->cellContents(7, 7), nullptr);
  EXPECT_EQ(level->cellContents(4, 9), nullptr);
  EntityList picked;
  level->allCellContents(picked, 4, 7);
  // The call appends to the list it is given and passes over what is already there: cell (5, 8)
  // holds both entities, but only the small one is added.
  level->allCellContents(picked, 5, 8);
  EXPECT_EQ(picked, (EntityList{entity, other}));
  // The cell itself, for callers that keep their own membership: insertion order, null without a record.
  ASSERT_NE(level->editingCell(5, 8), nullptr);
  EXPECT_EQ(*level->editingCell(5, 8), (EntityList{other, entity}));
  EXPECT_EQ(level->editingCell(7, 7), nullptr);
  EXPECT_TRUE(level->spaceMap[game::Level::MAP_BG].empty());

  // Empties the cells but keeps their records, so at() still reaches them below. Only the small
  // entity stays in (5, 8).
  level->removeEntity(entity);
  for (int x = 4; x <= 6; ++x)
    for (int y = 7; y <= 8; ++y) EXPECT_EQ(fg.at(x).at(y), (x == 5 && y == 8 ? EntityList{other} : EntityList{}));
  EXPECT_EQ(level->cellContents(4, 7), nullptr);
}

TEST_F(LevelListsTest, BackgroundEntitiesAreMappedOnTheirOwnLayer) {
  auto bg = makeClass(4);
  // Set before the entity is inserted, because the insertion picks the layer from the class.
  bg->bgGlobalLayer = true;
  auto entity = place(bg, 1, 2, 2);
  level->insert(entity);
  EXPECT_EQ(level->cellContents(2, 2), nullptr);  // the grid edits the foreground
  EXPECT_TRUE(level->spaceMap[game::Level::MAP_FG].empty());
  // The reference is used again after the removal, which relies on the cell's list being emptied
  // in place and not erased from the map.
  const auto& cell = level->spaceMap[game::Level::MAP_BG].at(2).at(2);
  EXPECT_EQ(cell, EntityList{entity});
  level->removeEntity(entity);
  EXPECT_TRUE(cell.empty());
}

TEST_F(LevelListsTest, RemovingFromACellThatWasNeverFilledIsTracedAndSkipped) {
  // Built but never inserted, so the foreground has no record for cell (2, 2) and the deletion
  // takes its error path. A null entity is turned away with a message of its own.
  auto entity = place(makeClass(4), 1, 2, 2);
  platform::system::TraceCapture cap;
  level->deleteSpaceMap(entity, game::Level::MAP_FG);
  EXPECT_TRUE(cap.contains("ERROR - cannot delete entity from bogus spacemap"));
  level->deleteSpaceMap(nullptr, game::Level::MAP_FG);
  EXPECT_TRUE(cap.contains("ERROR - cannot delete bogus entity from spacemap"));
}

TEST_F(LevelListsTest, EntitiesThatMustThinkAreSmartAndOnlyPhysicsMoversAreDynamic) {
  struct Case {
    const char* name;
    // The first seven flags describe the entity and its chain of classes; the last two name the
    // lists it must then be on. No row expects both lists, and the plain row expects neither.
    bool attached, behaviours, networked, parentBehaviours, grandparentNetworked, moves, turns;
    bool smart, dynamic;
  };
  const Case cases[] = {
      {"plain", false, false, false, false, false, false, false, false, false},
      {"moving", false, false, false, false, false, true, false, false, true},
      {"turning", false, false, false, false, false, false, true, false, true},
      {"attached", true, false, false, false, false, true, false, true, false},
      {"behaviours", false, true, false, false, false, true, false, true, false},
      {"networked", false, false, true, false, false, true, false, true, false},
      {"parent with behaviours", false, false, false, true, false, true, false, true, false},
      {"replicated grandparent", false, false, false, false, true, false, false, true, false},
  };
  // Something for the attached row to hang on. Its id of 90 stays clear of the class ids used by
  // the loop, which run from 10 to 33.
  auto carrier = place(makeClass(90), 90, 0, 0);
  level->insert(carrier);
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row uses three class ids, linked through parent: the first row makes grandparent 10,
    // parent 11 and class 12. This shows that behaviours or networking two steps up still count.
    auto grandparent = makeClass(id);
    grandparent->networkEnabled = c.grandparentNetworked;
    auto parent = makeClass(id + 1);
    parent->parent = grandparent;
    if (c.parentBehaviours) parent->behaviorComponent = std::make_shared<model::BehaviorComponent>(parent);
    auto cls = makeClass(id + 2);
    cls->parent = parent;
    cls->networkEnabled = c.networked;
    if (c.behaviours) cls->behaviorComponent = std::make_shared<model::BehaviorComponent>(cls);
    cls->set_moves(c.moves);
    cls->set_physicsRotEnabled(c.turns);
    auto entity = place(cls, id, 1, 1);
    // Has to be set before the insertion, since that is when the level chooses the entity's list.
    if (c.attached) entity->attachedTo = carrier;
    id += 3;
    level->insert(entity);
    EXPECT_EQ(holds(level->smartObjects, entity), c.smart);
    EXPECT_EQ(holds(level->dynamicObjects, entity), c.dynamic);
    // Must settle on the same answer as the insertion: a mover is not listed a second time, and a
    // smart entity that moves is still kept off the dynamic list.
    level->handleDynamic(entity);  // the class's physics settings changed
    EXPECT_EQ(holds(level->dynamicObjects, entity), c.dynamic);
    if (c.attached) entity->attachedTo.reset();
  }
}

TEST_F(LevelListsTest, BehavioursAddedLaterMoveAMoverToTheThinkers) {
  auto cls = makeClass(4);
  cls->set_moves(true);
  auto entity = place(cls, 1, 0, 0);
  level->insert(entity);
  ASSERT_TRUE(holds(level->dynamicObjects, entity));
  level->makeSmartObject(entity);
  // The first call already moved the entity from one list to the other; the repeat must not list
  // it twice, which holds() would report as false.
  level->makeSmartObject(entity);
  EXPECT_TRUE(holds(level->smartObjects, entity));
  EXPECT_FALSE(holds(level->dynamicObjects, entity));
}

TEST_F(LevelListsTest, OnlyPlacedEntitiesWaitAsZombies) {
  auto cls = makeClass(4);
  auto placed = place(cls, 5, 0, 0);
  // The negative id marks it as spawned, which is all that sets it apart from the placed entity of
  // the same class.
  auto spawned = place(cls, -3, 1, 0);
  level->insert(placed);
  level->insert(spawned);
  // Despawning takes both entities out of their cells, but only the one with id 5 is flagged and
  // kept in the zombies list.
  level->despawn(placed);
  level->despawn(spawned);
  EXPECT_EQ(level->zombies, EntityList{placed});
  EXPECT_TRUE(placed->zombie);
  EXPECT_FALSE(spawned->zombie);
  EXPECT_EQ(level->cellContents(0, 0), nullptr);
  EXPECT_EQ(level->cellContents(1, 0), nullptr);
}

TEST_F(LevelListsTest, TheNextFrameTakesRemovedEntitiesOffTheListsAndReleasesOnlyTransientOnes) {
  auto cls = makeClass(4);
  cls->set_moves(true);
  auto placed = place(cls, 5, 0, 0);
  auto spark = place(cls, -3, 1, 0);
  auto particle = std::make_shared<core::Particle>();
  // Starts out alive, so that finding it dead at the end proves the cleanup of its entity reached
  // it.
  particle->state = core::Particle::STATE_ALIVE;
  spark->particle = particle;
  level->insert(placed);
  level->insert(spark);
  // Puts the spark on the smart list while the placed mover stays on the dynamic one, so each list
  // has an entry to lose.
  level->makeSmartObject(spark);
  level->removeEntity(placed);
  level->removeEntity(spark);
  // Still listed for the rest of the frame they were removed in.
  EXPECT_TRUE(holds(level->dynamicObjects, placed));
  EXPECT_TRUE(holds(level->smartObjects, spark));
  // Works off deadList and takes both entities off their lists. Only the one with the negative id
  // is cleaned, and its particle dies with it.
  level->think(0);
  EXPECT_TRUE(level->deadList.empty());
  EXPECT_TRUE(level->smartObjects.empty());
  EXPECT_TRUE(level->dynamicObjects.empty());
  EXPECT_FALSE(placed->get_cleaned());
  EXPECT_TRUE(spark->get_cleaned());
  EXPECT_EQ(particle->state, core::Particle::STATE_DEAD);
}

}  // namespace
