// What scripts do with values: maps of the four key kinds, enum values, iterators, members of texts and lists
// read by name, member writes, and the length caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

using platform::Dynamic;
using platform::dynamic::MapKeys;
using platform::dynamic::ValueError;

namespace {

// The member comes back already bound to self, so the call passes just the arguments. The check is
// an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
Dynamic callMember(const Dynamic& self, const char* name, std::vector<Dynamic> args = {}) {
  Dynamic fn = self.member(name);
  EXPECT_TRUE(fn.isFunction()) << name;
  return fn.call(args);
}

// Everything an iterator (an object with hasNext and next) gives, capped so a broken one cannot hang the test.
std::vector<Dynamic> drain(const Dynamic& it) {
  // A longer sequence comes back cut at 100 items without a failure here, so expected results must
  // stay shorter than that.
  std::vector<Dynamic> out;
  while (callMember(it, "hasNext").isTrue() && out.size() < 100) out.push_back(callMember(it, "next"));
  return out;
}

std::string joined(const std::vector<Dynamic>& items) { return Dynamic::list(items).toText(); }

// Gives the message of the ValueError that f throws. A missing throw yields a fixed text, so the
// caller's comparison fails and shows it; an exception of another type passes through and fails
// the test.
std::string thrownBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

Dynamic error(const char* ctor, std::int32_t index, std::vector<Dynamic> args) {
  return Dynamic::enumValue("zscript.Error", ctor, index, std::move(args));
}

TEST(ScriptMap, EachKeyKindFindsItsKeysByTheRightEquality) {
  // Same contents but two separate lists: the object map must find listA through another handle to
  // it and must not take listB for it.
  Dynamic listA = Dynamic::list({1}), listB = Dynamic::list({1});
  struct Case {
    const char* name;
    MapKeys keys;
    Dynamic stored, sameKey, otherKey;
  } cases[] = {
      {"text", MapKeys::Text, "a", std::string("a"), "b"},
      {"integer: a whole float is its integer", MapKeys::Int, 300, 300.0, 301},
      {"object: by identity", MapKeys::Object, listA, listA, listB},
      {"object: texts by text", MapKeys::Object, "k", std::string("k"), "K"},
      {"enum: by value", MapKeys::Enum, error("EUnknownVariable", 3, {"x"}), error("EUnknownVariable", 3, {"x"}),
       error("EUnknownVariable", 3, {"y"})},
  };
  // Each row stores under one form of the key and then works through the other. The last check
  // asks for the stored form after a removal by sameKey, which proves that both name a single
  // entry.
  for (const auto& c : cases) {
    Dynamic m = Dynamic::map(c.keys);
    callMember(m, "set", {c.stored, "v"});
    EXPECT_EQ(callMember(m, "get", {c.sameKey}), Dynamic("v")) << c.name;
    EXPECT_TRUE(callMember(m, "exists", {c.sameKey}).asBool()) << c.name;
    EXPECT_TRUE(callMember(m, "get", {c.otherKey}).isNull()) << c.name;
    callMember(m, "set", {c.sameKey, "w"});  // replaces, does not add
    EXPECT_EQ(m.asMap()->size(), 1u) << c.name;
    EXPECT_EQ(joined(drain(callMember(m, "iterator"))), "[w]") << c.name;
    EXPECT_FALSE(callMember(m, "remove", {c.otherKey}).asBool()) << c.name;
    EXPECT_TRUE(callMember(m, "remove", {c.sameKey}).asBool()) << c.name;
    EXPECT_FALSE(callMember(m, "exists", {c.stored}).asBool()) << c.name;
  }
}

// A wrong key kind throws on set, while get gives null and remove gives false. Keys are not
// converted either: the text "1" does not reach an integer key.
TEST(ScriptMap, KeysOfTheWrongKindAreRefusedOnWriteAndAbsentOnRead) {
  Dynamic texts = Dynamic::map(MapKeys::Text), ints = Dynamic::map(MapKeys::Int);
  EXPECT_EQ(thrownBy([&] { callMember(texts, "set", {1, 2}); }), "Invalid key for a map of text keys: Int");
  EXPECT_EQ(thrownBy([&] { callMember(ints, "set", {Dynamic(), 2}); }), "Invalid key for a map of integer keys: null");
  // Calls the map itself instead of its script member, so the key check must hold for C++ callers
  // as well.
  EXPECT_EQ(thrownBy([&] { Dynamic::map(MapKeys::Object).asMap()->set(5, 1); }),
            "Invalid key for a map of object keys: Int");
  EXPECT_TRUE(callMember(texts, "get", {1}).isNull());
  EXPECT_FALSE(callMember(ints, "remove", {"1"}).asBool());
}

TEST(ScriptMap, KeysKeepTheOrderTheyWereFirstSetThroughRemovals) {
  Dynamic m = Dynamic::map(MapKeys::Int);
  for (int i = 0; i < 100; ++i) m.asMap()->set(i, i * 10);
  // Leaves the ten multiples of 10, so 90 of the 100 entries go.
  for (int i = 0; i < 100; ++i)
    if (i % 10) m.asMap()->remove(i);  // enough removals to compact the entries
  // Key 5 was removed above, so setting it again puts it last. Key 20 is still present, so it
  // keeps its place and changes just its value.
  m.asMap()->set(5, "back");
  m.asMap()->set(20, "changed");
  EXPECT_EQ(joined(drain(callMember(m, "keys"))), "[0,10,20,30,40,50,60,70,80,90,5]");
  EXPECT_EQ(m.asMap()->get(20), Dynamic("changed"));
  EXPECT_EQ(m.toText(), "{0 => 0, 10 => 100, 20 => changed, 30 => 300, 40 => 400, 50 => 500, 60 => 600, "
                        "70 => 700, 80 => 800, 90 => 900, 5 => back}");
}

// Many keys set, removed and set again in a mixed order, against a plain model: what is found, what is absent,
// the count and the order after each stretch. Integer keys also come as whole Floats.
TEST(ScriptMap, SetsAndRemovalsInAnyOrderFindExactlyTheKeysLeft) {
  for (MapKeys kind : {MapKeys::Int, MapKeys::Text}) {
    Dynamic m = Dynamic::map(kind);
    // The raw pointer stays valid because m holds the map for the whole pass.
    auto* map = m.asMap().get();
    auto key = [&](int k, bool asFloat) {
      if (kind == MapKeys::Text) return Dynamic("k" + std::to_string(k));
      return asFloat ? Dynamic(static_cast<double>(k)) : Dynamic(k);
    };
    // Stored values are operation numbers from 0 up, which leaves -1 free to mean absent.
    std::vector<int> model(700, -1);  // the value held per key, -1 when absent
    std::vector<int> order;          // the keys in the order they were first set since their last removal
    unsigned seed = 7;
    for (int op = 0; op < 30000; ++op) {
      // Unsigned arithmetic wraps by definition, and the seed is fixed, so each run repeats the
      // same sequence and a failure can be reproduced.
      seed = seed * 1103515245u + 12345u;
      int k = static_cast<int>((seed >> 8) % (op < 15000 ? 700u : 60u));  // later a few keys churn
      bool asFloat = (seed >> 4) & 1;
      // About one operation in three removes. The result must say whether the key was there, so
      // removals of absent keys are tested too.
      if ((seed >> 20) % 3 == 0) {
        EXPECT_EQ(map->remove(key(k, asFloat)), model[k] >= 0) << k;
        if (model[k] >= 0) std::erase(order, k);
        model[k] = -1;
      } else {
        // Only an absent key joins the order; setting a present one changes its value and leaves
        // its position alone. This must run before model[k] is overwritten, since it reads the old
        // state.
        if (model[k] < 0) order.push_back(k);
        map->set(key(k, asFloat), op);
        model[k] = op;
      }
      // A full comparison after every 1000 operations, 30 per key kind; doing it after each one
      // would multiply the work by the 700 keys.
      if (op % 1000 == 999) {
        std::size_t live = 0;
        for (int i = 0; i < 700; ++i) {
          // Looks each key up in the opposite number form from the one the latest operation used,
          // so whole Floats and Ints must reach the same entries. For text keys the flag changes
          // nothing.
          EXPECT_EQ(map->get(key(i, !asFloat)), model[i] >= 0 ? Dynamic(model[i]) : Dynamic()) << i;
          live += model[i] >= 0;
        }
        EXPECT_EQ(map->size(), live);
        std::vector<Dynamic> keys = map->keys();
        // Must stop the test on a mismatch, because the loop below indexes order by the positions
        // of keys.
        ASSERT_EQ(keys.size(), order.size());
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], key(order[i], false)) << i;
      }
    }
  }
}

