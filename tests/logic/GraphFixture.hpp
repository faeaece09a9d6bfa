#pragma once
// Small graphs of test blocks for the block, signal, port and record tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace graph_fixture {

using platform::Dynamic;

// Writes every signal it receives to a shared log as "name:index:num" and, when `forward` is set, sends it
// on out of output 0. Two inputs and one output unless told otherwise.
struct Probe : logic::Node {
  Probe(const logic::EntityClassPtr& cls, const Dynamic& record,
        logic::NodeSetup setup = logic::NodeSetup{.name = "Probe", .inputCount = 2})
      : Node(cls, record, std::move(setup)) {}

  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    ++received;
    if (log)
      log->push_back(name + ":" + std::to_string(index) + ":" +
                     (num ? platform::system::num::numberToString(*num) : std::string("null")));
    if (requeue > 0) {
      --requeue;
      defer(entity, index, num, str, list);
    }
    if (forward) evaluateOutputs(entity, 0, num, str, list);
  }
  void reset(bool flag) override { resets.push_back(flag); }
  void resetEntity(const logic::EntityPtr& entity) override { entityResets.push_back(entity->get_id()); }

  std::vector<std::string>* log = nullptr;
  bool forward = false;
  int requeue = 0;  // queues the signal it got for itself this many more times
  long received = 0;
  std::vector<bool> resets;
  std::vector<std::int32_t> entityResets;
};

class GraphTest : public ::testing::Test {
 protected:
  GraphTest() { cls->set_name("Robot"); }

  std::shared_ptr<Probe> probe(const std::string& name, double y = 0, logic::NodeSetup setup = {.inputCount = 2}) {
    setup.name = name;
    auto block = std::make_shared<Probe>(cls, Dynamic(), std::move(setup));
    block->evalPos.y = y;
    block->log = &log;
    blocks.push_back(block);
    return block;
  }
  static logic::LinkPtr link(const logic::NodePtr& from, std::size_t output, const logic::NodePtr& to,
                             std::size_t input) {
    return logic::Link::connect(from->outputs.at(output), to->inputs.at(input));
  }
  std::size_t traced(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
    return n;
  }

  platform::system::TraceCapture trace;
  logic::EntityClassPtr cls = core::EntityClass::create(5);
  std::shared_ptr<core::Entity> entity = testsupport::entityOf(cls, -2);
  std::vector<std::string> log;
  std::vector<std::shared_ptr<Probe>> blocks;
};

}  // namespace graph_fixture
