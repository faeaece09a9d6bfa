#pragma once
// The class-wide in-game window (leaderboard, achievement) that a web block's panel shows over the level while
// it is open outside live play: the graph made see-through and the level's interface layer shown in full, so
// the window is seen where it will be, and dragged with the pointer to its place. A drop hands the window's
// position, each coordinate to the nearest whole pixel with halves going up, to the panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/forms/Form.hpp"
#include "logic/Node.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::display {
class Sprite;
}

namespace ui::nodeproperties {

// The HUD themes as a choice offers them, in the theme list's order; a theme's code is its place there.
const std::vector<forms::Option>& hudThemeOptions();
// The place of a theme name in the list; -1 for none.
std::int32_t hudThemeCode(const std::optional<std::string>& name);
// The name at a place of the list ("Zembrix" off the list).
std::string hudThemeName(std::int32_t code);
// What a panel traces of a block whose theme is none of the list's.
void traceUnknownTheme(const std::optional<std::string>& name, const logic::Node& block);

// The theme choice of a web block's panel, 200 x 32 on "Zembrix": a choice logs "Select theme:" with the
// theme's name, gives it to the block and shows the window again with `show`.
template <class B>
forms::Form<B>& hudThemeChoice(forms::Form<B>& form, void (*show)()) {
  return form.choice("themePicker", 200, 32, "Zembrix", hudThemeOptions())
      .accessors([](const B& b) { return hudThemeCode(b.get_theme()); },
                 [show](B& b, std::int32_t code) {
                   const std::string name = hudThemeName(code);
                   TRACE("Select theme:" + name);
                   b.set_theme(name);
                   show();
                 })
      .onUnknown([](const B& b, std::int32_t) { traceUnknownTheme(b.get_theme(), b); });
}

class HudPreview {
 public:
  using Drop = std::function<void(std::int32_t x, std::int32_t y)>;

  HudPreview() = default;
  HudPreview(const HudPreview&) = delete;
  HudPreview& operator=(const HudPreview&) = delete;
  ~HudPreview();

  // With the behaviour window open: its graph at alpha 0 and the level's interface layer at 1.
  void seeThrough();
  // The window takes the hand cursor and a press on it starts a drag; `drop` hears where it was let go.
  void makeDraggable(const std::shared_ptr<platform::display::Sprite>& window, Drop drop);
  // No more drags (one under way ends where it is, unstored); the graph's alpha back as it was found.
  void end(bool keepHandCursor = false);

  // floor(v + 0.5), kept within 32 bits; 0 for a value that is no number.
  static std::int32_t nearest(double v);
  // A drop stored as the block's xPos and yPos, while the block is there.
  template <class B>
  static Drop placing(const std::shared_ptr<B>& block) {
    return [weak = std::weak_ptr<B>(block)](std::int32_t x, std::int32_t y) {
      const auto b = weak.lock();
      if (!b || b->get_cleaned()) return;
      b->set_xPos(platform::Dynamic(x));
      b->set_yPos(platform::Dynamic(y));
    };
  }

 private:
  void pressed();
  void released();

  std::weak_ptr<platform::display::Sprite> window_;
  Drop drop_;
  std::optional<double> graphAlpha_;
  platform::events::Subscription press_;
  platform::events::Subscription release_;
};

}  // namespace ui::nodeproperties
