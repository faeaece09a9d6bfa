// The shipped game's interface played through by keys and a click: the heart's coin counter reads "0", then "1"
// after the first coin; the player's time bar fills a little more every second; at Cavern's exit an alert opens
// in the middle of the screen with the seconds spent in each level on the heart's third label, and a click on the
// alert's button ends the run with code 0. R starts the game over: Meadow, the counter at "0", both coins back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "game/World.hpp"
#include "logic/hud/Label.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/HUDProgressBar.hpp"
#include "widgets/HUDWindow.hpp"

namespace sample_game_hud_test {

using namespace shelltest;

class SampleGameHud : public SampleGameShell {
 protected:
  // The text a Label block of the heart shows whose own setting is `setting`.
  static std::string heartShows(const std::string& setting) {
    const auto heart = game::World::get_instance()->library->byName("Heart");
    for (const auto& [node, shown] : heart ? heart->uiElements : decltype(heart->uiElements){}) {
      (void)shown;
      const auto label = std::dynamic_pointer_cast<logic::hud::Label>(node);
      if (label && label->get_text() == setting && label->label()) return label->label()->get_text();
    }
    return "(no label)";
  }
  static std::shared_ptr<game::Level> level() { return game::World::get_instance()->get_level(); }
  bool inLevel(const std::string& name) { return level() && level()->get_name() == name && level()->get_loaded(); }
  void right(bool down) { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, down); }
  // The pixels of the bar's fill colour inside its rectangle on a frame read back.
  int fillPixels(const ui::hud::HUDProgressBar& bar) {
    const auto stage = app_->stage();
    app_->stepFrame();
    const auto shot = rendertest::renderer()->screenshot(*stage);
    if (!shot) return -1;
    const auto box = bar.getBounds(stage);
    int lit = 0;
    for (int y = int(box.y); y < int(box.y + box.height); ++y)
      for (int x = int(box.x); x < int(box.x + box.width); ++x) {
        const std::uint32_t pixel = shot->getPixel32(x, y) & 0xFFFFFF;
        const int dr = int(pixel >> 16) - 0x3C, dg = int((pixel >> 8) & 0xFF) - 0xB3, db = int(pixel & 0xFF) - 0x71;
        lit += std::abs(dr) + std::abs(dg) + std::abs(db) < 40;
      }
    return lit;
  }
};

TEST_F(SampleGameHud, CountTheCoinFillTheBarReachTheExitAndClickTheAlertAway) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  ASSERT_TRUE(runUntil([&] { return heartShows("0") == "0"; }, 300)) << heartShows("0");
  const auto coins = allOf(*meadow, "Coin");
  ASSERT_EQ(coins.size(), 2u);

  // The time bar: the seconds in the level, one more every second, out of 60.
  const auto bar = find<ui::hud::HUDProgressBar>(meadow->uiLayer);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->get_maximum(), 60);
  ASSERT_TRUE(logicFrames(45));  // the cover over the level has faded; a second has passed
  const double seconds = bar->get_value();
  const int fill = fillPixels(*bar);
  EXPECT_GE(seconds, 1);
  ASSERT_TRUE(logicFrames(65));
  EXPECT_EQ(bar->get_value(), seconds + 2);
  EXPECT_GT(fillPixels(*bar), fill) << "the bar's fill did not grow on screen";

  // The first coin taken: "1".
  right(true);
  ASSERT_TRUE(runUntil([&] { return gone(*meadow, coins[0]) || gone(*meadow, coins[1]); }, 600));
  ASSERT_TRUE(logicFrames(2));
  EXPECT_EQ(heartShows("0"), "1");

  // On over Meadow to the door at its far end, then Cavern's exit: the alert opens.
  ASSERT_TRUE(walkRightHopping([&] { return inLevel("Cavern"); }, 900));
  const auto cavern = level();
  right(false);
  right(true);
  std::shared_ptr<ui::hud::HUDWindow> alert;
  ASSERT_TRUE(runUntil([&] { return (alert = shownAlert(*cavern)) != nullptr; }, 600));
  right(false);
  ASSERT_TRUE(logicFrames(2));
  EXPECT_FALSE(app_->exitRequested());

  // In the middle of the screen, with the times below it: Meadow's seconds, then Cavern's.
  const auto stage = app_->stage();
  const auto box = alert->getBounds(stage);
  EXPECT_NEAR(box.x + box.width / 2, stage->get_stageWidth() / 2.0, stage->get_stageWidth() / 100.0);
  EXPECT_NEAR(box.y + box.height / 2, stage->get_stageHeight() / 2.0, stage->get_stageHeight() / 100.0);

  std::smatch times;
  const std::string shown = heartShows("");
  ASSERT_TRUE(std::regex_match(shown, times, std::regex("TIMES: (\\d+), (\\d+)"))) << shown;
  EXPECT_GE(std::stoi(times[1]), 5);  // Meadow is two screens long
  EXPECT_LE(std::stoi(times[2]), 4);  // Cavern's exit is a few steps away

  // A click on the button ends the run with code 0.
  ASSERT_TRUE(find<ui::hud::HUDButton>(alert));
  clickButtonOf(alert);
  ASSERT_TRUE(runUntil([&] { return app_->exitRequested(); }, 60));
  EXPECT_EQ(app_->exitCode(), 0);
}

// R from Cavern: Meadow again with the counter at "0" and both coins in their places.
TEST_F(SampleGameHud, RStartsTheGameOverInMeadowWithNoCoins) {
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  ASSERT_TRUE(walkRightHopping([&] { return inLevel("Cavern"); }, 900));
  right(false);
  ASSERT_TRUE(runUntil([&] { return heartShows("0") == "2"; }, 60));

  key(SDLK_r, SDL_SCANCODE_R, true);
  ASSERT_TRUE(logicFrames(2));
  key(SDLK_r, SDL_SCANCODE_R, false);
  ASSERT_TRUE(runUntil([&] { return inLevel("Meadow"); }, 300));
  ASSERT_TRUE(runUntil([&] { return heartShows("0") == "0"; }, 60)) << heartShows("0");
  const auto again = allOf(*level(), "Coin");
  ASSERT_EQ(again.size(), 2u);
  for (const auto& coin : again) EXPECT_FALSE(gone(*level(), coin));
  ASSERT_TRUE(logicFrames(30));
  EXPECT_EQ(heartShows("0"), "0");
  EXPECT_FALSE(app_->exitRequested());
}

}  // namespace sample_game_hud_test
