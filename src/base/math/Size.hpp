#pragma once
#include <cstdint>
#include <string>

namespace platform::dynamic {
template <class T>
class PropertyTable;
}

namespace math {

// A width and height of whole numbers; x and y are second names for w and h.
class Size {
 public:
  explicit Size(std::int32_t w = 0, std::int32_t h = 0) : _x(w), _y(h) {}

  std::int32_t get_w() const { return _x; }
  std::int32_t get_x() const { return _x; }
  std::int32_t get_h() const { return _y; }
  std::int32_t get_y() const { return _y; }
  std::int32_t set_w(std::int32_t v) { return _x = v; }
  std::int32_t set_x(std::int32_t v) { return _x = v; }
  std::int32_t set_h(std::int32_t v) { return _y = v; }
  std::int32_t set_y(std::int32_t v) { return _y = v; }

  bool equals(std::int32_t w, std::int32_t h) const { return _x == w && _y == h; }
  void update(std::int32_t w, std::int32_t h) {
    _x = w;
    _y = h;
  }
  std::string toString() const;

  // w, h, x and y by name.
  static const platform::dynamic::PropertyTable<Size>& properties();

  std::int32_t _x;
  std::int32_t _y;
};

}  // namespace math
