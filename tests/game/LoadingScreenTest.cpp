// The loading screen: progress bar, logo size and place, fade-in, and the orders in which its image can arrive.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/math/Vector2D.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/net/Network.hpp"
#include "platform/tween/Tween.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"

namespace loading_screen_test {

using namespace shelltest;
using game::LoadingScreen;
using platform::display::StageQuality;
using platform::system::TraceCapture;

// Puts game::LoadingScreen on a 512 x 288 view and checks its bar, logo and unloading, with the
// image coming either from the package or from a test server. The pngOf helper makes a one-colour
// picture, start builds the world, and show takes a screen through load, adding and buildBG in
// that order. In the online fixture a reply lands only while arrived pumps the transfers, so a
// test decides whether it comes before show, after it or after unload. RunState is shared by all
// screens, so it is set before the screen that is to use it is made.
std::string pngOf(int width, int height) {
  platform::display::BitmapData picture(width, height, true, 0xFF336699);
  const auto bytes = picture.encode(picture.get_rect());
  return std::string(bytes.begin(), bytes.end());
}

class LoadingScreenTest : public ShellTest {
 protected:
  // The world on a stage with a 512 x 288 view; `extra` goes into the configuration, `packaged` into the package.
  void start(const std::string& extra = {}, const std::function<void(Package&)>& packaged = {}) {
    world = startWorld(pkg, [&](Package& p) {
      p.addConfig("http://127.0.0.1:9/api", extra);
      if (packaged) packaged(p);
    });
    world->set_viewWidth(512);
    world->set_viewHeight(288);
  }
  // A packaged splash picture 600 x 100.
  void startPackaged() {
    start({}, [](Package& p) { p.add(util::AssetLoader::packagedId("splash"), pngOf(600, 100)); });
  }
  // Shown as the world shows it: loaded, at the bottom of the world, background built.
  void show(const std::shared_ptr<LoadingScreen>& screen) {
    screen->load();
    world->addChildAt(screen, 0);
    screen->buildBG();
  }
  std::shared_ptr<LoadingScreen> shown(bool edit = false) {
    auto screen = LoadingScreen::create(edit);
    show(screen);
    return screen;
  }

