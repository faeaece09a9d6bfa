// The Camera panel on real blocks in the real pop-up over a level of a 960 x 640 view with 32-pixel cells: the
// bounds no smaller than the first screen, the scroll area drawn over the level while open and taken down on
// close or delete, every change in the block at once, the background's repeat shown at once.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/panels/CameraProperties.hpp"
#include "editor/panels/LevelPanelFixture.hpp"
#include "logic/components/View.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"

namespace camera_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::HUISlider;
using com::corvix::components::Label;
using com::corvix::components::NumericStepper;
using CameraBlock = logic::components::View;
using platform::Dynamic;
using platform::geom::Rectangle;

// Works the Camera panel over a level and compares three things after a step: the value in the
// block, the value in the row and the scroll rectangle drawn by the grid. The bounds are the
// indexes of the first and last cells, so a width is right minus left plus one. The rectangle is
// measured in its own coordinates, and where the level lies within it is measured on the stage, so
// the scale that fits it to the view does not disturb either figure.
constexpr const char* kCamera = "logic.components.View";

class CameraPanels : public level_panel_fixture::LevelPanelTest {
 protected:
  // Without a record the block is built from a null value and so starts on its own defaults.
  std::shared_ptr<CameraBlock> camera(const char* record = nullptr) {
    return std::dynamic_pointer_cast<CameraBlock>(block(kCamera, record ? json(record) : Dynamic()));
  }
  // The frame belongs to the grid and not to the panel, so its visibility can still be read after
  // the pop-up has closed.
  const std::shared_ptr<platform::display::Sprite>& frame() const { return grid->scrollDisplay; }
  // The frame as drawn, in whole cells of the level (its own coordinates, strokes aside).
  Rectangle drawnCells() const {
    // Rounding to whole cells absorbs small drawing offsets: a width near 960 gives 960 / 32 = 30.
    const auto r = frame()->getRect(frame().get());
    return {std::round(r.x / 32), std::round(r.y / 32), std::round(r.width / 32), std::round(r.height / 32)};
  }
  // Where the level's origin lies right of the frame's left edge on the stage, in cells.
  double originCells() const {
    // Both points are taken to the stage, and the distance is divided by the frame's scale and
    // then by the cell size. With a left bound of -5 that is 160 unscaled pixels, or 5 cells.
    const auto origin = level->localToGlobal({0, 0});
    const auto corner = frame()->localToGlobal({0, 0});
    return (origin.x - corner.x) / frame()->get_scaleX() / 32;
  }
  std::shared_ptr<render::TileRenderSurface> surface() const {
    return std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  }
};

TEST_F(CameraPanels, ANewCameraOpensOnTheFirstScreen) {
  auto b = camera();
  // The view is 960 / 32 = 30 cells wide and 640 / 32 = 20 high, so the last cells are 29 and 19.
  ASSERT_EQ(b->maxRight, 29);
  ASSERT_EQ(b->bottom, 19);
  open(b);
  const auto p = expectPanel({"row: kind:check field:scrollX value:true", "row: kind:check field:scrollY value:true",
                              "row: kind:caption field:leftLabel value:left", "row: kind:caption field:rightLabel value:right",
                              "row: kind:stepper field:minLeft value:0", "row: kind:stepper field:maxRight value:29",
                              "row: kind:caption field:btmLabel value:bottom", "row: kind:caption field:topLabel value:top",
                              "row: kind:stepper field:bottom value:19", "row: kind:stepper field:top value:0",
                              "row: kind:slider field:parallaxSlider value:100", "row: kind:check field:repeat value:false"},
                             "Camera");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->fadeBG);
  EXPECT_TRUE(frame()->get_visible());
  EXPECT_EQ(drawnCells(), Rectangle(0, 0, 30, 20));
  EXPECT_NEAR(originCells(), 0, 1e-9);
  // The bottom row lists its bound before the top one.
  const auto bottom = row<NumericStepper>("bottom");
  const auto top = row<NumericStepper>("top");
  EXPECT_EQ(bottom->get_parent(), top->get_parent());
  EXPECT_LT(bottom->get_x(), top->get_x());
  ok();
  EXPECT_FALSE(frame()->get_visible());
  EXPECT_TRUE(records().empty()) << "opened and closed, the block is as it was";
}