TEST(ScriptEnum, TextFormEqualityAndParts) {
  Dynamic plain = error("SBreak", 0, {});
  // Nests an enum value, a float and a list as arguments; the text form writes them inside
  // parentheses, separated by commas without spaces.
  Dynamic nested = error("ECustom", 9, {error("EInvalidOp", 4, {"=>"}), 1.5, Dynamic::list({1, "a"})});
  EXPECT_EQ(plain.toText(), "SBreak");
  EXPECT_EQ(nested.toText(), "ECustom(EInvalidOp(=>),1.5,[1,a])");
  EXPECT_EQ(Dynamic::kindName(nested.kind()), std::string("Enum"));
  EXPECT_EQ(nested.asEnum()->typeName(), "zscript.Error");
  EXPECT_EQ(nested.asEnum()->constructor(), "ECustom");
  EXPECT_EQ(nested.asEnum()->index(), 9);
  ASSERT_EQ(nested.asEnum()->args().size(), 3u);

  EXPECT_EQ(error("EInvalidOp", 4, {"=>"}), error("EInvalidOp", 4, {"=>"}));
  // Arguments compare by value across number kinds, so 1 equals 1.0. The type name counts as well:
  // the same constructor and index under "Other" is a different value.
  EXPECT_EQ(error("E", 1, {1}), error("E", 1, {1.0}));
  EXPECT_FALSE(error("E", 1, {1}) == error("E", 1, {2}));
  EXPECT_FALSE(error("E", 1, {}) == Dynamic::enumValue("Other", "E", 1));
  EXPECT_FALSE(error("E", 1, {Dynamic::list()}) == error("E", 1, {Dynamic::list()}));  // lists by identity
  // The searched value is built afresh, so indexOf must compare enum values by their contents to
  // find it at position 1.
  EXPECT_EQ(callMember(Dynamic::list({1, error("E", 2, {"x"})}), "indexOf", {error("E", 2, {"x"})}), Dynamic(1));
  // The index is readable in C++ through asEnum(), but not by scripts as a member.
  EXPECT_TRUE(plain.member("index").isNull());
}

