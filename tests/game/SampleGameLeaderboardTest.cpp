// The in-game leaderboard and achievement windows over the running shipped game, driven as a player drives them:
// the table read back from the frame, "Submit your Score" clicked, e-mail and password typed, "Log In" pressed;
// the sign-in, the waiting score and the listing go to a local web service. The frames are kept as PNG files
// beside the test binary.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/SoundLibrary.hpp"
#include "assets/ZemSound.hpp"
#include "game/SampleGameSupport.hpp"
#include "hud/AchievementWindow.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "render/RenderTestSupport.hpp"
#include "support/SdlKeyboard.hpp"
#include "support/SdlPointer.hpp"
#include "support/TestServer.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/Button.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace sample_game_leaderboard_test {

using namespace shelltest;
using platform::display::BitmapData;
using platform::system::TraceCapture;
using ui::hud::LeaderboardWindow;
using ui::hud::UITheme;

constexpr const char* kPassword = "correct-horse-7";
constexpr const char* kToken = "tok-Meadow-5150";

nettest::Response json(int status, std::string body) { return nettest::Response{status, std::move(body), {}, false}; }

// Eight players, the one signed in later ("ann") seventh: on the second page of five.
std::string listing(bool withAnn) {
  std::string rows = "[";
  const char* names[] = {"kit", "bo", "cy", "di", "ed", "fay", "ann", "gus"};
  const int scores[] = {900, 800, 700, 600, 500, 400, 300, 200};
  for (int i = 0; i < 8; ++i) {
    const std::string name = (i == 6 && !withAnn) ? "hal" : names[i];
    rows += std::string(i ? "," : "") + R"({"user":")" + name + R"(","score":)" + std::to_string(scores[i]) +
            R"(,"image":null})";
  }
  return rows + "]";
}

bool near(std::uint32_t shown, std::uint32_t rgb, int tolerance = 8) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// The rank cells of the page shown, top to bottom: the tile maps in the rank column.
std::vector<std::shared_ptr<platform::display::Tilemap>> rankCells(const LeaderboardWindow& window) {
  const double padding = std::floor(0.023 * window.gameWidthOuter + 0.5);
  std::vector<std::shared_ptr<platform::display::Tilemap>> out;
  for (int i = 0; i < window.get_numChildren(); ++i)
    if (auto map = std::dynamic_pointer_cast<platform::display::Tilemap>(window.getChildAt(i));
        map && map->get_x() == padding)
      out.push_back(map);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->get_y() < b->get_y(); });
  return out;
}

// The frame's pixel a few pixels into a cell from its left edge, half-way down: clear of its corners and its figure.
std::uint32_t pixelAt(const BitmapData& frame, const LeaderboardWindow& window,
                      const platform::display::DisplayObject& cell) {
  const auto p = window.localToGlobal({cell.get_x() + 4, cell.get_y() + cell.get_height() / 2});
  return frame.getPixel32(static_cast<int>(p.x), static_cast<int>(p.y));
}

class SampleGameLeaderboard : public SampleGameShell {
 protected:
  // The packaged answers are named by the packaged services address, so the game starts on them; the in-game
  // windows always go out to the network, here to the local server.
  void pointServicesAt(const std::string& url) {
    Package config;
    config.addConfig(url);
    config.use();
    util::Config().load();
    ASSERT_TRUE(platform::assets::Assets::init(std::string(MOBRA_BUILD_DIR)));
  }

