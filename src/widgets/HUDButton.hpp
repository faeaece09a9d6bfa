#pragma once
// The push button of the HUD alert window: a kit push button whose face is a flat rounded plate of one
// colour and whose width follows its caption (W_PAD either side, at least W_MIN, no upper bound). The plate
// looks the same idle, hovered or pressed; press and click work as for any push button.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/components/PushButton.hpp"

namespace ui::hud {

class HUDButton : public com::corvix::components::PushButton {
 public:
  static constexpr int W_PAD = 10;
  static constexpr int W_MIN = 40;

  // 20 high; `defaultHandler`, when given, hears "click".
  static std::shared_ptr<HUDButton> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& label = "", const platform::events::Listener& defaultHandler = {});
  explicit HUDButton(const std::string& label = "");  // use create()

  // Sets the width from the caption and paints the plate in the current colour, the caption centred.
  void draw() override;
  // After a caption change: measures the caption and draws, so the owner can lay out with the new width.
  void adjustSize();
  // Repaints the plate at once.
  std::int32_t set_color(std::int32_t value);
  const std::shared_ptr<platform::display::Sprite>& get_back() const { return _back; }

  void onMouseOver(platform::events::MouseEvent& event) override;
  void onMouseOut(platform::events::MouseEvent& event) override;

  int radius = 8;

 protected:
  void addChildren() override;

  std::int32_t _color = 0x333333;
};

}  // namespace ui::hud
