// The Leaderboard panel on a real block in the real pop-up over a loaded level: its rows, each change written at
// once with the game's leaderboard window shown over the level, the window dragged to its place, live play, and
// the confirmed reset of every score against a local web service.
#include <string>
#include <vector>

#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/panels/LeaderboardProperties.hpp"
#include "editor/panels/WebPanelFixture.hpp"
#include "hud/LeaderboardWindow.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"

namespace leaderboard_panels_test {

using logic::gameflow::Leaderboard;
using platform::Dynamic;
using ui::nodeproperties::LeaderboardProperties;

// Checks the Leaderboard panel together with the leaderboard window it previews over the level.
// The window is shared through Leaderboard::lbWindow: opening the panel shows it, changes to the
// settings show it again, and dropping it after a drag stores its place in the block. Closing the
// panel hides it and ends dragging. Settings are written at once and gathered into one history
// record by ok(). The reset goes a separate way, through a confirmation and a POST to a local
// service, and leaves the block and its history alone.
class LeaderboardPanels : public web_panel_fixture::WebPanelTest {
 protected:
  std::shared_ptr<Leaderboard> board(Dynamic record = Dynamic()) {
    return std::dynamic_pointer_cast<Leaderboard>(block("logic.gameflow.Leaderboard", record));
  }
  static void type(const std::shared_ptr<com::corvix::components::NumericStepper>& stepper, const std::string& text) {
    // Setting the text by itself sends nothing. The event that follows makes the stepper take it
    // or refuse it.
    stepper->get_valueText()->set_text(text);
    stepper->get_valueText()->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
  // The board's window pressed, put at (x, y) as a drag leaves it, and let go over the stage.
  void dropAt(double x, double y) {
    const auto& window = Leaderboard::lbWindow;
    // The press has to come before the move, as it is what starts the drag.
    mouse(window, platform::events::MouseEvent::MOUSE_DOWN);
    window->set_x(x);
    window->set_y(y);
    // The release is sent to the stage and not to the window, as the pointer may be anywhere when
    // the button comes up. The true makes the event bubble.
    app_->stage()->dispatchEvent(
        std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  }
};

// A null record opens on the defaults, a Zembrix theme and 5 a page, and a full record on its own
// values.
TEST_F(LeaderboardPanels, OpensOnTheBlocksSettingsAndPreviewsTheWindowOverTheLevel) {
  struct Case {
    const char* record;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"null",
       {"row: kind:check field:reverse value:false", "row: kind:caption field:- value:Select a theme:",
        "row: kind:choice field:themePicker value:Zembrix", "row: kind:check field:fade value:false",
        "row: kind:custom field:pageStepper value:5", "row: kind:button field:resetButton value:enabled"}},
      {R"({"reverse":true,"fade":true,"theme":"Slime","mpp":12})",
       {"row: kind:check field:reverse value:true", "row: kind:caption field:- value:Select a theme:",
        "row: kind:choice field:themePicker value:Slime", "row: kind:check field:fade value:true",
        "row: kind:custom field:pageStepper value:12", "row: kind:button field:resetButton value:enabled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto b = board(*platform::dynamic::Json::parse(c.record));
    const auto panel = open<LeaderboardProperties>(b);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->describeRows(), c.rows);
    EXPECT_EQ(panel->helpLink.value_or(""), "Leaderboard");
    EXPECT_EQ(panel->themePicker->get_width(), 200);
    EXPECT_EQ(panel->reverse->get_width(), 200);
    EXPECT_EQ(panel->resetButton->get_width(), 200);
    // Thirteen themes in the theme list's order.
    drop(panel->themePicker);
    const auto themes = captions(*panel->themePicker);
    ASSERT_EQ(themes.size(), 13u);
    EXPECT_EQ(themes.front(), "Zembrix");
    EXPECT_EQ(themes.back(), "Slime");
    // The opened theme list is taken away before the panel is closed.
    panel->themePicker->removeList();
    const auto& window = Leaderboard::lbWindow;
    EXPECT_TRUE(window->get_isOpen());
    EXPECT_EQ(window->get_parent(), level->uiLayer);
    // Button mode is on just while the panel lets the window be dragged, and it is off again after
    // ok().
    EXPECT_TRUE(window->get_buttonMode());
    ok();
    EXPECT_FALSE(window->get_isOpen()) << "the preview goes with the pop-up";
    EXPECT_FALSE(window->get_buttonMode());
  }
}

// The graph's own opacity has to be remembered on opening and put back on closing, since it need
// not be 1.
TEST_F(LeaderboardPanels, UnderTheBehaviourWindowTheGraphGoesSeeThroughUntilThePopUpCloses) {
  const auto window = ui::BehaviorWindow::open(cls);
  ASSERT_TRUE(window);
  const double before = window->workbenchAlpha();
  // If the graph were transparent already, the 0 expected below would show nothing.
  ASSERT_GT(before, 0);
  // Set to something other than 1, so that the panel has to raise it.
  level->uiLayer->set_alpha(0.4);
  const auto panel = open<LeaderboardProperties>(board());
  ASSERT_TRUE(panel);
  EXPECT_EQ(window->workbenchAlpha(), 0);
  EXPECT_EQ(level->uiLayer->get_alpha(), 1) << "the level's interface layer in full under the preview";
  ok();
  EXPECT_EQ(window->workbenchAlpha(), before);
}

TEST_F(LeaderboardPanels, EveryChangeIsWrittenAtOnceAndShownOnTheWindow) {
  const auto b = board();
  const auto panel = open<LeaderboardProperties>(b);
  ASSERT_TRUE(panel);
  const auto& window = Leaderboard::lbWindow;
  // Reports whether the window is open and then hides it. Each change that follows must therefore
  // open it by itself and cannot pass on the work of the one before.
  const auto shownAgain = [&] {
    const bool shown = window->get_isOpen();
    window->hide();
    return shown;
  };

  click(panel->reverse);
  EXPECT_TRUE(b->get_reverse());
  EXPECT_TRUE(shownAgain());
  click(panel->fade);
  EXPECT_TRUE(b->get_fade());
  EXPECT_TRUE(shownAgain());
  trace.clear();
  choose(panel->themePicker, 3);
  EXPECT_EQ(b->get_theme().value_or(""), "Sand");
  EXPECT_TRUE(trace.contains("Select theme:Sand"));
  EXPECT_TRUE(shownAgain());
  // The stepper keeps to 3..12; the block takes its value as a whole number.
  struct Step {
    const char* typed;
    std::int32_t mpp;
  };
  // The order counts: 13 and 2 lie outside the range and leave the 9 from the first step. 3.9 is
  // inside it and is stored as 3.
  for (const Step& s : {Step{"9", 9}, Step{"13", 9}, Step{"2", 9}, Step{"3.9", 3}, Step{"12", 12}}) {
    SCOPED_TRACE(s.typed);
    type(panel->pageStepper, s.typed);
    EXPECT_EQ(b->get_mpp(), s.mpp);
  }
  EXPECT_TRUE(shownAgain());
  ok();
  const auto updates = records();
  // Reverse, fade, theme and page size were changed in one opening and give one record.
  ASSERT_EQ(updates.size(), 1u);
  const std::string saved = platform::dynamic::Json::stringify(b->data());
  for (const char* part : {R"("reverse":true)", R"("fade":true)", R"("theme":"Sand")", R"("mpp":12)"})
    EXPECT_NE(saved.find(part), std::string::npos) << part << " in " << saved;
}

TEST_F(LeaderboardPanels, TheWindowDroppedStoresItsPlaceToTheNearestPixelHalvesGoingUp) {
  struct Case {
    double x, y;
    std::int32_t storedX, storedY;
  };
  const Case cases[] = {{100.5, 20.4, 101, 20}, {-0.5, -1.5, 0, -1}, {7.4999, 0.5, 7, 1}, {310, 2.6, 310, 3}};
  const auto b = board();
  const auto panel = open<LeaderboardProperties>(b);
  ASSERT_TRUE(panel);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    dropAt(c.x, c.y);
    EXPECT_EQ(b->get_xPos(), Dynamic(c.storedX));
    EXPECT_EQ(b->get_yPos(), Dynamic(c.storedY));
    // The window's own stored place has to follow the block's, or the two would disagree.
    EXPECT_EQ(*Leaderboard::lbWindow->xPos, c.storedX);
  }
  ok();
  ASSERT_EQ(records().size(), 1u);
  // Closed, the window no longer takes a drag.
  dropAt(400, 400);
  // Still the place of the last case.
  EXPECT_EQ(b->get_xPos(), Dynamic(310));
}

// Follows a reset from the button to the reply: position and wording of the confirmation, its
// replacement on a second press, the request itself, and the panel's state while waiting and
// afterwards.
TEST_F(LeaderboardPanels, ResetAllScoresAsksFirstThenPostsTheResetWithTheButtonWaitingForTheReply) {
  const auto b = board();
  const auto panel = open<LeaderboardProperties>(b);
  ASSERT_TRUE(panel);
  click(panel->resetButton);
  // The panel holds its confirmation weakly. The shared pointer taken here lets the test ask the
  // first one whether it is open after the second has replaced it.
  const auto first = panel->confirmPop.lock();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_message(), "Delete ALL scores from leaderboard?");
  EXPECT_EQ(first->confirmButton->get_label(), "Delete");
  EXPECT_EQ(first->cancelButton->get_label(), "Cancel");
  ASSERT_TRUE(first->get_targetRect());
  // The button's own origin in global coordinates, which is where the confirmation's target has to
  // lie.
  const auto button = panel->resetButton->localToGlobal({0, 0});
  EXPECT_EQ(first->get_targetRect()->x, button.x);
  EXPECT_EQ(first->get_targetRect()->y, button.y);
  // A second press: the first confirmation goes before the next comes.
  click(panel->resetButton);
  EXPECT_FALSE(first->isOpen);
  ASSERT_EQ(confirmations().size(), 1u);
  EXPECT_TRUE(requestsTo("/leaderboard/").empty()) << "nothing sent before the confirmation";

