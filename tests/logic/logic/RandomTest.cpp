// The Random block: whole numbers between the bounds with both ends half as likely, and the bounds an entity
// sets for itself.
#include <gtest/gtest.h>

#include <map>

#include "logic/logic/Random.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::Dynamic;
using RandomBlock = logic::logic::Random;

// Takes many draws from a Random block and judges them by which numbers turned up and how often.
// Input 0 asks for a draw, while inputs 1 and 2 set the lower and upper bound for the sending
// entity. draw() reads everything in the shared hit list and then empties it, so each count covers
// one batch.
class RandomBlockTest : public ::testing::Test {
 protected:
  // A fixed seed before each test makes the draws repeatable, so the checks on frequencies and on
  // values seen do not vary from run to run.
  void SetUp() override { platform::system::Random::seed(7); }

  std::shared_ptr<RandomBlock> block(const Dynamic& record = {}) {
    auto made = graph.add<RandomBlock>("logic.logic.Random", std::nullopt, record);
    testblocks::Graph::link(made, 0, graph.recorder(), 0);
    return made;
  }
  // How often each number came out of `draws` signals on "new" for the entity.
  std::map<std::int32_t, int> draw(const std::shared_ptr<RandomBlock>& b, const logic::EntityPtr& e, int draws) {
    std::map<std::int32_t, int> counts;
    for (int i = 0; i < draws; ++i) b->evaluate(e, 0, std::nullopt, std::nullopt, nullptr);
    for (const auto& hit : testblocks::Recorder::hits()) {
      EXPECT_FALSE(hit.str || hit.list);
      // 0.5 stands for a missing number so that the next check fails: cut to an integer it becomes
      // 0, which differs from 0.5.
      const double n = hit.num.value_or(0.5);
      EXPECT_EQ(n, static_cast<std::int32_t>(n));
      ++counts[static_cast<std::int32_t>(n)];
    }
    testblocks::Recorder::hits().clear();
    return counts;
  }
  static std::vector<std::int32_t> keys(const std::map<std::int32_t, int>& counts) {
    std::vector<std::int32_t> out;
    // A std::map iterates in ascending key order, so the result can be compared directly with a
    // sorted list.
    for (const auto& [k, v] : counts) out.push_back(k);
    return out;
  }

  testblocks::Graph graph;
  logic::EntityPtr entity = testsupport::entityOf(graph.cls, 1);
};

TEST_F(RandomBlockTest, DrawsWholeNumbersBetweenTheBoundsWithBothEndsHalfAsLikely) {
  auto b = block();
  EXPECT_EQ(b->get_status(), "0-10");
  const int draws = 20000;
  const auto counts = draw(b, entity, draws);
  EXPECT_EQ(keys(counts), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The shares fit a uniform value over a span of 10 rounded to the nearest whole number: an inner
  // number collects a width of 1 (0.1), an end only half of that (0.05).
  for (const auto& [n, count] : counts)
    EXPECT_NEAR(count / double(draws), n == 0 || n == 10 ? 0.05 : 0.1, 0.01) << n;
}

TEST_F(RandomBlockTest, BoundsThatMeetOrAreReversed) {
  struct Case {
    std::int32_t min, max;
    std::vector<std::int32_t> seen;
  };
  // Reversed bounds cover the same numbers as ordered ones, so 2 and -1 give -1 to 2. The last
  // case is the lowest 32-bit integer, written as a subtraction because 2147483648 does not fit an
  // int.
  const Case cases[] = {{3, 3, {3}}, {2, -1, {-1, 0, 1, 2}}, {-2147483647 - 1, -2147483647 - 1, {-2147483647 - 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    auto b = block(Dynamic::record({{"min", c.min}, {"max", c.max}}));
    EXPECT_EQ(keys(draw(b, entity, 400)), c.seen);
  }
}

TEST_F(RandomBlockTest, AnEntitysOwnBoundsReplaceTheBlocksForItAlone) {
  auto b = block(Dynamic::record({{"min", 1}, {"max", 6}}));
  EXPECT_EQ(b->get_status(), "1-6");
  auto other = testsupport::entityOf(graph.cls, 2);
  platform::system::TraceCapture trace;
  b->evaluate(entity, 1, 5.9, std::nullopt, nullptr);  // truncated
  EXPECT_TRUE(testblocks::Recorder::hits().empty());
  // Only the lower bound was set, so the upper one is still the block's 6.
  EXPECT_EQ(keys(draw(b, entity, 200)), (std::vector<std::int32_t>{5, 6}));
  EXPECT_TRUE(trace.contains("dynamic min:5 max:6"));
  EXPECT_EQ(keys(draw(b, other, 400)), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));

  // No number sets 0; the upper bound may fall below the lower.
  b->evaluate(entity, 2, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(b->boundsOf(entity)->max, 0);
  b->evaluate(entity, 1, std::nullopt, std::nullopt, nullptr);
  b->evaluate(entity, 2, -2.0, std::nullopt, nullptr);
  // The entity's bounds are now 0 and -2, set in reverse, and the draws still cover -2 to 0.
  EXPECT_EQ(keys(draw(b, entity, 200)), (std::vector<std::int32_t>{-2, -1, 0}));
  EXPECT_EQ(b->get_status(), "1-6");  // not live: the face keeps the block's bounds
}

}  // namespace
