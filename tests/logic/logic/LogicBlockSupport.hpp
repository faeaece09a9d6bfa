#pragma once
// A fixture for the logic blocks: a graph with a recorder behind the block under test, placed, spawned and
// persistent entities, and signals delivered as a link would deliver them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace logic_blocks {

class LogicBlockTest : public ::testing::Test {
 protected:
  LogicBlockTest() { keeper->persistence = "global"; }

  // A block of the graph with its outputs linked to the recorder's inputs: output k to input links[k].
  template <class T>
  std::shared_ptr<T> block(const std::string& path, const std::vector<std::size_t>& links = {0, 1},
                           const platform::Dynamic& record = {}) {
    auto b = graph.add<T>(path, std::nullopt, record);
    EXPECT_TRUE(b) << path;
    for (std::size_t k = 0; b && k < links.size() && k < b->outputs.size(); ++k)
      testblocks::Graph::link(b, k, recorder, links[k]);
    return b;
  }
  // A signal into the block's input, delivered as through a link (so the chain's bounds count it).
  static void send(const logic::NodePtr& to, const logic::EntityPtr& entity, std::int32_t index,
                   const logic::SignalNum& num = std::nullopt, const logic::SignalStr& str = std::nullopt,
                   const logic::SignalList& list = nullptr) {
    logic::Node::deliver(*to, entity, index, num, str, list);
  }
  // What reached the recorder since the last call, as "input:number" ("null" for no number).
  static std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& h : testblocks::Recorder::hits())
      out.push_back(std::to_string(h.index) + ":" +
                    (h.num ? platform::system::num::numberToString(*h.num) : std::string("null")));
    testblocks::Recorder::hits().clear();
    return out;
  }
  std::size_t traced(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
    return n;
  }

  platform::system::TraceCapture trace;
  testblocks::Graph graph;
  std::shared_ptr<testblocks::Recorder> recorder = graph.recorder();
  std::shared_ptr<core::Entity> placed = testsupport::entityOf(graph.cls, 3);
  std::shared_ptr<core::Entity> spawned = testsupport::entityOf(graph.cls, -5);
  // An entity of a class that persists across levels: a reset leaves its state alone.
  logic::EntityClassPtr keeper = core::EntityClass::create(2);
  std::shared_ptr<core::Entity> kept = testsupport::entityOf(keeper, 8);
};

using Strings = std::vector<std::string>;

}  // namespace logic_blocks
