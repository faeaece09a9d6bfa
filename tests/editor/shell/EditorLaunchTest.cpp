// The editor launcher's road through the real start-up: the packaged game served by the local game server, a
// test page as the page bridge, so the run is online and not play-only; it starts in play mode and the
// Escape key switches to the editor and back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/events/ModeChangedEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/content/EntityClassForm.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/AuthScreen.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/HomeScreen.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/playgames/GameButton.hpp"
#include "editor/shell/playgames/PlayGamesPage.hpp"
#include "editor/shell/playgames/PlayGamesScreen.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/Network.hpp"
#include "platform/system/Clock.hpp"
#include "render/RenderTestSupport.hpp"
#include "editor/shell/EditorLaunchShell.hpp"
#include "support/EditorRun.hpp"
#include "support/ScopedPort.hpp"
#include "support/SdlKeyboard.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

class EditorLaunch : public EditorLaunchShell {
 protected:
  // The stage point at the middle of a cell of the world.
  static platform::geom::Point cellMiddle(int col, int row) {
    return game::World::get_instance()->localToGlobal({col * 32 + 16.0, row * 32 + 16.0});
  }
  // The pointer through the middles of the cells, a move every few pixels, a frame after each.
  void glide(testsupport::SdlPointer& pointer, const std::vector<std::pair<int, int>>& cells) {
    platform::geom::Point from = cellMiddle(cells[0].first, cells[0].second);
    for (std::size_t i = 1; i < cells.size(); ++i) {
      const auto to = cellMiddle(cells[i].first, cells[i].second);
      for (int step = 1; step <= 8; ++step) {
        pointer.moveTo(static_cast<int>(from.x + (to.x - from.x) * step / 8),
                       static_cast<int>(from.y + (to.y - from.y) * step / 8));
        app_->stepFrame();
      }
      from = to;
    }
  }
  void pointAt(testsupport::SdlPointer& pointer, int col, int row) {
    const auto p = cellMiddle(col, row);
    pointer.moveTo(static_cast<int>(p.x), static_cast<int>(p.y));
    app_->stepFrame();
    app_->stepFrame();
  }
  // The middle of the open behaviour window's button with that caption, clicked.
  void clickButton(testsupport::SdlPointer& pointer, const std::string& caption) {
    const auto found = windowButton(caption);
    ASSERT_TRUE(found) << caption;
    const auto box = found->getBounds(app_->stage());
    pointer.click(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height / 2));
    app_->stepFrame();
  }
  // The bodies the server received for entity/`action`.
  std::vector<std::string> posted(const std::string& action) const {
    std::vector<std::string> bodies;
    for (const auto& r : run_->server().requests())
      if (r.path == std::string(nettest::GameServer::SERVICES_PATH) + "/entity/" + action) bodies.push_back(r.body);
    return bodies;
  }

  // The open behaviour window's shown button with that caption, or null.
  static std::shared_ptr<com::corvix::components::PushButton> windowButton(const std::string& caption) {
    std::shared_ptr<com::corvix::components::PushButton> found;
    std::function<void(const platform::display::DisplayObjectContainer&)> walk =
        [&](const platform::display::DisplayObjectContainer& root) {
          for (int i = 0; i < root.get_numChildren() && !found; ++i) {
            const auto child = root.getChildAt(i);
            if (!child || !child->get_visible()) continue;
            if (auto button = std::dynamic_pointer_cast<com::corvix::components::PushButton>(child)) {
              if (button->get_label() == caption) found = button;
            } else if (auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child)) {
              walk(*inner);
            }
          }
        };
    if (ui::BehaviorWindow::instance()) walk(*ui::BehaviorWindow::instance());
    return found;
  }

  // The toolbar's library, opened.
  static std::shared_ptr<ui::LibraryWindow> openLibrary(EditorSession& session) {
    session.toolbar->library();
    return std::dynamic_pointer_cast<ui::LibraryWindow>(session.toolbar->currentPop);
  }
  // The library's button of the class with that id, or null.
  static std::shared_ptr<ui::IconButton> classButton(const ui::LibraryWindow& library, int id) {
    for (const auto& button : library.classButtons)
      if (button->get_tag() == id) return button;
    return nullptr;
  }
};

