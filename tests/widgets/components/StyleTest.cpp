// The theme table's skins and generated textures.
#include <gtest/gtest.h>

#include <optional>

#include "editor/shell/ShellTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/text/Font.hpp"
#include "widgets/components/NineSlice.hpp"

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

namespace {

using com::corvix::components::NineSlice;

// A fresh table under a headless window of the given display scale.
class StyleSkinTest : public ::testing::Test {
 protected:
  void startWindow(double displayScale) {
    auto config = platform::app::Application::headlessConfig();
    config.displayScale = displayScale;
    app_ = std::make_unique<platform::app::Application>(config);
  }
  void TearDown() override { app_.reset(); }

  std::unique_ptr<platform::app::Application> app_;
};

TEST_F(StyleSkinTest, BitmapFontFollowsTheDisplayScaleOnEveryCall) {
  struct Case {
    double scale;
    const char* skin;
    const char* font;
    double size;
  };
  const Case cases[] = {
      {1, "zembrix", "din_ui-1x", 1.0},
      {2, "zembrix", "din_ui-2x", 0.5},
      {1.5, "nordic", "din_ui-1x", 1.0},
      {2, "Dracula", "din_ui-2x", 0.5},  // an unknown skin still picks the font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.skin) + " at " + std::to_string(c.scale));
    startWindow(c.scale);
    Style::reset();
    Style::setStyle(c.skin);
    EXPECT_EQ(Style::BITMAP_FONT, c.font);
    EXPECT_EQ(Style::BITMAP_FONT_SIZE, c.size);
    app_.reset();
  }
}

// What each skin, applied alone, leaves in the keys that other keys and the slice sets are made from.
TEST_F(StyleSkinTest, EachSkinAloneSetsItsKeysThenSlicesThenLinkedKeys) {
  struct Case {
    const char* skin;
    std::int32_t tooltip, toolbar;
    std::int32_t dark, veryDark, med, light, button;  // slice colours
    std::optional<std::uint32_t> iconTint;
  };
  const Case cases[] = {
      {"dracula", 0x161E2C, 0x282A36, 0x282A36, 0x161E2C, 0x44475A, 0x50FA7B, 0xBD93F9, std::nullopt},
      {"zembrix", 0x161E2C, 0x434C5E, 0x2E3440, 0x161E2C, 0x434C5E, 0x88C0D0, 0x74B9FF, std::nullopt},
      {"nordic", 0xECEFF4, 0xD8DEE9, 0xECEFF4, 0xECEFF4, 0xD8DEE9, 0xABB4C8, 0x88C0D0, 0x5E81AC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    Style::reset();
    TraceCapture cap;
    Style::setStyle(c.skin);
    EXPECT_FALSE(cap.contains("invalid skin"));
    EXPECT_EQ(Style::TOOLTIP_BG, c.tooltip);
    EXPECT_EQ(Style::toolbarColor, c.toolbar);
    struct Slice {
      const std::shared_ptr<NineSlice>& set;
      std::int32_t color;
      int size;
    };
    const Slice slices[] = {{Style::darkSlices, c.dark, 10},
                            {Style::veryDarkSlices, c.veryDark, 10},
                            {Style::medSlices, c.med, 8},
                            {Style::lightSlices, c.light, 8},
                            {Style::buttonSlices, c.button, 8}};
    for (const Slice& s : slices) {
      ASSERT_TRUE(s.set);
      EXPECT_EQ(s.set->color, s.color);
      EXPECT_EQ(s.set->size, s.size);
      EXPECT_EQ(s.set->radius, s.size);
    }
    if (c.iconTint) {
      ASSERT_TRUE(Style::ICON_COLOR_XFORM);
      // Paints the icon's pixels in the tint, keeping their alpha.
      EXPECT_EQ(Style::ICON_COLOR_XFORM->apply(0x80FF0000u), 0x80000000u | *c.iconTint);
    } else {
      EXPECT_FALSE(Style::ICON_COLOR_XFORM);
    }
  }
}

TEST_F(StyleSkinTest, ASecondSkinKeepsKeysItLeavesAndMakesNewSlices) {
  Style::setStyle("dracula");
  const auto draculaDark = Style::darkSlices;
  Style::setStyle("nordic");
  EXPECT_EQ(Style::LINK_THROUGH, 0xBD93F9);       // nordic leaves it: dracula's stays
  EXPECT_EQ(Style::BUTTON_FOREGROUND, 0x50FA7B);  // and so the light slices are dracula's colour
  EXPECT_EQ(Style::lightSlices->color, 0x50FA7B);
  EXPECT_NE(Style::darkSlices, draculaDark);
  EXPECT_EQ(Style::darkSlices->color, 0xECEFF4);

  Style::reset();
  EXPECT_EQ(Style::LINK_THROUGH, 0x999999);
  EXPECT_EQ(Style::TOOLTIP_BG, 0x000000);
  EXPECT_FALSE(Style::darkSlices);
  EXPECT_FALSE(Style::ICON_COLOR_XFORM);
}

TEST_F(StyleSkinTest, UnknownSkinChangesNoColourButWidgetsStillGetSlices) {
  // Saved by a build that knew more skins, or mistyped: the faces must not be left without slice sets.
  TraceCapture cap;
  Style::setStyle("solarized");
  EXPECT_TRUE(cap.contains("Error: invalid skin found"));
  EXPECT_EQ(Style::BACKGROUND, 0xCCCCCC);
  EXPECT_EQ(Style::TOOLTIP_BG, 0x000000);
  ASSERT_TRUE(Style::darkSlices && Style::veryDarkSlices && Style::medSlices && Style::lightSlices &&
              Style::buttonSlices);
  EXPECT_EQ(Style::darkSlices->color, 0xCCCCCC);
  EXPECT_EQ(Style::buttonSlices->color, 0x4892C6);

  // After a real skin, an unknown one leaves that skin's sets alone.
  Style::setStyle("zembrix");
  const auto med = Style::medSlices;
  Style::setStyle("");
  EXPECT_EQ(Style::medSlices, med);
  EXPECT_EQ(Style::BACKGROUND, 0x2E3440);
}

TEST_F(StyleSkinTest, FontNameIsTheEmbeddedFacesNameUntilSet) {
  const std::string name = Style::get_fontName();
  EXPECT_EQ(name, "DejaVu Sans");
  auto registered = platform::text::Font::find(name);
  ASSERT_TRUE(registered);
  EXPECT_TRUE(registered->sameFaceAs(*platform::text::Font::getDefault()));
  EXPECT_EQ(&Style::get_fontName(), &Style::get_fontName());

  Style::set_fontName("Mono");
  EXPECT_EQ(Style::get_fontName(), "Mono");
}

}  // namespace
