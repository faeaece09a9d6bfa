// The colour picker pop-up as the editor's colour choosers open it: placed against the chooser on the
// overlay, one at a time; what OK, the starting swatch and a saved colour hand over; what the hue ring and the
// square pick under real SDL presses; the saved colours; and what the ring and the square look like rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/ColorPicker.hpp"
#include "editor/sprite/Palette.hpp"
#include "editor/sprite/Swatch.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/geom/Point.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VUISlider.hpp"

namespace color_picker_popup_test {

using com::corvix::components::Component;
using platform::display::DisplayObject;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::geom::Point;
using platform::geom::Rectangle;
using ui::ColorChooserEnhanced;
using ui::ColorPickEvent;
using ui::imageeditor::ColorPicker;
using ui::imageeditor::Swatch;

int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Each of red, green and blue within `tolerance` of the expected colour's.
testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (const int shift : {16, 8, 0})
    if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
      return testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFF) << " is not near 0x"
                                         << (expected & 0xFFFFFF);
  return testing::AssertionSuccess();
}

// The square's colour at column x, row y for a hue colour: white fading out rightwards, black in downwards,
// both over the 130-pixel edge, taken at pixel centres.
std::uint32_t squareColour(std::uint32_t hue, int x, int y) {
  const double w = 1 - (x + 0.5) / 130;
  const double k = (y + 0.5) / 130;
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const double v = (1 - k) * ((1 - w) * channel(hue, shift) + w * 255);
    out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

// Hue difference in degrees, around the circle.
double hueDistance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360);
  return std::min(d, 360 - d);
}

class ColorPickerPopUpTest : public testsupport::WidgetKitTest {
 protected:
  static platform::app::ApplicationConfig config() {
    auto c = platform::app::Application::headlessConfig();
    c.width = 960;
    c.height = 640;
    return c;
  }

  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::WIDTH = 960;
    RunState::HEIGHT = 640;
    app_.stage()->addChild(holder_);
    RunState::overlay = std::make_shared<Sprite>();
    app_.stage()->addChild(RunState::overlay);
    ColorPicker::buildGradients();  // as start-up does
  }

  // A picker straight on the overlay, anchored mid-stage, handing its colours to `handed_`.
  std::shared_ptr<ColorPicker> picker(std::int32_t start, bool alpha = false) {
    auto p = ColorPicker::create(RunState::overlay, 300, 300, [this](std::uint32_t c) { handed_.push_back(c); },
                                 start, alpha);
    p->set_targetRect(Rectangle(460, 500, 40, 20));
    Component::drawAll();
    return p;
  }
  // A chooser in the holder at (400, 500) that logs its "color" events into `handed_`.
  std::shared_ptr<ColorChooserEnhanced> chooser(bool alpha = false) {
    auto c = ColorChooserEnhanced::create(holder_, alpha);
    c->move(400, 500);
    c->addEventListener(ColorChooserEnhanced::COLOR, Listener([this](Event& e) {
                          handed_.push_back(static_cast<std::uint32_t>(dynamic_cast<ColorPickEvent&>(e).color));
                        }));
    Component::drawAll();
    return c;
  }
  static std::shared_ptr<ColorPicker> pickerOf(const ColorChooserEnhanced& c) {
    return std::dynamic_pointer_cast<ColorPicker>(c.get_popUp());
  }
  // SDL click at a point of the object (whole stage pixels).
  void clickAt(const DisplayObject& object, double x, double y) {
    const Point at = object.localToGlobal(Point(x, y));
    pointer_.click(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
  }
  // A click in the middle of a chooser's swatch.
  void clickSwatch(const ColorChooserEnhanced& c) {
    clickAt(*c.get_swatch(), c.swatchX + c.swatchSize / 2, c.swatchY + c.swatchSize / 2);
  }
  // A click at a point of the picker's window.
  void clickWindow(const ColorPicker& p, double x, double y) { clickAt(*p.window->content, x, y); }
  static std::uint32_t newSwatchColour(const ColorPicker& p) { return static_cast<std::uint32_t>(p.selected); }
  static std::uint32_t squarePixel(const ColorPicker& p, int x, int y) {
    return p.gradient->get_bitmapData()->getPixel(x, y);
  }

  platform::app::Application app_{config()};
  testsupport::SdlPointer pointer_{app_};
  std::shared_ptr<Sprite> holder_ = std::make_shared<Sprite>();
  std::vector<std::uint32_t> handed_;
};

