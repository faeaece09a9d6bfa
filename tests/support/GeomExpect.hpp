/*
 * Checks a rectangle's position and size field by field, so one mismatch doesn't hide the others.
 */
#pragma once
#include <gtest/gtest.h>

#include "platform/geom/Rectangle.hpp"

namespace testsupport {

inline void expectRect(const platform::geom::Rectangle& r, double x, double y, double w, double h) {
  // The tolerance is absolute, whatever the coordinate's size.
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

}  // namespace testsupport
