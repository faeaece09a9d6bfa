/*
 * Converts between HUD theme names and picker codes, and lets a HUD window be placed by dragging
 * it over the level. seeThrough hides the graph, and makeDraggable arms the window; a press then
 * starts the drag and listens for the release, which reports the rounded position to the drop
 * callback. end undoes the listeners, the drag and the graph's transparency. The listeners hold a
 * bare this, so they must be cancelled before the preview is destroyed.
 */
#include "editor/panels/HudPreview.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/shell/EditorSession.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/UITheme.hpp"

namespace ui::nodeproperties {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

// A theme's code is its index in themeList, the same numbering hudThemeCode and hudThemeName use;
// the three must change together.
const std::vector<forms::Option>& hudThemeOptions() {
  static const std::vector<forms::Option> options = [] {
    std::vector<forms::Option> made;
    std::int32_t code = 0;
    for (const auto name : ui::hud::UITheme::themeList()) made.push_back({std::string(name), "", code++});
    return made;
  }();
  return options;
}

// Gives -1 for a missing or unknown name. The loop tests name before its body dereferences it.
std::int32_t hudThemeCode(const std::optional<std::string>& name) {
  const auto& list = ui::hud::UITheme::themeList();
  for (std::size_t i = 0; name && i < list.size(); ++i)
    if (list[i] == *name) return static_cast<std::int32_t>(i);
  return -1;
}

// A code outside the list, -1 included, falls back to the first theme, so the list must not be
// empty.
std::string hudThemeName(std::int32_t code) {
  const auto& list = ui::hud::UITheme::themeList();
  return std::string(code >= 0 && static_cast<std::size_t>(code) < list.size() ? list[static_cast<std::size_t>(code)]
                                                                               : list.front());
}

void traceUnknownTheme(const std::optional<std::string>& name, const logic::Node& block) {
  TRACE("ERROR: " + block.toString() + ": theme " +
        (name ? "\"" + platform::system::traceClip(*name, 64) + "\"" : std::string("none")) +
        " is none of the themes; the list shows \"" + std::string(ui::hud::UITheme::themeList().front()) +
        "\" with nothing chosen");
}

HudPreview::~HudPreview() = default;

// Halves round upwards: 2.5 gives 3 and -2.5 gives -2. NaN and infinities give 0, and the limits
// are checked before the cast because converting an out-of-range double is undefined.
std::int32_t HudPreview::nearest(double v) {
  const double r = std::floor(v + 0.5);
  if (!std::isfinite(r)) return 0;
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

void HudPreview::seeThrough() {
  const auto& window = EditorSession::current()->behaviorWindow;
  if (!window) return;
  // Saved on the first call alone; a repeated call would otherwise store the 0 set below and end
  // would restore an invisible graph.
  if (!graphAlpha_) graphAlpha_ = window->workbenchAlpha();
  window->setWorkbenchAlpha(0);
  const auto world = game::World::get_instance();
  if (const auto level = world ? world->get_level() : nullptr; level && level->uiLayer) level->uiLayer->set_alpha(1);
}

void HudPreview::makeDraggable(const std::shared_ptr<platform::display::Sprite>& window, Drop drop) {
  if (!window) return;
  window_ = window;
  drop_ = std::move(drop);
  window->set_buttonMode(true);
  press_ = window->subscribe(MouseEvent::MOUSE_DOWN, Listener([this](Event&) { pressed(); }));
}

void HudPreview::pressed() {
  const auto window = window_.lock();
  const auto stage = window ? window->get_stage() : nullptr;
  if (!stage) return;
  // Listens on the stage because the pointer may be off the window when the button goes up.
  release_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener([this](Event&) { released(); }));
  window->startDrag(false);
}

void HudPreview::released() {
  // Cancelled first, so one press yields at most one drop.
  release_.cancel();
  const auto window = window_.lock();
  if (!window) return;
  window->stopDrag();
  if (drop_) drop_(nearest(window->get_x()), nearest(window->get_y()));
}

void HudPreview::end(bool keepHandCursor) {
  press_.cancel();
  // An active release listener means a drag is still running; it is stopped without reporting a
  // drop.
  if (release_.active()) {
    release_.cancel();
    if (const auto window = window_.lock()) window->stopDrag();
  }
  if (const auto window = window_.lock(); window && !keepHandCursor) window->set_buttonMode(false);
  drop_ = nullptr;
  // The exchange empties the saved value, so a second end leaves the graph alone and the next
  // seeThrough saves afresh.
  if (const auto alpha = std::exchange(graphAlpha_, std::nullopt))
    if (const auto& window = EditorSession::current()->behaviorWindow) window->setWorkbenchAlpha(*alpha);
}

}  // namespace ui::nodeproperties