  // The stage point at the middle of a display object.
  static platform::geom::Point middleOf(const platform::display::DisplayObject& o) {
    return o.localToGlobal({o.get_width() / 2, o.get_height() / 2});
  }
  void click(const platform::display::DisplayObject& o) {
    const auto p = middleOf(o);
    testsupport::SdlPointer(*app_).click(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  std::shared_ptr<BitmapData> frame(const std::string& png) {
    app_->stepFrame();
    auto shot = rendertest::renderer()->screenshot(*app_->stage());
    if (shot) savePng(*shot, png);
    return shot;
  }
  // Frames until the condition holds, for replies of the local server that arrive in real time.
  bool framesUntil(const std::function<bool()>& done) {
    return nettest::pumpUntil([&] {
      app_->stepFrame();
      return done();
    });
  }

  nettest::TestServer server;
  nettest::SettingsGuard settings;
};

TEST_F(SampleGameLeaderboard, AWaitingScoreIsSubmittedThroughTheLogInAndThePlayersPageShows) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  ASSERT_TRUE(launchSampleGame());
  ASSERT_TRUE(logicFrames(60));  // the cover over the level has faded
  const auto world = game::World::get_instance();
  const std::string id = std::to_string(world->id);
  bool scorePosted = false;
  server.route("/api/leaderboard/fetch/" + id,
               [&](const nettest::Request&) { return json(200, listing(scorePosted)); });
  server.route("/api/leaderboard/score/" + id, [&](const nettest::Request&) {
    scorePosted = true;
    return json(200, R"({"ok":true})");
  });
  server.route("/api/users/sign_in.json", [](const nettest::Request&) {
    return json(200, std::string(R"({"user":{"id":42,"username":"ann","authentication_token":")") + kToken + "\"}}");
  });
  pointServicesAt(server.url("/api"));
  ASSERT_EQ(model::User::id, 0);  // nobody signed in
  logic::gameflow::Leaderboard::pendingScore = 1234;

  // The table over Meadow: rank 1–3 cells in the theme's first background, the others in its second.
  const auto window = LeaderboardWindow::create(*UITheme::palette(UITheme::ZEMBRIX));
  window->reload();
  ASSERT_TRUE(framesUntil([&] { return !window->reloadClient; }));
  ASSERT_EQ(window->data.length(), 8u);
  window->show();
  ASSERT_TRUE(window->get_isOpen());
  auto shot = frame("leaderboard-table.png");
  ASSERT_TRUE(shot);
  auto cells = rankCells(*window);
  ASSERT_EQ(cells.size(), 5u);
  for (std::size_t row = 0; row < cells.size(); ++row)
    EXPECT_TRUE(near(pixelAt(*shot, *window, *cells[row]), row < 3 ? 0x2E3440 : 0x171D28))
        << "row " << row << std::hex << " shows " << pixelAt(*shot, *window, *cells[row]);
  ASSERT_TRUE(window->loginBtn);
  ASSERT_TRUE(window->loginBtn->get_visible());
  EXPECT_EQ(window->loginBtn->label, "Submit your Score");
  const auto button = window->loginBtn->getBounds(app_->stage().get());
  EXPECT_TRUE(near(shot->getPixel32(static_cast<int>(button.x + 6), static_cast<int>(button.y + button.height / 2)),
                   UITheme::palette(UITheme::ZEMBRIX)->at(LeaderboardWindow::CLR_HL), 12));

  // A player's log-in: the button, the two fields typed into, "Log In".
  click(*window->loginBtn);
  const auto login = window->loginWindow;
  ASSERT_TRUE(login);
  app_->stepFrame();
  click(*login->emailInput);
  ASSERT_EQ(app_->stage()->get_focus(), login->emailInput);
  testsupport::sdlType(*app_, "ann@example.org");
  click(*login->passInput);
  ASSERT_EQ(app_->stage()->get_focus(), login->passInput);
  testsupport::sdlType(*app_, kPassword);
  frame("leaderboard-login.png");
  TraceCapture trace;
  click(*login->submitBtn);
  ASSERT_TRUE(framesUntil([&] {
    return server.count("/api/leaderboard/fetch/" + id) == 2 && !window->reloadClient && !window->scoreClient;
  }));

  // Sign-in, the waiting score, the listing again, in that order.
  std::vector<std::string> calls;
  for (const auto& r : server.requests()) calls.push_back(r.method + " " + r.path);
  const std::vector<std::string> expected{"GET /api/leaderboard/fetch/" + id, "POST /api/users/sign_in.json",
                                          "POST /api/leaderboard/score/" + id, "GET /api/leaderboard/fetch/" + id};
  EXPECT_EQ(calls, expected);
  const auto requests = server.requests();
  EXPECT_NE(requests[1].body.find("user%5Bemail%5D=ann%40example.org"), std::string::npos) << requests[1].body;
  EXPECT_NE(requests[2].body.find("x=1234&z=" + std::string("NDItMTIzNA%3D%3D")), std::string::npos)
      << requests[2].body;
  EXPECT_EQ(model::User::id, 42);
  EXPECT_FALSE(trace.contains(kPassword));
  EXPECT_FALSE(trace.contains(kToken));
  EXPECT_FALSE(window->loginWindow);
  EXPECT_FALSE(window->loginBtn && window->loginBtn->get_visible());

  // The listing turned to the player's own page, with the highlight behind their row (the second of the page).
  EXPECT_EQ(window->homePage, 1);
  EXPECT_EQ(window->pageOffset, 1);
  EXPECT_FALSE(window->homeBtn->get_enabled());  // already there
  ASSERT_TRUE(window->hlRect);
  // The highlight pulses; read it back while it is all but opaque.
  ASSERT_TRUE(runUntil([&] { return window->hlRect->tilemap->get_alpha() > 0.97; }, 240));
  shot = rendertest::renderer()->screenshot(*app_->stage());
  ASSERT_TRUE(shot);
  savePng(*shot, "leaderboard-own-page.png");
  cells = rankCells(*window);
  ASSERT_EQ(cells.size(), 3u);  // rows 6 to 8
  // In the band between rows, just above a row's cells: the highlight shows above the player's row, not above the one before it.
  const auto gapAbove = [&](const platform::display::DisplayObject& cell) {
    const auto p = window->localToGlobal({window->gameWidthOuter / 2, cell.get_y() - 2});
    return shot->getPixel32(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const std::uint32_t highlight = UITheme::palette(UITheme::ZEMBRIX)->at(LeaderboardWindow::CLR_HL);
  EXPECT_TRUE(near(gapAbove(*cells[1]), highlight, 6)) << std::hex << gapAbove(*cells[1]);
  EXPECT_FALSE(near(gapAbove(*cells[0]), highlight, 6)) << std::hex << gapAbove(*cells[0]);

  // A failed listing closes the table; the game runs on.
  server.route("/api/leaderboard/fetch/" + id, [](const nettest::Request&) { return json(500, "{}"); });
  window->reload();
  ASSERT_TRUE(framesUntil([&] { return !window->reloadClient; }));
  EXPECT_FALSE(window->get_isOpen());
  EXPECT_TRUE(logicFrames(10));
  logic::gameflow::Leaderboard::pendingScore.reset();
}

TEST_F(SampleGameLeaderboard, AnAchievementPlaysTheChimeAndIsGoneAfterItsTime) {
  ASSERT_TRUE(launchSampleGame());
  ASSERT_TRUE(logicFrames(30));
  model::User::id = 42;  // signed in: nothing to claim
  const auto window = std::make_shared<ui::hud::AchievementWindow>(*UITheme::palette(UITheme::ZEMBRIX));
  ASSERT_TRUE(window->fSound) << "the packaged chime";
  window->granted(platform::Dynamic::record({{"id", 7}, {"label", "Gold"}, {"info", "All coins"}, {"icon", false}}));
  EXPECT_TRUE(window->get_isOpen());
  EXPECT_EQ(window->fSound->state, assets::SoundState::Playing);
  // 7.6 s: in for 0.6, shown for 6, out for 1.6 — a frame is 1/60 s of the test's clock.
  const int frames = 60 * 76 / 10;
  app_->runFrames(frames - 12);
  EXPECT_TRUE(window->get_isOpen());
  app_->runFrames(24);
  EXPECT_FALSE(window->get_isOpen());
  EXPECT_FALSE(game::World::get_instance()->get_level()->uiLayer->contains(window));
}

}  // namespace sample_game_leaderboard_test
