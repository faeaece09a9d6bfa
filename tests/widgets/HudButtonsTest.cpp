// The buttons of the windows over a running game: the themed, self-drawn button that grows on hover, and
// the HUD alert's push button whose flat plate follows its caption. Hover and clicks come through SDL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/Button.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace hud_buttons_test {

using com::corvix::components::Component;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using ui::hud::Button;
using ui::hud::HUDButton;
using ui::hud::UITheme;
namespace gfx = platform::display::gfx;

// Fixture for both kinds of button. Member order matters: pointer_ is built from app_, so app_ has
// to be declared first, and it is then also destroyed last.
class HudButtonsTest : public testsupport::WidgetKitTest {
 protected:
  // Gives a new listener on every call, but they all add to the one clicks_ of this fixture, so a
  // test with several buttons sees their sum. The listener holds a bare this and must not fire
  // after the fixture is gone.
  Listener counter() {
    return Listener([this](Event&) { ++clicks_; });
  }
  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  // GoogleTest builds a new fixture for every test, so the count starts at 0 each time.
  int clicks_ = 0;
};

// --- ui::hud::Button ---

TEST_F(HudButtonsTest, ButtonLaysItsCaptionOverTheFace) {
  struct Case {
    int w, h, fontSize;
    double captionY;  // the whole-number part of (h − 1.4 · fontSize) / 2, toward zero
  };
  // With font 12 a line counts as 16.8 high: (30 − 16.8) / 2 = 6.6 gives 6, and (32 − 16.8) / 2 =
  // 7.6 gives 7, so the value is cut, not rounded. The last row, (10 − 16.8) / 2 = −3.4, gives −3
  // where rounding down would give −4.
  const Case cases[] = {{100, 30, 12, 6}, {100, 32, 12, 7}, {80, 20, 14, 0}, {50, 10, 12, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", font " + std::to_string(c.fontSize));
    const auto button = Button::create(c.w, c.h, 0x74B9FF, c.fontSize, "Submit", counter());
    // Fatal on purpose, since the next lines read children 0 and 1. Their order is the drawing
    // order: a face at index 1 would cover the caption.
    ASSERT_EQ(button->get_numChildren(), 2);
    EXPECT_EQ(button->getChildAt(0), button->_bgRect->tilemap) << "the face under the caption";
    EXPECT_EQ(button->getChildAt(1), button->_tf);
    EXPECT_EQ(button->_bgRect->width, c.w);
    EXPECT_EQ(button->_bgRect->height, c.h);
    EXPECT_EQ(button->_bgRect->get_slices()->color, 0x74B9FF);
    EXPECT_EQ(button->_bgRect->get_slices()->radius, Button::RADIUS);
    EXPECT_EQ(button->_tf->get_text(), "Submit");
    EXPECT_EQ(button->_tf->get_width(), c.w);
    EXPECT_EQ(button->_tf->get_height(), c.h);
    EXPECT_EQ(button->_tf->getTextFormat().size, c.fontSize);
    EXPECT_EQ(button->_tf->getTextFormat().align, platform::text::TextFormatAlign::CENTER);
    EXPECT_EQ(button->_tf->get_y(), c.captionY);
    EXPECT_EQ(button->_tf->get_textColor(), 0xFFFFFFu);
    EXPECT_TRUE(button->get_buttonMode());
  }
  const auto button = Button::create(100, 30, 0x74B9FF, 12, "Go", counter());
  // The setter hands back the colour it was given; the text field is read afterwards without any
  // draw pass in between.
  EXPECT_EQ(button->set_labelColor(0x171D28), 0x171D28);
  EXPECT_EQ(button->_tf->get_textColor(), 0x171D28u) << "at once";
}

