// Switching between building and playing, live play, the home menu and game creation.
#include <gtest/gtest.h>

#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/HomeScreen.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "editor/shell/playgames/PlayGamesPage.hpp"
#include "editor/shell/playgames/PlayGamesScreen.hpp"
#include "game/Level.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/text/TextField.hpp"
#include "support/ScopedPort.hpp"
#include "widgets/Growl.hpp"
#include "widgets/components/Label.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// A block that records the flag of every reset it gets.
struct CountingNode : logic::Node {
  // Built with a null first argument, an empty value and a default setup, so the block stands
  // alone and just listens for resets.
  CountingNode() : Node(nullptr, platform::Dynamic(), logic::NodeSetup{}) {}
  std::vector<bool> resets;
  // Appending each flag, not keeping the latest, lets a test check the number and the order of
  // resets: {false, true, false} is a load, a switch to building and a switch back.
  void reset(bool editing) override { resets.push_back(editing); }
};

class RunModeTest : public ShellTest {};

TEST_F(RunModeTest, FirstSwitchKeepsBlocksLaterSwitchesResetThem) {
  auto node = std::make_shared<CountingNode>();
  // Registered before the game starts, because the level load inside startFixtureGame already
  // resets the registered blocks, and that first entry is part of what is checked.
  logic::Node::addToResetRegistry(node);
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  // Only the level load reset the block; the first switch into play mode did not.
  EXPECT_EQ(node->resets, (std::vector<bool>{false}));

  int modeChanges = 0;
  // Attached after start-up, so the count covers the two switches below and not the first entry
  // into play mode.
  builder->addEventListener("modeChanged", Listener([&](Event&) { ++modeChanges; }));
  TraceCapture cap;
  builder->toggleModeFull();
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  // The flag passed to reset tells the mode being entered: true for building, false for playing.
  // One switch adds exactly one entry.
  EXPECT_EQ(node->resets, (std::vector<bool>{false, true}));
  EXPECT_EQ(Builder::scaleMode, ScaleMode::None);
  EXPECT_TRUE(EditorSession::current()->controllerGrid->get_enabled());
  EXPECT_TRUE(EditorSession::current()->controllerGrid->get_visible());
  EXPECT_TRUE(builder->world->paused);
  EXPECT_EQ(builder->world->growl->label->get_text(), "saving is locked");
  // Matched as plain text, so the order of the keys and the lack of spaces count as well as the
  // values.
  EXPECT_TRUE(cap.contains("{\"gridSize\":32,\"viewHeight\":640,\"viewWidth\":960}"));
  // Someone other than the author opened the editor: the web blocks are cut off.
  EXPECT_TRUE(logic::logic::CloudStorage::disconnected);
  EXPECT_TRUE(logic::gameflow::Leaderboard::disconnected);
  EXPECT_TRUE(logic::gameflow::Achievement::disconnected);

  builder->toggleModeFull();
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_EQ(node->resets, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(EditorSession::current()->controllerGrid->get_enabled());
  EXPECT_FALSE(builder->world->paused);
  EXPECT_EQ(modeChanges, 2);
}

// Live play stores the world's position in worldReturnPos on the way in and puts it back on the
// way out; a full switch clears both the position and the live flag.
TEST_F(RunModeTest, LivePlayRemembersWhereTheWorldStood) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto world = builder->world;
  builder->toggleModeFull();  // build
  // Different values for x and y, so that mixing up the axes would show.
  world->set_x(5);
  world->set_y(7);

  builder->toggleModeLive();  // live play from the behaviour window
  EXPECT_TRUE(Builder::live);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_DOUBLE_EQ(builder->worldReturnPos.x, 5);
  EXPECT_DOUBLE_EQ(builder->worldReturnPos.y, 7);
  EXPECT_TRUE(EditorSession::current()->controllerGrid->get_visible());  // disabled, but left in place

  // Moves the world away from the stored place. Without this, the 5 and 7 expected below would
  // hold even if nothing were restored.
  world->set_x(40);
  world->set_y(40);
  builder->toggleModeLive();  // back to the editor
  // The live flag outlasts the return to the editor; the mode, not this flag, tells whether the
  // game is being played.
  EXPECT_TRUE(Builder::live);
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_DOUBLE_EQ(world->get_x(), 5);
  EXPECT_DOUBLE_EQ(world->get_y(), 7);

  builder->toggleModeFull();
  EXPECT_FALSE(Builder::live);
  EXPECT_DOUBLE_EQ(builder->worldReturnPos.x, 0);
  EXPECT_DOUBLE_EQ(builder->worldReturnPos.y, 0);
}