// The end is exclusive, and a start at or past it gives nothing instead of counting down. The
// INT_MAX row checks that an interval ending at the largest int still stops.
TEST(ScriptIterator, IntervalsCountUpToTheirEnd) {
  EXPECT_EQ(joined(drain(Dynamic::interval(0, 5))), "[0,1,2,3,4]");
  EXPECT_EQ(joined(drain(Dynamic::interval(-2, 1))), "[-2,-1,0]");
  EXPECT_TRUE(drain(Dynamic::interval(3, 3)).empty());
  EXPECT_TRUE(drain(Dynamic::interval(5, 2)).empty());
  EXPECT_EQ(joined(drain(Dynamic::interval(INT_MAX - 2, INT_MAX))), "[2147483645,2147483646]");
}

TEST(ScriptIterator, ListIteratorsMeetItemsPushedOnTheWay) {
  Dynamic list = Dynamic::list({1, 2});
  Dynamic it = callMember(list, "iterator");
  EXPECT_EQ(callMember(it, "next"), Dynamic(1));
  // Pushed after the iterator has already given 1. It must read the live list instead of a copy
  // made at its creation, so 3 still turns up.
  list.push(3);
  EXPECT_EQ(joined(drain(it)), "[2,3]");
  // Past the end, next gives null and does not throw.
  EXPECT_TRUE(callMember(it, "next").isNull());
}

// Takes a plain function pointer, so only lambdas without captures fit; one that captures goes to
// Dynamic::function directly.
Dynamic fn(Dynamic (*f)(const std::vector<Dynamic>&)) { return Dynamic::function(f); }

