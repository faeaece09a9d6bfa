// The Leaderboard block against a local web API: stashing, throttling and posting scores, answering "get" and
// "show" from fresh or fetched scores, and failures and hostile replies ending in "failed" for the entity that
// asked.
#include <gtest/gtest.h>

#include <algorithm>

#include "hud/LeaderboardWindow.hpp"
#include "logic/gameflow/FlowLevel.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"

namespace leaderboard_test {

using flow_level::WebFlowLevel;
using logic::gameflow::Leaderboard;
using platform::Dynamic;

constexpr const char* kScorePath = "/api/leaderboard/score/77";
constexpr const char* kFetchPath = "/api/leaderboard/fetch/77";

// Input numbers given to send() pick the action: 0 takes a score, 1 answers with the scores, 2
// opens the window, 3 closes it. Log lines start with the output that fired, and output 4 is the
// failure answer. Pending requests and the last score are static members of Leaderboard, so what
// one block leaves behind is seen by the others.
class LeaderboardTest : public WebFlowLevel {
 protected:
  void SetUp() override {
    WebFlowLevel::SetUp();
    server.route(kScorePath, [](const nettest::Request&) { return reply(200, R"({"ok":true})"); });
    board = wired<Leaderboard>("logic.gameflow.Leaderboard");
    ASSERT_TRUE(board);
  }
  // Also called repeatedly within one test, where the newest answer has to win. The handler runs
  // after this call has returned, so it captures its own copy of body and status.
  void answerFetch(std::string body, int status = 200) {
    server.route(kFetchPath, [body, status](const nettest::Request&) { return reply(status, body); });
  }
  // True only means that the reply was handled, not that it was good: a failed fetch clears
  // pendingGet as well. Outputs fire in a later frame, so the tests run frames(1) before they read
  // the log.
  bool posted() { return pumpUntil([] { return !Leaderboard::pendingSet; }); }
  bool fetched() { return pumpUntil([] { return !Leaderboard::pendingGet; }); }

  std::shared_ptr<Leaderboard> board;
};

TEST_F(LeaderboardTest, NobodySignedInStashesTheBestScoreAndSendsNothing) {
  // Id 0 stands for nobody signed in.
  model::User::id = 0;
  for (double score : {50, 40, 60}) send(*board, 0, score);
  EXPECT_EQ(Leaderboard::pendingScore, 60);
  // 50 is stashed first, 40 is lower and dropped, 60 replaces 50: two stashes from three signals.
  EXPECT_EQ(traced("stash new pending score:"), 2u);
  frames(2);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(server.count(kScorePath), 0);
}

TEST_F(LeaderboardTest, AScoreIsPostedWithItsCheckAndConfirmedInALaterFrame) {
  model::User::id = 42;
  world->user = std::make_shared<model::User>();
  world->user->authToken = "tok-9f8e7d";
  // The fraction is cut off, not rounded: 120.9 is posted and remembered as 120.
  send(*board, 0, 120.9);
  ASSERT_TRUE(posted());
  EXPECT_EQ(bodies(kScorePath), std::vector<std::string>{"x=120&z=NDItMTIw&r=false"});
  EXPECT_EQ(Leaderboard::lastScore, 120);
  // The reply is already in, yet nothing has fired; the confirmation waits for the next frame.
  EXPECT_TRUE(take().empty());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"0:120:null:null"});
  // The user's token must not turn up in any trace line, whatever else the post writes there.
  for (const auto& line : trace.messages()) EXPECT_EQ(line.find("tok-9f8e7d"), std::string::npos) << line;
}

