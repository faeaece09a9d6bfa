// The theme table's skins and generated textures.
#include <gtest/gtest.h>

#include "app/ShellTestSupport.hpp"
#include "platform/display/BitmapData.hpp"

namespace {

using com::corvix::components::Style;
using platform::system::TraceCapture;

class StyleTest : public shelltest::ShellTest {};

TEST_F(StyleTest, SkinsOverwriteOnlyTheirOwnKeys) {
  Style::setStyle("zembrix");
  EXPECT_EQ(Style::BITMAP_FONT, "din_ui-1x");
  EXPECT_EQ(Style::BITMAP_FONT_SIZE, 1.0);
  EXPECT_EQ(Style::BACKGROUND, 0x2E3440);
  EXPECT_EQ(Style::TOOLTIP_BG, 0x161E2C);  // VERY_DARK's start value
  EXPECT_EQ(Style::toolbarColor, 0x434C5E);
  EXPECT_EQ(Style::BG_GRID, 0x6B7B96);     // not a key of this skin
  EXPECT_FALSE(Style::ICON_COLOR_XFORM);

  Style::reset();
  Style::setStyle("nordic");
  EXPECT_EQ(Style::TOOLTIP_BG, 0xECEFF4);
  EXPECT_EQ(Style::BUTTON_FOREGROUND, 0xABB4C8);  // nordic leaves it at its start value
  ASSERT_TRUE(Style::ICON_COLOR_XFORM);
  EXPECT_EQ(Style::ICON_COLOR_XFORM->get_color(), 0x5E81AC);

  TraceCapture cap;
  Style::setStyle("Dracula");  // skin names are case-sensitive
  EXPECT_TRUE(cap.contains("Error: invalid skin found"));
  EXPECT_EQ(Style::BACKGROUND, 0xECEFF4);
}

TEST_F(StyleTest, BackgroundTileIsOneCellAtThePixelDensity) {
  RunState::setCellSize(32);
  Builder::screenDensity = 2.0;
  auto tile = Style::get_background();
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->get_width(), 64);
  EXPECT_EQ(tile->get_height(), 64);
  EXPECT_EQ(Style::get_background(), tile);
  // Light and dark quarters, in the skin's texture colours.
  EXPECT_EQ(tile->getPixel(48, 8), static_cast<std::uint32_t>(Style::BG_TEXTURE_LIGHT));
  EXPECT_EQ(tile->getPixel(8, 8), static_cast<std::uint32_t>(Style::BG_TEXTURE_DARK));
  EXPECT_EQ(tile->getPixel(56, 56), static_cast<std::uint32_t>(Style::BG_TEXTURE_DARK));

  auto paper = Style::get_paperTex();
  EXPECT_EQ(paper->getPixel(0, 0), static_cast<std::uint32_t>(Style::PAPER_TEXTURE_DARK));
  EXPECT_EQ(paper->getPixel(1, 0), static_cast<std::uint32_t>(Style::PAPER_TEXTURE_LIGHT));
}

}  // namespace
