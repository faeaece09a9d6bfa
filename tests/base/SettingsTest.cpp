#include "base/Settings.hpp"

#include <gtest/gtest.h>

#include "platform/system/Trace.hpp"

namespace {

TEST(Settings, StartValuesAndNoExtraFonts) {
  EXPECT_EQ(util::Settings::POPUP_BG, 2105635);
  EXPECT_EQ(util::Settings::drawGridSize, -1);
  // Every font of ours is a packaged one, so there is nothing beyond them to offer or log.
  platform::system::TraceCapture cap;
  EXPECT_TRUE(util::Settings::get_availableFonts().empty());
  EXPECT_FALSE(cap.contains("add font:"));
}

}  // namespace