TEST_F(LeaderboardTest, RepeatedAndWorseScoresAreNotSent) {
  model::User::id = 42;
  struct Case {
    bool reverse;
    // Empty means that no score has been posted yet, which differs from a last score of 0: the -5
    // below would lose against 0, but is posted.
    std::optional<std::int32_t> last;
    double score;
    const char* refusal;  // none: posted
  };
  // Reversed, lower is better: after 50 an 80 is refused as worse and a 20 is posted. An equal
  // score is refused as stale, with a trace line of its own.
  const Case cases[] = {
      {false, 80, 80, "Ignore request to resend stale score"},
      {false, 80, 50, "Ignore request to send worse score"},
      {true, 50, 80, "Ignore request to send worse score"},
      {false, 80, 90, nullptr},
      {true, 50, 20, nullptr},
      // Before any post nothing is worse, in either order.
      {true, std::nullopt, 80, nullptr},
      {false, std::nullopt, -5, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + (c.reverse ? " reversed" : ""));
    board->set_reverse(c.reverse);
    // These statics outlive a round. A pendingSet left over from the case before would satisfy or
    // break the checks below without this case's score having done anything.
    Leaderboard::lastScore = c.last;
    Leaderboard::lastSet = 0;
    Leaderboard::pendingSet.reset();
    trace.clear();
    send(*board, 0, c.score);
    if (c.refusal) {
      EXPECT_EQ(traced(c.refusal), 1u);
      EXPECT_FALSE(Leaderboard::pendingSet);
    } else {
      ASSERT_TRUE(Leaderboard::pendingSet);
      EXPECT_EQ(Leaderboard::pendingSet->score, static_cast<std::int32_t>(c.score));
    }
  }
}

TEST_F(LeaderboardTest, ScoresWithinTheDelayWaitAndTheOnePostedIsTheOneConfirmed) {
  model::User::id = 42;
  // A second entity, with id 2, shows whose signal the delayed confirmation belongs to.
  const auto other = place(cls, 2, 40, 0);
  send(*board, 0, 100);
  advance(10000);
  send(*board, 0, 110);
  EXPECT_EQ(traced("Queue up score within delay window ("), 1u);
  // Replaces both the queued score and the entity that gets the answer, so 110 never reaches the
  // server.
  send(*board, 0, 120, std::nullopt, nullptr, other);
  EXPECT_EQ(traced("Update queued score..."), 1u);
  ASSERT_TRUE(posted());
  frames(1);
  EXPECT_EQ(take(), std::vector<std::string>{"0:100:null:null"});  // the first post's own reply

  // Milliseconds. The first score is now 10000 + 29999 = 39999 old and the queued one is still
  // held back, so the 30 s run from the queueing at 10000, not from the first post. Queueing 120
  // did not restart them either.
  advance(29999);
  EXPECT_EQ(server.count(kScorePath), 1);
  advance(1);  // 30 s after the queue began
  ASSERT_TRUE(server.waitForCount(kScorePath, 2));
  EXPECT_EQ(bodies(kScorePath).back(), "x=120&z=NDItMTIw&r=false");
  ASSERT_TRUE(posted());
  frames(1);
  // One confirmation for the queue, carrying 120 and naming entity 2; the entity that queued 110
  // hears nothing.
  EXPECT_EQ(rec->log, std::vector<std::string>{"0:120:null:null"});
  EXPECT_EQ(rec->entities, std::vector<std::int32_t>{2});
}