// A 100 × 30 button at (50, 50) on the stage, hovered and left through SDL.
TEST_F(HudButtonsTest, HoverGrowsTheFaceAboutItsCentreWhileEnabled) {
  const auto button = Button::create(100, 30, 0x74B9FF, 12, "Go", counter());
  button->set_x(50);
  button->set_y(50);
  app_.stage()->addChild(button);
  // A reference to the live tilemap, so every expectFace call below reads its current position and
  // scale. The button keeps the tilemap alive through the test.
  const auto& face = *button->_bgRect->tilemap;
  // Positions get a small tolerance because −0.9 has no exact binary form. They are in the
  // button's own coordinates, so the button's place at (50, 50) does not enter.
  const auto expectFace = [&](double x, double y, double scale, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(face.get_x(), x, 1e-9);
    EXPECT_NEAR(face.get_y(), y, 1e-9);
    EXPECT_DOUBLE_EQ(face.get_scaleX(), scale);
    EXPECT_DOUBLE_EQ(face.get_scaleY(), scale);
  };

  // The middle of the button. Grown to 106 × 31.8, the face has 6 more pixels across and 1.8 more
  // down; half of each goes to the left and the top, hence −3 and −0.9.
  pointer_.moveTo(100, 65);
  expectFace(-3, -0.9, Button::GROW, "hovered");
  pointer_.moveTo(300, 200);
  expectFace(0, 0, 1, "left");
  EXPECT_FALSE(button->hasEventListener(MouseEvent::ROLL_OUT)) << "listens for the leaving only while hovered";

  button->set_enabled(false);
  // Disabled twice on purpose: the alpha is set to 0.5, not multiplied again to 0.25, and the
  // click listener stays away.
  button->set_enabled(false);
  EXPECT_EQ(button->get_alpha(), 0.5);
  EXPECT_FALSE(button->hasEventListener(MouseEvent::CLICK));
  // The click also moves the pointer onto the button, so this one call covers both hover and click
  // in the disabled state.
  pointer_.click(100, 65);
  expectFace(0, 0, 1, "hovered while disabled");
  EXPECT_EQ(clicks_, 0);

  // The pointer leaves first, so that the click after enabling crosses the edge again and brings a
  // fresh roll-over.
  pointer_.moveTo(300, 200);
  button->set_enabled(true);
  EXPECT_EQ(button->get_alpha(), 1);
  pointer_.click(100, 65);
  expectFace(-3, -0.9, Button::GROW, "hovered once enabled again");
  EXPECT_EQ(clicks_, 1);

  button->set_enabled(false);  // while hovered: grown until the pointer leaves
  expectFace(-3, -0.9, Button::GROW, "disabled while hovered");
  pointer_.moveTo(300, 200);
  expectFace(0, 0, 1, "left while disabled");

  // Enabling comes before cleanup because a disabled button has no CLICK listener anyway, and the
  // check for its removal would then prove nothing.
  button->set_enabled(true);
  button->cleanup();
  EXPECT_FALSE(button->hasEventListener(MouseEvent::ROLL_OVER));
  EXPECT_FALSE(button->hasEventListener(MouseEvent::CLICK));
}

// --- ui::hud::HUDButton ---

// The test font's capitals are 10 apart and 8 wide, B 11 wide, a space 4.
TEST_F(HudButtonsTest, HudButtonIsAsWideAsItsCaptionAndPadding) {
  struct Case {
    const char* caption;
    double captionWidth, width;
  };
  // The width is the caption plus 20, but at least 40. "AB" is 10 + 11 = 21 wide and gives 41; "
  // B" is 4 + 11 = 15; nine A and a B are 90 + 11 = 101 and give 121.
  const Case cases[] = {
      {"", 0, 40},
      {" B", 15, 40},  // 35 would be below the least width
      {"AB", 21, 41},
      {"AAAAAAAAAB", 101, 121},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.caption + "\"");
    const auto button = HUDButton::create(nullptr, 0, 0, c.caption, counter());
    // Runs the pending redraws; the sizes and the plate are read after it.
    Component::drawAll();
    EXPECT_EQ(button->get_caption()->get_width(), c.captionWidth);
    EXPECT_EQ(button->get_width(), c.width);
    EXPECT_EQ(button->get_height(), 20);
    // The caption's x is the middle of the button, not its left edge, with halves rounded up: 41 /
    // 2 = 20.5 gives 21, 121 / 2 = 60.5 gives 61, and 40 / 2 stays 20.
    EXPECT_EQ(button->get_caption()->get_x(), std::floor(c.width / 2 + 0.5));
    EXPECT_EQ(button->get_caption()->get_y(), 2);
    const auto& commands = button->get_back()->get_graphics().get_commands();
    // Guards the fixed indices below: the fill comes first and the rounded rectangle second.
    // std::get throws if a command is of another type.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(std::get<gfx::BeginFill>(commands[0]).color, 0x333333u);
    const auto& plate = std::get<gfx::DrawRoundRect>(commands[1]);
    EXPECT_EQ(plate.width, c.width);
    EXPECT_EQ(plate.height, 20);
    EXPECT_EQ(plate.ellipseWidth, 8);
    EXPECT_EQ(plate.ellipseHeight, 8);
    EXPECT_FALSE(button->slicedRect->tilemap->get_visible()) << "the plate is the only face";
  }
}

