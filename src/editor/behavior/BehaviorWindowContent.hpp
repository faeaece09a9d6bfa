#pragma once
// Builds the behaviour window's content once: the palette, the tool rows and OK in the left column, the backdrop
// with the class's workbench, the status label, Undo and Redo, and the wiring of the pointer, the keys and the
// history. It lives for the build only.
#include <cstdint>
#include <memory>

namespace platform::display {
class DisplayObjectContainer;
}
namespace com::corvix::components {
class HBox;
class VBox;
}  // namespace com::corvix::components

namespace ui {

class BehaviorWindow;
class ClearPanel;
class IconButton;

class BehaviorWindowContent {
 public:
  explicit BehaviorWindowContent(BehaviorWindow& window);

  void build();

  // The body over the stage at (0, y), taking no presses itself, with the left column's fill.
  static std::shared_ptr<ClearPanel> makeBody(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                              double y);

 private:
  void buildLeftColumn();
  std::shared_ptr<IconButton> toolButton(const std::shared_ptr<com::corvix::components::HBox>& row, const char* image,
                                         void (BehaviorWindow::*handler)());
  void buildBackdrop();
  void buildUndoButtons();
  void wire();
  void showWorkbench();
  void fitLeftColumn();

  BehaviorWindow& window;
  const std::weak_ptr<BehaviorWindow> weakWindow;
  const double width;
  const double height;
  std::shared_ptr<platform::display::DisplayObjectContainer> host;
  std::shared_ptr<com::corvix::components::HBox> mainBox, toolRow1, toolRow2;
  std::shared_ptr<com::corvix::components::VBox> leftColumn;
};

}  // namespace ui
