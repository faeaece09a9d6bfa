#pragma once
#include <cstdint>
#include <memory>

#include "platform/display/BitmapData.hpp"
#include "platform/display/BlendMode.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/render/RenderSession.hpp"

namespace platform::display {
class DisplayObject;
class Stage;
}  // namespace platform::display

namespace platform::render {

class GLContext;
struct RendererState;

// Draws display lists with one GL context: frames into a window, off-screen renders into pictures.
class Renderer {
 public:
  explicit Renderer(GLContext& context);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer of the current context; when no context is current, the process's headless one
  // (made current). Null (traced once) when there is no OpenGL at all.
  static Renderer* current();

  // Draws the stage (its colour as background) into the default framebuffer of the current
  // context, drawableWidth × drawableHeight pixels for the stage's size.
  void renderStage(const display::Stage& stage, int drawableWidth, int drawableHeight);
  // Renders `root` with its own transform, alpha, mask … (as a child of the stage would be) over an
  // ARGB background into a new width × height picture.
  std::shared_ptr<display::BitmapData> renderToNewBitmap(const display::DisplayObject& root, int width, int height,
                                                          std::uint32_t background = 0);
  // The stage as the window would show it, at stage size.
  std::shared_ptr<display::BitmapData> screenshot(const display::Stage& stage);

  // BitmapData.draw: draws `source` into `target` over its pixels. The source's own transform,
  // colour transform, alpha and blend mode are replaced by the arguments; `clip` is in target
  // pixels. False (traced) when nothing could be drawn.
  static bool renderToBitmap(display::BitmapData& target, const display::DisplayObject& source,
                             const geom::Matrix& matrix = {}, const geom::ColorTransform* colorTransform = nullptr,
                             display::BlendMode blendMode = display::BlendMode::NORMAL,
                             const geom::Rectangle* clip = nullptr, bool smoothing = false);

  // False when the GL program could not be made (nothing is drawn then).
  bool ready() const;
  // Makes BitmapData.draw of display objects go through renderToBitmap; returns the drawer it
  // replaced (give it back with display::BitmapData::setDisplayObjectDrawer).
  static display::BitmapData::DisplayObjectDrawer installBitmapDrawer();

  // Counts of the last frame or off-screen render.
  const RenderStats& lastStats() const;
  RendererState& state() { return *state_; }

 private:
  std::unique_ptr<RendererState> state_;
};

}  // namespace platform::render
