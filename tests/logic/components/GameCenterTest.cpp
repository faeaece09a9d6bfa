// The game-centre block reports to its leaderboard or opens it and passes every signal straight on; the first
// block of a run authenticates.
#include <gtest/gtest.h>

#include "extension/gamecenter/GameCenter.hpp"
#include "logic/components/GameCenter.hpp"
#include "logic/logic/LogicBlockSupport.hpp"

namespace {

using logic::components::GameCenter;
using logic_blocks::LogicBlockTest;
using logic_blocks::Strings;
using platform::Dynamic;

class GameCenterBlockTest : public LogicBlockTest {
 protected:
  std::shared_ptr<GameCenter> gameCenter(const Dynamic& record = {}) {
    // Output 0 leads to the recorder's input 0 and output 1 to its input 1, so the log tells which
    // output fired.
    return block<GameCenter>("logic.components.GameCenter", {0, 1}, record);
  }
};

TEST_F(GameCenterBlockTest, ScoreAndDisplayPassTheSignalOn) {
  auto block = gameCenter();
  send(block, placed, 0, 12.7, std::string("s"));
  EXPECT_TRUE(trace.contains("Evaluate GameCenter - new high score:12.7"));
  // A signal with both a number and a text arrives with both, which the recorder calls mixed.
  EXPECT_EQ(testblocks::lastCarried(), "mixed");
  send(block, placed, 0, 12.7);
  EXPECT_EQ(sent(), Strings{"0:12.7"});
  send(block, placed, 1, 3);
  EXPECT_TRUE(trace.contains("Evaluate GameCenter - show GameCenter"));
  EXPECT_EQ(sent(), Strings{"1:3"});
  send(block, placed, 0);  // no number: reported as 0, traced as null
  EXPECT_TRUE(trace.contains("new high score:null"));
  EXPECT_EQ(sent(), Strings{"0:null"});
  // Index 4 stands for no action, so it is traced and the signal ends here.
  send(block, placed, 4, 1);
  EXPECT_TRUE(trace.contains("ERROR: unknown index 4"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(GameCenterBlockTest, FirstBlockAuthenticatesOnce) {
  // The flag is shared by all blocks, so it must be false when the test starts. The first block
  // sets it and the second finds it set, hence one trace for two blocks.
  EXPECT_FALSE(extension::gamecenter::GameCenter::initialized);
  gameCenter();
  gameCenter();
  EXPECT_TRUE(extension::gamecenter::GameCenter::initialized);
  EXPECT_EQ(traced("GameCenter initialized"), 1u);
}

TEST_F(GameCenterBlockTest, LeaderboardFromTheRecordOrDefault) {
  EXPECT_EQ(gameCenter(Dynamic::record({{"leaderboardID", "weekly"}}))->leaderboardID, "weekly");
  // A record without the key gives the default too, and data() then writes that default out.
  auto plain = gameCenter(Dynamic::record({{"tag", "x"}}));
  EXPECT_EQ(plain->leaderboardID, "default");
  EXPECT_EQ(plain->data().field("leaderboardID").toText(), "default");
}

}  // namespace
