/*
 * Moves each pixel of a source picture to its turned or mirrored place in a target. Both functions
 * compare sizes before they ask for the target's pixels, so a refusal leaves it untouched. The two
 * must be different pictures, because pixels are overwritten while others are still to be read.
 */
#include "editor/sprite/SpriteEditPixels.hpp"

#include <cstddef>

#include "platform/display/BitmapData.hpp"

namespace ui::imageeditor::v2::spriteeditpixels {

bool quarterTurn(const platform::display::BitmapData& source, platform::display::BitmapData& target) {
  const int w = source.get_width(), h = source.get_height();
  if (target.get_width() != h || target.get_height() != w) return false;
  const auto& in = source.pixels();
  auto& out = target.mutablePixels();
  // With w = 3 and h = 2, pixel (2, 0) goes from index 2 to 2 * 2 + 1 = 5, the bottom right
  // corner.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(h - 1 - y)] =
          in[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
  return true;
}

bool mirror(const platform::display::BitmapData& source, platform::display::BitmapData& target, bool horizontal) {
  const int w = source.get_width(), h = source.get_height();
  if (target.get_width() != w || target.get_height() != h) return false;
  const auto& in = source.pixels();
  auto& out = target.mutablePixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int tx = horizontal ? w - 1 - x : x;
      const int ty = horizontal ? y : h - 1 - y;
      out[static_cast<std::size_t>(ty) * w + static_cast<std::size_t>(tx)] =
          in[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    }
  return true;
}

}  // namespace ui::imageeditor::v2::spriteeditpixels
