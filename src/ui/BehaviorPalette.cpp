/*
 * Lays out the behavior editor: a dimmed full-size body with a filled left pane, and beside it the
 * panel that holds the workbench. buildUI wires the panel's pointer events and the stage's wheel
 * to the window, places the drag layer, then shows the class's workbench and locks the grid. What
 * it registers or attaches outside the window is undone in BehaviorWindow::close.
 */
#include "ui/BehaviorWindow.hpp"

#include <algorithm>

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "com/corvix/components/Style.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "ui/ClearPanel.hpp"
#include "ui/Workbench.hpp"
#include "ui/WorkbenchPanel.hpp"

namespace ui {

namespace {
// The window's pointer listeners on the backdrop.
struct BehaviorPalettePointer {
  const char* type;
  void (BehaviorWindow::*handler)(platform::events::Event&);
};
// close() removes these listeners by a table of its own in BehaviorWindow.cpp; a pair added here
// but not there would stay registered after closing.
constexpr BehaviorPalettePointer behaviorPalettePointers[] = {
    {platform::events::MouseEvent::MOUSE_OVER, &BehaviorWindow::onMouseOver},
    {platform::events::MouseEvent::ROLL_OUT, &BehaviorWindow::onMouseOut},
    {platform::events::MouseEvent::MOUSE_DOWN, &BehaviorWindow::onMouseDown},
    {platform::events::MouseEvent::MOUSE_UP, &BehaviorWindow::onMouseUp},
    {platform::events::MouseEvent::MOUSE_MOVE, &BehaviorWindow::onMouseMove},
};
}  // namespace

const std::vector<PaletteSection>& BehaviorWindow::paletteSections() {
  static const std::vector<PaletteSection> sections;
  return sections;
}
std::string BehaviorWindow::blockClassFor(const std::string&) { return {}; }
std::string BehaviorWindow::helpNameFor(const std::string&) { return {}; }

void BehaviorWindow::buildUI() {
  const auto cls = entityClass.lock();
  const double width = RunState::WIDTH;
  const double height = RunState::HEIGHT;
  // Needs a shared_ptr owner, so this cannot run from the constructor; open() calls it once the
  // window exists.
  auto self = std::static_pointer_cast<BehaviorWindow>(shared_from_this());

  body = ClearPanel::create(self, 0, 0, 0.2);
  body->setSize(width, height);
  body->drawNow();
  // Turns off the body itself as a pointer target; its child panel still receives events.
  body->set_mouseEnabled(false);
  auto& fill = body->content->get_graphics();
  fill.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::BUTTON_BACKGROUND));
  fill.drawRect(0, 0, LEFT_PANE_W, height);
  fill.endFill();

  panel = WorkbenchPanel::create(body, LEFT_PANE_W, 0);
  // Keeps the width from going negative when the screen is narrower than the left pane.
  panel->setSize(std::max(0.0, width - LEFT_PANE_W), height);
  panel->drawNow();
  // zoom() takes the middle of the view from these two numbers, so they must match the panel's
  // size.
  Workbench::widthDisplay = static_cast<std::int32_t>(panel->get_width());
  Workbench::heightDisplay = static_cast<std::int32_t>(panel->get_height());
  for (const auto& pointer : behaviorPalettePointers)
    panel->addEventListener(pointer.type, platform::events::Listener::method(this, pointer.handler));
  Workbench::container = panel->content;
  // Does nothing if the window is not on a stage yet; the ADDED_TO_STAGE listener below then makes
  // up for it.
  listenToStage();
  // The window owns this listener, so a strong pointer in it would keep the window alive for good.
  addEventListener(platform::events::Event::ADDED_TO_STAGE, platform::events::Listener([weak = std::weak_ptr(self)](platform::events::Event&) {
    if (auto window = weak.lock()) window->listenToStage();
  }));

  // Lifted blocks travel above everything, the window included.
  if (RunState::overlay)
    RunState::overlay->addChild(dragArea);
  else
    addChild(dragArea);

  instance = self;
  if (cls && cls->graph) {
    auto workbench = Workbench::of(cls->graph);
    // The drag layer copies the workbench's position, and below its scale, so that a lifted block
    // keeps its place and size.
    dragArea->set_x(workbench->get_x());
    dragArea->set_y(workbench->get_y());
    workbench->onDisplay();
    Workbench::push(workbench);
    if (auto focus = Workbench::get_inFocus()) {
      focus->centerBehaviors();
      syncZoomState(focus->get_scaleX());
    }
  }
  groupDisplay();
  resetNodeGroupButtons();
  // Released again in close().
  if (Grid::instance) Grid::instance->set_modalLock(true);
}

std::shared_ptr<com::corvix::components::VBox> BehaviorWindow::addWindowToPane(const std::string&, int, int) {
  return nullptr;
}
std::shared_ptr<IconButton> BehaviorWindow::addButton(const std::shared_ptr<com::corvix::components::VBox>&,
                                                      const std::string&, const std::string&, std::function<void()>,
                                                      const std::string&, bool) {
  return nullptr;
}
void BehaviorWindow::addNode(const std::string&) {}
void BehaviorWindow::addGroup(const std::string&) {}
void BehaviorWindow::resetNodeGroupButtons() {}
void BehaviorWindow::onGroupDown(const std::string&) {}
void BehaviorWindow::onGroupUp() {}
void BehaviorWindow::cleanGroupDeleteTimer() {}
void BehaviorWindow::showGroupDeleteMenu() {}
void BehaviorWindow::deleteGroupHandler(platform::events::Event&) {}
void BehaviorWindow::groupDisplay() {}

}  // namespace ui
