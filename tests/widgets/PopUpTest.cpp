// The pop-up frame: where it goes against its target on the logical stage, where its arrow points, how it
// closes, and what it looks like.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/geom/Point.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/ScopedPort.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/Style.hpp"

namespace popup_test {

using com::corvix::components::Component;
using com::corvix::components::Style;
using platform::geom::Point;
using platform::geom::Rectangle;

using PopUpTest = testsupport::WidgetKitTest;

// The arrow's tip (the path starts there) in the pop-up's parent, which sits at the stage's origin.
Point arrowTip(const ui::PopUp& popup) {
  // The cast is there because get_graphics is not const; the commands are only read. The first
  // MoveTo found is taken as the tip.
  for (const auto& command : const_cast<ui::PopUp&>(popup).get_graphics().get_commands())
    if (const auto* move = std::get_if<platform::display::gfx::MoveTo>(&command))
      return Point(popup.get_x() + move->x, popup.get_y() + move->y);
  // Marks the test as failed but does not stop it, so the caller goes on and compares against a
  // default point.
  ADD_FAILURE() << "no arrow drawn";
  return Point();
}

TEST_F(PopUpTest, PlacementKeepsThePopUpOnTheStageAndTheArrowOnTheTarget) {
  // Stage 960 × 640. The tip lands on the target's top middle (north), right middle (east), left middle
  // (west) or bottom middle (south), also after the pop-up was pushed back onto the stage.
  struct Case {
    const char* what;
    Rectangle target;
    double h;
    bool enableSouth, northOnly;
    const char* direction;
    double x, y;
    Point tip;
  };
  // The pop-up is 200 wide and keeps 24 from the target. North: x 420 − 100 = 320, y 300 − 100 −
  // 24 = 176. East: x 440 + 24 = 464, y 60 − 50 = 10. West: 900 − 24 − 200 = 676. South: y 30 + 24
  // − 20 = 34, less the 20 of the hidden header strip. In the corner x would be 40 − 100 = −60 and
  // is held at 0; at the bottom y would be 560 and is held at 640 − 100 = 540.
  const Case cases[] = {
      {"mid-stage", {400, 300, 40, 20}, 100, true, false, "north", 320, 176, {420, 300}},
      {"near the top", {400, 50, 40, 20}, 100, true, false, "east", 464, 10, {440, 60}},
      {"near the top right", {900, 50, 40, 20}, 100, true, false, "west", 676, 10, {900, 60}},
      {"at the top: below", {400, 10, 40, 20}, 100, true, false, "south", 320, 34, {420, 30}},
      {"top left corner: below, held at x 0", {20, 10, 40, 20}, 100, true, false, "south", 0, 34, {40, 30}},
      {"no south: stays above the stage", {400, 10, 40, 20}, 100, false, false, "east", 464, -30, {440, 20}},
      {"north only", {400, 50, 40, 20}, 100, true, true, "north", 320, -74, {420, 50}},
      {"east held at the bottom", {10, 600, 40, 20}, 100, true, false, "east", 74, 540, {50, 610}},
      {"too tall for below: held at y 0", {400, 10, 40, 20}, 600, true, false, "east", 464, 0, {440, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parent stays at the origin and unscaled, so the pop-up's x and y can be compared with
    // stage coordinates directly.
    auto parent = std::make_shared<platform::display::Sprite>();
    auto popup = ui::PopUp::create(parent, 0, 0, "", -1, 200, c.h);
    // Both flags have to be set before the target, since set_targetRect places the pop-up at once
    // and no draw pass follows.
    popup->enableSouth = c.enableSouth;
    popup->northOnly = c.northOnly;
    popup->set_targetRect(c.target);
    EXPECT_EQ(popup->direction, c.direction);
    EXPECT_EQ(popup->get_x(), c.x);
    EXPECT_EQ(popup->get_y(), c.y);
    const Point tip = arrowTip(*popup);
    EXPECT_EQ(tip.x, c.tip.x);
    EXPECT_EQ(tip.y, c.tip.y);
  }
}

TEST_F(PopUpTest, TargetObjectIsTakenAtItsStagePositionOverTheDensityButAtItsOwnSize) {
  auto stageLike = std::make_shared<platform::display::Sprite>();
  auto holder = std::make_shared<platform::display::Sprite>();
  // The holder's offset adds to the target's: 700 + 100 = 800 and 500 + 100 = 600, which a density
  // of 2 turns into (400, 300).
  holder->set_x(700);
  holder->set_y(500);
  stageLike->addChild(holder);
  auto target = std::make_shared<platform::display::Sprite>();
  target->get_graphics().beginFill(0xFF0000);
  target->get_graphics().drawRect(0, 0, 40, 20);
  target->set_x(100);
  target->set_y(100);
  holder->addChild(target);

  // Set before the target is handed over, because the rectangle is worked out in set_targetObject.
  // The size is not divided and stays 40 × 20.
  RunState::screenDensity = 2;
  auto popup = ui::PopUp::create(nullptr, 0, 0, "", -1, 200, 100);
  popup->set_targetObject(target);
  // Fatal, since the rectangle is dereferenced on the next line.
  ASSERT_TRUE(popup->get_targetRect());
  EXPECT_EQ(*popup->get_targetRect(), Rectangle(400, 300, 40, 20));
  // The same place as the mid-stage case above, because the rectangle comes out the same.
  EXPECT_EQ(popup->get_x(), 320);
  EXPECT_EQ(popup->get_y(), 176);
}

TEST_F(PopUpTest, LayoutWithoutATargetIsTracedAndLeavesThePopUpAlone) {
  auto popup = ui::PopUp::create(nullptr, 12, 34);
  // Started after the pop-up was built, so the message must come from updateLayout itself.
  platform::system::TraceCapture trace;
  popup->updateLayout();
  EXPECT_TRUE(trace.contains("updateLayout without a target"));
  EXPECT_EQ(popup->get_x(), 12);
  EXPECT_EQ(popup->get_y(), 34);
  // No arrow either: without a target there is nothing for it to point at.
  EXPECT_TRUE(popup->get_graphics().isEmpty());
}

TEST_F(PopUpTest, BuildsAThemedFrameWithoutATitleBarAndADarkArrowWhenDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    auto popup = ui::PopUp::create(nullptr, 0, 0, "TITLE", -1, 200, 100, dark);
    // The colour −1 selects the default, and dark does not change it; dark shows in the panel's
    // slices and the arrow's fill.
    EXPECT_EQ(popup->get_color(), Style::BACKGROUND);
    EXPECT_FALSE(popup->get_titleBar()->get_parent()) << "title and close button never show";
    EXPECT_EQ(popup->get_panel()->nineSlices, dark ? Style::veryDarkSlices : Style::darkSlices);
    // The arrow is drawn when the target is set, so there are no commands to look at before this.
    popup->set_targetRect(Rectangle(400, 300, 40, 20));
    const auto& commands = popup->get_graphics().get_commands();
    ASSERT_FALSE(commands.empty());
    const auto* fill = std::get_if<platform::display::gfx::BeginFill>(&commands[0]);
    ASSERT_TRUE(fill);
    // The mask reduces the style constant to the 24 bits that a fill holds.
    EXPECT_EQ(fill->color, static_cast<std::uint32_t>(dark ? Style::VERY_DARK : Style::BACKGROUND) & 0xFFFFFF);
  }
  // A colour other than −1 is kept as given.
  EXPECT_EQ(ui::PopUp::create(nullptr, 0, 0, "", 0x123456)->get_color(), 0x123456);
}

TEST_F(PopUpTest, ClosingHandsTheKeysToTheWorldAndLetsTheGridForgetIt) {
  platform::app::Application app(platform::app::Application::headlessConfig());
  auto stage = app.stage();
  std::vector<std::string> log;
  auto grid = std::make_shared<platform::display::Sprite>();
  struct Controller : IController {
    std::vector<std::string>& log;
    explicit Controller(std::vector<std::string>& l) : log(l) {}
    void focusWorld(platform::display::Stage&) override { log.push_back("focus"); }
  };
  struct Editor : IRunEditor {
    std::vector<std::string>& log;
    const platform::display::Sprite* grid;
    Editor(std::vector<std::string>& l, const platform::display::Sprite* g) : log(l), grid(g) {}
    void popUpClosing(platform::display::DisplayObjectContainer& parent) override {
      // Compares addresses, so "grid" means that exactly the pop-up's parent was passed on.
      log.push_back(&parent == grid ? "grid" : "other");
    }
  };
  RunHooks::install(std::make_shared<Controller>(log));
  const testsupport::ScopedPort<EditHooks> editor(std::make_shared<Editor>(log, grid.get()));

  stage->addChild(grid);
  // Switched on first, so that the check after close() sees a real change to false.
  stage->set_stageFocusRect(true);
  auto popup = ui::PopUp::create(grid, 0, 0);
  popup->close();
  EXPECT_FALSE(popup->get_parent());
  EXPECT_FALSE(stage->get_stageFocusRect());
  // The keys go back to the world first, then the grid is told.
  EXPECT_EQ(log, (std::vector<std::string>{"focus", "grid"}));

  // Off the stage: no focus change; without a parent: nothing at all.
  log.clear();
  auto offStage = std::make_shared<platform::display::Sprite>();
  auto loose = ui::PopUp::create(offStage, 0, 0);
  // The parent is not on a stage, so the editor is told but the controller is not. The first call
  // removes the parent, which leaves the second with nothing to do; a second "other" in the log
  // would show otherwise.
  loose->close();
  loose->close();
  EXPECT_EQ(log, (std::vector<std::string>{"other"}));

  // A confirmation dialog closes without the frame's steps.
  log.clear();
  // The grid is on the stage here, so an empty log means the dialog skips both steps by itself and
  // not for want of a stage.
  auto confirm = ui::ConfirmWindow::create(grid, 0, 0);
  confirm->close();
  EXPECT_FALSE(confirm->get_parent());
  EXPECT_TRUE(log.empty());
}

TEST_F(PopUpTest, RendersItsBodyAndArrowButNoHeader) {
  auto* renderer = platform::render::Renderer::current();
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  auto holder = std::make_shared<platform::display::Sprite>();
  // 120 × 80 against (100, 150, 40, 20): at (60, 46), the body y 66 … 125, the arrow y 126 … 150.
  auto popup = ui::PopUp::create(holder, 0, 0, "TITLE", -1, 120, 80);
  // The target's middle is x 120, so x = 120 − 60 = 60, and y = 150 − 80 − 24 = 46. The arrow
  // fills the 24 between the pop-up and the target.
  popup->set_targetRect(Rectangle(100, 150, 40, 20));
  Component::drawAll();
  constexpr std::uint32_t kBack = 0xFF000000;
  const auto bd = renderer->renderToNewBitmap(*holder, 240, 200, kBack);
  ASSERT_TRUE(bd);
  // The arrow takes the frame's colour and the body the colour of its slices, so the two are
  // looked up separately.
  const std::uint32_t arrow = 0xFF000000u | (static_cast<std::uint32_t>(Style::BACKGROUND) & 0xFFFFFF);
  const std::uint32_t body = 0xFF000000u | (static_cast<std::uint32_t>(Style::darkSlices->color) & 0xFFFFFF);
  struct Pixel {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  // The header sample at y 56 lies within the pop-up's height, 46 … 125, but above the body, so it
  // must show the black ground. The sample beside the arrow shows that the arrow narrows toward
  // its tip at (120, 150).
  const Pixel pixels[] = {
      {"header strip", 120, 56, kBack},    {"body middle", 120, 100, body},  {"arrow near its tip", 120, 146, arrow},
      {"beside the arrow", 100, 140, kBack}, {"below the tip", 120, 152, kBack},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(bd->getPixel32(p.x, p.y), p.colour) << p.what;
}

}  // namespace popup_test
