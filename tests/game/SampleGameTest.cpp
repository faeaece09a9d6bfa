// The shipped game, started as the program starts it: its classes load with their pictures, animations and
// graph, the class tree links, Meadow builds its entities from the packaged records into the right layers and
// lists, its crates come to rest on the merged floor, its ball rolls off the big crate and comes to rest, its critter
// sways by script, and a pending switch takes the game to Cavern.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SoundLibrary.hpp"
#include "assets/ZemSound.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/Link.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/Port.hpp"
#include "logic/components/SoundEffect.hpp"
#include "logic/triggers/Collision.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Trace.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/ISim.hpp"
#include "widgets/AssetLoader.hpp"

namespace sample_game_test {

using namespace shelltest;
using platform::system::TraceCapture;
using EntityPtr = std::shared_ptr<core::Entity>;
using Counts = std::map<std::string, int>;

constexpr double kFloorTop = 8 * 32;  // Meadow's floor is the bottom row of its sixteen by nine cells

class SampleGame : public SampleGameShell {
 protected:
  // Starts the game and runs until its first level has built every entity.
  std::shared_ptr<game::Level> startGame() {
    auto level = launchSampleGame();
    world = game::World::get_instance();
    return level;
  }

  std::shared_ptr<game::Level> levelNamed(const std::string& name) const {
    for (const auto& level : world->levels)
      if (level->get_name() == name) return level;
    return nullptr;
  }

  // Entities per class name as the level's packaged answer file lists them.
  Counts recordedClasses(const game::Level& level) const {
    auto client = std::make_shared<server::RESTClient>("entity", level.id);
    client->params = platform::Dynamic();  // the level asks with no parameters
    const auto text = platform::assets::Assets::getText(server::RESTClient::answerFileName(client->URL("for_level")));
    client->cleanup();
    Counts counts;
    const auto records = platform::dynamic::Json::parse(text.value_or(""));
    for (std::size_t i = 0; records && i < records->length(); ++i) {
      const auto cls = world->library->byId(records->at(i).field("entity").field("entity_class_id").toInt());
      counts[cls ? cls->get_name() : "?"] += 1;
    }
    return counts;
  }

  template <class List>
  static Counts classesOf(const List& list) {
    Counts counts;
    for (const auto& entity : list) counts[entity->entityClass->get_name()] += 1;
    return counts;
  }

  // Every entity of the level, whatever its layer.
  static Counts allClasses(const game::Level& level) {
    Counts counts;
    for (const auto* layer : {&level.bgEntities, &level.entities, &level.uiEntities})
      for (const auto& [name, count] : classesOf(*layer)) counts[name] += count;
    return counts;
  }

  // The entities in one layer of the level's spatial map, each once.
  static Counts classesInLayer(const game::Level& level, std::int32_t layer) {
    std::set<EntityPtr> seen;
    for (const auto& [x, column] : level.spaceMap[static_cast<std::size_t>(layer)])
      for (const auto& [y, cell] : column) seen.insert(cell.begin(), cell.end());
    return classesOf(std::vector<EntityPtr>(seen.begin(), seen.end()));
  }

  static EntityPtr named(const game::Level& level, const std::string& name) {
    for (const auto* layer : {&level.bgEntities, &level.entities, &level.uiEntities})
      for (const auto& entity : *layer)
        if (entity->name == name) return entity;
    return nullptr;
  }

