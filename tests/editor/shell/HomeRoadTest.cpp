// The editor's home road on a real local service: the token check, the sign-in and registration forms and what
// they post and store, the games pages built from their replies (and from replies of every wrong shape), the
// delete of one of the user's own games, and the carousel's glide.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/events/BuilderEvent.hpp"
#include "editor/edits/ShellEdits.hpp"
#include "editor/shell/AuthScreen.hpp"
#include "editor/shell/HomeScreen.hpp"
#include "editor/shell/LoginWindow.hpp"
#include "editor/shell/playgames/GameButton.hpp"
#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "editor/shell/playgames/PlayGamesPage.hpp"
#include "editor/shell/playgames/PlayGamesScreen.hpp"
#include "base/Config.hpp"
#include "game/World.hpp"
#include "platform/display/Stage.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/HBox.hpp"

namespace home_road_test {

using platform::events::Event;
using platform::system::TraceCapture;
using ui::playgames::PlayGamesPage;

// Runs the editor's home screens against a local HTTP server, so a test covers the whole way from
// a widget call through the request to the parsed reply. A test queues replies with answer(),
// builds a screen or page, and waits with until() for a visible effect of the reply. It then
// checks the widgets and, through to(), what the server received. Screen sizes, the user's id and
// similar state are static, so a test sets those it depends on before it builds anything.
class HomeRoadTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    RunState::overlay = nullptr;  // alerts are traced in place of shown
    // The list is searched when a request arrives, so a reply may be queued long after set-up. A
    // path with no queued reply gets an empty 404, which the delete test uses as its failing
    // service.
    http.fallback([this](const nettest::Request& r) {
      for (const auto& [path, response] : answers)
        if (r.path == "/api/" + path) return response;
      return nettest::Response{404, "", {}, false};
    });
    configure(http.url("/api"));
  }
  // Appends, and the search takes the first match: a second reply for the same path is not reached
  // while the first is in the list. Tests that loop over replies therefore clear the list first.
  void answer(const std::string& path, const std::string& body, int status = 200) {
    answers.emplace_back(path, nettest::Response{status, body, {}, false});
  }
  // Compares the path without its query, so query checks read the target of the returned requests.
  // The copies keep the order of arrival and include those of earlier loop passes.
  std::vector<nettest::Request> to(const std::string& path) const {
    std::vector<nettest::Request> out;
    for (const auto& r : http.requests())
      if (r.path == "/api/" + path) out.push_back(r);
    return out;
  }
  // Replies take effect while this pumps, so a check placed right after a call and before until()
  // sees the state with the request still under way.
  bool until(const std::function<bool()>& done) { return nettest::pumpUntil(done); }

  // Declared before the server and so destroyed after it: the server's fallback reads this list.
  std::vector<std::pair<std::string, nettest::Response>> answers;
  nettest::TestServer http;
};

// --- sign-in and registration -----------------------------------------------------------------------------

TEST_F(HomeRoadTest, SignInPostsTheFormAndStoresTheUserWithoutLoggingOrStoringThePassword) {
  // The reply holds just the two values a sign-in needs, a positive whole id and a token in text
  // form.
  answer("users/sign_in.json", R"({"user":{"id":48213,"authentication_token":"tok-9q"}})");
  auto screen = AuthScreen::create();
  int logins = 0;
  screen->addEventListener(AuthScreen::LOGIN, platform::events::Listener([&](Event&) { ++logins; }));
  screen->loginEmail->set_text("a@b.c");
  screen->loginPass->set_text("s3cret!");
  // Capturing starts before login(), so the traces of both the request and the reply are searched
  // for secrets below.
  TraceCapture cap;
  screen->login();
  // The button is off from the click until the reply, which keeps a second click from posting the
  // form again.
  EXPECT_FALSE(screen->loginSubmit->get_enabled());
  ASSERT_TRUE(until([&] { return logins > 0; }));
  const auto posts = to("users/sign_in.json");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  // The body is form-encoded: the brackets of user[email] become %5B and %5D and the @ becomes
  // %40, while the exclamation mark stays as it is.
  EXPECT_EQ(posts[0].body, "user%5Bemail%5D=a%40b.c&user%5Bpassword%5D=s3cret!");
  EXPECT_EQ(model::User::id, 48213);
  EXPECT_EQ(game::World::get_instance()->user->authToken, "tok-9q");
  EXPECT_EQ(logins, 1);
  for (const auto& line : cap.messages()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("tok-9q"), std::string::npos) << line;
    EXPECT_EQ(line.find("authentication_token"), std::string::npos) << line;  // the reply is not traced, even masked
  }
  // The e-mail may be remembered; the password never reaches the store.
  EXPECT_TRUE(cap.contains("write setting:email"));
  EXPECT_FALSE(cap.contains("write setting:pass"));
}

