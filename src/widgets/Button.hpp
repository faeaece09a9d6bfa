#pragma once
// The rounded, theme-coloured button of the windows over a running game. Not a kit widget: it draws itself
// once, when it is made, from the caller's colours; on hover its face grows by GROW about its centre.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Listener.hpp"
#include "widgets/SimpleSprite.hpp"

namespace com::corvix::components {
class NineSlice;
class SlicedRect;
}  // namespace com::corvix::components
namespace platform::events {
class MouseEvent;
}
namespace platform::text {
class TextField;
}

namespace ui::hud {

class Button : public ui::SimpleSprite {
 public:
  static constexpr int RADIUS = 8;
  // Line height of the caption in font sizes, for centring it.
  static constexpr double FONT_Y_SCALE = 1.4;
  static constexpr double GROW = 1.06;

  // A face bgWidth × bgHeight in `color` (0xRRGGBB) with a centred caption; `onClick` hears every click
  // while the button is enabled.
  static std::shared_ptr<Button> create(std::int32_t bgWidth, std::int32_t bgHeight, std::int32_t color,
                                        std::int32_t fontSize, const std::string& label,
                                        const platform::events::Listener& onClick);
  Button();  // use create()
  ~Button() override;

  // Builds face and caption anew. Runs once, from create.
  void draw();

  std::int32_t get_labelColor() const { return labelColor; }
  // Recolours the caption at once.
  std::int32_t set_labelColor(std::int32_t value);
  bool get_enabled() const { return enabled; }
  // Half transparent, deaf to clicks and not growing on hover while disabled.
  bool set_enabled(bool value);

  void onMouseOver(platform::events::MouseEvent& event);
  void onMouseOut(platform::events::MouseEvent& event);
  // Drops the hover and click listeners.
  void cleanup();

  std::int32_t labelColor = 0xFFFFFF;
  bool enabled = true;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColorPrimary9s;
  std::int32_t bgWidth = 100;
  std::int32_t bgHeight = 32;
  std::int32_t fontSize = 12;
  std::shared_ptr<com::corvix::components::SlicedRect> _bgRect;
  std::string label;
  std::shared_ptr<platform::text::TextField> _tf;
  platform::events::Listener onClick;
};

}  // namespace ui::hud