  std::shared_ptr<game::World> world;
  TraceCapture cap;
};

TEST_F(SampleGame, ClassesLoadAndTheFirstLevelBuildsItsEntities) {
  const auto level = startGame();
  ASSERT_TRUE(level);

  // Every class announced its load before the world went on to the first level.
  const auto lines = cap.messages();
  const int worldDone = indexOf(lines, "WORLD LOAD COMPLETE, load level...");
  ASSERT_GE(worldDone, 0);
  EXPECT_GE(indexOf(lines, "17 entity classes found"), 0);
  for (const char* name : {"Critter", "Hero", "Ground", "Cloud", "Player", "BigCrate", "Crate", "Coin", "Rock", "Hill",
                           "Heart", "Door", "Exit", "Cave Player", "Ball", "Spark", "Fountain"}) {
    const auto cls = world->library->byName(name);
    ASSERT_TRUE(cls) << name;
    EXPECT_TRUE(cls->loadInfo.complete) << name;
    bool announced = false;
    for (int i = 0; i < worldDone; ++i)
      announced |= lines[static_cast<std::size_t>(i)].find(std::string("load complete:[EntityClass] ") + name) == 0;
    EXPECT_TRUE(announced) << name;
  }

  // The class tree, also for a child listed before its parent.
  const auto critter = world->library->byName("Critter");
  const auto hero = world->library->byName("Hero");
  EXPECT_EQ(hero->parent, critter);
  EXPECT_TRUE(hero->inheritsFrom(critter->get_id()));
  EXPECT_EQ(world->library->byName("BigCrate")->parent, world->library->byName("Crate"));
  EXPECT_TRUE(world->library->byName("Heart")->uiGlobalLayer);
  EXPECT_EQ(world->library->byName("Heart")->persistence, "global");
  // The critter blinks and the coin turns, each in two frames of its picture.
  EXPECT_EQ(critter->get_image()->get_animationNames(), (std::vector<std::string>{"blink"}));
  EXPECT_EQ(world->library->byName("Coin")->get_image()->get_animationNames(), (std::vector<std::string>{"spin"}));
  // Their frames are cells of the two-tile picture (column, row), not pixel offsets outside it.
  for (const auto& [name, animation] : {std::pair{"Critter", "blink"}, std::pair{"Coin", "spin"}}) {
    const auto anim = world->library->byName(name)->get_image()->animationByName(animation);
    ASSERT_TRUE(anim) << name;
    std::vector<std::pair<double, double>> cells;
    for (const auto& offset : anim->data->frameOffsets) cells.emplace_back(offset.x, offset.y);
    EXPECT_EQ(cells, (std::vector<std::pair<double, double>>{{0, 0}, {1, 0}})) << name;
  }

  // The critter's graph: a collision trigger into a bundle whose input passes straight to its output, and the
  // sway (an Always trigger, two Expressions and a Rotation).
  ASSERT_EQ(critter->triggers.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<logic::triggers::Collision>(critter->triggers[0]));
  auto bundle = logic::NodeGroup::byId("5a3c0c1e00b1a001");
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->inputs.size(), 1u);
  ASSERT_TRUE(bundle->inputs[0]->get_nodeGroupInput());
  EXPECT_EQ(bundle->inputs[0]->get_nodeGroupInput()->get_tag(), "hit");
  ASSERT_EQ(bundle->inputs[0]->links.size(), 1u);
  EXPECT_EQ(bundle->inputs[0]->links[0]->output->node, critter->triggers[0].get());
  EXPECT_EQ(critter->behaviorComponent->nodes.size(), 8u);

  // Meadow comes first although the record lists Cavern first; it holds what its answer file lists.
  EXPECT_EQ(level->get_name(), "Meadow");
  ASSERT_EQ(world->levels.size(), 2u);
  EXPECT_EQ(world->levels[1]->get_name(), "Cavern");
  const Counts recorded = recordedClasses(*level);
  EXPECT_EQ(recorded, (Counts{{"Ball", 1}, {"BigCrate", 1}, {"Cloud", 2}, {"Coin", 2}, {"Crate", 3}, {"Critter", 1}, {"Door", 1},
                              {"Ground", 43}, {"Heart", 1}, {"Hero", 1}, {"Hill", 2}, {"Player", 1}, {"Rock", 1}}));
  EXPECT_EQ(allClasses(*level), recorded);
  EXPECT_EQ(classesOf(level->bgEntities), (Counts{{"Cloud", 2}, {"Hill", 2}}));
  EXPECT_EQ(classesOf(level->uiEntities), (Counts{{"Heart", 1}}));
  EXPECT_GE(indexOf(cap.messages(), "found 60 sets of entity data"), 0);
  // Layers: hills and clouds behind, the heart in the interface. Lists: the graph's owners (the coins and the
  // heart, whose labels show the count, too) think, the behaviour-less movers are placed from physics, the rest
  // stay put.
  EXPECT_EQ(classesInLayer(*level, game::Level::MAP_BG), (Counts{{"Cloud", 2}, {"Hill", 2}}));
  EXPECT_EQ(classesInLayer(*level, game::Level::MAP_UI), (Counts{{"Heart", 1}}));
  EXPECT_EQ(classesOf(level->smartObjects),
            (Counts{{"Coin", 2}, {"Critter", 1}, {"Heart", 1}, {"Hero", 1}, {"Player", 1}}));
  EXPECT_EQ(classesOf(level->dynamicObjects), (Counts{{"Ball", 1}, {"BigCrate", 1}, {"Crate", 3}, {"Rock", 1}}));

