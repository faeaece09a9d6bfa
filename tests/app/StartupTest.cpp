// The start-up chain from the platform's hand-over to a running game, headless, on packaged games.
#include <gtest/gtest.h>

#include "base/buildconfig/BuildConfig.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/net/Network.hpp"
#include "support/TestServer.hpp"
#include "widgets/Growl.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Style.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

const std::string kFixture = std::string(MOBRA_FIXTURES "/app");

// The controller's static start-up flags at one moment, compared as a group. It is not the
// RunState that holds the cell size in the scaling tests.
struct RunState {
  std::int32_t mode;
  bool playOnly;
  bool bundled;
  bool startupComplete;
  ScaleMode scaleMode;
};

// The checks are EXPECT, not ASSERT, so one call reports each field that differs, and the scoped
// trace says at which moment of start-up it happened.
void expectState(const RunState& want, const char* moment) {
  SCOPED_TRACE(moment);
  EXPECT_EQ(Builder::mode, want.mode);
  EXPECT_EQ(Builder::playOnly, want.playOnly);
  EXPECT_EQ(Builder::bundled, want.bundled);
  EXPECT_EQ(Builder::startupComplete, want.startupComplete);
  EXPECT_EQ(Builder::scaleMode, want.scaleMode);
}

class StartupTest : public ShellTest {};

