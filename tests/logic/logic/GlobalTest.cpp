// The Global block: one value per tag for the whole run, sent on by every block of the tag for every entity
// registered with it; the kinds of value, tags and their registration, resets, and a graph that loops back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Port.hpp"
#include "logic/logic/Global.hpp"
#include "logic/support/TestBlocks.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Global;
using platform::Dynamic;
using platform::system::TraceCapture;

class GlobalTest : public ::testing::Test {
 protected:
  // A Global block of the graph's class, restored as saved (the saved kind is the tag's), whose "out" feeds a
  // recorder.
  static std::shared_ptr<Global> global(testblocks::Graph& graph, const std::string& tag, int version = 1) {
    const Dynamic record =
        Dynamic::record({{"tag", tag}, {"version", version}, {"dataType", Global::parseTuple(tag).type}});
    auto block = graph.add<Global>("logic.logic.Global", std::nullopt, record);
    testblocks::Graph::link(block, 0, graph.recorder(), 0);
    return block;
  }
  // Every signal that reached a recorder since the last call, as "entity:value" ("3:n 5", "1:s ab", "2:l [7]").
  static std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& h : testblocks::Recorder::hits())
      out.push_back(std::to_string(h.entity ? h.entity->get_id() : 0) + ":" + testblocks::carried(h));
    testblocks::Recorder::hits().clear();
    return out;
  }
  using Sent = std::vector<std::string>;

  testblocks::Graph graph;
};

TEST_F(GlobalTest, ASetReachesEveryOtherBlockAndEntityBeforeItReturns) {
  testblocks::Graph other;
  other.cls = core::EntityClass::create(2);
  auto first = global(graph, "score:Number");
  auto second = global(other, "score:Number");
  // Entities made after the blocks register as they are made, in that order.
  std::vector<std::shared_ptr<core::Entity>> entities;
  for (int id : {1, 2, 3}) entities.push_back(testsupport::entityOf(graph.cls, id));
  for (int id : {11, 12, 13}) entities.push_back(testsupport::entityOf(other.cls, id));

  first->evaluate(entities[0], 0, 5.0, std::nullopt, nullptr);
  // Its own "out" for A first, then the registry's blocks in order, each for its entities; A only once.
  EXPECT_EQ(sent(), (Sent{"1:n 5", "2:n 5", "3:n 5", "11:n 5", "12:n 5", "13:n 5"}));

  // A read sends only for the asking entity; a zombie gets nothing from a change.
  entities[4]->zombie = true;
  second->evaluate(entities[3], 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"11:n 5"}));
  second->evaluate(entities[3], 2, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"11:n 7", "1:n 7", "2:n 7", "3:n 7", "13:n 7"}));
}

TEST_F(GlobalTest, EachKindSetsReadsAndAdds) {
  const auto e = testsupport::entityOf(graph.cls, 1);
  struct Step {
    const char* tag;
    int index;
    logic::SignalNum num;
    logic::SignalStr str;
    const char* expected;  // what "out" sent, or "" for nothing
  };
  const auto list7 = Dynamic::list({7}).asList();
  const Step steps[] = {
      {"n:Number", 1, std::nullopt, std::nullopt, "1:n 0"},  // never set
      {"n:Number", 2, 3.0, std::nullopt, "1:n 3"},           // "+" without a value takes the number
      {"n:Number", 2, 2.0, std::nullopt, "1:n 5"},
      {"n:Number", 0, std::nan(""), std::nullopt, "1:n 0"},  // NaN is stored and sent as 0
      {"t:Text", 1, std::nullopt, std::nullopt, "1:s "},
      {"t:Text", 0, 4.0, std::nullopt, "1:nothing"},  // stores "4" but passes on the text it had: none
      {"t:Text", 1, std::nullopt, std::nullopt, "1:s 4"},
      {"t:Text", 2, std::nullopt, "ab", "1:s 4ab"},
      {"t:Text", 2, 1.5, std::nullopt, "1:s 4ab1.5"},
      {"nl:NumberList", 1, std::nullopt, std::nullopt, "1:l []"},
      {"nl:NumberList", 2, 7.0, std::nullopt, "1:l [7]"},
      {"tl:TextList", 2, std::nullopt, "x", "1:l [x]"},
  };
  std::map<std::string, std::shared_ptr<Global>> blocks;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.tag) + " index " + std::to_string(s.index));
    auto& block = blocks[s.tag];
    if (!block) block = global(graph, s.tag);
    block->evaluate(e, s.index, s.num, s.str, nullptr);
    EXPECT_EQ(sent(), std::string(s.expected).empty() ? Sent{} : Sent{s.expected});
  }

  // A list "set" keeps the sender's list itself; "+" appends to it in place.
  auto& numbers = blocks["nl:NumberList"];
  numbers->evaluate(e, 0, std::nullopt, std::nullopt, list7);
  numbers->evaluate(e, 2, 8.0, std::nullopt, nullptr);
  EXPECT_EQ(Dynamic(list7).toText(), "[7,8]");
  EXPECT_EQ(Global::globals["nl:NumberList"].value.asList(), list7);
}

