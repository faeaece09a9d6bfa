// Bundles: signals across their borders, their ports, registry, records, double click and group loops.
#include <gtest/gtest.h>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace nodegroup_test {

using logic::NodeGroup;
using platform::Dynamic;
using platform::system::TraceCapture;
using testblocks::Graph;
using testblocks::Recorder;

// Recorders log each signal they receive in one shared list, in order of delivery, and the tests
// read it through hits.
class BundleTest : public ::testing::Test {
 protected:
  Graph g;
  // Built from g's class, so g has to stay declared above it: members are initialised in the order
  // of their declaration.
  logic::EntityPtr entity = testsupport::entityOf(g.cls);
  std::vector<testblocks::Hit>& hits = Recorder::hits();
};

TEST_F(BundleTest, SignalAtAPortLeavesItsBundleInputUnchangedForTheSameEntity) {
  auto bundle = g.bundle("");
  auto in0 = g.input(bundle);
  auto in1 = g.input(bundle);
  auto r0 = g.recorder(bundle->get_id());
  auto r1 = g.recorder(bundle->get_id());
  Graph::link(in0, 0, r0, 0);
  Graph::link(in1, 0, r1, 1);
  auto list = Dynamic::makeList(Dynamic::List{1, 2});

  // The index picks the bundle's port, here 1, so the signal leaves by in1. The index in the hit
  // is the recorder's own input, which the link set to 1 as well.
  bundle->evaluate(entity, 1, 5.0, std::string("five"), list);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].node, r1.get());
  EXPECT_EQ(hits[0].entity, entity);
  EXPECT_EQ(hits[0].index, 1);
  EXPECT_EQ(hits[0].num, 5.0);
  EXPECT_EQ(hits[0].str, "five");
  EXPECT_EQ(hits[0].list, list);

  // A signal without number, text or list is still delivered, this time through port 0 to r0.
  bundle->evaluate(entity, 0, std::nullopt, std::nullopt, nullptr);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].node, r0.get());
}

TEST_F(BundleTest, BundleOutputReachesEveryOutsideTargetWithItsIndexBeforeAnyLinkIsMarked) {
  RunState::live = true;
  auto bundle = g.bundle("");
  auto out = g.output(bundle);
  std::vector<std::shared_ptr<Recorder>> targets{g.recorder(""), g.recorder(""), g.recorder("")};
  const std::vector<std::size_t> ports{0, 1, 0};
  for (std::size_t k = 0; k < 3; ++k) Graph::link(bundle, 0, targets[k], ports[k]);
  // A recorder notes how many links of this port are active when its signal arrives. Zero in every
  // hit proves that marking starts only after the last target was served.
  Recorder::watchedPort() = bundle->outputs[0];

  out->evaluate(entity, 0, 7.0, std::nullopt, nullptr);
  ASSERT_EQ(hits.size(), 3u);
  for (const auto& hit : hits) {
    // Targets are found by address, so the test does not depend on the order in which they are
    // served.
    const auto at = std::find_if(targets.begin(), targets.end(), [&](auto& t) { return t.get() == hit.node; });
    ASSERT_NE(at, targets.end());
    EXPECT_EQ(hit.index, static_cast<std::int32_t>(ports[static_cast<std::size_t>(at - targets.begin())]));
    EXPECT_EQ(hit.entity, entity);
    EXPECT_EQ(hit.activeLinks, 0u);
  }
  for (const auto& link : bundle->outputs[0]->links) EXPECT_TRUE(link->isActive);

  // What the outside links show: the number, else the text, else the list's length, else "null".
  auto four = Dynamic::makeList(Dynamic::List{1, 2, 3, 4});
  out->evaluate(entity, 0, std::nullopt, std::nullopt, four);
  EXPECT_EQ(bundle->outputs[0]->links[0]->indicatedValue, "[4]");
  out->evaluate(entity, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(bundle->outputs[0]->links[0]->indicatedValue, "null");
}

TEST_F(BundleTest, SignalCrossesTwoNestedBundlesWithinOneCall) {
  auto outer = g.bundle("");
  auto inner = g.bundle(outer->get_id());
  auto outerIn = g.input(outer);
  auto outerOut = g.output(outer);
  auto innerIn = g.input(inner);
  auto innerOut = g.output(inner);
  auto deep = g.recorder(inner->get_id());
  auto outside = g.recorder("");
  Graph::link(outerIn, 0, inner, 0);
  Graph::link(innerIn, 0, deep, 0);
  Graph::link(deep, 0, innerOut, 0);
  Graph::link(inner, 0, outerOut, 0);
  Graph::link(outer, 0, outside, 1);

  // The path is outer's port 0, outerIn, inner's port 0, innerIn, deep, innerOut, inner's output,
  // outerOut, outer's output and then input 1 of outside. Both hits are there when the call
  // returns, so nothing waits for a later frame.
  outer->evaluate(entity, 0, 3.0, std::nullopt, nullptr);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].node, deep.get());
  EXPECT_EQ(hits[1].node, outside.get());
  EXPECT_EQ(hits[1].index, 1);
  EXPECT_EQ(hits[1].num, 3.0);
  EXPECT_EQ(hits[1].entity, entity);
}

