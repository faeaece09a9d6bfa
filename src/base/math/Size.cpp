/*
 * Formats a Size as text and exposes it by property name, with w and x reaching one stored value
 * and h and y the other.
 */
#include "base/math/Size.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace math {

std::string Size::toString() const {
  return "[Size] w:" + std::to_string(_x) + " h:" + std::to_string(_y);
}

const platform::dynamic::PropertyTable<Size>& Size::properties() {
  // Built on the first call, then shared.
  static const auto table = [] {
    platform::dynamic::PropertyTable<Size> t;
    t.accessor("w", &Size::get_w, &Size::set_w).accessor("h", &Size::get_h, &Size::set_h);
    t.accessor("x", &Size::get_x, &Size::set_x).accessor("y", &Size::get_y, &Size::set_y);
    return t;
  }();
  return table;
}

}  // namespace math
