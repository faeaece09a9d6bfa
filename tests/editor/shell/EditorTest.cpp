// The editor as the controller and the run-time reach it: a run without it is play-only, and the hooks it
// installs reach its grids.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/RunEditor.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/level/Grid.hpp"
#include "editor/level/GridEditing.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/ColorPicker.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/LevelEditor.hpp"
#include "input/KeyEditor.hpp"
#include "logic/GraphEditor.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "support/EntitySupport.hpp"
#include "support/WithoutEditor.hpp"
#include "widgets/Growl.hpp"
#include "widgets/PopUp.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

class EditorTest : public ShellTest {};

TEST_F(EditorTest, WithoutAnEditorTheGamePlaysAndStaysInPlay) {
  testsupport::WithoutEditor playOnly;
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_FALSE(builder->world->paused);
  EXPECT_EQ(RunState::cellSize, 32);
  EXPECT_FALSE(Grid::instance());
  EXPECT_FALSE(ui::imageeditor::ColorPicker::overlay);
  // Bottom to top as with an editor, without its grid.
  ASSERT_EQ(builder->get_numChildren(), 6);
  EXPECT_EQ(builder->getChildAt(1), builder->world);
  EXPECT_EQ(builder->getChildAt(2), builder->world->growl);

  int modeChanges = 0;
  builder->addEventListener("modeChanged", Listener([&](Event&) { ++modeChanges; }));
  TraceCapture cap;
  builder->toggleModeFull();
  EXPECT_TRUE(cap.contains("no editor in this run: staying in play mode"));
  EXPECT_FALSE(cap.contains(" =============================== BUILD MODE ================================="));
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_FALSE(builder->world->paused);
  EXPECT_EQ(modeChanges, 0);
  builder->resizeHandler();  // lays out what there is: no toolbar, tutorial or home screen to ask
  EXPECT_TRUE(cap.contains("^^^^^^^^^^^^^^^^^^^^^^^^^^"));
}

TEST_F(EditorTest, StartUpSetsTheDefaultCellWithAnEditorOrWithout) {
  for (const bool withEditor : {true, false}) {
    SCOPED_TRACE(withEditor ? "editor" : "play only");
    restartStatics();
    std::optional<testsupport::WithoutEditor> playOnly;
    if (!withEditor) playOnly.emplace();
    Package pkg;
    pkg.addConfig("http://127.0.0.1:9/api", "<gameId>0</gameId>\n");  // no game: the home menu
    pkg.use();
    app_.reset();
    auto& app = startApp();
    Main::launch(app.stage());
    EXPECT_EQ(RunState::cellSize, 32);
    EXPECT_EQ(RunState::halfCellSize, 0);  // only the game's own cell size sets it
    EXPECT_EQ(static_cast<bool>(EditorSession::current()->controllerGrid), withEditor);
    // No page to open the editor from: the colour picker's gradients wait for a picker to be shown.
    EXPECT_FALSE(ui::imageeditor::ColorPicker::overlay);
    EXPECT_FALSE(Builder::instance->homeScreen);  // a play-only run offers none either way
  }
}

TEST_F(EditorTest, HooksReachTheFirstGridAndTheTutorialTheControllersGrid) {
  auto first = Grid::create(nullptr, 32);
  EditorSession::current()->controllerGrid = Grid::create(nullptr, 32);
  ASSERT_EQ(Grid::instance(), first);

  game::LevelHooks::editor().editLevel(false);
  EXPECT_FALSE(first->editing);
  EXPECT_TRUE(EditorSession::current()->controllerGrid->editing);
  EditHooks::editor().setProximitySize(64);
  EXPECT_EQ(first->get_proximitySize(), 64);
  EditHooks::editor().setProximitySize(0);
  EXPECT_EQ(first->get_proximitySize(), 0);

  EditorSession::current()->controllerGrid->showTutorial();
  ASSERT_TRUE(EditorSession::current()->controllerGrid->tutorial);
  EditorSession::current()->controllerGrid->tutorial->cancelWelcome();  // "OK" with the tutorial chosen
  EXPECT_TRUE(EditorSession::current()->controllerGrid->tutorial->get_running());
  game::LevelHooks::editor().hideTutorial();
  EXPECT_FALSE(EditorSession::current()->controllerGrid->tutorial->get_running());

  // The clipboard keys wait for an open entity window; a cut copies, then deletes.
  first->currentWindow = std::make_shared<platform::display::Sprite>();
  EXPECT_FALSE(ui::KeyHooks::editor().clipboardReady());
  first->currentWindow = nullptr;
  EXPECT_TRUE(ui::KeyHooks::editor().clipboardReady());
  auto crate = testsupport::entityOf(core::EntityClass::create(1), 9);
  first->selectedList.push_back(crate);
  ui::KeyHooks::editor().cutSelection();
  EXPECT_EQ(first->clipboard.size(), 1u);
}

