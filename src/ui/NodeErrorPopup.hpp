#pragma once
// The error bubble of a block whose settings do not validate.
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
  static constexpr double WIDTH = 180;

  explicit NodeErrorPopup(const logic::NodePtr& node);
  void set_error(const std::string& text);
  const std::string& get_error() const { return error; }
  // Shows the bubble above the block, on the block's canvas.
  void open();
  void closeAndClear();
  bool isOpen() const;

  std::weak_ptr<logic::Node> node;
  std::string error;
  std::shared_ptr<platform::text::TextField> textField;

 private:
  void redraw();
};

}  // namespace ui
