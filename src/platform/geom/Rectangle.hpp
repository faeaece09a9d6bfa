#pragma once
#include "platform/geom/Point.hpp"

namespace platform::geom {

// An axis-aligned rectangle: the top-left corner and a size.
struct Rectangle {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  Rectangle() = default;
  Rectangle(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}

  double get_left() const { return x; }
  double get_right() const { return x + width; }
  double get_top() const { return y; }
  double get_bottom() const { return y + height; }
  Point get_topLeft() const { return {x, y}; }
  Point get_bottomRight() const { return {x + width, y + height}; }
  Point get_size() const { return {width, height}; }

  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool equals(const Rectangle& r) const;
  bool operator==(const Rectangle& r) const { return equals(r); }

  // The smallest rectangle holding both; an empty side contributes nothing.
  Rectangle union_(const Rectangle& r) const;
  // The common area, or an empty rectangle (0, 0, 0, 0) when there is none.
  Rectangle intersection(const Rectangle& r) const;
  bool intersects(const Rectangle& r) const;

  // Left and top edges inside, right and bottom edges outside.
  bool contains(double px, double py) const;
  bool containsPoint(const Point& p) const { return contains(p.x, p.y); }
  // Edges may touch; an empty r is inside when its corner is.
  bool containsRect(const Rectangle& r) const;

  void inflate(double dx, double dy);
  void inflatePoint(const Point& p) { inflate(p.x, p.y); }
  void offset(double dx, double dy) { x += dx; y += dy; }
  void offsetPoint(const Point& p) { offset(p.x, p.y); }
  void setEmpty() { x = y = width = height = 0; }
  void setTo(double x_, double y_, double w, double h) { x = x_; y = y_; width = w; height = h; }
  void copyFrom(const Rectangle& r) { *this = r; }
  Rectangle clone() const { return *this; }
};

// Grows `acc` to hold `r`. Unlike union_, a rectangle of zero size (a point, a line) still counts;
// `any` tells whether `acc` holds anything yet.
void includeRect(const Rectangle& r, Rectangle& acc, bool& any);

}  // namespace platform::geom
