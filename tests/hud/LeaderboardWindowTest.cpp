// The leaderboard table over a running level: ranking and paging of the rows, the table laid out from the
// view size, its colours read back headless, and its listing and score requests against a local server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/Button.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/Component.hpp"

namespace leaderboard_window_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::hud::LeaderboardWindow;
using ui::hud::UITheme;

// Builds rows in the order of the scores, without sorting. The row at `mineAt` takes the name
// "me", which SetUp also gives to the current user, so the window recognises it as the player's;
// the default of -1 marks no row. The null image leaves the avatar at its default.
Dynamic rowsOf(const std::vector<double>& scores, int mineAt = -1) {
  Dynamic rows = Dynamic::list();
  for (std::size_t i = 0; i < scores.size(); ++i)
    rows.push(Dynamic::record({{"user", static_cast<int>(i) == mineAt ? "me" : "p" + std::to_string(i)},
                               {"score", scores[i]},
                               {"image", Dynamic()}}));
  return rows;
}

// set_data() writes the rank into the row records themselves, so it can be read back through the
// test's own list as well as through window->data.
std::vector<int> ranks(const Dynamic& rows) {
  std::vector<int> out;
  for (std::size_t i = 0; i < rows.length(); ++i) out.push_back(rows.at(i).field("rank").asInt());
  return out;
}

// Fixture for a leaderboard window over a level of game 77, in a headless application whose
// requests go to a local server. Tests either hand rows to set_data() and read back ranks, paging
// and child positions, or start a request and pump until its client is released. The user is named
// "me" but has id 0, so rows can be matched to the player while nobody is signed in.
class LeaderboardWindowTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    // Level 3, set below, gets an empty entity listing from the local server. The route is in
    // place before the service address is configured and the level is created.
    server.route("/api/entity/for_level/3", [](const nettest::Request&) { return reply(200, "[]"); });
    configure(server.url("/api"));
    world = game::World::get_instance();
    world->id = 77;
    world->set_viewWidth(1920);
    world->set_viewHeight(1080);
    app.stage()->addChild(world);
    RunState::mode = RunState::PLAY_MODE;
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    world->set_level(level);
    model::User::id = 0;
    model::User::username = "me";
    window = LeaderboardWindow::create(*UITheme::palette(UITheme::ZEMBRIX));
    // The page buttons are built by a handler for a load event. If that has not happened by now it
    // is called directly, because the paging tests use the buttons at once.
    if (!window->buttonBar) {
      platform::events::Event loaded("loadComplete");
      window->addButtons(loaded);
    }
  }
  void TearDown() override {
    // The window is taken off the level's layer while the world is still on the stage, and the
    // world follows.
    window->hide();
    app.stage()->removeChild(world);
  }

  static nettest::Response reply(int status, std::string body) {
    return nettest::Response{status, std::move(body), {}, false};
  }

  // The cells' tile maps, back to front.
  std::vector<std::shared_ptr<platform::display::Tilemap>> cells() const {
    std::vector<std::shared_ptr<platform::display::Tilemap>> out;
    // Tile maps among the children are the row cells and the highlight behind the player's row.
    // Text fields and avatars fail the cast and are skipped, so counts and indexes refer to tile
    // maps alone.
    for (int i = 0; i < window->get_numChildren(); ++i)
      if (auto map = std::dynamic_pointer_cast<platform::display::Tilemap>(window->getChildAt(i))) out.push_back(map);
    return out;
  }

  // Members are destroyed in reverse order, so the application declared here outlives the
  // fixture's references to the window, level and world below it.
  platform::app::Application app{platform::app::Application::headlessConfig()};
  nettest::TestServer server;
  nettest::SettingsGuard settings;
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<LeaderboardWindow> window;
};

