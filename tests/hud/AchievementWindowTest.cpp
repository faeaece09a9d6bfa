// The in-game achievement panel: its layout from the game view, the display timer and fades, the claim
// button that opens the log-in window and the grant it sends to a local web service afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/AchievementWindow.hpp"
#include "hud/LoginWindow.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/Button.hpp"
#include "widgets/UITheme.hpp"

namespace achievement_window_test {

using logic::gameflow::Achievement;
using platform::Dynamic;
using platform::system::Clock;
using platform::system::TraceCapture;
using ui::hud::AchievementWindow;
using ui::hud::UITheme;

// SetUp gives this id to the world and grantPath() builds the server route from it, so both sides
// agree on the address a grant is sent to.
constexpr std::int32_t kGameId = 5150;

// Fixture that joins a real panel to a local web service and a clock moved by hand. The service
// answers the log-in as user 42 and the grant with a status the test picks, and the panel is shown
// on the UI layer of a fresh level. Nobody is signed in at the start; a test signs in by setting
// the user id or by going through the log-in window.
class AchievementWindowTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    server.route("/api/users/sign_in.json", [](const nettest::Request&) {
      return nettest::Response{200, R"({"user":{"id":42,"username":"ann","authentication_token":"t0k"}})", {}, false};
    });
    // The handler reads grantStatus when a request arrives, so a test can change the outcome after
    // SetUp has registered the route.
    server.route(grantPath(),
                 [this](const nettest::Request&) { return nettest::Response{grantStatus, "{}", {}, false}; });
    configure(server.url("/api"));
    signIn(std::nullopt);
    world = game::World::get_instance();
    world->id = kGameId;
    world->set_level(game::Level::create());
    view(512, 288);
    // From here on time passes only through wait(), which keeps the display timer and the fades
    // independent of how fast the test runs.
    Clock::setManual(true);
  }
  // The user and the achievement list are static and would otherwise carry over into the next
  // test.
  void TearDown() override {
    model::User::resetStatics();
    Achievement::achievements.clear();
  }

  void view(int w, int h) {
    world->set_viewWidth(w);
    world->set_viewHeight(h);
  }
  std::shared_ptr<AchievementWindow> window() {
    return std::make_shared<AchievementWindow>(*UITheme::palette("Nordic"));
  }
  // The info text is derived from the label, so one argument is enough to tell two records apart
  // in both labels. `ownIcon` chooses between the achievement's own picture and the default one.
  static Dynamic record(std::int32_t id, const char* label, bool ownIcon = false) {
    return Dynamic::record({{"id", id}, {"label", label}, {"info", std::string(label) + " info"}, {"icon", ownIcon}});
  }
  // Lets `ms` pass for timers and tweens.
  static void wait(double ms) {
    // Time moves in steps of at most 100 ms, so 250 becomes 100, 100 and 50. In each step due
    // timers run before tweens, so a fade started by a timer in one step has the remaining steps
    // to progress. One big jump would not show that sequence.
    for (double left = ms; left > 0; left -= 100) {
      Clock::advance(std::min(100.0, left));
      platform::app::TimerQueue::instance().runDue();
      platform::tween::Tween::update();
    }
  }
  bool onLayer(const std::shared_ptr<platform::display::DisplayObject>& w) const {
    return world->get_level()->uiLayer->contains(w);
  }
  // The panel background is expected to be the first child. The cast gives null if something else
  // lies there, which is why callers assert on the result before using it.
  static platform::display::Tilemap* panelOf(AchievementWindow& w) {
    return dynamic_cast<platform::display::Tilemap*>(w.getChildAt(0).get());
  }

  static std::string grantPath() { return "/api/achievement/grant/" + std::to_string(kGameId); }

  nettest::TestServer server;
  std::shared_ptr<game::World> world;
  int grantStatus = 200;
};