  // The ground cells merge into static colliders as the level starts; no body is left without mass and no step
  // fails.
  const auto all = cap.messages();
  EXPECT_GE(indexOf(all, "+++ BUILD MERGED COLLISIONS +++"), 0);
  for (const auto& line : all) {
    EXPECT_EQ(line.find("Error: body has no mass:"), std::string::npos) << line;
    EXPECT_EQ(line.find("ERROR - simulation exception occurred: "), std::string::npos) << line;
    EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
  }
  const auto merger = level->simulator->get_collisionMerger();
  ASSERT_TRUE(merger);
  for (const auto& entity : level->entities)
    if (entity->entityClass->get_name() == "Ground") {
      EXPECT_TRUE(merger->has(entity)) << entity->name;
    }
  EXPECT_EQ(named(*level, "Hero")->get_id(), 81101);

  // The splash and the default logo are packaged where the image loader looks for them; the logo is wider
  // than half the view, to which it is scaled.
  const auto splash = platform::assets::Assets::getBitmapData(util::AssetLoader::packagedId("splash"));
  const auto logo =
      platform::assets::Assets::getBitmapData(util::AssetLoader::packagedId("/assets/logos/default_logo.png"));
  ASSERT_TRUE(splash);
  ASSERT_TRUE(logo);
  EXPECT_GT(logo->get_width(), 256);
}

TEST_F(SampleGame, CratesComeToRestOnTheMergedFloor) {
  const auto level = startGame();
  ASSERT_TRUE(level);
  std::vector<EntityPtr> falling;
  for (const auto& entity : level->entities) {
    const auto& name = entity->entityClass->get_name();
    if (name == "Crate" || name == "BigCrate" || name == "Player" || name == "Rock") falling.push_back(entity);
  }
  ASSERT_EQ(falling.size(), 6u);
  const auto heightOf = [](const EntityPtr& entity) {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity->physics);
    return nape && nape->body ? nape->body->get_position().y : NAN;
  };
  // Three seconds to fall and settle, then one more in which nothing may sink or bounce.
  ASSERT_TRUE(logicFrames(90));
  std::vector<double> settled;
  for (const auto& entity : falling) settled.push_back(heightOf(entity));
  ASSERT_TRUE(logicFrames(30));
  for (std::size_t i = 0; i < falling.size(); ++i) {
    const double y = heightOf(falling[i]);
    EXPECT_NEAR(y, settled[i], 0.5) << falling[i]->name;
    // Resting on the floor: its centre above the floor's top by about half its height (at most 32 px, the big
    // crate), which the scaled crate, placed higher, only reaches by falling.
    EXPECT_LT(y, kFloorTop) << falling[i]->name;
    EXPECT_GT(y, kFloorTop - 40) << falling[i]->name;
  }
}

TEST_F(SampleGame, TheBallRollsOffTheBigCrateAndComesToRestOnTheFloor) {
  const auto level = startGame();
  ASSERT_TRUE(level);
  const auto ball = named(*level, "Ball");
  ASSERT_TRUE(ball);
  const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(ball->physics);
  ASSERT_TRUE(nape && nape->body);
  const auto& body = *nape->body;
  const double start = body.get_position().x, radius = 21;
  // It tips off the big crate's left corner and rolls to the left along the floor, turning the way it rolls;
  // its rolling friction slows it to rest on the open floor before the third crate, which it would reach without.
  bool rolled = false, rested = false;
  double slowest = 1e9;
  for (int i = 0; i < 20 * 30 && !rested; ++i) {
    ASSERT_TRUE(logicFrames(1));
    const bool onFloor = body.get_position().y > kFloorTop - radius - 2;
    rolled = rolled || (onFloor && body.get_velocity().x < -15 && body.get_angularVel() < -0.5);
    if (onFloor) {
      EXPECT_LE(std::abs(body.get_velocity().x), slowest + 1e-6) << "frame " << i;  // it never speeds up again
      slowest = std::abs(body.get_velocity().x);
      EXPECT_LE(body.get_angularVel(), 0) << "frame " << i;  // nor turns back
    }
    rested = body.isSleeping();
  }
  EXPECT_TRUE(rolled);
  ASSERT_TRUE(rested);
  const double x = body.get_position().x;
  EXPECT_EQ(body.get_angularVel(), 0);
  EXPECT_LT(x, start - 30);
  EXPECT_GT(x - radius, 16 * 32 + 4);  // clear of the third crate, whose right side is at column 16
  EXPECT_NEAR(body.get_position().y, kFloorTop - radius, 2);
  ASSERT_TRUE(logicFrames(30));
  EXPECT_EQ(body.get_position().x, x);
}