TEST_F(ColorPickerPopUpTest, ASwatchClickOpensOnePickerOnTheOverlayAgainstTheChooser) {
  auto first = chooser();
  auto second = chooser();
  second->move(100, 100);
  RunState::overlay->addChild(std::make_shared<Sprite>());  // something already on the overlay
  clickSwatch(*first);
  ASSERT_EQ(ColorChooserEnhanced::get_current(), first);
  const auto p = pickerOf(*first);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->get_parent(), RunState::overlay);
  EXPECT_EQ(RunState::overlay->getChildIndex(p), RunState::overlay->get_numChildren() - 1);
  EXPECT_TRUE(p->dark);
  EXPECT_FALSE(p->enableSouth);
  EXPECT_EQ(p->original, 0x639BFF);
  EXPECT_EQ(p->selected, 0x639BFF);
  EXPECT_FALSE(p->alphaSlider);
  // 410 × 380 north of the chooser, centred on it.
  EXPECT_EQ(p->get_width(), 410);
  EXPECT_EQ(p->get_height(), 380);
  const Point chooserAt = first->localToGlobal(Point(0, 0));
  ASSERT_TRUE(p->get_targetRect());
  EXPECT_EQ(*p->get_targetRect(), Rectangle(chooserAt.x, chooserAt.y, first->get_width(), first->get_height()));
  EXPECT_EQ(p->direction, "north");
  EXPECT_EQ(p->get_x(), std::trunc(chooserAt.x - 205 + first->get_width() / 2));
  EXPECT_EQ(p->get_y(), std::trunc(chooserAt.y - 404));

  // The parts in the window's content.
  struct Part {
    const char* what;
    std::shared_ptr<DisplayObject> object;
    double x, y;
  };
  EXPECT_EQ(p->window->get_width(), 390);
  EXPECT_EQ(p->window->get_height(), 340);
  for (const Part& part : {Part{"ring", p->circleHolder, 10, 10}, Part{"square", p->squareSprite, 87, 87},
                           Part{"square image", p->gradient, 87, 87}, Part{"starting swatch", p->originalSwatch, 290, 25},
                           Part{"new swatch", p->newSwatch, 330, 25}, Part{"OK", p->okButton, 290, 255},
                           Part{"saved colours", p->palette, 0, 320}}) {
    SCOPED_TRACE(part.what);
    EXPECT_EQ(part.object->get_parent(), p->window->content);
    EXPECT_EQ(part.object->get_x(), part.x);
    EXPECT_EQ(part.object->get_y(), part.y);
  }
  EXPECT_EQ(p->okButton->get_width(), 80);
  EXPECT_EQ(p->okButton->get_height(), 40);

  const auto onOverlay = RunState::overlay->get_numChildren();
  clickSwatch(*second);
  clickSwatch(*first);
  EXPECT_EQ(RunState::overlay->get_numChildren(), onOverlay) << "one picker in the program";
  EXPECT_FALSE(second->get_popUp());

  ColorChooserEnhanced::cancelPopup();
  EXPECT_FALSE(p->get_parent());
  EXPECT_FALSE(ColorChooserEnhanced::get_current());
  EXPECT_TRUE(handed_.empty());
  EXPECT_TRUE(ColorPicker::savedColors.empty());
}

TEST_F(ColorPickerPopUpTest, OkHandsTheColourWithTheSlidersAlphaSavesItAndCloses) {
  // Slider at a whole value v: the alpha byte is floor(v × 255 / 100); untouched it is 255.
  struct Case {
    bool alpha;
    double slider;  // below 0: untouched
    std::uint32_t handed;
  };
  for (const Case& k : {Case{false, -1, 0x639BFF}, Case{true, -1, 0xFF639BFF}, Case{true, 50, 0x7F639BFF},
                        Case{true, 20, 0x33639BFF}, Case{true, 0, 0x00639BFF}}) {
    SCOPED_TRACE(testing::Message() << "alpha " << k.alpha << " slider " << k.slider);
    handed_.clear();
    ColorPicker::savedColors.clear();
    ColorChooserEnhanced::lastColor = ColorChooserEnhanced::START_COLOR;
    auto c = chooser(k.alpha);
    clickSwatch(*c);
    const auto p = pickerOf(*c);
    ASSERT_TRUE(p);
    ASSERT_EQ(static_cast<bool>(p->alphaSlider), k.alpha);
    if (k.alpha) {
      EXPECT_EQ(p->alphaSlider->get_value(), 100);
      EXPECT_EQ(p->alphaSlider->get_x(), 314);
      EXPECT_EQ(p->alphaSlider->get_y(), 87);
    }
    if (k.slider >= 0) {
      p->alphaSlider->set_value(k.slider);
      p->alphaSlider->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
      EXPECT_DOUBLE_EQ(p->newSwatch->get_alpha(), k.slider / 100);
    }
    clickWindow(*p, 330, 275);  // OK
    EXPECT_EQ(handed_, std::vector<std::uint32_t>{k.handed});
    EXPECT_EQ(ColorChooserEnhanced::lastColor, k.handed);
    EXPECT_EQ(c->get_value(), 0x639BFF);
    EXPECT_EQ(ColorPicker::savedColors, std::vector<std::int32_t>{0x639BFF});
    EXPECT_FALSE(p->get_parent());
    EXPECT_FALSE(ColorChooserEnhanced::get_current());
    holder_->removeChild(c);
  }
}

