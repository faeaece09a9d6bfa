#pragma once
// A colour pop-up: a title, the current colour and a palette of swatches. Picking a swatch hands a
// ColorPickEvent to the pick callback (the pop-up stays open: the owner decides); dismissing it sends
// "cancel" and closes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.hpp"
#include "ui/PopUp.hpp"

namespace ui {

// The picked colour, as a number (0xAARRGGBB).
class ColorPickEvent : public platform::events::Event {
 public:
  static constexpr const char* PICK = "colorPick";
  explicit ColorPickEvent(double color_) : Event(PICK), color(color_) {}
  double color;
};

class ColorChoosePopup : public PopUp {
 public:
  static constexpr const char* CANCEL = "cancel";
  static constexpr double WIDTH = 140;
  static constexpr double HEIGHT = 156;
  using PickCallback = std::function<void(ColorPickEvent&)>;

  // `mode` is kept for the full chooser (0: the plain palette).
  static std::shared_ptr<ColorChoosePopup> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const std::string& title,
      std::uint32_t startColor, PickCallback onPick, std::int32_t mode = 0);
  ColorChoosePopup(std::string title, std::uint32_t startColor, PickCallback onPick, std::int32_t mode);

  // The palette, row by row.
  static const std::vector<std::uint32_t>& palette();

  std::uint32_t get_color() const { return color_; }
  std::int32_t get_mode() const { return mode_; }
  // What a click on a swatch does: the callback gets the colour.
  void pick(std::uint32_t color);
  // Dismisses the pop-up: "cancel", then close.
  void cancel();

  void draw() override;

 protected:
  void addChildren() override;

 private:
  std::uint32_t color_;
  PickCallback onPick_;
  std::int32_t mode_;
  std::shared_ptr<platform::display::Sprite> current_;
};

}  // namespace ui