TEST_F(EditorLaunch, TheGameLoadsFromTheServerInPlayModeAndEscapeSwitchesToTheEditorAndBack) {
  TraceCapture cap;
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  auto& page = run_->page();

  // The web road: online, editing offered, the owner's right to save.
  EXPECT_FALSE(Builder::playOnly);
  EXPECT_FALSE(Builder::bundled);
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_TRUE(core::Perms::get_canSave());
  EXPECT_FALSE(cap.contains("REST CACHE HIT"));

  // A run that is not play-only has the toolbar on the controller's grid, built once its pictures came.
  const auto session = EditorSession::current();
  ASSERT_TRUE(session->toolbar);
  EXPECT_EQ(session->toolbar->get_parent(), session->controllerGrid);
  ASSERT_TRUE(online([&] { return session->toolbar->libraryBtn != nullptr; }));
  ASSERT_TRUE(online([&] { return !session->toolbar->loader || session->toolbar->loader->complete; }));

  // Every start-up request reached the server, answered from the packaged files named by the game's own base.
  const std::string base = run_->server().gameServicesURL();
  const auto urls = server.gameUrls();
  EXPECT_EQ(indexOf(urls, base + "/game/fetch/5318807?auth_token=null"), 0);
  EXPECT_GE(indexOf(urls, base + "/entity/for_level/90211?auth_token=null"), 0);
  EXPECT_GE(indexOf(urls, base + "/game/perms/5318807?auth_token=null"), 0);
  EXPECT_GE(server.count("behavior/for_entity_class"), 1);
  EXPECT_GE(server.count("asset_image/animations_for_entity_class"), 1);
  int pictures = 0;
  std::set<std::string> distinct;
  for (const auto& r : server.requests())
    if (r.path.ends_with(".png")) ++pictures, distinct.insert(r.path);
  // Seventeen class pictures, the default logo, the banner's lock icon, the page of the heart labels' font and
  // the page of the theme's font, which the titles of the banner and the return window show, the toolbar's seven
  // pictures and the tips' help icon. A label asks for its page unless another's has arrived by then, so the
  // heart's three labels may ask for theirs three times and the two titles for theirs twice.
  EXPECT_EQ(distinct.size(), 29u);
  EXPECT_LE(pictures, 32);
  // The editor's sound list is the one request the packaged game has no answer for.
  EXPECT_EQ(server.count("asset_sound/list"), 1);
  EXPECT_EQ(server.notFound(), 1);
  std::ifstream log(server.requestsLog());
  const std::string logged(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(logged.find("GET " + base + "/game/fetch/5318807?auth_token=*** 200"), std::string::npos);

  // The page heard of the start and of play mode, and can reach the controller.
  ASSERT_GE(page.calls.size(), 2u);
  EXPECT_EQ(page.calls[0].name, "trackEvent");
  EXPECT_EQ(page.calls[0].args.at(2).toText(), "init");
  EXPECT_EQ(page.count("resetSplash"), 1);
  for (const char* callback : {"openEditor", "takeScreenshot", "handlePaste"})
    EXPECT_TRUE(page.callbacks.count(callback)) << callback;

  int modeChanged = 0;
  Builder::instance->addEventListener(events::ModeChangedEvent::MODE_CHANGED,
                                      Listener([&](Event&) { ++modeChanged; }));
  escape();
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_EQ(modeChanged, 1);
  EXPECT_TRUE(cap.contains("enable editor"));
  EXPECT_TRUE(cap.contains(" =============================== BUILD MODE ================================="));
  EXPECT_TRUE(EditorSession::current()->controllerGrid->get_visible());
  EXPECT_FALSE(cap.contains("Cannot save, no permission"));

  escape();
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_EQ(modeChanged, 2);
  EXPECT_EQ(page.count("resetSplash"), 2);
  EXPECT_FALSE(EditorSession::current()->controllerGrid->get_visible());

  // The page's "openEditor" is the same switch.
  EXPECT_TRUE(page.invoke("openEditor"));
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_EQ(modeChanged, 3);
}

TEST_F(EditorLaunch, TheHomeRoadSignsInAndLoadsTheSampleGameFromTheCarousel) {
  run_.reset();
  run_ = std::make_unique<editorrun::EditorRun>(MOBRA_BUILD_DIR, runDir_, true);
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(run_->runDir()));
  TraceCapture cap;
  Main::launch(app.stage());
  std::shared_ptr<HomeScreen> home;
  ASSERT_TRUE(online([&] {
    home = std::dynamic_pointer_cast<HomeScreen>(Builder::instance->homeScreen);
    return home && home->authScreen && home->authScreen->get_visible() && home->hBox;
  }));
  EXPECT_EQ(run_->server().count("users/get_id"), 1);
  home->authScreen->loginEmail->set_text("sample@example.com");
  home->authScreen->loginPass->set_text("pw-road-2");
  home->authScreen->login();
  ASSERT_TRUE(online([&] { return home->state == HomeScreen::STATE_MENU; }));
  EXPECT_EQ(model::User::id, editorrun::EditorRun::kUserId);
  EXPECT_EQ(run_->server().count("users/sign_in.json"), 1);

  home->playBtn->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  std::shared_ptr<ui::playgames::PlayGamesScreen> carousel;
  ASSERT_TRUE(online([&] {
    carousel = std::dynamic_pointer_cast<ui::playgames::PlayGamesScreen>(Builder::instance->playScreen);
    return carousel && carousel->get_loadedWidth() == (144 + 432) * 22 + 144;
  }));
  EXPECT_EQ(run_->server().count("game/play_games"), 3);
  const auto& first = carousel->pages[0]->buttons[0];
  EXPECT_EQ(first->gameId, run_->gameId);
  // The session the server gave goes with every request since, and its packaged answers still serve the game.
  first->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  const auto world = game::World::get_instance();
  ASSERT_TRUE(online([&] { return !Builder::instance->playScreen && world->get_level() && world->get_level()->get_loaded(); }));
  EXPECT_EQ(world->id, run_->gameId);
  for (const auto& line : cap.messages()) {
    EXPECT_EQ(line.find("pw-road-2"), std::string::npos) << line;
    EXPECT_EQ(line.find(editorrun::EditorRun::kSessionToken), std::string::npos) << line;
  }
}

TEST_F(EditorLaunch, ThePagesCallbacksReachTheControllerAndPostsAreKept) {
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  auto& page = run_->page();
  struct PasteEditor : Editor {
    std::string pasted;
    std::optional<std::string> paste(const std::string& text) override {
      pasted = text;
      return std::nullopt;
    }
  };
  {
    const auto editor = std::make_shared<PasteEditor>();
    const testsupport::ScopedPort<EditorPort> port(editor);
    EXPECT_TRUE(page.invoke("handlePaste", {platform::Dynamic("{\"nodes\":[]}")}));
    EXPECT_EQ(editor->pasted, "{\"nodes\":[]}");
  }

  // The page's screenshot: the view as PNG bytes, posted; the game has no answer for it, so it is refused.
  TraceCapture cap;
  EXPECT_TRUE(page.invoke("takeScreenshot", {platform::Dynamic()}));
  ASSERT_TRUE(online([&] { return cap.contains("screenshot uploaded"); }));
  EXPECT_EQ(server.count("game/update_screenshot"), 1);

  // A form post: kept with its secrets masked, and answered as a behaviour save is.
  auto client = std::make_shared<server::RESTClient>("behavior", 7302);
  bool saved = false;
  client->addEventListener(server::RESTClientEvent::SUCCESS, Listener([&](Event&) { saved = true; }));
  auto form = std::make_shared<server::PostData>();
  form->urlVars.set("data", "{\"graph\":1}");
  form->urlVars.set("password", "hunter2");
  client->invoke("update", platform::Dynamic(), form);
  ASSERT_TRUE(online([&] { return saved; }));

  std::ifstream log(server.savesLog());
  const std::string posts(std::istreambuf_iterator<char>(log), {});
  const std::string base = server.gameServicesURL();
  const std::size_t shot = posts.find("POST " + base + "/game/update_screenshot/5318807?auth_token=***\n[");
  ASSERT_NE(shot, std::string::npos) << posts;
  EXPECT_NE(posts.find(" bytes]", shot), std::string::npos);
  const std::size_t post = posts.find("POST " + base + "/behavior/update/7302?auth_token=***\n", shot);
  ASSERT_NE(post, std::string::npos) << posts;
  EXPECT_NE(posts.find("data=%7B%22graph%22%3A1%7D", post), std::string::npos) << posts;
  EXPECT_EQ(posts.find("hunter2"), std::string::npos);
  EXPECT_EQ(server.notFound(), 2);  // the sound list and the screenshot
}