// Each reply breaks one condition: no user object, a missing id or token, an id that is text,
// negative or too large for a whole number, a token that is not text, a body that is no object or
// no JSON, and a refused status. A reply with status 200 is thus not enough to sign in.
TEST_F(HomeRoadTest, SignInRepliesWithoutTheUsersIdAndTokenFail) {
  for (const auto& [reply, status] : std::vector<std::pair<std::string, int>>{
           {"{}", 200},
           {R"({"user":"x"})", 200},
           {R"({"user":{"authentication_token":"t"}})", 200},
           {R"({"user":{"id":5}})", 200},
           {R"({"user":{"id":"5","authentication_token":"t"}})", 200},
           {R"({"user":{"id":-5,"authentication_token":"t"}})", 200},
           {R"({"user":{"id":1e99,"authentication_token":"t"}})", 200},
           {R"({"user":{"id":5,"authentication_token":7}})", 200},
           {"[1,2]", 200},
           {"not json", 200},
           {R"({"error":"bad"})", 401}}) {
    SCOPED_TRACE(reply);
    answers.clear();
    answer("users/sign_in.json", reply, status);
    // The id is static and may still hold a user from an earlier test; from 0, the last check
    // shows that the failed reply stored nothing.
    model::User::id = 0;
    auto screen = AuthScreen::create();
    int logins = 0;
    screen->addEventListener(AuthScreen::LOGIN, platform::events::Listener([&](Event&) { ++logins; }));
    screen->login();
    // No login event comes on failure, so the button coming back on marks the end of the request.
    ASSERT_TRUE(until([&] { return screen->loginSubmit->get_enabled(); }));
    EXPECT_EQ(screen->loginError->get_text(), "Login attempt failed.");
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(model::User::id, 0);
  }
}

TEST_F(HomeRoadTest, RegistrationChecksThePasswordsPostsFourFieldsAndSignsIn) {
  auto screen = AuthScreen::create();
  // Untouched placeholders differ: nothing is sent.
  screen->register_();
  EXPECT_EQ(screen->regError->get_text(), "Passwords do not match");
  EXPECT_TRUE(screen->regSubmit->get_enabled());

  // A click on a password field that holds something else only masks it.
  screen->regPass->set_text("pw");
  // A click clears a password field only while it holds its placeholder. This one holds "pw" and
  // keeps it, while the untouched confirmation field below is emptied.
  screen->regPass->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_EQ(screen->regPass->get_text(), "pw");
  EXPECT_TRUE(screen->regPass->get_password());
  screen->regConfirm->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_EQ(screen->regConfirm->get_text(), "");
  screen->regConfirm->set_text("pw");

  // This reply carries an id but no token, so registration alone cannot sign the user in: a second
  // request to the sign-in path has to follow, and the login event comes after that one.
  answer("users.json", R"({"user":{"id":7}})");
  answer("users/sign_in.json", R"({"user":{"id":7,"authentication_token":"t7"}})");
  int logins = 0;
  screen->addEventListener(AuthScreen::LOGIN, platform::events::Listener([&](Event&) { ++logins; }));
  screen->register_();
  ASSERT_TRUE(until([&] { return logins > 0; }));
  ASSERT_EQ(to("users.json").size(), 1u);
  // The name and e-mail were never typed in, so their placeholders go out as values. The sign-in
  // that follows reuses the same e-mail and password.
  EXPECT_EQ(to("users.json")[0].body,
            "user%5Busername%5D=username&user%5Bemail%5D=email&user%5Bpassword%5D=pw&user%5Bpassword_confirm%5D=pw");
  ASSERT_EQ(to("users/sign_in.json").size(), 1u);
  EXPECT_EQ(to("users/sign_in.json")[0].body, "user%5Bemail%5D=email&user%5Bpassword%5D=pw");
}

