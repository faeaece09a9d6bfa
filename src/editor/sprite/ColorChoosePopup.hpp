#pragma once
// A small colour pop-up: a title, one enhanced colour chooser and an OK button. Every colour picked in the
// chooser reaches the pick callback at once; OK sends "cancel" and closes the pop-up, and from then on the
// callback hears nothing more.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class Label;
class PushButton;
}  // namespace com::corvix::components

namespace ui {

class ColorChoosePopup : public PopUp {
 public:
  static constexpr const char* CANCEL = "cancel";
  static constexpr double WIDTH = 107;
  static constexpr double HEIGHT = 130;
  using PickCallback = std::function<void(ColorPickEvent&)>;

  static std::shared_ptr<ColorChoosePopup> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const std::string& title,
      std::uint32_t color, PickCallback onPick, bool alphaEnabled = false);
  ColorChoosePopup();  // use create()

  // Detaches the callback; with an event (OK pressed) sends "cancel" first. Closing twice does nothing more.
  void close(platform::events::Event* event = nullptr) override;
  // What picking a colour in the chooser does.
  void pick(std::uint32_t color);
  // What OK does.
  void cancel();
  std::uint32_t get_color() const;

  // From the end of construction until close takes the pop-up off its parent.
  bool isOpen = false;
  std::shared_ptr<ColorChooserEnhanced> colorChooser;
  std::shared_ptr<com::corvix::components::Label> titleLabel;
  std::shared_ptr<com::corvix::components::PushButton> okButton;

 private:
  void build(const std::string& title, std::uint32_t color, PickCallback onPick, bool alphaEnabled);
  void onOk(platform::events::Event& event);

  platform::events::Listener pickListener_;
};

}  // namespace ui