// The grid through the real start-up, the way the editor smoke test drives it on a screen: the drag, the clone
// stroke, Backspace and the clipboard keys reach the local server, whose ids reach the entities.
TEST_F(EditorLaunch, TheGridsEditsReachTheServerAndItsIdsReachTheEntities) {
  TraceCapture cap;
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  const auto world = game::World::get_instance();
  const auto level = world->get_level();
  const auto grid = Grid::instance();
  ASSERT_TRUE(grid);
  // The ledge's last block, at cell 13/4 with the sky above it.
  const auto block = level->cellContents(13, 4);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->get_id(), 81042);

  // Backspace in play mode deletes nothing.
  keyPress(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  EXPECT_TRUE(cap.contains("skip delete mode:false cw:null"));
  EXPECT_TRUE(level->cellContents(13, 4));

  escape();
  ASSERT_EQ(Builder::mode, Builder::BUILD_MODE);
  // The level's cover has faded: until then it takes the pointer.
  ASSERT_TRUE(online([&] { return !world->transition->get_visible(); }));
  testsupport::SdlPointer pointer(*app_);

  // Hovered, dragged two cells up, saved.
  pointAt(pointer, 13, 4);
  ASSERT_EQ(grid->selectedList.size(), 1u);
  EXPECT_EQ(grid->selectedList[0], block);
  pointer.press();
  glide(pointer, {{13, 4}, {13, 3}, {13, 2}});
  pointer.release();
  app_->stepFrame();
  EXPECT_EQ(level->cellContents(13, 2), block);
  EXPECT_FALSE(level->cellContents(13, 4));
  ASSERT_TRUE(online([&] { return server.count("entity/update/81042") == 1; }));

  // A click on it opens the edit wheel; its fourth wedge, up-left of the middle, clones its class.
  pointAt(pointer, 13, 2);
  pointer.press();
  pointer.release();
  app_->stepFrame();
  ASSERT_TRUE(grid->editMenu->get_visible());
  const auto wedge = grid->editMenu->localToGlobal({-31, -31});
  pointer.click(static_cast<int>(wedge.x), static_cast<int>(wedge.y));
  app_->stepFrame();
  ASSERT_EQ(grid->get_clone(), block->entityClass);

  // One stroke over three cells of the sky: three copies, one request, the server's ids in the stroke's order.
  const std::int32_t before = static_cast<std::int32_t>(level->entities.values().size());
  pointAt(pointer, 4, 3);
  pointer.press();
  glide(pointer, {{4, 3}, {5, 3}, {6, 3}});
  pointer.release();
  app_->stepFrame();
  ASSERT_TRUE(online([&] { return posted("clone").size() == 1; }));
  EXPECT_NE(posted("clone")[0].find("positions=4%2F3%2C5%2F3%2C6%2F3"), std::string::npos) << posted("clone")[0];
  EXPECT_EQ(static_cast<std::int32_t>(level->entities.values().size()), before + 3);
  std::vector<std::shared_ptr<core::Entity>> copies;
  for (const int col : {4, 5, 6}) copies.push_back(level->cellContents(col, 3));
  ASSERT_TRUE(copies[0] && copies[1] && copies[2]);
  ASSERT_TRUE(online([&] { return copies[2]->get_id() == editorrun::EditorRun::kFirstNewId + 2; }));
  EXPECT_EQ(copies[0]->get_id(), editorrun::EditorRun::kFirstNewId);
  EXPECT_EQ(copies[1]->get_id(), editorrun::EditorRun::kFirstNewId + 1);
  grid->set_clone(nullptr);  // the tool bar's "done cloning"

  // The middle copy hovered and deleted with Backspace: one "destroy_list" naming it.
  pointAt(pointer, 5, 3);
  ASSERT_EQ(grid->selectedList.size(), 1u);
  keyPress(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  EXPECT_FALSE(level->cellContents(5, 3));
  ASSERT_TRUE(online([&] { return posted("destroy_list").size() == 1; }));
  EXPECT_NE(posted("destroy_list")[0].find("del_ids=" + std::to_string(copies[1]->get_id())), std::string::npos)
      << posted("destroy_list")[0];

  // The first copy hovered and copied, then pasted on another cell: one "new_list", the next id.
  pointAt(pointer, 4, 3);
  keyPress(SDLK_c, SDL_SCANCODE_C, true);
  ASSERT_EQ(grid->clipboard.size(), 1u);
  pointAt(pointer, 9, 3);
  keyPress(SDLK_v, SDL_SCANCODE_V, true);
  const auto pasted = level->cellContents(9, 3);
  ASSERT_TRUE(pasted);
  ASSERT_TRUE(online([&] { return !grid->awaitingIds; }));
  EXPECT_EQ(posted("new_list").size(), 1u);
  EXPECT_EQ(pasted->get_id(), editorrun::EditorRun::kFirstNewId + 3);
  EXPECT_EQ(server.notFound(), 1);  // still only the sound list
}

// The edit wheel's Delete is answered by the server, so no alert comes up; and a click that a dialog or the
// behaviour window takes never reaches the grid beneath: no wheel opens under an alert's OK, and the window's
// buttons leave no press or release in the grid's trace.
TEST_F(EditorLaunch, DeleteFromTheEditWheelIsAnsweredAndDialogsKeepTheirClicksFromTheGrid) {
  TraceCapture cap;
  ASSERT_TRUE(launchEditor());
  const auto grid = Grid::instance();
  ASSERT_TRUE(grid);
  const auto world = game::World::get_instance();
  const auto level = world->get_level();
  testsupport::SdlPointer pointer(*app_);
  const auto gridTraced = [&cap] { return cap.contains("grid mouse down") || cap.contains("onMouseUp"); };

  // The ledge's last block, clicked: its third wedge, down-left of the middle, deletes it.
  const auto block = level->cellContents(13, 4);
  ASSERT_TRUE(block);
  pointAt(pointer, 13, 4);
  pointer.press();
  pointer.release();
  app_->stepFrame();
  ASSERT_TRUE(grid->editMenu->get_visible());
  const auto wedge = grid->editMenu->localToGlobal({-31, 31});
  pointer.click(static_cast<int>(wedge.x), static_cast<int>(wedge.y));
  app_->stepFrame();
  EXPECT_FALSE(level->cellContents(13, 4));
  const auto alertUp = [] {
    for (int i = 0; RunState::overlay && i < RunState::overlay->get_numChildren(); ++i)
      if (std::dynamic_pointer_cast<ui::ConnectionAlert>(RunState::overlay->getChildAt(i))) return true;
    return false;
  };
  ASSERT_TRUE(online([&] { return cap.contains("{\"method\":\"destroy\"}") || alertUp(); }));
  EXPECT_EQ(run_->server().count("entity/destroy/81042"), 1);
  EXPECT_FALSE(alertUp());
  EXPECT_EQ(run_->server().notFound(), 1);  // still only the sound list

  // An alert over an empty cell: its OK closes it and nothing else.
  pointAt(pointer, 4, 3);
  const auto alert = ui::ConnectionAlert::create("Cannot Update Object - Network Error!");
  app_->stepFrame();
  const auto ok = alert->okButton->getBounds(app_->stage());
  cap.clear();
  pointer.click(static_cast<int>(ok.x + ok.width / 2), static_cast<int>(ok.y + ok.height / 2));
  app_->stepFrame();
  EXPECT_FALSE(alert->get_parent());
  EXPECT_FALSE(grid->createMenu->get_visible());
  EXPECT_FALSE(gridTraced());
  // The grid's own clicks still reach it.
  pointAt(pointer, 4, 3);
  pointer.press();
  pointer.release();
  app_->stepFrame();
  EXPECT_TRUE(grid->createMenu->get_visible());
  EXPECT_TRUE(gridTraced());
  const auto cancel = grid->createMenu->localToGlobal({40, 0});
  pointer.click(static_cast<int>(cancel.x), static_cast<int>(cancel.y));
  app_->stepFrame();
  EXPECT_FALSE(grid->createMenu->get_visible());

  // The behaviour window's palette and OK button.
  const auto player = world->library->byName("Player");
  ASSERT_TRUE(player && ui::BehaviorWindow::open(player));
  app_->stepFrame();
  const auto& graph = player->behaviorComponent;
  const std::size_t blocks = graph->nodes.size();
  cap.clear();
  for (const char* caption : {"Once", "OK"}) {
    SCOPED_TRACE(caption);
    clickButton(pointer, caption);
    EXPECT_FALSE(gridTraced());
  }
  EXPECT_EQ(graph->nodes.size(), blocks + 1);
  EXPECT_FALSE(ui::BehaviorWindow::instance());
}

// In the running window, with the Player's graph moved right of a bare stretch of canvas: a click there opens the
// canvas wheel, and the select button's band from there over a block the selection wheel, each at the release and
// open until the next release, which its Cancel wedge takes.
TEST_F(EditorLaunch, TheCanvasAndSelectionWheelsOpenAtTheReleaseAndStayForTheNextOne) {
  ASSERT_TRUE(launchEditor());
  const auto world = game::World::get_instance();
  const auto window = ui::BehaviorWindow::open(world->library->byName("Player"));
  ASSERT_TRUE(window);
  app_->stepFrame();
  const auto focus = ui::Workbench::get_inFocus();
  ASSERT_TRUE(focus);
  const auto box = focus->getAABB();
  focus->set_x(700 - box.x * focus->get_scaleX());
  focus->set_y(60 - box.y * focus->get_scaleY());
  focus->renderClickMap();
  app_->stepFrame();
  testsupport::SdlPointer pointer(*app_);
  const auto wedge = [&](const com::corvix::components::WheelMenu& menu, double dx, double dy) {
    const auto at = menu.localToGlobal({dx, dy});
    pointer.click(static_cast<int>(at.x), static_cast<int>(at.y));
    app_->stepFrame();
  };

  pointer.click(400, 300);
  app_->stepFrame();
  const auto canvasMenu = ui::Workbench::state().wheelMenu;
  ASSERT_TRUE(canvasMenu);
  EXPECT_TRUE(canvasMenu->get_visible());
  EXPECT_EQ(canvasMenu->localToGlobal({0, 0}), (platform::geom::Point{400, 300}));
  wedge(*canvasMenu, -55, 0);  // Cancel, the left half
  EXPECT_FALSE(canvasMenu->get_visible());

  // The block nearest the graph's top-left corner.
  std::shared_ptr<platform::display::Sprite> corner;
  for (const auto& node : focus->get_graph()->nodes.snapshot()) {
    const auto view = focus->viewOf(*node);
    if (!view || !view->sprite) continue;
    const auto at = view->sprite->localToGlobal({0, 0});
    if (!corner || at.x + at.y < corner->localToGlobal({0, 0}).x + corner->localToGlobal({0, 0}).y) corner = view->sprite;
  }
  ASSERT_TRUE(corner);
  const auto target = corner->localToGlobal({10, 10});
  const auto select = window->selectBtn->getBounds(app_->stage());
  pointer.click(static_cast<int>(select.x + select.width / 2), static_cast<int>(select.y + select.height / 2));
  app_->stepFrame();
  ASSERT_TRUE(ui::Workbench::isSelecting());
  const platform::geom::Point from{target.x - 150, target.y - 30};
  pointer.moveTo(static_cast<int>(from.x), static_cast<int>(from.y));
  pointer.press();
  for (int step = 1; step <= 8; ++step) {
    pointer.moveTo(static_cast<int>(from.x + (target.x - from.x) * step / 8),
                   static_cast<int>(from.y + (target.y - from.y) * step / 8));
    app_->stepFrame();
  }
  // Back a little into the band before the release, as a hand does.
  pointer.moveTo(static_cast<int>(target.x - 6), static_cast<int>(target.y - 6));
  app_->stepFrame();
  pointer.release();
  app_->stepFrame();
  EXPECT_FALSE(ui::Workbench::isSelecting());
  EXPECT_FALSE(focus->selectedNodes.empty());
  const auto selectionMenu = ui::Workbench::state().selectionMenu;
  ASSERT_TRUE(selectionMenu);
  EXPECT_TRUE(selectionMenu->get_visible());
  wedge(*selectionMenu, 31, 31);  // Cancel, the lower right quarter
  EXPECT_FALSE(selectionMenu->get_visible());
  EXPECT_EQ(corner->get_alpha(), 1);
  window->close();
}

// The behaviour window on the sample game's Player class, driven through the platform's pointer and keys: OK
// posts the graph as loaded; opened again, the palette's "Once" places a block as one edit, Ctrl+Z takes it
// back, and OK posts the same graph again.
TEST_F(EditorLaunch, TheBehaviorWindowPlacesFromThePaletteUndoesAndSavesTheGraphAsItWas) {
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  escape();
  ASSERT_EQ(Builder::mode, Builder::BUILD_MODE);
  const auto world = game::World::get_instance();
  ASSERT_TRUE(online([&] { return !world->transition->get_visible(); }));
  const auto player = world->library->byName("Player");
  ASSERT_TRUE(player && player->behaviorComponent);
  const auto& graph = player->behaviorComponent;
  testsupport::SdlPointer pointer(*app_);

  const auto saves = [&] {
    std::vector<std::string> bodies;
    const std::string path = std::string(nettest::GameServer::SERVICES_PATH) + "/behavior/update/";
    for (const auto& r : server.requests())
      if (r.path.rfind(path, 0) == 0) bodies.push_back(r.body);
    return bodies;
  };
  const auto click = [&](const std::string& caption) { clickButton(pointer, caption); };

  ASSERT_TRUE(ui::BehaviorWindow::open(player));
  app_->stepFrame();
  click("OK");
  EXPECT_FALSE(ui::BehaviorWindow::instance());
  ASSERT_TRUE(online([&] { return saves().size() == 1; }));

  const auto window = ui::BehaviorWindow::open(player);
  ASSERT_TRUE(window);
  app_->stepFrame();
  const std::size_t blocks = graph->nodes.size();
  const std::size_t edits = graph->history->get_position();
  click("Once");
  EXPECT_EQ(graph->nodes.size(), blocks + 1);
  EXPECT_EQ(graph->history->get_position(), edits + 1);
  EXPECT_TRUE(window->undo->get_enabled());
  keyPress(SDLK_z, SDL_SCANCODE_Z, true);
  EXPECT_EQ(graph->nodes.size(), blocks);
  EXPECT_TRUE(window->redo->get_enabled());
  click("OK");
  ASSERT_TRUE(online([&] { return saves().size() == 2; }));
  EXPECT_EQ(saves()[1], saves()[0]);
}

// A hovered block through the behaviour window and live play under it (play, stop, OK): back on the level
// nothing is selected and no scale handle shows, and a drag from empty sky pans the view and moves no block.
TEST_F(EditorLaunch, TheBehaviorWindowAndLivePlayLeaveNoSelectionForTheNextDrag) {
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  escape();
  const auto world = game::World::get_instance();
  ASSERT_TRUE(online([&] { return !world->transition->get_visible(); }));
  const auto level = world->get_level();
  const auto grid = Grid::instance();
  const auto block = level->cellContents(13, 4);
  ASSERT_TRUE(block);
  testsupport::SdlPointer pointer(*app_);
  pointAt(pointer, 13, 4);
  ASSERT_EQ(grid->selectedList.size(), 1u);

  const auto window = ui::BehaviorWindow::open(world->library->byName("Player"));
  ASSERT_TRUE(window);
  app_->stepFrame();
  window->livePlay();
  for (int i = 0; i < 10; ++i) app_->stepFrame();
  window->liveStop();
  app_->stepFrame();
  clickButton(pointer, "OK");
  ASSERT_FALSE(ui::BehaviorWindow::instance());
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_FALSE(grid->scaleHandle->get_visible());

  ASSERT_FALSE(level->cellContents(9, 2));
  pointAt(pointer, 9, 2);
  const double worldX = world->get_x();
  pointer.press();
  glide(pointer, {{9, 2}, {10, 2}, {11, 2}});
  pointer.release();
  app_->stepFrame();
  EXPECT_EQ(level->cellContents(13, 4), block);
  EXPECT_NE(world->get_x(), worldX);  // the view was dragged
  for (int i = 0; i < 10; ++i) app_->stepFrame();
  EXPECT_EQ(server.count("entity/update/" + std::to_string(block->get_id())), 0);
}

// At least one bitmap label under `root`, and none of them still loading its font.
static bool labelsReady(const std::shared_ptr<platform::display::DisplayObject>& root) {
  int labels = 0;
  bool loading = false;
  const std::function<void(const std::shared_ptr<platform::display::DisplayObject>&)> visit = [&](const auto& at) {
    if (const auto label = std::dynamic_pointer_cast<ui::BitmapLabel>(at)) ++labels, loading |= label->isLoading();
    const auto box = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(at);
    for (int i = 0; box && i < box->get_numChildren(); ++i) visit(box->getChildAt(i));
  };
  visit(root);
  return labels > 0 && !loading;
}

// The editor entered after play shows what a fresh start of it shows: the bodies at their placed cells and the
// level's layers drawn once, nothing of the last play frame.
TEST_F(EditorLaunch, TheEditorAfterPlayLooksLikeAFreshOne) {
  ASSERT_TRUE(launch());
  const auto world = game::World::get_instance();
  testsupport::SdlPointer pointer(*app_);
  // The same view each time: scale 1 at one place, the pointer off the level.
  const auto editorFrame = [&] {
    escape();
    EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
    EXPECT_TRUE(online([&] { return !world->transition->get_visible(); }));
    world->set_scaleX(1);
    world->set_scaleY(1);
    world->set_x(100);
    world->set_y(100);
    Grid::instance()->buildGrid();
    pointer.moveTo(1270, 710);
    for (int i = 0; i < 60; ++i) app_->stepFrame();  // the layers' fades are over
    // The interface's labels drawn: on a busy machine their font can still be on its way after the fades.
    EXPECT_TRUE(online([&] { return labelsReady(app_->stage()); }));
    Grid::instance()->set_cursorVisible(false);  // its label tells where the pointer went in between
    // Entering the editor flashes the layer's hint for a while: the two entries are at different points of it.
    if (const auto& bar = EditorSession::current()->toolbar; bar && bar->fgLayerHint)
      bar->fgLayerHint->set_visible(false);
    return rendertest::renderToBitmap(*app_->stage(), 1280, 720);
  };
  const auto fresh = editorFrame();
  ASSERT_TRUE(fresh);

  escape();
  ASSERT_EQ(Builder::mode, Builder::PLAY_MODE);
  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  for (int i = 0; i < 240; ++i) app_->stepFrame();
  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  for (int i = 0; i < 30; ++i) app_->stepFrame();
  const auto after = editorFrame();
  ASSERT_TRUE(after);

  // Pixel for pixel, and where they differ.
  int differing = 0;
  int left = 1280, top = 720, right = -1, bottom = -1;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      if (fresh->getPixel32(x, y) == after->getPixel32(x, y)) continue;
      ++differing;
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(differing, 0) << "from " << left << "," << top << " to " << right << "," << bottom;
}

}  // namespace

