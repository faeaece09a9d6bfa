/*
 * Tests two small containers: a ring of fixed capacity that drops its oldest value when full, and
 * a pool that hands out released objects before it makes new ones. The ring is checked through its
 * printed indices and by draining it from the oldest end, the pool through a factory whose objects
 * carry the order they were made in. Both are also used when empty and with sizes below one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Pool.hpp"
#include "base/Ring.hpp"
#include "platform/system/Trace.hpp"

namespace {

// Returns the values oldest first and leaves the ring empty. The loop tests whether shift() gave a
// value, so a stored 0 does not end it.
template <class T>
std::vector<T> drain(util::Ring<T>& ring) {
  std::vector<T> out;
  while (auto v = ring.shift()) out.push_back(*v);
  return out;
}

TEST(Ring, KeepsTheMostRecentValues) {
  util::Ring<int> ring(3);
  for (int v = 1; v <= 4; ++v) ring.push(v);
  // Values 1 to 3 fill slots 0 to 2 and 4 overwrites slot 0, so the next write goes to slot 1,
  // where the oldest value, 2, now lies.
  EXPECT_EQ(ring.toString(), "[i: 1, start: 1, len: 3, left: 3]");
  EXPECT_EQ(ring.shift(), 2);
  EXPECT_EQ(ring.pop(), 4);
  EXPECT_EQ(ring.get_len(), 1);
  EXPECT_EQ(ring.get_cap(), 3);
  // length() gives the capacity, while get_len() counts the one value left.
  EXPECT_EQ(ring.length(), 3);

  util::Ring<int> seven(3);
  for (int v = 1; v <= 7; ++v) {
    seven.push(v);
    EXPECT_LE(seven.get_len(), 3);
  }
  EXPECT_EQ(drain(seven), (std::vector<int>{5, 6, 7}));
}

TEST(Ring, EmptyRingGivesNoneAndStays) {
  util::Ring<int> ring(2);
  ring.push(1);
  ring.pop();
  // Taken after the ring was emptied, to show that reading an empty ring moves no index.
  std::string before = ring.toString();
  EXPECT_EQ(ring.pop(), std::nullopt);
  EXPECT_EQ(ring.shift(), std::nullopt);
  EXPECT_EQ(ring.toString(), before);
  // Works again after emptying, from both ends.
  ring.push(8);
  ring.push(9);
  ring.push(10);
  // With two slots, 10 has pushed out 8, so two pops empty the ring.
  EXPECT_EQ(ring.pop(), 10);
  EXPECT_EQ(ring.pop(), 9);
  EXPECT_EQ(ring.pop(), std::nullopt);
}

TEST(Ring, RemoveByValue) {
  util::Ring<int> ring(4);
  for (int v = 1; v <= 6; ++v) ring.push(v);  // holds 3 4 5 6, wrapped
  ring.remove(3);                               // the oldest: only start moves
  // Six pushes into four slots leave both i and start at 2; dropping the value at start moves
  // start to 3.
  EXPECT_EQ(ring.toString(), "[i: 2, start: 3, len: 3, left: 4]");
  ring.push(7);
  ring.remove(5);  // a middle value: later values move down across the wrap
  // Removing a value that is not there changes nothing.
  ring.remove(42);
  ring.push(8);
  EXPECT_EQ(drain(ring), (std::vector<int>{4, 6, 7, 8}));

  util::Ring<std::string> texts(2);
  texts.push("a");
  texts.push("b");
  texts.remove(std::string("b"));  // texts by value
  EXPECT_EQ(drain(texts), (std::vector<std::string>{"a"}));

  auto a = std::make_shared<int>(1), twin = std::make_shared<int>(1);
  util::Ring<std::shared_ptr<int>> objects(2);
  objects.push(a);
  objects.remove(twin);  // objects by identity
  EXPECT_EQ(objects.get_len(), 1);
}

TEST(Ring, CapacityBelowOneHoldsNothing) {
  platform::system::TraceCapture cap;
  util::Ring<int> ring(0);
  EXPECT_TRUE(cap.contains("ring capacity must be at least 1, got 0"));
  ring.push(1);
  ring.remove(1);
  EXPECT_EQ(ring.get_len(), 0);
  EXPECT_EQ(ring.pop(), std::nullopt);
  EXPECT_EQ(ring.shift(), std::nullopt);
  util::Ring<int> negative(-5);
  negative.push(1);
  EXPECT_EQ(negative.get_cap(), 0);
}

TEST(Pool, HandsOutReleasedObjectsFirst) {
  int made = 0;
  util::Pool<std::shared_ptr<int>> pool([&made] { return std::make_shared<int>(++made); }, 2);
  EXPECT_EQ(pool.len, 2);
  EXPECT_EQ(*pool.getObject(), 2);  // the second made comes first
  EXPECT_EQ(*pool.getObject(), 1);
  // Objects made up front are not counted; the counter goes up when an empty pool has to make one.
  EXPECT_EQ(pool.totalAllocated, 0);
  auto third = pool.getObject();
  EXPECT_EQ(*third, 3);
  EXPECT_EQ(pool.totalAllocated, 1);
  pool.releaseObject(third);
  EXPECT_EQ(pool.getObject(), third);
  EXPECT_EQ(pool.totalAllocated, 1);
}

TEST(Pool, EmptyPoolAndDestroy) {
  // A negative start size makes nothing up front, and objects are then made on demand.
  util::Pool<std::shared_ptr<int>> pool([] { return std::make_shared<int>(5); }, -1);
  EXPECT_TRUE(pool.objects.empty());
  EXPECT_EQ(*pool.getObject(), 5);
  pool.destroy();
  platform::system::TraceCapture cap;
  // After destroy() the factory is no longer used: the caller gets null and a trace.
  EXPECT_EQ(pool.getObject(), nullptr);
  EXPECT_TRUE(cap.contains("pool used after destroy"));
}

}  // namespace