TEST_F(AchievementWindowTest, LaysItselfOutFromTheGameView) {
  struct Case {
    int viewW, viewH;
    double m, w, h, nameX, nameY, infoY, infoH, iconSide;
  };
  // The first two rows expect the same layout from different views: a larger view does not enlarge
  // the panel. The third view is small enough to shrink the margin from 6 to 3 and the rest with
  // it.
  const Case cases[] = {
      {512, 288, 6, 266, 64, 74, 10, 28.5, 45, 64},
      {1024, 768, 6, 266, 64, 74, 10, 28.5, 45, 64},  // wider and taller than 279: as 512 × 288
      {200, 150, 3, 143, 34, 0, 5, 15, 24, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewW);
    view(c.viewW, c.viewH);
    auto w = window();
    w->show();
    EXPECT_EQ(w->get_x(), c.m);
    EXPECT_EQ(w->get_y(), c.m);
    ASSERT_NE(panelOf(*w), nullptr);
    // The panel is inset by the margin inside a window that is itself placed at the margin, so the
    // same number is expected in both coordinate systems.
    EXPECT_EQ(panelOf(*w)->get_x(), c.m);
    EXPECT_EQ(panelOf(*w)->get_y(), c.m);
    EXPECT_EQ(panelOf(*w)->get_width(), c.w);
    EXPECT_EQ(panelOf(*w)->get_height(), c.h);
    // A zero in the table means that the title's x is not checked for that view.
    if (c.nameX) {
      EXPECT_EQ(w->titleLabel->get_x(), c.nameX);
    }
    EXPECT_EQ(w->titleLabel->get_y(), c.nameY);
    EXPECT_EQ(w->titleLabel->get_text(), AchievementWindow::DEFAULT_NAME);
    EXPECT_EQ(w->infoLabel->get_y(), c.infoY);
    EXPECT_EQ(w->infoLabel->get_height(), c.infoH);
    EXPECT_EQ(w->icon->get_width(), c.iconSide);
    EXPECT_EQ(w->icon->get_height(), c.iconSide);
    EXPECT_EQ(w->icon->get_x(), c.m);
    ASSERT_NE(w->loginBtn, nullptr);  // nobody is signed in
    w->hide();
  }
}

TEST_F(AchievementWindowTest, ClaimButtonSitsAcrossThePanelsFoot) {
  auto w = window();
  w->show();
  ASSERT_NE(w->loginBtn, nullptr);
  EXPECT_EQ(w->loginBtn->bgWidth, 160);
  EXPECT_EQ(w->loginBtn->bgHeight, 30);
  // The button is centred on the panel: 6 + (266 − 160) / 2 = 59. Its middle lies on the panel's
  // bottom edge at 6 + 64 = 70, so its top is 70 − 30 / 2 = 55.
  EXPECT_EQ(w->loginBtn->get_x(), 59);
  EXPECT_EQ(w->loginBtn->get_y(), 55);
  EXPECT_EQ(w->infoLabel->get_x(), 74);
  EXPECT_EQ(w->infoLabel->get_width(), 192);
  EXPECT_EQ(w->titleLabel->get_width(), 192);
  EXPECT_EQ(w->titleLabel->get_height(), 15);
  // An explicit position replaces the margin, and calling show() on a window that is already open
  // is enough to apply it.
  w->xPos = 100;
  w->yPos = 40;
  w->show();
  EXPECT_EQ(w->get_x(), 100);
  EXPECT_EQ(w->get_y(), 40);
}

TEST_F(AchievementWindowTest, SignedInGrantShowsFadesAndHidesAfterItsTime) {
  // Setting the id is enough to count as signed in. The panel then has no claim button, and its
  // display timer is free to close it.
  model::User::id = 9;
  auto w = window();
  TraceCapture trace;
  w->granted(record(7, "Gold"));
  EXPECT_TRUE(w->get_isOpen());
  EXPECT_TRUE(onLayer(w));
  EXPECT_EQ(w->loginBtn, nullptr);
  EXPECT_EQ(w->titleLabel->get_text(), "Gold");
  EXPECT_EQ(w->infoLabel->get_text(), "Gold info");
  EXPECT_EQ(w->pendingId, 0);  // signed in: nothing to claim
  // The waits add up from the grant: faded in at 600 ms, still open at 5900, fading from 6000,
  // partly transparent at 6900 and gone at 7800.
  wait(600);
  EXPECT_DOUBLE_EQ(w->get_alpha(), 1.0);

  // A second grant while shown changes nothing.
  w->granted(record(8, "Silver"));
  EXPECT_TRUE(trace.contains("WARN: Achievement already displaying!"));
  EXPECT_EQ(w->titleLabel->get_text(), "Gold");

  wait(5300);
  EXPECT_TRUE(w->get_isOpen());
  wait(200);  // 6000 ms after the grant: the fade-out starts
  wait(800);
  EXPECT_TRUE(w->get_isOpen());
  EXPECT_LT(w->get_alpha(), 1.0);
  wait(900);
  EXPECT_FALSE(w->get_isOpen());
  EXPECT_FALSE(onLayer(w));
}

