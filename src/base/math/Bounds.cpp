/*
 * Changes, prints and publishes a box stored as four edges; width and height are worked out from
 * the edges when needed.
 */
#include "base/math/Bounds.hpp"

#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Num.hpp"

namespace math {

// Half of the growth goes to each side: left 10, right 30 and f 2 give width 40, left 0, right 40,
// still centred on 20.
void Bounds::scale(double f) {
  double w = _right - _left;
  double h = _bottom - _top;
  double nw = w * f;
  double nh = h * f;
  _left -= (nw - w) / 2;
  _top -= (nh - h) / 2;
  // Uses the left edge already moved above, so this must come after it.
  _right = _left + nw;
  _bottom = _top + nh;
}

void Bounds::update(double left, double top, double right, double bottom) {
  _left = left;
  _top = top;
  _right = right;
  _bottom = bottom;
}

std::string Bounds::toString() const {
  namespace num = platform::system::num;
  return "[Bounds] left:" + num::numberToString(_left) + " top:" + num::numberToString(_top) +
         " right:" + num::numberToString(_right) + " bottom:" + num::numberToString(_bottom);
}

const platform::dynamic::PropertyTable<Bounds>& Bounds::properties() {
  static const auto table = [] {
    platform::dynamic::PropertyTable<Bounds> t;
    // Goes through the getters and setters, so access by name follows the same path as a direct
    // call.
    t.accessor("left", &Bounds::get_left, &Bounds::set_left).accessor("top", &Bounds::get_top, &Bounds::set_top);
    t.accessor("right", &Bounds::get_right, &Bounds::set_right)
        .accessor("bottom", &Bounds::get_bottom, &Bounds::set_bottom);
    return t;
  }();
  return table;
}

}  // namespace math
