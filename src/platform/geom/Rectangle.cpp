/*
 * Compares, combines and tests rectangles by their edges, then turns the edges back into a corner
 * and a size. Sizes may be zero or negative, and the methods differ in how they treat such empty
 * rectangles.
 */
#include "platform/geom/Rectangle.hpp"

#include <algorithm>

namespace platform::geom {

bool Rectangle::equals(const Rectangle& r) const {
  return x == r.x && y == r.y && width == r.width && height == r.height;
}

Rectangle Rectangle::union_(const Rectangle& r) const {
  // Without these checks an empty rectangle's corner would stretch the result. When both are
  // empty, r is returned with its position.
  if (isEmpty()) return r;
  if (r.isEmpty()) return *this;
  double l = std::min(x, r.x), t = std::min(y, r.y);
  double rt = std::max(get_right(), r.get_right()), b = std::max(get_bottom(), r.get_bottom());
  return {l, t, rt - l, b - t};
}

Rectangle Rectangle::intersection(const Rectangle& r) const {
  double l = std::max(x, r.x), t = std::max(y, r.y);
  double rt = std::min(get_right(), r.get_right()), b = std::min(get_bottom(), r.get_bottom());
  // Rectangles that merely share an edge have no common area, so intersects() is false for them.
  if (rt <= l || b <= t) return {};
  return {l, t, rt - l, b - t};
}

bool Rectangle::intersects(const Rectangle& r) const { return !intersection(r).isEmpty(); }

bool Rectangle::contains(double px, double py) const {
  return px >= x && py >= y && px < get_right() && py < get_bottom();
}

bool Rectangle::containsRect(const Rectangle& r) const {
  if (isEmpty()) return false;
  return r.x >= x && r.y >= y && r.get_right() <= get_right() && r.get_bottom() <= get_bottom();
}

// Moves each edge outwards, keeping the centre: (10, 10, 20, 20) by 5 becomes (5, 5, 30, 30).
// Negative amounts shrink, and can take the size below zero.
void Rectangle::inflate(double dx, double dy) {
  x -= dx;
  y -= dy;
  width += 2 * dx;
  height += 2 * dy;
}

void includeRect(const Rectangle& r, Rectangle& acc, bool& any) {
  // The first rectangle replaces acc, whose prior content would otherwise pull the bounds towards
  // it. Points at (5, 5) and (8, 9) then give (5, 5, 3, 4).
  if (!any) {
    acc = r;
    any = true;
    return;
  }
  double l = std::min(acc.x, r.x), t = std::min(acc.y, r.y);
  double rt = std::max(acc.get_right(), r.get_right()), b = std::max(acc.get_bottom(), r.get_bottom());
  acc = {l, t, rt - l, b - t};
}

}  // namespace platform::geom