// A message is the field's name, a space and its text. With two fields the last one wins, and of
// its list the first entry: "username is short", not "username x". Errors that are no object, or a
// body that is no JSON, give the general text. The long case is cut at 120 characters, "e " and
// 118 letters, before the three dots.
TEST_F(HomeRoadTest, RegistrationRefusalShowsTheLastFieldsFirstMessage) {
  for (const auto& [body, shown] : std::vector<std::pair<std::string, std::string>>{
           {R"({"errors":{"email":["is taken"],"username":["is short","x"]}})", "username is short"},
           {R"({"errors":[1]})", "Register attempt failed."},
           {R"({"errors":{"name":"plain"}})", "name plain"},
           {"oops", "Register attempt failed."},
           {R"({"errors":{"e":[")" + std::string(100000, 'w') + R"("]}})", "e " + std::string(118, 'w') + "..."}}) {
    SCOPED_TRACE(shown);
    answers.clear();
    answer("users.json", body, 422);
    auto screen = AuthScreen::create();
    // Matches the placeholder left in the first password field; without it the form would stop at
    // the mismatch and send nothing.
    screen->regConfirm->set_text("password");
    screen->register_();
    ASSERT_TRUE(until([&] { return screen->regSubmit->get_enabled(); }));
    EXPECT_EQ(screen->regError->get_text(), shown);
  }
}

TEST_F(HomeRoadTest, TheBareLoginWindowIsTwoHundredSquareAndMasksThePassword) {
  // Only a position is passed, so the size checked below is the window's own. It is built without
  // a parent.
  auto window = ui::LoginWindow::create(nullptr, 10, 20);
  EXPECT_EQ(window->get_title(), "Configuration");
  EXPECT_EQ(window->get_width(), 200);
  EXPECT_EQ(window->get_height(), 200);
  EXPECT_TRUE(window->pass->get_password());
  EXPECT_EQ(window->submit->get_label(), "Log In");
  TraceCapture cap;
  window->submit->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_TRUE(http.requests().empty());
}

// --- the home screen --------------------------------------------------------------------------------------

TEST_F(HomeRoadTest, OnlyAPositiveWholeIdFromTheTokenCheckShowsTheMenu) {
  // Of these replies only the bare number 17 counts as signed in. The same digits in quotes do
  // not, nor do zero, a negative number, one too large for a whole id, an object or a failed
  // request: all lead to the sign-in screen.
  for (const auto& [reply, status, state] : std::vector<std::tuple<std::string, int, std::string>>{
           {"17", 200, "menu"}, {"0", 200, "auth"}, {"-5", 200, "auth"}, {"1e99", 200, "auth"},
           {"\"17\"", 200, "auth"}, {"\"x\"", 200, "auth"}, {"{}", 200, "auth"}, {"", 500, "auth"}}) {
    SCOPED_TRACE(reply);
    answers.clear();
    answer("users/get_id", reply, status);
    auto home = HomeScreen::create();
    // The home screen holds this client while the check is under way, so its release means that
    // the answer has been handled.
    ASSERT_TRUE(until([&] { return !home->checkLoginClient; }));
    EXPECT_EQ(home->state, state);
    // The server keeps the requests of earlier passes, hence the last one. With nobody signed in
    // the token is sent as the word null.
    EXPECT_EQ(to("users/get_id").back().target, "/api/users/get_id?auth_token=null");
    // Without the icons the row is still built, its buttons without pictures; a sign-in screen, when shown,
    // is twice its size.
    ASSERT_TRUE(until([&] { return home->hBox != nullptr; }));
    // The row is built with its three buttons in both states; only its visibility tells them
    // apart.
    EXPECT_EQ(home->hBox->get_numChildren(), 3);
    EXPECT_EQ(home->hBox->get_visible(), state == "menu");
    if (state == "auth") {
      ASSERT_TRUE(home->authScreen);
      EXPECT_TRUE(home->authScreen->get_visible());
      EXPECT_EQ(home->authScreen->get_scaleX(), 2);
    }
  }
}