  // Each reply, good, failed or no JSON, ends the reset alike: the button back and the last score forgotten.
  const nettest::Response replies[] = {json("{\"method\":\"reset\"}"), json("", 500), json("<html>no</html>")};
  // Counts the resets sent so far. Requests add up over the loop, so each pass expects one more
  // than the last and looks at the newest.
  std::size_t sent = 0;
  for (const auto& answer : replies) {
    SCOPED_TRACE(answer.body + " " + std::to_string(answer.status));
    reply("/leaderboard/reset", answer);
    // Set anew in each pass, so that its being empty at the end is the work of that reset.
    Leaderboard::lastScore = 420;
    // In the first pass the confirmation from the second press above is still open. Later ones
    // have to ask for a new one.
    if (sent > 0) click(panel->resetButton);
    click(panel->confirmPop.lock()->confirmButton);
    EXPECT_FALSE(panel->resetButton->get_enabled()) << "disabled until the reply";
    EXPECT_TRUE(panel->resetClient);
    const auto posts = requestsTo("/leaderboard/", ++sent);
    ASSERT_EQ(posts.size(), sent);
    const auto& post = posts.back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/api/leaderboard/reset/" + std::to_string(kGameId));
    EXPECT_EQ(form(post, "reset_confirm"), "true");
    EXPECT_EQ(form(post, "game_id"), std::to_string(kGameId));
    // The reply comes in later, so the test runs the network until the button is enabled again.
    // The check after it fails if that does not happen.
    nettest::pumpUntil([&] { return panel->resetButton->get_enabled(); });
    EXPECT_TRUE(panel->resetButton->get_enabled());
    EXPECT_FALSE(panel->resetClient) << "a later reset makes a client of its own";
    EXPECT_FALSE(Leaderboard::lastScore);
  }
  ok();
  EXPECT_TRUE(records().empty()) << "a reset changes nothing of the block";
}

// The confirmation does not close with the panel that opened it, and its button must still send
// the request then.
TEST_F(LeaderboardPanels, AResetConfirmedAfterThePopUpClosedIsStillSent) {
  const auto panel = open<LeaderboardProperties>(board());
  ASSERT_TRUE(panel);
  click(panel->resetButton);
  const auto pop = panel->confirmPop.lock();
  ok();
  ASSERT_TRUE(pop && pop->isOpen) << "the confirmation stays where it is";
  click(pop->confirmButton);
  EXPECT_EQ(requestsTo("/leaderboard/reset/", 1).size(), 1u);
}

// In live play the page size, the order and the reset are locked and the window cannot be moved,
// while theme and fade still work and bring the window up.
TEST_F(LeaderboardPanels, LivePlayShowsNoPreviewAndLocksAllButTheThemeAndTheBackground) {
  // Set before the panel opens, so it opens in live play.
  RunState::live = true;
  const auto b = board();
  const auto panel = open<LeaderboardProperties>(b);
  ASSERT_TRUE(panel);
  const auto& window = Leaderboard::lbWindow;
  EXPECT_FALSE(window->get_isOpen());
  EXPECT_FALSE(window->get_buttonMode());
  for (const auto& locked : std::vector<std::shared_ptr<com::corvix::components::Component>>{panel->pageStepper, panel->reverse, panel->resetButton})
    EXPECT_FALSE(locked->get_enabled());
  EXPECT_TRUE(panel->themePicker->get_enabled());
  EXPECT_TRUE(panel->fade->get_enabled());
  dropAt(50, 50);
  // The block's place stays at its default of 0.
  EXPECT_EQ(b->get_xPos(), Dynamic(0)) << "nothing to drag";
  choose(panel->themePicker, 1);
  EXPECT_EQ(b->get_theme().value_or(""), "Nordic");
  EXPECT_TRUE(window->get_isOpen()) << "a theme still shows the window";
  // Hidden again, so that the click on fade has to show it.
  window->hide();
  click(panel->fade);
  EXPECT_TRUE(b->get_fade());
  EXPECT_TRUE(window->get_isOpen());
  ok();
}

// With no permissions the button is disabled, and a click on it brings up no confirmation.
TEST_F(LeaderboardPanels, WithoutTheRightToSaveTheResetIsOff) {
  core::Perms::perms = 0;
  const auto panel = open<LeaderboardProperties>(board());
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->resetButton->get_enabled());
  click(panel->resetButton);
  EXPECT_TRUE(confirmations().empty());
  ok();
}

