#pragma once
// A class whose trigger blocks run as the class's think runs them each logic frame, with a recorder on the
// trigger's output: the tests read which entities it fired for, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/support/TestBlocks.hpp"
#include "support/EntitySupport.hpp"

namespace triggersupport {

class TriggerTest : public ::testing::Test {
 protected:
  // A trigger of the class, entered in its trigger list as the graph decoder enters it, its output `out`
  // linked to a recorder.
  template <class T>
  std::shared_ptr<T> trigger(const std::string& path, const platform::Dynamic& record = {}, std::size_t out = 0) {
    auto block = graph.add<T>(path, std::nullopt, record);
    EXPECT_TRUE(block) << path;
    if (!block) return block;
    EXPECT_TRUE(block->isTrigger);
    graph.cls->triggers.push_back(block);
    testblocks::Graph::link(block, out, graph.recorder(), 0);
    return block;
  }
  std::shared_ptr<core::Entity> running(std::int32_t id) {
    auto entity = testsupport::entityOf(graph.cls, id);
    entity->running = true;
    return entity;
  }
  // One logic frame for each entity, in order.
  void frame(const std::vector<std::shared_ptr<core::Entity>>& entities, double now = 1) {
    for (const auto& entity : entities) graph.cls->think(entity, now);
  }
  // The ids of the entities the recorder heard from, in order; forgotten once read.
  std::vector<std::int32_t> fired() {
    std::vector<std::int32_t> ids;
    for (const auto& hit : testblocks::Recorder::hits()) ids.push_back(hit.entity ? hit.entity->get_id() : 0);
    testblocks::Recorder::hits().clear();
    return ids;
  }

  testblocks::Graph graph;
};

}  // namespace triggersupport
