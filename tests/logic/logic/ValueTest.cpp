// The Number block: set, get and "+" under each round mode, restored records, resets, live start values and
// spawned entities.
#include "logic/logic/Value.hpp"

#include "base/RunState.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/dynamic/Json.hpp"

namespace value_test {

using logic::logic::Value;
using logic_blocks::Strings;
using platform::Dynamic;

class ValueTest : public logic_blocks::LogicBlockTest {
 protected:
  std::shared_ptr<Value> number(const Dynamic& record = {}) { return block<Value>("logic.logic.Value", {0}, record); }
};

TEST_F(ValueTest, SignalsStoreRoundAndSend) {
  constexpr int SET = 0, GET = 1, ADD = 2;
  struct Step {
    int index;
    logic::SignalNum num;
  };
  struct Case {
    const char* what;
    std::int32_t mode;
    double start;
    std::vector<Step> steps;
    Strings sent;
  };
  // Nearest behaves like floor(x + 0.5): 2.5 gives 3, -2.5 gives -2 and -2.6 gives -3. The wrapped
  // case is 3000000000 - 4294967296 = -1294967296. Without rounding 0.1 + 0.2 is not exactly 0.3
  // as a double, but its sent text is "0.3".
  const Case cases[] = {
      {"a fresh get sends the start value, + adds to it", Value::ROUND_NONE, 1, {{GET, 9}, {ADD, 2}}, {"0:1", "0:3"}},
      {"set sends nothing", Value::ROUND_DOWN, 0, {{SET, 7.6}, {GET, {}}}, {"0:7"}},
      {"nearest rounds halves up", Value::ROUND_NEAREST, 0, {{SET, 2.5}, {GET, {}}, {SET, -2.5}, {GET, {}}, {SET, -2.6}, {GET, {}}},
       {"0:3", "0:-2", "0:-3"}},
      {"up", Value::ROUND_UP, 0, {{SET, -0.5}, {GET, {}}, {SET, 1.1}, {GET, {}}}, {"0:0", "0:2"}},
      {"the sum is rounded", Value::ROUND_NEAREST, 0, {{SET, 1}, {ADD, 0.5}}, {"0:2"}},
      {"rounded numbers wrap to 32 bits", Value::ROUND_DOWN, 0, {{SET, 3e9}, {GET, {}}}, {"0:-1294967296"}},
      {"an unknown mode rounds nothing", 9, 0, {{SET, 2.6}, {GET, {}}}, {"0:2.6"}},
      {"no mode at all rounds nothing", 0, 0, {{SET, 0.1}, {ADD, 0.2}}, {"0:0.3"}},
      {"a missing number counts as 0", Value::ROUND_NONE, 4, {{ADD, {}}, {SET, {}}, {GET, {}}}, {"0:4", "0:0"}},
      {"so does NaN", Value::ROUND_NONE, 4, {{ADD, NAN}}, {"0:4"}},
      {"an unknown input sends like get", Value::ROUND_NONE, 6, {{5, 1}}, {"0:6"}},
  };
  for (const auto& c : cases) {
    // A new block for each case, because the same entity is used throughout and would otherwise
    // bring along its last number.
    auto b = number();
    // Set before the mode, so the case's rounding applies to the numbers signalled and not to the
    // start value.
    b->set_startVal(c.start);
    b->roundMode = c.mode;
    for (const auto& step : c.steps) send(b, placed, step.index, step.num);
    EXPECT_EQ(sent(), c.sent) << c.what;
  }
}

TEST_F(ValueTest, ARestoredStartValueIsKeptAsSavedAndLaterNumbersAreRounded) {
  auto b = number(Dynamic::record({{"startVal", 2.7}, {"roundMode", 4}, {"tag", "hp"}}));
  EXPECT_EQ(b->get_startVal(), 2.7);
  EXPECT_EQ(b->get_tag(), "hp");
  send(b, placed, 1);
  send(b, placed, 2, 1.5);
  // The start value goes out unrounded as 2.7; adding 1.5 gives 4.2, which mode 4 cuts to 4.
  EXPECT_EQ(sent(), (Strings{"0:2.7", "0:4"}));

  const Dynamic saved = b->data();
  EXPECT_EQ(saved.field("startVal").toNumber(), 2.7);
  EXPECT_EQ(saved.field("roundMode").toNumber(), 4);

  // A record without the keys: start value 0 and a mode that rounds nothing.
  auto bare = number(Dynamic::record({{"tag", "x"}}));
  EXPECT_EQ(bare->get_startVal(), 0);
  EXPECT_EQ(bare->roundMode, 0);
  // A start value set later goes through the current mode.
  b->set_startVal(5.9);
  // Tells rounding down from rounding to nearest, which would give 6.
  EXPECT_EQ(b->get_startVal(), 5);
}

TEST_F(ValueTest, ResetsForgetTheNumbersOfEntitiesThatStartOver) {
  auto b = number();
  b->set_startVal(1);
  send(b, placed, 0, 7);
  send(b, kept, 0, 8);
  // Drops the number of `placed`, which reads the start value 1 again, while `kept` holds on to
  // its 8.
  b->reset(false);
  send(b, placed, 1);
  send(b, kept, 1);
  EXPECT_EQ(sent(), (Strings{"0:1", "0:8"}));

  auto fresh = testsupport::entityOf(graph.cls, 11);
  // An entity without a number must not get an entry just by being reset.
  b->resetEntity(fresh);
  EXPECT_FALSE(b->states.contains(fresh));
  // A direct reset does reach `kept`: its 8 gives way to the start value.
  b->resetEntity(kept);
  send(b, kept, 1);
  EXPECT_EQ(sent(), (Strings{"0:1"}));
}

TEST_F(ValueTest, ANewStartValueOverwritesCurrentNumbersOnlyInLivePlay) {
  auto b = number();
  send(b, placed, 0, 3);
  // Outside live play the entity keeps its 3. The same call with `live` set overwrites it with 20.
  b->set_startVal(10);
  send(b, placed, 1);
  RunState::live = true;
  b->set_startVal(20);
  send(b, placed, 1);
  EXPECT_EQ(sent(), (Strings{"0:3", "0:20"}));
}

TEST_F(ValueTest, ASpawnedEntityListsTheBlockOnceAndTakesItsNumberAlong) {
  auto b = number();
  send(b, spawned, 1);
  send(b, spawned, 1);
  send(b, placed, 1);
  // Only a spawned entity lists the block, and once however many signals it sends; a placed one
  // lists nothing.
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  // The reference is weak and has to be locked, so the entity does not keep the block alive.
  EXPECT_EQ(spawned->nodeRefs->front().lock(), b);
  EXPECT_TRUE(placed->nodeRefs->empty());
  spawned->cleanup();
  // The state that remains belongs to `placed`.
  EXPECT_EQ(b->states.size(), 1u);

  send(b, nullptr, 1, 4);
  EXPECT_EQ(traced("evaluate called with null entity!"), 1u);
  // Three entries for the three gets above: the signal without an entity was traced and sent
  // nothing.
  EXPECT_EQ(sent(), (Strings{"0:0", "0:0", "0:0"}));
}

}  // namespace value_test