TEST_F(BundleTest, ABundleFeedingItselfIsCutOffWithATrace) {
  auto bundle = g.bundle("");
  auto in = g.input(bundle);
  auto out = g.output(bundle);
  auto inside = g.recorder(bundle->get_id());
  Graph::link(in, 0, inside, 0);
  Graph::link(inside, 0, out, 0);
  // Closes the circle: the bundle's output feeds its own input, so each round passes the recorder
  // inside once more.
  Graph::link(bundle, 0, bundle, 0);

  TraceCapture cap;
  bundle->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("ERROR: signal loop"));
  // More than one hit shows that the signal did go round; the upper bound shows that the delivery
  // limit ended it.
  EXPECT_GT(hits.size(), 1u);
  EXPECT_LE(hits.size(), static_cast<std::size_t>(logic::Node::kMaxChainDeliveries));
}

TEST_F(BundleTest, DeletingTheInputOfPortZeroRenumbersTheRestAndRecordsItsOutsideLinks) {
  auto bundle = g.bundle("");
  std::vector<std::shared_ptr<logic::NodeGroupInput>> ins{g.input(bundle), g.input(bundle), g.input(bundle)};
  auto served = g.recorder(bundle->get_id());
  Graph::link(ins[2], 0, served, 0);
  auto feedsPort0 = g.recorder("");
  auto feedsPort2 = g.recorder("");
  Graph::link(feedsPort0, 0, bundle, 0);
  Graph::link(feedsPort2, 0, bundle, 2);
  const std::string removedId = ins[0]->get_id();

  auto nodeRecords = Dynamic::list();
  auto linkRecords = Dynamic::list();
  // Removing the block of port 0 moves the others down: former port 1 becomes 0 and former port 2
  // becomes 1.
  ins[0]->cleanup(nodeRecords, linkRecords);

  ASSERT_EQ(bundle->inputs.size(), 2u);
  EXPECT_EQ(bundle->inputCount, 2);
  for (std::int32_t k = 0; k < 2; ++k) {
    const auto& port = bundle->inputs[static_cast<std::size_t>(k)];
    EXPECT_EQ(port->index, k);
    // A port's id contains its index, so renumbering changes the id. The input blocks must follow:
    // ins[1] now has to name the port ending in "i0", or signals would no longer find it.
    EXPECT_EQ(port->get_id(), bundle->get_id() + "i" + std::to_string(k));
    EXPECT_EQ(ins[static_cast<std::size_t>(k + 1)]->portId, port->get_id());
  }
  EXPECT_TRUE(feedsPort0->outputs[0]->links.empty());

  // The list may hold other link records too, so it is searched for the one that names the removed
  // block. That record keeps the outside end of the lost link.
  bool found = false;
  for (std::size_t k = 0; k < linkRecords.length(); ++k)
    if (linkRecords.at(k).field("ngiId").asText() == removedId) {
      found = true;
      EXPECT_EQ(linkRecords.at(k).field("output_id").asText(), feedsPort0->outputs[0]->get_id());
    }
  EXPECT_TRUE(found);

  // The link into the former port 2 still reaches the block that served it.
  feedsPort2->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  // The first hit is feedsPort2 itself, which is also a recorder; the second is the block behind
  // the renumbered port.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].node, served.get());
}

