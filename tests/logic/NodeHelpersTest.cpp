// The helpers blocks share: joining a spawned entity's block list, removing a port, port types, dropping links.
#include <gtest/gtest.h>

#include "logic/GraphFixture.hpp"

namespace node_helpers_test {

using graph_fixture::GraphTest;

using NodeHelpersTest = GraphTest;

// Joining is idempotent for each block: three rounds with a and one call with b leave two entries,
// a before b. The entity from entityOf(cls, 4) is offered just as often and stays without any
// entry.
TEST_F(NodeHelpersTest, OnlySpawnedEntitiesListABlockAndOnlyOnce) {
  auto a = probe("A");
  auto b = probe("B");
  auto placed = testsupport::entityOf(cls, 4);
  for (int k = 0; k < 3; ++k) {
    a->joinNodeRefs(entity);
    a->joinNodeRefs(placed);
  }
  b->joinNodeRefs(*entity);
  a->joinNodeRefs(logic::EntityPtr{});  // no entity: nothing to do
  ASSERT_EQ(entity->nodeRefs->size(), 2u);
  // The list holds weak pointers, so being listed does not keep a block alive and each entry must
  // be locked before use.
  EXPECT_EQ(entity->nodeRefs->at(0).lock(), a);
  EXPECT_EQ(entity->nodeRefs->at(1).lock(), b);
  EXPECT_TRUE(placed->nodeRefs->empty());
}

TEST_F(NodeHelpersTest, RemovingAPortDropsItsLinksAndRenumbersTheRest) {
  auto src = probe("Src");
  auto block = probe("Block", 0, {.inputCount = 3});
  link(src, 0, block, 0);
  link(src, 0, block, 2);
  // Removal shifts the later ports down and rebuilds what depends on their place: the port that
  // was number 2 gets index 1 and the id suffix "i1", and inputCount falls from 3 to 2.
  block->removePortAt(true, 1);
  ASSERT_EQ(block->inputs.size(), 2u);
  EXPECT_EQ(block->inputCount, 2);
  EXPECT_EQ(block->inputs[1]->index, 1);
  EXPECT_EQ(block->inputs[1]->get_id(), block->get_id() + "i1");
  EXPECT_EQ(src->outputs[0]->links.size(), 2u);  // the other ports keep their links

  // The former third input now arrives at index 1.
  src->evaluateOutputs(entity, 0, 7.0, std::nullopt, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Block:0:7", "Block:1:7"}));

  // Two links left the source before this call. The one into input 0 goes, at the source's end
  // too, which leaves one.
  block->removePortAt(true, 0);
  EXPECT_EQ(src->outputs[0]->links.size(), 1u);
  // False picks the outputs. The block has a single one, so index 5 changes nothing and leaves one
  // trace.
  block->removePortAt(false, 5);
  EXPECT_EQ(traced("unable to locate port to remove"), 1u);
  EXPECT_EQ(block->outputs.size(), 1u);
}

TEST_F(NodeHelpersTest, PortTypesAndLinkDropsSkipMissingPorts) {
  auto src = probe("Src");
  auto block = probe("Block");
  link(src, 0, block, 0);
  link(src, 0, block, 1);
  // The lookup of input 9 finds no port, and that entry is passed over while the ports after it
  // are still set. Input 0 is not in the list and keeps type 2.
  logic::Node::setPortTypes(3, {block->inputAt(1), block->inputAt(9), block->outputAt(0)});
  EXPECT_EQ(block->inputs[0]->dataType, 2);
  EXPECT_EQ(block->inputs[1]->dataType, 3);
  EXPECT_EQ(block->outputs[0]->dataType, 3);
  logic::Node::dropLinksOf({block->inputAt(1), nullptr, block->outputAt(4)});
  EXPECT_EQ(block->inputs[0]->links.size(), 1u);
  EXPECT_TRUE(block->inputs[1]->links.empty());
  EXPECT_EQ(src->outputs[0]->links.size(), 1u);
}

TEST_F(NodeHelpersTest, PortListsNameEveryPortWithItsLinks) {
  auto src = probe("Src");
  auto block = probe("Block");
  link(src, 0, block, 1);
  block->dumpPortInfo();
  EXPECT_EQ(traced("inputs: " + block->get_id() + "i0(0, links:0) " + block->get_id() + "i1(1, links:1)"), 1u);
  // The source has no output 3, so nothing is sent and the trace lists the outputs it does have.
  src->evaluateOutputs(entity, 3, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(traced("available output ports: " + src->get_id() + "o0(0, links:1)"), 1u);
  block->displayErrors("bad text");
  EXPECT_EQ(block->errorMessage, "bad text");
  block->displayErrors(std::nullopt);  // no new message keeps the one shown
  EXPECT_EQ(block->errorMessage, "bad text");
}

}  // namespace node_helpers_test