TEST_F(RunModeTest, SwitchesAreRefusedOrReportedWhenTheyCannotRun) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  int modeChanges = 0;
  builder->addEventListener("modeChanged", Listener([&](Event&) { ++modeChanges; }));

  // An existing behaviour window is enough to make the full switch a no-op. The instance is
  // shared, so it is cleared again before the next case, which would otherwise be refused for this
  // reason instead of its own.
  ui::BehaviorWindow::instance() = std::make_shared<ui::BehaviorWindow>();
  builder->toggleModeFull();
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  ui::BehaviorWindow::instance() = nullptr;

  game::LoadingScreen::isEditing = true;
  TraceCapture cap;
  builder->toggleModeFull();
  EXPECT_TRUE(cap.contains("Ignore mode changes while editing loader"));
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  game::LoadingScreen::isEditing = false;
  // A refused switch sends no event, so listeners hear nothing from either attempt above.
  EXPECT_EQ(modeChanges, 0);

  // A value that is neither mode. It goes through toggleMode directly, which reports it, leaves it
  // unchanged and still sends modeChanged.
  Builder::mode = 7;
  builder->toggleMode();
  EXPECT_TRUE(cap.contains("invalid ap mode:7"));
  EXPECT_EQ(Builder::mode, 7);
  EXPECT_EQ(modeChanges, 1);  // announced all the same
}

TEST_F(RunModeTest, EditorUpdateCheckRunsOncePerRun) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  struct Case {
    std::int32_t userId;
    std::int32_t version;
    const char* trace;
  };
  // One case for each outcome: user id 0 is a guest and is skipped whatever the version, 3904
  // passes as current, and 100 counts as out of date.
  for (const Case& c : {Case{0, 0, "Skip release notes for guest users"}, Case{5, 3904, "check version OK"},
                        Case{5, 100, "check version out of date, display release notes"}}) {
    SCOPED_TRACE(c.trace);
    model::User::id = c.userId;
    model::User::last_client_version = c.version;
    // Makes each case look like a new run; the flag stays set on the same builder, and the check
    // would be silent from the second case on.
    builder->releaseNotesShown = false;
    TraceCapture cap;
    builder->checkForEditorUpdate();
    EXPECT_TRUE(cap.contains(c.trace));
    // Empties the capture so that the silence tested next belongs to the second call alone.
    cap.clear();
    builder->checkForEditorUpdate();
    EXPECT_TRUE(cap.messages().empty());
  }
  // The delayed step reads the mode when it runs: still playing.
  TraceCapture cap;
  // The two runs bracket the delay: the trace must be absent after 60 frames and present by frame
  // 130.
  app_->runFrames(60);
  EXPECT_FALSE(cap.contains("Don't open while playing"));
  app_->runFrames(70);
  EXPECT_TRUE(cap.contains("Don't open while playing"));
}

TEST_F(RunModeTest, HomeMenuOfAPlayOnlyRunShowsNothing) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  TraceCapture cap;
  builder->goHome();
  EXPECT_TRUE(cap.contains("Unloading world:5318807"));
  // A negative index means that the world is no longer a child of the builder, though the builder
  // still holds the object.
  EXPECT_LT(builder->getChildIndex(builder->world), 0);
  EXPECT_FALSE(builder->world->growl->get_parent());
  EXPECT_FALSE(builder->editButton->get_parent());
  EXPECT_FALSE(builder->homeScreen);
  EXPECT_TRUE(builder->world->levels.empty());
}

TEST_F(RunModeTest, HomeScreenActionsReachTheController) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  // The fixture's run is play-only, and such a run gets no home screen, so the flag is lifted
  // before the menu is asked for.
  Builder::playOnly = false;
  builder->showNativeMenu(true);
  ASSERT_TRUE(builder->homeScreen);
  EXPECT_EQ(builder->homeScreen->get_parent(), builder);

  // Sent straight from the home screen in place of a click; the controller's listener drops that
  // screen and opens the browser with its mine flag set.
  builder->homeScreen->dispatchEvent(std::make_shared<Event>(HomeScreen::MINE));
  EXPECT_FALSE(builder->homeScreen);
  auto browser = std::dynamic_pointer_cast<ui::playgames::PlayGamesScreen>(builder->playScreen);
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->mine);
  EXPECT_EQ(browser->pages.size(), 3u);

  // Picking a game loads it; the browser goes when the layers are put in place. Without the edit right
  // the run becomes play-only again and enters play mode.
  browser->pages[0]->dispatchEvent(std::make_shared<ui::playgames::LoadGameEvent>(5318807));
  // Loading takes a number of frames, so the test waits for the browser to go before it looks at
  // the layers and the mode.
  ASSERT_TRUE(runUntil([&] { return !builder->playScreen; }));
  EXPECT_EQ(builder->getChildIndex(builder->world), 1);
  EXPECT_TRUE(Builder::playOnly);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
}