TEST_F(ColorPickerPopUpTest, AStartColourWithAnAlphaByteComesBackUnchangedWithoutAlpha) {
  auto p = picker(static_cast<std::int32_t>(0x80112233));
  p->confirm();
  EXPECT_EQ(handed_, std::vector<std::uint32_t>{0x80112233});
  EXPECT_FALSE(p->get_parent());
}

TEST_F(ColorPickerPopUpTest, TheSquarePicksWhatItShowsUnderThePointer) {
  // Pure red: white at the top left, red at the top right, black along the bottom.
  const auto p = picker(0xFF0000);
  struct Case {
    int x, y;  // in the square
  };
  for (const Case& k : {Case{0, 0}, Case{129, 0}, Case{64, 129}, Case{0, 129}, Case{64, 64}, Case{100, 30}, Case{20, 90}}) {
    SCOPED_TRACE(testing::Message() << "square (" << k.x << ", " << k.y << ")");
    clickWindow(*p, 87 + k.x, 87 + k.y);
    EXPECT_TRUE(near(newSwatchColour(*p), squareColour(0xFF0000, k.x, k.y), 3));
    EXPECT_EQ(newSwatchColour(*p), squarePixel(*p, k.x, k.y)) << "exactly the pixel shown";
    EXPECT_EQ(newSwatchColour(*p) >> 24, 0u) << "no alpha byte";
  }
  EXPECT_TRUE(handed_.empty()) << "a press picks; only OK hands over";
  const auto last = newSwatchColour(*p);
  EXPECT_EQ(static_cast<std::uint32_t>(p->getColor(p->newSwatch, 20, 20)), last) << "the swatch as drawn";
  clickWindow(*p, 330, 275);
  EXPECT_EQ(handed_, std::vector<std::uint32_t>{last});
}

TEST_F(ColorPickerPopUpTest, TheRingRecoloursTheSquareFromThePixelTenUpAndLeftOfThePointer) {
  const auto p = picker(0x00FF00);
  const std::int32_t picked = 0x123456;
  p->updateNewSwatch(picked);
  // Mid-band at angle a of the ring image (centre (142, 142), radii 100 … 140) is read from the pointer 10
  // pixels further right and down; the window puts the image at (10, 10).
  for (const double a : {0.0, 45.0, 90.0, 180.0, 200.0, 270.0, 330.0}) {
    SCOPED_TRACE(testing::Message() << a << " degrees");
    const double rad = a * std::numbers::pi / 180;
    const double ix = std::round(142 + 120 * std::cos(rad));
    const double iy = std::round(142 + 120 * std::sin(rad));
    platform::system::TraceCapture trace;
    clickWindow(*p, 10 + 10 + ix, 10 + 10 + iy);
    EXPECT_TRUE(trace.contains("DOWN - x:")) << "logged";
    // The square's top right corner is the hue.
    const std::uint32_t corner = squarePixel(*p, 129, 0);
    EXPECT_LE(hueDistance(ColorPicker::rgbToHsv(static_cast<std::int32_t>(corner))[0], a), 2.0);
    EXPECT_TRUE(near(corner, static_cast<std::uint32_t>(ColorPicker::hsvToRgb(a, 1, 0.5)), 12));
    EXPECT_EQ(p->selected, picked) << "the ring leaves the new colour alone";
  }
  // Where the pixel read is transparent the square stays: the ring's hole beside the square, a corner, and
  // the visible ring's outer rim whose pixel up and left lies outside the band.
  const std::uint32_t before = squarePixel(*p, 129, 0);
  for (const Point at : {Point(152, 80), Point(12, 12), Point(152 - 139, 152)}) {
    SCOPED_TRACE(testing::Message() << "(" << at.x << ", " << at.y << ")");
    clickWindow(*p, at.x, at.y);
    EXPECT_EQ(squarePixel(*p, 129, 0), before);
  }
  clickWindow(*p, 330, 275);
  EXPECT_EQ(handed_, std::vector<std::uint32_t>{static_cast<std::uint32_t>(picked)});
}

