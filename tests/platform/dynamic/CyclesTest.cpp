// Lists and objects that hold each other are reclaimed by the cycle collector; what is held from outside stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

using platform::Dynamic;
using platform::dynamic::collectCycles;
using platform::dynamic::collectYoungCycles;
using platform::dynamic::DynamicList;
using platform::dynamic::liveContainers;
using platform::dynamic::MapKeys;

namespace {

struct CycleCase {
  const char* name;
  std::size_t nodes;
  // Builds the cycle and returns one value of it.
  std::function<Dynamic()> build;
  bool printsItself = true;  // its text form runs round the cycle (a function's does not)
};

const CycleCase kCycles[] = {
    {"a list holding itself", 1,
     [] {
       Dynamic self = Dynamic::list({1, "a"});
       self.push(self);
       return self;
     }},
    {"two lists holding each other", 2,
     [] {
       Dynamic a = Dynamic::list(), b = Dynamic::list();
       a.push(b);
       b.push(a);
       return a;
     }},
    {"an object holding a list holding the object", 2,
     [] {
       Dynamic object = Dynamic::record({{"name", "x"}});
       Dynamic list = Dynamic::list({object});
       object.setField("items", list);
       return object;
     }},
    {"a cycle with an acyclic tail", 4,
     [] {
       Dynamic a = Dynamic::list(), b = Dynamic::object();
       a.push(b);
       b.setField("back", a);
       b.setField("tail", Dynamic::list({Dynamic::record({{"k", 1}})}));
       return a;
     }},
    {"a list holding its own bound push", 2,
     [] {
       Dynamic self = Dynamic::list();
       Dynamic push = self.member("push");
       push.call({push});
       return self;
     },
     false},
    {"two maps holding each other", 2,
     [] {
       Dynamic a = Dynamic::map(MapKeys::Text), b = Dynamic::map(MapKeys::Int);
       a.asMap()->set("b", b);
       b.asMap()->set(1, a);
       return a;
     }},
    {"a map keyed by itself", 1,
     [] {
       Dynamic m = Dynamic::map(MapKeys::Object);
       m.asMap()->set(m, 1);
       return m;
     }},
    {"an enum value holding the list that holds it", 2,
     [] {
       Dynamic list = Dynamic::list();
       list.push(Dynamic::enumValue("E", "C", 0, {list}));
       return list;
     }},
    {"a list holding its own iterator", 5,  // the list, the iterator, its state and its two methods
     [] {
       Dynamic list = Dynamic::list();
       list.push(list.member("iterator").call());
       return list;
     },
     false},
};

class DynamicCycles : public ::testing::Test {
 protected:
  void SetUp() override {
    collectCycles();  // what earlier tests left
    baseline_ = liveContainers();
  }
  std::size_t baseline_ = 0;
};

TEST_F(DynamicCycles, UnreferencedCyclesAreReclaimed) {
  for (const auto& c : kCycles) {
    { c.build(); }
    EXPECT_EQ(liveContainers(), baseline_ + c.nodes) << c.name << ": the cycle outlives its last outside holder";
    EXPECT_EQ(collectCycles(), c.nodes) << c.name;
    EXPECT_EQ(liveContainers(), baseline_) << c.name;
  }
}

TEST_F(DynamicCycles, CyclesHeldFromOutsideSurviveWhole) {
  std::vector<Dynamic> held;
  std::size_t nodes = 0;
  for (const auto& c : kCycles) {
    held.push_back(c.build());
    nodes += c.nodes;
    EXPECT_EQ(collectCycles(), 0u) << c.name;
    EXPECT_EQ(liveContainers(), baseline_ + nodes) << c.name;
    if (c.printsItself) {
      EXPECT_NE(held.back().toText().find("..."), std::string::npos) << c.name << ": the cycle is still whole";
    }
  }
  held.clear();
  EXPECT_EQ(collectCycles(), nodes);
}

TEST_F(DynamicCycles, EveryKindOfOutsideHolderKeepsTheCycle) {
  auto makePair = [] {
    Dynamic a = Dynamic::list({"a"}), b = Dynamic::list({"b"});
    a.push(b);
    b.push(a);
    return a;
  };
  {
    Dynamic::ListPtr inner = makePair().at(1).asList();  // a bare shared pointer to one node
    DynamicList onStack{makePair()};                      // a list that no shared pointer owns
    Dynamic root = Dynamic::record({{"child", Dynamic::list({makePair()})}});  // an acyclic holder
    platform::dynamic::DynamicObject byValue;
    byValue.set("pair", makePair());

    EXPECT_EQ(collectCycles(), 0u);
    ASSERT_EQ(inner->size(), 2u);
    EXPECT_EQ((*inner)[0], Dynamic("b"));
    EXPECT_EQ(onStack[0].at(1).at(1), onStack[0]);
    EXPECT_EQ(root.field("child").at(0).at(1).at(0), Dynamic("b"));
    EXPECT_EQ(byValue.get("pair").at(0), Dynamic("a"));
  }
  EXPECT_EQ(collectCycles(), 8u);  // four pairs, each freed once its holder went
  EXPECT_EQ(liveContainers(), baseline_);
}

TEST_F(DynamicCycles, ValuesInsideGarbageEndWithIt) {
  auto texture = std::make_shared<int>(7);
  {
    Dynamic a = Dynamic::list({Dynamic::host(texture)});
    a.push(a);
  }
  EXPECT_EQ(texture.use_count(), 2);
  EXPECT_EQ(collectCycles(), 1u);
  EXPECT_EQ(texture.use_count(), 1);  // the host object the cycle held is released
}

TEST_F(DynamicCycles, ScriptsBuildingCyclesEveryFrameDoNotGrow) {
  for (int frame = 0; frame < 600; ++frame) {
    {
      Dynamic state = Dynamic::record({{"frame", frame}});
      Dynamic history = Dynamic::list({state});
      state.setField("history", history);
    }
    if (frame % 60 == 59) {
      EXPECT_EQ(collectCycles(), 120u);  // sixty frames of two nodes each
      EXPECT_EQ(liveContainers(), baseline_);
    }
  }
}

TEST_F(DynamicCycles, HundredThousandScriptCyclesLeaveTheLiveCountFlat) {
  for (int round = 0; round < 100000; ++round) {
    {
      Dynamic a = Dynamic::list({round});
      a.member("push").call({a});  // a.push(a)
      Dynamic m = Dynamic::map(MapKeys::Text), n = Dynamic::map(MapKeys::Text);
      m.member("set").call({"n", n});
      n.member("set").call({"m", m});
    }
    if (round % 10000 == 9999) {
      collectCycles();
      EXPECT_EQ(liveContainers(), baseline_) << "after round " << round;
    }
  }
}

Dynamic selfHolding() {
  Dynamic self = Dynamic::list();
  self.push(self);
  return self;
}

// A young pass looks only at what was made since the last pass: what an old node holds lives on, and old
// garbage waits for a full pass.
TEST_F(DynamicCycles, AYoungPassFreesOnlyGarbageAmongTheNew) {
  Dynamic oldHolder = Dynamic::list();
  Dynamic oldCycle = selfHolding();
  Dynamic oldPartner = Dynamic::list();
  EXPECT_EQ(collectYoungCycles(), 0u);
  oldCycle = nullptr;  // old garbage now

  { selfHolding(); }  // young garbage
  {
    Dynamic a = Dynamic::list({"a"}), b = Dynamic::list({"b"});  // a young pair an old list holds
    a.push(b);
    b.push(a);
    oldHolder.push(a);
  }
  {
    Dynamic young = Dynamic::list({oldPartner});  // a young and an old node holding each other, nothing else
    oldPartner.push(young);
  }
  oldPartner = nullptr;
  EXPECT_EQ(liveContainers(), baseline_ + 7);
  EXPECT_EQ(collectYoungCycles(), 1u);
  EXPECT_EQ(oldHolder.at(0).at(1).at(1), oldHolder.at(0)) << "the pair an old node holds is whole";
  EXPECT_EQ(oldHolder.at(0).at(0), Dynamic("a"));
  EXPECT_EQ(collectYoungCycles(), 0u) << "what survived a pass is old";
  EXPECT_EQ(collectCycles(), 3u);  // the old cycle, and the old node with its young partner
  oldHolder = nullptr;
  EXPECT_EQ(collectYoungCycles(), 0u);
  EXPECT_EQ(collectCycles(), 2u);
  EXPECT_EQ(liveContainers(), baseline_);
}

TEST_F(DynamicCycles, APassIsDueWhenTheLiveValuesDoubleOrWhenAsked) {
  using platform::dynamic::collectCyclesWhenDue;
  using platform::dynamic::kCollectionGrowth;
  const std::size_t growth = std::max(baseline_, kCollectionGrowth);
  for (std::size_t i = 0; i + 1 < growth; ++i) selfHolding();
  EXPECT_EQ(collectCyclesWhenDue(), 0u);
  selfHolding();
  EXPECT_EQ(collectCyclesWhenDue(), growth);
  EXPECT_EQ(collectCyclesWhenDue(), 0u);
  selfHolding();
  EXPECT_EQ(collectCyclesWhenDue(true), 1u) << "a script that hit a limit asks for a pass";

  // Cycles that lived through a pass are old: once as many old ones again have come, a full pass is due.
  std::vector<Dynamic> held;
  for (std::size_t i = 0; i < growth; ++i) held.push_back(selfHolding());
  EXPECT_EQ(collectCyclesWhenDue(true), 0u);
  held.clear();
  EXPECT_EQ(collectCyclesWhenDue(), growth);
  EXPECT_EQ(liveContainers(), baseline_);

  // Values that ended the ordinary way since the last pass do not put the next one off.
  for (std::size_t i = 0; i < 2 * growth; ++i) held.push_back(Dynamic::list());
  collectCycles();
  held.clear();
  for (std::size_t i = 0; i < growth; ++i) selfHolding();
  EXPECT_EQ(collectCyclesWhenDue(), growth);
}

}  // namespace