TEST_F(RunModeTest, NewGameReplyThatIsNoIdIsReported) {
  // The packaged answer is stored with these parameters; the cache-hit trace below confirms that
  // the request was met from the package.
  const platform::Dynamic params = platform::Dynamic::record(
      {{"client_platform", "windows"}, {"client_version", 2}, {"zembrix_version", 2}});
  // "0" is a number but no valid id, and {"id":12} is refused although it holds one, since the
  // reply has to be the bare number. "{" is not valid JSON and takes the other error path.
  for (const auto& [reply, trace] : {std::pair<std::string, std::string>{"0", "Error creating game"},
                                     {"{\"id\":12}", "Error creating game"},
                                     {"{", "Unable to create new game."}}) {
    SCOPED_TRACE(reply);
    // All rounds share one fixture, so the static state left by the previous builder has to be
    // reset by hand.
    restartStatics();
    Package pkg;
    pkg.addConfig("http://127.0.0.1:9/api");
    pkg.addAnswer("game", 0, "new", reply, params);
    pkg.use();
    util::Config config;
    config.load();
    auto builder = Builder::create();
    TraceCapture cap;
    builder->newGame();  // answered inside invoke
    EXPECT_TRUE(cap.contains("REST CACHE HIT:"));
    EXPECT_TRUE(cap.contains(trace));
    // The client is let go after a failure too, so no finished request stays behind.
    EXPECT_FALSE(builder->newGameClient);
  }
}

TEST_F(RunModeTest, LayersGetADefaultViewOfTwelveCells) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  // Zero stands for a width that was never set. The layers then fall back to 12 cells of 32, which
  // is 384, while the height keeps its 640.
  builder->world->set_viewWidth(0);
  builder->showNativeMenu(false);
  EXPECT_EQ(builder->world->get_viewWidth(), 12 * 32);
  EXPECT_EQ(builder->world->get_viewHeight(), 640);
}

TEST_F(RunModeTest, KeysOfAPlayOnlyRun) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto stage = app_->stage();
  int modeChangeEvents = 0;
  // Counts the key handler's own requests to switch mode; in a play-only run Escape leaves full
  // screen and must not send one.
  builder->keyhandler->addEventListener(ui::KeyHandler::MODE_CHANGE, Listener([&](Event&) { ++modeChangeEvents; }));
  ASSERT_EQ(stage->get_displayState(), platform::display::StageDisplayState::FullScreenInteractive);

  TraceCapture cap;
  stage->onKey(true, 27, 27, 0, false, false, false);  // Escape
  EXPECT_TRUE(cap.contains("escape key pressed"));
  EXPECT_EQ(stage->get_displayState(), platform::display::StageDisplayState::Normal);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::None);
  EXPECT_EQ(modeChangeEvents, 0);

  // Key code 16 is Shift. The first argument tells press from release, and shiftDown has to follow
  // both, or it would stay stuck after the key is let go.
  stage->onKey(true, 16, 0, 1, false, true, false);
  EXPECT_TRUE(ui::KeyHandler::shiftDown);
  stage->onKey(false, 16, 0, 1, false, false, false);
  EXPECT_FALSE(ui::KeyHandler::shiftDown);

  // The debug switch draws the level's physics shapes.
  builder->debugMode();
  EXPECT_TRUE(builder->world->get_level()->get_debug());

  // The page's paste goes to the editor; only a refusal is traced.
  struct PasteEditor : Editor {
    std::vector<std::string> pasted;
    // An empty optional means that the text was accepted; a string is the reason for refusal,
    // which the builder adds to its trace.
    std::optional<std::string> paste(const std::string& text) override {
      pasted.push_back(text);
      return text == "x" ? std::optional<std::string>("Invalid Behavior Data") : std::nullopt;
    }
  };
  const auto editor = std::make_shared<PasteEditor>();
  // Puts this editor behind the port for the rest of the test, so that handlePaste reaches it.
  const testsupport::ScopedPort<EditorPort> port(editor);
  builder->handlePaste("{\"v\":\"2\"}");
  EXPECT_FALSE(cap.contains("Paste refused"));
  builder->handlePaste("x");
  EXPECT_TRUE(cap.contains("Paste refused: Invalid Behavior Data"));
  // Both texts arrive unchanged and in order, the refused one included: the editor judges the
  // text, not the builder.
  EXPECT_EQ(editor->pasted, (std::vector<std::string>{"{\"v\":\"2\"}", "x"}));
}

}  // namespace
