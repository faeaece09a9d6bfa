// The in-game log-in window: its layout from the game view, the sign-in and registration forms it posts to a
// local web service, what a reply stores, and that no password or token reaches a trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "hud/LoginWindow.hpp"
#include "model/User.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/Button.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/Component.hpp"

namespace login_window_test {

using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;
using ui::hud::LoginIntent;
using ui::hud::LoginWindow;
using ui::hud::UITheme;
using ui::hud::WindowMode;

// Compared both with the posted form fields and against the captured trace, so one constant covers
// what must be sent and what must stay out of the log.
constexpr const char* kPassword = "hunter2-secret";
// The malformed replies in AReplyWithoutTheUserOrItsFieldsIsAFailedSignIn spell this value out
// literally, so change them along with it; otherwise their check that the token stays out of the
// trace would look for the wrong text.
constexpr const char* kToken = "tok-XYZ-987";

nettest::Response json(int status, std::string body) { return nettest::Response{status, std::move(body), {}, false}; }

class LoginWindowTest : public servertest::WebClientTest {
 protected:
  // The order matters: the routes and base address are in place before any window can post, and
  // the world is fetched before its level and view size are set. The route handlers read
  // signInReply and regStatus when a request arrives, so a test can change either field after
  // set-up and still affect the next reply.
  void SetUp() override {
    WebClientTest::SetUp();
    server.route("/api/users/sign_in.json", [this](const nettest::Request&) { return json(200, signInReply); });
    server.route("/api/users.json", [this](const nettest::Request&) { return json(regStatus, R"({"user":{"id":77}})"); });
    configure(server.url("/api"));
    signIn(std::nullopt);
    world = game::World::get_instance();
    world->set_level(game::Level::create());
    view(512, 288);
  }
  // The user's id and name are static and outlive the fixture. Without the reset, id 42 from a
  // successful sign-in would still be there for a later test that expects an id below 1.
  void TearDown() override { model::User::resetStatics(); }

  void view(int w, int h) {
    world->set_viewWidth(w);
    world->set_viewHeight(h);
  }

