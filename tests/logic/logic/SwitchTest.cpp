// The Switch block: the per-entity gate, its start position and resets, the data type of "in" and "out", and
// the live highlight of passing signals only.
#include "logic/logic/Switch.hpp"

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "logic/logic/LogicBlockSupport.hpp"

namespace switch_test {

using logic::logic::Switch;
using logic_blocks::Strings;
using platform::Dynamic;

// Inputs of the block. The only output is 0, which is why the sent texts below all start with
// "0:".
constexpr int OFF = 0, ON = 1, IN = 2;

class SwitchTest : public logic_blocks::LogicBlockTest {
 protected:
  std::shared_ptr<Switch> gate(const Dynamic& record = {}) { return block<Switch>("logic.logic.Switch", {0}, record); }
};

TEST_F(SwitchTest, InPassesUnchangedOnlyWhileTheEntityIsOn) {
  auto b = gate();
  const auto list = Dynamic::list({1, "a"}).asList();
  // A fresh entity starts off, so this signal is stopped and 2 becomes the first number to arrive.
  send(b, placed, IN, 1);
  send(b, placed, ON);
  send(b, placed, IN, 2, "two", list);
  // Read before sent(), which gives only output and number and leaves the next check with new
  // signals alone.
  ASSERT_EQ(testblocks::Recorder::hits().size(), 1u);
  EXPECT_EQ(testblocks::Recorder::hits()[0].str, "two");
  EXPECT_EQ(testblocks::Recorder::hits()[0].list, list);
  send(b, kept, IN, 3);  // another entity is still off
  // The number on "off" is not passed on; it only closes the gate, so the 4 after it is stopped.
  send(b, placed, OFF, 9);
  send(b, placed, IN, 4);
  EXPECT_EQ(sent(), (Strings{"0:2"}));

  // Started on, a fresh entity passes without an "on".
  auto on = gate(Dynamic::record({{"_startVal", 1}}));
  EXPECT_TRUE(on->get_on());
  send(on, placed, IN, 5);
  EXPECT_EQ(sent(), (Strings{"0:5"}));

  send(b, nullptr, IN, 6);
  EXPECT_EQ(traced("switch signal without an entity"), 1u);
}

TEST_F(SwitchTest, ANewStartPositionAndResetsStartEntitiesThatMayResetOver) {
  auto b = gate();
  send(b, placed, ON);
  send(b, kept, ON);
  // Returns `placed` to the off start position but leaves `kept` on, so only the 2 gets through.
  b->reset(false);
  send(b, placed, IN, 1);
  send(b, kept, IN, 2);
  EXPECT_EQ(sent(), (Strings{"0:2"}));

  // Both gates are closed by hand first, so the 3 that passes can only come from the new start
  // position. `kept` does not follow it and stops the 4.
  send(b, placed, OFF);
  send(b, kept, OFF);
  b->set_on(true);
  send(b, placed, IN, 3);
  send(b, kept, IN, 4);
  EXPECT_EQ(sent(), (Strings{"0:3"}));

  // Resetting the entity directly also works for `kept`, which the block's reset and set_on leave
  // alone.
  b->resetEntity(kept);  // back to the new start position
  send(b, kept, IN, 5);
  EXPECT_EQ(sent(), (Strings{"0:5"}));
  EXPECT_EQ(b->data().field("_startVal").toNumber(), 1);
}

TEST_F(SwitchTest, TheDataTypeGoesToInAndOutAndAChangeDropsTheirLinksOnly) {
  auto b = gate(Dynamic::record({{"dataType", 4}}));
  EXPECT_EQ(b->inputs[IN]->dataType, 4);
  // Types 5 and 0 are not accepted and become 2, the type "off" and "on" have throughout; 1 and 3
  // are stored as given.
  for (const auto& [given, stored] : std::vector<std::pair<int, int>>{{5, 2}, {0, 2}, {1, 1}, {3, 3}}) {
    EXPECT_EQ(b->set_dataType(given), stored);
    EXPECT_EQ(b->inputs[IN]->dataType, stored);
    EXPECT_EQ(b->outputs[0]->dataType, stored);
    EXPECT_EQ(b->inputs[OFF]->dataType, 2);
    EXPECT_EQ(b->inputs[ON]->dataType, 2);
  }

  auto src = graph.recorder();
  for (std::size_t in : {OFF, ON, IN}) testblocks::Graph::link(src, 0, b, in);
  testblocks::Graph::link(graph.recorder(), 0, b, IN);
  testblocks::Graph::link(b, 0, graph.recorder(), 1);
  b->invalidateLinks(3);  // the same type: nothing goes
  EXPECT_EQ(b->inputs[IN]->links.size(), 2u);
  b->invalidateLinks(1);
  // `src` fed all three inputs. Losing the link to "in" leaves two, so the link is removed at its
  // source as well.
  EXPECT_EQ(src->outputs[0]->links.size(), 2u);
  EXPECT_TRUE(b->inputs[IN]->links.empty());
  EXPECT_TRUE(b->outputs[0]->links.empty());
  EXPECT_EQ(b->inputs[ON]->links.size(), 1u);
}

TEST_F(SwitchTest, ASpawnedEntityListsTheBlockOnce) {
  auto b = gate();
  // The first signal is stopped and the second opens the gate; together they must leave one
  // reference and one state, which cleanup() then removes.
  send(b, spawned, IN);
  send(b, spawned, ON);
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(b->states.size(), 1u);
  spawned->cleanup();
  EXPECT_TRUE(b->states.empty());
}

TEST_F(SwitchTest, OnlyPassingSignalsAreHighlightedInLivePlay) {
  RunState::live = true;
  auto b = gate();
  // Looks for this very block, since the list of live nodes is shared and may hold others.
  auto isLive = [&] {
    for (const auto& n : logic::LiveMode::liveNodes)
      if (n == b) return true;
    return false;
  };
  send(b, placed, ON);
  send(b, placed, OFF);
  // The gate is closed again here: neither switching it nor a stopped signal may highlight the
  // block.
  send(b, placed, IN, 1);
  EXPECT_FALSE(isLive());
  send(b, placed, ON);
  send(b, placed, IN, 1);
  EXPECT_TRUE(isLive());
}

}  // namespace switch_test
