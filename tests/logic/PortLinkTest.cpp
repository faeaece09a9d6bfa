// Ports and links: layout, type rules, the refusals of a dragged link, clean-up at both ends, link ids and
// the blocks joined to a block.
#include <gtest/gtest.h>

#include <unordered_set>

#include "editor/behavior/LinkView.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphFixture.hpp"
#include "logic/NodeGroupInput.hpp"
#include "model/BehaviorComponent.hpp"

namespace port_link_test {

using graph_fixture::GraphTest;
using graph_fixture::Probe;
using logic::Link;
using logic::NodeSetup;
using logic::Port;
using platform::Dynamic;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class PortLinkTest : public GraphTest {};

TEST_F(PortLinkTest, BuildPortsLaysOutAndGrowsWithoutLosingLinks) {
  struct Case {
    std::int32_t ins, outs, bodyHeight;
    std::vector<double> inputYs;
  };
  // The inputs are evenly spaced and the step shrinks as they grow in number: two stand 21 apart
  // (29, 50), five stand 17 apart (25 to 93). A single input sits at 35.
  for (const Case& c : {Case{1, 1, 40, {35}}, Case{2, 1, 48, {29, 50}}, Case{5, 1, 84, {25, 42, 59, 76, 93}}}) {
    auto block = probe("b", 0, NodeSetup{.inputCount = c.ins, .outputCount = c.outs});
    EXPECT_EQ(block->bodyHeight, c.bodyHeight) << c.ins;
    for (std::size_t i = 0; i < c.inputYs.size(); ++i) {
      EXPECT_EQ(block->inputs[i]->offset.y, c.inputYs[i]) << c.ins << " inputs, port " << i;
      EXPECT_EQ(block->inputs[i]->offset.x, -16);
    }
    EXPECT_EQ(block->outputs[0]->offset.x, 122);
  }

  auto block = probe("grow", 0, NodeSetup{.inputCount = 2, .inputNames = {"a", "b"}, .passIndices = {true},
                                          .inputTypes = {1}});
  EXPECT_EQ(block->inputs[0]->name, "a");
  EXPECT_TRUE(block->inputs[0]->passThrough);
  EXPECT_FALSE(block->inputs[1]->passThrough);  // short lists read as empty, 0 and false
  EXPECT_EQ(block->inputs[0]->dataType, 1);
  EXPECT_EQ(block->inputs[1]->dataType, 0);
  auto kept = link(probe("src"), 0, block, 1);
  // Kept as a pointer, so the port can be recognised after its index has changed.
  const auto second = block->inputs[1];
  second->pinPostion = true;
  // Growing from 2 to 3 puts the new port before the pinned one, which moves from index 1 to 2 and
  // takes its link along.
  block->buildPorts(3, 1);
  ASSERT_EQ(block->inputs.size(), 3u);
  EXPECT_EQ(block->inputs[2], second);  // the pinned port keeps the last place
  // The new port stands at index 1 but its id ends in "i2". After such an insertion an id does not
  // tell a port's place.
  EXPECT_EQ(block->inputs[1]->get_id(), block->get_id() + "i2");
  EXPECT_EQ(second->links, std::vector<logic::LinkPtr>{kept});
  block->buildPorts(1, 1);  // smaller counts remove nothing
  EXPECT_EQ(block->inputs.size(), 3u);
}

TEST_F(PortLinkTest, TypeCompatibility) {
  struct Case {
    std::int32_t out, in;
    bool ok;
  };
  auto from = probe("from");
  auto to = probe("to");
  // Most pairs need equal types. An output of 2 may also feed an input of 1, and outputs of 3 or 4
  // an input of 5, but never the other way round: 1 to 2 and 5 to 3 are refused.
  for (const Case& c : {Case{2, 1, true}, Case{2, 2, true}, Case{1, 2, false}, Case{1, 1, true}, Case{3, 5, true},
                        Case{4, 5, true}, Case{5, 5, true}, Case{5, 3, false}, Case{3, 4, false}, Case{4, 3, false},
                        Case{3, 3, true}, Case{0, 0, true}, Case{0, 2, false}}) {
    from->outputs[0]->dataType = c.out;
    to->inputs[0]->dataType = c.in;
    EXPECT_EQ(Port::arePortTyesCompatible(*from->outputs[0], *to->inputs[0]), c.ok) << c.out << " -> " << c.in;
    // The function finds out by itself which port is the output, so the direction of the rule does
    // not depend on the order of the arguments.
    EXPECT_EQ(Port::arePortTyesCompatible(*to->inputs[0], *from->outputs[0]), c.ok) << "either argument order";
  }
}

TEST_F(PortLinkTest, ADraggedLinkRefusesWhatCannotBeJoined) {
  auto a = probe("a");
  auto b = probe("b");
  // The two inputs of one block differ here: its own output may not run into the pass-through
  // input but may end in the terminal one.
  a->inputs[0]->passThrough = true;
  a->inputs[1]->passThrough = false;  // a terminal input
  b->inputs[1]->dataType = 3;
  auto existing = link(a, 0, b, 0);
  struct Case {
    const char* what;
    logic::PortPtr target;
    bool ok;
  };
  auto dragged = std::make_shared<Link>();
  // Only the output is set, which makes it the fixed end; the target must then be an input.
  dragged->output = a->outputs[0];
  ui::LinkView draggedView(dragged);
  // A null target is accepted and stored, which is the state of a link dragged over empty space.
  for (const Case& c : {Case{"own pass-through input", a->inputs[0], false}, Case{"own terminal input", a->inputs[1], true},
                        Case{"an output from an output", b->outputs[0], false},
                        Case{"number to number list", b->inputs[1], false},
                        Case{"a second link between the same ports", b->inputs[0], false},
                        Case{"nothing", nullptr, true}}) {
    trace.clear();
    EXPECT_EQ(draggedView.setTargetPort(c.target), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(draggedView.targetPort, c.target) << c.what;
    }
    // The duplicate trace must appear for that one case only, so the other refusals have to come
    // from their own rules.
    EXPECT_EQ(trace.contains("[ERROR] Cowardly refusing to duplicate link!"), c.target == b->inputs[0]) << c.what;
  }

  // Dragged from an input: the anchor is the input.
  auto back = std::make_shared<Link>();
  back->input = b->inputs[0];
  ui::LinkView backView(back);
  EXPECT_FALSE(backView.setTargetPort(a->outputs[0]));  // the same two ports again
  EXPECT_FALSE(backView.setTargetPort(b->outputs[0]));  // its own output into its pass-through input
  EXPECT_TRUE(backView.setTargetPort(probe("c")->outputs[0]));
}

TEST_F(PortLinkTest, ConnectRefusesDuplicatesAndNullPorts) {
  auto a = probe("a");
  auto b = probe("b");
  ASSERT_TRUE(link(a, 0, b, 0));
  // The two functions take their ports in opposite orders: canConnect wants the input first,
  // connect the output first.
  EXPECT_FALSE(Link::canConnect(b->inputs[0], a->outputs[0]));
  EXPECT_TRUE(trace.contains("WARN Cowardly refusing to duplicate link!"));
  EXPECT_EQ(Link::connect(a->outputs[0], b->inputs[0]), nullptr);
  EXPECT_FALSE(Link::canConnect(nullptr, a->outputs[0]));
  EXPECT_TRUE(trace.contains("ERROR! attempted to check connection to null port!"));
  EXPECT_EQ(Link::connect(b->inputs[1], a->outputs[0]), nullptr);  // ends swapped
  EXPECT_EQ(a->outputs[0]->links.size(), 1u);
  // The pair that connect refused with its ends swapped is still free, so the failed attempt left
  // no link behind.
  EXPECT_TRUE(Link::canConnect(b->inputs[1], a->outputs[0]));
}

TEST_F(PortLinkTest, PortCleanupRemovesEachLinkAtBothEnds) {
  auto hub = probe("hub");
  std::vector<std::shared_ptr<Probe>> targets = {probe("x"), probe("y"), probe("z")};
  // Only the targets are placed on a level; the hub is not. One placed end is enough for the
  // level's table to hold the link.
  for (const auto& b : targets) b->addToGraph(false);
  for (const auto& t : targets) link(hub, 0, t, 0);
  ASSERT_EQ(cls->graph->linkTable.size(), 3u);
  // Cleaning a link takes it out of the port's own list, so the port must not skip entries while
  // that list shrinks. Three links would show a skip.
  hub->outputs[0]->cleanup();
  EXPECT_TRUE(hub->outputs[0]->links.empty());
  for (const auto& t : targets) EXPECT_TRUE(t->inputs[0]->links.empty());
  EXPECT_TRUE(cls->behaviors()->links.empty());
  EXPECT_TRUE(cls->graph->linkTable.empty());
  EXPECT_EQ(traced("link cleaned up"), 3u);
  hub->outputs[0]->cleanup();  // a second time: nothing
  EXPECT_EQ(traced("link cleaned up"), 3u);
}

TEST_F(PortLinkTest, TenThousandLinksOnOnePortAllKeepTheirOwnIds) {
  // Ids are random below a million: by the birthday bound, 10,000 links drawn freely would almost surely
  // repeat one, and the level would lose a link under it.
  auto sink = probe("sink");
  sink->addToGraph(false);
  std::unordered_set<std::int32_t> ids;
  // Ten sources with 1000 outputs each all feed the same input, so every link is between a
  // different pair and none is refused as a duplicate.
  for (int k = 0; k < 10; ++k) {
    auto source = probe("s" + std::to_string(k), 0, NodeSetup{.inputCount = 0, .outputCount = 1000});
    for (const auto& out : source->outputs) {
      auto made = Link::connect(out, sink->inputs[0]);
      ASSERT_TRUE(made);
      EXPECT_TRUE(made->linkId >= 0 && made->linkId < 1000000);
      // A set drops repeats, so a size of 10000 afterwards means that all ids differ.
      ids.insert(made->linkId);
    }
  }
  EXPECT_EQ(sink->inputs[0]->links.size(), 10000u);
  EXPECT_EQ(ids.size(), 10000u);
  EXPECT_EQ(cls->graph->linkTable.size(), 10000u);
  // The count covers the whole process, so links outside this test may raise it; hence at least
  // and not exactly.
  EXPECT_GE(Link::liveLinkIds(), 10000u);
}

TEST_F(PortLinkTest, UpdateIdRenamesThePortAndTheBoundBundleInput) {
  auto block = probe("bundle");
  auto served = std::make_shared<logic::NodeGroupInput>(cls, Dynamic::record({{"group", block->get_id()}}));
  const auto port = block->inputs[1];
  // Binds the bundle's input block to the port. From here on a new port id has to be copied to its
  // portId, or the block would name a port that no longer exists.
  port->set_nodeGroupInput(served);
  // The new id is the block id, then "i" for an input or "o" for an output, then the index, and it
  // is also returned.
  EXPECT_EQ(port->updateId("NEWID", 1), "NEWID" + std::string("i1"));
  EXPECT_EQ(port->get_id(), "NEWIDi1");
  EXPECT_EQ(served->portId, "NEWIDi1");
  EXPECT_TRUE(trace.contains("update nodeGroupInput port id:NEWIDi1"));
  EXPECT_EQ(block->outputs[0]->updateId("NEWID", 0), "NEWIDo0");

  // Null is refused with a trace and the earlier binding stays, so this call cannot be used to
  // undo one.
  port->set_nodeGroupInput(nullptr);
  EXPECT_TRUE(trace.contains("ERROR: failed to set null nodeGroupInput"));
  EXPECT_EQ(port->get_nodeGroupInput(), served);
  EXPECT_EQ(block->inputById("NEWIDi1"), port);
  // Inputs and outputs are searched apart: the id of an existing input is not found among the
  // outputs.
  EXPECT_EQ(block->outputById("NEWIDi1"), nullptr);
  EXPECT_TRUE(trace.contains("WARN: output not found for id:NEWIDi1 on node [Node:bundle]"));
  EXPECT_EQ(port->toString(), "[Port] (NEWIDi1): '' input on Node:" + block->toString());
}

TEST_F(PortLinkTest, AllConnectionsFindsTheWholeChainFromAnyBlock) {
  auto a = probe("a");
  auto b = probe("b");
  auto c = probe("c");
  auto apart = probe("apart");
  link(a, 0, b, 0);
  link(b, 0, c, 1);
  link(c, 0, a, 1);  // a cycle ends too
  // The starting block comes first, and a block already in the result is not visited again, which
  // is what ends the cycle.
  EXPECT_EQ(a->allConnections(), (std::vector<logic::NodePtr>{a, b, c}));
  EXPECT_EQ(c->allConnections(), (std::vector<logic::NodePtr>{c, a, b}));
  // The list passed in is what has been found so far: it stays in front, and the search adds to
  // it.
  EXPECT_EQ(b->allConnections({apart}), (std::vector<logic::NodePtr>{apart, b, c, a}));
  // A block already in the list counts as visited, so the search stops at once and c and a are not
  // added.
  EXPECT_EQ(b->allConnections({b}), std::vector<logic::NodePtr>{b});
}

}  // namespace port_link_test
