/*
 * Edits a camera block's scrolling and mirrors the result on the level behind the panel. The table
 * writes the controls together, and each row's hook then runs update(), which enables the bound
 * controls, redraws the scroll area on the grid and passes the repeat flag to the level's surface.
 * populate() must run first, as it looks up the widgets the other steps use. Both commit() and
 * cleanup() take the scroll area down, so it goes whether or not the edits were kept.
 */
#include "editor/panels/CameraProperties.hpp"

#include <initializer_list>
#include <string>

#include "editor/level/Grid.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/components/View.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::HUISlider;
using com::corvix::components::Label;
using com::corvix::components::NumericStepper;
using CameraBlock = logic::components::View;

namespace camera_properties {

// Every control runs the one update; a change has written every control already (the table goes together).
void changed(forms::FormPanel& panel, CameraBlock&) { static_cast<ViewProperties&>(panel).update(); }

// The fields written by the commit, each control's.
constexpr const char* kWritten[] = {"parallaxSlider", "scrollY", "scrollX", "minLeft", "maxRight", "top", "bottom", "repeat"};

// The last cell of the first screen along one side of the view.
std::optional<std::int32_t> lastCellOfScreen(std::int32_t viewSize) {
  // Cells count from 0, so a view of 640 with cells of 32 gives (640 - 32) / 32 = 19, the last of
  // 20 cells. A size below 1 gives no answer, which also keeps the division away from zero.
  const std::int32_t cell = Grid::get_size();
  if (cell < 1) return std::nullopt;
  return forms::detail::convert<std::int32_t>((double(viewSize) - cell) / cell);
}

// Raises only the stepper's minimum and leaves the block as it is. With a minimum of 19 and a
// stored bound of 12 the control opens at 19 while the block still holds 12. No minimum, or no
// stepper, changes nothing.
void atLeast(NumericStepper* stepper, std::optional<std::int32_t> minimum, const char* what, std::int32_t stored) {
  if (!stepper || !minimum) return;
  stepper->set_minimum(*minimum);
  if (stored < *minimum)
    TRACE(std::string("camera ") + what + " " + std::to_string(stored) + " is below the first screen's " +
          std::to_string(*minimum) + "; it opens at " + std::to_string(*minimum) +
          " and the block takes that with the next change or the commit");
}

}  // namespace camera_properties

