// The workbench as the canvas the user works on: the hit map of links, pointer handling, rectangle
// selection, the wheel menus, bundling, paste and the settings panel of one block.
#include "com/corvix/components/WheelMenu.hpp"
#include "platform/display/Shape.hpp"
#include "ui/BreadCrumbs.hpp"
#include "ui/NodeProperties.hpp"
#include "ui/Workbench.hpp"

namespace ui {

// These statics exist once for the program, so the Workbench instances share one settings panel,
// one wheel menu and one selection state. A null pointer is the state after closing, so test
// before use.
std::shared_ptr<NodeProperties> Workbench::nodeProps;
std::shared_ptr<BreadCrumbs> Workbench::breadCrumbs;
std::shared_ptr<com::corvix::components::WheelMenu> Workbench::wheelMenu;
std::shared_ptr<platform::display::Shape> Workbench::selector;
platform::geom::Point Workbench::selectStart;
// Within these definitions the flag changes only through enableSelectMode and cancelSelectMode.
bool Workbench::_selectMode = false;

void Workbench::checkClickMapSize() {}
void Workbench::renderClickMap() {}
logic::LinkPtr Workbench::linkAtWindow(double, double) const { return nullptr; }
void Workbench::onMouseDown(platform::events::Event&) {}
void Workbench::onMouseMove(platform::events::Event&) {}
void Workbench::onMouseUp(platform::events::Event&) {}
void Workbench::onMouseOut(platform::events::Event&) {}
void Workbench::onMouseWheel(platform::events::Event&) {}
// Sets the flag alone: selector and selectStart keep their values, and a second call changes
// nothing.
void Workbench::enableSelectMode() { _selectMode = true; }
bool Workbench::isSelecting() { return _selectMode; }
void Workbench::cancelSelectMode() { _selectMode = false; }
void Workbench::deselectAll() {}
void Workbench::menuHandler(std::int32_t) {}
void Workbench::pasteHandler(std::int32_t) {}
// Gives up this class's reference and is harmless when there is none. The menu is destroyed here
// only if no other shared_ptr still holds it.
void Workbench::closeWheel() { wheelMenu = nullptr; }
logic::NodePtr Workbench::bundleSelectedNodes(const std::vector<logic::NodePtr>&, platform::Dynamic&,
                                              const std::optional<std::string>&) {
  return nullptr;
}
std::optional<std::string> Workbench::paste(const std::string&) { return std::nullopt; }
void Workbench::toggleProps(const logic::NodePtr&) {}
void Workbench::closeProps() {}
// Releases the panel in the same way, so code that needs it after this call must hold its own copy
// of the pointer.
void Workbench::onPropsClosed() { nodeProps = nullptr; }
void Workbench::resetProps(const logic::NodePtr&) {}

}  // namespace ui