TEST_F(BundleTest, BadSignalsAndLookupsAreTracedAndDropped) {
  auto bundle = g.bundle("");
  TraceCapture cap;
  bundle->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("ERROR - no nodeGroupInput at index:0"));

  bundle->buildPorts(1, 0);  // a port that no Bundle Input block serves
  bundle->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("Error! unable to locate NodeGroupInput:" + bundle->get_id() + "i0"));

  // Added directly and not through g.output(), so the block has no port on the bundle to send
  // through.
  auto unbound = g.add<logic::NodeGroupOutput>("logic.NodeGroupOutput", bundle->get_id());
  unbound->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("ERROR: missing output port"));

  EXPECT_EQ(NodeGroup::byId("nope"), nullptr);
  EXPECT_TRUE(cap.contains("WARNING: node group 'nope' does not exist"));
  EXPECT_TRUE(cap.contains("->" + bundle->get_id()));
  EXPECT_TRUE(hits.empty());
}

TEST(GroupIds, EmptyIdsAndMatching) {
  struct Case {
    std::optional<std::string> a, b;
    bool aEmpty, match;
  };
  // No value, empty text and "0" all stand for no group. The ids are compared as text, so "00" is
  // an ordinary id and does not match "0".
  const Case cases[] = {
      {std::nullopt, "0", true, true}, {"", std::nullopt, true, true}, {"0", "abc", true, false},
      {"00", "0", false, false},       {"abc", "abc", false, true},    {"abc", "abd", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.value_or("null") + " / " + c.b.value_or("null"));
    EXPECT_EQ(NodeGroup::emptyGroupId(c.a), c.aEmpty);
    EXPECT_EQ(NodeGroup::groupsMatch(c.a, c.b), c.match);
    EXPECT_EQ(NodeGroup::groupsMatch(c.b, c.a), c.match);
  }
}

TEST_F(BundleTest, TwoReleasesCloserThanTheDelayOpenTheBundle) {
  platform::system::Clock::setManual(true);
  auto bundle = g.bundle("");
  struct Release {
    double afterMs;
    bool dragged, opens;
  };
  // From the start value -1: the first release never opens; a release ending a drag is no first click.
  const Release releases[] = {{1000, false, false}, {590, false, true},  {600, false, false},
                              {1000, true, false},  {100, false, false}, {590, false, true}};
  platform::events::Event up("mouseUp");
  ui::NodeView view(bundle);
  for (const auto& r : releases) {
    platform::system::Clock::advance(r.afterMs);
    view.pointer.moved = r.dragged;
    view.pointer.onMouseUp(up);
    const auto focus = ui::Workbench::get_inFocus();
    EXPECT_EQ(focus && focus->get_graph() == bundle->childGraph, r.opens) << "after " << r.afterMs;
    // Closes whatever was opened; otherwise the bundle would still be in focus at the next release
    // and look as if that one had opened it.
    ui::Workbench::popAll();
  }
}

class BundleRecordTest : public BundleTest {
 protected:
  // On a parse failure the text is reported and an empty value returned, so the caller's own
  // checks still run.
  static Dynamic parse(const std::string& text) {
    auto doc = platform::dynamic::Json::parse(text);
    EXPECT_TRUE(doc.has_value()) << text;
    return doc.value_or(Dynamic());
  }
};

TEST_F(BundleRecordTest, JsonForWritesTheWrappedFormWithEachInternalLinkOnce) {
  auto a = g.recorder("");
  auto b = g.recorder("");
  auto outside = g.recorder("");
  Graph::link(a, 0, b, 0);
  Graph::link(b, 0, outside, 0);
  const auto doc = parse(NodeGroup::jsonFor({a, b}));
  const auto behavior = doc.field("data").field("behavior");
  ASSERT_TRUE(behavior.field("v").isText());
  EXPECT_EQ(behavior.field("v").asText(), "2");
  EXPECT_EQ(behavior.field("nodes").length(), 2u);
  // The link from a to b is seen from both of its ends but written once. The link from b to
  // outside is left out because its target is not in the selection.
  ASSERT_EQ(behavior.field("links").length(), 1u);
  EXPECT_EQ(behavior.field("links").at(0).field("input_id").asText(), b->inputs[0]->get_id());
}