TEST_F(GlobalTest, TagsChooseTheKindAndRegisterTheClass) {
  TraceCapture cap;
  auto lives = global(graph, "lives");
  EXPECT_TRUE(cap.contains(Global::PARSE_WARNING));
  EXPECT_EQ(lives->get_dataType(), 2);
  // A saved kind overrides the tag's; a record without one (never written so) makes a Number global.
  EXPECT_EQ(graph.add<Global>("logic.logic.Global", std::nullopt, Dynamic::record({{"tag", "v:Text"}}))->get_dataType(), 2);
  auto forced = graph.add<Global>("logic.logic.Global", std::nullopt, Dynamic::record({{"tag", "w:Text"}, {"dataType", 3}}));
  EXPECT_EQ(forced->get_dataType(), 3);

  auto block = global(graph, "a:Number");
  const auto e = testsupport::entityOf(graph.cls, 1);
  ASSERT_EQ(Global::globals["a:Number"].globalEntities.size(), 1u);
  EXPECT_EQ(Global::globals["a:Number"].globalEntities[0].entities.size(), 1u);

  block->set_tag("b:Text");
  EXPECT_TRUE(Global::globals["a:Number"].globalEntities.empty());
  ASSERT_EQ(Global::globals["b:Text"].globalEntities.size(), 1u);
  // The class's entities registered again, and its typed ports took the text type.
  EXPECT_EQ(Global::globals["b:Text"].globalEntities[0].entities.size(), 1u);
  for (const auto& port : {block->inputs[0], block->inputs[2], block->outputs[0]}) EXPECT_EQ(port->dataType, 1);
  EXPECT_EQ(block->inputs[1]->dataType, 2);
  EXPECT_EQ(graph.cls->behaviors()->globalTags, (std::vector<std::string>{"lives", "v:Text", "w:Text", "a:Number", "b:Text"}));
  EXPECT_EQ(Global::allTags(), (std::vector<std::string>{"a:Number", "b:Text", "lives", "v:Text", "w:Text"}));
  ASSERT_TRUE(Global::tupleForTagName("b"));
  EXPECT_EQ(Global::tupleForTagName("b")->type, 1);

  // A change of kind drops the typed ports' links; the same kind keeps them.
  block->invalidateLinks(1);
  EXPECT_EQ(block->outputs[0]->links.size(), 1u);
  block->invalidateLinks(2);
  EXPECT_TRUE(block->outputs[0]->links.empty());
}

TEST_F(GlobalTest, EntitiesOfSubclassesRegisterAndGoneEntitiesAreNotKept) {
  auto block = global(graph, "hp:Number");
  auto child = core::EntityClass::create(5);
  child->parent = graph.cls;
  auto kid = testsupport::entityOf(child, 7);
  auto placed = testsupport::entityOf(graph.cls, 1);
  const std::weak_ptr<core::Entity> kidHeld = kid;

  block->evaluate(placed, 0, 3.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"1:n 3", "7:n 3"}));

  kid.reset();
  EXPECT_TRUE(kidHeld.expired());  // the registry holds entities weakly
  block->evaluate(placed, 0, 4.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"1:n 4"}));

  // A cleaned-up entity leaves; resetEntity does the same and keeps the value.
  auto other = testsupport::entityOf(graph.cls, 2);
  block->resetEntity(other);
  block->evaluate(placed, 1, std::nullopt, std::nullopt, nullptr);
  block->evaluate(placed, 0, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"1:n 4", "1:n 5"}));
}

TEST_F(GlobalTest, ALevelLoadDuringPlayKeepsOnlyVersionTwoValues) {
  const auto e = testsupport::entityOf(graph.cls, 1);
  auto perLevel = global(graph, "coins:Number", 1);
  auto perRun = global(graph, "best:Number", 2);
  perLevel->evaluate(e, 0, 4.0, std::nullopt, nullptr);
  perRun->evaluate(e, 0, 9.0, std::nullopt, nullptr);
  sent();

  logic::Node::resetAll(false);
  perLevel->evaluate(e, 1, std::nullopt, std::nullopt, nullptr);
  perRun->evaluate(e, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"1:n 0", "1:n 9"}));
  logic::Node::resetAll(true);
  perRun->evaluate(e, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"1:n 0"}));

  // A registry emptied under the block: traced, nothing else.
  Global::clearRegistry();
  TraceCapture cap;
  perRun->reset(false);
  EXPECT_TRUE(cap.contains("ERROR! [Global] no info for tag:best:Number"));
}

// Outputs that lead back into the tag's "+" re-enter the block without end: the graph core's bounds cut the
// chain once, with one trace, and the next signal works as before.
TEST_F(GlobalTest, AGraphLoopingBackIntoItsTagIsCutOnce) {
  testblocks::Graph other;
  other.cls = core::EntityClass::create(2);
  auto mine = global(graph, "n:Number");
  auto theirs = global(other, "n:Number");
  testblocks::Graph::link(mine, 0, mine, 2);
  testblocks::Graph::link(theirs, 0, mine, 2);
  const auto a = testsupport::entityOf(graph.cls, 1);
  const auto b = testsupport::entityOf(other.cls, 2);

  TraceCapture cap;
  logic::Node::deliver(*mine, a, 0, 1.0, std::nullopt, nullptr);
  int loops = 0;
  for (const auto& line : cap.messages()) loops += line.rfind("ERROR: signal loop at", 0) == 0;
  EXPECT_EQ(loops, 1);
  const double reached = Global::globals["n:Number"].value.toNumber();
  EXPECT_GT(reached, 100);

  // The game runs on: a later signal, on a block outside the loop, reads what the loop left.
  auto reader = graph.add<Global>("logic.logic.Global", std::nullopt, Dynamic::record({{"tag", "n:Number"}, {"dataType", 2}}));
  testblocks::Graph::link(reader, 0, graph.recorder(), 0);
  sent();
  logic::Node::deliver(*reader, b, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), (Sent{"2:n " + platform::system::num::numberToString(reached)}));
}

}  // namespace