TEST_F(LeaderboardWindowTest, RanksAreDenseInTheOrderGiven) {
  struct Case {
    std::vector<double> scores;
    std::vector<int> ranks;
  };
  // Equal scores share a rank and the next different score takes the following number, without a
  // gap: 50, 50, 40 gives 1, 1, 2 and not 1, 1, 3.
  const Case cases[] = {{{50, 50, 40}, {1, 1, 2}}, {{90, 80, 80, 70}, {1, 2, 2, 3}}, {{5}, {1}}};
  for (const auto& c : cases) {
    const Dynamic rows = rowsOf(c.scores);
    window->set_data(rows);
    EXPECT_EQ(ranks(rows), c.ranks);
  }
  // Null keeps the rows and their ranks.
  const Dynamic shown = window->data;
  TraceCapture trace;
  window->set_data(Dynamic());
  EXPECT_TRUE(trace.contains("ERROR: null data found in leaderboard"));
  EXPECT_TRUE(window->data == shown);
}

TEST_F(LeaderboardWindowTest, RowsThatCannotBeRankedOrCountedAreLeftOut) {
  // Rows 2 and 3 are left out, one for a score that is text and one for having none. The traced
  // numbers are positions in the list as given. The last row still ties with the second across the
  // gap, which gives the ranks 1, 2, 2.
  Dynamic rows = rowsOf({9, 8});
  rows.push(Dynamic::record({{"user", "x"}, {"score", "lots"}}));
  rows.push(Dynamic::record({{"user", "y"}}));
  rows.push(Dynamic::record({{"user", "z"}, {"score", 8}}));
  TraceCapture trace;
  window->set_data(rows);
  EXPECT_TRUE(trace.contains("leaderboard row 2 has no numeric score; skipped"));
  EXPECT_TRUE(trace.contains("leaderboard row 3 has no numeric score; skipped"));
  EXPECT_EQ(ranks(window->data), (std::vector<int>{1, 2, 2}));

  // A listing far longer than asked for keeps the rows asked for.
  window->set_data(rowsOf(std::vector<double>(10000, 1)));
  EXPECT_EQ(window->data.length(), static_cast<std::size_t>(LeaderboardWindow::MAX_SCORES));

  // An empty name is nobody's, even while nobody has a name.
  model::User::username = "";
  // The row's empty name equals the empty user name, so a plain comparison would mark it as the
  // player's own. With no row marked, the home page is -1.
  const Dynamic unnamed = Dynamic::list({Dynamic::record({{"user", ""}, {"score", 3}})});
  window->set_data(unnamed);
  EXPECT_FALSE(unnamed.at(0).field("mine").asBool());
  EXPECT_EQ(window->homePage, -1);
}

TEST_F(LeaderboardWindowTest, PagesTurnToThePlayersRowAndStopAtTheEnds) {
  window->set_maxPerPage(10);
  window->show();
  // 25 rows at 10 a page make pages 0 to 2. The player's row 23 lies on page 23 / 10 = 2, which is
  // also the last, so after the home click both "next" and "home" are disabled.
  window->set_data(rowsOf(std::vector<double>(25, 1), 23));
  EXPECT_EQ(window->homePage, 2);
  EXPECT_TRUE(window->homeBtn->get_enabled());
  window->onHomeClick(nullptr);
  EXPECT_EQ(window->pageOffset, 2);
  EXPECT_FALSE(window->nextBtn->get_enabled());
  EXPECT_TRUE(window->prevBtn->get_enabled());
  EXPECT_FALSE(window->homeBtn->get_enabled());  // already there
  EXPECT_EQ(cells().size(), 16u);                 // rows 20 … 24 and the highlight of row 23

  window->set_maxPerPage(5);
  // Ten rows at five a page make two pages, so one step forward from the start already reaches the
  // end.
  window->set_data(rowsOf(std::vector<double>(10, 1)));
  window->onStartClick(nullptr);
  EXPECT_TRUE(window->nextBtn->get_enabled());
  EXPECT_FALSE(window->startBtn->get_enabled());
  window->onNextClick(nullptr);
  EXPECT_FALSE(window->nextBtn->get_enabled());

  // Page sizes stay within what a page can hold.
  for (const auto& [asked, kept] : {std::pair{0, 3}, {-4, 3}, {13, 12}, {7, 7}}) {
    window->set_maxPerPage(asked);
    EXPECT_EQ(window->get_maxPerPage(), kept) << asked;
  }
}

