#pragma once
// The error bubble of a block whose settings do not validate: a yellow box with a pointer, drawn in the
// block's picture so that it moves and zooms with the block. A press on it puts it away and clears the error.
#include <cstdint>
#include <memory>
#include <string>

#include "logic/Signal.hpp"

namespace com::corvix::components {
class Label;
}
namespace platform::display {
class Sprite;
}
namespace platform::events {
class Event;
}

namespace ui {

class NodeErrorPopup {
 public:
  static constexpr std::uint32_t BG_COLOR = 0xF8E71C;
  static constexpr std::uint32_t TEXT_COLOR = 0x333A41;
  static constexpr double HEIGHT = 48;
  static constexpr double PAD_W = 20;
  static constexpr double TRI_WIDTH = 18;
  static constexpr double TRI_HEIGHT = 10;
  // The longest message shown; block code and saved settings can make any length.
  static constexpr std::size_t MAX_CHARS = 500;

  // Hidden, in the block's picture (a block not drawn gets a bubble that is never shown).
  explicit NodeErrorPopup(const logic::NodePtr& node);
  ~NodeErrorPopup();
  NodeErrorPopup(const NodeErrorPopup&) = delete;
  NodeErrorPopup& operator=(const NodeErrorPopup&) = delete;

  const std::string& get_error() const;
  // Stored only: open draws it.
  const std::string& set_error(const std::string& text);
  void open(platform::events::Event* event = nullptr);
  // Hides the bubble and clears the block's error; a press that did it goes no further.
  void closeAndClear(platform::events::Event* event = nullptr);
  void draw();
  void resize();
  bool isOpen() const;

  std::shared_ptr<platform::display::Sprite> sprite;
  std::weak_ptr<logic::Node> node;
  std::shared_ptr<com::corvix::components::Label> label;

 private:
  // The press listener's subscription; dropping it removes the listener.
  std::shared_ptr<void> press_;
};

}  // namespace ui
