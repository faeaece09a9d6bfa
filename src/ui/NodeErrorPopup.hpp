#pragma once
// The error bubble of a block whose settings do not validate.
#include <cstdint>
#include <memory>
#include <string>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"

namespace platform::text {
class TextField;
}

namespace ui {

class NodeErrorPopup : public platform::display::Sprite {
 public:
  static constexpr std::uint32_t BG_COLOR = 0xF8E71C;
  static constexpr std::uint32_t TEXT_COLOR = 0x333A41;
  static constexpr double HEIGHT = 48;
  // The widest a bubble grows; longer messages wrap.
  static constexpr double WIDTH = 240;

  explicit NodeErrorPopup(const logic::NodePtr& node);
  void set_error(const std::string& text);
  const std::string& get_error() const { return error; }
  // Shows the bubble above the block, in the block's picture.
  void open();
  void closeAndClear();
  bool isOpen() const;

  std::weak_ptr<logic::Node> node;
  std::string error;
  std::shared_ptr<platform::text::TextField> textField;

 private:
  void draw();
  bool listening_ = false;
};

}  // namespace ui
