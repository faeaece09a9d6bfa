// The Bar block's bar: whole-pixel position and box, a hollow two-pixel frame and a filled bar in the
// block's colours, repainted only when drawn, and the picture the GPU makes of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/HUDProgressBar.hpp"

namespace hud_progress_bar_test {

using com::corvix::components::Component;
using platform::display::Graphics;
using ui::hud::HUDProgressBar;
namespace gfx = platform::display::gfx;

using HUDProgressBarTest = testsupport::WidgetKitTest;

// The kit rounds positions it is given; a fractional one comes through the transform.
void placeAt(HUDProgressBar& bar, double x, double y) { bar.set_matrix(platform::geom::Matrix(1, 0, 0, 1, x, y)); }

// The commands of one shape, as text: "L2 ff0000 h" (line: thickness, colour, pixel hinting), "F ff0000"
// (fill), "R 0 0 100 10" (rectangle), "E" (end of fill).
std::string describe(const Graphics& g) {
  std::string out;
  char buf[64];
  for (const auto& command : g.get_commands()) {
    if (const auto* l = std::get_if<gfx::LineStyle>(&command))
      std::snprintf(buf, sizeof buf, "L%g %06x%s%s ", l->thickness, l->color, l->alpha == 1 ? "" : " translucent",
                    l->pixelHinting ? " h" : "");
    else if (const auto* f = std::get_if<gfx::BeginFill>(&command))
      std::snprintf(buf, sizeof buf, "F %06x%s ", f->color, f->alpha == 1 ? "" : " translucent");
    else if (const auto* r = std::get_if<gfx::DrawRect>(&command))
      std::snprintf(buf, sizeof buf, "R %g %g %g %g ", r->x, r->y, r->width, r->height);
    else if (std::holds_alternative<gfx::EndFill>(command))
      std::snprintf(buf, sizeof buf, "E ");
    else
      std::snprintf(buf, sizeof buf, "? ");
    out += buf;
  }
  return out;
}

TEST_F(HUDProgressBarTest, DrawTruncatesToWholePixelsAndPaintsFrameAndBar) {
  struct Case {
    const char* what;
    double x, y, w, h, value;
    double wantX, wantY;
    const char* frame;
    const char* bar;
    double scale;
  };
  const Case cases[] = {
      {"a new bar that nobody recolours", 0, 0, 100, 10, 0, 0, 0, "L2 cccccc h R 0 0 100 10 ",
       "L1 cccccc h F cccccc R 0 0 97 8 E ", 0},
      {"half a bar off whole pixels", 10.7, 20.2, 100, 10, 0.5, 10, 20, "L2 cccccc h R 0 0 100 10 ",
       "L1 cccccc h F cccccc R 0 0 97 8 E ", 0.5},
      {"a fractional box", 0, 0, 50.9, 12.6, 1, 0, 0, "L2 cccccc h R 0 0 50 12 ", "L1 cccccc h F cccccc R 0 0 47 10 E ",
       1},
      {"left of and above the origin: toward zero", -3.7, -0.5, 20, 6, 0.25, -3, 0, "L2 cccccc h R 0 0 20 6 ",
       "L1 cccccc h F cccccc R 0 0 17 4 E ", 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bar = HUDProgressBar::create();
    bar->setSize(c.w, c.h);
    bar->set_value(c.value);
    placeAt(*bar, c.x, c.y);
    const std::vector<std::shared_ptr<platform::display::BitmapFilter>> shadow{
        std::make_shared<platform::display::DropShadowFilter>()};
    bar->get_back()->set_filters(shadow);
    bar->get_bar()->set_filters(shadow);
    Component::drawAll();
    EXPECT_EQ(bar->get_x(), c.wantX);
    EXPECT_EQ(bar->get_y(), c.wantY);
    EXPECT_EQ(describe(bar->get_back()->get_graphics()), c.frame) << "an outline only";
    EXPECT_EQ(describe(bar->get_bar()->get_graphics()), c.bar);
    EXPECT_EQ(bar->get_bar()->get_x(), 1);
    EXPECT_EQ(bar->get_bar()->get_y(), 1);
    EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), c.scale);
    EXPECT_TRUE(bar->get_back()->get_filters().empty());
    EXPECT_TRUE(bar->get_bar()->get_filters().empty());
  }
}

