#include "platform/render/RenderSession.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/render/RendererState.hpp"
#include "platform/render/SubtreeRecords.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::render {

using display::BlendMode;
using geom::Matrix;
using geom::Rectangle;

DrawStyle DrawStyle::combined(const geom::ColorTransform& innerCt, double innerAlpha, BlendMode innerMode) const {
  DrawStyle s = *this;
  s.colorTransform.concat(innerCt);
  s.alpha *= innerAlpha;
  if (innerMode != BlendMode::NORMAL) s.blendMode = innerMode;
  return s;
}

namespace {

std::shared_ptr<FilterHandler>& handlerSlot() {
  static std::shared_ptr<FilterHandler> handler;
  return handler;
}

// Filters install their handler again when they are made.
const system::ResetRegistration resetOfFilterHandler{"platform::render filter handler", [] { handlerSlot() = nullptr; },
                                                     system::Resets::Layer::Platform};

// Past this many vertices a batch is sent even when nothing changes.
constexpr std::size_t kMaxBatchVertices = 1u << 18;

struct IRect {
  int x = 0, y = 0, w = 0, h = 0;
};

IRect intersect(const IRect& a, const IRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool axisAligned(const Matrix& m) {
  constexpr double eps = 1e-9;
  return (std::abs(m.b) < eps && std::abs(m.c) < eps) || (std::abs(m.a) < eps && std::abs(m.d) < eps);
}

bool finiteMatrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

// A mask that is one filled rectangle (so a scissor can stand in for the stencil).
bool plainRectangle(const display::DisplayObject& obj, Rectangle& out) {
  const display::Graphics* g = nullptr;
  if (auto* shape = dynamic_cast<const display::Shape*>(&obj)) {
    g = &shape->get_graphics();
  } else if (auto* sprite = dynamic_cast<const display::Sprite*>(&obj)) {
    if (sprite->get_numChildren() > 0) return false;
    g = &sprite->get_graphics();
  } else if (auto* bitmap = dynamic_cast<const display::Bitmap*>(&obj)) {
    const auto& bd = bitmap->get_bitmapData();
    if (!bd || bd->get_transparent() || bd->get_width() <= 0) return false;
    out = bd->get_rect();
    return true;
  }
  if (!g) return false;
  const auto& cmds = g->get_commands();
  if (cmds.size() < 2 || cmds.size() > 3) return false;
  auto* fill = std::get_if<display::gfx::BeginFill>(&cmds[0]);
  auto* rect = std::get_if<display::gfx::DrawRect>(&cmds[1]);
  if (!fill || !rect || fill->alpha <= 0) return false;
  if (cmds.size() == 3 && !std::holds_alternative<display::gfx::EndFill>(cmds[2])) return false;
  out = {rect->x, rect->y, rect->width, rect->height};
  if (out.width < 0) { out.x += out.width; out.width = -out.width; }
  if (out.height < 0) { out.y += out.height; out.height = -out.height; }
  return true;
}

// Scales in steps of a quarter octave, so a shape that grows smoothly is not rasterised every frame.
double quantizeScale(double s) {
  if (!(s > 0) || !std::isfinite(s)) return 0;
  if (std::abs(s - 1) < 1e-6) return 1;
  return std::exp2(std::ceil(std::log2(s) * 4 - 1e-6) / 4);
}

struct BitmapTextureSlot {
  std::weak_ptr<ContextToken> context;
  TexturePtr texture;
  std::uint64_t version = 0;
};

// One bitmap fill of a drawing as GPU triangles: the fill's command, the vertices and texture
// coordinates ready for drawTriangles, and its indices (empty: consecutive vertices).
struct TexturedPiece {
  std::size_t fill = 0;
  std::vector<float> xy;
  std::vector<float> uv;
  std::vector<int> indices;
};

struct GraphicsSlot {
  std::weak_ptr<ContextToken> context;
  TexturePtr texture;
  std::uint64_t version = ~std::uint64_t{0};
  Matrix raster;  // the transform it was rasterised with
  bool antialias = true;
  std::optional<Rectangle> clip;
  int offsetX = 0;
  int offsetY = 0;
  bool empty = false;
  // Solid rectangles drawn as quads in place of a picture (see GraphicsRasterizer::solidRectangles).
  std::uint64_t plannedVersion = ~std::uint64_t{0};
  bool solid = false;
  std::vector<SolidRect> rects;
  // A drawing made of nearest-sampled bitmap fills goes to the GPU as textured triangles while it
  // changes from frame to frame (see planTexturedPieces): its pieces, and the version last drawn.
  bool textured = false;
  std::uint64_t seenVersion = ~std::uint64_t{0};
  std::vector<TexturedPiece> pieces;
};

// Whether a matrix moves by whole pixels only.
bool wholePixelMove(const Matrix& m) {
  return std::abs(m.a - 1) < 1e-9 && std::abs(m.d - 1) < 1e-9 && std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 &&
         std::abs(m.tx - std::round(m.tx)) < 1e-6 && std::abs(m.ty - std::round(m.ty)) < 1e-6;
}

// Whether the drawing is nothing but nearest-sampled bitmap fills, each of one shape: triangles with a
// texture coordinate per vertex, or a rectangle on whole pixels. Drawn as GPU triangles each looks as
// its rasterisation does (pixel centres inside, nearest texels, the fill's repeat), and one over another
// as the picture of them all does (source over is associative), without a picture of the whole drawing
// to make and upload each time it changes. Fills the pieces, reusing their storage.
bool planTexturedPieces(const display::Graphics& g, std::vector<TexturedPiece>& pieces) {
  namespace gfx = display::gfx;
  const auto& commands = g.get_commands();
  std::size_t count = 0;
  auto next = [&pieces, &count]() -> TexturedPiece& {
    if (pieces.size() <= count) pieces.emplace_back();
    return pieces[count++];
  };
  for (std::size_t i = 0; i < commands.size();) {
    const auto* fill = std::get_if<gfx::BeginBitmapFill>(&commands[i]);
    if (!fill || !fill->bitmap || fill->smooth || i + 1 >= commands.size()) return false;
    const double bw = fill->bitmap->get_width(), bh = fill->bitmap->get_height();
    if (!(bw > 0) || !(bh > 0)) return false;
    const auto& shape = commands[i + 1];
    if (const auto* tris = std::get_if<gfx::DrawTriangles>(&shape)) {
      if (tris->culling != display::TriangleCulling::NONE) return false;
      const std::size_t n = tris->vertices.size() / 2;
      if (n < 3 || tris->uvtData.size() != 2 * n) return false;
      TexturedPiece& piece = next();
      piece.fill = i;
      piece.xy.resize(2 * n);
      piece.uv.resize(2 * n);
      piece.indices = tris->indices;
      for (std::size_t k = 0; k < 2 * n; ++k) {
        // Points the rasteriser would skip or pull in stay with it.
        const double p = tris->vertices[k], t = tris->uvtData[k];
        if (!std::isfinite(p) || !std::isfinite(t) || std::abs(p) > 1.0e6) return false;
        piece.xy[k] = static_cast<float>(p);
        piece.uv[k] = static_cast<float>(t);
      }
    } else if (const auto* rect = std::get_if<gfx::DrawRect>(&shape)) {
      // Only edges on whole pixels cover exactly the pixels whose centres they hold.
      const double x0 = std::min(rect->x, rect->x + rect->width), x1 = std::max(rect->x, rect->x + rect->width);
      const double y0 = std::min(rect->y, rect->y + rect->height), y1 = std::max(rect->y, rect->y + rect->height);
      for (double v : {x0, x1, y0, y1})
        if (!std::isfinite(v) || std::abs(v) > 1.0e6 || v != std::round(v)) return false;
      if (x1 <= x0 || y1 <= y0) return false;
      Matrix toBitmap = fill->matrix.value_or(Matrix());
      if (!finiteMatrix(toBitmap) || std::abs(toBitmap.determinant()) < 1e-12) return false;
      toBitmap = toBitmap.inverted();
      TexturedPiece& piece = next();
      piece.fill = i;
      piece.xy = {float(x0), float(y0), float(x1), float(y0), float(x1), float(y1), float(x0), float(y1)};
      piece.uv.resize(8);
      for (std::size_t k = 0; k < 4; ++k) {
        const geom::Point t = toBitmap.transformPoint({piece.xy[2 * k], piece.xy[2 * k + 1]});
        if (!std::isfinite(t.x) || !std::isfinite(t.y)) return false;
        piece.uv[2 * k] = static_cast<float>(t.x / bw);
        piece.uv[2 * k + 1] = static_cast<float>(t.y / bh);
      }
      piece.indices = {0, 1, 2, 0, 2, 3};
    } else {
      return false;
    }
    i += 2;
    if (i < commands.size() && std::holds_alternative<gfx::EndFill>(commands[i])) ++i;
  }
  pieces.resize(count);
  return count > 0;
}

// The pixel columns (or rows) that the device span [a, b) touches, as up to three runs with the share
// of each pixel the span covers: a partial first pixel, whole pixels, a partial last pixel. Without
// antialiasing, the pixels whose centres lie inside, wholly covered.
struct CoverageRun {
  double from, to, coverage;
};
int coverageRuns(double a, double b, bool antialias, CoverageRun out[3]) {
  if (!antialias) {
    const double from = std::ceil(a - 0.5), to = std::ceil(b - 0.5);
    if (to <= from) return 0;
    out[0] = {from, to, 1};
    return 1;
  }
  const double fa = std::floor(a), fb = std::floor(b);
  if (fa == fb) {
    out[0] = {fa, fa + 1, b - a};
    return 1;
  }
  int n = 0;
  double start = a;
  if (a > fa) {
    out[n++] = {fa, fa + 1, fa + 1 - a};
    start = fa + 1;
  }
  if (fb > start) out[n++] = {start, fb, 1};
  if (b > fb) out[n++] = {fb, fb + 1, b - fb};
  return n;
}

// The renderer's entry of type Slot in an object's slot, made anew for another GL context than the one
// that made it.
template <class Slot>
std::shared_ptr<Slot> slotOf(std::shared_ptr<void>& slot, const std::shared_ptr<ContextToken>& token) {
  auto entry = std::static_pointer_cast<Slot>(slot);
  if (!entry || entry->context.lock() != token) {
    entry = std::make_shared<Slot>();
    entry->context = token;
    slot = entry;
  }
  return entry;
}

// A picture of a display object's subtree kept between frames (see keptPicture).
struct KeptPictureSlot {
  std::weak_ptr<ContextToken> context;
  TexturePtr texture;
  std::uint64_t key = 0;
  std::uint64_t signature = 0;  // the subtree the picture shows
  std::uint64_t lastSeen = 0;   // the subtree when it was last drawn
  bool seen = false;
  bool steady = false;          // lastSeen is what it was the time before
  std::uint64_t liveMark = 0;   // the session's live drawings when this drawing began
  // A large picture is kept in stages instead (see keptStages).
  PictureStages stages;
  int stagesWidth = 0, stagesHeight = 0;
  bool stagesKept = false;    // the stages show `records` (keepStages ran after they were drawn)
  SubtreeRecords records;     // the subtree the stages show, or are being drawn of
  SubtreeRecords read;        // the subtree as read this frame (a spare buffer between frames)
};

constexpr int kCachePadding = 1;

}  // namespace

// One level of the target stack.
struct TargetLevel {
  OffscreenTarget* target = nullptr;
  int width = 0;
  int height = 0;
  // The window itself: drawn with its rows from the top by clip control, while scissors and copies
  // still count GL's rows from the bottom.
  bool window = false;
  std::vector<IRect> scissors;  // current scissor at the back
  int stencilLevel = 0;
  struct Clip {
    bool stencil = false;
    std::function<void()> redraw;  // draws the stencil shape again, to take it out
  };
  std::vector<Clip> clips;
};

struct BatchKey {
  const Texture* texture = nullptr;
  bool smoothing = false;
  bool repeat = false;
  BlendMode blendMode = BlendMode::NORMAL;
  const CustomProgram* program = nullptr;
  bool operator==(const BatchKey&) const = default;
};

struct RenderSession::Impl {
  RendererState& gl;
  Matrix matrix;
  DrawStyle style;
  RenderStats stats;
  std::vector<TargetLevel> levels;