TEST_F(StartupTest, PackagedGameStartsInPlayModeWithLetterbox) {
  // This must come before startApp and launch, since it records the statics before anything has
  // run: mode 0, and bundled already true.
  expectState({0, false, true, false, ScaleMode::None}, "program start");

  auto& app = startApp(1280, 720);
  // The assets must be in place before launch, because the configuration and the game record are
  // read from them while launch is still running.
  platform::assets::Assets::init(kFixture);
  TraceCapture cap;
  auto main = Main::launch(app.stage());

  // Steps 2 to 5 ran inside Main's addChild of the controller: the game record is in, its level loads
  // over the coming frames.
  expectState({1, true, true, false, ScaleMode::Letterbox}, "after onConfigLoaded");
  auto builder = Builder::instance;
  ASSERT_TRUE(builder);
  EXPECT_EQ(main->get_name(), "mainApp");
  // Later children are drawn above earlier ones, so the overlay covers the controller and
  // everything inside it.
  ASSERT_EQ(main->get_numChildren(), 2);
  EXPECT_EQ(main->getChildAt(0), builder);
  EXPECT_EQ(main->getChildAt(1), Main::overlay);
  EXPECT_EQ(Builder::gameId, buildconfig::BuildConfig::gameId);
  ASSERT_TRUE(builder->world);
  EXPECT_EQ(builder->world->get_parent(), builder);
  // A cache hit means that the game record came from an answer file in the package, with no server
  // involved.
  EXPECT_TRUE(cap.contains("REST CACHE HIT:"));

  const auto lines = cap.messages();
  const int banner = indexOf(lines, "Zembrix app startup");
  // The two lines before the banner are read by index below, so a missing or too early banner has
  // to stop the test here.
  ASSERT_GE(banner, 2);
  EXPECT_EQ(lines[banner - 2], "\n\n");
  EXPECT_EQ(lines[banner - 1], "===================");
  EXPECT_EQ(lines[banner + 1], "===================");
  EXPECT_EQ(lines[banner + 2], "CLIENT_PLATFORM:windows");
  EXPECT_LT(banner, indexOf(lines, "load config..."));
  EXPECT_TRUE(cap.contains("game id in build config:5318807"));
  EXPECT_TRUE(cap.contains("scale mode in build config:Letterbox"));

  bool complete = false;
  // The level loads over later frames, so adding this listener after launch is still in time. It
  // runs after the controller's own listener, which was added earlier, and therefore sees the
  // finished state.
  builder->world->addEventListener(Event::COMPLETE, Listener([&](Event&) {
                                     complete = true;
                                     // The controller heard "complete" first and ran steps 6 to 8 in it.
                                     expectState({2, true, true, true, ScaleMode::Letterbox},
                                                 "after teamsLoadedCallback");
                                   }));
  ASSERT_TRUE(runUntil([&] { return complete; }));
  EXPECT_FALSE(Builder::live);
  EXPECT_FALSE(builder->world->paused);

  // A second copy of the messages is needed, as the first was taken before the level had loaded.
  const auto after = cap.messages();
  const int loaded = indexOf(after, "** Game Loaded **");
  // The search is given the position of the previous message, so the messages are checked as a
  // sequence: game loaded, permissions loaded, play mode.
  const int perms = indexOf(after, "** Perms Loaded **", loaded);
  ASSERT_GE(loaded, 0);
  ASSERT_GT(perms, loaded);
  EXPECT_GT(indexOf(after, " =============================== PLAY MODE =================================", perms),
            perms);

  // Bottom to top: background, world, grid, banner, return window, edit and home placeholders.
  ASSERT_EQ(builder->get_numChildren(), 7);
  EXPECT_EQ(builder->getChildAt(0), builder->background);
  EXPECT_EQ(builder->getChildAt(1), builder->world);
  EXPECT_EQ(builder->getChildAt(2), EditorSession::current()->controllerGrid);
  EXPECT_EQ(builder->getChildAt(3), builder->world->growl);
  EXPECT_EQ(builder->getChildAt(4), builder->world->returnWindow);
  EXPECT_EQ(builder->getChildAt(5), builder->editButton);
  EXPECT_EQ(builder->getChildAt(6), builder->homeButton);
  // The tooltip sits in the overlay and not in the controller, so none of the seven children above
  // can cover it.
  EXPECT_EQ(ui::ToolTip::get_tip()->get_parent(), Main::overlay);
  EXPECT_FALSE(builder->background->get_visible());
  EXPECT_FALSE(EditorSession::current()->controllerGrid->get_visible());
  EXPECT_TRUE(builder->keyhandler);

  // Letterbox of a 960 x 640 view on a 1280 x 720 stage.
  EXPECT_EQ(Builder::WIDTH, 1280);
  EXPECT_EQ(Builder::HEIGHT, 720);
  EXPECT_EQ(builder->world->get_viewWidth(), 960);
  EXPECT_EQ(builder->world->get_viewHeight(), 640);
  // Letterbox takes the smaller of 1280 / 960 = 1.333 and 720 / 640 = 1.125. The view becomes 1080
  // wide, which leaves (1280 - 1080) / 2 = 100 on each side.
  EXPECT_DOUBLE_EQ(builder->world->get_scaleX(), 1.125);
  EXPECT_DOUBLE_EQ(builder->world->get_scaleY(), 1.125);
  EXPECT_DOUBLE_EQ(builder->world->get_x(), 100);
  EXPECT_DOUBLE_EQ(builder->world->get_y(), 0);
  EXPECT_TRUE(cap.contains("- Scale Mode: Letterbox -"));

  // A play-only run never shows the background: its tiles come when it is first shown, where the last
  // layout put them, over the same area.
  using platform::display::gfx::BeginBitmapFill;
  using platform::display::gfx::DrawRect;
  // This is a reference to the live command list, so later searches also see what setVisible
  // draws.
  const auto& commands = builder->background->get_graphics().get_commands();
  // The argument is a typed null pointer that only selects which command to look for and is not
  // read. The result is the first command of that type, or null.
  const auto find = [&commands]<typename T>(const T*) -> const T* {
    for (const auto& c : commands)
      if (const auto* found = std::get_if<T>(&c)) return found;
    return nullptr;
  };
  EXPECT_FALSE(find(static_cast<const BeginBitmapFill*>(nullptr)));
  // The area is drawn even while hidden: it starts 100 above the stage and is 720 + 2 * 100 = 920
  // high.
  const auto* hiddenArea = find(static_cast<const DrawRect*>(nullptr));
  ASSERT_TRUE(hiddenArea);
  EXPECT_EQ(std::vector<double>({hiddenArea->x, hiddenArea->y, hiddenArea->width, hiddenArea->height}),
            std::vector<double>({0, -100, 1280, 920}));
  // Showing the background adds the tiles. The area is searched for again afterwards, since the
  // pointer found earlier may no longer be valid once the command list has changed.
  builder->setVisible(true);
  const auto* fill = find(static_cast<const BeginBitmapFill*>(nullptr));
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->bitmap, com::corvix::components::Style::get_background());
  EXPECT_EQ(fill->matrix, std::optional(builder->m));
  EXPECT_DOUBLE_EQ(builder->m.a, 1.125);
  // The tiles start at the world's left edge plus half a scaled cell. A cell size of 32 would give
  // 100 + 16 * 1.125 = 118.
  EXPECT_DOUBLE_EQ(builder->m.tx, 100 + Builder::cellSize / 2.0 * 1.125);
  const auto* area = find(static_cast<const DrawRect*>(nullptr));
  ASSERT_TRUE(area);
  EXPECT_EQ(std::vector<double>({area->x, area->y, area->width, area->height}), std::vector<double>({0, -100, 1280, 920}));
}