TEST_F(LeaderboardWindowTest, TableIsLaidOutFromTheViewSize) {
  struct Case {
    int viewW, viewH, outer;
  };
  // The table's width is the smaller side of the view, capped at 400. So 1920 × 1080 gives 400,
  // 512 × 288 gives 288 and 300 × 900 gives 300.
  for (const Case& c : {Case{1920, 1080, 400}, Case{512, 288, 288}, Case{300, 900, 300}}) {
    world->set_viewWidth(c.viewW);
    world->set_viewHeight(c.viewH);
    window->set_data(rowsOf({3, 2, 1}));
    EXPECT_EQ(window->gameWidthOuter, c.outer) << c.viewW;
  }
  world->set_viewWidth(1920);
  world->set_viewHeight(1080);
  // The second row is the player's, so the highlight is drawn too. It comes after the three cells
  // of the first row, which puts it at index 3 and shifts the later cells by one.
  window->set_data(rowsOf({3, 2, 1}, 1));
  const auto header = std::dynamic_pointer_cast<platform::text::TextField>(window->getChildAt(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->get_text(), "Rank");
  EXPECT_EQ(header->get_y(), 12);
  const auto maps = cells();
  ASSERT_EQ(maps.size(), 10u);  // the highlight and three cells a row
  EXPECT_EQ(maps[3]->get_y(), 79);  // the highlight, behind the second row's cells
  EXPECT_EQ(maps[3]->get_x(), 0);
  EXPECT_EQ(maps[3]->get_width(), 400);
  // The highlight reaches 9 beyond the 35 high row on both sides: from 88 − 9 = 79 to 123 + 9 =
  // 132, which is 53.
  EXPECT_EQ(maps[3]->get_height(), 53);
  // Pairs of tile map index and expected y, for the first and last cell of each row. Rows start at
  // 44 and follow every 44, and index 3 is absent because it is the highlight.
  for (const auto& [cell, y] : {std::pair{0, 44}, {2, 44}, {4, 88}, {6, 88}, {7, 132}, {9, 132}})
    EXPECT_EQ(maps[cell]->get_y(), y) << cell;
  ASSERT_TRUE(window->buttonBar);
  // The button bar starts where the last row ends: 132 + 35 = 167.
  EXPECT_EQ(window->buttonBar->get_y(), 167);
  EXPECT_FALSE(window->buttonBar->get_visible());  // three rows fit on a page of five
}

TEST_F(LeaderboardWindowTest, LongScoresAreSetSmallerAndLower) {
  struct Case {
    double score;
    const char* text;
    double size;
    double y;  // row at 44, text offset 3
  };
  // Six digits keep the full size of 21 at 44 + 3 = 47. Seven digits shrink to 18 and ten to 13,
  // and the smaller text is moved down to 50 and 51.
  const Case cases[] = {{999999, "999999", 21, 47}, {1234567, "1234567", 18, 50}, {1234567890, "1234567890", 13, 51}};
  for (const Case& c : cases) {
    window->set_data(rowsOf({c.score}));
    // With a single row, the score label is the second child from the end. A change in the order
    // in which a row's parts are added would break this lookup, and the assertion below would
    // report it.
    const auto label = std::dynamic_pointer_cast<platform::text::TextField>(window->getChildAt(window->get_numChildren() - 2));
    ASSERT_TRUE(label) << c.text;
    EXPECT_EQ(label->get_text(), c.text);
    // A format without a size reads as 0, which matches no case and so fails the check.
    EXPECT_EQ(label->getTextFormat().size.value_or(0), c.size) << c.text;
    EXPECT_EQ(label->get_y(), c.y) << c.text;
  }
}

TEST_F(LeaderboardWindowTest, TopThreeCellsTakeThePrimaryColour) {
  auto* renderer = platform::render::Renderer::current();
  // Reading pixels back needs a renderer. Where there is none the test is skipped and not counted
  // as failed.
  if (!renderer) GTEST_SKIP() << "no renderer";
  window->set_data(rowsOf({50, 40, 40, 30, 20}));
  const auto bd = renderer->renderToNewBitmap(*window, 400, 300, 0xFF000000);
  ASSERT_TRUE(bd);
  // Rows at 44 + 44·i, 35 high; three pixels into the rank cell, clear of its corners and its figure.
  // Ranks 1, 2, 2, 3, 4: the tie lifts the fourth row into the top three.
  const std::uint32_t expected[] = {0xFF2E3440, 0xFF2E3440, 0xFF2E3440, 0xFF2E3440, 0xFF171D28};
  // Adding 17 samples about the middle of each 35 high cell: y is 61 for the first row and 237 for
  // the fifth, inside the 300 high bitmap.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bd->getPixel32(12, 44 + 44 * i + 17), expected[i]) << "row " << i;
}

TEST_F(LeaderboardWindowTest, ReloadFetchesTheListingAndShowsIt) {
  server.route("/api/leaderboard/fetch/77", [](const nettest::Request&) {
    return reply(200, R"([{"user":"a","score":90},{"user":"me","score":80,"image":null}])");
  });
  // The flag has to reach the server as a query parameter, checked further down. It is set before
  // the reload because the address is built from it.
  window->reverse = true;
  window->show();
  window->reload();
  // The client is released once the reply has been handled, so after this wait the rows and ranks
  // are in place.
  ASSERT_TRUE(nettest::pumpUntil([&] { return !window->reloadClient; }));
  const auto requests = server.requests();
  // The server may have recorded other requests as well, such as the level's entity listing, so
  // the fetch is looked up by path and not by position.
  const auto fetch = std::find_if(requests.begin(), requests.end(),
                                  [](const nettest::Request& r) { return r.path == "/api/leaderboard/fetch/77"; });
  ASSERT_NE(fetch, requests.end());
  const std::string target = fetch->target;
  // The query is searched for each parameter separately, so their order in the address does not
  // matter. The brackets are expected unescaped.
  for (const char* part : {"leaderboard[offset]=0", "leaderboard[count]=100", "leaderboard[reverse]=true"})
    EXPECT_NE(target.find(part), std::string::npos) << target;
  EXPECT_EQ(ranks(window->data), (std::vector<int>{1, 2}));
  EXPECT_TRUE(window->data.at(1).field("mine").asBool());
  EXPECT_TRUE(window->get_isOpen());
}

TEST_F(LeaderboardWindowTest, ScoreIsPostedWithItsCheckThenTheListingReloads) {
  // The check is the Base64 form of user id and score joined by a dash, here "42-1200".
  EXPECT_EQ(LeaderboardWindow::checkField(42, 1200), "NDItMTIwMA==");
  server.route("/api/leaderboard/score/77", [](const nettest::Request&) { return reply(200, R"({"ok":true})"); });
  server.route("/api/leaderboard/fetch/77", [](const nettest::Request&) { return reply(200, "[]"); });
  model::User::id = 42;
  window->show();
  window->publishScore(1200);
  // The listing is fetched again after the score has been posted. Waiting for that fetch and for
  // both clients to be released covers the whole chain.
  ASSERT_TRUE(nettest::pumpUntil([&] {
    return server.count("/api/leaderboard/fetch/77") == 1 && !window->reloadClient && !window->scoreClient;
  }));
  const auto requests = server.requests();
  const auto post = std::find_if(requests.begin(), requests.end(),
                                 [](const nettest::Request& r) { return r.path == "/api/leaderboard/score/77"; });
  ASSERT_NE(post, requests.end());
  EXPECT_EQ(post->method, "POST");
  // The body is compared as a whole, so the field order counts too. The two trailing equals signs
  // of the Base64 text are escaped as %3D, since a bare one separates name and value in a form.
  EXPECT_EQ(post->body, "x=1200&z=NDItMTIwMA%3D%3D&r=false");
  EXPECT_EQ(server.count("/api/leaderboard/score/77"), 1);
}

TEST_F(LeaderboardWindowTest, AFailedRequestIsTracedAndClosesTheWindow) {
  platform::net::TransferSettings quick = platform::net::transferSettings();
  // One case below gets no reply at all. The short limit of 300 ms ends that request soon instead
  // of holding up the test.
  quick.totalTimeoutMs = 300;
  platform::net::setTransferSettings(quick);
  struct Case {
    const char* what;
    nettest::Response answer;
  };
  // Each case is a different way for a listing to be unusable: text that does not parse, an empty
  // body, valid JSON that is not a list, an error status and a missing reply. The window must
  // react to all five in the same way.
  const Case cases[] = {
      {"not JSON", reply(200, "{rows")},
      {"empty", reply(200, "")},
      {"an object", reply(200, R"({"rows":[]})")},
      {"status 500", reply(500, R"({"error":"down"})")},
      {"no reply", nettest::Response{200, "", {}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.route("/api/leaderboard/fetch/77", [&](const nettest::Request&) { return c.answer; });
    const Dynamic shown = rowsOf({4, 3});
    window->set_data(shown);
    window->show();
    // The extra sprite shows that closing removes just the window from the layer. One is added per
    // pass and they stay, so the counts are taken afresh after it.
    world->get_level()->uiLayer->addChild(std::make_shared<ui::SimpleSprite>());  // something else on the layer
    const int onLayer = world->get_level()->uiLayer->get_numChildren();
    const int onStage = app.stage()->get_numChildren();
    TraceCapture trace;
    window->reload();
    ASSERT_TRUE(nettest::pumpUntil([&] { return !window->reloadClient; }));
    EXPECT_TRUE(trace.contains("ERROR! leaderboard reload failed."));
    EXPECT_FALSE(window->get_isOpen());
    EXPECT_EQ(world->get_level()->uiLayer->get_numChildren(), onLayer - 1);  // the window went
    EXPECT_EQ(app.stage()->get_numChildren(), onStage);                      // and no alert came
    // The rows from before the failed request stay in the window, so showing it again still has
    // data.
    EXPECT_TRUE(window->data == shown);
    // Closing hands the keyboard focus back to the world, so the game receives input again.
    EXPECT_EQ(app.stage()->get_focus(), world);
  }

  // A failed publication closes the window too.
  server.route("/api/leaderboard/score/77", [](const nettest::Request&) { return reply(500, "{}"); });
  window->show();
  TraceCapture trace;
  window->publishScore(5);
  ASSERT_TRUE(nettest::pumpUntil([&] { return !window->scoreClient; }));
  EXPECT_TRUE(trace.contains("ERROR! leaderboard publish pending failed."));
  EXPECT_FALSE(window->get_isOpen());
  // One fetch for each of the five cases above. A sixth would mean that the failed publication had
  // started a reload.
  EXPECT_EQ(server.count("/api/leaderboard/fetch/77"), 5);  // no reload after the failure
}

TEST_F(LeaderboardWindowTest, AnAvatarThatDoesNotLoadLeavesTheDefaultInItsSlot) {
  server.route("/img/gone.png", [](const nettest::Request&) { return reply(404, "<html>"); });
  const std::string gone = server.url("/img/gone.png");
  Dynamic rows = rowsOf({2, 1});
  // Both rows name the same address, and the failed load has to leave each of their slots intact.
  rows.at(0).setField("image", gone);
  rows.at(1).setField("image", gone);
  TraceCapture trace;
  window->set_data(rows);
  ASSERT_EQ(window->_avatars.size(), 2u);
  std::vector<std::shared_ptr<platform::display::BitmapData>> defaults;
  // The default pictures are noted before the queue is pumped, so the later comparison shows
  // whether the failed load replaced them.
  for (const auto& slot : window->_avatars) defaults.push_back(slot.bitmap->get_bitmapData());
  // The trace marks the end of the avatar loading, and it appears even when a picture could not be
  // fetched.
  ASSERT_TRUE(nettest::pumpUntil([&] { return trace.contains("Avatars loaded..."); }));
  EXPECT_GE(server.count("/img/gone.png"), 1);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& slot = window->_avatars[i];
    EXPECT_EQ(slot.url, gone);
    EXPECT_EQ(slot.bitmap->get_bitmapData(), defaults[i]);
    EXPECT_EQ(slot.bitmap->get_parent().get(), window.get());
  }
}

TEST_F(LeaderboardWindowTest, ShowingAgainRefreshesWithoutAddingTwice) {
  window->set_data(rowsOf({3, 2, 1}));
  window->show();
  // The second call finds the window already on the layer, and the layer must still hold it just
  // once.
  window->show();
  const auto layer = world->get_level()->uiLayer;
  EXPECT_EQ(layer->get_numChildren(), 1);
  EXPECT_EQ(window->get_x(), 760);  // (1920 − 400) / 2

  // Drawn again only when a setting changed or the view did.
  const auto header = window->getChildAt(0);
  window->show();
  EXPECT_EQ(window->getChildAt(0), header);
  window->needsRedraw = true;
  window->show();
  EXPECT_NE(window->getChildAt(0), header);
  EXPECT_FALSE(window->needsRedraw);
  // The flag was cleared by the last draw, so the new width of 288 shows that a changed view size
  // is noticed without it.
  world->set_viewWidth(512);
  world->set_viewHeight(288);
  window->show();
  EXPECT_EQ(window->gameWidthOuter, 288);
  // A position set explicitly is used instead of centring the window in the view.
  window->xPos = 5;
  window->yPos = 6;
  window->show();
  EXPECT_EQ(window->get_x(), 5);
  EXPECT_EQ(window->get_y(), 6);

  window->hide();
  EXPECT_EQ(layer->get_numChildren(), 0);
  EXPECT_EQ(app.stage()->get_focus(), world);
}

TEST_F(LeaderboardWindowTest, TheEditorPreviewsTheDemoRows) {
  // In build mode the window fills itself from its demo rows, so neither set_data() nor a request
  // is needed before looking at it.
  RunState::mode = RunState::BUILD_MODE;
  window->reverse = true;
  window->set_maxPerPage(4);
  window->show();
  std::vector<int> scores;
  for (std::size_t i = 0; i < window->demoData.length(); ++i)
    scores.push_back(window->demoData.at(i).field("score").asInt());
  // With `reverse` set the demo rows stand lowest score first. The scores all differ, so the ranks
  // simply count up and the fourth row, 48, has rank 4.
  EXPECT_EQ(scores, (std::vector<int>{8, 16, 32, 48, 50, 67, 68, 76, 87, 88, 99, 100}));
  EXPECT_EQ(ranks(window->demoData).front(), 1);
  EXPECT_EQ(window->demoData.at(3).field("rank").asInt(), 4);
  EXPECT_TRUE(window->homeBtn->get_enabled());
  for (const auto& button : {window->startBtn, window->prevBtn, window->nextBtn}) EXPECT_FALSE(button->get_enabled());
  // Four rows of three cells make 12 tile maps, with no highlight among them.
  EXPECT_EQ(cells().size(), 12u);  // a page of four demo rows
  EXPECT_FALSE(window->buttonBar->get_visible());
}

TEST_F(LeaderboardWindowTest, AWaitingScoreIsOfferedThenPostedAfterTheLogIn) {
  server.route("/api/leaderboard/score/77", [](const nettest::Request&) { return reply(200, R"({"ok":true})"); });
  server.route("/api/leaderboard/fetch/77", [](const nettest::Request&) { return reply(200, "[]"); });
  // A waiting score together with user id 0 is what makes the draw add the log-in button. The
  // score is static and is still 1200 at the end of this test.
  logic::gameflow::Leaderboard::pendingScore = 1200;
  window->show();
  window->set_data(rowsOf({3, 2, 1}));
  ASSERT_TRUE(window->loginBtn);
  EXPECT_EQ(window->loginBtn->bgWidth, 184);
  EXPECT_EQ(window->loginBtn->bgHeight, 41);
  EXPECT_DOUBLE_EQ(window->loginBtn->get_x(), 91.1);
  // The button stands where a fourth row would begin: 44 + 3 · 44 = 176.
  EXPECT_EQ(window->loginBtn->get_y(), 176);

  platform::events::Event click("click");
  window->loginClick(click);
  ASSERT_TRUE(window->loginWindow);
  model::User::id = 42;  // what the log-in stores
  // The event is dispatched by hand in place of a real log-in. The user id has to be stored before
  // it, because the handler posts the waiting score at once.
  window->loginWindow->dispatchEvent(std::make_shared<platform::events::Event>(ui::hud::LoginWindow::LOGIN));
  EXPECT_FALSE(window->loginWindow);
  EXPECT_FALSE(window->loginBtn->get_visible());
  ASSERT_TRUE(nettest::pumpUntil([&] {
    return server.count("/api/leaderboard/fetch/77") == 1 && !window->reloadClient && !window->scoreClient;
  }));
  EXPECT_EQ(server.count("/api/leaderboard/score/77"), 1);
  EXPECT_EQ(logic::gameflow::Leaderboard::pendingScore, 1200);  // posted, not cleared: the offer goes with the sign-in

  // Signed in: no offer.
  window->set_data(rowsOf({3, 2, 1}));
  // The score is still waiting, so the missing button follows from the user id alone.
  EXPECT_FALSE(window->loginBtn);
}

TEST_F(LeaderboardWindowTest, ALoadedAvatarReachesEverySlotThatShowsIt) {
  // An opaque picture given as plain RGB reads back with full alpha, hence 0xFF00FF00 in the check
  // below.
  const auto picture = std::make_shared<platform::display::BitmapData>(8, 8, false, 0x00FF00);
  const auto png = picture->encode(platform::geom::Rectangle(0, 0, 8, 8));
  const std::string body(png.begin(), png.end());
  server.route("/img/face.png", [body](const nettest::Request&) {
    return nettest::Response{200, body, {{"Content-Type", "image/png"}}, false};
  });
  const std::string face = server.url("/img/face.png");
  Dynamic rows = rowsOf({3, 2, 1});
  // The first and third rows share one address and the middle row has none. The loaded picture
  // must reach both slots and not just the first match.
  rows.at(0).setField("image", face);
  rows.at(2).setField("image", face);
  TraceCapture trace;
  window->set_data(rows);
  // The middle slot's bitmap is held here so that its identity can be compared after the load.
  const auto middle = window->_avatars[1].bitmap;
  ASSERT_TRUE(nettest::pumpUntil([&] { return trace.contains("Avatars loaded..."); }));
  for (const std::size_t i : {0u, 2u}) {
    // The slot is read again after the load and not remembered from before, so the check holds
    // whether the bitmap was refilled or replaced. It must still be a child of the window, 35 wide
    // and at its row's y, 44 and 132.
    const auto& bitmap = window->_avatars[i].bitmap;
    ASSERT_TRUE(bitmap->get_bitmapData()) << i;
    EXPECT_EQ(bitmap->get_bitmapData()->getPixel32(4, 4), 0xFF00FF00u) << i;
    EXPECT_EQ(bitmap->get_parent().get(), window.get()) << i;
    EXPECT_EQ(bitmap->get_width(), 35) << i;
    EXPECT_EQ(bitmap->get_y(), 44 + 44 * static_cast<int>(i)) << i;
  }
  EXPECT_EQ(window->_avatars[1].bitmap, middle);  // no picture of its own: left as it was
}

TEST_F(LeaderboardWindowTest, AnUnknownThemeKeepsTheColours) {
  const auto before = window->get_theme();
  TraceCapture trace;
  // An unknown name is reported through the return value and the trace, and the palette in use is
  // left as it was. A known one returns true and takes effect in the theme at once.
  EXPECT_FALSE(window->set_themeId("Plaid"));
  EXPECT_TRUE(trace.contains("leaderboard: unknown theme \"Plaid\"; the colours stay"));
  EXPECT_EQ(window->get_theme(), before);
  EXPECT_TRUE(window->set_themeId(UITheme::LIGHT));
  EXPECT_EQ(window->get_theme()[LeaderboardWindow::CLR_BG_1], 0xECEFF4);
}

}  // namespace leaderboard_window_test
