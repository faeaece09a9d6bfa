#pragma once
#include <string>

namespace platform::dynamic {
template <class T>
class PropertyTable;
}

namespace math {

// A box of four edges. Nothing orders them: left may exceed right.
class Bounds {
 public:
  explicit Bounds(double left = 0, double top = 0, double right = 0, double bottom = 0)
      : _left(left), _top(top), _right(right), _bottom(bottom) {}

  double get_left() const { return _left; }
  double get_top() const { return _top; }
  double get_right() const { return _right; }
  double get_bottom() const { return _bottom; }
  double set_left(double v) { return _left = v; }
  double set_top(double v) { return _top = v; }
  double set_right(double v) { return _right = v; }
  double set_bottom(double v) { return _bottom = v; }

  // Compares the top-left corner only.
  bool equals(double left, double top) const { return _left == left && _top == top; }
  // f times as wide and high about the centre; 0 collapses onto it, a negative f turns the box inside out.
  void scale(double f);
  void update(double left, double top, double right, double bottom);
  std::string toString() const;

  // left, top, right and bottom by name.
  static const platform::dynamic::PropertyTable<Bounds>& properties();

  double _left;
  double _top;
  double _right;
  double _bottom;
};

}  // namespace math