TEST_F(StartupTest, FixtureAndSampleGameAnswerTheGameFetch) {
  // The answer files are named by the client's URL builder; a renamed or stale file would be a miss.
  for (const std::string& root : {kFixture, std::string(MOBRA_BUILD_DIR)}) {
    SCOPED_TRACE(root);
    platform::assets::Assets::init(root);
    util::Config config;
    config.load();
    server::RESTClient client("game", buildconfig::BuildConfig::gameId);
    // The parameters go into the URL, and the answer file is named after the URL, so they must
    // match what the real fetch sends.
    client.params = platform::Dynamic();  // what invoke("fetch") sends: no parameters
    const std::string url = client.URL("fetch");
    // Without a signed-in user the token appears as the word null, and the file name depends on
    // that too.
    EXPECT_NE(url.find("/game/fetch/5318807?auth_token=null"), std::string::npos) << url;
    const auto text = platform::assets::Assets::getText(server::RESTClient::answerFileName(url));
    ASSERT_TRUE(text) << "no answer file for " << url;
    const auto record = platform::dynamic::Json::parse(*text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->field("game").field("id").toInt(), buildconfig::BuildConfig::gameId);
    // The loaded configuration is shared, so it is reset before the next package root is read.
    util::Config::reset();
  }
}

TEST_F(StartupTest, ControllerConstructionAppliesTheSavedSkin) {
  {
    // The inner scope ends the first controller and its capture, so messages of this run cannot
    // satisfy the checks on the next one.
    TraceCapture cap;
    auto builder = Builder::create();
    // Construction alone sets mode 2. The mode of 1 and the play-only flag seen in a launched game
    // come later, from the configuration.
    expectState({2, false, true, false, ScaleMode::None}, "after Builder.new");
    EXPECT_EQ(Builder::instance, builder);
    EXPECT_EQ(builder->get_name(), "builder");
    ASSERT_EQ(builder->getChildAt(0), builder->background);
    EXPECT_EQ(builder->background->get_name(), "mainBackground");
    EXPECT_FALSE(builder->background->get_visible());
    EXPECT_TRUE(cap.contains("apply saved skin:zembrix"));
    EXPECT_FALSE(cap.contains("load config..."));  // not on a stage: nothing more runs
    EXPECT_EQ(com::corvix::components::Style::TOOLTIP_BG, 0x161E2C);
    EXPECT_EQ(com::corvix::components::Style::BITMAP_FONT, "din_ui-1x");
  }

  // The next run starts with the skin chosen in this one.
  model::User::selectSkin("nordic");
  // The chosen skin was saved just before. Forgetting the loaded objects and restoring the statics
  // imitates a new program start, so the skin can reach the next controller only through storage.
  platform::storage::SharedObject::forgetAll();
  restartStatics();
  TraceCapture cap;
  Builder::create();
  EXPECT_TRUE(cap.contains("apply saved skin:nordic"));
  EXPECT_EQ(com::corvix::components::Style::TOOLTIP_BG, 0xECEFF4);
  // The skin also sets a colour transform for icons, which the controller has to apply along with
  // the plain colours.
  EXPECT_TRUE(com::corvix::components::Style::ICON_COLOR_XFORM);
}

TEST_F(StartupTest, AuthorWaitsForTeamsBeforeEnteringPlayMode) {
  nettest::TestServer server;
  // The route is set up before the game starts, since the request for the teams goes out during
  // start-up.
  server.route("/api/dev_teams/mine", [](const nettest::Request&) {
    nettest::Response r;
    r.body = "{\"teams\":[{\"id\":3,\"name\":\"Crew\"}]}";
    return r;
  });
  Package pkg;
  // The server's own URL goes into the packaged configuration, which is how the game learns where
  // to send the teams request.
  pkg.addConfig(server.url("/api"));
  // No "uid" reaches a desktop build: the user is 0, and so is this game's author.
  pkg.addAnswer("game", buildconfig::BuildConfig::gameId, "fetch", gameRecord(buildconfig::BuildConfig::gameId, 0));
  pkg.use();

  auto& app = startApp();
  TraceCapture cap;
  Main::launch(app.stage());
  // For the author, loaded permissions are not the end of start-up: the mode is still 1 and there
  // is no key handler until the teams arrive.
  ASSERT_TRUE(runUntil([&] { return cap.contains("** Perms Loaded **"); }));
  expectState({1, true, true, false, ScaleMode::Letterbox}, "after permissionLoadCallback");
  EXPECT_FALSE(Builder::instance->keyhandler);

  // The teams reply comes from the network on a later frame.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The reply needs both network events and frames to get through. The five-second deadline turns
  // a lost reply into a failed check below instead of an endless loop.
  while (!Builder::startupComplete && std::chrono::steady_clock::now() < deadline) {
    platform::net::waitForEvents(20);
    app.stepFrame();
  }
  expectState({2, true, true, true, ScaleMode::Letterbox}, "after teamsLoadedCallback");
  EXPECT_EQ(server.count("/api/dev_teams/mine"), 1);
  // The list is asserted first, because the next line reads its first element.
  ASSERT_TRUE(model::User::teams.isList());
  EXPECT_EQ(model::User::teams.at(0).field("name").toText(), "Crew");
}

