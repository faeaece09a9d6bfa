/*
 * Passes each read and write of a display object's matrix, colour transform and bounds on to that
 * object, so a Transform stores no values itself and copies of it act on the same object.
 */
#include "platform/geom/Transform.hpp"

#include "platform/display/DisplayObject.hpp"

namespace platform::geom {

// Held weakly, so a Transform does not keep its object alive; a null owner behaves like a dead
// one.
Transform::Transform(const std::shared_ptr<display::DisplayObject>& owner) : owner_(owner) {}

Matrix Transform::get_matrix() const {
  auto o = owner_.lock();
  return o ? o->get_matrix() : Matrix();
}

void Transform::set_matrix(const Matrix& m) {
  if (auto o = owner_.lock()) o->set_matrix(m);
}

ColorTransform Transform::get_colorTransform() const {
  auto o = owner_.lock();
  return o ? o->get_colorTransform() : ColorTransform();
}

void Transform::set_colorTransform(const ColorTransform& ct) {
  if (auto o = owner_.lock()) o->set_colorTransform(ct);
}

Matrix Transform::get_concatenatedMatrix() const {
  auto o = owner_.lock();
  return o ? o->getConcatenatedMatrix() : Matrix();
}

ColorTransform Transform::get_concatenatedColorTransform() const {
  auto o = owner_.lock();
  return o ? o->getConcatenatedColorTransform() : ColorTransform();
}

Rectangle Transform::get_pixelBounds() const {
  auto o = owner_.lock();
  return o ? o->getBounds(nullptr) : Rectangle();
}

}  // namespace platform::geom