  // Builds a window without showing it, so a test can still set the mode or view first. Both
  // closing events are recorded in sent in the order they fire, which lets tests check that
  // exactly one of them came.
  std::shared_ptr<LoginWindow> window(LoginIntent intent = LoginIntent::SubmitScore, std::int32_t score = 1234) {
    auto icon = std::make_shared<platform::display::BitmapData>(64, 64, true, 0);
    auto w = std::make_shared<LoginWindow>(*UITheme::palette("Nordic"), intent, score, icon);
    for (const char* type : {LoginWindow::LOGIN, LoginWindow::CANCEL})
      w->addEventListener(type, Listener([this](Event& e) { sent.push_back(e.get_type()); }));
    return w;
  }
  // True only while the window and its dimming overlay are both on the UI layer; a false result
  // means at least one of them is off it.
  bool onLayer(const std::shared_ptr<LoginWindow>& w) const {
    return world->get_level()->uiLayer->contains(w) && world->get_level()->uiLayer->contains(w->overlay);
  }
  // Dispatches the event straight to the target, so neither the pointer position nor what lies on
  // top of the target plays a part.
  static void click(platform::display::DisplayObject& target) {
    target.dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
  // Call this after show(), once the inputs exist. The user name input is null in log-in mode,
  // hence the check. Setting the text directly sends no focus events, so the placeholder handling
  // is not involved.
  void fillAndSubmit(LoginWindow& w) {
    w.emailInput->set_text("ann@example.com");
    if (w.unameInput) w.unameInput->set_text("ann");
    w.passInput->set_text(kPassword);
    click(*w.submitBtn);
  }
  bool waitForReply(LoginWindow& w, int requests) {
    return nettest::pumpUntil([&] {
      return static_cast<int>(server.requests().size()) >= requests && w.submitBtn->get_enabled() == !w._added;
    });
  }
  // Copies out the POST requests in the order the server lists them, so p[0] and p[1] can be read
  // as the first and second form sent.
  std::vector<nettest::Request> posts() const {
    std::vector<nettest::Request> out;
    for (const auto& r : server.requests())
      if (r.method == "POST") out.push_back(r);
    return out;
  }

  nettest::TestServer server;
  std::shared_ptr<game::World> world;
  std::string signInReply = std::string(R"({"user":{"id":42,"username":"ann","authentication_token":")") + kToken + "\"}}";
  int regStatus = 200;
  std::vector<std::string> sent;
};

TEST_F(LoginWindowTest, LaysItselfOutFromTheGameView) {
  struct Case {
    int viewW, viewH;
    WindowMode mode;
    LoginIntent intent;
    std::int32_t score;
    int W, H, winX, winY;
    std::vector<double> rowYs;  // of the input boxes
    double buttonsY;
  };
  // The window is centred in the view with the half pixel dropped: (512 - 239) / 2 = 136.5 gives
  // winX 136, and (768 - 399) / 2 = 184.5 gives winY 184.
  const Case cases[] = {
      {512, 288, WindowMode::LogIn, LoginIntent::SubmitScore, 1234, 239, 278, 136, 5, {109, 151}, 228},
      {512, 288, WindowMode::Register, LoginIntent::SubmitScore, 123456, 208, 278, 152, 5, {95, 131, 167}, 234},
      {1024, 768, WindowMode::Register, LoginIntent::CollectAchievement, 0, 300, 399, 362, 184, {138, 192, 246}, 335},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    view(c.viewW, c.viewH);
    auto w = window(c.intent, c.score);
    // Set before show(), so the first layout is already built for this mode and needs no separate
    // draw().
    w->mode = c.mode;
    w->show();
    EXPECT_EQ(w->windowW, c.W);
    EXPECT_EQ(w->windowH, c.H);
    EXPECT_EQ(w->get_x(), c.winX);
    EXPECT_EQ(w->get_y(), c.winY);
    EXPECT_TRUE(onLayer(w));
    // The dimming overlay covers the view.
    EXPECT_EQ(w->overlay->get_width(), c.viewW);
    EXPECT_EQ(w->overlay->get_height(), c.viewH);
    EXPECT_DOUBLE_EQ(w->overlay->get_alpha(), 0.5);

    std::vector<double> rowYs;
    std::vector<platform::display::Tilemap*> boxes;
    for (int i = 0; i < w->get_numChildren(); ++i)
      if (auto* t = dynamic_cast<platform::display::Tilemap*>(w->getChildAt(i).get())) boxes.push_back(t);
    // Background, the score box (SubmitScore), then one box per row.
    const std::size_t firstRow = c.intent == LoginIntent::SubmitScore ? 2 : 1;
    // The first case expects 2 + 2 = 4 boxes and the achievement case 1 + 3 = 4, so the total
    // alone does not tell the layouts apart; firstRow does.
    ASSERT_EQ(boxes.size(), firstRow + c.rowYs.size());
    for (std::size_t i = firstRow; i < boxes.size(); ++i) rowYs.push_back(boxes[i]->get_y());
    EXPECT_EQ(rowYs, c.rowYs);
    EXPECT_EQ(w->unameInput != nullptr, c.mode == WindowMode::Register);
    EXPECT_EQ(w->submitBtn->get_y(), c.buttonsY);
    EXPECT_TRUE(w->passInput->get_displayAsPassword());
    w->hide();
    EXPECT_FALSE(world->get_level()->uiLayer->contains(w));
  }
}

TEST_F(LoginWindowTest, SubmitScoreAtFiveHundredTwelveByTwoEightyEight) {
  auto w = window();
  w->show();
  EXPECT_EQ(w->header->get_y(), 12);
  EXPECT_EQ(w->header->get_text(), "Log in to submit your score");
  // Children 2 and 3 are the score box and its label. The index counts every child, so adding one
  // earlier in the window shifts both lookups.
  auto* scoreBox = dynamic_cast<platform::display::Tilemap*>(w->getChildAt(2).get());
  ASSERT_NE(scoreBox, nullptr);
  EXPECT_EQ(scoreBox->get_x(), 64);
  EXPECT_EQ(scoreBox->get_y(), 38);
  EXPECT_EQ(scoreBox->get_width(), 110);
  EXPECT_EQ(scoreBox->get_height(), 57);
  auto* scoreLabel = dynamic_cast<platform::text::TextField*>(w->getChildAt(3).get());
  ASSERT_NE(scoreLabel, nullptr);
  EXPECT_EQ(scoreLabel->get_text(), "1234");
  EXPECT_EQ(scoreLabel->get_x(), 64);
  EXPECT_EQ(scoreLabel->get_y(), 41);
  EXPECT_EQ(w->emailInput->get_x(), 32);
  EXPECT_EQ(w->emailInput->get_y(), 112);
  EXPECT_EQ(w->passInput->get_x(), 32);
  EXPECT_EQ(w->passInput->get_y(), 154);
  EXPECT_EQ(w->submitBtn->bgWidth, 95);
  EXPECT_EQ(w->submitBtn->bgHeight, 36);
  EXPECT_EQ(w->submitBtn->get_x(), 18);
  EXPECT_EQ(w->submitBtn->get_y(), 228);
  auto* cancel = dynamic_cast<ui::hud::Button*>(w->getChildAt(w->get_numChildren() - 1).get());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->label, "Cancel");
  EXPECT_EQ(cancel->get_x(), 126);
  EXPECT_EQ(cancel->get_y(), 228);