TEST_F(CameraPanels, TheBoundsStayWithinTheFirstScreenAndTheOrigin) {
  auto b = camera();
  open(b);
  struct Case {
    const char* field;
    const char* typed;
    double stays;
  };
  // Each value typed is one step past its limit: right and bottom may not go lower, left and top
  // may not go higher.
  for (const auto& c : {Case{"maxRight", "28", 29}, Case{"bottom", "18", 19}, Case{"minLeft", "1", 0}, Case{"top", "1", 0}}) {
    SCOPED_TRACE(c.field);
    typeNumber(row<NumericStepper>(c.field), c.typed);
    EXPECT_EQ(row<NumericStepper>(c.field)->get_value(), c.stays);
  }
  // The stepper's own step down is held at the limit as well, not just typed numbers.
  row<NumericStepper>("maxRight")->decrement();
  EXPECT_EQ(b->maxRight, 29);
}

TEST_F(CameraPanels, BoundsBeyondTheFirstScreenDrawTheirRectangleAtOnce) {
  auto b = camera();
  open(b);
  const std::string before = graphText();
  typeNumber(row<NumericStepper>("minLeft"), "-5");
  typeNumber(row<NumericStepper>("maxRight"), "40");
  EXPECT_EQ(b->minLeft, -5) << "at once";
  EXPECT_EQ(b->maxRight, 40);
  // The width is 40 - (-5) + 1 = 46 cells. The rectangle still starts at 0 in its own coordinates;
  // the negative bound shows in the origin's offset instead.
  EXPECT_EQ(drawnCells(), Rectangle(0, 0, 46, 20));
  EXPECT_NEAR(originCells(), 5, 1e-9) << "the level's origin 5 cells right of the area's left edge";
  // 46 cells of 32 pixels make 1472, wider than the 960 of the view, so the frame has to be scaled
  // down.
  EXPECT_LT(frame()->get_scaleX(), 1) << "fitted to the stage";
  row<NumericStepper>("bottom")->increment();
  EXPECT_EQ(b->bottom, 20);
  EXPECT_EQ(drawnCells(), Rectangle(0, 0, 46, 21)) << "one cell taller";
  ok();
  EXPECT_FALSE(frame()->get_visible());
  // Three bounds were changed during one visit, and they are undone together as one record.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(CameraPanels, AutoscrollBoxesEnableTheirBoundsWhichStillGoIn) {
  auto b = camera();
  open(b);
  const auto p = std::dynamic_pointer_cast<ui::nodeproperties::ViewProperties>(panel());
  ASSERT_TRUE(p);
  struct Case {
    const char* box;
    std::vector<std::shared_ptr<com::corvix::components::Component>> parts;
  };
  for (const auto& c : {Case{"scrollX", {p->minLeft, p->maxRight, p->leftLabel, p->rightLabel}},
                        Case{"scrollY", {p->top, p->bottom, p->topLabel, p->btmLabel}}}) {
    SCOPED_TRACE(c.box);
    // The boxes start ticked, so the clicks go off, on and off again. The last one leaves
    // scrolling off for the checks after the loop.
    click(row<CheckBox>(c.box));
    for (const auto& part : c.parts) EXPECT_FALSE(part->get_enabled());
    click(row<CheckBox>(c.box));
    for (const auto& part : c.parts) EXPECT_TRUE(part->get_enabled());
    click(row<CheckBox>(c.box));
  }
  EXPECT_FALSE(b->scrollX);
  EXPECT_FALSE(b->scrollY);
  // A disabled bound keeps its value, which the commit still writes.
  p->maxRight->set_value(33);
  ok();
  EXPECT_EQ(b->maxRight, 33);
  EXPECT_EQ(b->bottom, 19);
}