// Positions count code points, so "é" is one step though it takes two bytes in UTF-8. substr takes
// a start and a length, and a negative start counts from the end: -2 gives "lo". substring takes
// two positions, raises negative ones to 0 and swaps them when reversed: (3, 1) reads from 1 up to
// 3, "él". Outside the text charAt gives an empty text but charCodeAt gives null. Case changes
// leave "é" as it is.
TEST(ScriptMembers, TextMembersByCodePoint) {
  struct Case {
    const char* self;
    const char* member;
    std::vector<Dynamic> args;
    const char* result;  // text form
  } cases[] = {
      {"héllo", "length", {}, "5"},
      {"héllo", "charAt", {1}, "é"},
      {"héllo", "charAt", {9}, ""},
      {"héllo", "charAt", {-1}, ""},
      {"héllo", "charCodeAt", {1}, "233"},
      {"héllo", "charCodeAt", {5}, "null"},
      {"héllo", "indexOf", {"l"}, "2"},
      {"héllo", "indexOf", {"l", 3}, "3"},
      {"héllo", "indexOf", {"z"}, "-1"},
      {"héllo", "indexOf", {"", 99}, "5"},
      {"héllo", "lastIndexOf", {"l"}, "3"},
      {"héllo", "lastIndexOf", {"l", 2}, "2"},
      {"héllo", "lastIndexOf", {"h", -4}, "0"},
      {"a,b,,c", "split", {","}, "[a,b,,c]"},
      {"aé", "split", {""}, "[a,é]"},
      {"", "split", {","}, "[]"},
      {"héllo", "substr", {1, 3}, "éll"},
      {"héllo", "substr", {-2}, "lo"},
      {"héllo", "substr", {1, -1}, ""},
      {"héllo", "substr", {7}, ""},
      {"héllo", "substring", {3, 1}, "él"},
      {"héllo", "substring", {-5, 2}, "hé"},
      {"héllo", "substring", {2}, "llo"},
      {"MiXé", "toLowerCase", {}, "mixé"},
      {"MiXé", "toUpperCase", {}, "MIXé"},
      {"x", "toString", {}, "x"},
  };
  for (const auto& c : cases) {
    Dynamic self(c.self);
    Dynamic member = self.member(c.member);
    // length is a plain value and not a method, so it is compared as read.
    Dynamic result = member.isFunction() ? member.call(c.args) : member;
    EXPECT_EQ(result.toText(), c.result) << '"' << c.self << "\"." << c.member << " " << Dynamic::list(c.args).toText();
  }
  // The text form cannot tell an empty list from a list of one empty text, both being "[]", so the
  // length settles the split row above.
  EXPECT_EQ(Dynamic("").member("split").call({","}).length(), 1u);  // one empty text
  EXPECT_TRUE(Dynamic("x").member("nope").isNull());
}

// Negative positions count from the end and ranges are cut to the list. insert at -1 means 3 - 1 =
// 2, just before the last item; splice(-2, 1) starts at 1 and takes [1]; splice(1, 5) takes the
// two items that are left. lastIndexOf(2, -2) searches back from position 1 and so misses the 2 at
// position 2.
TEST(ScriptMembers, ListMembersTable) {
  Dynamic byValue = fn([](const std::vector<Dynamic>& a) { return Dynamic(a[0].toInt() - a[1].toInt()); });
  Dynamic aboveOne = fn([](const std::vector<Dynamic>& a) { return Dynamic(a[0].toInt() > 1); });
  Dynamic twice = fn([](const std::vector<Dynamic>& a) { return Dynamic(a[0].toInt() * 2); });
  struct Case {
    const char* member;
    std::vector<Dynamic> args;
    const char* result;  // text form of the result
    const char* after;   // the list [3,1,2] afterwards
  } cases[] = {
      {"length", {}, "3", "[3,1,2]"},
      {"concat", {Dynamic::list({4})}, "[3,1,2,4]", "[3,1,2]"},
      {"insert", {-1, 9}, "null", "[3,1,9,2]"},
      {"insert", {99, 9}, "null", "[3,1,2,9]"},
      {"copy", {}, "[3,1,2]", "[3,1,2]"},
      {"join", {"-"}, "3-1-2", "[3,1,2]"},
      {"pop", {}, "2", "[3,1]"},
      {"push", {4}, "4", "[3,1,2,4]"},
      {"remove", {1.0}, "true", "[3,2]"},
      {"remove", {7}, "false", "[3,1,2]"},
      {"removeAt", {0}, "3", "[1,2]"},
      {"removeAt", {3}, "null", "[3,1,2]"},
      {"indexOf", {2}, "2", "[3,1,2]"},
      {"indexOf", {3, 1}, "-1", "[3,1,2]"},
      {"lastIndexOf", {3}, "0", "[3,1,2]"},
      {"lastIndexOf", {2, -2}, "-1", "[3,1,2]"},
      {"reverse", {}, "null", "[2,1,3]"},
      {"shift", {}, "3", "[1,2]"},
      {"splice", {1, 5}, "[1,2]", "[3]"},
      {"splice", {-2, 1}, "[1]", "[3,2]"},
      {"splice", {0, -1}, "[]", "[3,1,2]"},
      {"slice", {1}, "[1,2]", "[3,1,2]"},
      {"slice", {-2, -1}, "[1]", "[3,1,2]"},
      {"slice", {2, 1}, "[]", "[3,1,2]"},
      {"sort", {byValue}, "null", "[1,2,3]"},
      {"toString", {}, "[3,1,2]", "[3,1,2]"},
      {"unshift", {0}, "null", "[0,3,1,2]"},
      {"filter", {aboveOne}, "[3,2]", "[3,1,2]"},
      {"map", {twice}, "[6,2,4]", "[3,1,2]"},
  };
  for (const auto& c : cases) {
    // A fresh list for each row, as many members change it; the after column shows which do.
    Dynamic list = Dynamic::list({3, 1, 2});
    Dynamic member = list.member(c.member);
    Dynamic result = member.isFunction() ? member.call(c.args) : member;
    EXPECT_EQ(result.toText(), c.result) << c.member;
    EXPECT_EQ(list.toText(), c.after) << c.member;
  }
  EXPECT_TRUE(Dynamic::list().member("pop").call().isNull());
  // An argument left out is reported as a null reference, not read past the end of the arguments.
  EXPECT_EQ(thrownBy([] { Dynamic::list().member("concat").call({}); }), "Null Object Reference");
  EXPECT_EQ(thrownBy([] { Dynamic::list({1}).member("map").call({}); }), "Null Object Reference");
}

