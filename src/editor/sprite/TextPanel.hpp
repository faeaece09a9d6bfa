#pragma once
// The sprite editor's text tool pop-up: a text, a bitmap font, a scale, a letter spacing and a colour. Every
// change draws the text afresh into the canvas's edit buffer, which the editor shows in its dragger above the
// canvas; OK merges the buffer into the picture at the dragger's offset and answers "close".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Listener.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"
#include "widgets/PopUp.hpp"

namespace platform::display {
class ColorMatrixFilter;
class DisplayObjectContainer;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace com::corvix::components {
class ComboBox;
class HUISlider;
class PushButton;
class TextArea;
class VBox;
}  // namespace com::corvix::components
namespace ui {
class BitmapLabel;
class ColorChooserEnhanced;
}  // namespace ui

namespace ui::imageeditor::v2 {

class EditableBitmap2;

class TextPanel : public ui::PopUp {
 public:
  static constexpr const char* DEFAULT_TEXT = "Type Here...";
  static constexpr const char* DEFAULT_FONT = "oduda";
  static constexpr double FONT_SIZE_MIN = 0.1;
  static constexpr double FONT_SIZE_MAX = 3;
  static constexpr double FONT_SIZE_START = 0.5;
  static constexpr double SPACE_MIN = -10;
  static constexpr double SPACE_MAX = 10;
  // Characters the label lays out; a longer text is cut to this, traced.
  static constexpr std::int64_t MAX_CHARS = 4096;

  // Built in the container, pointing at the text button's area; renders once.
  static std::shared_ptr<TextPanel> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& container,
                                           const std::shared_ptr<platform::display::Sprite>& dragger,
                                           const std::shared_ptr<EditableBitmap2>& canvas, std::int32_t labelX,
                                           std::int32_t labelY);
  TextPanel();  // use create()

  void populate();
  // The buffer merged into the picture at the dragger's offset in image pixels, then cleared.
  void commit();
  // Leaves the container, commits, lets go of the container and dragger, then "close". Once only.
  void close(platform::events::Event* event = nullptr) override;
  void onTextFocus(platform::events::Event* event = nullptr);
  void onTextBlur(platform::events::Event* event = nullptr);
  void update(platform::events::Event* event = nullptr);
  void updateColor(platform::events::Event& event);
  void updateFontSize(platform::events::Event* event = nullptr);
  void updateKerning(platform::events::Event* event = nullptr);
  void pickedFont(platform::events::Event* event = nullptr);
  void fontReadyCallback();
  void onFontLoad(platform::events::Event* event = nullptr);
  void zoomUpdate(double zoom, std::int32_t x, std::int32_t y);
  // Erases the buffer, draws the label into it and applies the colour filter: the only writer of the text.
  void renderText();

  // The 4 × 5 matrix that multiplies each channel by the colour's (0xAARRGGBB) channel.
  static std::vector<double> colorMatrix(std::uint32_t color);

  std::shared_ptr<com::corvix::components::VBox> vBox;
  std::shared_ptr<com::corvix::components::PushButton> okBtn;
  std::shared_ptr<com::corvix::components::TextArea> labelValue;
  std::shared_ptr<ColorChooserEnhanced> textColor;
  std::shared_ptr<com::corvix::components::ComboBox> fontPicker;
  std::shared_ptr<com::corvix::components::HUISlider> fontSize;
  std::shared_ptr<com::corvix::components::HUISlider> kerning;
  std::shared_ptr<platform::display::Sprite> dragger;
  // Held weakly: the container holds the panel as its child.
  std::weak_ptr<platform::display::DisplayObjectContainer> container;
  std::shared_ptr<EditableBitmap2> editableBitmap;
  std::shared_ptr<BitmapLabel> bmLabel;
  std::int32_t labelX = 0;
  std::int32_t labelY = 0;
  std::shared_ptr<platform::display::ColorMatrixFilter> filter;
  platform::geom::Point point{0, 0};
  platform::geom::Rectangle rect{0, 0, 1, 1};
  std::int32_t selectedColor = -1;
  // How many times the colour filter was built: it is kept until the colour changes.
  std::int32_t filtersBuilt = 0;

 private:
  // The input's text as the label takes it: the placeholder as nothing, a text past MAX_CHARS cut.
  std::string labelText() const;
  // The label's size set again to itself, which lays it out again.
  void relayout();
  platform::events::Listener fontLoaded_;
  bool closed_ = false;
};

}  // namespace ui::imageeditor::v2