TEST_F(BundleRecordTest, BundleNestedTwoDeepIsWrittenAsThreeFlatGroups) {
  auto outer = g.bundle("");
  auto inner = g.bundle(outer->get_id());
  auto deep = g.recorder(inner->get_id());
  auto beside = g.recorder(outer->get_id());
  Graph::link(deep, 0, beside, 0);

  TraceCapture cap;
  const auto doc = parse(outer->toJSON());
  EXPECT_TRUE(cap.contains("node group contents JSON:\n"));
  // toJSON() puts "behavior" at the top level, whereas jsonFor() wraps it in "data".
  EXPECT_FALSE(doc.hasField("data"));
  const auto nodes = doc.field("behavior").field("nodes");
  // Nesting is expressed only by the group field. The order is fixed as well: the outer bundle
  // first, then the contents of inner before inner itself.
  const std::vector<std::pair<std::string, std::string>> expected{
      {outer->get_id(), ""}, {deep->get_id(), inner->get_id()}, {inner->get_id(), outer->get_id()},
      {beside->get_id(), outer->get_id()}};
  ASSERT_EQ(nodes.length(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(nodes.at(k).field("id").asText(), expected[k].first) << k;
    EXPECT_EQ(nodes.at(k).field("group").asText(), expected[k].second) << k;
  }
  EXPECT_EQ(doc.field("behavior").field("links").length(), 1u);
}

TEST_F(BundleRecordTest, GroupLoopsEndWithATraceInCollectAndCleanup) {
  // A inside B inside A, and a bundle inside itself.
  for (const bool selfLoop : {false, true}) {
    SCOPED_TRACE(selfLoop ? "self" : "pair");
    auto a = g.bundle("");
    auto b = selfLoop ? a : g.bundle(a->get_id());
    // In the pair case this closes the circle, as b already lies in a. In the self case b is a, so
    // the bundle becomes its own group.
    a->set_group(b->get_id());
    auto inside = g.recorder(b->get_id());

    TraceCapture cap;
    const auto nodes = parse(a->toJSON()).field("behavior").field("nodes");
    EXPECT_TRUE(cap.contains("lies inside itself"));
    EXPECT_EQ(nodes.length(), selfLoop ? 2u : 3u);  // each block once

    // Cleanup follows the same circle, so it has to end as well and still take down both bundles
    // and the block inside.
    a->cleanup();
    EXPECT_FALSE(NodeGroup::exists(a->get_id()));
    EXPECT_FALSE(NodeGroup::exists(b->get_id()));
    EXPECT_TRUE(inside->get_cleaned());
  }
}

TEST_F(BundleTest, CleaningABundleWithABundleInsideDropsBothAndTheirLevels) {
  auto outer = g.bundle("");
  auto inner = g.bundle(outer->get_id());
  auto deep = g.recorder(inner->get_id());
  // The ids are copied before the cleanup because they are needed afterwards to look for
  // leftovers, in the bundles' registry and in the graphs'.
  const std::string ids[] = {outer->get_id(), inner->get_id()};
  outer->cleanup();
  for (const auto& id : ids) {
    EXPECT_FALSE(NodeGroup::exists(id));
    EXPECT_EQ(logic::Graph::get_registry().count(id), 0u);
  }
  // The test's own pointers keep both bundles alive, so it can check that each has let go of its
  // inner graph.
  EXPECT_EQ(outer->childGraph, nullptr);
  EXPECT_EQ(inner->childGraph, nullptr);
  EXPECT_TRUE(deep->get_cleaned());
  EXPECT_EQ(g.cls->behaviors()->nodes.size(), 0u);
}

TEST_F(BundleTest, BundlingASelectionDropsItsLinksToTheRestWithTheirRecords) {
  auto before = g.recorder("");
  auto a = g.recorder("");
  auto b = g.recorder("");
  auto after = g.recorder("");
  Graph::link(before, 0, a, 0);
  Graph::link(a, 0, b, 0);
  Graph::link(b, 0, after, 1);
  auto bundle = g.bundle("");
  auto records = Dynamic::list();

  bundle->addNodes({a, b}, records);
  // The two records are for the links that cross the new border, before to a and b to after. Both
  // are gone at their outside ends, while the link from a to b stays.
  EXPECT_EQ(records.length(), 2u);
  EXPECT_TRUE(before->outputs[0]->links.empty());
  EXPECT_TRUE(after->inputs[1]->links.empty());
  ASSERT_EQ(a->outputs[0]->links.size(), 1u);
  for (const auto& n : {a, b}) {
    // Group id and graph have to change together, so that the block's record and the level it
    // lives on name the same bundle.
    EXPECT_EQ(n->get_group(), bundle->get_id());
    EXPECT_EQ(n->get_graph(), bundle->childGraph);
  }
}

}  // namespace nodegroup_test