TEST_F(HUDProgressBarTest, ColoursShowWhenDrawnAndOnlyAChangedPictureIsRepainted) {
  const auto bar = HUDProgressBar::create();
  Component::drawAll();
  const auto frameVersion = bar->get_back()->get_graphics().get_version();
  const auto barVersion = bar->get_bar()->get_graphics().get_version();
  bar->barColor = 0x00FF00;
  bar->frameColor = 0x7F123456;  // bits above the colour are not a colour
  bar->set_value(0.75);
  EXPECT_FALSE(bar->isDrawDirty());
  EXPECT_EQ(bar->get_back()->get_graphics().get_version(), frameVersion);
  EXPECT_EQ(bar->get_bar()->get_graphics().get_version(), barVersion);
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), 0.75);

  bar->draw();  // as the Bar block does after recolouring
  EXPECT_EQ(describe(bar->get_back()->get_graphics()), "L2 123456 h R 0 0 100 10 ");
  EXPECT_EQ(describe(bar->get_bar()->get_graphics()), "L1 00ff00 h F 00ff00 R 0 0 97 8 E ");
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), 0.75);

  // The block draws on every update: the same picture is not painted again, a new box or colour is.
  struct Step {
    const char* what;
    void (*change)(HUDProgressBar&);
    bool repainted;
  };
  const Step steps[] = {
      {"nothing new", [](HUDProgressBar&) {}, false},
      {"a new value", [](HUDProgressBar& b) { b.set_value(0.25); }, false},
      {"a new box", [](HUDProgressBar& b) { b.setSize(80, 10); }, true},
      {"the same box, fractionally", [](HUDProgressBar& b) { b.setSize(80.5, 10.9); }, false},
      {"a new bar colour", [](HUDProgressBar& b) { b.barColor = 0x0000FF; }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const auto before = bar->get_bar()->get_graphics().get_version();
    s.change(*bar);
    bar->draw();
    EXPECT_EQ(bar->get_bar()->get_graphics().get_version() != before, s.repainted);
  }
  EXPECT_EQ(describe(bar->get_bar()->get_graphics()), "L1 0000ff h F 0000ff R 0 0 77 8 E ");
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), 0.25);
}

TEST_F(HUDProgressBarTest, ABoxThatIsNotABoxIsTracedAndKeepsTheLastPicture) {
  const auto bar = HUDProgressBar::create();
  bar->set_value(0.5);
  Component::drawAll();
  const std::string frame = describe(bar->get_back()->get_graphics());
  for (const auto& [w, h] : {std::pair{-4.0, 10.0}, {100.0, std::numeric_limits<double>::quiet_NaN()}, {1e12, 10.0}}) {
    platform::system::TraceCapture traces;
    bar->setSize(w, h);
    Component::drawAll();
    EXPECT_EQ(traces.messages().size(), 1u) << w << " x " << h;
    EXPECT_TRUE(traces.contains("HUDProgressBar: size")) << w << " x " << h;
    EXPECT_EQ(describe(bar->get_back()->get_graphics()), frame);
    EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), 0.5);
  }
}

// A red frame and a green bar at (10.7, 20.2) over black. The 2-pixel frame straddles the box's edges: its
// left edge fills columns 9 and 10, the right one 109 and 110, the top rows 19 and 20, the bottom 29 and 30.
TEST_F(HUDProgressBarTest, DrawnAsAHollowFrameWithTheBarInside) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_TRUE(renderer) << "no headless OpenGL on this machine";
  constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;
  const auto count = [](const platform::display::BitmapData& bd, int x0, int y0, int w, int h, std::uint32_t c) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += bd.getPixel32(x, y) == c;
    return n;
  };
  for (const double value : {0.5, 0.0}) {
    SCOPED_TRACE(value);
    auto holder = std::make_shared<platform::display::Sprite>();
    const auto bar = HUDProgressBar::create(holder);
    placeAt(*bar, 10.7, 20.2);
    bar->frameColor = 0xFF0000;
    bar->barColor = 0x00FF00;
    bar->set_value(value);
    Component::drawAll();
    const auto bd = renderer->renderToNewBitmap(*holder, 130, 40, kBlack);
    ASSERT_TRUE(bd);
    // Whole columns and rows of frame (the round corners aside): only on whole pixels are they unblended.
    EXPECT_EQ(count(*bd, 9, 21, 1, 8, kRed), 8) << "left";
    EXPECT_EQ(count(*bd, 109, 21, 2, 8, kRed), 16) << "right";
    EXPECT_EQ(count(*bd, 62, 19, 40, 2, kRed), 80) << "top, right of the bar";
    EXPECT_EQ(count(*bd, 62, 29, 40, 2, kRed), 80) << "bottom, right of the bar";
    EXPECT_EQ(count(*bd, 8, 0, 1, 40, kRed) + count(*bd, 111, 0, 1, 40, kRed), 0) << "nothing beyond the frame";
    // Inside: the bar's half from x 11, the game showing through the rest.
    const int barPixels = value > 0 ? 46 * 6 : 0;
    EXPECT_EQ(count(*bd, 12, 22, 46, 6, kGreen), barPixels);
    EXPECT_EQ(count(*bd, 62, 21, 46, 8, kBlack), 46 * 8) << "hollow";
    if (value == 0) {
      EXPECT_EQ(count(*bd, 11, 21, 98, 8, kBlack), 98 * 8) << "only the frame";
    }
  }
}

}  // namespace hud_progress_bar_test
