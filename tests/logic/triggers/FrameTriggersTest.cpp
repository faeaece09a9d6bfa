// Always, Once and Shake: triggers fed by the frame loop itself.
#include <gtest/gtest.h>

#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/Always.hpp"
#include "logic/triggers/Once.hpp"
#include "logic/triggers/Shake.hpp"
#include "logic/triggers/TriggerSupport.hpp"

namespace {

using logic::triggers::Always;
using logic::triggers::Once;
using logic::triggers::Shake;
using platform::Dynamic;
using Ids = std::vector<std::int32_t>;

class FrameTriggersTest : public triggersupport::TriggerTest {};

TEST_F(FrameTriggersTest, AlwaysFiresOncePerEntityEveryFrameAndStaysOutOfTheResetRegistry) {
  auto always = trigger<Always>("logic.triggers.Always");
  const std::vector entities{running(1), running(2), running(3)};
  frame(entities);
  frame(entities);
  const auto hits = testblocks::Recorder::hits();
  ASSERT_EQ(hits.size(), 6u);
  for (const auto& hit : hits) EXPECT_EQ(hit.num, 1.0);
  EXPECT_EQ(fired(), (Ids{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(always->helpLinkOverride, "Always");

  // A level load does not reach it; its own reset leaves it running.
  logic::Node::resetAll(false);
  EXPECT_TRUE(logic::Node::registered().empty());
  always->reset(false);
  frame(entities);
  EXPECT_EQ(fired(), (Ids{1, 2, 3}));
}

TEST_F(FrameTriggersTest, ShakeNeverFires) {
  auto shake = trigger<Shake>("logic.triggers.Shake");
  EXPECT_FALSE(shake->get_active());
  auto entity = running(1);
  frame({entity});
  shake->trigger(entity, 1);
  shake->reset(false);
  EXPECT_FALSE(shake->get_active());
  frame({entity});
  EXPECT_TRUE(fired().empty());
}

TEST_F(FrameTriggersTest, OnceFiresOncePerEntityUntilALevelLoadForgetsIt) {
  struct Case {
    const char* persistence;
    bool resetOnLevelStart;
    bool firesAgain;
  };
  for (const auto& c : {Case{"none", false, true}, Case{"global", false, false}, Case{"global", true, true}}) {
    SCOPED_TRACE(std::string(c.persistence) + (c.resetOnLevelStart ? " resetOnLevelStart" : ""));
    graph = testblocks::Graph();
    graph.cls->persistence = c.persistence;
    auto once = trigger<Once>("logic.triggers.Once", Dynamic::record({{"resetOnLevelStart", c.resetOnLevelStart}}));
    EXPECT_EQ(once->data().field("resetOnLevelStart").asBool(), c.resetOnLevelStart);
    const std::vector entities{running(1), running(2)};
    frame(entities);
    frame(entities);
    EXPECT_EQ(fired(), (Ids{1, 2}));

    logic::Node::resetAll(false);  // what a level load does
    frame(entities);
    EXPECT_EQ(fired(), (c.firesAgain ? Ids{1, 2} : Ids{}));

    // An entity's own reset forgets under the same rule.
    once->resetEntity(entities[0]);
    frame(entities);
    EXPECT_EQ(fired(), c.firesAgain ? Ids{1} : Ids{});
  }
}

TEST_F(FrameTriggersTest, OnceForgetsASpawnedEntityAtItsDespawnAndHoldsNoneAlive) {
  auto once = trigger<Once>("logic.triggers.Once");
  auto spawned = running(-4);
  auto placed = running(7);
  frame({spawned, placed});
  EXPECT_EQ(fired(), (Ids{-4, 7}));
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(spawned->nodeRefs->front().lock(), once);
  EXPECT_TRUE(placed->nodeRefs->empty());

  spawned->cleanup();
  EXPECT_FALSE(once->hasFired(spawned));
  EXPECT_EQ(once->entities.size(), 1u);

  // The placed entity's level goes: its mark must not keep it alive, and the next reset drops the mark.
  std::weak_ptr<core::Entity> gone = placed;
  placed.reset();
  EXPECT_TRUE(gone.expired());
  graph.cls->persistence = "global";  // even a mark that would be kept
  once->reset(false);
  EXPECT_TRUE(once->entities.empty());
}

}  // namespace
