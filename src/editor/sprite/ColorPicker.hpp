#pragma once
// The colour picker pop-up: a ring of hues, a square mixing the chosen hue with white and black, the
// starting and the new colour side by side, an optional alpha slider, OK and the row of saved colours.
// It hands one colour to its callback and closes itself; closed any other way it hands none. The class also
// carries the shared services that run without a picker: the two colour-model conversions (util::ColorModel's)
// and the square's gradient overlay, built once at start-up.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "util/ColorModel.hpp"
#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class Panel;
class PushButton;
class VUISlider;
}  // namespace com::corvix::components
namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class MouseEvent;
}

namespace ui::imageeditor {

class Palette;

class ColorPicker : public PopUp {
 public:
  static constexpr int RECT_SIZE = 130;
  static constexpr std::size_t MAX_SAVED_COLORS = 13;
  using Callback = std::function<void(std::uint32_t)>;

  // The shared overlay (130 x 130 with alpha); none until buildGradients has run.
  static std::shared_ptr<platform::display::BitmapData> overlay;
  // Colours confirmed in any picker this run, oldest first; never stored.
  static std::vector<std::int32_t> savedColors;

  static std::int32_t hsvToRgb(double hue = 0, double saturation = 0.5, double lightness = 1, double alpha = 1) {
    return util::ColorModel::hsvToRgb(hue, saturation, lightness, alpha);
  }
  static std::array<double, 3> rgbToHsv(std::int32_t color) { return util::ColorModel::rgbToHsv(color); }
  // Builds the overlay: white fading out to the right under black fading in towards the bottom.
  static void buildGradients();

  // The picker in the parent, starting from `color`. Width and height are not used: the picker has one size.
  static std::shared_ptr<ColorPicker> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             int width, int height, Callback callback, std::int32_t color,
                                             bool alphaEnabled);
  ColorPicker();  // use create()

  // Window at (8, 8) and the frame sized around it; nothing calls it on construction.
  void autoLayout();
  void updateAlpha();
  void updateOrigSwatch(std::int32_t color);
  void updateNewSwatch(std::int32_t color);
  void mouseDownCircle(platform::events::MouseEvent& event);
  void mouseDownRect(platform::events::MouseEvent& event);
  void mouseDownOrig(platform::events::MouseEvent& event);
  // Saves the selected colour, hands it over (with the slider's alpha when alpha is allowed) and closes.
  void confirm(platform::events::Event* event = nullptr);
  // A saved colour: chosen and confirmed at once.
  void selectColor(std::int32_t color);
  // Appends the colour unless it is saved already; the oldest goes past MAX_SAVED_COLORS.
  void saveColor(std::int32_t color);
  // The colour (0x00RRGGBB) of the object as drawn at (x, y).
  std::int32_t getColor(const std::shared_ptr<platform::display::DisplayObject>& object, int x, int y);
  // The hue ring, built for every picker.
  void generateCircle();
  // A new square for the hue: the colour under the shared overlay.
  void gradientRect(std::int32_t color);

  std::shared_ptr<com::corvix::components::Panel> window;
  const int SIZE = 300;
  const int PADDING = 20;
  const int THICK = 40;
  const int PALETTE_W = 90;
  const int SWATCH_SIZE = 40;
  std::shared_ptr<platform::display::Sprite> circleHolder;
  std::shared_ptr<platform::display::Bitmap> circleBitmap;
  std::shared_ptr<platform::display::BitmapData> gradientMap;
  Callback callback;
  std::shared_ptr<platform::display::Sprite> squareSprite;
  std::shared_ptr<platform::display::Sprite> originalSwatch;
  std::shared_ptr<platform::display::Sprite> newSwatch;
  std::int32_t original = 0;
  std::int32_t selected = 0;
  bool alphaEnabled = false;
  double selectedAlpha = 1.0;
  std::shared_ptr<com::corvix::components::VUISlider> alphaSlider;
  std::shared_ptr<platform::display::BitmapData> bmd;
  platform::geom::Matrix mtx;
  platform::geom::Rectangle clipRect{0, 0, 1, 1};
  std::shared_ptr<platform::display::Bitmap> gradient;
  std::shared_ptr<com::corvix::components::PushButton> okButton;
  std::shared_ptr<Palette> palette;

 protected:
  // The frame's parts, then: never below its target.
  void addChildren() override;

 private:
  void build(Callback callback, std::int32_t color, bool alphaEnabled);
  void okClicked(platform::events::Event& event);
  static void fillSwatch(platform::display::Sprite& swatch, std::int32_t color, int size);
};

}  // namespace ui::imageeditor
