#pragma once
// The error bubble of a block whose settings do not validate.
#include <memory>
#include <string>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"

namespace ui {

class NodeErrorPopup : public platform::display::Sprite {
 public:
  explicit NodeErrorPopup(const logic::NodePtr& node);
  void set_error(const std::string& text);
  const std::string& get_error() const { return error; }
  void open();
  void closeAndClear();
  bool isOpen() const;

  std::weak_ptr<logic::Node> node;
  std::string error;
};

}  // namespace ui
