#include "base/UUID.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/system/Random.hpp"

namespace {

TEST(UUID, TransientIdsCountDownFromMinusTwo) {
  util::UUID::id = -1;  // the start value of a run
  EXPECT_EQ(util::UUID::nextTransientId(), -2);
  EXPECT_EQ(util::UUID::nextTransientId(), -3);
  EXPECT_EQ(util::UUID::id, -3);
}

TEST(UUID, ClockDigitsAreTheLow32BitsPadded) {
  EXPECT_EQ(util::UUID::uuidAt(0xABCD).substr(0, 8), "0000abcd");
  EXPECT_EQ(util::UUID::uuidAt(0).substr(0, 8), "00000000");
  // Top bit set: still eight digits, the first 8-f.
  EXPECT_EQ(util::UUID::uuidAt(2147483653.0).substr(0, 8), "80000005");
  // A real wall clock exceeds 32 bits: only its low 32 bits are written (2^40 + 0x1234).
  EXPECT_EQ(util::UUID::uuidAt(1099511627776.0 + 0x1234).substr(0, 8), "00001234");
}

TEST(UUID, ShapeOfEveryIdentifier) {
  platform::system::Random::seed(7);
  std::set<char> seen;
  for (int k = 0; k < 500; ++k) {
    std::string id = util::UUID::uuid();
    ASSERT_EQ(id.size(), 16u) << id;
    EXPECT_EQ(id[14], '4') << id;
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    for (int i = 8; i < 16; ++i)
      if (i != 14) seen.insert(id[i]);
  }
  EXPECT_EQ(seen.size(), 16u);  // every random digit occurs
}

}  // namespace