// Packaged icons come before the check's answer, and the form's widgets take their sizes in the next redraw: the
// sign-in screen is centred on the row all the same, at the size it shows.
TEST_F(HomeRoadTest, TheSignInScreenIsCentredOnTheRowAtTheSizeItShows) {
  answer("users/get_id", "0");
  auto home = HomeScreen::create();
  // Called by hand before anything is pumped, so the row exists before the answer that creates the
  // sign-in screen. The opposite order must end in the same layout.
  home->addButtons();
  ASSERT_FALSE(home->authScreen);
  ASSERT_TRUE(until([&] { return home->authScreen != nullptr; }));
  // Widgets measure themselves in their redraw; running the pending ones here gives the checks
  // below final sizes.
  com::corvix::components::Component::drawAll();
  const auto& auth = *home->authScreen;
  EXPECT_EQ(auth.get_scaleX(), 2);
  // The width already includes the scale of 2. With a row of 600 and a form shown 401 wide, 199 /
  // 2 = 99.5 is cut to 99, so the form stays on whole pixels.
  EXPECT_EQ(auth.get_x(), std::trunc((home->hBox->get_width() - auth.get_width()) / 2.0));
  EXPECT_EQ(auth.get_y(), std::trunc((home->hBox->get_height() - auth.get_height()) / 2.0));
}

// A label or field that takes its size after the screen was placed (its font arrived late on a slow machine)
// has the row and the form centred again by the next frame.
TEST_F(HomeRoadTest, TheScreenIsCentredAgainWhenTheRowOrTheFormTakesAnotherSize) {
  answer("users/get_id", "0");
  auto stage = platform::display::Stage::create(1280, 720);
  auto home = HomeScreen::create();
  // The screen must be on the stage, since the stage's frame is what centres it again.
  stage->addChild(home);
  home->addButtons();
  ASSERT_TRUE(until([&] { return home->authScreen != nullptr; }));
  com::corvix::components::Component::drawAll();
  stage->onEnterFrame();
  // The home screen is centred by its row and then moved 24 to the left: with a WIDTH of 1280 and
  // a row of 600, x is 340 - 24 = 316. The form's place is measured from the row, so a new row
  // width moves both.
  const auto centred = [&] {
    const auto& auth = *home->authScreen;
    return home->get_x() == std::trunc((RunState::WIDTH - home->hBox->get_width()) / 2.0) - 24 &&
           auth.get_x() == std::trunc((home->hBox->get_width() - auth.get_width()) / 2.0) &&
           auth.get_y() == std::trunc((home->hBox->get_height() - auth.get_height()) / 2.0);
  };
  ASSERT_TRUE(centred());
  home->newBtn->set_width(home->newBtn->get_width() + 60);
  // Lays the row out at once, so its width has changed while the positions are still the old ones.
  // A row 60 wider needs the screen about 30 further left, and that comes with the next frame.
  home->hBox->draw();
  ASSERT_FALSE(centred()) << "the row kept its width";
  stage->onEnterFrame();
  EXPECT_TRUE(centred()) << "the row's new width";
  home->authScreen->loginEmail->set_width(400);
  stage->onEnterFrame();
  EXPECT_TRUE(centred()) << "the form's new width";
  stage->removeChild(home);
}

TEST_F(HomeRoadTest, LeavingTheHomeScreenHidesTheTipOfItsButtons) {
  // The tip follows the pointer over the row while it is off the overlay; shown over the game it would name a
  // button that is gone.
  auto stage = platform::display::Stage::create(1280, 720);
  auto home = HomeScreen::create();
  stage->addChild(home);
  // The tip is one shared object, shown here by hand as if the pointer were over a button. It has
  // to be hidden by the removal itself, since no frame runs before the check.
  ui::ToolTip::get_tip()->set_visible(true);
  stage->removeChild(home);
  EXPECT_FALSE(ui::ToolTip::get_tip()->get_visible());
}