  // A second show only re-centres: typed text stays.
  w->emailInput->set_text("typed");
  // The width stays 239, so the new x is (600 - 239) / 2 = 180.5, cut to 180.
  view(600, 288);
  w->show();
  EXPECT_EQ(w->emailInput->get_text(), "typed");
  EXPECT_EQ(w->get_x(), 180);
}

TEST_F(LoginWindowTest, PlaceholdersClearOnFocusAndComeBackWhenLeftEmpty) {
  auto w = window();
  w->show();
  auto focus = [](platform::text::TextField& tf, const char* type) {
    tf.dispatchEvent(std::make_shared<platform::events::FocusEvent>(type));
  };
  focus(*w->emailInput, platform::events::FocusEvent::FOCUS_IN);
  EXPECT_EQ(w->emailInput->get_text(), "");
  EXPECT_DOUBLE_EQ(w->emailInput->get_alpha(), 1.0);
  focus(*w->emailInput, platform::events::FocusEvent::FOCUS_OUT);
  EXPECT_EQ(w->emailInput->get_text(), "Email");
  EXPECT_DOUBLE_EQ(w->emailInput->get_alpha(), 0.5);
  // Only the exact placeholder is cleared on focus. A shorter text, one with a leading space or a
  // different word counts as typed and must survive.
  for (const char* near : {"Emai", " Email", "Password"}) {
    w->emailInput->set_text(near);
    focus(*w->emailInput, platform::events::FocusEvent::FOCUS_IN);
    EXPECT_EQ(w->emailInput->get_text(), near);
  }
}

TEST_F(LoginWindowTest, SignInStoresTheUserSendsLoginAndCloses) {
  auto w = window();
  w->show();
  TraceCapture trace;
  fillAndSubmit(*w);
  // Checked before anything is pumped, so the button has to be disabled by the click itself.
  EXPECT_FALSE(w->submitBtn->get_enabled());  // while the request is out
  // The checks below run as soon as "login" has been seen, so by then the user must be stored and
  // the window closed.
  ASSERT_TRUE(nettest::pumpUntil([&] { return !sent.empty(); }));

  EXPECT_EQ(sent, std::vector<std::string>{"login"});
  EXPECT_EQ(model::User::id, 42);
  EXPECT_EQ(model::User::username, "ann");
  EXPECT_EQ(world->user->authToken, kToken);
  EXPECT_FALSE(onLayer(w));
  const auto p = posts();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].path, "/api/users/sign_in.json");
  const platform::net::URLVariables form(p[0].body);
  EXPECT_EQ(form.get("user[email]"), "ann@example.com");
  EXPECT_EQ(form.get("user[password]"), kPassword);
  // Finding this line shows that the capture was recording, which gives the two absence checks
  // after it their meaning.
  EXPECT_TRUE(trace.contains("Login OK. user42"));
  EXPECT_FALSE(trace.contains(kPassword));
  EXPECT_FALSE(trace.contains(kToken));
}

