#pragma once
// A push button that shows a picture, with its caption right of the picture or below it, and a free value
// for its owner. The picture is image data, shown at once, or the URL of an image, fetched through the
// queued image loader: a transparent square stands in for it until it arrives. A picture larger than one
// grid cell is scaled down to the cell. The button grows to hold its picture with 4 pixels on each side.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"
#include "widgets/components/PushButton.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace util {
class AssetLoader;
}
namespace com::corvix::components {
class NineSlice;
}

namespace ui {

enum class IconButtonAlign { LabelRight = 0, LabelBottom = 1 };

// The game's cell size, which pictures of picture buttons are scaled down to (32 before a game sets one).
std::int32_t pictureCellSize();
// A picture button's size grown to hold a w × h picture with 4 pixels on each side (never shrunk), and the
// top-left corner that centres the picture in it (whole pixels).
platform::geom::Point fitPicture(double& width, double& height, double w, double h);

class IconButton : public com::corvix::components::PushButton {
 public:
  using Handler = std::function<void(platform::events::Event&)>;
  // Image data, the URL of an image, or nothing (the button then has no picture until setIconData).
  using Picture = std::variant<std::monostate, std::shared_ptr<platform::display::BitmapData>, std::string>;
  // Placeholder sides outside 1 … kMaxPlaceholder are traced and the default side is used.
  static constexpr std::int32_t kMaxPlaceholder = 4096;
  static constexpr std::int32_t kDefaultPlaceholder = 16;

  static std::shared_ptr<IconButton> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            const Picture& picture, double xpos = 0, double ypos = 0,
                                            const std::string& label = "", Handler handler = nullptr,
                                            bool drawBackground = true, std::int32_t iconX = 4,
                                            std::int32_t placeholderSize = kDefaultPlaceholder,
                                            std::int32_t width = 100, std::int32_t height = 20,
                                            std::shared_ptr<com::corvix::components::NineSlice> slices = nullptr);
  IconButton(const std::string& label, bool drawBackground, std::int32_t iconX, std::int32_t width,
             std::int32_t height, std::shared_ptr<com::corvix::components::NineSlice> slices);  // use create()
  ~IconButton() override;

  // Shows the data as the picture (the same display object when there is one), scaled, and redraws.
  void setIconData(const std::shared_ptr<platform::display::BitmapData>& data);
  // Fixes the picture's display size; a side below 1 changes nothing. No redraw is asked for.
  void setIconSize(std::int32_t w, std::int32_t h);
  // The fixed size when there is one, else down to one grid cell when larger, else as it is.
  void scaleIcon();
  // The loader's completion: its image (or its stand-in for a failed one) becomes the picture.
  void onImageLoad(platform::events::Event& event);
  const std::shared_ptr<ui::BitmapLabel>& getLabelRef() const { return _label; }

  IconButtonAlign get_labelAlign() const { return _labelAlign; }
  IconButtonAlign set_labelAlign(IconButtonAlign align);

  void draw() override;

  std::shared_ptr<platform::display::Bitmap> icon;
  std::int32_t labelOffset = 32;
  platform::geom::Point iconOffset{0, 0};
  bool drawLabel = true;
  bool drawBackground = true;
  std::int32_t iconX = 4;
  std::shared_ptr<util::AssetLoader> loader;
  std::optional<std::string> iconPath;
  std::int32_t iconW = 0;
  std::int32_t iconH = 0;
  platform::Dynamic userData;

 private:
  // The picture argument of create: shown, or queued on a new loader behind a placeholder.
  void takePicture(const Picture& picture, std::int32_t placeholderSize);

  IconButtonAlign _labelAlign = IconButtonAlign::LabelRight;
};

}  // namespace ui