namespace {

// Whether anything of the editor's windows is still in the tree under `root`.
bool holdsEditorWindow(const platform::display::DisplayObject& root) {
  if (dynamic_cast<const Grid*>(&root) || dynamic_cast<const ui::BehaviorWindow*>(&root) ||
      dynamic_cast<const ui::Workbench*>(&root) || dynamic_cast<const com::corvix::components::WheelMenu*>(&root) ||
      dynamic_cast<const ui::PopUp*>(&root))
    return true;
  const auto* box = dynamic_cast<const platform::display::DisplayObjectContainer*>(&root);
  for (int i = 0; box && i < box->get_numChildren(); ++i)
    if (holdsEditorWindow(*box->getChildAt(i))) return true;
  return false;
}

}  // namespace

// The program's exit road, as src/main.cpp ends it: with the behaviour window open over live play, a band's
// selection on its canvas and a block held by the pointer, the editor's clean-up takes every window down while
// the application is still there: nothing of them is left on the stage or kept by a static, nothing is saved.
TEST_F(EditorLaunch, TheEditorsCleanUpTakesTheBehaviorWindowDownWithItsSelectionDragAndLivePlay) {
  ASSERT_TRUE(launch());
  escape();
  const auto world = game::World::get_instance();
  ASSERT_TRUE(online([&] { return !world->transition->get_visible(); }));
  const auto player = world->library->byName("Player");
  ASSERT_TRUE(player && player->behaviorComponent);
  testsupport::SdlPointer pointer(*app_);

  const std::weak_ptr<ui::BehaviorWindow> window = ui::BehaviorWindow::open(player);
  ASSERT_TRUE(window.lock());
  app_->stepFrame();
  const std::weak_ptr<ui::Workbench> canvas = ui::Workbench::get_inFocus();
  ASSERT_TRUE(canvas.lock());
  // The blocks' top-left corner 40 pixels inside the canvas, as the launcher's F8 puts it.
  const auto box = canvas.lock()->getAABB();
  canvas.lock()->set_x(40 - box.x * canvas.lock()->get_scaleX());
  canvas.lock()->set_y(40 - box.y * canvas.lock()->get_scaleY());
  canvas.lock()->renderClickMap();
  app_->stepFrame();
  const auto corner = canvas.lock()->localToGlobal({box.x, box.y});
  window.lock()->selectMode();
  pointer.moveTo(static_cast<int>(corner.x) - 20, static_cast<int>(corner.y) - 20);
  app_->stepFrame();
  pointer.press();
  pointer.moveTo(static_cast<int>(corner.x) + 250, static_cast<int>(corner.y) + 150);
  app_->stepFrame();
  pointer.release();
  app_->stepFrame();
  ASSERT_FALSE(canvas.lock()->selectedNodes.empty());
  const std::weak_ptr<logic::Node> held = canvas.lock()->selectedNodes.front();
  const std::weak_ptr<ui::NodeView> picture = canvas.lock()->viewOf(*held.lock());
  ASSERT_TRUE(picture.lock() && picture.lock()->sprite);
  window.lock()->livePlay();
  app_->stepFrame();
  ASSERT_TRUE(RunState::live);
  const auto grab = picture.lock()->sprite->localToGlobal({60, 20});
  pointer.moveTo(static_cast<int>(grab.x), static_cast<int>(grab.y));
  app_->stepFrame();
  pointer.press();
  pointer.moveTo(static_cast<int>(grab.x) + 90, static_cast<int>(grab.y) + 40);
  app_->stepFrame();
  const std::weak_ptr<Grid> grid = EditorSession::current()->controllerGrid;
  const auto saves = [&] { return run_->server().count("behavior/update") + run_->server().count("entity/update"); };
  const int saved = saves();

  Editor::closeAll();
  EXPECT_FALSE(window.lock());
  EXPECT_FALSE(canvas.lock());
  EXPECT_FALSE(picture.lock());
  EXPECT_FALSE(grid.lock());
  EXPECT_FALSE(player->graph->view);
  EXPECT_FALSE(RunState::live);
  EXPECT_FALSE(ui::BehaviorSession::current().blockPressed);
  EXPECT_TRUE(ui::Workbench::stack().empty());
  EXPECT_FALSE(ui::Workbench::state().selectionMenu || ui::Workbench::state().selector || ui::Workbench::state().wheelMenu);
  EXPECT_FALSE(holdsEditorWindow(*app_->stage()));
  EXPECT_EQ(saves(), saved);
  // The level plays on, and another frame reaches nothing that went.
  pointer.release();
  app_->stepFrame();
}

