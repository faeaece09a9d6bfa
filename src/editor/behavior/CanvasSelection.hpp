#pragma once
// The rectangle selection on a level's canvas: in select mode a press starts the band on the overlay, a move
// draws it, and the release chooses the blocks it touches (the others dimmed) and offers the selection menu.
// The workbench owns it; the band itself is the session's, one for all levels.
#include <vector>

#include "logic/Signal.hpp"

namespace platform::events {
class MouseEvent;
}

namespace ui {

class Workbench;

class CanvasSelection {
 public:
  explicit CanvasSelection(Workbench& owner) : owner_(owner) {}
  CanvasSelection(const CanvasSelection&) = delete;
  CanvasSelection& operator=(const CanvasSelection&) = delete;

  void begin(const platform::events::MouseEvent& press);
  void drawBand(const platform::events::MouseEvent& move);
  void finish(const platform::events::MouseEvent& release);
  // Leaves select mode (the window's button comes back) and takes the band down.
  void cancelSelectMode();
  // Every block of the level shown plain again.
  void deselectAll();

  // The blocks chosen on this level.
  std::vector<logic::NodePtr> nodes;

 private:
  Workbench& owner_;
};

}  // namespace ui
