#pragma once
// Hover tips: any display object can be given one with addTip. One rounded box with a pointer, one text
// field and one help button serve every tip; the box shows once the pointer has rested on the object for
// 500 ms (every move over it starts the wait again) and goes when the pointer leaves or the object is
// clicked. A tip with a help key also carries a help button and stays 500 ms after the pointer leaves, so that
// the pointer can reach the box; the button asks the host page to show that key's help. The controller keeps
// the box sprite in Main's overlay; this service never attaches it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::display {
class DisplayObject;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}

namespace ui {

class IconButton;

// Where the box goes: left of, above, right of or below the object, or above it overlapping its top edge.
enum class TipPos { Left = 0, Top = 1, Right = 2, Bottom = 3, Center = 4 };

class ToolTip {
 public:
  static constexpr int SHOW_DELAY = 500;
  static constexpr int HIDE_DELAY = 500;
  static constexpr int TEXT_WIDTH = 150;
  static constexpr int TEXT_PADDING = 20;
  static constexpr int TEXT_TOP_PAD = 8;
  static constexpr int POINTER_SIZE = 10;
  static constexpr int BG_RADIUS = 8;
  static constexpr int ICON_SIZE = 32;
  static constexpr int BTN_W = 24;
  static constexpr int BTN_H = 24;
  static constexpr int BTN_LEFT_PAD = 5;
  static constexpr const char* HELP_ICON = "/assets/icons/behaviors/help_icon_white.png";

  // The one box, made on first use and never replaced (a test reset makes a new one).
  static const std::shared_ptr<platform::display::Sprite>& get_tip();
  // The box's text field; none before the first tip was configured.
  static const std::shared_ptr<platform::text::TextField>& get_field();
  static const std::shared_ptr<IconButton>& get_helpButton();
  // The object whose tip is configured (waiting or shown), or none.
  static std::shared_ptr<platform::display::DisplayObject> get_activeObj();

  // Registers or replaces the object's tip (held by the object's identity, the object weakly). No position is
  // Center; a tip kept survives clearTips; a help key gives it the help button and the hide delay. The help
  // icon is asked for once, by the first call, and never when the game runs from its package.
  static void addTip(const std::shared_ptr<platform::display::DisplayObject>& target, const std::string& message,
                     std::optional<TipPos> position = std::nullopt, bool keep = false,
                     std::optional<std::string> snippet = std::nullopt);
  // Drops the tips not kept; hides nothing and removes no listener (a dropped object loses them on its next
  // roll-over).
  static void clearTips();
  // The roll-over listener of addTip leaves the object (and a roll-out one, should it have any).
  static void removeListeners(platform::display::DisplayObject& target);
  // Traces each tip's message and the count.
  static void dumpTips();
  static std::size_t size();

  // The listeners' handlers.
  static void showTip(platform::events::Event& event);
  static void hideTip(platform::events::Event& event);
  static void resetShowTimer();
  static void displayTip();
  static void hideTipNow();
  static void onTipRollOver();
  static void onTipRollOut();
  static void writeIcons();
  static void help();
  // Builds the box for the object and places it beside it, hidden.
  static void configureTip(const std::shared_ptr<platform::display::DisplayObject>& target);

  // The object's tip text and help key ("" for none), if it has a tip.
  static const std::string* messageOf(const platform::display::DisplayObject& target);
  static const std::string* helpOf(const platform::display::DisplayObject& target);
  static std::optional<TipPos> positionOf(const platform::display::DisplayObject& target);

  ToolTip() = delete;
};

}  // namespace ui
