// The saving banner in the shipped game: its lock icon comes from the package, not from the network.
#include <gtest/gtest.h>

#include "game/SampleGameSupport.hpp"
#include "game/World.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/net/Loader.hpp"
#include "widgets/Growl.hpp"

namespace sample_game_banner_test {

using namespace shelltest;

class SampleGameBanner : public SampleGameShell {};

TEST_F(SampleGameBanner, LockIconIsTheGamesPackagedPicture) {
  ASSERT_TRUE(launchSampleGame());
  const auto growl = game::World::get_instance()->growl;
  ASSERT_TRUE(growl && growl->icon);
  ASSERT_TRUE(runUntil([&] { return static_cast<bool>(growl->icon->get_content()); }, 60));
  const auto picture = std::dynamic_pointer_cast<platform::display::Bitmap>(growl->icon->get_content());
  ASSERT_TRUE(picture && picture->get_bitmapData());
  EXPECT_EQ(picture->get_bitmapData()->get_width(), 16);
  EXPECT_EQ(picture->get_bitmapData()->get_height(), 16);
  // The lock's gold body.
  EXPECT_EQ(picture->get_bitmapData()->getPixel32(4, 10), 0xFFE6B428u);
}

}  // namespace sample_game_banner_test
