#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/BlendMode.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/render/Texture.hpp"

namespace platform::display {
class BitmapData;
class DisplayObject;
class Graphics;
}  // namespace platform::display

namespace platform::render {

class CustomProgram;
class RenderSession;
struct SolidRect;
struct FrameRequest;
struct RendererState;

// How one draw is coloured and combined with what is under it.
struct DrawStyle {
  geom::ColorTransform colorTransform;  // applied to unpremultiplied colour in the shader
  double alpha = 1;                     // multiplies the alpha after the colour transform
  display::BlendMode blendMode = display::BlendMode::NORMAL;
  bool smoothing = false;  // linear sampling
  bool repeat = false;     // texture coordinates wrap
  std::shared_ptr<CustomProgram> program;  // null: the session's own program

  // The style of a part drawn inside this one (a tile inside a map, a child inside a container):
  // colour transforms compose (the inner one first), alphas multiply, a non-normal mode replaces.
  DrawStyle combined(const geom::ColorTransform& innerCt, double innerAlpha,
                     display::BlendMode innerMode = display::BlendMode::NORMAL) const;
};

// One vertex as the session streams it: position in target pixels, texture coordinates 0..1, and
// the colour transform (offsets in 0..1 units) and alpha of the draw it belongs to.
struct Vertex {
  float x, y;
  float u, v;
  float alpha;
  float colorMultiplier[4];
  float colorOffset[4];
};

// What a custom program receives when a batch drawn through it goes to the GPU.
struct ProgramInputs {
  const float* projection;  // 4 × 4, column-major: target pixels → clip space
  unsigned texture;         // GL texture bound to unit 0
  int textureWidth;
  int textureHeight;
  bool hasColorTransform;   // some vertex of the batch has a non-identity colour transform
};

// Attribute locations of a custom program for the Vertex fields; -1 for those it does not read.
struct VertexAttributes {
  int position = -1;        // vec2 (a vec4 attribute receives z = 0, w = 1)
  int texCoord = -1;        // vec2
  int alpha = -1;           // float
  int colorMultiplier = -1; // vec4
  int colorOffset = -1;     // vec4
};

// A GPU program supplied from outside the session (shaders on tiles, shader filters). Its
// parameters must not change while draws through it are queued: call RenderSession::flush() first.
class CustomProgram {
 public:
  virtual ~CustomProgram() = default;
  // Makes the program current (glUseProgram) and sets its uniforms, binding any extra textures on
  // units 1 and up. False when it cannot draw (say, it failed to compile): the session's own
  // program draws the batch instead.
  virtual bool use(const ProgramInputs& inputs) = 0;
  virtual VertexAttributes attributes() const = 0;
};

// Draws an object that has filters. The filter code installs one handler per process
// (RenderSession::setFilterHandler); without one, filters are ignored.
class FilterHandler {
 public:
  virtual ~FilterHandler() = default;
  // Called with the session's state set to `object` (matrix(), style()); the object's mask and
  // the clip of its ancestors are already in force. Typically: bounds → beginOffscreen →
  // renderContent → endOffscreen → passes through custom programs → drawQuad with style().
  virtual void drawFiltered(RenderSession& session, const display::DisplayObject& object) = 0;
};

// Counts of one frame (or one off-screen render), for tests and the benchmark.
struct RenderStats {
  int drawCalls = 0;   // batches sent to the GPU
  int quads = 0;       // quads and triangle pairs queued
  int triangles = 0;   // triangles queued
  int offscreenTargets = 0;
  int textureUploads = 0;
  std::int64_t texelsUploaded = 0;  // texels of pictures sent by those uploads (an area, or the whole)
  int graphicsRasterized = 0;
  int picturesReused = 0;  // kept pictures of unchanged subtrees drawn in place of the subtrees
  int partialRedraws = 0;  // pictures kept in stages drawn again only where their subtree changed
  // Pixels cleared and drawn again in off-screen targets: whole targets, or the area of an in-place drawing.
  std::int64_t offscreenPixels = 0;
};

// The stages of a large picture of a subtree (its content, then each filter pass's output, the last the
// picture itself), kept between frames and drawn again only where the subtree changed (see keptStages).
struct PictureStages {
  std::vector<TexturePtr> textures;
  // The pixels of the picture to draw again (x, y, width, height): empty when it is up to date, the whole
  // of it when the stages are new or everything changed.
  int x = 0, y = 0, width = 0, height = 0;
};

// The key of a kept picture (see RenderSession::keptPicture): the values the picture depends on besides
// its subtree, mixed one after another.
class PictureKey {
 public:
  PictureKey& mix(std::uint64_t v) {
    value_ = (value_ ^ v) * 1099511628211ull;
    return *this;
  }
  PictureKey& mixNumber(double v);
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 1469598103934665603ull;
};

// The drawing interface one frame offers to display objects. Their render(session) override draws
// their own content with the state the session set for them: matrix() (their content space → target
// pixels) and style() (inherited colour transform, alpha and blend mode). Draws are batched: a new
// batch starts only where the texture, its sampling, the blend mode or the program changes.
//
// Target pixels: origin at the top left of the current target, y down, whatever the target.
class RenderSession {
 public:
  RenderSession(RendererState& state, int targetWidth, int targetHeight);
  ~RenderSession();
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;

  // --- the object being drawn ---
  const geom::Matrix& matrix() const;
  const DrawStyle& style() const;
  int targetWidth() const;
  int targetHeight() const;