// The same with the level editor in use: an entity's edit window open on the grid, another entity held in a drag.
TEST_F(EditorLaunch, TheEditorsCleanUpTakesTheGridDownWithItsEntityWindowAndADrag) {
  ASSERT_TRUE(launch());
  escape();
  const auto world = game::World::get_instance();
  ASSERT_TRUE(online([&] { return !world->transition->get_visible(); }));
  const auto grid = Grid::instance();
  ASSERT_TRUE(grid);
  testsupport::SdlPointer pointer(*app_);
  // The ledge's last block: a click opens the edit wheel, whose first wedge, up-right, opens its window.
  pointAt(pointer, 13, 4);
  pointer.press();
  pointer.release();
  app_->stepFrame();
  ASSERT_TRUE(grid->editMenu->get_visible());
  const auto wedge = grid->editMenu->localToGlobal({31, -31});
  pointer.click(static_cast<int>(wedge.x), static_cast<int>(wedge.y));
  app_->stepFrame();
  const std::weak_ptr<platform::display::DisplayObject> entityWindow = grid->currentWindow;
  ASSERT_TRUE(entityWindow.lock());
  // The window closed by its OK would free the grid; held open, a second entity is dragged under it.
  pointAt(pointer, 12, 4);
  pointer.press();
  glide(pointer, {{12, 4}, {12, 3}, {12, 2}});
  const std::weak_ptr<Grid> held = grid;
  const int moves = run_->server().count("entity/update");

  Editor::closeAll();
  EXPECT_FALSE(entityWindow.lock() && entityWindow.lock()->get_parent());
  EXPECT_FALSE(Grid::instance() || EditorSession::current()->controllerGrid);
  EXPECT_EQ(held.lock().use_count(), 2) << "only this test and its copy above still hold the grid";
  EXPECT_FALSE(holdsEditorWindow(*app_->stage()));
  EXPECT_EQ(run_->server().count("entity/update"), moves);
  pointer.release();
  app_->stepFrame();
}

