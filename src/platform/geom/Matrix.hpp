#pragma once
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::geom {

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// Operations that change the matrix apply the new step after the existing transform, so
// m.translate(...) then m.scale(...) scales the translation as well.
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  Matrix() = default;
  Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
      : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

  void identity() { *this = Matrix(); }
  void translate(double dx, double dy) { tx += dx; ty += dy; }
  void scale(double sx, double sy);
  void rotate(double radians);
  // this = this followed by m: m1.concat(m2) applies m1 first, then m2.
  void concat(const Matrix& m);
  // A singular matrix becomes (0, 0, 0, 0, -tx, -ty).
  Matrix& invert();
  Matrix inverted() const { Matrix m = *this; m.invert(); return m; }
  double determinant() const { return a * d - b * c; }

  void createBox(double scaleX, double scaleY, double rotation = 0, double tx_ = 0, double ty_ = 0);
  // The matrix that maps the unit gradient square (-819.2 … 819.2) onto the given box.
  void createGradientBox(double width, double height, double rotation = 0, double tx_ = 0, double ty_ = 0);

  Point transformPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Point deltaTransformPoint(const Point& p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  // The axis-aligned bounds of the transformed rectangle.
  Rectangle transformRect(const Rectangle& r) const;

  void setTo(double a_, double b_, double c_, double d_, double tx_, double ty_) {
    a = a_; b = b_; c = c_; d = d_; tx = tx_; ty = ty_;
  }
  void copyFrom(const Matrix& m) { *this = m; }
  Matrix clone() const { return *this; }
  bool equals(const Matrix& m) const;
  bool operator==(const Matrix& m) const { return equals(m); }

  // Product in application order: (m1 * m2) applies m1, then m2.
  friend Matrix operator*(const Matrix& m1, const Matrix& m2) { Matrix r = m1; r.concat(m2); return r; }
};

}  // namespace platform::geom