TEST_F(LeaderboardTest, GetAnswersFromFreshScoresAtOnceAndFetchesStaleOnes) {
  model::User::id = 5;
  model::User::username = "player1";
  answerFetch(R"([{"user":"player1","score":120},{"user":"an other","score":90}])");
  send(*board, 1, 3);
  ASSERT_TRUE(fetched());
  const auto requests = server.requests();
  // Searched by path, since other requests may have reached the server too. The query is part of
  // target, not of path.
  const auto fetch = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == kFetchPath; });
  ASSERT_NE(fetch, requests.end());
  for (const char* part : {"leaderboard[offset]=0", "leaderboard[count]=100", "leaderboard[reverse]=false"})
    EXPECT_NE(fetch->target.find(part), std::string::npos) << fetch->target;
  EXPECT_TRUE(take().empty());
  frames(1);
  // A get fires twice: output 0 with 120, the score in player1's row, then output 1 with the whole
  // list. After a fetch output 1 carries 0, not the 3 that was sent in.
  EXPECT_EQ(take(), (std::vector<std::string>{"0:120:null:null", "1:0:null:player1 120|an other 90"}));

  send(*board, 1, 3);
  EXPECT_EQ(traced("Ignore request to refresh clean lb data"), 1u);
  // Fresh scores are answered inside send(), so no frame is run here. Output 1 now carries no
  // number, unlike the 0 after a fetch.
  EXPECT_EQ(take(), (std::vector<std::string>{"0:120:null:null", "1:null:null:player1 120|an other 90"}));

  advance(60001);  // a minute on: stale
  send(*board, 1);
  // A stale list is not sent out first: the signal starts a new request, as the second fetch
  // counted below confirms.
  EXPECT_TRUE(Leaderboard::pendingGet);
  ASSERT_TRUE(fetched());
  EXPECT_EQ(server.count(kFetchPath), 2);
}

TEST_F(LeaderboardTest, ShowOpensTheWindowOnceTheScoresArrive) {
  answerFetch("[]");
  send(*board, 2, 9);
  // The signal alone does not open the window. The reply does, one frame before output 2 fires.
  EXPECT_FALSE(Leaderboard::lbWindow->get_isOpen());
  ASSERT_TRUE(fetched());
  EXPECT_TRUE(Leaderboard::lbWindow->get_isOpen());
  frames(1);
  // After a fetch the answer carries 1 instead of the 9 that came in; the immediate answer below
  // passes its own 9 on.
  EXPECT_EQ(take(), std::vector<std::string>{"2:1:null:null"});

  send(*board, 2, 9);  // fresh: at once
  send(*board, 3, 4);
  EXPECT_EQ(take(), (std::vector<std::string>{"2:9:null:null", "3:4:null:null"}));
  EXPECT_FALSE(Leaderboard::lbWindow->get_isOpen());
  // Showing again and hiding were both served without another request.
  EXPECT_EQ(server.count(kFetchPath), 1);
}

TEST_F(LeaderboardTest, AFailedFetchAnswersTheFetchAndLeavesThePostWaiting) {
  const auto other = place(cls, 2, 40, 0);
  // Put in place by hand, with no post under way. A failure handler that dropped both requests
  // instead of just the fetch would lose the 70.
  Leaderboard::pendingSet = Leaderboard::PendingSet{entity, 70};
  answerFetch(R"({"error":"down"})", 500);
  send(*board, 2, std::nullopt, std::nullopt, nullptr, other);
  ASSERT_TRUE(fetched());
  ASSERT_TRUE(Leaderboard::pendingSet);
  EXPECT_EQ(Leaderboard::pendingSet->score, 70);
  frames(1);
  EXPECT_EQ(rec->log, std::vector<std::string>{"4:1:null:null"});
  // The failure goes to entity 2, which asked for the fetch, and not to the entity of the waiting
  // post.
  EXPECT_EQ(rec->entities, std::vector<std::int32_t>{2});
  EXPECT_EQ(traced("leaderboard server communication failure..."), 1u);
}

TEST_F(LeaderboardTest, AFetchReplyThatIsNoListOfRowsFails) {
  const Dynamic shown = Leaderboard::lbWindow->data;
  // Each body breaks the expected shape at another point: no list at all, a row that is no record,
  // a missing score, a missing user, a score sent as text, a null user, and a bare null.
  for (const char* body : {R"({"rows":7})", "[7]", R"([{"user":"a"}])", R"([{"score":3}])",
                           R"([{"user":"a","score":"9"}])", R"([{"user":null,"score":9}])", "null"}) {
    SCOPED_TRACE(body);
    trace.clear();
    answerFetch(body);
    // Every round has to fetch anew. If a bad reply counted as fresh scores, the next signal would
    // be answered at once and not with output 4.
    send(*board, 1);
    ASSERT_TRUE(fetched());
    frames(1);
    EXPECT_EQ(take(), std::vector<std::string>{"4:1:null:null"});
    EXPECT_EQ(traced("is not a list of rows with \"user\" and \"score\""), 1u);
    EXPECT_TRUE(Leaderboard::lbWindow->data == shown);
  }
}

