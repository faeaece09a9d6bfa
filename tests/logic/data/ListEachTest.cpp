// The List Each and List Count blocks: items all at once or one per delay on the platform clock, iterations of
// several entities, restarts, and an iteration count that stays true to the running iterations through
// drops, resets and lists that shrink.
#include "logic/data/ListCount.hpp"
#include "logic/data/ListEach.hpp"
#include "logic/data/ListFixture.hpp"
#include "platform/system/Clock.hpp"

namespace list_blocks {
namespace {

using logic::data::ListEach;
using platform::system::Clock;

class ListEachTest : public ListBlockTest {
 protected:
  ListEachTest() { Clock::setManual(true); }

  std::shared_ptr<ListEach> each(double delay) {
    return wired<ListEach>("logic.data.ListEach", Dynamic::record({{"delay", delay}}));
  }
  // One logic frame `ms` later: the trigger pass ticks the block for each entity while it is active.
  void frame(const std::shared_ptr<ListEach>& block, double ms,
             std::initializer_list<std::shared_ptr<core::Entity>> entities) {
    Clock::advance(ms);
    for (const auto& e : entities)
      if (block->get_active()) block->trigger(e, Clock::now() / 1000);
  }
};

TEST_F(ListEachTest, ShortListsOrNoDelayGoAllAtOnce) {
  auto noDelay = each(0);
  send(noDelay, placed, 0, std::nullopt, std::nullopt, listOf("[1,2,3,4,5]"));
  EXPECT_EQ(got(), (Strings{"0:n 1", "0:n 2", "0:n 3", "0:n 4", "0:n 5", "1:n 1"}));
  auto delayed = each(3);
  send(delayed, placed, 0, std::nullopt, std::nullopt, listOf("[7]"));
  send(delayed, placed, 0, std::nullopt, std::nullopt, listOf("[]"));
  EXPECT_EQ(got(), (Strings{"0:n 7", "1:n 1", "1:n 1"}));
  EXPECT_TRUE(delayed->iterStates.empty());
  EXPECT_FALSE(delayed->get_active());
}

TEST_F(ListEachTest, EachLaterItemWaitsForTheDelayAfterTheOneBefore) {
  auto block = each(3);
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[1,2]"));
  EXPECT_EQ(got(), Strings{"0:n 1"});
  EXPECT_TRUE(block->get_active());
  frame(block, 299, {placed});
  EXPECT_TRUE(got().empty());
  frame(block, 1, {placed});
  EXPECT_EQ(got(), (Strings{"0:n 2", "1:n 1"}));
  EXPECT_FALSE(block->get_active());
  EXPECT_EQ(block->activeIterators, 0);

  // Frame steps add up: each item waits from the tick that sent the one before.
  auto slow = each(5);
  send(slow, placed, 0, std::nullopt, std::nullopt, listOf("[1,2,3]"));
  got();
  Strings times;
  for (int ms = 0; ms < 1400 && slow->get_active(); ms += 160) {
    frame(slow, 160, {placed});
    for (const auto& hit : got()) times.push_back(std::to_string(ms + 160) + " " + hit);
  }
  EXPECT_EQ(times, (Strings{"640 0:n 2", "1280 0:n 3", "1280 1:n 1"}));
}

TEST_F(ListEachTest, ASecondListRestartsTheRunningIterationOnItsOwnList) {
  auto block = each(3);
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[1,2,3]"));
  frame(block, 300, {placed});
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[8,9]"));
  EXPECT_EQ(got(), (Strings{"0:n 1", "0:n 2", "0:n 1"}));
  EXPECT_EQ(block->iterStates.begin()->second.iteration, 0);
}

TEST_F(ListEachTest, EntitiesIterateApartAndTheBlockStaysActiveUntilAllAreDone) {
  auto block = each(1);
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[1,2]"));
  frame(block, 50, {placed});
  send(block, spawned, 0, std::nullopt, std::nullopt, listOf("[5,6,7]"));
  EXPECT_EQ(block->activeIterators, 2);
  frame(block, 50, {placed, spawned});  // 100 ms for the first, 50 for the second
  frame(block, 50, {placed, spawned});
  frame(block, 50, {placed, spawned});
  EXPECT_TRUE(block->get_active());
  EXPECT_EQ(block->activeIterators, 1);
  frame(block, 50, {placed, spawned});
  EXPECT_FALSE(block->get_active());
  std::vector<std::string> log;
  for (const auto& h : testblocks::Recorder::hits())
    log.push_back(std::to_string(h.entity->get_id()) + " " + std::to_string(h.index) + ":" + testblocks::carried(h));
  EXPECT_EQ(log, (Strings{"3 0:n 1", "-5 0:n 5", "3 0:n 2", "3 1:n 1", "-5 0:n 6", "-5 0:n 7", "-5 1:n 1"}));
}

TEST_F(ListEachTest, TheCountFollowsTheRecordsThroughDropsAndResets) {
  auto block = each(2);
  for (const auto& e : {placed, spawned, kept}) send(block, e, 0, std::nullopt, std::nullopt, listOf("[1,2,3]"));
  EXPECT_EQ(block->activeIterators, 3);
  spawned->cleanup();
  block->resetEntity(placed);
  EXPECT_EQ(block->activeIterators, 1);
  // A level reset keeps the persistent entity's iteration, and it runs on to its end.
  logic::Node::resetAll(false);
  EXPECT_EQ(block->activeIterators, 1);
  EXPECT_TRUE(block->get_active());
  got();
  frame(block, 200, {kept});
  frame(block, 200, {kept});
  EXPECT_EQ(got(), (Strings{"0:n 2", "0:n 3", "1:n 1"}));
  EXPECT_FALSE(block->get_active());
  // A dropped iteration fires no "done".
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[1,2]"));
  block->resetEntity(placed);
  EXPECT_FALSE(block->get_active());
  frame(block, 500, {placed});
  EXPECT_EQ(got(), Strings{"0:n 1"});
}

TEST_F(ListEachTest, AListThatShrinksUnderTheIterationEndsAtTheNextTick) {
  auto block = each(10);
  const auto list = listOf("[1,2,3,4]");
  send(block, placed, 0, std::nullopt, std::nullopt, list);
  frame(block, 1000, {placed});
  list->resize(1);
  frame(block, 1, {placed});
  EXPECT_EQ(got(), (Strings{"0:n 1", "0:n 2", "0:nothing", "1:n 1"}));
  EXPECT_FALSE(block->get_active());
  EXPECT_TRUE(block->iterStates.empty());
}

TEST_F(ListEachTest, ItemsGoOutAsTheOutputsKind) {
  auto texts = graph.add<ListEach>("logic.data.ListEach");
  link(graph.add("logic.data.TextList"), 0, texts, 0);
  link(texts, 0, wide, 0);
  send(texts, placed, 0, std::nullopt, std::nullopt, listOf(R"(["a",2.5,null])"));
  EXPECT_EQ(got(), (Strings{"0:s a", "0:s 2.5", "0:nothing"}));
  auto untyped = each(0);
  send(untyped, placed, 0, std::nullopt, std::nullopt, listOf(R"(["4x",2.5,null])"));
  EXPECT_EQ(got(), (Strings{"0:n 4", "0:n 2.5", "0:nothing", "1:n 1"}));
  // No list and no iteration: nothing to do.
  send(untyped, placed, 0);
  EXPECT_TRUE(got().empty());
  EXPECT_EQ(traced("nothing to iterate"), 1u);
}

TEST_F(ListBlockTest, ListCountSendsTheNumberOfItems) {
  auto block = wired<logic::data::ListCount>("logic.data.ListCount");
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[]"));
  send(block, placed, 0, std::nullopt, std::nullopt, listOf(R"(["a","b"])"));
  send(block, placed, 0, 5.0);
  EXPECT_EQ(got(), (Strings{"0:n 0", "0:n 2"}));
  EXPECT_EQ(traced("nothing to count"), 1u);
}

}  // namespace
}  // namespace list_blocks