TEST_F(HudButtonsTest, SizesThatAreNotSizesAreTracedAndDrawNothingNew) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto hud = HUDButton::create(nullptr, 0, 0, "AB");
  Component::drawAll();
  // Taken after the first draw, so an equal version later means that the plate was not drawn
  // again.
  const auto version = hud->get_back()->get_graphics().get_version();
  // Not a number, negative and far too large. The width of 40 passed with them is valid, so the
  // height alone causes the refusal.
  for (const double h : {nan, -1.0, 1e12}) {
    // A new capture in each round, so that a message from the round before cannot satisfy the
    // check.
    platform::system::TraceCapture traces;
    hud->setSize(40, h);
    Component::drawAll();
    EXPECT_TRUE(traces.contains("HUDButton: size")) << h;
    EXPECT_EQ(hud->get_back()->get_graphics().get_version(), version) << h;
  }
  // One bad side at a time: a negative width, then a height of 2^30. The button is still built
  // with face and caption, so a caller gets a usable object and not a null pointer.
  for (const auto& [w, h] : {std::pair{-1, 30}, {100, 1 << 30}}) {
    platform::system::TraceCapture traces;
    const auto button = Button::create(w, h, 0x74B9FF, 12, "Go", counter());
    EXPECT_TRUE(traces.contains("SlicedRect: size")) << w << " x " << h;
    EXPECT_EQ(button->get_numChildren(), 2);
  }
}

// A HUD button at (10, 10) on the stage: the plate keeps its picture through hover and press, and a new
// colour or caption shows without waiting for the draw pass.
TEST_F(HudButtonsTest, HudButtonPlateChangesOnlyWithColourOrCaption) {
  const auto button = HUDButton::create(app_.stage(), 10, 10, "AB", counter());
  Component::drawAll();
  const auto& plate = button->get_back()->get_graphics();
  // The version is stored before any pointer event and compared after the whole hover, press and
  // release, so a redraw at any step in between would show.
  const auto version = plate.get_version();
  // Inside the button, which is 41 × 20 and so reaches from (10, 10) to (51, 30). Press and
  // release both happen here, which makes one click.
  pointer_.moveTo(30, 20);
  EXPECT_TRUE(button->isOver());
  pointer_.press();
  EXPECT_TRUE(button->isDown());
  pointer_.release();
  pointer_.moveTo(300, 200);
  EXPECT_FALSE(button->isOver());
  EXPECT_FALSE(button->hasEventListener(MouseEvent::ROLL_OUT));
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(plate.get_version(), version) << "no hover or pressed look";

  // This has to follow the version check above, because a new colour does redraw the plate. No
  // drawAll runs from here on, so the remaining checks see what the setters did themselves.
  EXPECT_EQ(button->set_color(0x52A5DE), 0x52A5DE);
  EXPECT_EQ(std::get<gfx::BeginFill>(plate.get_commands().at(0)).color, 0x52A5DEu) << "at once";

  button->set_label("AAAAAAAAAB");
  // set_label followed by adjustSize brings width, plate and caption position up to date together:
  // 101 + 20 = 121, with the caption at 60.5 rounded up to 61.
  button->adjustSize();
  EXPECT_EQ(button->get_width(), 121) << "at once, for the owner's layout";
  EXPECT_EQ(std::get<gfx::DrawRoundRect>(plate.get_commands().at(1)).width, 121);
  EXPECT_EQ(button->get_caption()->get_x(), 61);
}