TEST_F(AchievementWindowTest, AClaimButtonFromAnEarlierDrawDoesNotHoldALaterGrantOpen) {
  auto w = window();
  w->show();  // drawn while nobody was signed in: it has a claim button
  ASSERT_NE(w->loginBtn, nullptr);
  w->hide();
  model::User::id = 9;  // signed in elsewhere since
  // The grant has to draw the panel again for the current user. If the button of the earlier draw
  // stayed, it would hold the panel open past its time.
  w->granted(record(7, "Gold"));
  EXPECT_EQ(w->loginBtn, nullptr);
  // 6000 ms on display, then 1700 ms, enough for the fade-out to finish and hide the window.
  wait(6000 + 1700);
  EXPECT_FALSE(w->get_isOpen());
}

TEST_F(AchievementWindowTest, ClaimingSignsInThenGrantsAndFadesOut) {
  // The server keeps its requests across both passes, so the count of earlier grants is needed to
  // recognise the new one.
  std::size_t grantsSoFar = 0;
  for (int status : {200, 500}) {
    SCOPED_TRACE(status);
    grantStatus = status;
    // The first pass ends signed in as user 42. Without the reset the second panel would have no
    // claim button to click.
    model::User::resetStatics();
    auto w = window();
    w->granted(record(7, "Gold"));
    EXPECT_EQ(w->pendingId, 7);
    wait(7000);
    EXPECT_TRUE(w->get_isOpen());  // the claim button holds it open

    TraceCapture trace;
    w->loginBtn->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
    ASSERT_NE(w->loginWindow, nullptr);
    auto login = w->loginWindow;
    EXPECT_TRUE(onLayer(login));
    EXPECT_EQ(login->intent, ui::hud::LoginIntent::CollectAchievement);
    login->login();
    // The request count rises when the grant reaches the server, but the result is traced only
    // once the reply is handled. Waiting for the client to be released as well covers both.
    ASSERT_TRUE(nettest::pumpUntil([&] { return server.count(grantPath()) > static_cast<int>(grantsSoFar) && !w->grantClient; }));
    EXPECT_EQ(w->loginWindow, nullptr);
    EXPECT_FALSE(w->loginBtn->get_visible());

    std::vector<nettest::Request> grants;
    // The log-in request is recorded on the same server, so the grants are picked out by path. The
    // count must then grow by exactly one in each pass: 1, then 2.
    for (const auto& r : server.requests())
      if (r.path == grantPath()) grants.push_back(r);
    ASSERT_EQ(grants.size(), ++grantsSoFar);
    EXPECT_EQ(grants.back().method, "POST");
    const platform::net::URLVariables form(grants.back().body);
    EXPECT_EQ(form.get("x"), "7");
    // The second field is the Base64 form of user id and achievement id joined by a dash. The 42
    // comes from the log-in reply, so the grant must be built after the sign-in has been stored.
    EXPECT_EQ(form.get("z"), platform::system::base64Encode(std::string_view("42-7")));
    EXPECT_EQ(form.get("z"), "NDItNw==");
    EXPECT_TRUE(trace.contains(status == 200 ? "achievement granted OK" : "ERROR! achievement grant pending failed."));
    // The authentication token from the log-in reply must not end up in the trace output.
    EXPECT_FALSE(trace.contains("t0k"));
    // A failed grant fades the panel out just as a successful one does, so neither outcome leaves
    // it on screen.
    wait(1700);
    EXPECT_FALSE(w->get_isOpen());
  }
}

TEST_F(AchievementWindowTest, CancellingTheLogInFadesOutAndHidingClosesAnOpenLogIn) {
  auto w = window();
  w->granted(record(7, "Gold"));
  // The handlers are called directly, which leaves out the buttons and the network. The temporary
  // event lives until the end of the statement, long enough for the call.
  w->loginClick(*std::make_shared<platform::events::Event>("click"));
  w->loginWindow->cancelClick(*std::make_shared<platform::events::Event>("click"));
  EXPECT_EQ(w->loginWindow, nullptr);
  wait(1700);
  EXPECT_FALSE(w->get_isOpen());

  auto again = window();
  again->granted(record(7, "Gold"));
  again->loginClick(*std::make_shared<platform::events::Event>("click"));
  // This reference keeps the log-in window available for the layer check, whatever hide() does
  // with the panel's own pointer.
  auto login = again->loginWindow;
  again->hide();
  EXPECT_FALSE(onLayer(login));
  EXPECT_FALSE(onLayer(again));
}