const forms::Table& ViewProperties::form() {
  using camera_properties::changed;
  // The names here are looked up as strings in populate() and kWritten, so a rename must reach all
  // three. Left and top are capped at 0 in the table; the least right and bottom depend on the
  // world's view size, so they are set for each panel in populate() rather than in this shared
  // table.
  static const forms::Table table = forms::Form<CameraBlock>("Camera")
                                        .check("scrollX", "Autoscroll X", 110, 32).member(&CameraBlock::scrollX).afterRowWrite(&changed)
                                        .check("scrollY", "Autoscroll Y", 110, 32).member(&CameraBlock::scrollY).sameLine()
                                        .afterRowWrite(&changed)
                                        .caption("left", 100, 16).fieldName("leftLabel")
                                        .caption("right", 40, 16).fieldName("rightLabel").sameLine()
                                        .stepper("minLeft", 1).bounds(std::nullopt, 0).member(&CameraBlock::minLeft)
                                        .afterRowWrite(&changed)
                                        .stepper("maxRight", 1).member(&CameraBlock::maxRight).sameLine().afterRowWrite(&changed)
                                        .caption("bottom", 100, 16).fieldName("btmLabel")
                                        .caption("top", 40, 16).fieldName("topLabel").sameLine()
                                        .stepper("bottom", 1).member(&CameraBlock::bottom).afterRowWrite(&changed)
                                        .stepper("top", 1).bounds(std::nullopt, 0).member(&CameraBlock::top).sameLine()
                                        .afterRowWrite(&changed)
                                        .slider("parallaxSlider", "Parallax", 215, 40, 0, 100).member(&CameraBlock::parallax)
                                        .tick(10).sliderLabels(50, 12).afterRowWrite(&changed)
                                        .check("repeat", "Background repeats", 100, 32).member(&CameraBlock::repeatBG)
                                        .afterRowWrite(&changed)
                                        .together()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> ViewProperties::create(const logic::NodePtr& node) {
  auto panel = make<ViewProperties>(node, form());
  if (panel) panel->fadeBG = true;
  return panel;
}

// Also none when there is no world, and then the right stepper gets no minimum from atLeast().
std::optional<std::int32_t> ViewProperties::minimumRight() {
  const auto world = game::World::get_instance();
  return world ? camera_properties::lastCellOfScreen(world->get_viewWidth()) : std::nullopt;
}

std::optional<std::int32_t> ViewProperties::minimumBottom() {
  const auto world = game::World::get_instance();
  return world ? camera_properties::lastCellOfScreen(world->get_viewHeight()) : std::nullopt;
}

// The camera while it is still in use: a block that has been cleaned counts as gone, so callers
// need only test for null.
std::shared_ptr<CameraBlock> ViewProperties::block() const {
  auto b = std::dynamic_pointer_cast<CameraBlock>(node.lock());
  return b && !b->get_cleaned() ? b : nullptr;
}

void ViewProperties::populate() {
  FormPanel::populate();
  // These lookups come after the base populate, which sets up the rows' widgets. The members are
  // tested for null wherever they are used, so a control that is not found is passed over.
  parallaxSlider = widgetAs<HUISlider>("parallaxSlider");
  scrollX = widgetAs<CheckBox>("scrollX");
  scrollY = widgetAs<CheckBox>("scrollY");
  minLeft = widgetAs<NumericStepper>("minLeft");
  maxRight = widgetAs<NumericStepper>("maxRight");
  top = widgetAs<NumericStepper>("top");
  bottom = widgetAs<NumericStepper>("bottom");
  topLabel = widgetAs<Label>("topLabel");
  btmLabel = widgetAs<Label>("btmLabel");
  leftLabel = widgetAs<Label>("leftLabel");
  rightLabel = widgetAs<Label>("rightLabel");
  repeat = widgetAs<CheckBox>("repeat");
  for (const auto& box : {scrollX, scrollY})
    if (box && box->get_labelWidget()) box->get_labelWidget()->setSize(100, 32);
  if (repeat && repeat->get_labelWidget()) repeat->get_labelWidget()->setSize(100, 18);
  if (parallaxSlider) {
    parallaxSlider->set_labelPrecision(0);
    parallaxSlider->get_captionLabel()->setSize(50, 32);
    parallaxSlider->get_valueLabel()->setSize(20, 32);
  }
  // Without a live block the panel stops here, with the widgets in place but no minimums set and
  // no area shown.
  const auto camera = block();
  if (!camera) return;
  // The first screen's last cells are the least the bounds may be; a stored bound below opens at them.
  camera_properties::atLeast(maxRight.get(), minimumRight(), "right", camera->maxRight);
  // The block's own bound is passed, not the stepper's value, so the trace reports what was really
  // stored.
  camera_properties::atLeast(bottom.get(), minimumBottom(), "bottom", camera->bottom);
  // Needed at opening as well as after changes, because the bound controls must match the boxes
  // before anything is touched.
  enableBounds();
  if (!game::World::currentLevel()) TRACE("no current level: the camera's scroll area is not shown");
  showArea(true);
}

void ViewProperties::commit() {
  FormPanel::commit();
  // Writes each control even if nobody changed it. That is how a bound that atLeast() raised on
  // opening reaches the block: stored 12, shown as 19, becomes 19 here.
  for (const char* field : camera_properties::kWritten) writeNow(field);
  showArea(false);
  applyRepeat();
}

void ViewProperties::cleanup() {
  FormPanel::cleanup();
  // Deleting the block commits nothing: the rectangle goes all the same.
  showArea(false);
}

// Called from the row hooks once the block holds the new values, since showArea() draws from the
// block and not from the controls.
void ViewProperties::update() {
  enableBounds();
  showArea(true);
  applyRepeat();
}

void ViewProperties::enableBounds() {
  // A missing box counts as unticked, so its bounds are disabled.
  const bool across = scrollX && scrollX->get_selected();
  const bool down = scrollY && scrollY->get_selected();
  for (const auto& part : std::initializer_list<std::shared_ptr<com::corvix::components::Component>>{minLeft, maxRight, leftLabel, rightLabel})
    if (part) part->set_enabled(across);
  for (const auto& part : std::initializer_list<std::shared_ptr<com::corvix::components::Component>>{top, bottom, topLabel, btmLabel})
    if (part) part->set_enabled(down);
}

// Safe to call repeatedly: showing again replaces the area, and hiding needs no block, so it still
// works during cleanup.
void ViewProperties::showArea(bool shown) {
  const auto grid = Grid::instance();
  if (!grid) {
    if (shown) TRACE("no level grid: the camera's scroll area is not shown");
    return;
  }
  const auto camera = block();
  // Asking to show without a live block hides instead, so no area is left standing for a camera
  // that has gone.
  if (!shown || !camera) {
    grid->set_scrollArea(nullptr);
    TRACE("scroll area hidden");
    return;
  }
  // In doubles: bounds at the ends of the Int range must not wrap.
  platform::geom::Rectangle area(camera->minLeft, camera->top, double(camera->maxRight) - camera->minLeft + 1,
                                 double(camera->bottom) - camera->top + 1);
  // Both end cells belong to the area, hence the + 1 on each side. Left -2, right 19, top 0 and
  // bottom 14 give a width of 22 and a height of 15, traced as "-2,0,22,15".
  const std::string cells = platform::system::num::numberToString(area.x) + "," + platform::system::num::numberToString(area.y) +
                            "," + platform::system::num::numberToString(area.width) + "," +
                            platform::system::num::numberToString(area.height);
  // The rectangle is a local, so the pointer is good only until this function returns.
  grid->set_scrollArea(&area);
  if (grid->scrollDisplay && grid->scrollDisplay->get_visible())
    TRACE("scroll area shown: cells:" + cells + " box:" + forms::stageBox(grid->scrollDisplay.get()));
}

void ViewProperties::applyRepeat() {
  const auto camera = block();
  if (!camera) return;
  // Taken straight from the box, so the block and the surface agree whichever row set off the
  // update.
  camera->repeatBG = repeat && repeat->get_selected();
  const auto level = game::World::currentLevel();
  // Only a tile surface has this flag. With no level, or a surface of another type, the setting
  // stays in the block alone.
  if (auto* surface = level ? dynamic_cast<render::TileRenderSurface*>(level->renderSurface.get()) : nullptr)
    surface->repeatBG = camera->repeatBG;
}

}  // namespace ui::nodeproperties
