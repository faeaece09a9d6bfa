// The editor launcher's road through the real start-up: the packaged game served by the local game server, a
// test page as the page bridge, so the run is online and not play-only; it starts in play mode and the
// Escape key switches to the editor and back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "app/Editor.hpp"
#include "app/Grid.hpp"
#include "events/ModeChangedEvent.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/net/Network.hpp"
#include "support/EditorRun.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

class EditorLaunch : public SampleGameShell {
 protected:
  void SetUp() override {
    SampleGameShell::SetUp();
    runDir_ = (fs::temp_directory_path() / ("editor-run-" + std::to_string(::getpid()))).string();
    run_ = std::make_unique<editorrun::EditorRun>(MOBRA_BUILD_DIR, runDir_);
  }
  void TearDown() override {
    SampleGameShell::TearDown();
    run_.reset();
    std::error_code ec;
    fs::remove_all(runDir_, ec);
  }

  // Starts the program on the run folder as the launcher does, and runs it until the first level has loaded.
  bool launch() {
    auto& app = startApp();
    if (!platform::assets::Assets::init(run_->runDir())) return false;
    Main::launch(app.stage());
    if (!online([] { return Builder::startupComplete; })) return false;
    auto world = game::World::get_instance();
    return online([&] { return world->get_level() && world->get_level()->get_loaded(); });
  }
  // Runs frames, letting the transfers in, until the condition holds; false when it does not within the cap.
  bool online(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      platform::net::waitForEvents(2);
      app_->stepFrame();
    }
    return true;
  }
  void escape() {
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    app_->stepFrame();
  }

  std::string runDir_;
  std::unique_ptr<editorrun::EditorRun> run_;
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
  // Thirteen class pictures, the default logo, the banner's lock icon, the page of the heart labels' font and
  // the page of the theme's font, which the titles of the banner and the return window show. A label asks for its
  // page unless another's has arrived by then, so the heart's three labels may ask for theirs three times and the
  // two titles for theirs twice.
  EXPECT_EQ(distinct.size(), 17u);
  EXPECT_LE(pictures, 20);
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
  EXPECT_TRUE(Editor::controllerGrid->get_visible());
  EXPECT_FALSE(cap.contains("Cannot save, no permission"));

  escape();
  EXPECT_EQ(Builder::mode, Builder::PLAY_MODE);
  EXPECT_EQ(modeChanged, 2);
  EXPECT_EQ(page.count("resetSplash"), 2);
  EXPECT_FALSE(Editor::controllerGrid->get_visible());

  // The page's "openEditor" is the same switch.
  EXPECT_TRUE(page.invoke("openEditor"));
  EXPECT_EQ(Builder::mode, Builder::BUILD_MODE);
  EXPECT_EQ(modeChanged, 3);
}

TEST_F(EditorLaunch, ThePagesCallbacksReachTheControllerAndPostsAreKept) {
  ASSERT_TRUE(launch());
  auto& server = run_->server();
  auto& page = run_->page();
  std::string pasted;
  Builder::pasteCallback = [&](const std::string& text) { pasted = text; };
  EXPECT_TRUE(page.invoke("handlePaste", {platform::Dynamic("{\"nodes\":[]}")}));
  EXPECT_EQ(pasted, "{\"nodes\":[]}");

  // The page's screenshot: the view as PNG bytes, posted; the game has no answer for it, so it is refused.
  TraceCapture cap;
  EXPECT_TRUE(page.invoke("takeScreenshot", {platform::Dynamic()}));
  ASSERT_TRUE(online([&] { return cap.contains("screenshot uploaded"); }));
  EXPECT_EQ(server.count("game/update_screenshot"), 1);

  // A form post: kept with its secrets masked.
  auto client = std::make_shared<server::RESTClient>("behavior", 7302);
  bool failed = false;
  client->addEventListener(server::RESTClientEvent::FAILURE, Listener([&](Event&) { failed = true; }));
  auto form = std::make_shared<server::PostData>();
  form->urlVars.set("data", "{\"graph\":1}");
  form->urlVars.set("password", "hunter2");
  client->invoke("update", platform::Dynamic(), form);
  ASSERT_TRUE(online([&] { return failed; }));

  std::ifstream log(server.savesLog());
  const std::string saved(std::istreambuf_iterator<char>(log), {});
  const std::string base = server.gameServicesURL();
  const std::size_t shot = saved.find("POST " + base + "/game/update_screenshot/5318807?auth_token=***\n[");
  ASSERT_NE(shot, std::string::npos) << saved;
  EXPECT_NE(saved.find(" bytes]", shot), std::string::npos);
  const std::size_t post = saved.find("POST " + base + "/behavior/update/7302?auth_token=***\n", shot);
  ASSERT_NE(post, std::string::npos) << saved;
  EXPECT_NE(saved.find("data=%7B%22graph%22%3A1%7D", post), std::string::npos) << saved;
  EXPECT_EQ(saved.find("hunter2"), std::string::npos);
  EXPECT_EQ(server.notFound(), 3);  // the sound list, the screenshot and the form
}

}  // namespace