TEST(ScriptMembers, SortSurvivesComparatorsThatLieOrThrow) {
  Dynamic list = Dynamic::list({5, 3, 9, 1, 7, 2, 8});
  int calls = 0;
  // Answers 0, 1, -1 in turn whatever it is given, which is no ordering at all. std::sort has
  // undefined behaviour with such a comparator, so the list's sort must not depend on consistent
  // answers.
  Dynamic liar = Dynamic::function([&](const std::vector<Dynamic>&) { return Dynamic(++calls % 3 - 1); });
  list.member("sort").call({liar});
  // The order the liar leaves is not specified, so a copy is sorted properly and compared: all
  // seven items must still be there, once each.
  Dynamic sorted = list.member("copy").call();
  sorted.member("sort").call({fn([](const std::vector<Dynamic>& a) { return Dynamic(a[0].toInt() - a[1].toInt()); })});
  EXPECT_EQ(sorted.toText(), "[1,2,3,5,7,8,9]");  // the liar lost no item and made none up

  // The return type is spelled out because a body that just throws would be deduced as void and
  // would not fit fn.
  Dynamic thrower = fn([](const std::vector<Dynamic>&) -> Dynamic { throw ValueError("boom"); });
  Dynamic before = Dynamic::list({2, 1});
  EXPECT_EQ(thrownBy([&] { before.member("sort").call({thrower}); }), "boom");
  // A comparator that throws must leave the list as it was, not half sorted.
  EXPECT_EQ(before.toText(), "[2,1]");
}

TEST(ScriptMembers, MethodsStayBoundToTheirValue) {
  Dynamic push = Dynamic::list({1}).member("push");  // the list has no other holder
  // push returns the new length, so 2 and then 3 show that both calls reach the same list, kept
  // alive by the bound method alone.
  EXPECT_EQ(push.call({2}), Dynamic(2));
  EXPECT_EQ(push.call({3}), Dynamic(3));
  EXPECT_EQ(Dynamic("abc").member("charAt").call({2}), Dynamic("c"));
}

TEST(ScriptMembers, WritesByKind) {
  Dynamic object = Dynamic::object();
  object.setMember("x", 1);
  EXPECT_EQ(object.member("x"), Dynamic(1));
  EXPECT_TRUE(object.member("y").isNull());
  EXPECT_TRUE(Dynamic().member("y").isNull());

  Dynamic list = Dynamic::list({1});
  list.setMember("length", 9);  // ignored
  EXPECT_EQ(list.member("length"), Dynamic(1));

  // Reading an unknown member gives null, even on null itself, but writing one to these kinds
  // throws. A list's length is the quiet case above: the write is dropped.
  for (const Dynamic& v : {Dynamic("t"), Dynamic(1), Dynamic(true), Dynamic(), Dynamic::map(MapKeys::Text),
                           Dynamic::host(std::make_shared<int>(1))})
    EXPECT_EQ(thrownBy([&] { v.setMember("f", 1); }), "Invalid field:f") << Dynamic::kindName(v.kind());
}