TEST_F(AchievementWindowTest, AnIconBeforeTheFirstDrawWaitsForItAndALaterOneReplacesTheShownImage) {
  // Pictures come from the local server as the game's asset base.
  root.text(util::Config::CONFIG_ASSET, "<config><servicesURL>" + server.url("/api") + "</servicesURL><assetURL>" +
                                            server.url("") + "</assetURL><platform>desktop</platform></config>");
  root.install();
  // The configuration is loaded again after the new root is installed, so picture addresses now
  // resolve against the local server.
  std::make_shared<util::Config>()->load();
  auto serveIcon = [this](const std::string& url, std::uint32_t argb) {
    platform::display::BitmapData picture(8, 8, true, argb);
    const std::string png = platform::system::toString(picture.encode(platform::geom::Rectangle(0, 0, 8, 8)));
    // The icon path can carry a "?v=" suffix with the running time. The route is registered on the
    // part before the question mark, so it matches whatever the time is.
    server.route(url.substr(0, url.find('?')),
                 [png](const nettest::Request&) { return nettest::Response{200, png, {}, false}; });
  };
  serveIcon(Achievement::ICON_DEFAULT_URL, 0xFFFF0000);
  serveIcon(Achievement::achievementIconPath(5), 0xFF0000FF);
  model::User::id = 9;
  auto w = window();
  TraceCapture trace;
  // With no bitmap to fill yet, the loaded picture is kept in iconData and used by the first draw.
  // The 8 × 8 image is then scaled to the icon's 64.
  w->loadIcon();
  ASSERT_TRUE(nettest::pumpUntil([&] { return w->iconData != nullptr; }));
  EXPECT_TRUE(trace.contains("Achievement icon loaded, but no button yet..."));
  w->show();
  ASSERT_NE(w->icon, nullptr);
  EXPECT_EQ(w->icon->get_bitmapData()->getPixel32(4, 4), 0xFFFF0000u);
  EXPECT_EQ(w->icon->get_width(), 64);

  Achievement::achievements = {record(5, "Own", true)};
  w->iconURL = Achievement::achievementIconPath(5);
  w->loadIcon();
  ASSERT_TRUE(nettest::pumpUntil([&] { return trace.contains("replace bitmap data"); }));
  EXPECT_EQ(w->icon->get_bitmapData()->getPixel32(4, 4), 0xFF0000FFu);  // at once, without a draw

  // The server has no route for this address. The failure is traced and the picture already shown
  // is left in place.
  w->iconURL = "/assets/icons/achievements/missing.png";
  w->loadIcon();
  ASSERT_TRUE(nettest::pumpUntil([&] { return trace.contains("Error! icon bitmapdata failed to load."); }));
  EXPECT_EQ(w->icon->get_bitmapData()->getPixel32(4, 4), 0xFF0000FFu);  // the last good image stays
}

TEST_F(AchievementWindowTest, PreviewTakesTheLastRecordOfTheIdOrThePlaceholders) {
  // Id 3 occurs twice. The later record wins, and because it has its own icon the address ends in
  // the achievement's file instead of the default.
  Achievement::achievements = {record(3, "First"), record(4, "Other"), record(3, "Second", true)};
  auto w = window();
  TraceCapture trace;
  w->set_aid(3);
  EXPECT_EQ(w->titleText, "Second");
  EXPECT_NE(w->iconURL.find("a3.png"), std::string::npos) << w->iconURL;
  // An unknown id resets texts and icon to the placeholders, so nothing of the record previewed
  // before stays visible.
  w->set_aid(99);
  EXPECT_EQ(w->titleText, AchievementWindow::DEFAULT_NAME);
  EXPECT_EQ(w->infoText, AchievementWindow::DEFAULT_INFO);
  EXPECT_EQ(w->iconURL, Achievement::ICON_DEFAULT_URL);
  EXPECT_TRUE(trace.contains("no achievement data loaded for id:99"));
}

TEST_F(AchievementWindowTest, IconPathCarriesTheRunningTimeOnlyOutsideAPackage) {
  world->authorId = 48213;
  world->id = 5318807;
  RunState::bundled = true;
  const std::string packaged = Achievement::achievementIconPath(12);
  EXPECT_EQ(packaged, model::User::assetPath(48213, 5318807) + "a12.png");
  RunState::bundled = false;
  // rfind() with position 0 tests for a prefix: the path must start with the packaged path
  // followed by "?v=". The time after it changes, so it is not compared.
  EXPECT_EQ(Achievement::achievementIconPath(12).rfind(packaged + "?v=", 0), 0u);
}

}  // namespace achievement_window_test
