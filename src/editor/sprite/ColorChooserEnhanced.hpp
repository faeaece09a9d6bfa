#pragma once
// The editor's colour field: the kit's colour chooser whose swatch opens the colour picker pop-up on the
// overlay, placed against the field. One picker is open in the whole program at a time; while it is open the
// chooser remembers the grid's current window and gives it back when the picker closes. Every new chooser
// starts with the colour picked last anywhere. Picked colours keep their alpha byte only with alpha allowed;
// the chooser's own value and text are always the RGB part.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/events/BuilderEvent.hpp"
#include "widgets/components/ColorChooser.hpp"

namespace platform::display {
class DisplayObject;
class DisplayObjectContainer;
}  // namespace platform::display

namespace ui {

class PopUp;

// "color": a picked colour (0xAARRGGBB), also as `data`.
class ColorPickEvent : public events::BuilderEvent {
 public:
  explicit ColorPickEvent(std::uint32_t color_);
  std::shared_ptr<platform::events::Event> clone() const override;
  double color;
};

class ColorChooserEnhanced : public com::corvix::components::ColorChooser {
 public:
  static constexpr const char* COLOR = "color";
  static constexpr std::uint32_t START_COLOR = 0xFF639BFF;
  static constexpr int PICKER_SIZE = 300;

  // What the chooser needs of the editor around it: the colour picker, and the grid's current window (the
  // grid's folder builds on this one, so the editor hands it over rather than the chooser naming the grid).
  // Installed with the editor; without a host a swatch click is traced and opens nothing, and no window is
  // saved or restored. Wiring, not state: resets leave it alone.
  class Host {
   public:
    using PickerCallback = std::function<void(std::uint32_t)>;
    virtual ~Host() = default;
    // Makes the colour picker pop-up in the parent: size, callback for a confirmed colour, start colour, alpha.
    virtual std::shared_ptr<PopUp> makePicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                              int width, int height, PickerCallback callback, std::int32_t color,
                                              bool alphaEnabled) = 0;
    virtual std::shared_ptr<platform::display::DisplayObject> currentWindow() = 0;
    virtual void setCurrentWindow(const std::shared_ptr<platform::display::DisplayObject>& window) = 0;
  };
  // Null takes it away; returns the one installed before.
  static std::shared_ptr<Host> install(std::shared_ptr<Host> host);

  // ARGB; 0xFF639BFF until a colour is picked.
  static std::uint32_t lastColor;

  static std::shared_ptr<ColorChooserEnhanced> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, bool alphaEnabled = false);
  ColorChooserEnhanced();  // use create()
  // A chooser that goes with its picker open leaves it to close at the next frame, as cancelPopup closes it.
  ~ColorChooserEnhanced() override;

  // The chooser whose picker is open, or none.
  static std::shared_ptr<ColorChooserEnhanced> get_current() { return current_.lock(); }
  // Closes the open picker, whichever chooser has it, taking no colour.
  static void cancelPopup();

  // The RGB part, as six upper-case digits.
  std::int32_t set_value(std::int32_t n) override;
  void displayColors() override;
  // Opens the picker against this chooser unless one is open somewhere.
  void showColorPicker();
  void colorSelected(std::uint32_t color);
  // Takes the chooser's current value (also without an open picker).
  void closePopup();
  // Closes this chooser's picker, restores the window, takes the colour and announces it.
  void pickColor(std::uint32_t color);

  bool get_alphaEnabled() const { return alphaEnabled; }
  const std::shared_ptr<PopUp>& get_popUp() const { return popUp; }

 protected:
  // Six typed hexadecimal digits become the colour, fully opaque; fewer wait for more.
  void onChange(platform::events::Event& event) override;

 private:
  // Closes the picker and gives the grid its window back.
  void closePicker(const char* why);

  static std::weak_ptr<ColorChooserEnhanced> current_;
  static std::shared_ptr<Host> host_;

  std::shared_ptr<PopUp> popUp;
  std::shared_ptr<platform::display::DisplayObject> previousWin;
  bool alphaEnabled = false;
};

}  // namespace ui
