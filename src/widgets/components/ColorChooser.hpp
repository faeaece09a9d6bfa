#pragma once
// One RGB colour: a six-digit hexadecimal field and a rounded swatch. With a model (any display object) the
// swatch opens a palette, a snapshot of that picture, above or below the chooser: moving over it previews
// the colour under the pointer, leaving it restores the colour, a click takes it. Typed colours and a palette
// click send "change"; colours set from code and previews do not.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class BitmapData;
class DisplayObject;
class Sprite;
}  // namespace platform::display

namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

class InputText;

enum class ColorChooserAlign { TOP, BOTTOM };

class ColorChooser : public Component {
 public:
  // Largest side of a palette snapshot; a larger model is traced and not taken.
  static constexpr int kMaxPaletteSide = 4096;

  static std::shared_ptr<ColorChooser> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, std::int32_t value = 0xFF0000, const platform::events::Listener& onChange = {});
  explicit ColorChooser(std::int32_t value = 0xFF0000);  // use create()
  ~ColorChooser() override;

  // The swatch in the colour.
  void draw() override;

  std::int32_t get_value() const { return _value; }
  // Shows the colour as upper-case hexadecimal (at least six digits) and takes the value back from that text.
  virtual std::int32_t set_value(std::int32_t n);
  const std::shared_ptr<platform::display::DisplayObject>& get_model() const { return _model; }
  // A model turns the palette on; none puts the default palette in place and turns it off.
  const std::shared_ptr<platform::display::DisplayObject>& set_model(
      const std::shared_ptr<platform::display::DisplayObject>& m);
  ColorChooserAlign get_popupAlign() const { return _popupAlign; }
  ColorChooserAlign set_popupAlign(ColorChooserAlign a);
  bool get_usePopup() const { return _usePopup; }
  bool set_usePopup(bool b);
  // Opens the palette on the chooser's stage, or closes it when open.
  virtual void displayColors();

  const std::shared_ptr<InputText>& get_input() const { return _input; }
  const std::shared_ptr<platform::display::Sprite>& get_swatch() const { return _swatch; }
  const std::shared_ptr<platform::display::Sprite>& get_colorsContainer() const { return _colorsContainer; }

  std::int32_t swatchSize = 24;
  std::int32_t swatchX = 4;
  std::int32_t swatchY = 4;

 protected:
  void init() override;
  void addChildren() override;
  // A typed edit: the text in capitals becomes the colour, announced.
  virtual void onChange(platform::events::Event& event);

  std::shared_ptr<InputText> _input;
  std::int32_t _oldColorChoice;
  std::int32_t _value;

 private:
  void drawColors(const std::shared_ptr<platform::display::DisplayObject>& d);
  void placeColors();
  // A 100 × 100 palette: the default colours left to right, lighter towards the top and darker towards the
  // bottom.
  std::shared_ptr<platform::display::DisplayObject> getDefaultModel() const;
  // The palette pixel under the pointer, without alpha; none when the pointer is off the snapshot.
  bool colorUnderPointer(std::int32_t& color) const;
  void onSwatchClick(platform::events::MouseEvent& event);
  void onStageClick(platform::events::MouseEvent& event);
  void browseColorChoice(platform::events::MouseEvent& event);
  void backToColorChoice(platform::events::MouseEvent& event);
  void setColorChoice(platform::events::MouseEvent& event);
  void onColorsAddedToStage(platform::events::Event& event);
  void onColorsRemovedFromStage(platform::events::Event& event);

  std::shared_ptr<platform::display::BitmapData> _colors;
  std::shared_ptr<platform::display::Sprite> _colorsContainer;
  std::vector<std::int32_t> _defaultModelColors;
  std::shared_ptr<platform::display::DisplayObject> _model;
  ColorChooserAlign _popupAlign = ColorChooserAlign::BOTTOM;
  std::shared_ptr<platform::display::Sprite> _swatch;
  std::int32_t _tmpColorChoice;
  bool _usePopup = false;
  platform::events::Subscription stageClickSub_;
};

}  // namespace com::corvix::components
