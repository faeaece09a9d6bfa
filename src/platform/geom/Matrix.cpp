/*
 * Changes and combines affine transforms, and maps rectangles through them. The in-place steps act
 * on the output side of the existing transform, which is why translation is scaled and rotated
 * along with the other terms.
 */
#include "platform/geom/Matrix.hpp"

#include <algorithm>
#include <cmath>

namespace platform::geom {

void Matrix::scale(double sx, double sy) {
  a *= sx;
  b *= sy;
  c *= sx;
  d *= sy;
  tx *= sx;
  ty *= sy;
}

// A positive angle turns the x axis towards the y axis. The translation turns too, so the rotation
// is about the origin of the outer space.
void Matrix::rotate(double radians) {
  double cs = std::cos(radians), sn = std::sin(radians);
  concat(Matrix(cs, sn, -sn, cs, 0, 0));
}

void Matrix::concat(const Matrix& m) {
  // The results go into locals first because each old field is read more than once, and m may be
  // this same matrix.
  double na = a * m.a + b * m.c;
  double nb = a * m.b + b * m.d;
  double nc = c * m.a + d * m.c;
  double nd = c * m.b + d * m.d;
  double ntx = tx * m.a + ty * m.c + m.tx;
  double nty = tx * m.b + ty * m.d + m.ty;
  setTo(na, nb, nc, nd, ntx, nty);
}

Matrix& Matrix::invert() {
  double det = determinant();
  if (det == 0 || !std::isfinite(det)) {
    // No inverse exists here, and dividing by det would spread infinities or NaN into the fields.
    setTo(0, 0, 0, 0, -tx, -ty);
    return *this;
  }
  double na = d / det, nb = -b / det, nc = -c / det, nd = a / det;
  // The translation is undone through the inverted linear part. With scale 2 and tx 10, na is 0.5
  // and ntx is -5, so x = 1 maps to 12 and back to 1.
  double ntx = -(na * tx + nc * ty);
  double nty = -(nb * tx + nd * ty);
  setTo(na, nb, nc, nd, ntx, nty);
  return *this;
}

void Matrix::createBox(double scaleX, double scaleY, double rotation, double tx_, double ty_) {
  double cs = std::cos(rotation), sn = std::sin(rotation);
  // Rotate, then scale: the scales apply along the stage axes.
  setTo(scaleX * cs, scaleY * sn, -scaleX * sn, scaleY * cs, tx_, ty_);
}

void Matrix::createGradientBox(double width, double height, double rotation, double tx_, double ty_) {
  // The square is 1638.4 wide and centred on the origin, so the translation goes to the box's
  // centre. A width of 200 puts its unrotated edges at tx_ and tx_ + 200.
  createBox(width / 1638.4, height / 1638.4, rotation, tx_ + width / 2, ty_ + height / 2);
}

Rectangle Matrix::transformRect(const Rectangle& r) const {
  // Rotation or a negative scale can make any corner the outermost, so four are mapped. A quarter
  // turn takes (0, 0, 10, 20) to (-20, 0, 20, 10).
  Point p[4] = {transformPoint({r.x, r.y}), transformPoint({r.get_right(), r.y}),
                transformPoint({r.x, r.get_bottom()}), transformPoint({r.get_right(), r.get_bottom()})};
  double l = p[0].x, t = p[0].y, rt = p[0].x, bt = p[0].y;
  for (const auto& q : p) {
    l = std::min(l, q.x);
    t = std::min(t, q.y);
    rt = std::max(rt, q.x);
    bt = std::max(bt, q.y);
  }
  return {l, t, rt - l, bt - t};
}

// Exact comparison with no tolerance: matrices that differ by rounding are unequal, and one
// holding NaN does not equal itself.
bool Matrix::equals(const Matrix& m) const {
  return a == m.a && b == m.b && c == m.c && d == m.d && tx == m.tx && ty == m.ty;
}

}  // namespace platform::geom
