#pragma once
// Small graphs for the behaviour tests: a recorder block that logs every signal it receives and passes it on
// through its output 0, and a builder of blocks, links and bundles on one entity class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"

namespace testblocks {

// One signal as a block received it.
struct Hit {
  const logic::Node* node = nullptr;
  logic::EntityPtr entity;
  std::int32_t index = 0;
  logic::SignalNum num;
  logic::SignalStr str;
  logic::SignalList list;
  // Links of the watched port that were already marked live when the signal arrived.
  std::size_t activeLinks = 0;
};

// What a signal carried, in one text: "n 8", "s ab7", "l [4,9]", "nothing", or "mixed" for more than one part.
std::string carried(const Hit& hit);
// What the last signal the recorders received carried ("nothing" when there was none); clears the log.
std::string lastCarried();

// Registered as "test.Recorder" (tests/logic/support/TestBlocks.cpp). Two inputs, one output.
class Recorder : public logic::Node {
 public:
  static std::vector<Hit>& hits();
  // The port whose live-marked links each hit counts (null: none).
  static logic::PortPtr& watchedPort();

  Recorder(const logic::EntityClassPtr& cls, const platform::Dynamic& record);
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override;
};

// Blocks of one class, entered in its behaviour component as the decoder would.
struct Graph {
  logic::EntityClassPtr cls = core::EntityClass::create(1);

  template <class T = logic::Node>
  std::shared_ptr<T> add(const std::string& path, const std::optional<std::string>& group = std::nullopt,
                         const platform::Dynamic& record = {}) {
    auto node = logic::Node::create(path, cls, record);
    if (group) node->set_group(group);
    cls->behaviors()->nodes.insert(node);
    return std::dynamic_pointer_cast<T>(node);
  }
  std::shared_ptr<Recorder> recorder(const std::optional<std::string>& group = std::nullopt) {
    return add<Recorder>("test.Recorder", group);
  }
  // A registered bundle, inside `group`.
  std::shared_ptr<logic::NodeGroup> bundle(const std::optional<std::string>& group = std::nullopt) {
    auto g = add<logic::NodeGroup>("logic.NodeGroup", group);
    g->initGroup();
    return g;
  }
  // A Bundle Input (Output) block inside the bundle, bound to a new port as the decoder binds a pasted one.
  std::shared_ptr<logic::NodeGroupInput> input(const std::shared_ptr<logic::NodeGroup>& g) {
    auto block = add<logic::NodeGroupInput>("logic.NodeGroupInput", std::nullopt, recordIn(g, 0, 1, "Bundle Input", "input"));
    g->mergeInput(block);
    return block;
  }
  std::shared_ptr<logic::NodeGroupOutput> output(const std::shared_ptr<logic::NodeGroup>& g) {
    auto block = add<logic::NodeGroupOutput>("logic.NodeGroupOutput", std::nullopt, recordIn(g, 1, 0, "Bundle Output", "output"));
    g->mergeOutput(block);
    block->set_outputPort(g->outputById(block->portId));
    return block;
  }
  static logic::LinkPtr link(const logic::NodePtr& from, std::size_t out, const logic::NodePtr& to, std::size_t in) {
    return logic::Link::connect(from->outputs.at(out), to->inputs.at(in));
  }

 private:
  // The record of a copied block: the counts and saved keys it was written with, no id and no port yet.
  static platform::Dynamic recordIn(const std::shared_ptr<logic::NodeGroup>& g, int inputs, int outputs,
                                    const char* name, const char* tag) {
    return platform::Dynamic::record({{"name", name},
                                      {"inputCount", inputs},
                                      {"outputCount", outputs},
                                      {"group", g->get_id()},
                                      {"portId", ""},
                                      {"tag", tag},
                                      {"dataType", 2}});
  }
};

}  // namespace testblocks