// Every port comes with the editor in one call and goes with it; without them the calls do nothing.
TEST_F(EditorTest, TheEditorsPortsComeAndGoTogether) {
  const auto installed = [] {
    return std::vector<bool>{EditorPort::installed(), EditHooks::installed(), game::LevelHooks::installed(),
                             ui::KeyHooks::installed(), logic::GraphHooks::installed()};
  };
  EXPECT_EQ(installed(), std::vector<bool>(5, true));
  auto first = Grid::create(nullptr, 32);
  {
    testsupport::WithoutEditor playOnly;
    EXPECT_EQ(installed(), std::vector<bool>(5, false));
    EXPECT_FALSE(ui::KeyHooks::editor().clipboardReady());
    game::LevelHooks::editor().editLevel(false);
    EXPECT_TRUE(first->editing);
    // The controller's questions get a play-only run's answers: no grid, toolbar, home menu or held mode.
    const auto& port = EditorPort::get();
    EXPECT_FALSE(port.grid() || port.hasToolbar() || port.holdsMode() || port.editingLoadingScreen());
    EXPECT_FALSE(EditorPort::get().createHomeScreen() || EditorPort::get().createPlayScreen(false));
  }
  EXPECT_EQ(installed(), std::vector<bool>(5, true));
  EXPECT_TRUE(ui::KeyHooks::editor().clipboardReady());
}

// The session holds the sprite editor made last while it is on a display list.
TEST_F(EditorTest, TheSessionHoldsTheOpenSpriteEditorUntilItCloses) {
  EXPECT_FALSE(EditorSession::current()->openSpriteEdit());
  auto parent = std::make_shared<platform::display::Sprite>();
  auto sprite = ui::imageeditor::v2::SpriteEdit::create(parent, core::EntityClass::create(1));
  EXPECT_EQ(EditorSession::current()->openSpriteEdit(), sprite);
  sprite->close();
  EXPECT_FALSE(sprite->get_parent());
  EXPECT_FALSE(EditorSession::current()->openSpriteEdit());
}

TEST_F(EditorTest, ClosingAPopUpGivesTheWorldTheKeysAndClearsTheGridsWindow) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto grid = Grid::create(nullptr, 32);
  Main::overlay->addChild(grid);
  auto window = ui::PopUp::create(grid, 0, 0);
  grid->currentWindow = window;
  auto elsewhere = ui::PopUp::create(Main::overlay, 0, 0);
  elsewhere->close();
  EXPECT_EQ(grid->currentWindow, window) << "only a pop-up on the grid is its window";
  EXPECT_EQ(app_->stage()->get_focus(), builder->world);

  app_->stage()->set_focus(nullptr);
  window->close();
  EXPECT_FALSE(grid->currentWindow);
  EXPECT_FALSE(window->get_parent());
  EXPECT_EQ(app_->stage()->get_focus(), builder->world);
}

TEST_F(EditorTest, TheInstalledEditorOwnsTheOneSessionItsWindowsShareAndTheResetEmptiesIt) {
  const auto session = EditorSession::current();
  const auto* editor = dynamic_cast<const Editor*>(&EditorPort::get());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->session, session);
  EXPECT_TRUE(std::dynamic_pointer_cast<GridEditing>(session->level)) << "the tool bar reaches the grid";

  // The first grid is the session's level editor; a tool bar, a tutorial and the behaviour window's shared
  // state made later are the session's too.
  const auto grid = Grid::create(nullptr, 32);
  Grid::create(nullptr, 32);
  const auto bar = std::make_shared<ui::Toolbar>();
  Grid::toolbar() = bar;
  EXPECT_EQ(session->grid, grid);
  EXPECT_EQ(session->toolbar, bar);
  EXPECT_EQ(bar->session, session);
  EXPECT_EQ(ui::Tutorial::get_instance(), session->tutorial);
  const auto& shared = ui::Workbench::state();
  EXPECT_EQ(&shared, session->behavior.get());
  session->behaviorClipboard = "[]";
  // The tool bar takes the keys: the session holds them, and the holder's name reaches them.
  bar->addKeyListeners();
  EXPECT_TRUE(session->keys.down && session->keys.up);
  EXPECT_TRUE(EditorSession::current()->keys.down && EditorSession::current()->keys.up);
  session->controllerGrid = grid;

  // Installing again keeps it; the reset between tests empties it and keeps the grid's answers.
  Editor::install();
  EXPECT_EQ(EditorSession::current(), session);
  platform::system::Resets::runAll();
  EXPECT_EQ(EditorSession::current(), session);
  EXPECT_FALSE(session->grid || session->controllerGrid || session->toolbar || session->tutorial ||
               session->behaviorWindow || session->behavior || session->behaviorClipboard || session->keys.down ||
               session->keys.up);
  EXPECT_TRUE(session->workbenches.empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<GridEditing>(session->level));
  EXPECT_TRUE(logic::GraphHooks::installed()) << "the ports are wiring: the reset leaves them";
}

}  // namespace