TEST_F(HomeRoadTest, ASignInFadesTheRowInOverTwoSeconds) {
  answer("users/get_id", "0");
  answer("users/sign_in.json", R"({"user":{"id":3,"authentication_token":"t"}})");
  auto home = HomeScreen::create();
  // The sign-in screen and the row are made at different moments, so both are awaited before the
  // form is used.
  ASSERT_TRUE(until([&] { return home->authScreen && home->hBox; }));
  home->authScreen->login();
  ASSERT_TRUE(until([&] { return home->state == HomeScreen::STATE_MENU; }));
  EXPECT_FALSE(home->authScreen->get_visible());
  EXPECT_TRUE(home->hBox->get_visible());
  EXPECT_EQ(home->hBox->get_alpha(), 0);
  // The fade has already begun when this time is read, so start + 2100 is past its two seconds
  // whatever the delay. Times are handed to the tweens, so the test does not wait for them.
  const double start = platform::system::Clock::now();
  platform::tween::Tween::update(start + 1000);
  // Wide bounds: they show that the fade is under way at about half time without fixing its curve.
  EXPECT_GT(home->hBox->get_alpha(), 0.2);
  EXPECT_LT(home->hBox->get_alpha(), 1);
  platform::tween::Tween::update(start + 2100);
  EXPECT_EQ(home->hBox->get_alpha(), 1);
}

// --- games pages ------------------------------------------------------------------------------------------

TEST_F(HomeRoadTest, APageAsksFromItsOffsetAndBuildsARowOfNinePerLine) {
  // Set before the page is made, because the sizes follow from it: a thumbnail of 384 with a
  // padding of 128 above and below fills the 640.
  RunState::HEIGHT = 640;
  std::string list = "[";
  for (int i = 1; i <= 10; ++i) list += std::string(i > 1 ? "," : "") + R"({"game":{"id":)" + std::to_string(i) + "}}";
  answer("game/play_games", list + "]");
  auto page = PlayGamesPage::create(1, true);
  ASSERT_TRUE(until([&] { return page->get_count() == 10; }));
  // The request counts in games, not pages: page 1 starts after nine games and asks from 9. The
  // "mine" part is sent only for the user's own games, and only those get delete buttons.
  EXPECT_EQ(to("game/play_games")[0].target, "/api/game/play_games?game[mine]=true&game[page]=9&auth_token=null");
  EXPECT_EQ(page->padding, 128);
  EXPECT_EQ(page->thumbsize, 384);
  EXPECT_EQ(PlayGamesPage::calcWidth, 9 * 512);
  // The tenth game opens the second line: x is back at the padding, and y is 128 for the first
  // line plus one step of 384 + 128, which makes 640.
  EXPECT_EQ(page->buttons[9]->get_x(), 128);
  EXPECT_EQ(page->buttons[9]->get_y(), 2 * 128 + 384);
  EXPECT_EQ(page->deleteBtns.size(), 10u);
  auto everyone = PlayGamesPage::create(0);
  ASSERT_TRUE(until([&] { return everyone->get_count() == 10; }));
  EXPECT_EQ(to("game/play_games")[1].target, "/api/game/play_games?game[page]=0&auth_token=null");
  EXPECT_TRUE(everyone->deleteBtns.empty());
}

