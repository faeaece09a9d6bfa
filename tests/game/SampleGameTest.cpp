// The shipped game, started as the program starts it: its classes load with their pictures, animation and
// graph, the class tree links, and the first level builds its entities from the packaged records.
#include <gtest/gtest.h>

#include "app/ShellTestSupport.hpp"
#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/Port.hpp"
#include "logic/triggers/Collision.hpp"
#include "model/BehaviorComponent.hpp"

namespace sample_game_test {

using namespace shelltest;

class SampleGame : public ShellTest {};

TEST_F(SampleGame, ClassesLoadAndTheFirstLevelBuildsItsEntities) {
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(std::string(MOBRA_BUILD_DIR)));
  TraceCapture cap;
  Main::launch(app.stage());
  ASSERT_TRUE(runUntil([] { return Builder::startupComplete; }));
  auto world = game::World::get_instance();
  ASSERT_TRUE(runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }, 300));

  // Every class announced its load before the world went on to the first level.
  const auto lines = cap.messages();
  const int worldDone = indexOf(lines, "WORLD LOAD COMPLETE, load level...");
  ASSERT_GE(worldDone, 0);
  for (const char* name : {"Critter", "Hero", "Ground", "Cloud"}) {
    const auto cls = world->library->byName(name);
    ASSERT_TRUE(cls) << name;
    EXPECT_TRUE(cls->loadInfo.complete) << name;
    bool announced = false;
    for (int i = 0; i < worldDone; ++i)
      announced |= lines[static_cast<std::size_t>(i)].find(std::string("load complete:[EntityClass] ") + name) == 0;
    EXPECT_TRUE(announced) << name;
  }

  const auto critter = world->library->byName("Critter");
  const auto hero = world->library->byName("Hero");
  EXPECT_EQ(hero->parent, critter);
  EXPECT_TRUE(hero->inheritsFrom(critter->get_id()));
  EXPECT_TRUE(world->library->byId(3104)->bgGlobalLayer);
  // The critter's picture is two frames wide and blinks.
  EXPECT_EQ(critter->get_image()->get_animationNames(), (std::vector<std::string>{"blink"}));

  // Its graph: a collision trigger into a bundle whose input passes straight to its output.
  ASSERT_EQ(critter->triggers.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<logic::triggers::Collision>(critter->triggers[0]));
  auto bundle = logic::NodeGroup::byId("5a3c0c1e00b1a001");
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->inputs.size(), 1u);
  ASSERT_TRUE(bundle->inputs[0]->get_nodeGroupInput());
  EXPECT_EQ(bundle->inputs[0]->get_nodeGroupInput()->get_tag(), "hit");
  ASSERT_EQ(bundle->inputs[0]->links.size(), 1u);
  EXPECT_EQ(bundle->inputs[0]->links[0]->output->node, critter->triggers[0].get());
  EXPECT_EQ(critter->behaviorComponent->nodes.size(), 4u);

  // The first level: sixteen ground cells, a critter, the hero and two clouds, from the packaged records.
  const auto level = world->get_level();
  EXPECT_EQ(level->entities.size(), 20u);
  std::map<std::string, int> byClass;
  for (const auto& entity : level->entities) byClass[entity->entityClass->get_name()] += 1;
  EXPECT_EQ(byClass, (std::map<std::string, int>{{"Cloud", 2}, {"Critter", 1}, {"Ground", 16}, {"Hero", 1}}));
  // The ground cells merge into static colliders as the level starts; no body is left without mass and no step
  // fails.
  const auto all = cap.messages();
  EXPECT_GE(indexOf(all, "+++ BUILD MERGED COLLISIONS +++"), 0);
  for (const auto& line : all) {
    EXPECT_EQ(line.find("Error: body has no mass:"), std::string::npos) << line;
    EXPECT_EQ(line.find("ERROR - simulation exception occurred: "), std::string::npos) << line;
  }
  for (const auto& entity : level->entities) {
    if (entity->name == "Hero") {
      EXPECT_EQ(entity->get_id(), 81101);
    }
  }
}

}  // namespace sample_game_test