  // The queued batch.
  BatchKey key;
  TexturePtr batchTexture;
  std::shared_ptr<CustomProgram> batchProgram;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  bool batchHasColorTransform = false;
  // Every draw of the batch covers what is under it wholly (an opaque texture at full alpha in a mode
  // that covers): blending is left off, so a software rasteriser also drops what those pixels hid.
  bool batchOpaque = true;
  // The scissor GL applies now. Clip rectangles are applied lazily: quads that can be cut on the CPU need
  // none, so quads under different clips still share a batch.
  bool glScissorOn = false;
  IRect glScissorRect;

  // Drawing into the stencil: 0 = off, +1 = adding a clip, -1 = taking one out.
  int stencilWrite = 0;
  bool exactGraphics = false;  // rasterise vectors at the full matrix (one-off renders)
  bool antialias = true;
  std::uint64_t liveDrawings = 0;  // noteLiveDrawing calls
  std::vector<unsigned> enabledAttributes;
  // Levels popped earlier, kept with their buffers for the next push.
  std::vector<TargetLevel> spareLevels;
  // The child lists being drawn, nested containers on top of each other (see renderChildren).
  std::vector<std::shared_ptr<const display::DisplayObject>> childStack;
  // drawTriangles' scratch, kept between draws: the corners in target pixels and where each went in the batch.
  std::vector<double> triangleDevice;
  std::vector<std::uint32_t> triangleQueued;

  explicit Impl(RendererState& s) : gl(s) {}

  // Back to a new session's state; the buffers keep their capacity.
  void restart() {
    matrix = Matrix();
    style = DrawStyle();
    stats = RenderStats();
    while (!levels.empty()) popLevel();
    key = BatchKey();
    batchTexture.reset();
    batchProgram.reset();
    vertices.clear();
    indices.clear();
    batchHasColorTransform = false;
    batchOpaque = true;
    glScissorOn = false;
    stencilWrite = 0;
    exactGraphics = false;
    antialias = true;
    liveDrawings = 0;
    enabledAttributes.clear();
    childStack.clear();
  }
  void pushLevel(OffscreenTarget* target, int width, int height) {
    if (spareLevels.empty()) {
      levels.emplace_back();
    } else {
      levels.push_back(std::move(spareLevels.back()));
      spareLevels.pop_back();
    }
    TargetLevel& l = levels.back();
    l.target = target;
    l.width = width;
    l.height = height;
    l.window = false;
    l.stencilLevel = 0;
  }
  void popLevel() {
    TargetLevel& l = levels.back();
    l.scissors.clear();
    l.clips.clear();
    spareLevels.push_back(std::move(l));
    levels.pop_back();
  }