// A reply that is no list builds nothing, and inside a list each bad entry is passed over on its
// own. An id must be a whole number above zero, so "x", 1.5, 0 and -3 are refused. A very long
// name does not stop a game from being built, and a list of 1000 is cut at MAX_GAMES.
TEST_F(HomeRoadTest, RepliesOfTheWrongShapeBuildOnlyTheGamesWithAWholeId) {
  const std::string longName(100000, 'n');
  std::string manyGames = "[";
  for (int i = 1; i <= 1000; ++i) manyGames += std::string(i > 1 ? "," : "") + R"({"game":{"id":)" + std::to_string(i) + "}}";
  manyGames += "]";
  for (const auto& [reply, built] : std::vector<std::pair<std::string, int>>{
           {"{}", 0},
           {R"({"game":{"id":1}})", 0},
           {"17", 0},
           {R"([1,"x",null,{"nogame":1},{"game":"x"}])", 0},
           {R"([{"game":{"id":"x"}},{"game":{"id":1.5}},{"game":{"id":0}},{"game":{"id":-3}},{"game":{}}])", 0},
           {R"([{"game":{"id":4,"name":")" + longName + R"(","has_screenshot":true}},{"game":{"id":5}}])", 2},
           {manyGames, static_cast<int>(PlayGamesPage::MAX_GAMES)}}) {
    SCOPED_TRACE(reply.substr(0, 80));
    answers.clear();
    answer("game/play_games", reply);
    TraceCapture cap;
    auto page = PlayGamesPage::create(0);
    // Most of these replies leave the count at 0, where it started, so the count cannot show that
    // the reply has arrived; the trace of the handler can.
    ASSERT_TRUE(until([&] { return cap.contains("RESTClient.responseHandler"); }));
    EXPECT_EQ(page->get_count(), built);
    // A refused reply must leave an error in the trace. The empty object is left out of that
    // check, though it builds no game either.
    if (built == 0 && reply != "{}") {
      EXPECT_TRUE(cap.contains("ERROR - "));
    }
  }
}

TEST_F(HomeRoadTest, AScreenshotThatDoesNotDecodeLeavesTheButtonWithItsLabel) {
  // Pictures are fetched from the asset address, here the server's root. The fallback answers only
  // under /api/, so the screenshot gets a route of its own below.
  root.text(util::Config::CONFIG_ASSET, "<config><servicesURL>" + http.url("/api") + "</servicesURL><assetURL>" +
                                            http.url("") + "</assetURL><platform>desktop</platform></config>");
  root.install();
  std::make_shared<util::Config>()->load();
  model::User::assetRoot = "assets";  // as start-up sets it
  answer("game/play_games", R"([{"game":{"id":61,"name":"Shot","username":"u","has_screenshot":true}}])");
  http.route("/assets/users/10/user_0/game_61/screenshot.png",
             [](const nettest::Request&) { return nettest::Response{200, "not a picture", {}, false}; });
  TraceCapture cap;
  auto page = PlayGamesPage::create(0);
  // The picture arrives with status 200 and fails only when it is decoded, well after the button
  // was built; the trace is the sign that this happened.
  ASSERT_TRUE(until([&] { return cap.contains("the screenshot of game 61 did not load"); }));
  ASSERT_EQ(page->get_count(), 1);
  EXPECT_EQ(http.count("/assets/users/10/user_0/game_61/screenshot.png"), 1);
  const auto label = std::dynamic_pointer_cast<com::corvix::components::Label>(page->buttons[0]->getChildAt(1));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->get_text(), "Shot by u");
}

TEST_F(HomeRoadTest, AConfirmedDeleteSlidesTheLaterGamesAndAFailedOneIsTold) {
  // No reply is queued for the delete itself, so it gets the 404 and fails.
  answer("game/play_games", R"([{"game":{"id":1}},{"game":{"id":2}},{"game":{"id":3}}])");
  auto page = PlayGamesPage::create(0, true);
  ASSERT_TRUE(until([&] { return page->get_count() == 3; }));
  // Taken before the delete, as the slide changes it. The third game must end exactly one step, a
  // thumbnail and its padding, further left.
  const double x2 = page->buttons[2]->get_x();
  // The argument is the game's id, not its place in the list: confirming 1 takes away the first
  // button.
  page->confirm(2);
  ASSERT_TRUE(page->confirmWin);
  page->confirm(1);  // another game's bar replaces the first
  page->deleteConfirmed();
  EXPECT_FALSE(page->confirmWin);
  EXPECT_FALSE(page->buttons[0]->get_parent());
  // The button leaves the display but stays in the list, so the count and the places of the later
  // buttons do not shift. All this happens before the service has answered.
  EXPECT_EQ(page->get_count(), 3);
  const double start = platform::system::Clock::now();
  platform::tween::Tween::update(start + 1100);
  EXPECT_EQ(page->buttons[2]->get_x(), x2 - (page->thumbsize + page->padding));
  // The service fails the delete: the connection alert tells it, and the request is let go.
  TraceCapture cap;
  ASSERT_TRUE(until([&] { return edits::pendingGameDeletes() == 0; }));
  EXPECT_EQ(to("game/delete")[0].target, "/api/game/delete?game[id]=1&auth_token=null");
  EXPECT_TRUE(cap.contains("connection alert without an overlay: Unable to delete the game"));
}

