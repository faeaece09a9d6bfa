#pragma once
// The sprite editor's animation strip along the bottom of the window: the animation chooser, playback, the
// onion skin, the delay, the frame budget and the frame thumbnails.
#include <cstdint>

namespace ui::imageeditor::v2 {

class AnimationPanel {
 public:
  // The height the strip takes from the bottom of the editor: collapsed, and open.
  static constexpr double COLLAPSED = 42;
  static constexpr double HEIGHT = 148;
  // Read by the canvas centring and the tile-resize display.
  static double offset;
};

}  // namespace ui::imageeditor::v2