// One configuration and what it should lead to; extraConfig is added to the package's ordinary
// configuration.
struct OverrideCase {
  const char* name;
  std::string extraConfig;
  std::int32_t gameId;
  bool embedded;
  const char* trace;
};

TEST_F(StartupTest, ConfigurationOverridesModeAndGameId) {
  const std::int32_t built = buildconfig::BuildConfig::gameId;
  // Both play and embed give mode setting 1, and only embed marks the game as embedded. Without a
  // mode the setting is 2, yet the run is still play-only. A game id that is not a number reads as
  // 0, the same as an explicit 0.
  const OverrideCase cases[] = {
      {"mode play", "<mode>play</mode>\n", built, false, "mode param:play mode setting:1 chrome:false"},
      {"mode embed", "<mode>embed</mode>\n", built, true, "mode param:embed mode setting:1 chrome:false"},
      {"no mode", "", built, false, "mode param:null mode setting:2 chrome:false"},
      {"game id 0", "<gameId>0</gameId>\n", 0, false, "game id override in config"},
      {"game id not a number", "<gameId>abc</gameId>\n", 0, false, "game id:0 user id:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The game id and the mode flags are statics, so an override from one case would leak into the
    // next without this.
    restartStatics();
    Package pkg;
    pkg.addConfig("http://127.0.0.1:9/api", c.extraConfig);
    // The record is stored under the built id with author 77. The user is 0 here and so not the
    // author, which lets start-up finish without a teams reply.
    pkg.addAnswer("game", built, "fetch", gameRecord(built, 77));
    pkg.use();
    app_.reset();
    auto& app = startApp();
    TraceCapture cap;
    Main::launch(app.stage());
    EXPECT_EQ(Builder::gameId, c.gameId);
    EXPECT_EQ(Builder::embedded, c.embedded);
    EXPECT_TRUE(cap.contains(c.trace));
    EXPECT_TRUE(Builder::playOnly);
    auto builder = Builder::instance;
    // A game id of 0 means that there is no game to load. Start-up then stops at the home menu, so
    // waiting for completion would not end well.
    if (c.gameId > 0) {
      ASSERT_TRUE(runUntil([] { return Builder::startupComplete; }));
      EXPECT_EQ(Builder::mode, 2);
      EXPECT_FALSE(EditorSession::current()->toolbar) << "the exported game makes no toolbar";
    } else {
      // The home menu of a play-only run: no world, no home screen, the background hidden.
      app.runFrames(3);
      EXPECT_FALSE(Builder::startupComplete);
      // A negative index means that the world is not among the controller's children.
      EXPECT_LT(builder->getChildIndex(builder->world), 0);
      EXPECT_FALSE(builder->homeScreen);
      EXPECT_FALSE(builder->background->get_visible());
    }
  }
}

TEST_F(StartupTest, MissingConfigurationFallsBackToTheBuildConstants) {
  Package pkg;
  // The package holds one unrelated file, so the assets are usable but the configuration cannot be
  // found.
  pkg.add("assets/readme.txt", "no configuration here");
  pkg.use();
  auto& app = startApp();
  TraceCapture cap;
  Main::launch(app.stage());
  EXPECT_TRUE(cap.contains("IO Error loading config: "));
  EXPECT_EQ(Builder::gameId, buildconfig::BuildConfig::gameId);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::Letterbox);
  // Without an answer file the game record is a cache miss. The game id and the scale mode are
  // still known, because they come from the build constants.
  EXPECT_TRUE(cap.contains("REST CACHE MISS:"));
  EXPECT_TRUE(cap.contains("Loading new world:5318807"));
}

}  // namespace
