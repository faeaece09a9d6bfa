// The kit's containers drawn by the GPU: a window holding an accordion, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace containers_render_test {

using com::corvix::components::Accordion;
using com::corvix::components::Component;
using com::corvix::components::ScrollPane;
using com::corvix::components::WindowComponent;
using platform::display::BitmapData;

constexpr std::uint32_t kBackground = 0xFF000000;
constexpr std::uint32_t kFace = 0xFF434C5E;   // the skin's button background: every panel's face
constexpr std::uint32_t kGlyph = 0xFFFFFFFF;  // the test font's glyphs in the default label colour
// A marker in each section's body: only the open section's shows.
constexpr std::uint32_t kMarkers[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

struct Box {
  int x, y, w, h;
};

int count(const BitmapData& bd, Box b, std::uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += bd.getPixel32(x, y) == colour;
  return n;
}

// A 300 × 240 window at (10, 10) whose body holds, at its left, a 200-wide accordion of three sections
// ("ALPHA", "BETA", "GAMMA") as tall as the body, the last one open. In the picture: the window's title bar
// is y 10 … 29, its body y 30 … 249; the accordion's title bars are at y 30, 50 and 70, the open body
// y 90 … 249 at x 10 … 209.
class ContainersRender : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    holder = std::make_shared<platform::display::Sprite>();
    window = WindowComponent::create(holder, 10, 10, std::string("WINDOW"), 300, 240);
    accordion = Accordion::create(window, 0, 0);
    for (const char* title : {"ALPHA", "BETA", "GAMMA"}) {
      const auto section = accordion->addWindow(title);
      auto marker = std::make_shared<BitmapData>(40, 20, false, kMarkers[accordion->getWindowCount() - 1]);
      auto bitmap = std::make_shared<platform::display::Bitmap>(marker);
      bitmap->set_x(10);
      bitmap->set_y(10);
      section->addChild(bitmap);
    }
    accordion->setSize(200, 220);
    accordion->getWindowAt(2)->get_titleBar()->dispatchEvent(
        std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_DOWN));
  }
  std::shared_ptr<BitmapData> render() {
    auto* renderer = platform::render::Renderer::current();
    if (!renderer) return nullptr;
    Component::drawAll();
    return renderer->renderToNewBitmap(*holder, 320, 260, kBackground);
  }

  std::shared_ptr<platform::display::Sprite> holder;
  std::shared_ptr<WindowComponent> window;
  std::shared_ptr<Accordion> accordion;
};

