#pragma once
// One frame thumbnail of the animation strip: an 80 × 80 tile with a border picture, the frame shown with its
// longer side 64 pixels long (small frames at twice their size) and a drag hint under the pointer. A press makes
// the frame current; dragging the tile sideways and letting go asks the strip to move the frame ("frameChange").
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/math/Vector2D.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace platform::geom {
class ColorTransform;
}
namespace platform::events {
class MouseEvent;
}

namespace ui::imageeditor::v2 {

class AnimationFrame : public platform::display::Sprite {
 public:
  using BitmapDataPtr = std::shared_ptr<platform::display::BitmapData>;

  static constexpr double SIZE = 64;
  static constexpr double PAD = 10;
  static constexpr double BTN_SIZE = 80;
  static constexpr double BTN_ALPHA = 0.3;
  // A release nearer than this to the press point is a click, not a move.
  static constexpr double CLICK_SLOP = 64;
  // How far a tile travels per place when dragged (the tiles themselves stand 90 apart).
  static constexpr double DRAG_STEP = 84;
  // Shared by every tile of the run, made by the first tile.
  static std::shared_ptr<platform::geom::ColorTransform> blueXform, identity;

  static std::shared_ptr<AnimationFrame> create(const BitmapDataPtr& frameData, const BitmapDataPtr& bgData,
                                                const BitmapDataPtr& minusData, const BitmapDataPtr& shiftData,
                                                std::int32_t index, std::function<void(std::int32_t)> onClick);
  AnimationFrame(std::int32_t index, std::function<void(std::int32_t)> onClick);  // use create()
  ~AnimationFrame() override;

  void populate(const BitmapDataPtr& frameData, const BitmapDataPtr& bgData, const BitmapDataPtr& minusData,
                const BitmapDataPtr& shiftData);
  bool get_active() const { return _active; }
  bool set_active(bool value);

  void mouseDown(platform::events::MouseEvent& event);
  void mouseUp(platform::events::MouseEvent& event);
  void mouseOver(platform::events::MouseEvent& event);
  void mouseOut(platform::events::MouseEvent& event);
  void addListeners();
  void removeListeners();
  void cleanup();

  // The places a drag of dx pixels moves a frame: 0 for a click.
  static std::int32_t dragSteps(double dx);

  std::int32_t index = 0;
  std::shared_ptr<platform::display::Bitmap> frame;
  std::shared_ptr<platform::display::Bitmap> bg;
  std::shared_ptr<platform::display::Bitmap> shiftIcon;
  std::function<void(std::int32_t)> onClick;
  std::optional<math::Vector2D> startPos;

 private:
  // The active or inactive look, whatever the stored value was.
  void applyLook();

  bool _active = false;
  // While a drag lasts: a release anywhere ends it, also off the tile (held at the row's ends, the tile stays
  // behind the pointer).
  platform::events::Subscription releaseSub_;
};

}  // namespace ui::imageeditor::v2
