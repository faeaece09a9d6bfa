#pragma once
// What the shell's windows (the tool bar, the tutorial) ask of the level editor. The editor's install puts
// the grid's answers into its session; a session without them does nothing.
class Grid;
namespace platform::display {
class Stage;
}

enum class EditingTool { Pointer = 0, Move = 1, Select = 2, Zoom = 3 };

class LevelEditing {
 public:
  virtual ~LevelEditing() = default;
  virtual void selectTool(Grid&, EditingTool) {}
  // The press on the tool bar has ended: the level's next release is its own again.
  virtual void endToolbarClick(Grid&) {}
  virtual void hideCursor(Grid&) {}
  // The tool's cell cursor again (the pointer tool's only) and the system pointer.
  virtual void restoreCursor(Grid&) {}
  virtual void endCloning(Grid&) {}
  virtual void takeFocus(Grid&, platform::display::Stage&) {}
  virtual void set_modalLock(Grid&, bool) {}
};
