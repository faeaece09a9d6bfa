// A drawn block under the pointer: hovering its pins, clicks that open its notes or settings, and dragging
// it (with its downstream chain) on the behaviour window's drag layer.
#include <cmath>

#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "ui/LinkView.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

// This state is static because it is shared by all block pictures, not kept for each one.
bool NodeView::dragging = false;
logic::PortPtr NodeView::activePort;
double NodeView::lastClickTime = -1;
std::int32_t NodeView::linkCycleDetect = 0;

namespace {
// The values must match the initial ones above. Clearing activePort also gives up its strong hold
// on the port, which would otherwise outlast the reset.
const platform::system::ResetRegistration resetOfNodeViewInput{"ui::NodeView input", [] {
                                                                 NodeView::dragging = false;
                                                                 NodeView::activePort = nullptr;
                                                                 NodeView::lastClickTime = -1;
                                                                 NodeView::linkCycleDetect = 0;
                                                               }};
}  // namespace

void NodeView::onMouseUp(platform::events::Event&) {
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(get_node());
  // Blocks that are not a NodeGroup leave here, so their releases never touch lastClickTime.
  if (!bundle) return;
  const std::int64_t nowMs = platform::system::Clock::getTimer();
  const double now = static_cast<double>(nowMs) / 1000.0;
  // Whole milliseconds: in seconds, 2.19 - 1.59 falls just short of 0.6 and would open the bundle.
  if (lastClickTime > 0 && nowMs - std::llround(lastClickTime * 1000) < std::llround(DOUBLE_CLICK_DELAY * 1000)) {
    bundle->zoomIn();
    Workbench::closeProps();
  }
  // Stored after the test, as otherwise the gap would be 0 on each release. A release that ends a
  // drag is not stored, so it cannot serve as the first of two clicks.
  if (!moved) lastClickTime = now;
}

void NodeView::activatePort(const logic::PortPtr& port) {
  activePort = port;
  if (port) setColor(*port, rectIdPending);
  // setTargetPort may refuse the port; activePort and the pending tile stay set even then.
  if (Workbench::pendingView && Workbench::pendingView->targetPort != port) Workbench::pendingView->setTargetPort(port);
}

void NodeView::deactivatePort(const logic::PortPtr& port) {
  if (port) setColor(*port, rectId);
  // Cleared only if it is still this port: when the pointer has already activated another pin,
  // that newer choice must survive. The pending link's target is guarded in the same way.
  if (activePort == port) activePort = nullptr;
  if (Workbench::pendingView && Workbench::pendingView->targetPort == port) Workbench::pendingView->setTargetPort(nullptr);
}

void NodeView::onRollOver(platform::events::Event&) {}
void NodeView::onRollOut(platform::events::Event&) {}
void NodeView::onMouseMove(platform::events::Event&) {}
void NodeView::onMouseDown(platform::events::Event&) {}
void NodeView::tick(platform::events::Event&) {}
void NodeView::popOut(platform::Dynamic&) {}
void NodeView::popIn(platform::Dynamic&) {}
void NodeView::redrawPoppedLinks() {}
void NodeView::snap() {}
void NodeView::centerAndFocus() {}
void NodeView::updateEvalPos() {}
void NodeView::endInteraction() {}

}  // namespace ui
