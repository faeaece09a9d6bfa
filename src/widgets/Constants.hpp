#pragma once
// Measures the window frames share.
namespace ui {

struct Constants {
  // The header strip above a window frame's body: HUD windows and pop-ups place their bodies below it.
  static constexpr int HEADER_H = 20;
};

}  // namespace ui
