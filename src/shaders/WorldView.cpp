/*
 * Samples the world's view size and turns unusable dimensions into 1, keeping a flag that drives
 * the trace text.
 */
#include "shaders/WorldView.hpp"

#include "game/World.hpp"

namespace shaders {

WorldView WorldView::read() {
  const auto world = game::World::get_instance();
  const std::int32_t w = world->get_viewWidth(), h = world->get_viewHeight();
  WorldView view;
  // Either dimension sets the flag: 0 by 480 is empty but read as 1 by 480.
  view.empty = w <= 0 || h <= 0;
  view.width = w > 0 ? double(w) : 1.0;
  view.height = h > 0 ? double(h) : 1.0;
  return view;
}

std::string WorldView::emptyNote(const WorldView& view) {
  return view.empty ? "the view has no size, taken as " + std::to_string(int(view.width)) + " x " +
                          std::to_string(int(view.height)) + " pixels"
                    : std::string();
}

}  // namespace shaders
