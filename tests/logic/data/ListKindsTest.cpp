// Data-kind switching of the blocks that take a list along a link: the first list linked in types the block
// (name, ports) and takes down the links that no longer fit; the last link going types it back; a list of
// another kind is refused.
#include "logic/data/ListCount.hpp"
#include "logic/data/ListEach.hpp"
#include "logic/data/ListFixture.hpp"
#include "logic/data/ListModify.hpp"
#include "logic/data/ListOrder.hpp"

namespace list_blocks {
namespace {

using ListKindsTest = ListBlockTest;

std::size_t linksOf(const logic::PortPtr& port) { return port->links.size(); }

TEST_F(ListKindsTest, ListOrderTakesTheFirstListsKindAndDropsOutputLinksThatNoLongerFit) {
  auto block = graph.add("logic.data.ListOrder");
  auto intoTexts = graph.add("logic.data.TextList");    // "set" takes a Text List
  auto intoNumbers = graph.add("logic.data.NumberList");
  auto intoUntyped = graph.add("logic.data.ListOrder");
  link(block, 0, intoTexts, 0);
  link(block, 0, intoNumbers, 0);
  link(block, 0, intoUntyped, 0);
  ASSERT_EQ(linksOf(block->outputs[0]), 3u);

  const auto typing = link(graph.add("logic.data.TextList"), 0, block, 0);
  EXPECT_EQ(block->name, "Text List Order");
  EXPECT_EQ(block->inputs[0]->dataType, 4);
  EXPECT_EQ(block->outputs[0]->dataType, 4);
  ASSERT_EQ(linksOf(block->outputs[0]), 1u);
  EXPECT_EQ(block->outputs[0]->links[0]->input, intoTexts->inputs[0]);
  // The untyped block downstream was told before its link went, and fell back (it had no other).
  EXPECT_EQ(intoUntyped->name, "List Order");

  // A second link of the same kind changes nothing; one of another kind is refused.
  link(graph.add("logic.data.TextList"), 0, block, 0);
  link(graph.add("logic.data.NumberList"), 0, block, 0);
  EXPECT_EQ(traced("ERROR! invalid datatype found! cannot switch from '4' to '3'"), 1u);
  EXPECT_EQ(block->name, "Text List Order");

  // Removing links: the block falls back only as the last one goes.
  while (linksOf(block->inputs[0]) > 1) {
    const auto going = block->inputs[0]->links.back();
    block->onLinkChanged(going, 2);
    going->cleanup();
    EXPECT_EQ(block->name, "Text List Order");
  }
  block->onLinkChanged(typing, 2);
  typing->cleanup();
  EXPECT_EQ(block->name, "List Order");
  EXPECT_EQ(block->inputs[0]->dataType, 5);
  EXPECT_EQ(block->outputs[0]->dataType, 5);
}

TEST_F(ListKindsTest, ARefreshTypesWithoutTakingLinksDown) {
  auto block = graph.add("logic.data.ListOrder");
  const auto typing = link(graph.add("logic.data.NumberList"), 0, block, 0);
  // Untyped again with its input link still there, then linked on, then told of the link as the face is
  // drawn (code 0): typed, the output link kept.
  block->onLinkChanged(typing, 2);
  link(block, 0, wide, 0);
  block->onLinkChanged(typing, 0);
  EXPECT_EQ(block->name, "Number List Order");
  EXPECT_EQ(linksOf(block->outputs[0]), 1u);
}

TEST_F(ListKindsTest, ListModifysValueInputFollowsTheKindAndLosesItsLinks) {
  auto block = graph.add("logic.data.ListModify");
  link(wide, 0, block, 2);
  link(graph.add("logic.data.TextList"), 0, block, 0);
  EXPECT_EQ(block->name, "Text List Modify");
  EXPECT_EQ(block->inputs[2]->dataType, 1);
  EXPECT_EQ(linksOf(block->inputs[2]), 0u);
  block->onLinkChanged(block->inputs[0]->links[0], 2);
  EXPECT_EQ(block->name, "List Modify");
  EXPECT_EQ(block->inputs[2]->dataType, 2);
  EXPECT_EQ(block->inputs[0]->dataType, 5);
}

TEST_F(ListKindsTest, ListEachAndListCountNameTheirKind) {
  auto each = graph.add("logic.data.ListEach");
  auto count = graph.add("logic.data.ListCount");
  auto numberEach = graph.add("logic.data.ListEach");
  auto textIn = graph.add("logic.data.TextList");  // input 2 "all" is a Text input
  link(each, 0, wide, 0);
  link(each, 0, textIn, 2);
  link(graph.add("logic.data.TextList"), 0, count, 0);
  link(graph.add("logic.data.NumberList"), 0, numberEach, 0);
  EXPECT_EQ(count->name, "Text List Count");
  EXPECT_EQ(numberEach->name, "Number List Each");
  EXPECT_EQ(numberEach->outputs[0]->dataType, 2);

  // A Text List Each sends texts: every output link goes, whatever it was.
  const auto typing = link(graph.add("logic.data.TextList"), 0, each, 0);
  EXPECT_EQ(each->name, "Text List Each");
  EXPECT_EQ(each->outputs[0]->dataType, 1);
  EXPECT_EQ(linksOf(each->outputs[0]), 0u);
  // Falling back drops the links into Text inputs only.
  link(each, 0, wide, 0);
  link(each, 0, textIn, 2);
  each->onLinkChanged(typing, 2);
  EXPECT_EQ(each->name, "List Each");
  EXPECT_EQ(each->outputs[0]->dataType, 2);
  ASSERT_EQ(linksOf(each->outputs[0]), 1u);
  EXPECT_EQ(each->outputs[0]->links[0]->input, wide->inputs[0]);
  EXPECT_GE(traced("**** ON LINK CHANGED ****:"), 3u);
}

}  // namespace
}  // namespace list_blocks
