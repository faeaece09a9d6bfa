// The LoadLevel block: the level it asks for in each mode, what it passes on, its status text, and a running
// game taken to its next level by the level's own frame step.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/Entity.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/gameflow/NextLevel.hpp"
#include "logic/triggers/TriggerLevel.hpp"

namespace {

using logic::gameflow::NextLevel;
using platform::Dynamic;

// Blocks are given a signal directly and only ask for a switch by setting level->nextLevel; the
// switch itself needs a running game, as in NextLevelGame below. The probe records what passes on
// as "output:number". currentAt() has to come before the signal, because it fills the list of
// levels the block searches.
class NextLevelTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(40, "Switcher");
    entity = place(cls, 1, 0, 0);
    // Ordinals 1 and 3 leave room for the current level on either side or between: currentAt(0)
    // puts it first, 2 in the middle, 4 last.
    first = game::Level::create(Dynamic::record({{"id", 11}, {"name", "First"}, {"ordinal", 1}}));
    last = game::Level::create(Dynamic::record({{"id", 13}, {"name", "Last"}, {"ordinal", 3}}));
  }
  // The world's levels sorted by ordinal, with the current level at `ordinal`.
  void currentAt(std::int32_t ordinal) {
    level->ordinal = ordinal;
    // The same level object serves every case, so an earlier request would otherwise pass for the
    // answer to the next one.
    level->nextLevel = nullptr;
    world->levels = {first, level, last};
    // The list above is only in order for ordinal 2. At 0 the current level has to move to the
    // front and at 4 to the end.
    std::sort(world->levels.begin(), world->levels.end(),
              [](const auto& a, const auto& b) { return a->ordinal < b->ordinal; });
  }
  std::shared_ptr<NextLevel> loadLevel(const Dynamic& levelId, const std::optional<std::string>& levelName) {
    auto record = Dynamic::record({{"levelId", levelId}});
    // Without a name the field is left out altogether instead of being stored as null.
    if (levelName) record.setField("levelName", *levelName);
    return block<NextLevel>("logic.gameflow.NextLevel", cls, record);
  }
  // "none" means that no switch was asked for, so the tables can compare plain text.
  std::string pendingName() const { return level->nextLevel ? level->nextLevel->get_name() : "none"; }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
  std::shared_ptr<game::Level> first, last;
};

TEST_F(NextLevelTest, GoAsksForTheLevelOfEachMode) {
  struct Case {
    Dynamic levelId;
    std::optional<std::string> levelName;
    std::int32_t ordinal;
    std::string wanted;    // the pending level afterwards
    bool passes;           // output 0 fires
    std::string traceLine;
  };
  // Negative ids are modes: -1 restarts, -2 goes to the next level, -3 to the previous one. Id 0
  // leaves the choice to the name, and without a name means next. Next and previous never pass the
  // signal on, even at either end of the list. Restart, id and name do, even if no level matches.
  const std::vector<Case> cases = {
      {0, std::nullopt, 2, "Last", false, "No level chosen, autoselect next level..."},
      {0, "Next Level", 2, "Last", false, "Next level selected, find it..."},
      {-2, std::nullopt, 2, "Last", false, "next level found: 'Last', changing..."},
      {-2, std::nullopt, 4, "none", false, "we're on the last level, no dice..."},
      {-3, std::nullopt, 2, "First", false, "previous level found: 'First', changing..."},
      {0, "Previous Level", 2, "First", false, "Go to previous level"},
      {-3, std::nullopt, 0, "none", false, "we're on the first level, no dice..."},
      {-1, std::nullopt, 2, "L", true, "restart current level"},
      {0, "Restart Current", 2, "L", true, "restart current level"},
      {13, std::nullopt, 2, "Last", true, ""},   // by id
      {7, std::nullopt, 2, "none", true, ""},    // no level has that id
      {0, "First", 2, "First", true, ""},        // by name
      {0, "Nowhere", 2, "none", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelId.toText() + " " + c.levelName.value_or("(none)") + " at " + std::to_string(c.ordinal));
    currentAt(c.ordinal);
    auto block = loadLevel(c.levelId, c.levelName);
    trace.clear();
    // Input 0 is "go". Its number 6 is what the probe shows as "0:6" when the signal passes.
    logic::Node::deliver(*block, entity, 0, 6, std::string("go"), nullptr);
    EXPECT_EQ(pendingName(), c.wanted);
    EXPECT_EQ(probe->log, c.passes ? std::vector<std::string>{"0:6"} : std::vector<std::string>{});
    if (!c.traceLine.empty()) {
      EXPECT_EQ(traced(c.traceLine), 1u);
    }
  }
}