// A themed button over black: the face in the theme's highlight with round corners and the caption in the
// theme's text colour, and on hover a face 6 % larger about the same centre. Beside it a HUD button's plate.
TEST_F(HudButtonsTest, ThemedButtonsAsDrawn) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_TRUE(renderer) << "no headless OpenGL on this machine";
  const UITheme::Palette& theme = *UITheme::palette(UITheme::ZEMBRIX);
  // Theme entries are compared as RGB, while getPixel32 returns alpha in the top byte, so full
  // alpha is added.
  const std::uint32_t face = 0xFF000000 | static_cast<std::uint32_t>(theme[3]);
  // The brightness check further down relies on this: blending toward white can only raise a
  // channel, which would not hold for a darker text colour.
  ASSERT_EQ(theme[2], 0xFFFFFF) << "the checks below expect a white caption";
  const std::uint32_t plate = 0xFF000000 | static_cast<std::uint32_t>(theme[5]);
  constexpr std::uint32_t kBlack = 0xFF000000;
  const auto button = Button::create(100, 30, theme[3], 12, "Submit", counter());
  button->set_labelColor(theme[2]);
  button->set_x(20);
  button->set_y(20);
  app_.stage()->addChild(button);
  const auto hud = HUDButton::create(app_.stage(), 140, 20, "AB");
  hud->set_color(theme[5]);
  Component::drawAll();
  // Counts the pixels in a rectangle that match the colour exactly, so a blended edge pixel does
  // not count. Expected values are therefore plain areas, such as 10 × 10 = 100.
  const auto count = [](const platform::display::BitmapData& bd, int x0, int y0, int w, int h, std::uint32_t c) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += bd.getPixel32(x, y) == c;
    return n;
  };

  // The idle button covers x 20 … 119 and y 20 … 49; the sample points below follow from that.
  auto bd = renderer->renderToNewBitmap(*app_.stage(), 200, 70, kBlack);
  ASSERT_TRUE(bd);
  EXPECT_EQ(bd->getPixel32(20, 20), kBlack) << "round corner";
  EXPECT_EQ(bd->getPixel32(119, 49), kBlack) << "round corner";
  // Rows 30 … 39 lie at mid-height, clear of the rounded corners, so even the outermost columns
  // must be fully painted.
  EXPECT_EQ(count(*bd, 20, 30, 10, 10, face), 100) << "face at the left";
  EXPECT_EQ(count(*bd, 110, 30, 10, 10, face), 100) << "face at the right";
  EXPECT_EQ(count(*bd, 19, 20, 1, 30, face) + count(*bd, 120, 20, 1, 30, face), 0) << "nothing beyond the face";
  // The caption: glyph pixels (anything but face) inside the face only between its rounded ends, from y 6,
  // centred, and each one blended toward the theme's white text, never darker than the face.
  int glyphs = 0, left = 1000, right = -1, top = 1000;
  bool lighter = true;
  // Stays 1 pixel inside the left and right edges and 4 inside the top and bottom, so that blended
  // corner pixels are not taken for glyphs.
  for (int y = 24; y < 46; ++y)
    for (int x = 21; x < 119; ++x) {
      const std::uint32_t p = bd->getPixel32(x, y);
      if (p == face) continue;
      ++glyphs;
      // Less 20 turns stage pixels into the button's own coordinates, in which the caption's
      // middle is expected at 50.
      left = std::min(left, x - 20);
      right = std::max(right, x - 20);
      top = std::min(top, y - 20);
      // Compares blue, green and red separately; one darker channel in one pixel is enough to
      // clear the flag for good.
      for (int shift : {0, 8, 16}) lighter &= ((p >> shift) & 0xFF) >= ((face >> shift) & 0xFF);
    }
  EXPECT_GT(glyphs, 100);
  EXPECT_GE(top, 6);
  EXPECT_NEAR((left + right) / 2.0, 50, 3);
  EXPECT_TRUE(lighter) << "the caption in the theme's light text colour";
  // The HUD button's plate, 41 wide at x 140.
  EXPECT_EQ(count(*bd, 141, 25, 4, 10, plate), 40) << "plate at the left";
  // The plate spans x 140 … 180, so these three columns are near its right end, and the empty area
  // below starts at 182, just past it.
  EXPECT_EQ(count(*bd, 177, 25, 3, 10, plate), 30) << "plate at the right";
  EXPECT_EQ(count(*bd, 182, 20, 18, 20, plate), 0) << "nothing beyond it";

  pointer_.moveTo(70, 35);
  // The hover changed the face after the first picture was taken, so the stage has to be rendered
  // again.
  bd = renderer->renderToNewBitmap(*app_.stage(), 200, 70, kBlack);
  // Face 106 × 31.8 from (17, 19.1): one column each side past the idle face is covered.
  EXPECT_EQ(count(*bd, 18, 30, 2, 10, face), 20) << "grown at the left";
  EXPECT_EQ(count(*bd, 120, 30, 2, 10, face), 20) << "grown at the right";
  // The grown face ends at 17 + 106 = 123, so column 124 must be free of it, as must column 15 on
  // the left.
  EXPECT_EQ(count(*bd, 15, 30, 1, 10, face) + count(*bd, 124, 30, 1, 10, face), 0) << "and no further";
}

}  // namespace hud_buttons_test