// The library over the sample game's game layer, opened with the Library button and searched by typing.
TEST_F(EditorLaunch, TheLibraryShowsTheGameLayerSortedAndSearchesOnceAfterABurstOfKeys) {
  ASSERT_TRUE(launchEditor());
  const auto bar = EditorSession::current()->toolbar;
  ASSERT_TRUE(bar && bar->libraryBtn);
  testsupport::SdlPointer pointer(*app_);
  const auto centre = [this](const platform::display::DisplayObject& object) {
    const auto box = object.getBounds(app_->stage());
    return std::pair<int, int>(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height / 2));
  };
  const auto [lx, ly] = centre(*bar->libraryBtn);
  pointer.click(lx, ly);
  app_->stepFrame();
  const auto library = std::dynamic_pointer_cast<ui::LibraryWindow>(bar->currentPop);
  ASSERT_TRUE(library);
  const auto names = [&library] {
    std::vector<std::string> out;
    for (const auto& b : library->classButtons) out.push_back(b->get_label());
    return out;
  };
  // Fourteen classes on the game layer: 4 x 4 in one page, with the search field.
  EXPECT_EQ(names(), (std::vector<std::string>{"Ball", "BigCrate", "Cave Player", "Coin", "Crate", "Critter", "Door",
                                               "Exit", "Fountain", "Ground", "Hero", "Player", "Rock", "Spark"}));
  EXPECT_EQ(library->grid.x, 4);
  EXPECT_EQ(library->grid.y, 4);
  EXPECT_EQ(library->get_width(), 438);
  EXPECT_EQ(library->get_height(), 334);
  ASSERT_TRUE(library->search);
  EXPECT_EQ(library->search->get_text(), "Search");
  EXPECT_TRUE(library->classButtons[1]->icon) << "BigCrate shows its picture";

  // A click in the field empties it; three keys, one search 600 ms after the first.
  const auto [sx, sy] = centre(*library->search);
  pointer.click(sx, sy);
  app_->stepFrame();
  EXPECT_EQ(library->search->get_text(), "");
  const double first = platform::system::Clock::now();
  for (const char* key : {"c", "r", "*"}) {
    testsupport::sdlType(*app_, key);
    app_->stepFrame();
  }
  ASSERT_TRUE(runUntil([&] { return library->searchTerm.has_value(); }));
  EXPECT_GE(platform::system::Clock::now() - first, ui::LibraryWindow::SEARCH_DELAY);
  EXPECT_LT(platform::system::Clock::now() - first, ui::LibraryWindow::SEARCH_DELAY + 100);
  EXPECT_EQ(library->searchTerm, "cr*");
  EXPECT_EQ(names(), (std::vector<std::string>{"BigCrate", "Crate", "Critter"}));

  // A block's name finds the classes whose graphs hold one.
  library->search->set_text("keyboard");
  library->searchChange();
  ASSERT_TRUE(runUntil([&] { return !library->searchUpdatePending; }, 120));
  EXPECT_EQ(names(), (std::vector<std::string>{"Cave Player", "Player"}));
}