TEST_F(LoginWindowTest, RegistrationPostsThePasswordTwiceThenSignsIn) {
  auto w = window(LoginIntent::CollectAchievement, 0);
  w->show();
  // Buttons are found by counting back from the last child, which is Cancel. The click has to come
  // before fillAndSubmit, because the user name input exists only in registration mode.
  click(*dynamic_cast<ui::hud::Button*>(w->getChildAt(w->get_numChildren() - 3).get()));  // "Sign Up"
  ASSERT_EQ(w->mode, WindowMode::Register);
  EXPECT_EQ(w->header->get_text(), "Sign up to claim achievement");
  TraceCapture trace;
  fillAndSubmit(*w);
  // Waits for the event that ends the whole chain, not for the registration reply, so both POSTs
  // have been made when they are counted.
  ASSERT_TRUE(nettest::pumpUntil([&] { return !sent.empty(); }));

  const auto p = posts();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].path, "/api/users.json");
  const platform::net::URLVariables reg(p[0].body);
  EXPECT_EQ(reg.get("user[username]"), "ann");
  EXPECT_EQ(reg.get("user[password]"), kPassword);
  EXPECT_EQ(reg.get("user[password_confirmation]"), kPassword);
  EXPECT_EQ(p[1].path, "/api/users/sign_in.json");
  // The stored id comes from the sign-in reply; the 77 in the registration reply appears only in
  // the trace.
  EXPECT_EQ(model::User::id, 42);
  EXPECT_TRUE(trace.contains("Register OK. user77"));
  EXPECT_FALSE(trace.contains(kPassword));
  EXPECT_FALSE(trace.contains(kToken));
}

TEST_F(LoginWindowTest, AReplyWithoutTheUserOrItsFieldsIsAFailedSignIn) {
  // Each body is sent with status 200, so the refusal has to come from its content: a missing
  // user, a missing, empty or wrongly typed field, a top level that is not an object, or text that
  // does not parse.
  const std::string cases[] = {
      R"({})",
      R"({"user":null})",
      R"({"user":{"username":"ann","authentication_token":"tok-XYZ-987"}})",
      R"({"user":{"id":42,"authentication_token":"tok-XYZ-987"}})",
      R"({"user":{"id":42,"username":"ann"}})",
      R"({"user":{"id":52,"username":1e308,"authentication_token":"tok-XYZ-987"}})",
      R"({"user":{"id":42,"username":"","authentication_token":"tok-XYZ-987"}})",
      R"({"user":{"id":42,"username":"ann","authentication_token":7}})",
      R"([1,2])",
      "not json",
  };
  for (const auto& reply : cases) {
    SCOPED_TRACE(reply);
    signInReply = reply;
    auto w = window();
    w->show();
    TraceCapture trace;
    fillAndSubmit(*w);
    // The click disables the button, so seeing it enabled again marks the end of the attempt.
    ASSERT_TRUE(nettest::pumpUntil([&] { return w->submitBtn->get_enabled(); }));
    EXPECT_EQ(w->header->get_text(), "Login Failed");
    EXPECT_TRUE(trace.contains("Login Failed."));
    EXPECT_FALSE(trace.contains(kToken));
    // Nothing may be stored piecemeal: a reply with a good id and name but no token must still
    // leave the id below 1. User state is not reset between cases, so a value that slipped through
    // would show up in later ones too.
    EXPECT_LT(model::User::id, 1);
    EXPECT_EQ(model::User::username, "");
    EXPECT_EQ(world->user->authToken, std::nullopt);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(onLayer(w));  // stays open with what was typed
    EXPECT_EQ(w->passInput->get_text(), kPassword);
    w->hide();
  }
}

TEST_F(LoginWindowTest, AFailedRegistrationSaysSoAndSignsNobodyIn) {
  // Only the status changes; the body still carries user 77, so the failure has to be recognised
  // from the status.
  regStatus = 500;
  auto w = window();
  w->show();
  w->mode = WindowMode::Register;
  // The mode was changed after show(), so the window is redrawn by hand to get the registration
  // inputs before they are filled.
  w->draw();
  fillAndSubmit(*w);
  ASSERT_TRUE(nettest::pumpUntil([&] { return w->submitBtn->get_enabled(); }));
  EXPECT_EQ(w->header->get_text(), "Registration Failed");
  // The single POST is the registration itself; after a failure no sign-in may follow.
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_LT(model::User::id, 1);
}

TEST_F(LoginWindowTest, CancelAlwaysCloses) {
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending);
    // The fixture's list is shared by both passes, and the first pass leaves a "cancel" in it.
    sent.clear();
    auto w = window();
    w->show();
    if (pending) {
      server.route("/api/users/sign_in.json", [](const nettest::Request&) { return nettest::Response{200, "", {}, true}; });
      fillAndSubmit(*w);
    }
    // Nothing is pumped between submitting and this click, so in the second pass Cancel is pressed
    // with the sign-in still unanswered, and "cancel" must be the only event sent.
    click(*dynamic_cast<ui::hud::Button*>(w->getChildAt(w->get_numChildren() - 1).get()));
    EXPECT_EQ(sent, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(onLayer(w));
  }
}

}  // namespace login_window_test