  TargetLevel& level() { return levels.back(); }
  void bindLevel();
  void applyScissor();
  // GL's first row of a rectangle of target rows.
  int glRow(const IRect& r) { return level().window ? level().height - r.y - r.h : r.y; }
  // The current clip rectangle of the target, if any.
  const IRect* clipRect() { return level().scissors.empty() ? nullptr : &level().scissors.back(); }
  // Whether a rectangle in target pixels may touch a pixel of the target inside its clip; a pixel of margin
  // covers the rounding of its corners.
  bool shows(const Rectangle& r) {
    double left = 0, top = 0, right = level().width, bottom = level().height;
    if (const IRect* clip = clipRect()) {
      left = std::max(left, double(clip->x));
      top = std::max(top, double(clip->y));
      right = std::min(right, double(clip->x) + clip->w);
      bottom = std::min(bottom, double(clip->y) + clip->h);
    }
    return !(r.x + r.width <= left - 1 || r.x >= right + 1 || r.y + r.height <= top - 1 || r.y >= bottom + 1);
  }
  // Makes GL apply `want` (none: no scissor), flushing the batch queued under the other state.
  void useScissor(const IRect* want);
  // Sets the GL blend state; returns the shader's blend fix for the mode.
  int applyBlend(BlendMode mode);
  // Copies the part of the target the queued batch covers into the backdrop texture (unit 1) and
  // points the backdrop program (in use) at it. False when the batch covers nothing of the target.
  bool copyBackdrop();
  // Whether the container's mode or fading must apply to what its children make together: it is
  // drawn into a target of its own, which is blended once.
  bool startsGroup(const display::DisplayObject& obj);
  // Whether pieces drawn one by one would show through each other: two of the container's pieces
  // (its own drawing and its children) overlap, or those of a child container drawn into it.
  bool piecesOverlap(const display::DisplayObjectContainer& container);
  // The same for a tile map's tiles, drawn one by one into the map's target.
  bool tilesOverlap(const display::Tilemap& map);
  // Whether two of the pieces from `base` on overlap; takes them off the list.
  bool overlapFrom(std::size_t base);
  std::vector<Rectangle> pieces;  // piecesOverlap's scratch, shared by its nested calls
  void draw();
  void beginBatch(const TexturePtr& texture, const DrawStyle& style);
  // Whether a draw with this style changes no pixel.
  bool invisible(const DrawStyle& s) const;
  // Queues the part [x0, x1] × [y0, y1] (in the quad's own units) of the quad drawQuad describes.
  void queueQuad(const TexturePtr& texture, const Rectangle& src, const Matrix& m, const DrawStyle& s, double x0,
                 double x1, double y0, double y1);
  // The whole texture at the local origin, only where it has something to show.
  void queueWhole(const TexturePtr& texture, const Matrix& m, const DrawStyle& s);
  void pushStencil(std::function<void()> redraw, RenderSession& session);
};

namespace {
void deleteSessionImpl(RenderSession::Impl* impl) { delete impl; }
}  // namespace

RenderSession::RenderSession(RendererState& state, int targetWidth, int targetHeight) {
  // A frame's session reuses the last one's buffers: a steady frame allocates nothing.
  if (state.spareSessions.empty()) {
    impl_ = std::make_unique<Impl>(state);
  } else {
    impl_.reset(state.spareSessions.back().release());
    state.spareSessions.pop_back();
  }
  impl_->pushLevel(nullptr, targetWidth, targetHeight);
}

RenderSession::~RenderSession() {
  flush();
  impl_->useScissor(nullptr);  // what the caller does with the target next is not clipped
  // Off-screen targets left open by a faulty drawer are given back.
  while (impl_->levels.size() > 1) endOffscreen();
  impl_->restart();
  auto& spare = impl_->gl.spareSessions;
  spare.emplace_back(impl_.release(), &deleteSessionImpl);
}

const Matrix& RenderSession::matrix() const { return impl_->matrix; }
const DrawStyle& RenderSession::style() const { return impl_->style; }
int RenderSession::targetWidth() const { return impl_->levels.back().width; }
int RenderSession::targetHeight() const { return impl_->levels.back().height; }
const RenderStats& RenderSession::stats() const { return impl_->stats; }
void RenderSession::setFilterHandler(std::shared_ptr<FilterHandler> handler) { handlerSlot() = std::move(handler); }
std::shared_ptr<FilterHandler> RenderSession::filterHandler() { return handlerSlot(); }

// --- GL state ---

void RenderSession::Impl::bindLevel() {
  TargetLevel& l = level();
  glBindFramebuffer(GL_FRAMEBUFFER, l.target ? l.target->fbo : 0);
  glViewport(0, 0, l.width, l.height);
  // Off-screen targets keep our top row as GL's row 0; the window's row 0 is at its bottom.
  if (gl.clipControl) glClipControl(l.window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  applyScissor();
}

void RenderSession::Impl::applyScissor() {
  TargetLevel& l = level();
  glScissorOn = !l.scissors.empty();
  if (!glScissorOn) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  const IRect& r = l.scissors.back();
  glScissorRect = r;
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, glRow(r), r.w, r.h);
}

void RenderSession::Impl::useScissor(const IRect* want) {
  if (!want && !glScissorOn) return;
  if (want && glScissorOn && want->x == glScissorRect.x && want->y == glScissorRect.y && want->w == glScissorRect.w &&
      want->h == glScissorRect.h)
    return;
  if (!gl.ready()) return;
  if (!indices.empty()) {
    draw();
    batchHasColorTransform = false;
    batchOpaque = true;
  }
  glScissorOn = want != nullptr;
  if (!want) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glScissorRect = *want;
  glEnable(GL_SCISSOR_TEST);
  glScissor(want->x, glRow(*want), want->w, want->h);
}

namespace {
// Modes the shader computes from a copy of what is under the draw; its blend fix for each.
int backdropFix(BlendMode mode) {
  switch (mode) {
    case BlendMode::DIFFERENCE: return 4;
    case BlendMode::OVERLAY: return 5;
    case BlendMode::HARDLIGHT: return 6;
    default: return 0;
  }
}
}  // namespace

bool RenderSession::Impl::copyBackdrop() {
  TargetLevel& l = level();
  float x0 = vertices.front().x, y0 = vertices.front().y, x1 = x0, y1 = y0;
  for (const Vertex& v : vertices) {
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  IRect r{std::max(0, static_cast<int>(std::floor(x0))), std::max(0, static_cast<int>(std::floor(y0))), 0, 0};
  r.w = std::min(l.width, static_cast<int>(std::ceil(x1))) - r.x;
  r.h = std::min(l.height, static_cast<int>(std::ceil(y1))) - r.y;
  if (glScissorOn) r = intersect(r, glScissorRect);
  if (r.w <= 0 || r.h <= 0) return false;
  auto& tex = gl.backdrop;
  if (!tex || tex->width() < r.w || tex->height() < r.h) {
    tex = std::make_shared<Texture>(std::max(r.w, tex ? tex->width() : 0), std::max(r.h, tex ? tex->height() : 0));
    if (!tex->valid()) return false;
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, tex->id());
  // In GL's rows, as the shader's fragment coordinates count them.
  const int row = glRow(r);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.x, row, r.w, r.h);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, batchTexture->id());  // a new backdrop texture was bound on unit 0
  glUniform4f(gl.backdropUniforms.map, static_cast<float>(r.x), static_cast<float>(row), 1.0f / static_cast<float>(tex->width()),
              1.0f / static_cast<float>(tex->height()));
  return true;
}