// The sample game's Player from the library, with the real pointer: its window edits the class alone, "Physics >"
// slides the switches in, "movable" off makes it a rectangle, and OK sends one update of the Player's record with
// its fields in the server's order; the library comes back.
TEST_F(EditorLaunch, ThePlayerFromTheLibraryLosesMovableAndOkSendsOneUpdate) {
  ASSERT_TRUE(launchEditor());
  const auto session = EditorSession::current();
  ASSERT_TRUE(session->toolbar);
  const auto library = openLibrary(*session);
  ASSERT_TRUE(library);
  const auto playerButton = classButton(*library, 3105);
  ASSERT_TRUE(playerButton);
  testsupport::SdlPointer pointer(*app_);
  const auto clickOn = [&](const platform::display::DisplayObject& target, double dx = -1) {
    const auto box = target.getBounds(app_->stage());
    pointer.click(static_cast<int>(box.x + (dx < 0 ? box.width / 2 : dx)), static_cast<int>(box.y + box.height / 2));
    app_->stepFrame();
  };
  clickOn(*playerButton);
  const auto window = std::dynamic_pointer_cast<ui::EntityWindow>(session->toolbar->currentPop);
  ASSERT_TRUE(window);
  const auto& form = window->form();
  EXPECT_EQ(window->get_heading(), "Edit Game Object");
  EXPECT_FALSE(window->closeOnGridClick);
  EXPECT_FALSE(form.entityName || form.deleteButton || form.addButton);
  const auto player = window->get_entityClass();
  ASSERT_EQ(player->get_id(), 3105);
  ASSERT_TRUE(player->get_moves());

  clickOn(*form.physicsBtn);
  ASSERT_TRUE(online([&] { return form.columns->get_x() == ui::EntityClassForm::PHYSICS_SHIFT; }));
  clickOn(*form.moves, 12);  // on the box: the caption takes no clicks
  EXPECT_FALSE(player->get_moves());
  EXPECT_EQ(player->collider.value_or(""), "rectangle");
  EXPECT_FALSE(form.gravity->get_visible());
  EXPECT_FALSE(form.density->get_enabled() || form.dir->get_enabled());

  const int before = run_->server().count("entity_class");
  clickOn(*form.okButton);
  EXPECT_FALSE(window->get_parent());
  EXPECT_TRUE(library->get_visible()) << "the library returns";
  ASSERT_TRUE(online([&] { return run_->server().count("entity_class/update/3105") == 1; }));
  std::string target;
  for (const auto& r : run_->server().requests())
    if (r.path.ends_with("/entity_class/update/3105")) target = pagetext::urlDecode(r.target);
  EXPECT_NE(target.find("entity_class[moves]=false"), std::string::npos) << target;
  EXPECT_NE(target.find("entity_class[collider]=rectangle"), std::string::npos) << target;
  EXPECT_LT(target.find("[game_id]"), target.find("[name]"));
  EXPECT_LT(target.find("[physics_rot]"), target.find("[collider]"));
  EXPECT_EQ(run_->server().count("entity_class"), before + 1);
}

