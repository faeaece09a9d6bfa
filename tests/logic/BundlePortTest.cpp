// Bundle Input and Output blocks: binding to their bundle's ports, data types, labels, moving between
// bundles, clean-up records and rebasing port ids on a re-keyed bundle.
#include <gtest/gtest.h>

#include "editor/behavior/Workbench.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/system/Trace.hpp"

namespace bundleport_test {

using logic::NodeGroup;
using logic::NodeGroupInput;
using logic::NodeGroupOutput;
using platform::Dynamic;
using platform::system::TraceCapture;
using testblocks::Graph;

// Checks the tie between a block inside a bundle and the port that stands for it on the bundle's
// outside. The two meet through the block's portId, which is the bundle's id, then i or o, then
// the port's index, as in abc1i12. The fixture gives each TEST_F its own graph with one bundle; a
// test then changes the block or the bundle and reads the result from the opposite side. The id
// arithmetic itself is tested on plain strings, without the fixture.
class BundlePortTest : public ::testing::Test {
 protected:
  // Must stay declared before bundle: members are initialised in declaration order, and bundle's
  // initialiser calls g.
  Graph g;
  std::shared_ptr<NodeGroup> bundle = g.bundle("");
};

TEST_F(BundlePortTest, NewBlocksPlacedInAnOpenBundleBindThemselvesToNewPorts) {
  // The blocks below are created with an empty record that names no group, so the level opened
  // here is what tells them which bundle they belong to.
  ui::Workbench::push(ui::Workbench::of(bundle->childGraph));
  TraceCapture cap;
  auto in = std::dynamic_pointer_cast<NodeGroupInput>(logic::Node::create("logic.NodeGroupInput", g.cls, Dynamic()));
  auto out = std::dynamic_pointer_cast<NodeGroupOutput>(logic::Node::create("logic.NodeGroupOutput", g.cls, Dynamic()));
  ASSERT_TRUE(in && out);
  EXPECT_TRUE(cap.contains("New NodeGroupInput added - portId:" + bundle->get_id() + "i0 groupId:" + bundle->get_id()));
  EXPECT_TRUE(cap.contains("NodeGroupInput ctor datatype:2"));
  EXPECT_TRUE(cap.contains("NodeGroupOutput ctor"));

  // Inputs and outputs are counted separately, so the first of each gets index 0: i0 and o0.
  ASSERT_EQ(bundle->inputs.size(), 1u);
  ASSERT_EQ(bundle->outputs.size(), 1u);
  EXPECT_EQ(in->portId, bundle->get_id() + "i0");
  EXPECT_EQ(bundle->inputs[0]->get_nodeGroupInput(), in);
  EXPECT_EQ(out->portId, bundle->get_id() + "o0");
  EXPECT_EQ(out->get_outputPort(), bundle->outputs[0]);
  EXPECT_EQ(bundle->outputs[0]->get_nodeGroupOutput(), out);
  EXPECT_EQ(in->get_group(), bundle->get_id());
  EXPECT_EQ(in->get_tag(), "input");
  EXPECT_EQ(out->get_tag(), "output");
}

TEST_F(BundlePortTest, ARecordWithoutPortCountsStillGivesTheBlockItsOnePort) {
  // Has no inputCount or outputCount. Seen from inside the bundle, an input block is a source with
  // one output and an output block a sink with one input; those are the sides counted below.
  const auto record = Dynamic::record({{"group", bundle->get_id()}, {"portId", bundle->get_id() + "i0"}});
  auto in = g.add<NodeGroupInput>("logic.NodeGroupInput", std::nullopt, record);
  auto out = g.add<NodeGroupOutput>("logic.NodeGroupOutput", std::nullopt, record);
  EXPECT_EQ(in->outputs.size(), 1u);
  EXPECT_EQ(out->inputs.size(), 1u);
  EXPECT_EQ(in->portId, bundle->get_id() + "i0");
  EXPECT_EQ(in->get_tag(), std::nullopt);  // a saved key the record lacks reads as null
}

TEST_F(BundlePortTest, DataTypesOutsideTheKnownCodesBecomeNumbersOnBothPorts) {
  auto in = g.input(bundle);
  auto out = g.output(bundle);
  struct Case {
    std::int32_t set, stored;
  };
  // The same two blocks run through every case, so the stored types go 2, 3, 2, 4, 1, 2. Codes 1,
  // 3 and 4 are kept, while 5, 0 and -7 fall back to 2.
  for (const Case c : {Case{5, 2}, Case{3, 3}, Case{0, 2}, Case{4, 4}, Case{1, 1}, Case{-7, 2}}) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(in->set_dataType(c.set), c.stored);
    EXPECT_EQ(in->outputs[0]->dataType, c.stored);
    EXPECT_EQ(bundle->inputs[0]->dataType, c.stored);
    EXPECT_EQ(out->set_dataType(c.set), c.stored);
    EXPECT_EQ(out->inputs[0]->dataType, c.stored);
    EXPECT_EQ(bundle->outputs[0]->dataType, c.stored);
  }
  // The last case, -7, left the type at 2, so setting 2 again is a repeat and takes the skip path.
  TraceCapture cap;
  in->set_dataType(2);
  EXPECT_TRUE(cap.contains("skip NGI datatype update"));
}

