#pragma once
#include "platform/geom/Matrix.hpp"

namespace platform::geom {

// Scale and rotation (degrees, clockwise on screen) as display objects and tiles show them.
struct ScaleRotation {
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
};

// Degrees in -180 (exclusive) … 180; a non-finite angle gives 0.
double normaliseDegrees(double degrees);

// Sets the linear part: a = scaleX·cos, b = scaleX·sin, c = −scaleY·sin, d = scaleY·cos. Right
// angles are exact, so turned objects stay on whole pixels; a non-finite angle counts as 0.
void setScaleRotation(Matrix& m, double scaleX, double scaleY, double degrees);

// Reads the parts back from the linear part: the scales are the lengths of the axes, the rotation
// the angle of the x axis, normalised. A mirror (negative determinant) is kept on the axis that was
// mirrored before, so a scaleX of -1 reads back as -1 (previousScaleX < 0), else scaleY turns
// negative. Both scales negative read back as both positive and a half turn: the same matrix.
ScaleRotation scaleRotationOf(const Matrix& m, double previousScaleX);

}  // namespace platform::geom
