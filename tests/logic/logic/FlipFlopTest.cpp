// The Toggle block: "next" and "in" under each loop setting and start output, resets and spawned entities.
#include "logic/logic/FlipFlop.hpp"

#include "logic/logic/LogicBlockSupport.hpp"

namespace flipflop_test {

using logic::logic::FlipFlop;
using logic_blocks::Strings;
using platform::Dynamic;

class FlipFlopTest : public logic_blocks::LogicBlockTest {
 protected:
  std::shared_ptr<FlipFlop> toggle(const Dynamic& record = {}) { return block<FlipFlop>("logic.logic.FlipFlop", {0, 1}, record); }
  // Plays a script of 'n' ("next") and 'i' ("in") for one entity and gives the recorder inputs that fired.
  std::string play(const std::shared_ptr<FlipFlop>& b, const std::string& script, const logic::EntityPtr& e) {
    for (char c : script) send(b, e, c == 'n' ? 0 : 1, 1);
    std::string out;
    for (const auto& s : sent()) out += s[0] == '0' ? "1" : "2";
    return out;
  }
};

TEST_F(FlipFlopTest, NextMovesOnAndInLeavesOnTheCurrentOutput) {
  struct Case {
    bool loop;
    int initial;
    const char* script;
    const char* outputs;
  };
  for (const Case& c : {Case{true, 0, "ininini", "1212"}, Case{false, 0, "nnnii", "22"}, Case{false, 1, "inini", "222"},
                        Case{true, 1, "ini", "21"}, Case{true, 0, "ni", "2"}}) {
    auto b = toggle(Dynamic::record({{"loop", c.loop}, {"initialState", c.initial}}));
    EXPECT_EQ(play(b, c.script, placed), c.outputs) << c.loop << " " << c.initial << " " << c.script;
  }
}

TEST_F(FlipFlopTest, ResetsStartEntitiesThatMayResetOverAtTheStartOutput) {
  auto b = toggle();
  EXPECT_EQ(play(b, "n", placed) + play(b, "n", kept), "");
  b->reset(false);
  EXPECT_EQ(play(b, "i", placed) + play(b, "i", kept), "12");
  b->resetEntity(kept);
  EXPECT_EQ(play(b, "i", kept), "1");

  send(b, spawned, 1);
  send(b, spawned, 0);
  EXPECT_EQ(spawned->nodeRefs->size(), 1u);
  spawned->cleanup();
  EXPECT_EQ(b->states.size(), 2u);
  EXPECT_TRUE(b->data().field("loop").asBool());
}

}  // namespace flipflop_test