TEST_F(BundlePortTest, ChangingTheTypeDropsEveryLinkOnBothSidesOfTheBorder) {
  auto in = g.input(bundle);
  auto out = g.output(bundle);
  auto inside = g.recorder(bundle->get_id());
  auto feeder = g.recorder("");
  auto target = g.recorder("");
  // One path through the bundle: feeder to its input port, in to inside, inside to out, its output
  // port to target. Each border block thus has one link inside and one outside to lose.
  Graph::link(in, 0, inside, 0);
  Graph::link(inside, 0, out, 0);
  Graph::link(feeder, 0, bundle, 0);
  Graph::link(bundle, 0, target, 0);

  in->invalidateLinks(2);  // the type it has: nothing goes
  out->invalidateLinks(2);
  EXPECT_EQ(inside->inputs[0]->links.size(), 1u);
  EXPECT_EQ(feeder->outputs[0]->links.size(), 1u);

  // Type 3 differs from the current 2, so the links go. The far ends are examined, which shows
  // that the neighbours let go of the links too.
  in->invalidateLinks(3);
  EXPECT_TRUE(inside->inputs[0]->links.empty());
  EXPECT_TRUE(feeder->outputs[0]->links.empty());
  out->invalidateLinks(1);
  EXPECT_TRUE(inside->outputs[0]->links.empty());
  EXPECT_TRUE(target->inputs[0]->links.empty());
}

TEST_F(BundlePortTest, PortLabelsAreTheFirstSixCharactersOfTheTag) {
  auto in = g.input(bundle);
  auto out = g.output(bundle);
  // The ü takes two bytes in UTF-8, so a cut after six bytes would give "Schlü" instead of
  // "Schlüs". A tag shorter than six characters is kept whole.
  for (const auto& [tag, label] : {std::pair{"Schlüssel", "Schlüs"}, std::pair{"ab", "ab"}}) {
    in->set_tag(std::string(tag));
    out->set_tag(std::string(tag));
    in->updateGroupLabel();
    out->updateGroupLabel();
    EXPECT_EQ(bundle->inputs[0]->name, label);
    EXPECT_EQ(bundle->outputs[0]->name, label);
  }
}

