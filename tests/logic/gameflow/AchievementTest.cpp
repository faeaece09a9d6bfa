// The Achievement block against a local web API: one grant in flight, later ones queued and sent one delay
// after each reply, the delay timer never left ticking, and grant replies without an id handled as failures.
#include <gtest/gtest.h>

#include "hud/AchievementWindow.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "logic/gameflow/FlowLevel.hpp"
#include "model/User.hpp"
#include "platform/app/Timer.hpp"
#include "platform/net/URLVariables.hpp"

namespace achievement_test {

using flow_level::WebFlowLevel;
using logic::gameflow::Achievement;
using platform::Dynamic;

// The 77 is the game id that WebFlowLevel::SetUp gives the world; with another id there, the
// requests would miss this route.
constexpr const char* kGrantPath = "/api/achievement/grant/77";

// The queue, the grant in flight, the delay timer and the window are static members of
// Achievement, so all blocks of a test share them and act as one line of requests.
class AchievementTest : public WebFlowLevel {
 protected:
  void SetUp() override {
    WebFlowLevel::SetUp();
    model::User::id = 42;
    // Each grant is answered with the achievement asked for.
    answer([](const std::string& id) {
      // The id goes in without quotes because the block takes a text id for a failure.
      return R"({"id":)" + id + R"(,"name":"A)" + id + R"(","info":"about )" + id + R"(","icon":false})";
    });
  }
  void answer(std::function<std::string(const std::string&)> body) {
    // `body` is captured by value since the handler runs long after answer() has returned. A test
    // may call answer() again to change the reply.
    server.route(kGrantPath, [body](const nettest::Request& r) {
      return reply(200, body(platform::net::URLVariables(r.body).get("x").value_or("")));
    });
  }
  std::shared_ptr<Achievement> grant(std::int32_t aid) {
    return wired<Achievement>("logic.gameflow.Achievement", Dynamic::record({{"aid", aid}}));
  }
  // The reply to the grant in flight has come: the delay timer runs.
  bool replied() { return pumpUntil([] { return Achievement::timer && Achievement::timer->get_running(); }); }
  std::vector<std::string> granted() {
    std::vector<std::string> out;
    for (const auto& body : bodies(kGrantPath)) out.push_back(platform::net::URLVariables(body).get("x").value_or("?"));
    return out;
  }
};

TEST_F(AchievementTest, GrantsInOneFrameGoOutOneDelayAfterEachReply) {
  auto first = grant(1), second = grant(2), third = grant(3);
  send(*first, 0);
  send(*second, 0);
  send(*third, 0);
  // The first grant goes straight out, so just the second and third are queued.
  EXPECT_EQ(traced("grant queued from trigger..."), 2u);
  ASSERT_TRUE(replied());
  EXPECT_EQ(granted(), std::vector<std::string>{"1"});
  EXPECT_EQ(bodies(kGrantPath).front(), "x=1&z=NDItMQ%3D%3D");
  // The reply has arrived, but the block's signal follows in the next frame, carrying the
  // achievement id as its number.
  EXPECT_TRUE(take().empty());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"0:1:null:null"});
  ASSERT_TRUE(Achievement::achievementWin->get_isOpen());
  EXPECT_EQ(Achievement::achievementWin->titleText, "A1");

  // While the window still shows the first, a tick only waits.
  advance(Achievement::GRANT_DELAY_MILLIS);
  EXPECT_EQ(traced("[!] No new achievements while one is displaying..."), 1u);
  Achievement::achievementWin->hide();
  advance(Achievement::GRANT_DELAY_MILLIS);
  EXPECT_EQ(traced("...found queued achievement '2', process next frame..."), 1u);
  // The tick only picks achievement 2 from the queue; its request leaves in this frame.
  frames(1);
  ASSERT_TRUE(server.waitForCount(kGrantPath, 2));
  ASSERT_TRUE(replied());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"0:2:null:null"});
  Achievement::achievementWin->hide();

  // One millisecond short of the delay, even a frame sends nothing; the last millisecond lets the
  // third grant go.
  advance(Achievement::GRANT_DELAY_MILLIS - 1);
  frames(1);
  EXPECT_EQ(server.count(kGrantPath), 2);
  advance(1);
  frames(1);
  ASSERT_TRUE(server.waitForCount(kGrantPath, 3));
  EXPECT_EQ(granted(), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_TRUE(replied());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"0:3:null:null"});
  Achievement::achievementWin->hide();
  // The timer needs this one more tick to find the queue empty, and only then is it dropped.
  advance(Achievement::GRANT_DELAY_MILLIS);
  EXPECT_EQ(traced("achievement queue empty, we're done"), 1u);
  EXPECT_FALSE(Achievement::timer);
}