// An unknown theme leaves the choice at "none", while a page size that is too large or not a
// number opens somewhere within 3 to 12. Closing the panel must not write either back.
TEST_F(LeaderboardPanels, SavedSettingsOutsideTheListsOpenOnTheDefaultsAndStayUnlessChanged) {
  struct Case {
    const char* record;
    const char* traced;
    const char* theme;
  };
  const Case cases[] = {
      {R"({"theme":"Plaid"})", R"(theme "Plaid" is none of the themes)", "none"},
      {R"({"theme":7})", "is none of the themes", "none"},
      {R"({"mpp":99,"theme":"Oil"})", "", "Oil"},
      {R"({"mpp":"many","reverse":"x"})", "", "Zembrix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto b = board(*platform::dynamic::Json::parse(c.record));
    // Taken before the panel opens, so the comparison at the end covers opening as well as
    // closing.
    const std::string before = platform::dynamic::Json::stringify(b->data());
    trace.clear();
    const auto panel = open<LeaderboardProperties>(b);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(trace.contains(c.traced));
    const auto rows = panel->describeRows();
    // The theme is the third row, after reverse and the caption.
    EXPECT_EQ(rows.at(2), std::string("row: kind:choice field:themePicker value:") + c.theme);
    const double steps = panel->pageStepper->get_value();
    EXPECT_TRUE(steps >= 3 && steps <= 12) << steps;
    const auto kept = records().size();
    ok();
    EXPECT_EQ(records().size(), kept) << "opened and closed: nothing written";
    EXPECT_EQ(platform::dynamic::Json::stringify(b->data()), before);
  }
}

}  // namespace leaderboard_panels_test
