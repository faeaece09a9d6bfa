// The Repeater block: counts from the block and per entity, the copies it sends, and the chain's bounds
// stopping a repetition that would not end.
#include "logic/logic/Repeater.hpp"

#include <climits>

#include "logic/logic/LogicBlockSupport.hpp"

namespace repeater_test {

using logic::logic::Repeater;
using logic_blocks::Strings;
using platform::Dynamic;

constexpr int COUNT = 0, IN = 1;

class RepeaterTest : public logic_blocks::LogicBlockTest {
 protected:
  std::shared_ptr<Repeater> repeater(std::int32_t count = 0) {
    return block<Repeater>("logic.logic.Repeater", {0, 1}, Dynamic::record({{"repeatCount", count}}));
  }
};

TEST_F(RepeaterTest, InSendsTheSameSignalCountTimesThenDone) {
  auto b = repeater(3);
  const auto list = Dynamic::list({2}).asList();
  send(b, placed, IN, 5, "five", list);
  const auto hits = testblocks::Recorder::hits();
  ASSERT_EQ(hits.size(), 4u);
  for (const auto& h : hits) {
    EXPECT_EQ(h.str, "five");
    EXPECT_EQ(h.list, list);
  }
  EXPECT_EQ(sent(), (Strings{"0:5", "0:5", "0:5", "1:5"}));
  send(repeater(0), placed, IN, 1);
  EXPECT_EQ(sent(), (Strings{"1:1"}));
}

TEST_F(RepeaterTest, AnEntitysOwnCountIsTruncatedAndOutlivesChangesOfTheBlocksCount) {
  struct Case {
    logic::SignalNum count;
    std::size_t outs;
  };
  auto b = repeater(1);
  for (const Case& c : {Case{2.9, 2}, Case{-2.9, 0}, Case{{}, 0}, Case{NAN, 0}, Case{2147483648.0, 0}}) {
    send(b, placed, COUNT, c.count);
    EXPECT_TRUE(sent().empty());  // "count" sends nothing
    send(b, placed, IN, 7);
    EXPECT_EQ(sent().size(), c.outs + 1) << (c.count ? *c.count : -1);
  }
  // 2^31 wraps to a negative count.

  send(b, placed, COUNT, 2);
  send(b, kept, COUNT, 3);
  b->repeatCount = 4;
  send(b, placed, IN, 1);
  send(b, spawned, IN, 1);
  EXPECT_EQ(sent().size(), 3u + 5u);
  b->reset(false);
  send(b, placed, IN, 1);
  send(b, kept, IN, 1);
  EXPECT_EQ(sent().size(), 5u + 4u);

  send(b, spawned, COUNT, 1);
  send(b, spawned, COUNT, 1);
  EXPECT_EQ(spawned->nodeRefs->size(), 1u);
  spawned->cleanup();
  EXPECT_FALSE(b->states.contains(spawned));
}

// The chain a signal may cause is bounded (depth and deliveries); once it is cut the repetition must stop
// rather than go on sending into a chain that drops everything, or a huge count would hold the frame.
TEST_F(RepeaterTest, ARepetitionWithoutEndStopsWithTheChainAndTheNextSignalRunsAgain) {
  struct Case {
    const char* what;
    std::int32_t count;
    bool selfLoop;
  };
  for (const Case& c : {Case{"reached again from its own out", INT_MAX, true},
                        Case{"a count past the delivery bound", INT_MAX, false},
                        Case{"a legitimate count past the delivery bound", 2 * logic::Node::kMaxChainDeliveries, false}}) {
    testblocks::Recorder::hits().clear();
    auto b = repeater(c.count);
    if (c.selfLoop) testblocks::Graph::link(b, 0, b, IN);
    const auto before = traced("ERROR: signal loop");
    send(b, placed, IN, 1);
    EXPECT_EQ(traced("ERROR: signal loop"), before + 1) << c.what;
    // Cut off before "done".
    const auto& hits = testblocks::Recorder::hits();
    EXPECT_TRUE(std::none_of(hits.begin(), hits.end(), [](const auto& h) { return h.index == 1; })) << c.what;
    EXPECT_LT(hits.size(), static_cast<std::size_t>(logic::Node::kMaxChainDeliveries)) << c.what;

    b->repeatCount = 2;
    testblocks::Recorder::hits().clear();
    if (c.selfLoop) b->outputs[0]->links.back()->cleanup();
    send(b, placed, IN, 1);
    EXPECT_EQ(sent(), (Strings{"0:1", "0:1", "1:1"})) << c.what;
  }
}

}  // namespace repeater_test
