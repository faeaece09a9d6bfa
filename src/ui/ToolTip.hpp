#pragma once
// Tool tips of the editor: one shared sprite, kept in Main's overlay above everything else, that shows the
// message of the object under the pointer.
#include <memory>
#include <string>

namespace platform::display {
class DisplayObject;
class Sprite;
}  // namespace platform::display
namespace platform::text {
class TextField;
}

namespace ui {

class ToolTip {
 public:
  // The tool-tip sprite, made on first use.
  static const std::shared_ptr<platform::display::Sprite>& get_tip();
  // The tip's one line of text, made with the sprite.
  static const std::shared_ptr<platform::text::TextField>& get_field();

  // Shows the message beside the pointer while it is over the target, and hides it when the pointer
  // leaves. The target is held weakly; the position, flag and help key are kept for the editor's tips.
  static void addTip(const std::shared_ptr<platform::display::DisplayObject>& target, const std::string& message,
                     const std::string& position = "", bool flag = false, const std::string& help = "");

  ToolTip() = delete;
};

}  // namespace ui