TEST_F(CameraPanels, TheBackgroundRepeatsAndTheParallaxGoesInAtOnce) {
  auto b = camera();
  open(b);
  click(row<CheckBox>("repeat"));
  EXPECT_TRUE(b->repeatBG);
  EXPECT_TRUE(surface()->repeatBG) << "the level shows it before the panel closes";
  const auto slider = row<HUISlider>("parallaxSlider");
  slider->set_value(0);
  // The change event is dispatched by hand after the value is set, and the block is read right
  // after it.
  slider->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  EXPECT_EQ(b->parallax, 0);
  slider->set_value(57.9);
  slider->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  // Compared with what the slider holds instead of 57, so the check stands whether the slider
  // keeps 57.9 or settles on a value of its own.
  EXPECT_EQ(b->parallax, static_cast<std::int32_t>(slider->get_value())) << "truncated";
  click(row<CheckBox>("repeat"));
  EXPECT_FALSE(surface()->repeatBG);
}

TEST_F(CameraPanels, DeletingTheBlockTakesTheRectangleDownTheValuesAlreadyIn) {
  auto b = camera();
  auto host = open(b);
  typeNumber(row<NumericStepper>("maxRight"), "35");
  ASSERT_TRUE(frame()->get_visible());
  click(host->deleteBtn);
  EXPECT_FALSE(frame()->get_visible());
  EXPECT_EQ(b->maxRight, 35);
  // A right bound of 35 makes the area 36 cells, wider than the view. Deleting must leave the
  // level at full size, just as closing would.
  EXPECT_DOUBLE_EQ(level->get_scaleX(), 1);
}

TEST_F(CameraPanels, BoundsStoredBeyondTheirRangeOpenClampedAndTheCommitWritesThem) {
  struct Case {
    const char* record;
    Rectangle shownFirst;  // the rectangle drawn on opening, from the stored values
    std::int32_t left, right, top, bottom;
  };
  // The first drawing uses the stored bounds: 10 - 0 + 1 = 11 by 6 cells, and 40 - 3 + 1 = 38 by
  // 29. The commit then raises 10 and 5 to 29 and 19, and brings 3 and 2 down to 0, while 40 and
  // 30 are in range and stay.
  for (const auto& c : {Case{R"({"minLeft":0,"maxRight":10,"top":0,"bottom":5})", {0, 0, 11, 6}, 0, 29, 0, 19},
                        Case{R"({"minLeft":3,"maxRight":40,"top":2,"bottom":30})", {0, 0, 38, 29}, 0, 40, 0, 30}}) {
    SCOPED_TRACE(c.record);
    trace.clear();
    auto b = camera(c.record);
    open(b);
    EXPECT_EQ(drawnCells(), c.shownFirst);
    // Read before ok(), while the block still holds the stored bounds. In the first case 29
    // differs from 10 and the message is expected; in the second, right and bottom already match,
    // so there must be none, although left and top will change.
    EXPECT_EQ(trace.contains("is below the first screen's"), c.right != b->maxRight || c.bottom != b->bottom);
    ok();
    EXPECT_EQ(b->minLeft, c.left);
    EXPECT_EQ(b->maxRight, c.right);
    EXPECT_EQ(b->top, c.top);
    EXPECT_EQ(b->bottom, c.bottom);
  }
}

TEST_F(CameraPanels, WithoutALevelThePanelOpensSaysWhyAndWritesNothingUnasked) {
  auto b = camera(R"({"minLeft":-2,"maxRight":31,"top":0,"bottom":19,"repeatBG":true})");
  // The level goes after the block is built and before the panel opens, so it is the opening that
  // has to cope without one.
  world->set_level(nullptr);
  const std::string before = text(b);
  open(b);
  EXPECT_TRUE(trace.contains("no current level: the camera's scroll area is not shown"));
  EXPECT_TRUE(trace.contains("no level to show the scroll area over"));
  EXPECT_EQ(row<NumericStepper>("minLeft")->get_value(), -2);
  ok();
  EXPECT_EQ(text(b), before);
  EXPECT_TRUE(records().empty());
}

}  // namespace camera_panels_test
