#pragma once
// Both Ease blocks as their class's think runs them: "out" and "done" reach a recorder's inputs 0 and 1, each
// frame sets the world's frame time first, and a relay block lets a test act in the middle of a signal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "game/World.hpp"
#include "logic/support/TestBlocks.hpp"
#include "support/EntitySupport.hpp"

namespace easefixture {

// One signal that left the block: port 0 "out", 1 "done".
struct Sent {
  std::int32_t port;
  double num;
  bool operator==(const Sent&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sent& s) { return os << "{" << s.port << ", " << s.num << "}"; }
using Log = std::vector<Sent>;

// Runs a callback for every signal it receives.
class Relay : public logic::Node {
 public:
  Relay(const logic::EntityClassPtr& cls, const platform::Dynamic& record)
      : Node(cls, record, logic::NodeSetup{.name = "Relay", .inputCount = 2, .outputCount = 0}) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    if (onSignal) onSignal(entity, index);
  }
  std::function<void(const logic::EntityPtr&, std::int32_t)> onSignal;
};

class EaseTest : public ::testing::Test {
 protected:
  template <class T>
  std::shared_ptr<T> ease(const std::string& path, const platform::Dynamic& record = {}) {
    auto block = graph.add<T>(path, std::nullopt, record);
    EXPECT_TRUE(block && block->isTrigger) << path;
    if (!block) return block;
    graph.cls->triggers.push_back(block);
    auto recorder = graph.recorder();
    testblocks::Graph::link(block, 0, recorder, 0);
    testblocks::Graph::link(block, 1, recorder, 1);
    return block;
  }
  // A relay on the block's output `out`.
  std::shared_ptr<Relay> relayOn(const logic::NodePtr& block, std::size_t out) {
    auto relay = std::make_shared<Relay>(graph.cls, platform::Dynamic());
    graph.cls->behaviors()->nodes.insert(relay);
    testblocks::Graph::link(block, out, relay, 0);
    return relay;
  }
  std::shared_ptr<core::Entity> running(std::int32_t id) {
    auto entity = testsupport::entityOf(graph.cls, id);
    entity->running = true;
    return entity;
  }
  // A signal on the block's input at frame time `now`.
  void send(const logic::NodePtr& block, const logic::EntityPtr& entity, std::int32_t index, logic::SignalNum num,
            double now = 0) {
    game::World::curTimeSecs = now;
    block->evaluate(entity, index, num, std::nullopt, nullptr);
  }
  // One logic frame at `now` for each entity, in order.
  void frame(const std::vector<std::shared_ptr<core::Entity>>& entities, double now = 0) {
    game::World::curTimeSecs = now;
    for (const auto& entity : entities) graph.cls->think(entity, now);
  }
  // What the block sent since the last call, for `entity` (or for any entity).
  Log sent(const logic::EntityPtr& entity = nullptr) {
    Log log;
    for (const auto& hit : testblocks::Recorder::hits())
      if (!entity || hit.entity == entity) log.push_back({hit.index, hit.num.value_or(-12345)});
    testblocks::Recorder::hits().clear();
    return log;
  }

  testblocks::Graph graph;
};

}  // namespace easefixture