TEST_F(AchievementTest, ASecondReplyDoesNotLeaveTheFirstTimerTicking) {
  Achievement::failHandler();
  // The second call replaces the static timer, so the first is held here to check that it was
  // stopped.
  const auto firstTimer = Achievement::timer;
  Achievement::failHandler();
  EXPECT_FALSE(firstTimer->get_running());
  EXPECT_EQ(platform::app::TimerQueue::instance().size(), 1u);
  advance(Achievement::GRANT_DELAY_MILLIS);
  advance(Achievement::GRANT_DELAY_MILLIS);
  // Two delays pass but the queue is processed once: the first tick finds it empty and ends the
  // timer. A first timer left ticking would add to the count.
  EXPECT_EQ(traced("process queue..."), 1u);
  EXPECT_TRUE(platform::app::TimerQueue::instance().empty());
}

TEST_F(AchievementTest, DuplicatesAndInvalidIdsAreRefused) {
  auto first = grant(1), second = grant(2), none = grant(0);
  send(*none, 0);
  EXPECT_EQ(traced("Invalid Achievement id, ignoring:0"), 1u);
  EXPECT_FALSE(Achievement::pendingGrant);
  send(*first, 0);
  send(*second, 0);
  // The first send of this block queued id 2 behind the grant in flight; this one repeats it and
  // is refused, so the queue stays at one entry.
  send(*second, 0);
  EXPECT_EQ(traced("!! refusing to queue up duplicate achievement req!"), 1u);
  EXPECT_EQ(Achievement::queue.size(), 1u);
  auto text = wired<Achievement>("logic.gameflow.Achievement", Dynamic::record({{"aid", "x"}}));
  send(*text, 0);
  EXPECT_EQ(traced("Invalid Achievement id, ignoring:x"), 1u);
}

TEST_F(AchievementTest, AGrantReplyWithoutANumericIdIsAFailure) {
  auto block = grant(5);
  struct Case {
    const char* body;
    bool failure;  // traced as a failure; an id of 0 is a reply that grants nothing
  };
  // The id is missing, a text, absent because the reply is a list, and 0. None of them may send a
  // signal or open the window.
  const Case cases[] = {{R"({"name":"x"})", true}, {R"({"id":"5"})", true}, {"[]", true}, {R"({"id":0})", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    trace.clear();
    const std::string body = c.body;
    answer([body](const std::string&) { return body; });
    send(*block, 0);
    // This waits for a running timer, so the one from the previous case must have ended, or it
    // would return before the new reply came.
    ASSERT_TRUE(replied());
    EXPECT_EQ(traced("has no numeric \"id\"; handled as a failure"), c.failure ? 1u : 0u);
    frames(1);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(Achievement::achievementWin->get_isOpen());
    advance(Achievement::GRANT_DELAY_MILLIS);  // the queue goes on after the delay
    // A grant still pending here would make the next case's send queue up instead of going out.
    EXPECT_FALSE(Achievement::pendingGrant);
  }
}

TEST_F(AchievementTest, DisconnectedGrantsNothing) {
  auto block = grant(4);
  Achievement::disconnect();
  send(*block, 0);
  EXPECT_EQ(traced("Warning! Achievement updates are disconnected."), 1u);
  EXPECT_FALSE(Achievement::pendingGrant);
  block->validate();
  EXPECT_EQ(block->errorMessage, "Achievement updates were disabled by opening the editor.");
}

TEST_F(AchievementTest, ResetDropsTheQueueTheGrantInFlightAndTheTimer) {
  auto first = grant(1), second = grant(2);
  send(*first, 0);
  send(*second, 0);
  // Called by hand, this starts the delay timer without waiting for the server, so the reset has a
  // timer to drop besides the queued grant.
  Achievement::failHandler();
  logic::Node::resetAll(false);
  EXPECT_FALSE(Achievement::pendingGrant);
  EXPECT_TRUE(Achievement::queue.empty());
  EXPECT_FALSE(Achievement::timer);
}

}  // namespace achievement_test
