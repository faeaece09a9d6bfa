#pragma once
#include <memory>

#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"

namespace platform::display {
class DisplayObject;
}

namespace platform::geom {

// The transform of a display object, as it exposes it: reads and writes go to the object.
// A Transform made from an object that has since died reads identities and ignores writes.
class Transform {
 public:
  explicit Transform(const std::shared_ptr<display::DisplayObject>& owner);

  Matrix get_matrix() const;
  void set_matrix(const Matrix& m);
  ColorTransform get_colorTransform() const;
  void set_colorTransform(const ColorTransform& ct);
  // From the object's space to global (stage) space.
  Matrix get_concatenatedMatrix() const;
  ColorTransform get_concatenatedColorTransform() const;
  // The object's bounds in global space.
  Rectangle get_pixelBounds() const;

  std::shared_ptr<display::DisplayObject> owner() const { return owner_.lock(); }

 private:
  std::weak_ptr<display::DisplayObject> owner_;
};

}  // namespace platform::geom
