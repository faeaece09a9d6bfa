// The HUD colour themes: look-up by exact id, the offered order, and the one label factory of the in-game
// windows (a shared format that labels copy, the caller's colour, no mouse).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/app/Application.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/Font.hpp"
#include "platform/text/TextField.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/Style.hpp"

namespace ui_theme_test {

using platform::text::TextFormatAlign;
using ui::hud::UITheme;

// Each row pairs an id with the palette it must give; nullopt means the look-up must return a null
// pointer. The near misses (a constant's name, lower case, a trailing space, nothing at all) show
// that the id is neither trimmed nor case-folded.
TEST(UIThemeTest, PaletteLookUpIsByExactId) {
  struct Case {
    const char* id;
    std::optional<UITheme::Palette> colours;
  };
  const Case cases[] = {
      {"Nordic", UITheme::Palette{0xD8DEE9, 0xFFFFFF, 0x171D28, 0x74B9FF, 0xECEFF4, 0x9098A7}},
      {"Zembrix", UITheme::Palette{0x3B4252, 0x74B9FF, 0xFFFFFF, 0x74B9FF, 0x2E3440, 0x171D28}},
      {"Slime", UITheme::Palette{0x1A644E, 0xD1CB95, 0xD1CB95, 0xD1CB95, 0x40985E, 0x1A644E}},
      {"LIGHT", std::nullopt},  // a constant's name is not an id
      {"nordic", std::nullopt},
      {"Nordic ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const UITheme::Palette* found = UITheme::palette(c.id);
    // Presence is compared first, and a mismatch ends the test here. Past this line a found
    // palette therefore has an expected one, so reading both below is valid.
    ASSERT_EQ(found != nullptr, c.colours.has_value());
    if (found) {
      EXPECT_EQ(*found, *c.colours);
    }
  }
}

TEST(UIThemeTest, ThemeListOffersEveryThemeOnceInTheConstantsOrder) {
  const auto& list = UITheme::themeList();
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(list.front(), "Zembrix");
  EXPECT_EQ(list[1], UITheme::LIGHT);
  EXPECT_EQ(list[8], UITheme::INK);
  EXPECT_EQ(list.back(), "Slime");
  // A set drops repeats, so equal sizes mean that no id is listed twice.
  std::set<std::string_view> distinct(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), list.size());
  for (const auto id : list) EXPECT_NE(UITheme::palette(id), nullptr) << id;
}

TEST(UIThemeTest, LabelsCopyTheSharedFormatAndTakeTheCallersColour) {
  // White is the colour asked of the first label. If the kit's own label colour were white too, a
  // label that ignored its caller would still pass. The mask compares the 24 colour bits alone.
  ASSERT_NE(com::corvix::components::Style::LABEL_TEXT & 0xFFFFFF, 0xFFFFFF) << "the colours must be told apart";
  const auto big = UITheme::makeLabel("Big", 20, 0xFFFFFF, 80, 24);
  // Both labels are made before either is checked: had the first kept a reference to the shared
  // format, this call would have turned its size from 20 to 12 and its alignment from centre to
  // left.
  const auto small = UITheme::makeLabel("Small", 12, 0x123456, 60, 14, false);

  struct Case {
    const char* what;
    std::shared_ptr<platform::text::TextField> label;
    double size, width, height;
    std::uint32_t colour;
    TextFormatAlign align;
  };
  const Case cases[] = {
      {"the first, centred by default", big, 20, 80, 24, 0xFFFFFF, TextFormatAlign::CENTER},
      {"the second, left-aligned", small, 12, 60, 14, 0x123456, TextFormatAlign::LEFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto format = c.label->getTextFormat();
    EXPECT_EQ(format.size, c.size) << "a later call does not reach an earlier label";
    EXPECT_EQ(format.align, c.align);
    EXPECT_EQ(format.color, c.colour);
    EXPECT_EQ(c.label->get_textColor(), c.colour);
    EXPECT_EQ(format.font, platform::text::Font::getDefault()->get_fontName()) << "the packaged stand-in face";
    EXPECT_EQ(c.label->get_width(), c.width);
    EXPECT_EQ(c.label->get_height(), c.height);
    EXPECT_FALSE(c.label->get_selectable());
    EXPECT_FALSE(c.label->get_mouseEnabled());
    EXPECT_FALSE(c.label->get_multiline());
    EXPECT_FALSE(c.label->get_wordWrap());
    EXPECT_FALSE(c.label->get_border());
    EXPECT_FALSE(c.label->get_background());
    EXPECT_EQ(c.label->get_embedFonts(), com::corvix::components::Style::embedFonts);
  }
  ASSERT_TRUE(UITheme::_format);
  EXPECT_EQ(UITheme::_format->color, static_cast<std::uint32_t>(com::corvix::components::Style::LABEL_TEXT) & 0xFFFFFF)
      << "the shared format keeps the kit's label colour; only the labels are recoloured";
  // Twelve is the size asked for by the latest call, "Small", not the 20 of the first.
  EXPECT_EQ(UITheme::_format->size, 12);
}

// The labels' face: the packaged font when the game ships it, else the packaged DejaVu Sans, quietly, as
// for the kit's own font. A serif face packaged under the font's id tells the two apart.
TEST(UIThemeTest, LabelsUseThePackagedFontWhenThereIsOne) {
  {
    // The capture lives in its own block, so it covers the fallback label alone and has ended
    // before the registry is reset and the packaged font is set up.
    platform::system::TraceCapture traces;
    EXPECT_EQ(UITheme::makeLabel("A", 12, 0, 20, 14)->getTextFormat().font, "DejaVu Sans");
    EXPECT_TRUE(traces.messages().empty());
  }
  // The shared format outlives the label above and was made with the fallback face. It is dropped
  // together with the font registry so that the next label has to choose its face again.
  UITheme::_format.reset();
  platform::text::Font::resetRegistry();

  namespace fs = std::filesystem;
  // mkdtemp overwrites the six trailing X characters in place, so it needs a writable buffer that
  // ends in them.
  std::string pattern = (fs::temp_directory_path() / "mobra-hudfont-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  // A failed ASSERT returns from the test early, so the clean-up sits in a destructor. It resets
  // the assets before deleting the folder they were loaded from, and the error_code overload keeps
  // a failed delete from throwing.
  struct Removal {
    fs::path root;
    ~Removal() {
      platform::assets::Assets::reset();
      std::error_code ignored;
      fs::remove_all(root, ignored);
    }
  } removal{root};
  // Neither copy_file nor ofstream creates folders, so both must exist before the files are
  // written.
  fs::create_directories(root / "assets");
  fs::create_directories(root / "manifest");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", root / UITheme::FONT_ASSET);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // manifest before init reads it. The font's id and its path are the same string.
  std::ofstream(root / "manifest/default.json")
      << R"({"assets":[{"id":")" << UITheme::FONT_ASSET << R"(","path":")" << UITheme::FONT_ASSET
      << R"(","type":"FONT"}]})";
  ASSERT_TRUE(platform::assets::Assets::init(root.string()));
  EXPECT_EQ(UITheme::makeLabel("A", 12, 0, 20, 14)->getTextFormat().font, "DejaVu Serif");
}

// A label over a button-like sprite on a real stage: the click through SDL reaches the sprite.
TEST(UIThemeTest, ClicksFallThroughALabel) {
  platform::app::Application app{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer{app};
  auto under = std::make_shared<platform::display::Sprite>();
  under->get_graphics().beginFill(0x00FF00);
  under->get_graphics().drawRect(0, 0, 100, 30);
  under->get_graphics().endFill();
  app.stage()->addChild(under);
  // The label is a child as large as the sprite, so the click at (50, 10) lands on both. A click
  // aimed at the label would still bubble up to the sprite and be counted; only the target check
  // in the listener tells the two cases apart.
  under->addChild(UITheme::makeLabel("CLICK ME", 14, 0xFFFFFF, 100, 30));
  int clicks = 0;
  under->addEventListener(platform::events::MouseEvent::CLICK, platform::events::Listener([&](platform::events::Event& e) {
    ++clicks;
    EXPECT_EQ(e.get_target().get(), under.get()) << "the label is never the target";
  }));
  pointer.click(50, 10);
  EXPECT_EQ(clicks, 1);
}

}  // namespace ui_theme_test
