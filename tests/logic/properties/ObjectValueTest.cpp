// The Object Value block: per-entity values under a typed tag, "set", "get" and "+" for each type, the tags a
// class and its ancestors declare, and the resets that clear an entity's values.
#include <gtest/gtest.h>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/properties/CustomProperty.hpp"
#include "logic/support/TestBlocks.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::properties::CustomProperty;
using platform::Dynamic;
using testblocks::Recorder;

class ObjectValueTest : public ::testing::Test {
 protected:
  std::shared_ptr<CustomProperty> value(const std::string& tag) {
    auto b = graph.add<CustomProperty>("logic.properties.CustomProperty", std::nullopt, Dynamic::record({{"tag", tag}}));
    testblocks::Graph::link(b, 0, recorder, 0);
    return b;
  }
  // What the last signal out carried, in one text: "n 8", "s ab7", "l [4,9]" or "nothing".
  static std::string sent() { return testblocks::lastCarried(); }

  testblocks::Graph graph;
  std::shared_ptr<Recorder> recorder = graph.recorder();
  std::shared_ptr<core::Entity> a = testsupport::entityOf(graph.cls, 1);
  std::shared_ptr<core::Entity> b = testsupport::entityOf(graph.cls, 2);
};

TEST_F(ObjectValueTest, SetAddAndGetForEachType) {
  auto score = value("score:Number");
  score->evaluate(a, 0, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "nothing");  // "set" fires nothing
  score->evaluate(a, 2, 3.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "n 8");
  score->evaluate(a, 1, std::nullopt, "x", nullptr);
  EXPECT_EQ(sent(), "n 8");
  score->evaluate(b, 1, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "n 0");  // another entity of the class has its own value
  score->evaluate(b, 2, std::nan(""), std::nullopt, nullptr);
  EXPECT_EQ(sent(), "n 0");

  auto label = value("label:Text");
  label->evaluate(a, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "s ");
  label->evaluate(a, 2, std::nullopt, "ab", nullptr);
  label->evaluate(a, 2, 7.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "s ab7");
  label->evaluate(b, 0, std::nullopt, std::nullopt, nullptr);
  label->evaluate(b, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "s null");

  auto marks = value("marks:NumberList");
  marks->evaluate(a, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "l []");
  marks->evaluate(a, 2, 4.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "l [4]");
  marks->evaluate(a, 2, 9.0, std::nullopt, nullptr);
  EXPECT_EQ(sent(), "l [4,9]");
  // "set" keeps the list that arrived, and "+" appends to that very list.
  const auto incoming = Dynamic::list({1}).asList();
  marks->evaluate(b, 0, std::nullopt, std::nullopt, incoming);
  marks->evaluate(b, 2, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(Dynamic(incoming).toText(), "[1,2]");

  auto names = value("names:TextList");
  names->evaluate(a, 2, 1.0, "p", nullptr);
  names->evaluate(a, 2, 1.0, "q", nullptr);
  EXPECT_EQ(sent(), "l [p,q]");
}

TEST_F(ObjectValueTest, TagsGiveTypesAndAreFoundUpTheParentChain) {
  platform::system::TraceCapture trace;
  struct Case {
    const char* tag;
    const char* name;
    int type;
  } cases[] = {{"hp:Number", "hp", 2}, {"who:Text", "who", 1}, {"xs:NumberList", "xs", 3},
               {"ws:TextList", "ws", 4}, {"odd:Colour", "odd", 2}, {"bare", "bare", 2}, {"", "", 2}};
  for (const auto& c : cases) {
    const auto t = CustomProperty::parseTuple(c.tag);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.type, c.type) << c.tag;
  }
  EXPECT_TRUE(trace.contains("Warning: missing tag type 'null' assigning Number..."));

  auto parent = core::EntityClass::create(10);
  parent->behaviors()->customProps = {"hp:Number", "who:Text"};
  graph.cls->updateParent(parent);
  value("mana:Number");
  value("who:Text");
  EXPECT_EQ(graph.cls->behaviors()->customProps, (std::vector<std::string>{"mana:Number", "who:Text"}));
  EXPECT_EQ(CustomProperty::tupleForTagName(graph.cls, "hp"), "hp:Number");
  EXPECT_EQ(CustomProperty::tupleForTagName(graph.cls, "who"), "who:Text");
  EXPECT_EQ(CustomProperty::tupleForTagName(graph.cls, "none"), std::nullopt);
  std::vector<std::string> all{"who:Text"};
  CustomProperty::allTags(graph.cls, all);
  EXPECT_EQ(all, (std::vector<std::string>{"who:Text", "mana:Number", "hp:Number"}));

  // A record without a tag is given an empty one; a none tag is refused.
  const Dynamic record = Dynamic::object();
  auto blank = graph.add<CustomProperty>("logic.properties.CustomProperty", std::nullopt, record);
  EXPECT_EQ(record.field("tag").toText(), "");
  EXPECT_EQ(blank->get_tag(), "");
  blank->set_tag(std::nullopt);
  EXPECT_TRUE(trace.contains("ERROR - attempted to set null tag."));
  EXPECT_EQ(blank->get_tag(), "");
}

TEST_F(ObjectValueTest, ATypeChangeDropsTheLinksOfTheTypedPortsOnly) {
  auto block = value("hp:Number");
  auto source = graph.recorder();
  for (std::size_t in : {0u, 1u, 2u}) testblocks::Graph::link(source, 0, block, in);
  block->set_tag("hp:Number");
  block->invalidateLinks(2);
  EXPECT_EQ(block->outputs[0]->links.size(), 1u);
  block->set_tag("who:Text");
  EXPECT_EQ(block->inputs[0]->dataType, 1);
  EXPECT_EQ(block->inputs[1]->dataType, 2);
  block->invalidateLinks(2);
  EXPECT_TRUE(block->inputs[0]->links.empty());
  EXPECT_EQ(block->inputs[1]->links.size(), 1u);
  EXPECT_TRUE(block->inputs[2]->links.empty());
  EXPECT_TRUE(block->outputs[0]->links.empty());
}

TEST_F(ObjectValueTest, AResetClearsEveryValueOfTheEntitiesThatSignalled) {
  auto hp = value("hp:Number");
  auto who = value("who:Text");
  hp->evaluate(a, 0, 5.0, std::nullopt, nullptr);
  who->evaluate(a, 0, std::nullopt, "Ann", nullptr);
  who->evaluate(b, 0, std::nullopt, "Bob", nullptr);
  hp->reset(false);  // a has signalled hp: all of a's values go; b only signalled who
  EXPECT_TRUE(a->customProps->empty());
  EXPECT_EQ(b->customProps->size(), 1u);
  who->resetEntity(b);
  EXPECT_TRUE(b->customProps->empty());

  // Entities are held weakly: a gone entity is neither kept nor touched.
  hp->evaluate(a, 0, 1.0, std::nullopt, nullptr);
  std::weak_ptr<core::Entity> weak = a;
  a.reset();
  EXPECT_TRUE(weak.expired());
  hp->reset(false);
}

}  // namespace