TEST_F(ContainersRender, WindowWithAnAccordionShowsFacesCornersSectionsAndTitles) {
  const auto bd = render();
  ASSERT_TRUE(bd) << "no headless OpenGL on this machine";

  // Square title-bar corners at the top; the body's right corners are round and show the background,
  // while the sections' square corners cover the body's left ones.
  struct Pixel {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  const Pixel pixels[] = {
      {"window title bar, top left", 10, 10, kFace},   {"window title bar, top right", 309, 10, kFace},
      {"window body, top right", 309, 30, kBackground},     {"first section, top left", 10, 30, kFace},
      {"window body, bottom right", 309, 249, kBackground}, {"open section, bottom left", 10, 249, kFace},
      {"outside the window", 5, 100, kBackground},     {"below the window", 150, 252, kBackground},
      {"open body, under its marker", 30, 130, kFace}, {"open body, bottom right", 209, 249, kFace},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(bd->getPixel32(p.x, p.y), p.colour) << p.what;

  // Every title bar carries glyphs of its title near its left; the open section's body carries none.
  const Box titleBars[] = {{10, 10, 300, 20}, {10, 30, 200, 20}, {10, 50, 200, 20}, {10, 70, 200, 20}};
  for (const Box& bar : titleBars) {
    SCOPED_TRACE(bar.y);
    EXPECT_GT(count(*bd, {bar.x + 5, bar.y + 2, 60, 12}, kGlyph), 20);
    EXPECT_EQ(count(*bd, bar, kGlyph) + count(*bd, bar, kFace), bar.w * bar.h);  // glyphs on the face
  }
  EXPECT_EQ(count(*bd, {10, 90, 200, 160}, kGlyph), 0);

  // Only the open section's marker is drawn, at (10, 10) in its body.
  EXPECT_EQ(count(*bd, {0, 0, 320, 260}, kMarkers[0]), 0);
  EXPECT_EQ(count(*bd, {0, 0, 320, 260}, kMarkers[1]), 0);
  EXPECT_EQ(count(*bd, {20, 100, 40, 20}, kMarkers[2]), 40 * 20);
  EXPECT_EQ(count(*bd, {0, 0, 320, 260}, kMarkers[2]), 40 * 20);
}

TEST_F(ContainersRender, PressingAClosedSectionSwapsWhichBodyShows) {
  accordion->getWindowAt(0)->get_titleBar()->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_DOWN));
  const auto bd = render();
  ASSERT_TRUE(bd) << "no headless OpenGL on this machine";
  // The first section's body now spans y 50 … 209, the other two title bars sit at y 210 and 230.
  EXPECT_EQ(count(*bd, {20, 60, 40, 20}, kMarkers[0]), 40 * 20);
  EXPECT_EQ(count(*bd, {0, 0, 320, 260}, kMarkers[2]), 0);
  for (int barY : {210, 230}) EXPECT_GT(count(*bd, {15, barY + 2, 60, 12}, kGlyph), 20) << barY;
}

// Right of the accordion, a scroll pane 90 × 200 at (205, 10) of the body holds a 60 × 500 strip with a
// green band at its y 100: the vertical bar runs down the pane's right edge (picture x 287 … 304) with a
// 76-pixel thumb at its top, and a wheel step over the window moves the strip up by 12 pixels.
TEST_F(ContainersRender, ScrollPaneBesideTheAccordionShowsAThumbAndScrollsByTheWheel) {
  const auto pane = ScrollPane::create(window, 205, 10);
  pane->setSize(90, 200);
  auto strip = std::make_shared<BitmapData>(60, 500, false, 0xFF808080);
  strip->fillRect({0, 100, 60, 4}, 0xFF00FF00);
  pane->addChild(std::make_shared<platform::display::Bitmap>(strip));
  pane->contentHeight = 500;
  pane->update();
  auto bd = render();
  ASSERT_TRUE(bd) << "no headless OpenGL on this machine";

  // Pane at picture (215, 40); content 1 pixel up, so the band is at 40 + 100 − 1.
  const auto thumb = 0xFF000000 | static_cast<std::uint32_t>(com::corvix::components::Style::RADIO_BUTTON_FACE);
  EXPECT_EQ(count(*bd, {295, 38, 1, 100}, thumb), 76);
  EXPECT_EQ(bd->getPixel32(295, 40), thumb);
  EXPECT_EQ(count(*bd, {220, 139, 40, 4}, 0xFF00FF00), 40 * 4);
  EXPECT_EQ(count(*bd, {215, 30, 60, 10}, 0xFF808080), 0) << "clipped at the pane's top";
  EXPECT_EQ(count(*bd, {215, 240, 60, 10}, 0xFF808080), 0) << "clipped at the pane's bottom";

  window->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_WHEEL, true,
                                                                       false, 0, 0, nullptr, false, false, false,
                                                                       false, -1));
  bd = render();
  EXPECT_EQ(count(*bd, {220, 127, 40, 4}, 0xFF00FF00), 40 * 4);
  EXPECT_EQ(count(*bd, {220, 131, 40, 12}, 0xFF00FF00), 0);
  EXPECT_GE(count(*bd, {295, 38, 1, 100}, thumb), 75);  // off whole pixels now: its ends are blended
  EXPECT_NE(bd->getPixel32(295, 40), thumb) << "the thumb moved down";
}

}  // namespace containers_render_test