TEST_F(NextLevelTest, GetSendsTheOrdinalAndRemotePawnsAreIgnored) {
  // "Get" on input 1 sends the current level's ordinal, 3, in place of the 9 that came in.
  currentAt(3);
  auto block = loadLevel(0, std::nullopt);
  logic::Node::deliver(*block, entity, 1, 9, std::string("t"), nullptr);
  EXPECT_EQ(probe->log, std::vector<std::string>{"1:3"});

  // Both settings together make the entity remote: the replication policy on the class and isMine
  // on the entity. Each input then leaves a trace line, hence the two below, and does nothing
  // else.
  cls->set_replicationPolicy(2);  // a pawn owned by another peer
  entity->isMine = false;
  probe->log.clear();
  logic::Node::deliver(*block, entity, 0, 1, std::nullopt, nullptr);
  logic::Node::deliver(*block, entity, 1, 1, std::nullopt, nullptr);
  EXPECT_EQ(traced("Ignore remote NextLevel eval()"), 2u);
  EXPECT_TRUE(probe->log.empty());
  EXPECT_FALSE(level->nextLevel);
}

TEST_F(NextLevelTest, StatusNamesTheChoice) {
  currentAt(2);
  struct Case {
    Dynamic levelId;
    std::optional<std::string> levelName;
    std::optional<std::string> status;
  };
  // The id goes before the name: -3 reports the previous level although a name is given. Id 0
  // falls back to the name, and without one there is no status. An id with no level gives
  // "missing:", a negative one that is no mode gives "error:".
  const std::vector<Case> cases = {
      {11, std::nullopt, "First"},          {9, std::nullopt, "missing:9"},
      {-1, std::nullopt, "Restart Current"}, {-3, "ignored", "Previous Level"},
      {0, "Last", "Last"},                  {0, std::nullopt, std::nullopt},
      {-7, std::nullopt, "error:-7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loadLevel(c.levelId, c.levelName)->get_status(), c.status) << c.levelId.toText();
}

// Uses a launched sample game, because here the pending level has to be picked up by the frame
// step and loaded.
class NextLevelGame : public shelltest::SampleGameShell {};

TEST_F(NextLevelGame, TakesARunningGameToTheNextLevel) {
  platform::system::TraceCapture cap;
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  ASSERT_FALSE(meadow->smartObjects.empty());
  const auto entity = meadow->smartObjects.front();
  auto restart = logic::Node::create("logic.gameflow.NextLevel", entity->entityClass,
                                     Dynamic::record({{"levelId", -1}}));
  // The empty record leaves the block on its default choice, the next level, as the trace line
  // below shows.
  auto next = logic::Node::create("logic.gameflow.NextLevel", entity->entityClass, Dynamic());
  // Two requests in one frame: the later one wins.
  logic::Node::deliver(*restart, entity, 0, std::nullopt, std::nullopt, nullptr);
  // Overwrites the pending restart. Had the first request won, the game would have stayed on its
  // first level and "Cavern" would never come up.
  logic::Node::deliver(*next, entity, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("next level found: 'Cavern', changing..."));
  const auto world = game::World::get_instance();
  ASSERT_TRUE(logicFrames(1));
  // The request does not switch at once: one logic frame later the old level is still current.
  EXPECT_EQ(world->get_level(), meadow);
  ASSERT_TRUE(runUntil([&] { return world->get_level() != meadow; }, 30));
  EXPECT_EQ(world->get_level()->get_name(), "Cavern");
  // The new level becomes current before it has finished loading, so loading is awaited separately
  // and with a larger limit.
  ASSERT_TRUE(runUntil([&] { return world->get_level()->get_loaded(); }, 300));
}

}  // namespace