  // --- display objects ---
  // Draws `child` and its subtree as a child of the current object: visibility, transform, scroll
  // rectangle, mask, colour transform, alpha, blend mode, filters and cacheAsBitmap all apply.
  void renderChild(const display::DisplayObject& child);
  // renderChild for each child of a list, bottom first, as the list is when the call starts.
  void renderChildren(const std::vector<std::shared_ptr<display::DisplayObject>>& children);
  // Draws the object's own drawing and children with `contentToTarget` as its matrix (content space:
  // the space of object.getBounds(&object)) and neutral colour, alpha and blend mode. Its scroll
  // rectangle clips; its filters, mask, colour transform, alpha and blend mode are left out (the
  // caller composites the result).
  void renderContent(const display::DisplayObject& object, const geom::Matrix& contentToTarget,
                     const DrawStyle& style = {});
  // Vector drawing at matrix() with style(), rasterised and cached per Graphics version and scale.
  void drawGraphics(const display::Graphics& graphics);

  // --- textured drawing ---
  // The texture holding the picture's current pixels (uploaded again only after they change).
  TexturePtr textureFor(const display::BitmapData& bitmapData);
  // Draws the texture's `source` rectangle (texture pixels) as a quad whose corner (0, 0) is at the
  // local origin and whose size is the rectangle's, mapped by `localToTarget`.
  void drawQuad(const TexturePtr& texture, const geom::Rectangle& source, const geom::Matrix& localToTarget,
                const DrawStyle& style);
  // The whole picture at (0, 0) in local space.
  void drawBitmap(const display::BitmapData& bitmapData, const geom::Matrix& localToTarget, const DrawStyle& style);
  // Triangles: `vertices` are local x, y pairs, `uvs` texture coordinates (0..1) per vertex, `indices`
  // three per triangle (empty: consecutive vertices). Out-of-range indices skip their triangle.
  void drawTriangles(const TexturePtr& texture, const std::vector<float>& vertices, const std::vector<float>& uvs,
                     const std::vector<int>& indices, const geom::Matrix& localToTarget, const DrawStyle& style);
  // A solid rectangle (ARGB, not premultiplied) in local space.
  void fillRect(const geom::Rectangle& rect, std::uint32_t argb, const geom::Matrix& localToTarget,
                const DrawStyle& style);

  // --- clipping ---
  // Clips to a local rectangle: a scissor when it stays axis-aligned in the target, else a stencil.
  void pushClipRect(const geom::Rectangle& rect, const geom::Matrix& localToTarget);
  void popClipRect();
  // Clips to the shapes `mask` draws, placed by `maskToTarget` (its content space → target).
  // A plain rectangle that stays axis-aligned becomes a scissor.
  void pushMask(const display::DisplayObject& mask, const geom::Matrix& maskToTarget);
  void popMask();

  // --- off-screen targets ---
  // Draws go to a new transparent width × height target until endOffscreen(); the outer target's
  // clips do not apply inside. Targets nest. Sizes are clamped to 1 … the GL maximum.
  void beginOffscreen(int width, int height);
  // The drawing of the innermost off-screen target (premultiplied, v = 0 is its top row).
  TexturePtr endOffscreen();
  // Draws go into `texture`, a picture of an off-screen target of this renderer that keepStages keeps, only
  // inside the rectangle (its pixels), cleared first, until endOffscreen(). False, with nothing begun, when
  // the texture's target is gone or busy: the caller draws it anew.
  bool beginOffscreenInto(const TexturePtr& texture, int x, int y, int width, int height);

  // --- pictures kept between frames ---
  // The picture of `object`'s subtree kept by keepPicture under the same `key`, while nothing in the subtree
  // changed since (its descendants' properties, drawings, pixels and invalidate() calls; not the object's own
  // placement and colour, which the key or the caller's compositing covers); else null. Call it before
  // drawing the subtree for keepPicture.
  TexturePtr keptPicture(const display::DisplayObject& object, std::uint64_t key);
  // Keeps `picture`, drawn of the subtree since the keptPicture call, for later frames. With `steadyOnly`
  // only when the subtree was the same the last time too: one that changes every frame would hold a target
  // of its own each frame. Nothing drawn through a shader is kept (see noteLiveDrawing).
  void keepPicture(const display::DisplayObject& object, std::uint64_t key, const TexturePtr& picture,
                   bool steadyOnly);
  // The stages kept of `object`'s subtree, a picture of width × height that `contentToPicture` maps the object's
  // content space into, with the pixels changed since they were drawn under the same `key`: empty when none,
  // the whole picture when the key or the size is another, the object's own drawing changed, a changed node
  // has filters or the changes cover most of it. Null without GL. The caller draws the stages again where
  // asked (beginOffscreenInto), then calls keepStages.
  PictureStages* keptStages(const display::DisplayObject& object, std::uint64_t key,
                            const geom::Matrix& contentToPicture, int width, int height);
  // Keeps the stages drawn since keptStages for later frames; drops them when something drawn meanwhile was
  // live (noteLiveDrawing), or when `drawn` is false (the drawing failed half-way).
  void keepStages(const display::DisplayObject& object, bool drawn);
  // Said by drawing that may look different next time with nothing in the display list changed (a shader's
  // values): no picture of a subtree being drawn is kept.
  void noteLiveDrawing();

  // Sends the queued batch to the GPU (needed before changing a custom program's parameters).
  void flush();
  const RenderStats& stats() const;

  // The filter drawing of the process (installed once by the filter code).
  static void setFilterHandler(std::shared_ptr<FilterHandler> handler);
  static std::shared_ptr<FilterHandler> filterHandler();

  struct Impl;

 private:
  friend void renderFrame(RendererState&, const FrameRequest&, const std::function<void(unsigned)>&);
  void drawCached(const display::DisplayObject& object);
  // Draws the object at matrix() into a target of its own, then that target once with style().
  void drawGroup(const display::DisplayObject& object);
  // Solid rectangles (local space) at matrix() with style(), as quads; matrix() keeps them axis-aligned.
  void drawSolidRects(const std::vector<SolidRect>& rects);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::render
