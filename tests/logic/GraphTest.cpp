// One level of a behaviour graph: the registry by bundle id, block and link membership, what a level does
// while only playing (no editor: nothing open, nothing drawn), and live mode's watched entity.
#include <gtest/gtest.h>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/GraphFixture.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"
#include "support/WithoutEditor.hpp"

namespace graph_test {

using graph_fixture::GraphTest;
using logic::Graph;
using platform::Dynamic;
using platform::system::TraceCapture;

struct Block : logic::Node {
  explicit Block(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Block"}) {}
};

TEST(Graph, ByGroupIdRegistersOnceAndRemovalOfAnUnknownIdIsTraced) {
  auto cls = core::EntityClass::create(7);
  ASSERT_TRUE(cls->graph);
  EXPECT_EQ(cls->graph->groupId, "");
  EXPECT_EQ(cls->graph->label, "Workbench");
  EXPECT_EQ(cls->graph->get_entityClass(), cls);

  TraceCapture cap;
  auto first = Graph::byGroupId("abc", cls);
  ASSERT_TRUE(first);
  EXPECT_TRUE(cap.contains("precreate missing workbench for missing groupId:abc"));
  EXPECT_EQ(first->name, "[Workbench] abc");
  EXPECT_EQ(Graph::byGroupId("abc", cls), first);
  EXPECT_EQ(first->view, nullptr);  // a level that is only played is drawn by nobody

  Graph::removeByGroupId("abc");
  EXPECT_NE(Graph::byGroupId("abc", cls), first);
  cap.clear();
  Graph::removeByGroupId("nope");
  EXPECT_TRUE(cap.contains("Error! cannot remove unknown workbench for group id:nope"));
}

TEST(Graph, BlocksJoinOnceAndKeepTheLevelThatAdoptedThem) {
  auto cls = core::EntityClass::create(1);
  auto top = cls->graph;
  auto inner = Graph::byGroupId("g", cls);
  auto block = std::make_shared<Block>(cls);

  top->addNode(block);
  EXPECT_EQ(block->get_graph(), top);
  TraceCapture cap;
  top->addNode(block);
  EXPECT_TRUE(cap.contains("ERROR: attempting to re-add existing node"));
  EXPECT_EQ(top->nodes.size(), 1u);

  // Entered in a second level's set, but still owned by the first.
  cap.clear();
  inner->addNode(block);
  EXPECT_TRUE(cap.contains(">> ERROR! attempting to add node:"));
  EXPECT_EQ(block->get_graph(), top);
  EXPECT_TRUE(inner->nodes.contains(block));

  top->removeNode(block);
  EXPECT_FALSE(top->nodes.contains(block));
  EXPECT_EQ(block->get_graph(), nullptr);

  // Adopting moves a block from its level to another.
  inner->removeNode(block);
  top->addNode(block);
  inner->adopt(block);
  EXPECT_FALSE(top->nodes.contains(block));
  EXPECT_EQ(block->get_graph(), inner);
}

TEST(Graph, RemovingABlockDropsItsLinksAndPortsFromTheLevelButKeepsTheLinks) {
  auto cls = core::EntityClass::create(1);
  auto level = cls->graph;
  auto a = std::make_shared<Block>(cls);
  auto b = std::make_shared<Block>(cls);
  level->addNode(a);
  level->addNode(b);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->graph.lock(), level);  // connecting on a level enters the link there
  EXPECT_EQ(level->linkTable.at(link->linkId), link);
  level->outputPorts.push_back(a->outputs[0]);
  level->inputPorts.push_back(a->inputs[0]);

  // A second registration under the same id is ignored.
  auto other = std::make_shared<logic::Link>();
  level->addLink(other, link->linkId);
  EXPECT_EQ(level->linkTable.at(link->linkId), link);

  level->removeNode(a);
  EXPECT_TRUE(level->linkTable.empty());
  EXPECT_TRUE(level->outputPorts.empty());
  EXPECT_TRUE(level->inputPorts.empty());
  EXPECT_FALSE(link->get_cleaned());

  for (const auto& gone : {logic::NodePtr(a), logic::NodePtr()}) {
    TraceCapture cap;
    level->removeNode(gone);
    EXPECT_TRUE(cap.contains("it doesn't belong to"));
  }
}

class PlayOnlyGraphTest : public GraphTest {
  const testsupport::WithoutEditor playOnly;
};

// Without an editor the hooks answer "nothing open, nothing drawn", and every drawing request does nothing.
TEST_F(PlayOnlyGraphTest, WithoutAnEditorNothingIsOpenOrDrawnAndBlocksStillPlaceAndRun) {
  ASSERT_FALSE(logic::GraphHooks::installed());
  EXPECT_EQ(logic::GraphHooks::editor().inFocus(), nullptr);
  auto a = probe("a");
  auto b = probe("b");
  a->forward = true;
  EXPECT_EQ(a->get_group(), "");  // no level open: a new block goes to the top level
  a->addToGraph(false);
  b->addToGraph(false);
  EXPECT_EQ(a->get_graph(), cls->graph);
  EXPECT_FALSE(a->get_renderable());
  auto wire = link(a, 0, b, 0);
  a->set_tag(std::string("t"));
  a->set_status(std::string("s"));
  a->redrawFace();
  a->moveTo(3, 4);
  a->removePortAt(true, 1);

  RunState::live = true;
  a->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  // Live mode lists what fired; links show values only where a level is drawn on screen.
  EXPECT_EQ(logic::LiveMode::liveNodes, (std::vector<logic::NodePtr>{a, b}));
  EXPECT_FALSE(wire->indicatedValue);
  EXPECT_TRUE(logic::LiveMode::liveLinks.empty());
  EXPECT_EQ(cls->graph->view, nullptr);
}

TEST(LiveMode, WatchingNoEntityWatchesAllAndOneEntityOnlyThatOneWhileItLives) {
  auto cls = core::EntityClass::create(1);
  auto a = testsupport::entityOf(cls, 1);
  auto b = testsupport::entityOf(cls, 2);
  EXPECT_TRUE(logic::LiveMode::watching(a));
  EXPECT_TRUE(logic::LiveMode::watching(b));
  logic::LiveMode::set_watching(a);
  EXPECT_TRUE(logic::LiveMode::watching(a));
  EXPECT_FALSE(logic::LiveMode::watching(b));
  EXPECT_FALSE(logic::LiveMode::watching(nullptr));
  // The watch holds the entity weakly: once it has gone, no running entity is watched.
  a.reset();
  EXPECT_FALSE(logic::LiveMode::watching(b));
  logic::LiveMode::set_watching(nullptr);
  EXPECT_TRUE(logic::LiveMode::watching(b));
}

}  // namespace graph_test