TEST_F(SampleGame, TheCritterSwaysByItsScriptsEveryFrame) {
  const auto level = startGame();
  ASSERT_TRUE(level);
  EntityPtr critter;
  for (const auto& entity : level->entities)
    if (entity->entityClass->get_name() == "Critter") critter = entity;
  ASSERT_TRUE(critter);
  // One Expression counts the frames, another turns the count into a sway of up to 12 degrees either way.
  std::set<double> angles;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(logicFrames(1));
    const double angle = critter->get_rot();
    EXPECT_LE(std::abs(angle), 12.0);
    angles.insert(angle);
  }
  EXPECT_GT(angles.size(), 10u);
  EXPECT_LT(*angles.begin(), -6.0);
  EXPECT_GT(*angles.rbegin(), 6.0);
  EXPECT_FALSE(cap.contains("Unknown error")) << "a script failed";
}

TEST_F(SampleGame, APendingSwitchTakesTheGameToCavernInTheSecondFrame) {
  const auto meadow = startGame();
  ASSERT_TRUE(meadow);
  const auto cavern = levelNamed("Cavern");
  ASSERT_TRUE(cavern);
  meadow->nextLevel = cavern;
  ASSERT_TRUE(logicFrames(1));
  EXPECT_EQ(world->get_level(), meadow);
  ASSERT_TRUE(logicFrames(1));
  EXPECT_EQ(world->get_level(), cavern);
  EXPECT_GE(indexOf(cap.messages(), "nextLevel found, and delay hit:[Level 'Cavern' id:90212]"), 0);

  ASSERT_TRUE(runUntil([&] { return cavern->get_loaded(); }, 300));
  EXPECT_EQ(allClasses(*cavern), recordedClasses(*cavern));
  EXPECT_EQ(recordedClasses(*cavern),
            (Counts{{"Cave Player", 1}, {"Crate", 2}, {"Exit", 1}, {"Fountain", 1}, {"Ground", 46}, {"Heart", 1}}));
  EXPECT_TRUE(meadow->entities.empty());
}

// The coin's chime is a built-in sound picked by name, as the SoundEffect block expects a packaged one: its own
// validation finds nothing to say (a relative URL would be "URL must start with 'http:' or 'https:'.") and the sound
// it plays is packaged.
TEST_F(SampleGame, TheChimeIsAPackagedBuiltInSound) {
  ASSERT_TRUE(startGame());
  int chimes = 0;
  for (const auto& [id, cls] : world->library->objects) {
    if (!cls || !cls->behaviorComponent) continue;
    for (const auto& node : cls->behaviorComponent->nodes) {
      const auto chime = std::dynamic_pointer_cast<logic::components::SoundEffect>(node);
      if (!chime) continue;
      ++chimes;
      SCOPED_TRACE(cls->get_name());
      chime->validate();
      EXPECT_FALSE(chime->errorMessage) << *chime->errorMessage;
      EXPECT_EQ(chime->soundType, assets::SoundType::S3);
      EXPECT_FALSE(chime->get_url());
      const auto sound = world->soundLib->get(
          assets::SoundLibrary::pathTo(chime->get_soundURL().value_or(""), chime->soundType), false, chime->soundType);
      EXPECT_EQ(sound->state, assets::SoundState::Ready);
    }
  }
  EXPECT_EQ(chimes, 2);  // the Player's and the Cave Player's
}

// The heart's class persists globally: Cavern keeps Meadow's heart and skips its own record of it.
TEST_F(SampleGame, TheGlobalHeartCrossesToCavern) {
  const auto meadow = startGame();
  ASSERT_TRUE(meadow);
  const auto heart = named(*meadow, "Heart");
  ASSERT_TRUE(heart);
  const auto cavern = levelNamed("Cavern");
  ASSERT_TRUE(cavern);
  meadow->nextLevel = cavern;
  ASSERT_TRUE(runUntil([&] { return world->get_level() == cavern && cavern->get_loaded(); }, 300));
  EXPECT_EQ(named(*cavern, "Heart"), heart);
  bool skipped = false;
  for (const auto& line : cap.messages())
    skipped |= line.rfind("SKIP duplicate insert of global object:", 0) == 0;
  EXPECT_TRUE(skipped);
}

}  // namespace sample_game_test
