/*
 * Exercises dynamic values directly: field order, object layouts, sharing, equality, conversions
 * and the node structure beneath them. Most tests build values through the factory functions,
 * change them through one handle and read them back through another, so that sharing and copying
 * show up as differences. Traces and metered work are observed through scoped objects that have to
 * exist before the call they watch. The tests use no common fixture, but they do share the
 * process-wide cycle collector, so a test that builds a cycle has to let go of it and collect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/dynamic/Meter.hpp"
#include "platform/system/Trace.hpp"

using platform::Dynamic;
using platform::dynamic::deepEquals;
using platform::dynamic::fieldHash;
using platform::dynamic::Json;

TEST(DynamicRecord, BuiltFieldsEnumerateByHashThenAddedOnesInOrder) {
  // The hash is signed, and that decides the order: game_id is negative and so enumerates first,
  // while ordinal is large and positive and comes last in the level record below.
  EXPECT_EQ(fieldHash("game_id"), -1988558520);
  EXPECT_EQ(fieldHash("ordinal"), 1984616049);

  Dynamic level = Dynamic::record({{"ordinal", 1}, {"name", "Cave Two"}, {"bg_color", 0x102030}, {"game_id", 7}});
  EXPECT_EQ(level.fields(), (std::vector<std::string>{"game_id", "bg_color", "name", "ordinal"}));

  Dynamic body = Dynamic::record({{"val", 10}, {"uid", 9}, {"key", "score"}, {"gid", 3}});
  // The name action did not exist when the record was built, so it goes to the end and is not
  // sorted in among gid, key, uid and val. The JSON text follows the same order.
  body.setField("action", "set");
  EXPECT_EQ(Json::stringify(body), R"({"gid":3,"key":"score","uid":9,"val":10,"action":"set"})");

  // A field added later stays after the built ones even when its hash is smaller.
  Dynamic later = Dynamic::record({{"name", "x"}});
  later.setField("game_id", 1);
  later.setField("name", "y");  // an existing field keeps its place
  EXPECT_EQ(later.fields(), (std::vector<std::string>{"name", "game_id"}));
  EXPECT_EQ(later.field("name"), Dynamic("y"));

  // A name given twice to the builder makes one field, and the later value wins: a ends as 2.
  Dynamic repeated = Dynamic::record({{"a", 1}, {"a", 2}});
  EXPECT_EQ(repeated.fields().size(), 1u);
  EXPECT_EQ(repeated.field("a"), Dynamic(2));
}

// A layout stands for the names in their order: whatever changes them leaves none, a value written to a name
// there keeps it, a copy shares it, and an object moved from keeps none.
TEST(DynamicObjectLayout, OnlyTheSameNamesInTheSameOrderKeepALayout) {
  using platform::dynamic::DynamicObject;
  const std::uint64_t layout = DynamicObject::newLayout();
  EXPECT_NE(layout, DynamicObject::kNoLayout);
  EXPECT_NE(DynamicObject::newLayout(), layout);
  // The layout is set after both names, because adding a new name drops any layout already there.
  auto laidOut = [&] {
    DynamicObject o;
    o.set("a", 1);
    o.set("b", 2);
    o.setLayout(layout);
    return o;
  };
  struct Change {
    const char* name;
    void (*apply)(DynamicObject&);
    bool keeps;
  };
  // Writes and additions appear twice because set has two forms, one taking a name and a value and
  // one taking a whole Field; both must treat the layout alike. Removing z changes no names, so
  // the layout stays.
  const Change changes[] = {
      {"write to a name there", [](DynamicObject& o) { o.set("b", 5); }, true},
      {"write to a name there, taking the name", [](DynamicObject& o) { o.set(Dynamic::Field{"a", 5}); }, true},
      {"new name", [](DynamicObject& o) { o.set("c", 3); }, false},
      {"new name, taken", [](DynamicObject& o) { o.set(Dynamic::Field{"c", 3}); }, false},
      {"removal", [](DynamicObject& o) { o.remove("a"); }, false},
      {"removal of a name not there", [](DynamicObject& o) { o.remove("z"); }, true},
      {"clear", [](DynamicObject& o) { o.clear(); }, false},
  };
  for (const Change& c : changes) {
    // Each change gets a fresh object, so a layout dropped by one case cannot affect the next.
    DynamicObject o = laidOut();
    c.apply(o);
    EXPECT_EQ(o.layout() == layout, c.keeps) << c.name;
  }
  // One layout is passed along a chain: copied from source, moved into moved, then move-assigned
  // into assigned. Construction and assignment are separate paths, and both must clear the object
  // they take from.
  DynamicObject source = laidOut();
  DynamicObject copy(source);
  EXPECT_EQ(copy.layout(), layout);
  DynamicObject moved(std::move(source));
  EXPECT_EQ(moved.layout(), layout);
  EXPECT_EQ(source.layout(), DynamicObject::kNoLayout);  // NOLINT: the moved-from object is what is checked
  DynamicObject assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.layout(), layout);
  EXPECT_EQ(moved.layout(), DynamicObject::kNoLayout);  // NOLINT
  EXPECT_EQ(assigned.size(), 2u);
}

TEST(DynamicValue, ListsAndObjectsAreSharedByReference) {
  Dynamic obj = Dynamic::object();
  Dynamic alias = obj;
  alias.setField("skin", "nordic");
  EXPECT_EQ(obj.field("skin").asText(), "nordic");
  EXPECT_TRUE(obj.deleteField("skin"));
  EXPECT_FALSE(alias.hasField("skin"));

  Dynamic list = Dynamic::list({1, 2});
  Dynamic other = list;
  other.push(3);
  EXPECT_EQ(list.length(), 3u);
  EXPECT_TRUE(list.setAt(5, "x"));  // grows with nulls, as the run-time's lists do
  EXPECT_EQ(list.length(), 6u);
  EXPECT_TRUE(list.at(4).isNull());
  EXPECT_TRUE(list.at(99).isNull());

  platform::system::TraceCapture cap;
  // An index this far out is refused with a trace instead of filling the gap with nulls, which
  // bounds what one bad index can allocate.
  EXPECT_FALSE(list.setAt(std::size_t{1} << 40, 1));
  EXPECT_TRUE(cap.contains("too far past the end"));
}

// The as-reads do not parse: a text gives the caller's default even where toInt would look for
// digits. Only the two number kinds cross over, with 3.9 cut to 3 and 4 widened to 4.0.
TEST(DynamicValue, WrongKindReadsGiveDefaults) {
  Dynamic text("abc");
  EXPECT_EQ(text.asInt(-1), -1);
  EXPECT_EQ(text.asFloat(2.5), 2.5);
  EXPECT_FALSE(text.asBool());
  EXPECT_EQ(text.asList(), nullptr);
  EXPECT_EQ(text.asObject(), nullptr);
  EXPECT_TRUE(text.field("x").isNull());
  EXPECT_FALSE(text.setField("x", 1));
  EXPECT_TRUE(text.fields().empty());
  EXPECT_EQ(text.length(), 0u);
  EXPECT_TRUE(text.call({}).isNull());
  EXPECT_EQ(Dynamic(7).asText("none"), "none");
  EXPECT_EQ(Dynamic(3.9).asInt(), 3);
  EXPECT_EQ(Dynamic(4).asFloat(), 4.0);
}

// The int kind holds 32 signed bits, up to 2147483647. 4000000000 fits its unsigned source type
// but not that range, so it becomes a float and does not wrap negative.
TEST(DynamicValue, IntegersThatDoNotFitBecomeFloat) {
  EXPECT_TRUE(Dynamic(std::int64_t{5}).isInt());
  EXPECT_TRUE(Dynamic(std::int64_t{5'000'000'000}).isFloat());
  EXPECT_TRUE(Dynamic(std::uint32_t{4'000'000'000u}).isFloat());
  EXPECT_TRUE(Dynamic(std::size_t{12}).isInt());
}

TEST(DynamicValue, EqualityFollowsTheRunTime) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Dynamic(1), Dynamic(1.0));
  EXPECT_NE(Dynamic(nan), Dynamic(nan));
  EXPECT_EQ(Dynamic("a"), Dynamic(std::string("a")));
  EXPECT_EQ(Dynamic(), Dynamic(nullptr));
  EXPECT_NE(Dynamic(), Dynamic(0));
  EXPECT_NE(Dynamic(false), Dynamic(0));
  EXPECT_NE(Dynamic("1"), Dynamic(1));

  Dynamic a = Dynamic::list({1, Dynamic::record({{"k", "v"}})});
  Dynamic b = Dynamic::list({1, Dynamic::record({{"k", "v"}})});
  EXPECT_NE(a, b);  // two lists, even with the same items
  EXPECT_EQ(a, Dynamic(a));
  EXPECT_TRUE(deepEquals(a, b));
  // at gives a value sharing the record inside b, so this write reaches b itself and the deep
  // comparison sees v against w.
  b.at(1).setField("k", "w");
  EXPECT_FALSE(deepEquals(a, b));
}

TEST(DynamicValue, Conversions) {
  EXPECT_EQ(Dynamic(" 12abc").toInt(), 12);
  EXPECT_EQ(Dynamic("0x10").toInt(), 16);
  EXPECT_EQ(Dynamic("none").toInt(), 0);
  EXPECT_EQ(Dynamic(-3.9).toInt(), -3);
  // NaN has no integer value, and converting it with a plain C++ cast is undefined, so the result
  // is pinned to the smallest 32-bit integer.
  EXPECT_EQ(Dynamic(std::numeric_limits<double>::quiet_NaN()).toInt(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Dynamic(true).toInt(), 1);
  // The longest numeric prefix counts: 2.5e1 is 25 and the trailing x is ignored.
  EXPECT_EQ(Dynamic("2.5e1x").toNumber(), 25.0);
  EXPECT_TRUE(std::isnan(Dynamic("abc").toNumber()));
  EXPECT_EQ(Dynamic().toNumber(), 0.0);

  EXPECT_EQ(Dynamic().toText(), "null");
  EXPECT_EQ(Dynamic(10.0).toText(), "10");
  // Floats print with at most 15 significant digits, and a whole float such as 10.0 prints without
  // a point.
  EXPECT_EQ(Dynamic(1.0 / 3.0).toText(), "0.333333333333333");
  EXPECT_EQ(Dynamic::list({1, "a", 2.5, nullptr, true}).toText(), "[1,a,2.5,null,true]");
  EXPECT_EQ(Dynamic::record({{"name", "x"}, {"id", 4}}).toText(), "{id: 4, name: x}");

  Dynamic self = Dynamic::list();
  self.push(self);  // a list that holds itself still prints
  EXPECT_NE(self.toText().find("..."), std::string::npos);
  // This drops the last outside handle, yet the list still counts its own reference, so only the
  // collector can free it. The check is for at least one because earlier tests may have left
  // garbage too.
  self = nullptr;
  EXPECT_GE(platform::dynamic::collectCycles(), 1u);  // and it is reclaimed once no one else holds it
}

TEST(DynamicValue, FunctionsAndHostObjects) {
  Dynamic add = Dynamic::function([](const std::vector<Dynamic>& args) {
    return Dynamic(args.at(0).asInt() + args.at(1).asInt());
  });
  EXPECT_TRUE(add.isFunction());
  EXPECT_EQ(add.call({2, 3}), Dynamic(5));

  struct Widget {
    int size = 3;
  };
  struct Other {};
  auto w = std::make_shared<Widget>();
  Dynamic h = Dynamic::host(w);
  EXPECT_TRUE(h.isHost());
  EXPECT_TRUE(h.isHostOf<Widget>());
  EXPECT_EQ(h.asHost<Widget>(), w);
  EXPECT_EQ(h.asHost<Other>(), nullptr);
  EXPECT_EQ(h, Dynamic::host(w));
  EXPECT_NE(h, Dynamic::host(std::make_shared<Widget>()));  // another object, though alike
  EXPECT_TRUE(Dynamic::host(std::shared_ptr<Widget>()).isNull());
}

// Texts are shared by the values they were copied to: a copy costs nothing in proportion to the length, and a
// value changed in place is copied first when it shares its text, so no other value sees the change.
TEST(DynamicValue, ASharedTextChangedInPlaceLeavesItsCopiesAlone) {
  struct Counting : platform::dynamic::Meter {
    std::size_t units = 0;
    void work(std::size_t n) override { units += n; }
    void bytes(std::size_t) override {}
  } meter;
  // From here metered work is charged to meter, which is declared first so that it outlives the
  // scope.
  platform::dynamic::MeterScope metered(&meter);

  const std::string long1MiB(1u << 20, 'x');
  Dynamic text(long1MiB);
  std::vector<Dynamic> copies(1000, text);
  EXPECT_EQ(meter.units, 0u) << "copying a text is no work";
  EXPECT_EQ(copies[7].textPtr(), text.textPtr());

  Dynamic held = Dynamic::list({text});
  copies[7].textMut()->append("y");
  // Work is charged per 1024 bytes copied, so 1048576 bytes give 1024 units.
  EXPECT_EQ(meter.units, (1u << 20) / 1024) << "changing a shared text copies it, and that is work";
  EXPECT_EQ(copies[7].textPtr()->size(), long1MiB.size() + 1);
  EXPECT_TRUE(*text.textPtr() == long1MiB);
  EXPECT_TRUE(*copies[8].textPtr() == long1MiB);
  const Dynamic inList = held.at(0);
  EXPECT_TRUE(*inList.textPtr() == long1MiB);

  meter.units = 0;
  const std::string* own = copies[7].textPtr();
  copies[7].textMut()->append("z");
  EXPECT_EQ(copies[7].textPtr(), own) << "a text held by one value alone changes where it is";
  EXPECT_EQ(meter.units, 0u);

  Dynamic moved = std::move(copies[7]);
  EXPECT_EQ(moved.textPtr(), own);
  Dynamic number(1);
  EXPECT_EQ(number.textMut(), nullptr);
}

// A value copies and drops any node through the use count at the node's start, whatever the node's kind.
TEST(DynamicValue, EveryNodeStartsWithItsUseCount) {
  namespace dyn = platform::dynamic;
  dyn::DynamicList list;
  dyn::DynamicObject object;
  dyn::DynamicMap map(dyn::MapKeys::Text);
  dyn::DynamicEnum value("E", "C", 0, {});
  dyn::DynamicFunction function(Dynamic::Function{});
  dyn::detail::TextNode text("t");
  dyn::detail::HostNode host({});
  // Passing a node as Counted converts it to its base, which would shift the address if anything
  // were laid out ahead of that base. Comparing with the untouched node address therefore shows
  // the count sits at offset zero.
  const auto atStart = [](const dyn::detail::Counted& count, const void* node) {
    return static_cast<const void*>(&count) == node;
  };
  EXPECT_TRUE(atStart(list, &list));
  EXPECT_TRUE(atStart(object, &object));
  EXPECT_TRUE(atStart(map, &map));
  EXPECT_TRUE(atStart(value, &value));
  EXPECT_TRUE(atStart(function, &function));
  EXPECT_TRUE(atStart(text, &text));
  EXPECT_TRUE(atStart(host, &host));

  Dynamic shared = Dynamic::list({"a"});
  {
    Dynamic copy = shared;
    Dynamic moved = std::move(copy);
    // The copy raises the count to 2, the move hands that reference over without adding one, and
    // the temporary pointer from asList makes 3. After the block only shared and a new temporary
    // remain, giving 2.
    EXPECT_EQ(shared.asList().use_count(), 3);  // shared, moved and the pointer asked for
    EXPECT_TRUE(copy.isNull());
  }
  EXPECT_EQ(shared.asList().use_count(), 2);
  EXPECT_TRUE(Dynamic(Dynamic::ListPtr()).isNull());
}

TEST(DynamicObject, LargeObjectsKeepOrderThroughTheIndex) {
  Dynamic obj = Dynamic::object();
  // Names run downwards while values run upwards, so fN holds 99 - N: f99 is added first with 0
  // and f0 last with 99.
  for (int i = 0; i < 100; ++i) obj.setField("f" + std::to_string(99 - i), i);
  EXPECT_EQ(obj.field("f0"), Dynamic(99));
  EXPECT_TRUE(obj.deleteField("f50"));
  EXPECT_FALSE(obj.hasField("f50"));
  // f49 was added just after the removed f50, so finding its value 50 shows that lookups still
  // land on the right field once a middle one has gone.
  EXPECT_EQ(obj.field("f49"), Dynamic(50));
  auto names = obj.fields();
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names.front(), "f99");
  EXPECT_EQ(names.back(), "f0");
  obj.setField("f50", 1);
  EXPECT_EQ(obj.fields().back(), "f50");

  platform::dynamic::DynamicObject copy = *obj.asObject();  // a copy is independent
  copy.set("f0", -1);
  EXPECT_EQ(obj.field("f0"), Dynamic(99));
  EXPECT_EQ(copy.get("f0"), Dynamic(-1));
}