// True when the object and every container above it up to the stage are shown.
static bool shownOnStage(const platform::display::DisplayObject& object) {
  const platform::display::DisplayObject* top = &object;
  for (auto at = &object; at; at = at->get_parent().get()) {
    if (!at->get_visible()) return false;
    top = at;
  }
  return dynamic_cast<const platform::display::Stage*>(top) != nullptr;
}

// The Player's graph reached as an author does, Library, Player, Behaviors, twice (the class window comes back
// between), with the window's play and stop: after the stop the backdrop covers the level again and a click on a
// block's title shows its settings.
TEST_F(EditorLaunch, TheGraphFromTheClassWindowStopsLivePlayBackToItsBackdropAndBlockSettings) {
  ASSERT_TRUE(launchEditor());
  const auto session = EditorSession::current();
  ASSERT_TRUE(session->toolbar);
  testsupport::SdlPointer pointer(*app_);
  const auto clickOn = [&](const platform::display::DisplayObject& target, double dy = -1) {
    const auto box = target.getBounds(app_->stage());
    pointer.click(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + (dy < 0 ? box.height / 2 : dy)));
    app_->stepFrame();
  };
  const auto library = openLibrary(*session);
  ASSERT_TRUE(library);
  const auto playerButton = classButton(*library, 3105);
  ASSERT_TRUE(playerButton);
  clickOn(*playerButton);
  const auto classWindow = std::dynamic_pointer_cast<ui::EntityWindow>(session->toolbar->currentPop);
  ASSERT_TRUE(classWindow && classWindow->form().behaviorBtn);

  clickOn(*classWindow->form().behaviorBtn);
  ASSERT_TRUE(ui::BehaviorWindow::instance());
  EXPECT_FALSE(classWindow->get_visible());
  app_->stepFrame();
  clickButton(pointer, "OK");
  ASSERT_FALSE(ui::BehaviorWindow::instance());
  ASSERT_TRUE(shownOnStage(*classWindow->form().behaviorBtn)) << "the class window comes back";
  clickOn(*classWindow->form().behaviorBtn);
  const auto window = ui::BehaviorWindow::instance();
  ASSERT_TRUE(window && window->playBtn && window->stopBtn);
  for (int i = 0; i < 3; ++i) app_->stepFrame();
  clickOn(*window->playBtn);
  ASSERT_EQ(Builder::mode, Builder::PLAY_MODE);
  for (int i = 0; i < 10; ++i) app_->stepFrame();
  clickOn(*window->stopBtn);
  for (int i = 0; i < 3; ++i) app_->stepFrame();
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_FALSE(classWindow->get_visible()) << "the class window waits for the behaviour window";
  ASSERT_TRUE(window->panel && window->panel->slicedRect && window->panel->slicedRect->tilemap);
  EXPECT_TRUE(shownOnStage(*window->panel->slicedRect->tilemap)) << "the backdrop covers the level again";

  const auto focus = ui::Workbench::get_inFocus();
  ASSERT_TRUE(focus && focus->get_graph());
  // The graph's top-left corner 40 pixels inside the canvas, as the launcher's F8 puts it.
  const auto corner = focus->getAABB();
  focus->set_x(40 - corner.x * focus->get_scaleX());
  focus->set_y(40 - corner.y * focus->get_scaleY());
  focus->renderClickMap();
  std::shared_ptr<ui::NodeView> top;
  for (const auto& node : focus->get_graph()->nodes.snapshot()) {
    const auto view = focus->viewOf(*node);
    if (node->name != "Number" || !view || !view->sprite) continue;
    if (!top || view->sprite->localToGlobal({0, 0}).y < top->sprite->localToGlobal({0, 0}).y) top = view;
  }
  ASSERT_TRUE(top);
  pointer.moveTo(0, 0);
  app_->stepFrame();
  const auto at = top->sprite->localToGlobal({40, 12});
  pointer.moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
  app_->stepFrame();
  pointer.click(static_cast<int>(at.x), static_cast<int>(at.y));
  app_->stepFrame();
  const auto& props = ui::Workbench::state().nodeProps;
  ASSERT_TRUE(props && props->isOpen()) << "a click at " << at.x << "," << at.y;
  EXPECT_TRUE(shownOnStage(*props->okBtn)) << "the settings show on the stage";
}
