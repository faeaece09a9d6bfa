// What the gate, filter, router and random blocks keep per entity, and when it goes: at the clean-up of a
// spawned entity, at an entity reset, and at a level reset for the entities that may be reset.
#include <gtest/gtest.h>

#include <functional>

#include "core/EntityClass.hpp"
#include "logic/logic/Filter.hpp"
#include "logic/logic/Gate.hpp"
#include "logic/logic/Random.hpp"
#include "logic/logic/Router.hpp"
#include "logic/support/TestBlocks.hpp"
#include "support/EntitySupport.hpp"

namespace {

struct StatefulBlock {
  const char* path;
  std::int32_t input;  // the input whose signal makes the entity's entry
  bool resetDropsAll;  // a level reset drops even the entries of entities that are not reset
  std::function<std::size_t(const logic::NodePtr&)> entries;
};

template <class Block>
std::function<std::size_t(const logic::NodePtr&)> entriesOf() {
  return [](const logic::NodePtr& node) { return std::static_pointer_cast<Block>(node)->states.size(); };
}

const StatefulBlock statefulBlocks[] = {
    {"logic.logic.Gate", 0, false, entriesOf<logic::logic::Gate>()},
    {"logic.logic.Filter", 1, false, entriesOf<logic::logic::Filter>()},
    {"logic.logic.Router", 0, false, entriesOf<logic::logic::Router>()},
    {"logic.logic.Random", 1, true, entriesOf<logic::logic::Random>()},
};

std::size_t timesListed(const core::Entity& entity, const logic::NodePtr& node) {
  std::size_t n = 0;
  for (const auto& ref : entity.nodeRefs.value_or(std::vector<std::weak_ptr<logic::Node>>{})) n += ref.lock() == node;
  return n;
}

TEST(EntityStateBlocksTest, ASpawnedEntitysEntryGoesWithItsCleanUp) {
  for (const auto& b : statefulBlocks) {
    SCOPED_TRACE(b.path);
    testblocks::Graph graph;
    auto block = graph.add(b.path);
    auto spawned = testsupport::entityOf(graph.cls, -4);
    auto placed = testsupport::entityOf(graph.cls, 4);
    block->evaluate(nullptr, b.input, 2.0, std::nullopt, nullptr);  // traced and skipped: no entry for nobody
    EXPECT_EQ(b.entries(block), 0u);
    for (const auto& e : {spawned, spawned, placed}) block->evaluate(e, b.input, 2.0, std::nullopt, nullptr);
    EXPECT_EQ(b.entries(block), 2u);
    EXPECT_EQ(timesListed(*spawned, block), 1u);
    EXPECT_EQ(timesListed(*placed, block), 0u);
    spawned->cleanup();
    EXPECT_EQ(b.entries(block), 1u);
    block->resetEntity(placed);
    EXPECT_EQ(b.entries(block), 0u);
  }
}

TEST(EntityStateBlocksTest, ALevelResetDropsTheEntriesOfEntitiesThatMayBeReset) {
  for (const auto& b : statefulBlocks) {
    for (const char* persistence : {core::EntityClass::PERSIST_NONE, "global"}) {
      SCOPED_TRACE(std::string(b.path) + " " + persistence);
      testblocks::Graph graph;
      graph.cls->persistence = persistence;
      auto block = graph.add(b.path);
      auto entity = testsupport::entityOf(graph.cls, 1);
      block->evaluate(entity, b.input, 2.0, std::nullopt, nullptr);
      logic::Node::resetAll(false);
      const bool dropped = b.resetDropsAll || entity->get_canReset();
      EXPECT_EQ(b.entries(block), dropped ? 0u : 1u);
      // An entity that is gone leaves at the next reset whatever its class.
      entity.reset();
      logic::Node::resetAll(false);
      EXPECT_EQ(b.entries(block), 0u);
    }
  }
}

}  // namespace
