#pragma once
// The GL objects and caches of one context's renderer. Internal to the renderer's .cpp files.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/RenderSession.hpp"
#include "platform/render/Texture.hpp"

namespace platform::display {
class BitmapData;
class DisplayObject;
}  // namespace platform::display

namespace platform::render {

class GLContext;

// Lives as long as its GL context; textures remember it weakly, so that one dying after the
// context never calls GL, and one dying while another context is current waits for its own.
struct ContextToken {
  GLContext* context = nullptr;
  std::vector<unsigned> pendingTextures;
  // Runs deletions that waited for this context to be current.
  void collect();
};

// An off-screen colour texture, with a stencil buffer once a mask needs one.
struct OffscreenTarget {
  TexturePtr texture;
  unsigned fbo = 0;
  unsigned stencil = 0;  // 0 until attachStencil
  int width = 0;
  int height = 0;
  bool inUse = false;
  // Its texture is drawn into again, in place, by its holder (a picture kept in stages): the framebuffer
  // stays while the holder keeps the texture.
  bool held = false;
};

// One whole render into a pooled target (see renderFrame).
struct FrameRequest {
  int width = 0;
  int height = 0;
  std::uint32_t background = 0;                   // ARGB the target is cleared to
  const display::BitmapData* underlay = nullptr;  // drawn first, as it is (BitmapData.draw keeps its pixels)
  const display::DisplayObject* root = nullptr;
  // True: the root is drawn as a child whose parent maps by `matrix` (its own transform, alpha,
  // mask … apply). False: `matrix`, `colorTransform` and `blendMode` replace the root's own.
  bool rootAsChild = true;
  geom::Matrix matrix;
  geom::ColorTransform colorTransform;
  display::BlendMode blendMode = display::BlendMode::NORMAL;
  std::optional<geom::Rectangle> clip;  // target pixels
  bool exactGraphics = false;           // rasterise vectors at their full matrix
  bool antialias = true;
  // Straight into the current context's window (its default framebuffer) where it can be: `after` does not
  // run then. Else, as every other request, through a pooled target.
  bool toWindow = false;
};

// Renders one request; `after` runs with the target's framebuffer bound (to read or copy it).
void renderFrame(RendererState& state, const FrameRequest& request, const std::function<void(unsigned fbo)>& after);

struct RendererState {
  explicit RendererState(GLContext& context);
  ~RendererState();
  RendererState(const RendererState&) = delete;
  RendererState& operator=(const RendererState&) = delete;

  bool ready() const { return program != 0; }
  // A free target of exactly this size (made when none is), marked in use.
  OffscreenTarget* acquireTarget(int width, int height);
  void releaseTarget(OffscreenTarget* target);
  // The free target whose texture this is, if it still has its framebuffer.
  OffscreenTarget* targetOf(const TexturePtr& texture);
  // Gives the target its stencil buffer (kept while it lives; most targets never need one). Leaves
  // the target's framebuffer bound; the new buffer's content is undefined.
  bool attachStencil(OffscreenTarget& target);
  // Drops pooled targets that nobody used lately, so the pool does not grow without end.
  void trimTargets();
  // Whether a frame for the window can be drawn straight into it (see `window`).
  bool drawsIntoWindow();

  GLContext& context;
  std::weak_ptr<ContextToken> token;
  unsigned program = 0;
  int uProjection = -1;
  int uTexture = -1;
  int uBlendFix = -1;
  int uAlphaTest = -1;
  // The program of draws with nothing for `program`'s colour transform, fixes or test to do (0: `program`).
  unsigned plainProgram = 0;
  int plainProjection = -1;
  // The program of the modes that read what is under the draw, built by the first draw with one of them
  // (0 until then, and when it did not build: those modes are approximated by fixed-function blending then).
  unsigned backdropProgram = 0;
  bool backdropTried = false;
  // Builds the backdrop program on first use; false when there is none.
  bool backdropReady();
  struct {
    int projection = -1;
    int mode = -1;
    int map = -1;
  } backdropUniforms;
  unsigned vao = 0;
  unsigned vbo = 0;
  unsigned ibo = 0;
  std::size_t vboCapacity = 0;
  std::size_t iboCapacity = 0;
  TexturePtr white;  // 1 × 1 opaque white, for solid fills
  // What is under a draw whose mode reads it, copied from the target (grows to the largest region).
  TexturePtr backdrop;
  int maxTextureSize = 4096;
  std::vector<std::unique_ptr<OffscreenTarget>> targets;
  // The window as a target (framebuffer 0, no texture). Drawn into with its rows from the top by clip
  // control, it rasterises as a target does, so frames need no copy of their own; a frame that wants a
  // stencil, or leaves the alpha below 1, sets windowNeedsTarget and goes through a target from then on.
  OffscreenTarget window;
  bool clipControl = false;  // glClipControl is there
  bool windowChecked = false;
  bool windowStraight = false;  // clip control and at least 8 bits per colour channel in the window
  bool windowNeedsTarget = false;
  RenderStats lastStats;
  bool busy = false;  // a frame is being drawn
  // Sessions' state kept between frames with its buffers (see RenderSession's constructor).
  std::vector<std::unique_ptr<RenderSession::Impl, void (*)(RenderSession::Impl*)>> spareSessions;
};

}  // namespace platform::render
