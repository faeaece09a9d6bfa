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
  // leaves. The target is held weakly. A tip not kept goes at the next clearTips (an editor window closes);
  // the help name is the block's help page, none when empty. A second tip on a target replaces the first.
  static void addTip(const std::shared_ptr<platform::display::DisplayObject>& target, const std::string& message,
                     const std::string& position = "", bool keep = false, const std::string& help = "");
  // Removes every tip not kept and hides the tip sprite.
  static void clearTips();
  // The target's tip and help name, if it has a tip.
  static const std::string* messageOf(const platform::display::DisplayObject& target);
  static const std::string* helpOf(const platform::display::DisplayObject& target);

  ToolTip() = delete;
};

}  // namespace ui