int RenderSession::Impl::applyBlend(BlendMode mode) {
  int fix = 0;
  glEnable(GL_BLEND);
  switch (mode) {
    case BlendMode::ADD:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case BlendMode::SUBTRACT:
      // Destination minus source; the destination keeps its alpha.
      glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case BlendMode::MULTIPLY:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::SCREEN:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::LIGHTEN:
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case BlendMode::DARKEN:
      // The shader lifts uncovered parts to white, which MIN leaves alone.
      fix = 1;
      glBlendEquationSeparate(GL_MIN, GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case BlendMode::DIFFERENCE:
      // Without the backdrop program: exclusion (s + d - 2sd), as fixed-function blending has no
      // absolute value.
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::ERASE:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::ALPHA:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
      break;
    case BlendMode::INVERT:
      // The shader outputs coverage as colour: d' = (1 - d)·a + d·(1 - a).
      fix = 2;
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      break;
    case BlendMode::OVERLAY:
    case BlendMode::HARDLIGHT:
      // Without the backdrop program: 2·s·d over mid grey (exact where either side is dark).
      fix = 3;
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_DST_COLOR, GL_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::NORMAL:
    case BlendMode::LAYER:
    default:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  return fix;
}

bool RenderSession::Impl::startsGroup(const display::DisplayObject& obj) {
  const bool blends = obj.get_blendMode() != BlendMode::NORMAL;
  if (!blends && obj.get_alpha() >= 1 && obj.get_colorTransform().alphaMultiplier >= 1) return false;
  if (const auto* map = dynamic_cast<const display::Tilemap*>(&obj)) {
    if (map->clipWidth() <= 0 || map->clipHeight() <= 0 || map->get_numTiles() == 0) return false;
    return blends || tilesOverlap(*map);
  }
  const auto* container = dynamic_cast<const display::DisplayObjectContainer*>(&obj);
  if (!container || container->get_numChildren() == 0) return false;
  return blends || piecesOverlap(*container);
}

bool RenderSession::Impl::piecesOverlap(const display::DisplayObjectContainer& container) {
  const std::size_t base = pieces.size();
  Rectangle own;
  bool any = false;
  container.DisplayObject::collectBounds(Matrix(), own, any, true);
  if (any && !own.isEmpty()) pieces.push_back(own);
  for (const auto& child : container.children()) {
    if (!child->get_visible() || child->isUsedAsMask()) continue;
    Rectangle b;
    bool has = false;
    child->collectBounds(child->contentToParent(), b, has, true);
    if (!has || b.isEmpty()) continue;
    pieces.push_back(b);
    if (startsGroup(*child)) continue;  // drawn as one picture of its own
    const auto* inner = dynamic_cast<const display::DisplayObjectContainer*>(child.get());
    const auto* map = dynamic_cast<const display::Tilemap*>(child.get());
    if ((inner && piecesOverlap(*inner)) || (map && tilesOverlap(*map))) {
      pieces.resize(base);
      return true;
    }
  }
  return overlapFrom(base);
}

bool RenderSession::Impl::tilesOverlap(const display::Tilemap& map) {
  const std::size_t base = pieces.size();
  map.collectTileBoxes(pieces);
  return overlapFrom(base);
}

bool RenderSession::Impl::overlapFrom(std::size_t base) {
  const auto first = pieces.begin() + static_cast<std::ptrdiff_t>(base);
  bool overlap = false;
  // Swept from the left: a row of pieces side by side costs one sort, not every pair.
  std::sort(first, pieces.end(), [](const Rectangle& a, const Rectangle& b) { return a.x < b.x; });
  for (auto i = first; i != pieces.end() && !overlap; ++i) {
    for (auto j = i + 1; j != pieces.end() && j->x < i->get_right(); ++j) {
      if (j->y < i->get_bottom() && i->y < j->get_bottom()) {
        overlap = true;
        break;
      }
    }
  }
  pieces.resize(base);
  return overlap;
}

void RenderSession::Impl::draw() {
  // No texture, or a target that could not be made: the draws are dropped.
  if (indices.empty() || !batchTexture || !batchTexture->valid() || !level().target) {
    vertices.clear();
    indices.clear();
    return;
  }
  TargetLevel& l = level();
  const float w = static_cast<float>(std::max(1, l.width)), h = static_cast<float>(std::max(1, l.height));
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

  glBindVertexArray(gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  const std::size_t vbytes = vertices.size() * sizeof(Vertex);
  if (vbytes > gl.vboCapacity) {
    gl.vboCapacity = std::max(vbytes, gl.vboCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.vboCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);
  const std::size_t ibytes = indices.size() * sizeof(std::uint32_t);
  if (ibytes > gl.iboCapacity) {
    gl.iboCapacity = std::max(ibytes, gl.iboCapacity * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.iboCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices.data());

  glActiveTexture(GL_TEXTURE0);
  batchTexture->applySampling(key.smoothing, key.repeat);
  glBindTexture(GL_TEXTURE_2D, batchTexture->id());

  // These modes leave the target's alpha below 1, which a window may not keep for a later mode that reads it.
  if (l.window && (key.blendMode == BlendMode::ERASE || key.blendMode == BlendMode::ALPHA))
    gl.windowNeedsTarget = true;

  VertexAttributes attrs{0, 1, 2, 3, 4};
  bool custom = false;
  if (batchProgram && stencilWrite == 0) {
    ProgramInputs in{projection, batchTexture->id(), batchTexture->width(), batchTexture->height(),
                     batchHasColorTransform};
    if (batchProgram->use(in)) {
      attrs = batchProgram->attributes();
      custom = true;
    }
  }
  // A mode that reads what is under it draws through the backdrop program; a custom program gets the
  // fixed-function approximation.
  int backdrop = custom || stencilWrite != 0 ? 0 : backdropFix(key.blendMode);
  if (backdrop && !gl.backdropReady()) backdrop = 0;
  if (backdrop) {
    glUseProgram(gl.backdropProgram);
    glUniformMatrix4fv(gl.backdropUniforms.projection, 1, GL_FALSE, projection);
    glUniform1i(gl.backdropUniforms.mode, backdrop);
    if (!copyBackdrop()) {
      glUseProgram(gl.program);
      vertices.clear();
      indices.clear();
      return;
    }
  }
  // Fixed-function blending first: whether the mode needs a fix in the shader picks the program.
  int fix = 0;
  if (stencilWrite == 0 && !backdrop) {
    fix = applyBlend(key.blendMode);
    if (batchOpaque && !custom && fix == 0) glDisable(GL_BLEND);
  }
  const bool plain = !custom && !backdrop && stencilWrite == 0 && fix == 0 && !batchHasColorTransform &&
                     gl.plainProgram != 0;
  if (plain) {
    glUseProgram(gl.plainProgram);
    glUniformMatrix4fv(gl.plainProjection, 1, GL_FALSE, projection);
  } else if (!custom && !backdrop) {
    glUseProgram(gl.program);
    glUniformMatrix4fv(gl.uProjection, 1, GL_FALSE, projection);
    glUniform1i(gl.uTexture, 0);
    glUniform1f(gl.uAlphaTest, stencilWrite != 0 ? 0.5f : 0.0f);
  }

  for (unsigned a : enabledAttributes) glDisableVertexAttribArray(a);
  enabledAttributes.clear();
  auto attrib = [&](int loc, int size, std::size_t offset) {
    if (loc < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(loc));
    glVertexAttribPointer(static_cast<GLuint>(loc), size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
    enabledAttributes.push_back(static_cast<unsigned>(loc));
  };
  attrib(attrs.position, 2, offsetof(Vertex, x));
  attrib(attrs.texCoord, 2, offsetof(Vertex, u));
  attrib(attrs.alpha, 1, offsetof(Vertex, alpha));
  attrib(attrs.colorMultiplier, 4, offsetof(Vertex, colorMultiplier));
  attrib(attrs.colorOffset, 4, offsetof(Vertex, colorOffset));

  if (stencilWrite != 0) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    // Each pixel changes once per clip however many shapes cover it.
    const int ref = stencilWrite > 0 ? l.stencilLevel : l.stencilLevel + 1;
    glStencilFunc(GL_EQUAL, ref, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, stencilWrite > 0 ? GL_INCR : GL_DECR);
    glDisable(GL_BLEND);
    glUniform1i(gl.uBlendFix, 0);
  } else {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (l.stencilLevel > 0) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, l.stencilLevel, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    if (backdrop) {
      glDisable(GL_BLEND);
    } else if (!custom && !plain) {
      // A custom program gets the blend state only (the fixes live in our shader).
      glUniform1i(gl.uBlendFix, fix);
    }
  }

  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  if (custom || backdrop || plain) glUseProgram(gl.program);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  vertices.clear();
  indices.clear();
}

void RenderSession::flush() {
  if (!impl_->gl.ready()) {
    impl_->vertices.clear();
    impl_->indices.clear();
    return;
  }
  impl_->draw();
  impl_->batchHasColorTransform = false;
  impl_->batchOpaque = true;
}

void RenderSession::Impl::beginBatch(const TexturePtr& texture, const DrawStyle& s) {
  BatchKey k{texture.get(), s.smoothing, s.repeat, s.blendMode, stencilWrite != 0 ? nullptr : s.program.get()};
  if (stencilWrite != 0) k.blendMode = BlendMode::NORMAL;
  // A mode that reads what is under it sees the draws before it: each draw is a batch of its own.
  if (!(k == key) || vertices.size() >= kMaxBatchVertices || backdropFix(k.blendMode) != 0) {
    if (!indices.empty()) draw();
    batchHasColorTransform = false;
    batchOpaque = true;
    key = k;
  }
  batchTexture = texture;
  batchProgram = stencilWrite != 0 ? nullptr : s.program;
  if (!s.colorTransform.isIdentity()) batchHasColorTransform = true;
  if (batchOpaque)
    batchOpaque = texture && texture->opaque() && !s.program && stencilWrite == 0 && s.alpha >= 1 &&
                  s.colorTransform.alphaMultiplier >= 1 && s.colorTransform.alphaOffset >= 0 &&
                  (s.blendMode == BlendMode::NORMAL || s.blendMode == BlendMode::LAYER);
}

// --- textured drawing ---

TexturePtr RenderSession::textureFor(const display::BitmapData& bd) {
  if (bd.get_width() <= 0 || bd.get_height() <= 0 || !impl_->gl.ready()) return nullptr;
  auto entry = slotOf<BitmapTextureSlot>(bd.rendererSlot(), impl_->gl.token.lock());
  if (!entry->texture || entry->version != bd.get_version() || entry->texture->width() != bd.get_width() ||
      entry->texture->height() != bd.get_height()) {
    // The queued batch may use the old pixels; it goes first.
    if (impl_->batchTexture && impl_->batchTexture == entry->texture) flush();
    if (!entry->texture) entry->texture = std::make_shared<Texture>(0, 0);
    // Only what changed since the version the texture holds, when the picture's record reaches back to it (a
    // texture of another size takes the whole picture); the texture then keeps up, and the record starts again.
    impl_->stats.texelsUploaded +=
        static_cast<std::int64_t>(entry->texture->upload(bd, bd.changedSince(entry->version)));
    entry->version = bd.get_version();
    bd.settleChanges();
    ++impl_->stats.textureUploads;
  }
  return entry->texture->valid() ? entry->texture : nullptr;
}

namespace {

// Cuts [from, to] of a quad's own axis to where it lands inside [lo, hi] of the target, the axis mapped
// by offset + scale × u. False when nothing is left.
bool clipSpan(double scale, double offset, double lo, double hi, double& from, double& to) {
  double a = (lo - offset) / scale, b = (hi - offset) / scale;
  if (a > b) std::swap(a, b);
  from = std::max(from, a);
  to = std::min(to, b);
  return from < to;
}

void fillVertex(Vertex& v, double x, double y, double u, double tv, const DrawStyle& s) {
  const auto& ct = s.colorTransform;
  v.x = static_cast<float>(x);
  v.y = static_cast<float>(y);
  v.u = static_cast<float>(u);
  v.v = static_cast<float>(tv);
  v.alpha = static_cast<float>(s.alpha);
  v.colorMultiplier[0] = static_cast<float>(ct.redMultiplier);
  v.colorMultiplier[1] = static_cast<float>(ct.greenMultiplier);
  v.colorMultiplier[2] = static_cast<float>(ct.blueMultiplier);
  v.colorMultiplier[3] = static_cast<float>(ct.alphaMultiplier);
  v.colorOffset[0] = static_cast<float>(ct.redOffset / 255.0);
  v.colorOffset[1] = static_cast<float>(ct.greenOffset / 255.0);
  v.colorOffset[2] = static_cast<float>(ct.blueOffset / 255.0);
  v.colorOffset[3] = static_cast<float>(ct.alphaOffset / 255.0);
}

}  // namespace

void RenderSession::drawQuad(const TexturePtr& texture, const Rectangle& src, const Matrix& m, const DrawStyle& s) {
  if (!texture || !texture->valid() || src.width <= 0 || src.height <= 0 || !finiteMatrix(m)) return;
  if (impl_->invisible(s)) return;
  impl_->queueQuad(texture, src, m, s, 0, src.width, 0, src.height);
}

bool RenderSession::Impl::invisible(const DrawStyle& s) const {
  if (s.alpha <= 0 && s.colorTransform.alphaOffset <= 0 && stencilWrite == 0) return true;
  // Coverage under half a step of an 8-bit channel blends back to the pixel that is there: an invisible
  // hit area (alpha 0.0001) over a block costs no fill. Other modes and programs may use the alpha as it is.
  return s.alpha < 0.5 / 255 && stencilWrite == 0 && !s.program &&
         (s.blendMode == BlendMode::NORMAL || s.blendMode == BlendMode::LAYER) && s.colorTransform.alphaMultiplier <= 1 &&
         s.colorTransform.alphaOffset <= 0;
}

void RenderSession::Impl::queueQuad(const TexturePtr& texture, const Rectangle& src, const Matrix& m,
                                    const DrawStyle& s, double x0, double x1, double y0, double y1) {
  // The part of the quad drawn, in its own units.
  const IRect* clip = clipRect();
  if (clip && m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) {
    // Cut on the CPU to the clip's whole pixels: GL's scissor would keep the same pixels.
    if (!clipSpan(m.a, m.tx, clip->x, clip->x + clip->w, x0, x1) ||
        !clipSpan(m.d, m.ty, clip->y, clip->y + clip->h, y0, y1))
      return;
    clip = nullptr;
  }
  useScissor(clip);
  beginBatch(texture, s);
  const double tw = texture->width(), th = texture->height();
  const auto base = static_cast<std::uint32_t>(vertices.size());
  const double lx[4] = {x0, x1, x1, x0};
  const double ly[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    Vertex v;
    const geom::Point p = m.transformPoint({lx[i], ly[i]});
    fillVertex(v, p.x, p.y, (src.x + lx[i]) / tw, (src.y + ly[i]) / th, s);
    vertices.push_back(v);
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  ++stats.quads;
  stats.triangles += 2;
}

void RenderSession::Impl::queueWhole(const TexturePtr& texture, const Matrix& m, const DrawStyle& s) {
  const Rectangle whole(0, 0, texture->width(), texture->height());
  // Transparent texels leave the target as it is in these modes, unless a colour offset lifts their alpha.
  const bool skipsEmpty = texture->partsKnown() && stencilWrite == 0 && !s.program &&
                          (s.blendMode == BlendMode::NORMAL || s.blendMode == BlendMode::LAYER) &&
                          s.colorTransform.alphaOffset <= 0;
  if (!skipsEmpty) {
    queueQuad(texture, whole, m, s, 0, whole.width, 0, whole.height);
    return;
  }
  for (const Texture::Part& p : texture->parts())
    queueQuad(texture, whole, m, s, p.x, p.x + p.width, p.y, p.y + p.height);
}

void RenderSession::drawBitmap(const display::BitmapData& bd, const Matrix& m, const DrawStyle& s) {
  auto tex = textureFor(bd);
  if (!tex || !finiteMatrix(m) || impl_->invisible(s)) return;
  impl_->queueWhole(tex, m, s);
}

void RenderSession::drawTriangles(const TexturePtr& texture, const std::vector<float>& xy, const std::vector<float>& uvs,
                                  const std::vector<int>& idx, const Matrix& m, const DrawStyle& s) {
  if (!texture || !texture->valid() || !finiteMatrix(m)) return;
  const std::size_t n = std::min(xy.size() / 2, uvs.size() / 2);
  if (n < 3) return;
  const IRect* clip = impl_->clipRect();
  impl_->useScissor(clip);
  impl_->beginBatch(texture, s);
  // Triangles wholly outside the target (and its clip) touch no pixel: a large graph on a small view
  // queues only what shows. A pixel of margin keeps the float rounding of the corners on the safe side.
  double left = 0, top = 0, right = targetWidth(), bottom = targetHeight();
  if (clip) {
    left = std::max(left, double(clip->x));
    top = std::max(top, double(clip->y));
    right = std::min(right, double(clip->x) + clip->w);
    bottom = std::min(bottom, double(clip->y) + clip->h);
  }
  left -= 1;
  top -= 1;
  right += 1;
  bottom += 1;
  auto& device = impl_->triangleDevice;
  device.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const geom::Point p = m.transformPoint({xy[2 * i], xy[2 * i + 1]});
    device[2 * i] = p.x;
    device[2 * i + 1] = p.y;
  }
  // Each vertex is queued once, when the first triangle that shows uses it.
  constexpr std::uint32_t kUnqueued = ~std::uint32_t{0};
  auto& queuedAt = impl_->triangleQueued;
  queuedAt.assign(n, kUnqueued);
  auto shows = [&device, left, top, right, bottom](std::size_t a, std::size_t b, std::size_t c) {
    const double xa = device[2 * a], xb = device[2 * b], xc = device[2 * c];
    const double ya = device[2 * a + 1], yb = device[2 * b + 1], yc = device[2 * c + 1];
    return std::max({xa, xb, xc}) > left && std::min({xa, xb, xc}) < right && std::max({ya, yb, yc}) > top &&
           std::min({ya, yb, yc}) < bottom;
  };
  auto queue = [&](std::size_t k) {
    if (queuedAt[k] == kUnqueued) {
      queuedAt[k] = static_cast<std::uint32_t>(impl_->vertices.size());
      Vertex v;
      fillVertex(v, device[2 * k], device[2 * k + 1], uvs[2 * k], uvs[2 * k + 1], s);
      impl_->vertices.push_back(v);
    }
    impl_->indices.push_back(queuedAt[k]);
  };
  int count = 0;
  if (idx.empty()) {
    for (std::size_t i = 0; i + 2 < n; i += 3) {
      if (!shows(i, i + 1, i + 2)) continue;
      for (std::size_t k = 0; k < 3; ++k) queue(i + k);
      ++count;
    }
  } else {
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
      const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
      const int limit = static_cast<int>(n);
      if (a < 0 || b < 0 || c < 0 || a >= limit || b >= limit || c >= limit) continue;
      if (!shows(a, b, c)) continue;
      for (int k : {a, b, c}) queue(static_cast<std::size_t>(k));
      ++count;
    }
  }
  impl_->stats.triangles += count;
  impl_->stats.quads += count / 2;
}

void RenderSession::fillRect(const Rectangle& rect, std::uint32_t argb, const Matrix& m, const DrawStyle& s) {
  if (!impl_->gl.white || rect.width <= 0 || rect.height <= 0) return;
  // The colour goes in as a colour transform of white: style(colour).
  DrawStyle fill = s;
  auto& ct = fill.colorTransform;
  const double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  const double a = ((argb >> 24) & 0xFF) / 255.0;
  ct.redOffset += ct.redMultiplier * r * 255.0;
  ct.greenOffset += ct.greenMultiplier * g * 255.0;
  ct.blueOffset += ct.blueMultiplier * b * 255.0;
  ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 0;
  ct.alphaMultiplier *= a;
  fill.smoothing = false;
  fill.repeat = false;
  Matrix local(rect.width, 0, 0, rect.height, rect.x, rect.y);
  drawQuad(impl_->gl.white, {0, 0, 1, 1}, local * m, fill);
}

// --- clipping ---

void RenderSession::Impl::pushStencil(std::function<void()> redraw, RenderSession& session) {
  session.flush();
  TargetLevel& l = level();
  if (l.stencilLevel >= 255) {
    TRACE("too many nested masks; the innermost is ignored");
    l.clips.push_back({false, nullptr});
    return;
  }
  if (l.window) {
    // The window has no stencil: this frame is drawn again through a target, and so are the next.
    gl.windowNeedsTarget = true;
    l.clips.push_back({false, nullptr});
    return;
  }
  if (l.target && !l.target->stencil) {
    if (!gl.attachStencil(*l.target)) {
      l.clips.push_back({false, nullptr});
      return;
    }
    glDisable(GL_SCISSOR_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    applyScissor();
  }
  const int saved = stencilWrite;
  stencilWrite = 1;
  redraw();
  session.flush();
  stencilWrite = saved;
  ++l.stencilLevel;
  l.clips.push_back({true, std::move(redraw)});
}

void RenderSession::pushClipRect(const Rectangle& rect, const Matrix& m) {
  if (!finiteMatrix(m)) {
    // A clip nowhere: nothing inside shows.
    impl_->level().scissors.push_back(IRect{});
    impl_->level().clips.push_back({false, nullptr});
    return;
  }
  if (axisAligned(m)) {
    // Applied lazily, by the primitives drawn under it.
    TargetLevel& l = impl_->level();
    const Rectangle r = m.transformRect(rect);
    const int x0 = static_cast<int>(std::lround(std::clamp(r.x, -1e7, 1e7)));
    const int y0 = static_cast<int>(std::lround(std::clamp(r.y, -1e7, 1e7)));
    const int x1 = static_cast<int>(std::lround(std::clamp(r.x + std::max(0.0, r.width), -1e7, 1e7)));
    const int y1 = static_cast<int>(std::lround(std::clamp(r.y + std::max(0.0, r.height), -1e7, 1e7)));
    IRect ir{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!l.scissors.empty()) ir = intersect(ir, l.scissors.back());
    l.scissors.push_back(ir);
    l.clips.push_back({false, nullptr});
    return;
  }
  const Rectangle r = rect;
  const Matrix mm = m;
  impl_->pushStencil([this, r, mm] { fillRect(r, 0xFFFFFFFF, mm, DrawStyle{}); }, *this);
}

void RenderSession::popClipRect() {
  TargetLevel& l = impl_->level();
  if (l.clips.empty()) return;
  if (!l.clips.back().stencil) {
    l.clips.pop_back();
    if (!l.scissors.empty()) l.scissors.pop_back();
    return;
  }
  flush();
  auto clip = std::move(l.clips.back());
  l.clips.pop_back();
  if (!clip.redraw) return;
  const int saved = impl_->stencilWrite;
  impl_->stencilWrite = -1;
  --l.stencilLevel;
  clip.redraw();
  flush();
  impl_->stencilWrite = saved;
}

void RenderSession::pushMask(const display::DisplayObject& mask, const Matrix& maskToTarget) {
  Rectangle r;
  if (plainRectangle(mask, r) && axisAligned(maskToTarget)) {
    pushClipRect(r, maskToTarget);
    return;
  }
  const display::DisplayObject* target = &mask;
  const Matrix m = maskToTarget;
  impl_->pushStencil([this, target, m] { renderContent(*target, m); }, *this);
}

void RenderSession::popMask() { popClipRect(); }

// --- off-screen targets ---

void RenderSession::beginOffscreen(int width, int height) {
  flush();
  const int maxSide = std::max(1, impl_->gl.maxTextureSize);
  width = std::clamp(width, 1, maxSide);
  height = std::clamp(height, 1, maxSide);
  impl_->pushLevel(impl_->gl.ready() ? impl_->gl.acquireTarget(width, height) : nullptr, width, height);
  ++impl_->stats.offscreenTargets;
  impl_->stats.offscreenPixels += std::int64_t(width) * height;
  if (!impl_->levels.back().target) return;
  impl_->bindLevel();
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool RenderSession::beginOffscreenInto(const TexturePtr& texture, int x, int y, int width, int height) {
  if (!impl_->gl.ready()) return false;
  OffscreenTarget* target = impl_->gl.targetOf(texture);
  if (!target || !texture->valid()) return false;
  flush();
  target->inUse = true;
  impl_->pushLevel(target, target->width, target->height);
  ++impl_->stats.offscreenTargets;
  // The area is the target's outermost clip: the clear honours it, and so does everything drawn.
  const IRect area = intersect({x, y, std::max(0, width), std::max(0, height)}, {0, 0, target->width, target->height});
  impl_->stats.offscreenPixels += std::int64_t(area.w) * area.h;
  impl_->level().scissors.push_back(area);
  impl_->bindLevel();
  glClearColor(0, 0, 0, 0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

TexturePtr RenderSession::endOffscreen() {
  if (impl_->levels.size() <= 1) {
    TRACE("endOffscreen without beginOffscreen");
    return nullptr;
  }
  flush();
  OffscreenTarget* target = impl_->level().target;
  impl_->popLevel();
  if (impl_->gl.ready()) impl_->bindLevel();
  if (!target) return nullptr;
  TexturePtr tex = target->texture;
  impl_->gl.releaseTarget(target);
  return tex;
}

// --- display objects ---

void RenderSession::renderChild(const display::DisplayObject& obj) {
  if (!obj.get_visible() || obj.isUsedAsMask()) {
    obj.clearRenderDirty();  // showing it again (or unmasking) marks it anew
    return;
  }
  const Matrix world = obj.contentToParent() * impl_->matrix;
  DrawStyle s = impl_->style.combined(obj.get_colorTransform(), obj.get_alpha(), obj.get_blendMode());
  s.program = nullptr;
  s.smoothing = false;
  s.repeat = false;
  if (s.alpha <= 0 && s.colorTransform.alphaOffset <= 0 && impl_->stencilWrite == 0) {
    obj.clearRenderDirty();
    return;  // fully transparent: nothing shows
  }
  if (!finiteMatrix(world)) return;

  const Matrix savedMatrix = impl_->matrix;
  const DrawStyle savedStyle = impl_->style;
  const auto& mask = obj.get_mask();
  bool masked = false;
  if (mask && impl_->stencilWrite == 0) {
    // The mask stands where it is shown; relative to the masked object when the two share a stage.
    Matrix maskToTarget = mask->worldMatrix();
    maskToTarget.concat(obj.worldInverse());
    maskToTarget.concat(world);
    pushMask(*mask, maskToTarget);
    masked = true;
  }
  impl_->matrix = world;
  impl_->style = s;
  const auto handler = handlerSlot();
  if (!obj.get_filters().empty() && handler && impl_->stencilWrite == 0) {
    handler->drawFiltered(*this, obj);
    obj.clearRenderDirty();
  } else if (obj.get_cacheAsBitmap() && impl_->stencilWrite == 0) {
    drawCached(obj);
  } else if (impl_->stencilWrite == 0 && impl_->startsGroup(obj)) {
    drawGroup(obj);
  } else {
    renderContent(obj, world, s);
  }
  impl_->matrix = savedMatrix;
  impl_->style = savedStyle;
  if (masked) popMask();
}

void RenderSession::renderChildren(const std::vector<std::shared_ptr<display::DisplayObject>>& children) {
  // The list as it is now, held on the session's stack: a child's drawing is not disturbed by a
  // list that changes meanwhile, and a child removed meanwhile lives until it is drawn.
  auto& stack = impl_->childStack;
  const std::size_t base = stack.size();
  stack.insert(stack.end(), children.begin(), children.end());
  const std::size_t end = stack.size();
  for (std::size_t i = base; i < end; ++i) {
    renderChild(*stack[i]);  // the entry keeps the child alive even when the stack grows meanwhile
  }
  stack.resize(base);
}

void RenderSession::renderContent(const display::DisplayObject& obj, const Matrix& contentToTarget,
                                  const DrawStyle& s) {
  if (!finiteMatrix(contentToTarget)) return;
  const Matrix savedMatrix = impl_->matrix;
  const DrawStyle savedStyle = impl_->style;
  impl_->matrix = contentToTarget;
  impl_->style = s;
  const auto& scroll = obj.get_scrollRect();
  if (scroll) pushClipRect(*scroll, contentToTarget);
  if (const auto& bg = obj.get_opaqueBackground()) {
    Rectangle bounds;
    bool any = false;
    obj.collectBounds(Matrix(), bounds, any, true);
    if (any) fillRect(bounds, 0xFF000000u | *bg, contentToTarget, s);
  }
  // A tile map draws nothing outside its own rectangle: one wholly off the target (or its clip) is passed
  // over without walking its tiles, as the blocks of a large graph beside the view are.
  const auto* map = dynamic_cast<const display::Tilemap*>(&obj);
  if (!map || impl_->shows(contentToTarget.transformRect(Rectangle(0, 0, map->clipWidth(), map->clipHeight()))))
    obj.render(*this);
  obj.clearRenderDirty();
  if (scroll) popClipRect();
  impl_->matrix = savedMatrix;
  impl_->style = savedStyle;
}

PictureKey& PictureKey::mixNumber(double v) { return mix(std::bit_cast<std::uint64_t>(v)); }

TexturePtr RenderSession::keptPicture(const display::DisplayObject& obj, std::uint64_t key) {
  auto entry = slotOf<KeptPictureSlot>(obj.renderCache(), impl_->gl.token.lock());
  // The session's way of drawing belongs to the key too.
  key = PictureKey().mix(key).mix(impl_->exactGraphics ? 1 : 2).mix(impl_->antialias ? 1 : 2).value();
  const std::uint64_t signature = contentSignature(obj);
  entry->steady = entry->seen && entry->lastSeen == signature;
  entry->lastSeen = signature;
  entry->seen = true;
  entry->liveMark = impl_->liveDrawings;
  if (entry->texture && entry->signature == signature && entry->key == key) {
    ++impl_->stats.picturesReused;
    return entry->texture;
  }
  // Out of date: its texture goes now, so that the pool may give its target to the new drawing.
  entry->texture.reset();
  entry->key = key;
  // Drawn whole from now on: stages of a larger picture it was go too.
  entry->stages.textures.clear();
  entry->stagesKept = false;
  return nullptr;
}

namespace {
// A picture drawn again where more than this share of it changed is drawn again whole.
constexpr double kMostOfAPicture = 0.5;
// Pixels around a change that its drawing may still touch: antialiased edges, linear sampling, the padding
// of cached pictures.
constexpr double kChangeReach = 2;
}  // namespace

PictureStages* RenderSession::keptStages(const display::DisplayObject& obj, std::uint64_t key,
                                         const Matrix& contentToPicture, int width, int height) {
  auto token = impl_->gl.token.lock();
  if (!token || !impl_->gl.ready()) return nullptr;
  auto entry = slotOf<KeptPictureSlot>(obj.renderCache(), token);
  key = PictureKey().mix(key).mix(impl_->exactGraphics ? 1 : 2).mix(impl_->antialias ? 1 : 2).value();
  entry->texture.reset();  // a picture it was kept as whole
  entry->liveMark = impl_->liveDrawings;
  PictureStages& st = entry->stages;
  const auto upToDate = [&] {
    ++impl_->stats.picturesReused;
    st.x = st.y = st.width = st.height = 0;
    return &st;
  };
  const bool sameStages = entry->stagesKept && !st.textures.empty() && st.textures.back() &&
                          st.textures.back()->valid() && entry->key == key && entry->stagesWidth == width &&
                          entry->stagesHeight == height;
  entry->read.read(obj);
  if (sameStages && entry->read.signature() == entry->records.signature()) return upToDate();
  entry->read.measure(obj, contentToPicture);
  Rectangle changed;
  bool part = sameStages && entry->read.changedArea(entry->records, changed) && std::isfinite(changed.x) &&
              std::isfinite(changed.y) && std::isfinite(changed.width) && std::isfinite(changed.height);
  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (part) {
    if (changed.width <= 0 || changed.height <= 0) {
      // What changed draws nothing; the records follow the tree.
      std::swap(entry->records, entry->read);
      return upToDate();
    }
    x0 = int(std::clamp(std::floor(changed.x - kChangeReach), 0.0, double(width)));
    y0 = int(std::clamp(std::floor(changed.y - kChangeReach), 0.0, double(height)));
    x1 = int(std::clamp(std::ceil(changed.get_right() + kChangeReach), 0.0, double(width)));
    y1 = int(std::clamp(std::ceil(changed.get_bottom() + kChangeReach), 0.0, double(height)));
    if (x1 <= x0 || y1 <= y0) {
      std::swap(entry->records, entry->read);  // all of it outside the picture
      return upToDate();
    }
    part = double(x1 - x0) * (y1 - y0) <= kMostOfAPicture * double(width) * height;
    if (!part) x0 = y0 = 0, x1 = width, y1 = height;
  }
  std::swap(entry->records, entry->read);
  entry->stagesKept = false;  // until keepStages: a drawing that stops half-way leaves them unknown
  entry->key = key;
  if (entry->stagesWidth != width || entry->stagesHeight != height) st.textures.clear();
  entry->stagesWidth = width;
  entry->stagesHeight = height;
  st.x = x0;
  st.y = y0;
  st.width = x1 - x0;
  st.height = y1 - y0;
  if (part) ++impl_->stats.partialRedraws;
  return &st;
}

void RenderSession::keepStages(const display::DisplayObject& obj, bool drawn) {
  auto entry = std::static_pointer_cast<KeptPictureSlot>(obj.renderCache());
  if (!entry || entry->context.lock() != impl_->gl.token.lock()) return;
  if (!drawn || entry->liveMark != impl_->liveDrawings) {
    // Drawn through a shader (or not at all): drawn anew next time, as a picture that is not kept is.
    entry->stages.textures.clear();
    entry->records.clear();
    entry->stagesKept = false;
    return;
  }
  for (const auto& t : entry->stages.textures) {
    if (OffscreenTarget* target = impl_->gl.targetOf(t)) target->held = true;
  }
  entry->stagesKept = true;
}

void RenderSession::keepPicture(const display::DisplayObject& obj, std::uint64_t key, const TexturePtr& picture,
                                bool steadyOnly) {
  auto entry = std::static_pointer_cast<KeptPictureSlot>(obj.renderCache());
  if (!entry || !picture || entry->liveMark != impl_->liveDrawings || (steadyOnly && !entry->steady)) return;
  key = PictureKey().mix(key).mix(impl_->exactGraphics ? 1 : 2).mix(impl_->antialias ? 1 : 2).value();
  if (entry->key != key) return;  // keptPicture was asked about another picture
  entry->texture = picture;
  entry->signature = entry->lastSeen;
}

void RenderSession::noteLiveDrawing() { ++impl_->liveDrawings; }

void RenderSession::drawCached(const display::DisplayObject& obj) {
  const Matrix world = impl_->matrix;
  const DrawStyle s = impl_->style;
  Rectangle bounds;
  bool any = false;
  obj.collectBounds(Matrix(), bounds, any, true);
  if (!any || bounds.width <= 0 || bounds.height <= 0) {
    obj.clearRenderDirty();
    return;
  }
  const double sx = std::hypot(world.a, world.b), sy = std::hypot(world.c, world.d);
  if (!(sx > 0) || !(sy > 0)) return;
  // The scale to a billionth: a turning object keeps its picture.
  const std::uint64_t key = PictureKey()
                                .mixNumber(bounds.x)
                                .mixNumber(bounds.y)
                                .mixNumber(bounds.width)
                                .mixNumber(bounds.height)
                                .mixNumber(std::round(sx * 1e9))
                                .mixNumber(std::round(sy * 1e9))
                                .value();
  TexturePtr picture = keptPicture(obj, key);
  if (!picture) {
    const int w = static_cast<int>(std::ceil(bounds.width * sx)) + 2 * kCachePadding;
    const int h = static_cast<int>(std::ceil(bounds.height * sy)) + 2 * kCachePadding;
    if (w > impl_->gl.maxTextureSize || h > impl_->gl.maxTextureSize) {
      // Too large to cache: drawn directly.
      renderContent(obj, world, s);
      return;
    }
    beginOffscreen(w, h);
    Matrix inner(1, 0, 0, 1, -bounds.x, -bounds.y);
    inner.concat(Matrix(sx, 0, 0, sy, kCachePadding, kCachePadding));
    renderContent(obj, inner, DrawStyle{});
    picture = endOffscreen();
    if (!picture) return;
    keepPicture(obj, key, picture, false);
  }
  Matrix place(1, 0, 0, 1, -kCachePadding, -kCachePadding);
  place.concat(Matrix(1 / sx, 0, 0, 1 / sy, bounds.x, bounds.y));
  place.concat(world);
  DrawStyle q = s;
  q.smoothing = !(axisAligned(world) && std::abs(std::abs(world.a) - sx) < 1e-9);
  drawQuad(picture, {0, 0, double(picture->width()), double(picture->height())}, place, q);
}

namespace {
// Filters draw beyond the bounds of what they filter, by margins only the filter code knows.
bool subtreeHasFilters(const display::DisplayObject& obj) {
  if (!obj.get_filters().empty()) return true;
  const auto* container = dynamic_cast<const display::DisplayObjectContainer*>(&obj);
  if (!container) return false;
  return std::any_of(container->children().begin(), container->children().end(),
                     [](const auto& child) { return child->get_visible() && subtreeHasFilters(*child); });
}
}  // namespace

void RenderSession::drawGroup(const display::DisplayObject& obj) {
  const Matrix world = impl_->matrix;
  const DrawStyle s = impl_->style;
  Rectangle bounds;
  bool any = false;
  obj.collectBounds(world, bounds, any, true);
  // The whole pixels it may change, with one of margin for antialiased edges, inside the clip.
  IRect area{0, 0, targetWidth(), targetHeight()};
  if (const IRect* clip = impl_->clipRect()) area = intersect(area, *clip);
  if (subtreeHasFilters(obj)) {
    // What the filters add may reach anywhere in the area.
  } else if (any && std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
             std::isfinite(bounds.height)) {
    const double x0 = std::max<double>(area.x, std::floor(bounds.x) - 1);
    const double y0 = std::max<double>(area.y, std::floor(bounds.y) - 1);
    const double x1 = std::min<double>(area.x + area.w, std::ceil(bounds.get_right()) + 1);
    const double y1 = std::min<double>(area.y + area.h, std::ceil(bounds.get_bottom()) + 1);
    area = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max(0.0, x1 - x0)),
            static_cast<int>(std::max(0.0, y1 - y0))};
  } else {
    area.w = 0;
  }
  if (area.w <= 0 || area.h <= 0) {
    obj.clearRenderDirty();
    return;
  }
  beginOffscreen(area.w, area.h);
  Matrix inner = world;
  inner.translate(-area.x, -area.y);
  renderContent(obj, inner, DrawStyle{});
  const TexturePtr group = endOffscreen();
  if (!group) return;
  DrawStyle q = s;
  q.smoothing = false;
  q.repeat = false;
  q.program = nullptr;
  drawQuad(group, {0, 0, double(area.w), double(area.h)}, Matrix(1, 0, 0, 1, area.x, area.y), q);
}

void RenderSession::drawSolidRects(const std::vector<SolidRect>& rects) {
  const Matrix& world = impl_->matrix;
  // Whole-pixel runs of each rectangle with the share of the pixels they cover, as a rasteriser would
  // blend the edges; kept within a pixel of the target, however large the rectangle.
  const Rectangle target(-1, -1, targetWidth() + 2, targetHeight() + 2);
  for (const SolidRect& r : rects) {
    const Rectangle device = world.transformRect(r.rect).intersection(target);
    if (device.isEmpty()) continue;
    CoverageRun xs[3], ys[3];
    const int nx = coverageRuns(device.x, device.get_right(), impl_->antialias, xs);
    const int ny = coverageRuns(device.y, device.get_bottom(), impl_->antialias, ys);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        DrawStyle s = impl_->style;
        s.alpha *= r.alpha * xs[i].coverage * ys[j].coverage;
        fillRect({xs[i].from, ys[j].from, xs[i].to - xs[i].from, ys[j].to - ys[j].from}, 0xFF000000u | r.color,
                 Matrix(), s);
      }
  }
}

void RenderSession::drawGraphics(const display::Graphics& g) {
  if (g.isEmpty() || !impl_->gl.ready()) return;
  const Matrix world = impl_->matrix;
  if (!finiteMatrix(world)) return;

  auto entry = slotOf<GraphicsSlot>(g.rendererSlot(), impl_->gl.token.lock());
  if (entry->plannedVersion != g.get_version()) {
    entry->plannedVersion = g.get_version();
    entry->solid = GraphicsRasterizer::solidRectangles(g, entry->rects);
    entry->textured = !entry->solid && planTexturedPieces(g, entry->pieces);
    if (!entry->textured) entry->pieces = {};
  }
  if (entry->solid && axisAligned(world)) {
    // Plain fills go to the GPU as quads: no picture to rasterise, upload or keep.
    if (entry->texture) {
      if (impl_->batchTexture == entry->texture) flush();
      entry->texture.reset();
      entry->version = ~std::uint64_t{0};  // rasterised again if it is ever drawn turned
    }
    drawSolidRects(entry->rects);
    return;
  }
  // A drawing that changed since it was last drawn, and may well change again, goes to the GPU as it
  // is: making and uploading its picture costs more than the triangles. Once it holds still, its
  // picture is made and kept. Triangles drawn alone over the target compose as the picture would
  // when the picture lands pixel for pixel; a colour transform, alpha or blend mode applies to the
  // picture as a whole, so those keep the picture.
  const std::uint64_t seen = entry->seenVersion;
  entry->seenVersion = g.get_version();
  const DrawStyle& style = impl_->style;
  if (entry->textured && seen != g.get_version() && wholePixelMove(world) && style.alpha == 1 &&
      style.colorTransform.isIdentity() && style.blendMode == BlendMode::NORMAL && !style.program &&
      impl_->stencilWrite == 0) {
    for (const TexturedPiece& piece : entry->pieces) {
      const auto& fill = std::get<display::gfx::BeginBitmapFill>(g.get_commands()[piece.fill]);
      TexturePtr texture = textureFor(*fill.bitmap);
      if (!texture) continue;
      DrawStyle s = style;
      s.smoothing = false;
      s.repeat = fill.repeat;
      drawTriangles(texture, piece.xy, piece.uv, piece.indices, world, s);
    }
    return;
  }

  Matrix raster;
  Matrix place;  // device pixels of the picture → target
  std::optional<Rectangle> clip;
  if (impl_->exactGraphics) {
    // One-off render: rasterise at the full matrix, the whole-pixel part of the move left to the quad.
    const double ix = std::floor(world.tx), iy = std::floor(world.ty);
    raster = Matrix(world.a, world.b, world.c, world.d, world.tx - ix, world.ty - iy);
    place = Matrix(1, 0, 0, 1, ix, iy);
    clip = Rectangle(-ix, -iy, targetWidth(), targetHeight());
  } else {
    const double sx = quantizeScale(std::hypot(world.a, world.b));
    const double sy = quantizeScale(std::hypot(world.c, world.d));
    if (sx <= 0 || sy <= 0) return;
    raster = Matrix(sx, 0, 0, sy, 0, 0);
    place = Matrix(1 / sx, 0, 0, 1 / sy, 0, 0);
    place.concat(world);
    // A picture never grows past what the target can show: one larger than the target keeps the
    // visible part and a margin (an eighth of the target each way), and is made again only once
    // the visible part leaves it.
    Rectangle bounds;
    const int tw = targetWidth(), th = targetHeight();
    if (g.getBounds(bounds) && (bounds.width * sx > tw || bounds.height * sy > th) &&
        std::abs(place.determinant()) > 1e-12) {
      const Rectangle visible = place.inverted().transformRect(Rectangle(0, 0, tw, th));
      if (entry->version == g.get_version() && entry->raster == raster && entry->clip &&
          entry->clip->containsRect(visible)) {
        clip = entry->clip;
      } else {
        clip = visible;
        clip->inflate(std::ceil(tw / 8.0), std::ceil(th / 8.0));
      }
    }
  }

  const bool valid = entry->version == g.get_version() && entry->raster == raster &&
                     entry->antialias == impl_->antialias && entry->clip == clip;
  if (!valid) {
    RasterizeOptions options;
    options.antialias = impl_->antialias;
    options.premultiplied = true;
    options.clip = clip;
    RasterizedGraphics result = GraphicsRasterizer::rasterize(g, raster, options);
    ++impl_->stats.graphicsRasterized;
    entry->version = g.get_version();
    entry->raster = raster;
    entry->antialias = impl_->antialias;
    entry->clip = clip;
    entry->empty = !result.bitmap || result.bitmap->get_width() <= 0 || result.bitmap->get_height() <= 0;
    if (!entry->empty) {
      if (impl_->batchTexture && impl_->batchTexture == entry->texture) flush();
      if (!entry->texture) entry->texture = std::make_shared<Texture>(0, 0);
      entry->texture->upload(*result.bitmap, true);
      ++impl_->stats.textureUploads;
      entry->offsetX = result.offsetX;
      entry->offsetY = result.offsetY;
    }
  }
  if (entry->empty || !entry->texture || !entry->texture->valid()) return;
  Matrix quad(1, 0, 0, 1, entry->offsetX, entry->offsetY);
  quad.concat(place);
  DrawStyle s = impl_->style;
  // Whole-pixel placements sample texels as they are, so exact colours stay exact.
  s.smoothing = !wholePixelMove(quad);
  s.repeat = false;
  if (!finiteMatrix(quad) || impl_->invisible(s)) return;
  impl_->queueWhole(entry->texture, quad, s);
}

// --- whole frames (used by Renderer) ---

void renderFrame(RendererState& gl, const FrameRequest& req, const std::function<void(unsigned fbo)>& after) {
  if (!gl.ready() || !req.root) return;
  if (gl.busy) {
    TRACE("ERROR - drawing requested while a frame is being drawn; skipped");
    return;
  }
  // Cleared however the drawing ends (a drawer may throw).
  struct Busy {
    RendererState& gl;
    explicit Busy(RendererState& s) : gl(s) { gl.busy = true; }
    ~Busy() { gl.busy = false; }
  } busy(gl);
  if (auto token = gl.token.lock()) token->collect();
  // One pass: into the window when `window` is set, else into a pooled target.
  auto drawFrame = [&](bool window) {
    RenderSession session(gl, req.width, req.height);
    auto& impl = *session.impl_;
    impl.exactGraphics = req.exactGraphics;
    impl.antialias = req.antialias;
    OffscreenTarget* base = window ? &gl.window : gl.acquireTarget(req.width, req.height);
    if (!base) return;
    if (window) {
      gl.window.width = req.width;
      gl.window.height = req.height;
    }
    struct Release {
      RendererState& gl;
      OffscreenTarget* target;
      ~Release() { gl.releaseTarget(target); }
    } release{gl, base};
    impl.levels.back().target = base;
    impl.levels.back().window = window;
    impl.bindLevel();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const std::uint32_t bg = req.background;
    const float a = ((bg >> 24) & 0xFF) / 255.0f;
    glClearColor(((bg >> 16) & 0xFF) / 255.0f * a, ((bg >> 8) & 0xFF) / 255.0f * a, (bg & 0xFF) / 255.0f * a, a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(gl.program);

    if (req.underlay) {
      DrawStyle copy;
      session.drawBitmap(*req.underlay, Matrix(), copy);
      session.flush();
    }
    if (req.clip) session.pushClipRect(*req.clip, Matrix());
    if (req.rootAsChild) {
      impl.matrix = req.matrix;
      session.renderChild(*req.root);
    } else {
      DrawStyle s;
      s.colorTransform = req.colorTransform;
      s.blendMode = req.blendMode;
      const auto* container = dynamic_cast<const display::DisplayObjectContainer*>(req.root);
      if (s.blendMode != BlendMode::NORMAL && container && container->get_numChildren() > 0) {
        // A container drawn with a mode blends once, as a whole.
        impl.matrix = req.matrix;
        impl.style = s;
        session.drawGroup(*req.root);
      } else {
        session.renderContent(*req.root, req.matrix, s);
      }
    }
    if (req.clip) session.popClipRect();
    session.flush();
    while (impl.levels.size() > 1) session.endOffscreen();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    if (gl.clipControl) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glBindFramebuffer(GL_FRAMEBUFFER, base->fbo);
    if (after && !window) after(base->fbo);
    gl.lastStats = impl.stats;
  };
  const bool window = req.toWindow && gl.drawsIntoWindow();
  drawFrame(window);
  if (window && gl.windowNeedsTarget) {
    TRACE("the window is drawn through an off-screen target from now on: a mask or mode needs what it lacks");
    drawFrame(false);
  }
  gl.trimTargets();
}

}  // namespace platform::render