  // Members are destroyed in reverse order, so the fixture lets go of the world before the package
  // goes.
  Package pkg;
  std::shared_ptr<game::World> world;
};

TEST_F(LoadingScreenTest, BarGrowsWithEachFinishedClassAndShowsFromTheFirstCount) {
  startPackaged();
  auto screen = shown();
  // A packaged image is in place by the end of show, so the bar exists without any pumping.
  ASSERT_TRUE(screen->loadingBar);
  EXPECT_FALSE(screen->loadingBar->get_visible());
  EXPECT_DOUBLE_EQ(screen->loadingBar->get_y(), 288 - LoadingScreen::BAR_HEIGHT);
  // The bar is over the logo.
  EXPECT_GT(screen->bgLayer->getChildIndex(screen->loadingBar), screen->bgLayer->getChildIndex(screen->splashHolder));

  screen->loadMax = 3;
  // The count is what remains, so the scale is (loadMax - count) / loadMax: with 3 classes and 2
  // left it is 1/3, and with none left it is 1.
  for (const auto& [count, scale] : {std::pair{2, 1.0 / 3}, std::pair{1, 2.0 / 3}, std::pair{0, 1.0}}) {
    EXPECT_EQ(screen->set_loadCount(count), count);
    EXPECT_NEAR(screen->loadingBar->get_scaleX(), scale, 1e-12) << count;
    EXPECT_TRUE(screen->loadingBar->get_visible());
  }
  EXPECT_DOUBLE_EQ(screen->loadingBar->get_width(), 512);

  // An editing screen shows its bar at once.
  EXPECT_TRUE(shown(true)->loadingBar->get_visible());
}

TEST_F(LoadingScreenTest, OnlyTheDefaultLogoIsFittedAndASavedPlaceNeedsBothCoordinates) {
  startPackaged();
  // The 600 x 100 logo shrinks to 256 wide and about 42.67 high, which centres it at x 128 and y
  // about 122.67.
  const double fitted = 256.0 / 600;
  struct Case {
    const char* name;
    // An own splash keeps scale 1 even when wider than the view: (512 - 600) / 2 gives x -44 and
    // (288 - 100) / 2 gives y 94.
    bool ownSplash;
    // Empty means no saved coordinate. With x 5 and no y the logo stays centred; with 5 and 7 the
    // holder goes exactly there.
    std::optional<std::int32_t> savedX, savedY;
    double scale, x, y;
  } cases[] = {
      {"default logo", false, {}, {}, fitted, (512 - 256) / 2.0, (288 - 100 * fitted) / 2},
      {"own splash overhangs", true, {}, {}, 1.0, -44, 94},
      {"x alone is ignored", false, 5, {}, fitted, (512 - 256) / 2.0, (288 - 100 * fitted) / 2},
      {"saved place", true, 5, 7, 1.0, 5, 7},
  };
  for (const auto& c : cases) {
    RunState::splashLogo = c.ownSplash;
    RunState::splashLogoX = c.savedX;
    RunState::splashLogoY = c.savedY;
    auto screen = shown();
    ASSERT_TRUE(screen->splashImage) << c.name;
    EXPECT_NEAR(screen->splashImage->get_scaleX(), c.scale, 1e-12) << c.name;
    EXPECT_NEAR(screen->splashImage->get_scaleY(), c.scale, 1e-12) << c.name;
    // The scale is on the image but the position is on its holder, so each is read from its own
    // object.
    EXPECT_NEAR(screen->splashHolder->get_x(), c.x, 1e-9) << c.name;
    EXPECT_NEAR(screen->splashHolder->get_y(), c.y, 1e-9) << c.name;
    screen->unload();
  }
}

TEST_F(LoadingScreenTest, LogoFadesToFourFifthsAndQualityDropsOnUnload) {
  startPackaged();
  RunState::splashBg = 0x00204060;
  auto screen = shown();
  auto stage = app_->stage();
  EXPECT_EQ(screen->bgColor, 0x00204060);
  EXPECT_EQ(stage->get_quality(), StageQuality::High);
  EXPECT_DOUBLE_EQ(screen->splashImage->get_alpha(), 0);
  double highest = 0;
  EXPECT_TRUE(runUntil([&] {
    // Sampled at every poll, so a fade that overshot 0.8 and came back would be noticed as well.
    highest = std::max(highest, screen->splashImage->get_alpha());
    return !platform::tween::Tween::isTweening(screen->splashImage);
  }));
  EXPECT_NEAR(screen->splashImage->get_alpha(), 0.8, 1e-9);
  EXPECT_LE(highest, 0.8 + 1e-9);

  EXPECT_DOUBLE_EQ(shown(true)->splashImage->get_alpha(), 1);  // editing: opaque at once

  screen->unload();
  // The editing screen made above has not been unloaded; unloading this one is enough to lower the
  // stage quality.
  EXPECT_EQ(stage->get_quality(), StageQuality::Low);
  EXPECT_TRUE(screen->worldLoadingComplete);
}

// Online: the image comes from the asset server, so it arrives only when the transfers are pumped.
class LoadingScreenOnlineTest : public LoadingScreenTest {
 protected:
  void SetUp() override {
    LoadingScreenTest::SetUp();
    // Only the default logo has a route, so a request for another splash finds no picture. The
    // route is in place before start passes the server's address to the configuration.
    server.route(std::string(LoadingScreen::LOGO_FOLDER) + LoadingScreen::DEFAULT_LOGO,
                 [](const nettest::Request&) { return nettest::Response{200, pngOf(600, 100), {}}; });
    start("<assetURL>" + server.url("") + "</assetURL>\n");
    RunState::bundled = false;
  }
  // Pumps first and waits only while there is no answer, for at most 500 rounds. A true result
  // means that the request was answered, not that there is a picture: it is true for a missing
  // splash too.
  static bool arrived(const std::shared_ptr<LoadingScreen>& screen) {
    // Transfers deliver on the main loop; a generous cap in place of a fixed wait.
    for (int i = 0; i < 500 && !screen->imgLoaded; ++i) {
      platform::net::pump();
      if (!screen->imgLoaded) platform::net::waitForEvents(20);
    }
    return screen->imgLoaded;
  }
  // Each test gets a new fixture and so its own server, whose request list holds that test's
  // requests alone.
  nettest::TestServer server;
};

TEST_F(LoadingScreenOnlineTest, ImageIsShownOnceWhicheverComesFirstAndNotAfterUnload) {
  TraceCapture trace;
  auto early = LoadingScreen::create();
  // The screen has not been loaded or added yet, so creating it is enough to send the request.
  ASSERT_TRUE(arrived(early));
  EXPECT_FALSE(early->splashHolder);
  show(early);
  EXPECT_TRUE(early->splashHolder && early->loadingBar) << "shown by load";

  auto late = shown();
  EXPECT_FALSE(late->splashHolder);
  ASSERT_TRUE(arrived(late));
  EXPECT_TRUE(late->splashHolder && late->loadingBar) << "shown on arrival";
  // The two children are the logo holder and the bar; building them a second time would raise the
  // count.
  EXPECT_EQ(late->bgLayer->get_numChildren(), 2) << "once";

  auto gone = shown();
  // Unloaded while the request is still out: the reply still sets imgLoaded but must not build a
  // logo.
  gone->unload();
  ASSERT_TRUE(arrived(gone));
  EXPECT_FALSE(gone->splashHolder);
  EXPECT_TRUE(trace.contains("We're too late, the game has loaded!"));
  EXPECT_FALSE(gone->loader) << "the loader is dropped once it answered";
}

TEST_F(LoadingScreenOnlineTest, MissingSplashLeavesOnlyTheBackground) {
  // The author and game ids form the splash path, so both are set before the screen is made.
  world->authorId = 7;
  RunState::gameId = 42;
  RunState::splashLogo = true;  // the game's own splash, which the server does not have
  TraceCapture trace;
  auto screen = shown();
  ASSERT_TRUE(arrived(screen));
  const auto requests = server.requests();
  const std::string splash = model::User::assetPath(7, 42) + "splash.png";
  // Shows that the game's own path was really asked for, so the errors traced come from that miss.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.path == splash; }));
  EXPECT_TRUE(trace.contains("Error: unable to find loaded Splash data!"));
  EXPECT_TRUE(trace.contains("Erro: no bitmap data"));
  EXPECT_FALSE(screen->splashHolder);
  EXPECT_FALSE(screen->loadingBar);
  screen->loadMax = 2;
  // With no bar to scale, the count must still be stored and returned.
  EXPECT_EQ(screen->set_loadCount(1), 1);
  EXPECT_EQ(screen->get_loadCount(), 1);
  screen->unload();
  EXPECT_EQ(app_->stage()->get_quality(), StageQuality::Low);
}

}  // namespace loading_screen_test
