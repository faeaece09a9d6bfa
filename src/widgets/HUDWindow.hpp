#pragma once
// The base of the small windows over a running game: a window whose title bar is hidden and whose body
// is a panel on a rounded face of one flat colour. A HUD window of w × h shows a rounded body w × (h − 20)
// twenty pixels below its origin and nothing above it.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/components/WindowComponent.hpp"

namespace com::corvix::components {
class NineSlice;
}

namespace ui::hud {

class HUDWindow : public com::corvix::components::WindowComponent {
 public:
  static constexpr int RADIUS = 8;
  static constexpr std::int32_t DEFAULT_COLOR = 0x202020;

  static std::shared_ptr<HUDWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& title = "", std::int32_t bgColor = DEFAULT_COLOR);
  HUDWindow(std::string title, std::int32_t bgColor);  // use create()

  // Re-renders the face in the new colour (a new slice set, not a tint).
  std::int32_t set_bgColor(std::int32_t value);
  const std::shared_ptr<com::corvix::components::NineSlice>& get_nineSlice() const { return _nineSlice; }

 protected:
  void addChildren() override;

  std::shared_ptr<com::corvix::components::NineSlice> _nineSlice;
};

}  // namespace ui::hud
