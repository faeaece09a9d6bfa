#pragma once
// The window's whole-picture turns as plain functions over ARGB pictures: a quarter turn clockwise and the
// two mirrors, each written from a source picture into a destination of the turned size.
#include <cstdint>

namespace platform::display {
class BitmapData;
}

namespace ui::imageeditor::v2::spriteeditpixels {

// Column x, row y of a w × h source lands in column h − 1 − y, row x of the h × w destination. False (and
// nothing written) when the destination is not h × w.
bool quarterTurn(const platform::display::BitmapData& source, platform::display::BitmapData& target);
// Column x lands in column w − 1 − x (horizontal) or row y in row h − 1 − y (vertical); false when the two
// differ in size.
bool mirror(const platform::display::BitmapData& source, platform::display::BitmapData& target, bool horizontal);

}  // namespace ui::imageeditor::v2::spriteeditpixels