TEST_F(ColorPickerPopUpTest, SavedColoursKeepTheLastThirteenAndAClickOnOneChoosesIt) {
  auto p = picker(0);
  for (std::int32_t i = 1; i <= 14; ++i) p->saveColor(i * 0x10);
  p->saveColor(0x30);  // already there: nothing moves
  std::vector<std::int32_t> expected;
  for (std::int32_t i = 2; i <= 14; ++i) expected.push_back(i * 0x10);
  EXPECT_EQ(ColorPicker::savedColors, expected);
  EXPECT_TRUE(p->palette->contents) << "the open picker's row is the list as it was";
  p->close();

  Swatch::WIDTH = 50;  // another window's cells
  auto next = picker(0xABCDEF, true);
  EXPECT_EQ(Swatch::WIDTH, 30);
  EXPECT_EQ(Swatch::HEIGHT, 22u);
  // The fourth cell of the one row: 0x50, at x 90 … 120 of the row at y 320.
  clickWindow(*next, 100, 330);
  EXPECT_EQ(handed_, std::vector<std::uint32_t>{0xFF000050}) << "with the slider's alpha";
  EXPECT_EQ(ColorPicker::savedColors, expected);
  EXPECT_FALSE(next->get_parent());

  // The starting swatch hands over the starting colour and saves nothing.
  handed_.clear();
  auto third = picker(0x0A0B0C);
  clickWindow(*third, 300, 30);
  EXPECT_EQ(handed_, std::vector<std::uint32_t>{0x0A0B0C});
  EXPECT_EQ(ColorPicker::savedColors, expected);
  EXPECT_FALSE(third->get_parent());
}

TEST_F(ColorPickerPopUpTest, ThePaletteFillsRowsUpToItsWidthOnAOneCellPanel) {
  struct Case {
    int colours;
    std::vector<int> rows;
  };
  for (const Case& k : {Case{0, {0}}, Case{13, {13}}, Case{14, {13, 1}}, Case{27, {13, 13, 1}}}) {
    SCOPED_TRACE(k.colours);
    std::vector<std::int32_t> colours(static_cast<std::size_t>(k.colours), 0x102030);
    auto palette = ui::imageeditor::Palette::create(colours, 390, nullptr);
    EXPECT_EQ(palette->contents->get_width(), 390);
    EXPECT_EQ(palette->contents->get_height(), 22);
    const auto& content = palette->contents->content;  // the panel's face, then the column of rows
    const auto column = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(
        content->getChildAt(content->get_numChildren() - 1));
    ASSERT_TRUE(column);
    std::vector<int> rows;
    for (int i = 0; i < column->get_numChildren(); ++i)
      rows.push_back(std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(column->getChildAt(i))
                         ->get_numChildren());
    EXPECT_EQ(rows, k.rows);
  }
  // A cell shows its colour opaque but keeps and hands over its alpha byte.
  std::vector<std::int32_t> got;
  const auto palette = ui::imageeditor::Palette::create({static_cast<std::int32_t>(0x80FF0000)}, 390,
                                                        [&got](std::int32_t c) { got.push_back(c); });
  holder_->addChild(palette);
  Component::drawAll();
  clickAt(*palette, 15, 11);
  EXPECT_EQ(got, std::vector<std::int32_t>{static_cast<std::int32_t>(0x80FF0000)});
  EXPECT_EQ(ColorChooserEnhanced::lastColor, 0x80FF0000u);
}

TEST_F(ColorPickerPopUpTest, RenderedRingAndSquareMatchTheConversions) {
  auto* renderer = platform::render::Renderer::current();
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  const auto p = picker(static_cast<std::int32_t>(ColorPicker::hsvToRgb(200, 1, 0.5)) & 0xFFFFFF);
  const auto frame = renderer->renderToNewBitmap(*RunState::overlay, 960, 640, 0xFF000000);
  ASSERT_TRUE(frame);
  const auto pixel = [&](double x, double y) {
    const Point at = p->window->content->localToGlobal(Point(x, y));
    return frame->getPixel(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  // The ring shows in the window at centre (152, 152).
  for (const double a : {0.0, 90.0, 180.0, 270.0, 135.0}) {
    SCOPED_TRACE(testing::Message() << a << " degrees");
    const double rad = a * std::numbers::pi / 180;
    const std::uint32_t shown = pixel(152 + 120 * std::cos(rad), 152 + 120 * std::sin(rad));
    EXPECT_LE(hueDistance(ColorPicker::rgbToHsv(static_cast<std::int32_t>(shown))[0], a), 2.0);
    EXPECT_TRUE(near(shown, static_cast<std::uint32_t>(ColorPicker::hsvToRgb(a, 1, 0.5)), 12));
  }
  const auto hue = static_cast<std::uint32_t>(ColorPicker::hsvToRgb(200, 1, 0.5));
  for (const Point at : {Point(0, 0), Point(129, 0), Point(64, 64), Point(120, 120), Point(10, 100)}) {
    SCOPED_TRACE(testing::Message() << "square (" << at.x << ", " << at.y << ")");
    EXPECT_TRUE(near(pixel(87 + at.x, 87 + at.y), squareColour(hue, int(at.x), int(at.y)), 4));
  }
}

}  // namespace color_picker_popup_test
