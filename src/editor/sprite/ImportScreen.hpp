#pragma once
// The full-window screen the sprite editor lays over itself to import a picture: the picture scaled so that its
// longer side (or the sprite's, when larger) is shown 256 to 512 units long, the sprite's outline with its cell
// grid dragged over it to pick the window that becomes the sprite, a round handle at its lower-right corner that
// stretches it, a shade outside the outline, two sliders for the sprite's size in cells and OK / Cancel.
// In animation mode (several pictures at once) OK only grows the tile to hold the picture shown and there is no
// Cancel. The screen says "close" and its opener takes it down.
#include <cstdint>
#include <memory>
#include <string>

#include "base/math/Size.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events
namespace com::corvix::components {
class HUISlider;
class Label;
class VUISlider;
}  // namespace com::corvix::components
namespace ui {
class CustomButton;
}

namespace ui::imageeditor::v2 {

class SpriteEdit;

class ImportScreen : public platform::display::Sprite {
 public:
  static constexpr const char* CLOSE = "close";
  // The longer side of the shown box is kept within these stage units.
  static constexpr double MAX_SHOWN = 512;
  static constexpr double MIN_SHOWN = 256;
  // The sprite never takes more than this many pixels a side from an import.
  static constexpr std::int32_t MAX_SPRITE = 1024;
  // The stretched corner snaps onto the outline's corner closer than this, in container units.
  static constexpr double SNAP = 8;

  // Builds nothing; populate builds the screen.
  static std::shared_ptr<ImportScreen> create(const std::shared_ptr<SpriteEdit>& editor, bool animationMode);
  ImportScreen(const std::shared_ptr<SpriteEdit>& editor, bool animationMode);  // use create()
  ~ImportScreen() override;

  void populate(const std::shared_ptr<platform::display::BitmapData>& data);
  void onIndMouseDown(platform::events::MouseEvent& event);
  void onResizeMouseDown(platform::events::MouseEvent& event);
  void onMouseMove(platform::events::MouseEvent& event);
  void onMouseUp(platform::events::MouseEvent& event);
  void recenter();
  void updateScale(std::int32_t width, std::int32_t height);
  void resizeTile(platform::events::Event* event = nullptr);
  void updateSpriteIndicator();
  void updateOverlay();
  void onOK(platform::events::Event* event = nullptr);
  void onCancel(platform::events::Event* event = nullptr);
  void cleanup();

  // Animation mode's OK: the editor's tile grows, in whole cells, until one tile holds the picture (neither side
  // shrinks); a picture that must keep its size (an icon) is not grown, traced.
  static void growTileToHold(SpriteEdit& editor, const platform::display::BitmapData& picture);

  // A dropped file read and decoded: the picture, or none with a trace naming the file and what was refused.
  // At most `pixelBudget` pixels are taken (what a drop may still hold); the picture's own count is taken off it.
  static std::shared_ptr<platform::display::BitmapData> readImageFile(const std::string& path,
                                                                      std::int64_t& pixelBudget);
  // Files larger than this are refused before they are read.
  static constexpr std::int64_t MAX_FILE_BYTES = 256LL * 1024 * 1024;
  // The pixels one drop may hold decoded, in all: two of the largest pictures the decoder takes.
  static constexpr std::int64_t DROP_PIXELS = 2 * 8192LL * 8192LL;

  std::uint32_t resizeHandleClr;
  std::shared_ptr<platform::display::Sprite> container;
  std::shared_ptr<platform::display::Bitmap> imported;
  std::shared_ptr<platform::display::Sprite> spriteIndicator;
  std::shared_ptr<platform::display::Sprite> overlay;
  std::shared_ptr<com::corvix::components::HUISlider> tilesW;
  std::shared_ptr<com::corvix::components::VUISlider> tilesH;
  std::shared_ptr<platform::display::Sprite> rsHandle;
  bool resizing = false;
  platform::geom::Point ltp{0, 0};
  math::Size draggedSizeScreen;
  math::Size spriteSizePx;
  std::weak_ptr<SpriteEdit> editor;
  std::shared_ptr<CustomButton> okBtn;
  std::shared_ptr<CustomButton> cancelBtn;
  std::shared_ptr<com::corvix::components::Label> label1;
  std::shared_ptr<com::corvix::components::Label> label2;
  bool animationMode = false;

 private:
  std::shared_ptr<ImportScreen> self();
  // The canvas picture's size when the screen was populated, in pixels.
  math::Size canvasSize() const;
  void colorLabel2();
  // The pointer listeners populate adds and cleanup removes.
  platform::events::Subscriptions pointerSubs_;
};

}  // namespace ui::imageeditor::v2
