/*
 * Tests a registry of class and animation names and the search for a free name when one is taken.
 * Taken names are kept as keys of a NameSet, so the registry's own set of classes can be passed
 * straight to the search. The registry is a shared instance, and the test that fills it resets it
 * before and after.
 */
#include "base/TagRegistry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/Trace.hpp"

namespace {

using util::TagRegistry;

// Builds a set of taken names; each name is a key with the value true.
TagRegistry::NameSet names(std::initializer_list<const char*> list) {
  TagRegistry::NameSet set;
  for (const char* n : list) set[n] = true;
  return set;
}

// A taken name without a number gets "-2", and the number goes up until the name is free: with
// "hero", "hero-2" and "hero-3" taken the result is "hero-4". A name that already has a number
// after a dash counts on from it, as "hero-9" gives "hero-10".
TEST(TagRegistry, FindNewNameNumbersTakenNames) {
  struct Case {
    const char* name;
    TagRegistry::NameSet taken;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"hero", names({}), "hero"},
      {"hero", names({"hero"}), "hero-2"},
      {"hero", names({"hero", "hero-2", "hero-3"}), "hero-4"},
      {"hero-9", names({"hero-9"}), "hero-10"},
      {"hero-07", names({"hero-07"}), "hero-08"},  // only the number's text is replaced
      {"hero-2b", names({"hero-2b"}), "hero-3b"},
      {"a-1-5", names({"a-1-5"}), "a-2-5"},        // the first number counts
      {"lvl1-1", names({"lvl1-1"}), "lvl2-2"},     // every occurrence of the number's text
      // Beyond 32 bits the number still counts up, so the search ends.
      {"x-2147483647", names({"x-2147483647"}), "x-2147483648"},
      {"x-99999999999999999999", names({"x-99999999999999999999"}), "x-100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(TagRegistry::findNewName(c.name, c.taken), c.expected) << c.name;
}

TEST(TagRegistry, FindNewNameTraces) {
  platform::system::TraceCapture cap;
  TagRegistry::findNewName("free", names({"hero"}));
  // A free name is returned without any trace.
  EXPECT_TRUE(cap.records().empty());

  TagRegistry::findNewName("hero", names({"hero"}));
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Duplicate name 'hero' found, fixing..",
                                                      "no match found, new name:hero-2", "Trying:hero-2"}));
  cap.clear();
  TagRegistry::findNewName("hero-9", names({"hero-9"}));
  // A numbered name also traces the number found, the matched text and the change from 9 to 10,
  // before the candidate is tried.
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Duplicate name 'hero-9' found, fixing..", "9", "hero-9",
                                                      "old:9 new:10", "hero-10", "Trying:hero-10"}));
}

TEST(TagRegistry, ClassAndAnimationSets) {
  // Drops names that other tests may have registered in the shared instance.
  TagRegistry::resetInstance();
  auto reg = TagRegistry::get_instance();
  EXPECT_EQ(reg, TagRegistry::get_instance());

  reg->registerClass("Player");
  reg->registerClass("Player");
  reg->unregisterClass("Player");  // a set, not a count
  EXPECT_FALSE(reg->isClassRegistered("Player"));
  // Unregistering an unknown name has no effect.
  reg->unregisterClass("Nobody");

  EXPECT_FALSE(reg->isAnimationRegistered(7, "walk"));
  reg->unregisterAnimation(7, "walk");
  EXPECT_EQ(reg->animations.count(7), 0u);  // no inner map made

  reg->registerAnimation(7, "walk");
  // The same animation name under two keys is two entries, so removing it from 7 must leave 8
  // alone.
  reg->registerAnimation(8, "walk");
  reg->unregisterAnimation(7, "walk");
  EXPECT_FALSE(reg->isAnimationRegistered(7, "walk"));
  EXPECT_TRUE(reg->isAnimationRegistered(8, "walk"));
  EXPECT_EQ(reg->animations.count(7), 1u);  // the emptied map stays
  reg->unregisterAnimations(7);               // the class is gone: its set goes
  EXPECT_EQ(reg->animations.count(7), 0u);
  EXPECT_TRUE(reg->isAnimationRegistered(8, "walk"));

  reg->registerClass("A");
  // "Player" is gone and "A" is registered, so the search sees "A" as taken.
  EXPECT_EQ(TagRegistry::findNewName("A", reg->eClasses), "A-2");
  TagRegistry::resetInstance();
}

TEST(TagRegistry, DumpTags) {
  platform::system::TraceCapture cap;
  TagRegistry::dumpTags(names({"a", "b"}));
  // One header line, then one line for each name.
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"-- DUMP TAGS --", "tag:a", "tag:b"}));
}

}  // namespace