TEST_F(LeaderboardTest, APendingRequestDoesNotKeepItsEntityAlive) {
  answerFetch("[]");
  // Created without being placed in the level, so this pointer is the only owner and reset()
  // really ends the entity while the request is still pending.
  auto spare = cls->createEntity(0, 0, false);
  spare->set_id(-9);
  send(*board, 1, std::nullopt, std::nullopt, nullptr, spare);
  const std::weak_ptr<core::Entity> weak = spare;
  spare.reset();
  EXPECT_TRUE(weak.expired());
  ASSERT_TRUE(fetched());
  frames(1);
  // With nobody left to answer for, the reply fires no output, not even the failure one.
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(traced("scores fetched for an entity that is gone"), 1u);
}

TEST_F(LeaderboardTest, ScoresWithoutAFiniteNumberAreIgnored) {
  // With nobody signed in a usable score would land in pendingScore, so its staying empty shows
  // that none of the three got through.
  model::User::id = 0;
  for (logic::SignalNum score : {logic::SignalNum(), logic::SignalNum(std::nan("")),
                                 logic::SignalNum(std::numeric_limits<double>::infinity())})
    send(*board, 0, score);
  EXPECT_EQ(traced("Leaderboard score is no finite number"), 3u);
  EXPECT_FALSE(Leaderboard::pendingScore);
}

TEST_F(LeaderboardTest, DisconnectedItStopsPostingButStillShows) {
  model::User::id = 42;
  // Static, so it is not limited to this block. It stops scores from going out, while fetching and
  // showing go on as before.
  Leaderboard::disconnect();
  send(*board, 0, 500);
  EXPECT_EQ(traced("Warning! Leaderboard updates are disconnected."), 1u);
  EXPECT_FALSE(Leaderboard::pendingSet);
  answerFetch("[]");
  send(*board, 2);
  ASSERT_TRUE(fetched());
  EXPECT_TRUE(Leaderboard::lbWindow->get_isOpen());
  board->validate();
  EXPECT_EQ(board->errorMessage, "Leaderboard updates were disabled by opening the editor.");
}

TEST_F(LeaderboardTest, SettingsConfigureTheSharedWindow) {
  // Restoring a block writes its settings to the shared window. The text given for yPos is no
  // number and leaves it unset, and mpp 20 is cut to 12, which is also what gets saved.
  auto restored = logic::Node::create(
      "logic.gameflow.Leaderboard", cls,
      Dynamic::record(
          {{"reverse", true}, {"fade", true}, {"theme", "Nordic"}, {"xPos", 10}, {"yPos", "x"}, {"mpp", 20}}));
  const auto& window = *Leaderboard::lbWindow;
  EXPECT_TRUE(window.reverse);
  EXPECT_TRUE(window.fade);
  EXPECT_EQ(window.xPos, 10);
  EXPECT_FALSE(window.yPos);
  EXPECT_EQ(window.get_maxPerPage(), 12);
  const Dynamic saved = restored->data();
  EXPECT_EQ(saved.field("mpp"), Dynamic(12));
  EXPECT_EQ(saved.field("theme"), Dynamic("Nordic"));
  EXPECT_TRUE(board->get_reverse());  // one window for every block

  // The lower bound: 2 becomes 3, and the setter returns the value in effect. With the 20 cut to
  // 12 above, the range is 3 to 12.
  EXPECT_EQ(board->set_mpp(2), 3);
  trace.clear();
  board->set_theme(std::nullopt);
  EXPECT_EQ(traced("WARN: ignoring request to set null theme"), 1u);
  EXPECT_EQ(board->get_theme(), "Zembrix");
}

}  // namespace leaderboard_test
