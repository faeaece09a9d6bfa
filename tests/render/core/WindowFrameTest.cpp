// A window's frame drawn straight into its default framebuffer shows what a frame drawn through an
// off-screen target shows, pixel for pixel. An EGL pbuffer stands in for the window: like a window it
// is a framebuffer of the window system, with GL's rows from the bottom.
#include <gtest/gtest.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/RendererState.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"

// A namespace of its own: the unity batch shares file-local names.
namespace windowframe {

using namespace platform::display;
using platform::geom::Matrix;
using platform::geom::Rectangle;

// The pbuffer, the stage, both rendered frames and the readback all use this one size, so entry i
// of two readbacks is the same pixel.
constexpr int kWidth = 40;
constexpr int kHeight = 30;

// An OpenGL 3.3 context drawing into a pbuffer of kWidth × kHeight.
class PbufferGL : public platform::render::GLContext {
 public:
  // Returns null as soon as a step fails. The early return destroys the half-built object, whose
  // destructor tests the handles to see how far creation got.
  static std::unique_ptr<PbufferGL> create() {
    std::unique_ptr<PbufferGL> gl(new PbufferGL);
    gl->display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // The order matters: the display must exist before it is initialised, and the API must be
    // bound before eglCreateContext, because EGL otherwise makes an OpenGL ES context.
    if (gl->display_ == EGL_NO_DISPLAY || !eglInitialize(gl->display_, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
      return nullptr;
    // The sizes are minimums. No stencil is asked for, and EGL sorts configs with smaller stencils
    // first, which is what the turned mask case builds on.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig may succeed with no match at all, so the count is tested too.
    if (!eglChooseConfig(gl->display_, configAttribs, &config, 1, &count) || count < 1) return nullptr;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    gl->surface_ = eglCreatePbufferSurface(gl->display_, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    gl->context_ = eglCreateContext(gl->display_, config, EGL_NO_CONTEXT, contextAttribs);
    if (gl->surface_ == EGL_NO_SURFACE || gl->context_ == EGL_NO_CONTEXT || !gl->makeCurrent()) return nullptr;
    return gl;
  }
  ~PbufferGL() override {
    // The resources go first, while their context still exists. The context is then unbound, since
    // EGL puts off destroying one that is still current.
    if (context_ != EGL_NO_CONTEXT) releaseResources();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  }
  bool makeCurrent() override {
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) return false;
    // Reached only once EGL has really switched, so the base class never hears of a failed
    // attempt.
    becameCurrent();
    return true;
  }

 private:
  PbufferGL() = default;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
};

std::shared_ptr<Bitmap> solid(int w, int h, std::uint32_t argb, double x, double y) {
  auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, argb));
  b->set_x(x);
  b->set_y(y);
  return b;
}

// Rows of alternating colours, so that a picture placed a row off shows it.
std::shared_ptr<Bitmap> stripes(int w, int h, double x, double y) {
  auto data = std::make_shared<BitmapData>(w, h, true, 0xFF2050D0);
  // Even rows turn yellow and odd ones stay blue: a height of 9 gives yellow rows 0, 2, 4, 6 and
  // 8.
  for (int row = 0; row < h; row += 2) data->fillRect({0, double(row), double(w), 1}, 0xFFE0C030);
  // Filled last so that it covers the stripes; the green left edge also gives away a sideways
  // shift or a mirrored picture.
  data->fillRect({0, 0, 2, double(h)}, 0xFF10A010);
  auto b = std::make_shared<Bitmap>(data);
  b->set_x(x);
  b->set_y(y);
  return b;
}

// The window's colour, rows from the bottom as GL reads them.
std::vector<std::uint32_t> windowPixels() {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
  // glReadPixels reads the bound framebuffer, and drawing a frame may have left another one bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // This format packs each pixel as 0xAARRGGBB. A row is 40 × 4 = 160 bytes, a multiple of GL's
  // default alignment of 4, so no padding comes between rows.
  glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
  // Drops the alpha, so only colour is compared: 0xFF607080 becomes 0x607080.
  for (auto& p : out) p &= 0xFFFFFF;
  return out;
}

struct Case {
  const char* name;
  std::function<void(Stage&)> build;
  bool needsTarget;  // the window lacks what the frame needs: it goes through a target
};

const std::vector<Case> kCases = {
    {"edges and samples on pixel centres",
     [](Stage& s) {
       // Pixel centres lie at halves, so edges from 1.5 to 5.5 run exactly through centres. Such
       // ties may fall to the other row when the picture is drawn the other way up.
       s.addChild(solid(4, 3, 0xFFFF0000, 1.5, 0.5));
       s.addChild(solid(3, 4, 0xFF00FF00, 6, 1.5));
       s.addChild(solid(3, 1, 0xFF0000FF, 2.25, 8.5));
       s.addChild(stripes(8, 9, 10.5, 2.5));
       auto tall = stripes(6, 6, 20, 3.5);
       // Six rows now cover nine pixels, from 3.5 to 12.5. The centre at 6.5 samples row (6.5 -
       // 3.5) / 1.5 = 2, right on the border between two stripes.
       tall->set_scaleY(1.5);
       s.addChild(tall);
     },
     false},
    {"turned pictures and vector shapes",
     [](Stage& s) {
       auto turned = stripes(14, 8, 0, 0);
       // Brings the middle of the 14 × 8 picture to the origin, so that it turns about its middle
       // before being moved into place.
       Matrix m(1, 0, 0, 1, -7, -4);
       m.rotate(M_PI / 6);
       m.translate(12.5, 18.5);
       turned->set_matrix(m);
       s.addChild(turned);
       auto shape = std::make_shared<Shape>();
       shape->get_graphics().beginFill(0xC03080);
       shape->get_graphics().moveTo(24, 4);
       shape->get_graphics().lineTo(38, 9.5);
       shape->get_graphics().lineTo(27.5, 27);
       s.addChild(shape);
     },
     false},
    {"scroll rectangles low in the window and a backdrop mode",
     [](Stage& s) {
       auto scrolled = stripes(20, 20, 3, 17);
       // Nine rows from y 17 end at 26, which is 4 to 13 counted from the bottom. A clip left
       // unflipped would land in the wrong half.
       scrolled->set_scrollRect(Rectangle(2, 3, 12, 9));
       s.addChild(scrolled);
       s.addChild(stripes(14, 12, 22, 4));
       // Added last because the mode combines it with what is already drawn: stripes down to y 16,
       // the plain stage colour below.
       auto over = solid(10, 14, 0xFF808080, 25.5, 9);
       over->set_blendMode(BlendMode::DIFFERENCE);
       s.addChild(over);
     },
     false},
    {"a turned mask needs a stencil",
     [](Stage& s) {
       auto content = stripes(30, 24, 4, 3);
       auto mask = solid(12, 12, 0xFF000000, 0, 0);
       Matrix m(1, 0, 0, 1, -6, -6);
       m.rotate(M_PI / 4);
       // The middle of the content, 4 + 30 / 2 and 3 + 24 / 2. At 45 degrees the mask's outline is
       // no upright rectangle, so a scissor cannot cut it.
       m.translate(19, 15);
       mask->set_matrix(m);
       s.addChild(content);
       s.addChild(mask);
       content->set_mask(mask);
     },
     true},
    {"an erase leaves the alpha below 1",
     [](Stage& s) {
       s.addChild(stripes(30, 20, 2, 2));
       // Alpha 0x80 erases about half, leaving roughly 1 - 128 / 255 = 0.5 inside the stripes.
       auto hole = solid(8, 8, 0x80FFFFFF, 12, 9);
       hole->set_blendMode(BlendMode::ERASE);
       s.addChild(hole);
     },
     true},
};

TEST(WindowFrameTest, AFrameDrawnIntoTheWindowShowsWhatATargetShows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new context and renderer, because targets and windowNeedsTarget from an
    // earlier case would spoil the checks after the first frame.
    auto gl = PbufferGL::create();
    ASSERT_TRUE(gl) << "no EGL pbuffer with OpenGL 3.3 on this machine";
    auto& renderer = gl->renderer();
    ASSERT_TRUE(renderer.ready());
    auto stage = Stage::create(kWidth, kHeight);
    stage->set_color(0x607080);
    c.build(*stage);

    // Must exist before the first frame, whose message is looked for below.
    platform::system::TraceCapture trace;
    renderer.renderStage(*stage, kWidth, kHeight);
    // Only a frame that needs a target makes one.
    EXPECT_EQ(!renderer.state().targets.empty(), c.needsTarget);
    EXPECT_EQ(trace.contains("the window is drawn through an off-screen target from now on"), c.needsTarget);
    // Read before the second frame overwrites the window. Where needsTarget is set, this frame
    // already went through a target, so the comparison is then between two such frames.
    const std::vector<std::uint32_t> straight = windowPixels();
    // The same frame through a target, copied into the window.
    renderer.state().windowNeedsTarget = true;
    renderer.renderStage(*stage, kWidth, kHeight);
    const std::vector<std::uint32_t> copied = windowPixels();
    int differing = 0;
    for (std::size_t i = 0; i < straight.size(); ++i) {
      // Equal pixels skip the count. Every difference is counted, but only the first five are
      // reported.
      if (straight[i] == copied[i] || ++differing > 5) continue;
      // Turns the index into stage coordinates with y from the top: index 45 is x 5 in the second
      // row from the bottom, y 28.
      const int x = static_cast<int>(i) % kWidth, y = kHeight - 1 - static_cast<int>(i) / kWidth;
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << rendertest::hex(straight[i])
                    << " drawn into the window, " << rendertest::hex(copied[i]) << " through a target";
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace windowframe
