#pragma once
// Headless rendering for tests: one EGL surfaceless context per process, and a way to render a
// display object into a picture and look at its pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"

namespace rendertest {

// The renderer of the process's headless context, made current (null when there is no OpenGL).
inline platform::render::Renderer* renderer() {
  auto* gl = platform::render::HeadlessGL::shared();
  return gl ? &gl->renderer() : nullptr;
}

// Base fixture: fails the test when no headless context can be made.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
    ASSERT_TRUE(renderer()->ready());
  }
};

// Renders the object (with its own transform, as a child of the stage would be) over `background`
// into a new width × height picture.
inline std::shared_ptr<platform::display::BitmapData> renderToBitmap(const platform::display::DisplayObject& object,
                                                                     int width, int height,
                                                                     std::uint32_t background = 0xFFFFFFFF) {
  auto* r = renderer();
  return r ? r->renderToNewBitmap(object, width, height, background) : nullptr;
}

inline std::string hex(std::uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::uppercase << v;
  return s.str();
}

// Each channel of the ARGB pixel at (x, y) within `tolerance` of `expected`.
inline ::testing::AssertionResult pixelNear(const platform::display::BitmapData& bd, int x, int y,
                                            std::uint32_t expected, int tolerance = 2) {
  const std::uint32_t got = bd.getPixel32(x, y);
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex(got) << ", expected "
                                           << hex(expected);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rendertest