TEST_F(HomeRoadTest, EachDeleteReplyLetsItsOwnRequestGo) {
  answer("game/delete", "{}");
  // Both requests are open before any reply is handled, so the count of 2 shows that the second
  // does not take the place of the first. The server's own count then shows that both were really
  // sent.
  edits::deleteGame(1, nullptr);
  edits::deleteGame(2, nullptr);
  EXPECT_EQ(edits::pendingGameDeletes(), 2u);
  ASSERT_TRUE(until([&] { return edits::pendingGameDeletes() == 0; }));
  EXPECT_EQ(to("game/delete").size(), 2u);
}

// --- the carousel -----------------------------------------------------------------------------------------

TEST_F(HomeRoadTest, TheCarouselGlidesWithFrictionAndStopsAtEitherEnd) {
  RunState::WIDTH = 960;
  RunState::HEIGHT = 640;
  answer("game/play_games", R"([{"game":{"id":1}},{"game":{"id":2}},{"game":{"id":3}}])");
  auto carousel = ui::playgames::PlayGamesScreen::create(false);
  // Three games still take the width of a full page: nine columns of 512 and one padding of 128,
  // 4736 in all.
  ASSERT_TRUE(until([&] { return carousel->get_loadedWidth() == 512 * 9 + 128; }));
  EXPECT_EQ(carousel->get_x(), -60);
  // The furthest left the strip may go, with its right edge on the screen's: 960 - 4736 = -3776.
  const double minX = 960 - carousel->get_loadedWidth();
  // A throw left glides, slowing by 0.95 a frame, and stops at the right end.
  carousel->velocity = -100;
  carousel->tick();
  // The move comes before the slowing: the whole 100 is applied, -60 to -160, and only then does
  // the speed drop to 95.
  EXPECT_EQ(carousel->get_x(), -160);
  EXPECT_DOUBLE_EQ(carousel->velocity, -95);
  // Slowing by 0.95 a frame, 400 adds up to 400 / 0.05 = 8000, while the end is 3616 away and is
  // reached in about 12 frames. The strip is stopped there with its speed set to 0, which ends the
  // loop; 400 is only a limit for the test.
  carousel->velocity = -400;  // glides some 8,000 pixels: past the end
  for (int i = 0; i < 400 && carousel->velocity != 0; ++i) carousel->tick();
  EXPECT_EQ(carousel->get_x(), minX);
  // A throw right stops at −margin.
  carousel->velocity = 10000;
  carousel->tick();
  EXPECT_EQ(carousel->get_x(), -60);
  EXPECT_EQ(carousel->velocity, 0);
  // A game picked while moving from a drag is ignored; at rest it passes on.
  int picked = 0;
  carousel->addEventListener(ui::playgames::LoadGameEvent::LOAD_GAME, platform::events::Listener([&](Event&) { ++picked; }));
  carousel->loadable = false;
  // The pick is made on the button while the listener sits on the carousel, so the flag is tested
  // on the way up, not in the button's own caller.
  carousel->pages[0]->buttons[0]->loadGame(*std::make_shared<Event>("click"));
  EXPECT_EQ(picked, 0);
  carousel->loadable = true;
  carousel->pages[0]->buttons[0]->loadGame(*std::make_shared<Event>("click"));
  EXPECT_EQ(picked, 1);
}

}  // namespace home_road_test