TEST(ScriptLimits, GrowingLoopsStopAtTheCapWithAThrownError) {
  constexpr std::size_t kCap = Dynamic::kMaxLength;
  Dynamic list = Dynamic::list();
  // Resizes the storage directly to leave three free places, which avoids about a million pushes.
  // The endless loop below ends only through the thrown error, on the fourth push.
  list.asList()->resize(kCap - 3);
  Dynamic push = list.member("push");
  std::size_t pushes = 0;
  EXPECT_EQ(thrownBy([&] {
              for (;;) {
                push.call({pushes});
                ++pushes;
              }
            }),
            "List too long");
  EXPECT_EQ(pushes, 3u);
  EXPECT_EQ(list.length(), kCap);
  EXPECT_EQ(thrownBy([&] { list.member("unshift").call({1}); }), "List too long");
  EXPECT_EQ(thrownBy([&] { list.member("concat").call({Dynamic::list({1})}); }), "List too long");
  // The C++ calls report a full list by returning false, where the script members throw. Index
  // kCap is refused because it would need a length of kCap + 1.
  EXPECT_FALSE(list.push(1));
  EXPECT_FALSE(list.setAt(kCap, 1));
  list = Dynamic();

  // Doubling a text by joining it with itself.
  Dynamic text = "ab";
  // The text starts at 2 bytes and doubles each round: 4, 8 and so on. The join that throws is not
  // counted, since the increment comes after it.
  int rounds = 0;
  EXPECT_EQ(thrownBy([&] {
              for (;;) {
                text = Dynamic::list({text, text}).member("join").call({""});
                ++rounds;
              }
            }),
            "Text too long");
  EXPECT_EQ(rounds, 19);  // 2 << 19 bytes, the cap itself, is the last that fits
}

TEST(ScriptLimits, TextFormsPastTheCapAreCutOrRefused) {
  Dynamic big = Dynamic::list();
  // 2000 texts of 1000 bytes make 2,000,000 bytes before separators, well past the cap.
  for (int i = 0; i < 2000; ++i) big.push(std::string(1000, 'x'));
  std::string text = big.toText();
  // toText cuts at the cap and then adds the three dots, so its result may be 3 bytes longer than
  // the cap. The script members toString and join throw for the same list instead.
  EXPECT_EQ(text.size(), Dynamic::kMaxLength + 3);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  EXPECT_EQ(thrownBy([&] { big.member("toString").call(); }), "Text too long");
  EXPECT_EQ(thrownBy([&] { platform::dynamic::Dynamic::list({big}).member("join").call({","}); }), "Text too long");
}

// Written or compared naively, a list holding itself four times costs 4^depth steps.
TEST(ScriptLimits, ValuesHoldingThemselvesManyTimesPrintAndCompareInLinearTime) {
  auto make = [] {
    Dynamic self = Dynamic::list();
    // Pushes handles to the list itself, so every item leads back to the list being built.
    for (int i = 0; i < 4; ++i) self.push(self);
    return self;
  };
  Dynamic a = make(), b = make();
  // A list met again while it is still being written becomes "..." at once, so each of the four
  // items costs one step.
  EXPECT_EQ(a.toText(), "[...,...,...,...]");
  EXPECT_EQ(a.member("toString").call(), Dynamic("[...,...,...,...]"));
  // a and b are separate lists of the same shape, so the comparison must follow both cycles and
  // still end. The extra item pushed to b below makes the lengths differ.
  EXPECT_TRUE(platform::dynamic::deepEquals(a, b));
  b.push(1);
  EXPECT_FALSE(platform::dynamic::deepEquals(a, b));
  platform::system::TraceCapture cap;
  // JSON has no way to write a cycle, so each inner occurrence becomes null and a trace reports
  // it.
  EXPECT_EQ(platform::dynamic::Json::stringify(a), "[null,null,null,null]");
  EXPECT_TRUE(cap.contains("holds itself"));
  // The lists hold shared handles to themselves and would outlive a and b; emptying them breaks
  // the cycles so that they can be freed.
  a.asList()->clear();
  b.asList()->clear();
}

}  // namespace