TEST_F(BundlePortTest, DeletedOutputBlockGivesUpItsPortAndRecordsItsOutsideLinks) {
  auto first = g.output(bundle);
  auto second = g.output(bundle);
  auto target = g.recorder("");
  // Port 0 belongs to first and port 1 to second, each with its own link, so the test can tell
  // which one the clean-up cuts.
  Graph::link(bundle, 0, target, 0);
  Graph::link(bundle, 1, target, 1);
  auto links = Dynamic::list();
  first->cleanup(Dynamic::list(), links);

  ASSERT_EQ(bundle->outputs.size(), 1u);
  // With port 0 gone, second's port slides from index 1 to 0, and its portId must follow from o1
  // to o0 or it would no longer find its port.
  EXPECT_EQ(second->portId, bundle->get_id() + "o0");
  EXPECT_EQ(second->get_outputPort(), bundle->outputs[0]);
  ASSERT_GE(links.length(), 1u);
  EXPECT_EQ(links.at(0).field("ngoId").asText(), first->get_id());
  EXPECT_EQ(links.at(0).field("input_id").asText(), target->inputs[0]->get_id());
  EXPECT_EQ(target->inputs[1]->links.size(), 1u);
}

TEST_F(BundlePortTest, MovingToAnotherBundleMovesThePort) {
  auto other = g.bundle("");
  auto in = g.input(bundle);
  auto out = g.output(bundle);
  in->moveToNodeGroup(other->get_id());
  out->moveToNodeGroup(other->get_id());
  EXPECT_TRUE(bundle->inputs.empty());
  EXPECT_TRUE(bundle->outputs.empty());
  EXPECT_EQ(in->portId, other->get_id() + "i0");
  EXPECT_EQ(other->inputs.at(0)->get_nodeGroupInput(), in);
  EXPECT_EQ(out->get_outputPort(), other->outputs.at(0));
  EXPECT_EQ(out->portId, other->get_id() + "o0");
  EXPECT_EQ(in->get_group(), other->get_id());
}

TEST(BundlePortIds, RebaseKeepsTheDirectionAndTheWholeIndex) {
  struct Case {
    std::string portId;
    std::optional<std::string> oldGroup;
    std::string rebased;
  };
  // With the old id known, abc1i12 loses abc1 and keeps i12. Keeping one digit of the index would
  // send the block to port 1 or 2 instead of 12.
  const Case cases[] = {
      {"abc1i12", "abc1", "NEWi12"},      // index past 9
      {"abc1o3", "abc1", "NEWo3"},
      {"385i10", "385", "NEWi10"},        // a legacy numeric bundle id
      {"abc1i12", std::nullopt, "NEWi12"},  // old bundle unknown: the suffix
      {"abc1i12", "zzz", "NEWi12"},       // old bundle does not match
      {"abc1x", "abc1", "abc1x"},         // no direction and index: left alone
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portId);
    std::string id = c.portId;
    // Both arguments are changed in place, so the call works on copies. On success the old group
    // becomes NEW as well; on failure both stay as they were.
    auto old = c.oldGroup;
    const bool ok = NodeGroup::rebasePortId(id, old, "NEW");
    EXPECT_EQ(id, c.rebased);
    EXPECT_EQ(ok, c.rebased != c.portId);
    EXPECT_EQ(old, ok ? std::optional<std::string>("NEW") : c.oldGroup);
  }
}

// A pasted bundle gets a new id; the copied Bundle Input block serving port 12 must land on port 12 of the
// copy, not on a new port.
TEST_F(BundlePortTest, PastedInputOfPortTwelveBindsToTheSamePortOfTheCopy) {
  // Thirteen inputs have the indices 0 to 12, so port 12 is the last one.
  bundle->buildPorts(13, 0);
  auto record = Dynamic::record({{"name", "Bundle Input"},
                                 {"inputCount", 0},
                                 {"outputCount", 1},
                                 {"group", "old0bundle"},
                                 {"portId", "old0bundlei12"},
                                 {"tag", "twelve"},
                                 {"dataType", 2}});
  auto in = g.add<NodeGroupInput>("logic.NodeGroupInput", std::nullopt, record);
  in->set_group(bundle->get_id());
  // Has to come before mergeInput: until then portId still names old0bundle, which matches no port
  // of this bundle.
  in->remapPortId(bundle->get_id());
  bundle->mergeInput(in);
  EXPECT_EQ(in->portId, bundle->get_id() + "i12");
  EXPECT_EQ(bundle->inputs.size(), 13u);
}

}  // namespace bundleport_test
