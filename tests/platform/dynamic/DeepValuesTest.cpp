// Values nested a million deep, of every kind a script can nest: released however their last holder lets go,
// printed, compared, written as JSON and collected, none of it running out of native stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

using platform::Dynamic;
using platform::dynamic::collectCycles;
using platform::dynamic::deepEquals;
using platform::dynamic::Json;
using platform::dynamic::liveContainers;
using platform::dynamic::MapKeys;

namespace {

// Walks are checked a million deep; releases deep enough to have overflowed the stack several times over.
constexpr int kDepth = 1'000'000;
constexpr int kReleaseDepth = 250'000;

Dynamic inList(Dynamic inner) { return Dynamic::list({std::move(inner)}); }
Dynamic inObject(Dynamic inner) { return Dynamic::record({{"in", std::move(inner)}}); }
Dynamic inMapValue(Dynamic inner) {
  Dynamic map = Dynamic::map(MapKeys::Text);
  map.asMap()->set("in", std::move(inner));
  return map;
}
Dynamic inMapKey(Dynamic inner) {
  Dynamic map = Dynamic::map(MapKeys::Object);
  map.asMap()->set(inner, 1);
  return map;
}
Dynamic inEnum(Dynamic inner) { return Dynamic::enumValue("E", "C", 0, {std::move(inner)}); }
// A script closure keeps what it captured in a list of cells, as the interpreter's closures do.
Dynamic inClosure(Dynamic inner) {
  return Dynamic::closure([](const Dynamic& captured, const std::vector<Dynamic>&) { return captured.at(0); },
                          inList(std::move(inner)));
}
// A C++ function holding the value in its own capture: the collector does not see it, the release must.
Dynamic inPlainFunction(Dynamic inner) {
  return Dynamic::function([inner](const std::vector<Dynamic>&) { return inner; });
}
Dynamic mixed(Dynamic inner, int level) {
  switch (level % 5) {
    case 0: return inList(std::move(inner));
    case 1: return inObject(std::move(inner));
    case 2: return inMapValue(std::move(inner));
    case 3: return inEnum(std::move(inner));
    default: return inClosure(std::move(inner));
  }
}

struct Nesting {
  const char* name;
  std::function<Dynamic(Dynamic, int)> wrap;
};

const Nesting kNestings[] = {
    {"lists", [](Dynamic v, int) { return inList(std::move(v)); }},
    {"objects", [](Dynamic v, int) { return inObject(std::move(v)); }},
    {"map values", [](Dynamic v, int) { return inMapValue(std::move(v)); }},
    {"map keys", [](Dynamic v, int) { return inMapKey(std::move(v)); }},
    {"enum values", [](Dynamic v, int) { return inEnum(std::move(v)); }},
    {"closures", [](Dynamic v, int) { return inClosure(std::move(v)); }},
    {"plain functions", [](Dynamic v, int) { return inPlainFunction(std::move(v)); }},
    {"a mix", mixed},
};

Dynamic deep(const std::function<Dynamic(Dynamic, int)>& wrap, int depth = kDepth) {
  Dynamic value = "bottom";
  for (int i = 0; i < depth; ++i) value = wrap(std::move(value), i);
  return value;
}

class DeepValues : public ::testing::Test {
 protected:
  void SetUp() override {
    collectCycles();
    baseline_ = liveContainers();
  }
  std::size_t baseline_ = 0;
};

TEST_F(DeepValues, EveryKindIsReleasedWhenItsLastHolderLetsGo) {
  for (const auto& n : kNestings) {
    { deep(n.wrap, kReleaseDepth); }
    EXPECT_EQ(liveContainers(), baseline_) << n.name;
  }
}

// The last holder may be a list slot overwritten, a field replaced, a map entry removed, a temporary, or the
// collector ending a cycle that the deep value hangs from.
TEST_F(DeepValues, EveryWayOfLettingGoReleasesWithoutRecursion) {
  const std::function<void()> ways[] = {
      [] {
        Dynamic holder = Dynamic::list({deep(kNestings[0].wrap, kReleaseDepth)});
        holder.setAt(0, 1);
      },
      [] {
        Dynamic holder = Dynamic::record({{"v", deep(kNestings[7].wrap, kReleaseDepth)}});
        holder.setField("v", 1);
      },
      [] {
        Dynamic holder = inMapValue(deep(kNestings[1].wrap, kReleaseDepth));
        holder.asMap()->remove("in");
      },
      [] { EXPECT_TRUE(deep(kNestings[5].wrap, kReleaseDepth).call().isFunction()); },
      [] {
        Dynamic top = deep(kNestings[7].wrap, kReleaseDepth);
        Dynamic cycle = Dynamic::list({top});
        cycle.push(cycle);
      },
  };
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    ways[i]();
    collectCycles();
    EXPECT_EQ(liveContainers(), baseline_) << "way " << i;
  }
}

TEST_F(DeepValues, WalksStopAtABoundDepth) {
  Dynamic a = deep(kNestings[0].wrap);
  Dynamic b = deep(kNestings[0].wrap);

  const std::string text = a.toText();
  EXPECT_LT(text.size(), 4096u);
  EXPECT_EQ(text.substr(0, 3), "[[[");
  EXPECT_NE(text.find("..."), std::string::npos) << "a cut form says it was cut";
  EXPECT_EQ(a.toScriptText(), text);
  EXPECT_EQ(deep(kNestings[7].wrap).toText().find("bottom"), std::string::npos);

  EXPECT_TRUE(deepEquals(a, a));
  {
    platform::system::TraceCapture traces;
    EXPECT_FALSE(deepEquals(a, b)) << "past the bound nothing is known equal";
    EXPECT_TRUE(traces.contains("nested too deep"));
  }
  EXPECT_TRUE(inEnum(a) == inEnum(a));
  EXPECT_FALSE(deep(kNestings[4].wrap) == deep(kNestings[4].wrap));

  platform::system::TraceCapture traces;
  const std::string json = Json::stringify(deep(kNestings[1].wrap));
  EXPECT_TRUE(traces.contains("nested too deep"));
  EXPECT_EQ(json.substr(0, 7), R"({"in":{)");
  EXPECT_LT(json.size(), 8u * 1024u);
}

TEST_F(DeepValues, TheCollectorWalksDeepValuesHeldOrNot) {
  Dynamic held = deep(mixed);
  EXPECT_EQ(collectCycles(), 0u);
  const std::size_t nodes = liveContainers() - baseline_;
  EXPECT_GE(nodes, static_cast<std::size_t>(kDepth));
  {
    Dynamic cycle = Dynamic::list({held});
    cycle.push(cycle);
    held = nullptr;
  }
  EXPECT_EQ(collectCycles(), nodes + 1);
  EXPECT_EQ(liveContainers(), baseline_);
}

}  // namespace
