/*
 * Draws a tree of tiles as textured quads cut to the map's rectangle, and reports the boxes those
 * tiles cover. Each render call builds a short-lived drawer that walks the containers depth first,
 * passing down a Level with the accumulated transform, tileset, colour and shader state, and
 * queues quads on the session. Both walks pass over whole blocks of tiles through offMap. The
 * drawer copies the session's matrix and style as it is built, so the session must already be set
 * up for this map.
 */
#include "platform/display/Tilemap.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/RenderSession.hpp"
#include "platform/render/ShaderProgram.hpp"

namespace platform::display {

namespace {

// Every picture of the block lies off the map's `w` × `h` rectangle, with a pixel to spare for rounding:
// none of them would draw.
bool offMap(const TileContainer::BlockBounds& b, const geom::Matrix& m, double w, double h) {
  // Such a block may draw outside its box, or have no box at all, so this test must come before
  // the one for empty.
  if (!b.skippable) return false;
  if (b.empty) return true;
  if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
      !std::isfinite(m.tx) || !std::isfinite(m.ty))
    return false;
  // All four corners are mapped, since a turn or mirror can make any of them the outermost one.
  const double xs[4] = {b.left, b.right, b.left, b.right};
  const double ys[4] = {b.top, b.top, b.bottom, b.bottom};
  double left = 0, right = 0, top = 0, bottom = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = m.a * xs[k] + m.c * ys[k] + m.tx;
    const double y = m.b * xs[k] + m.d * ys[k] + m.ty;
    left = k ? std::min(left, x) : x;
    right = k ? std::max(right, x) : x;
    top = k ? std::min(top, y) : y;
    bottom = k ? std::max(bottom, y) : y;
  }
  constexpr double kSpare = 1;
  return right < -kSpare || bottom < -kSpare || left > w + kSpare || top > h + kSpare;
}

// One frame's walk over a tilemap's tree. Per tile it computes the tile's transform into the map's
// space, cuts the picture to the map's rectangle (or, for a turned tile across the edge, clips by the
// session), and queues one quad. Nothing is allocated per tile; the session batches the quads.
class TileDrawer {
 public:
  TileDrawer(render::RenderSession& session, const Tilemap& map, bool alphaOn, bool ctOn, bool blendOn,
             bool smoothing)
      : session_(session),
        mapToTarget_(session.matrix()),
        clipW_(map.clipWidth()),
        clipH_(map.clipHeight()),
        alphaOn_(alphaOn),
        ctOn_(ctOn),
        blendOn_(blendOn) {
    mapStyle_ = session.style();
    mapStyle_.smoothing = smoothing;
    mapStyle_.repeat = false;
    scratch_ = mapStyle_;
  }

  // A clip pushed on the way must come off once, after the last tile, or it would cut whatever the
  // session draws next.
  ~TileDrawer() {
    if (clipPushed_) session_.popClipRect();
  }

  // The state a container hands to its tiles.
  struct Level {
    geom::Matrix world;  // the container's own space → the map's space
    const Tileset* tileset = nullptr;
    double alpha = 1;
    bool hasCt = false;
    geom::ColorTransform ct;
    std::optional<BlendMode> mode;
    const std::shared_ptr<Shader>* shader = nullptr;
    render::DrawStyle style;  // what a tile with nothing of its own draws with
  };

  void drawTree(const TileContainer& root, const Tileset* mapTileset) {
    Level top;
    top.tileset = mapTileset;
    top.style = mapStyle_;
    drawContainer(root, top);
  }

 private:
  // Shifts the translation so that the origin, not the tile's corner, lands on the tile's
  // position: with scale 2, origin x 8 and tx 100, tx becomes 84, and 84 + 2 · 8 is 100 again.
  static geom::Matrix localOf(const Tile& t) {
    geom::Matrix m = t.get_matrix();
    double ox = t.get_originX(), oy = t.get_originY();
    m.tx -= m.a * ox + m.c * oy;
    m.ty -= m.b * ox + m.d * oy;
    return m;
  }

  // The program of a shader, looked up once per run of tiles that share it.
  const std::shared_ptr<render::CustomProgram>& programFor(const std::shared_ptr<Shader>& shader) {
    // A null result is remembered as well, so a shader that failed is not looked up again within
    // its run. The returned reference is to a member that the next different shader overwrites.
    if (shader.get() != lastShader_) {
      lastShader_ = shader.get();
      lastProgram_ = render::ShaderProgram::forShader(session_, shader);
    }
    return lastProgram_;
  }

  // Unset and NORMAL both give the map's own mode, so a tile set to NORMAL inside a container with
  // another mode draws with the map's mode, not the container's.
  BlendMode resolveMode(const std::optional<BlendMode>& mode) const {
    return mode && *mode != BlendMode::NORMAL ? *mode : mapStyle_.blendMode;
  }

  void drawContainer(const TileContainer& c, const Level& parent) {
    if (!c.get_visible()) return;
    Level level;
    level.world = localOf(c);
    level.world.concat(parent.world);
    level.tileset = c.get_tileset() ? c.get_tileset().get() : parent.tileset;
    level.alpha = parent.alpha * (alphaOn_ ? c.get_alpha() : 1);
    if (level.alpha <= 0) return;
    level.hasCt = parent.hasCt;
    level.ct = parent.ct;
    if (ctOn_ && c.get_colorTransform()) {
      level.ct.concat(*c.get_colorTransform());
      level.hasCt = true;
    }
    level.mode = blendOn_ && c.get_blendMode() ? c.get_blendMode() : parent.mode;
    level.shader = c.get_shader() ? &c.get_shader() : parent.shader;
    // Starts from the map's style, not the parent's, because level.alpha and level.ct already hold
    // the ancestors' share. With map alpha 0.8 and two nested containers at 0.5, level.alpha is
    // 0.25 and the style gets 0.2; starting from the parent's 0.4 would give 0.1.
    level.style = mapStyle_;
    if (level.hasCt) level.style.colorTransform.concat(level.ct);
    level.style.alpha *= level.alpha;
    level.style.blendMode = resolveMode(level.mode);
    if (level.shader) {
      level.style.program = programFor(*level.shader);
      if (!level.style.program) return;  // a shader that does not build draws nothing
    }

    const auto& tiles = c.tiles();
    const bool blocks = tiles.size() > TileContainer::kBlock;  // a short list is walked as it is
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (blocks && i % TileContainer::kBlock == 0 &&
          offMap(c.blockBounds(i / TileContainer::kBlock, level.tileset), level.world, clipW_, clipH_)) {
        // The loop's own increment adds the last step: a skip at i = 64 sets 127 and goes on at
        // 128. After a short final block i is past the size and the loop ends.
        i += TileContainer::kBlock - 1;
        continue;
      }
      const auto& t = tiles[i];
      if (t->isContainer())
        drawContainer(static_cast<const TileContainer&>(*t), level);
      else
        drawTile(*t, level);
    }
  }

  void drawTile(const Tile& t, const Level& level) {
    if (!t.get_visible()) return;
    const Tileset* ts = t.get_tileset() ? t.get_tileset().get() : level.tileset;
    geom::Rectangle src;
    if (!t.sourceRect(ts, src) || !ts) return;
    const BitmapData* bd = ts->get_bitmapData().get();
    if (!bd || bd->get_width() <= 0 || bd->get_height() <= 0) return;

    // The picture's part that lies on the bitmap; the rest of a rectangle past the edge is cut.
    double sx0 = std::max(src.x, 0.0), sy0 = std::max(src.y, 0.0);
    double sx1 = std::min(src.get_right(), double(bd->get_width()));
    double sy1 = std::min(src.get_bottom(), double(bd->get_height()));
    if (!(sx1 > sx0) || !(sy1 > sy0)) return;

    const render::DrawStyle* style = &level.style;
    bool ownCt = ctOn_ && t.get_colorTransform();
    bool ownAlpha = alphaOn_ && t.get_alpha() != 1;
    bool ownMode = blendOn_ && t.get_blendMode();
    // Tiles with nothing of their own share the level's style. For others scratch_ gets the four
    // fields a level may change; the rest still equals the map's style from the constructor, so a
    // further field set per level must be copied here too.
    if (ownCt || ownAlpha || ownMode || t.get_shader()) {
      scratch_.colorTransform = level.style.colorTransform;
      if (ownCt) scratch_.colorTransform.concat(*t.get_colorTransform());
      scratch_.alpha = level.style.alpha * (alphaOn_ ? t.get_alpha() : 1);
      scratch_.blendMode = ownMode ? resolveMode(t.get_blendMode()) : level.style.blendMode;
      if (t.get_shader()) {
        const auto& program = programFor(t.get_shader());
        if (!program) return;  // a shader that does not build draws nothing
        if (scratch_.program != program) scratch_.program = program;
      } else if (scratch_.program != level.style.program) {
        scratch_.program = level.style.program;
      }
      style = &scratch_;
    }
    if (!(style->alpha > 0)) return;

    geom::Matrix w = localOf(t);
    w.concat(level.world);
    // Quad space starts at the cut picture's corner.
    double offX = sx0 - src.x, offY = sy0 - src.y;
    // A picture starting at x = -4 lost 4 pixels on the left; at scale 2 the quad moves right by
    // 8, so the remaining part stays where it was.
    w.tx += w.a * offX + w.c * offY;
    w.ty += w.b * offX + w.d * offY;
    double qw = sx1 - sx0, qh = sy1 - sy0;

    if (w.b == 0 && w.c == 0) {
      // Upright (or mirrored, or turned by 180°): cut against the map's rectangle exactly.
      double xa = w.tx, xb = w.tx + w.a * qw, ya = w.ty, yb = w.ty + w.d * qh;
      double left = std::min(xa, xb), right = std::max(xa, xb), top = std::min(ya, yb), bottom = std::max(ya, yb);
      if (!(right > left) || !(bottom > top)) return;  // a zero scale draws nothing
      if (!(right > 0) || !(left < clipW_) || !(bottom > 0) || !(top < clipH_)) return;
      if (left < 0 || top < 0 || right > clipW_ || bottom > clipH_) {
        // Maps the visible edges back into quad units, so the source shrinks with the quad. On a
        // wide map, tx -10, scale 2 and width 16 span -10 to 22; u0 is 5 and u1 is 16, leaving a
        // quad 11 units wide that starts at 0.
        double u0 = (std::max(left, 0.0) - w.tx) / w.a, u1 = (std::min(right, clipW_) - w.tx) / w.a;
        double v0 = (std::max(top, 0.0) - w.ty) / w.d, v1 = (std::min(bottom, clipH_) - w.ty) / w.d;
        // A negative scale turns the edges round: tx 10, scale -1 and width 16 give u0 = 10 and u1
        // = 0.
        if (u0 > u1) std::swap(u0, u1);
        if (v0 > v1) std::swap(v0, v1);
        // Rounding in the division could step just outside the quad and sample a neighbouring
        // picture.
        u0 = std::max(u0, 0.0);
        v0 = std::max(v0, 0.0);
        u1 = std::min(u1, qw);
        v1 = std::min(v1, qh);
        if (!(u1 > u0) || !(v1 > v0)) return;
        w.tx += w.a * u0;
        w.ty += w.d * v0;
        sx0 += u0;
        sy0 += v0;
        qw = u1 - u0;
        qh = v1 - v0;
      }
    } else {
      // The box round the four corners may touch the map though the tile itself does not; such a
      // tile is still queued, and the clip removes it.
      double x1 = w.tx + w.a * qw, y1 = w.ty + w.b * qw;
      double x2 = w.tx + w.c * qh, y2 = w.ty + w.d * qh;
      double x3 = x1 + w.c * qh, y3 = y1 + w.d * qh;
      double left = std::min(std::min(w.tx, x1), std::min(x2, x3));
      double right = std::max(std::max(w.tx, x1), std::max(x2, x3));
      double top = std::min(std::min(w.ty, y1), std::min(y2, y3));
      double bottom = std::max(std::max(w.ty, y1), std::max(y2, y3));
      if (!(right > 0) || !(left < clipW_) || !(bottom > 0) || !(top < clipH_)) return;
      if ((left < 0 || top < 0 || right > clipW_ || bottom > clipH_) && !clipPushed_) {
        // A turned tile across the edge: from here on the session clips (once per map).
        session_.pushClipRect({0, 0, clipW_, clipH_}, mapToTarget_);
        clipPushed_ = true;
      }
    }

    if (bd != lastBitmap_) {
      lastBitmap_ = bd;
      lastTexture_ = session_.textureFor(*bd);
    }
    if (!lastTexture_) return;
    // Joined last, because all the cutting above is measured in the map's own pixels.
    w.concat(mapToTarget_);
    session_.drawQuad(lastTexture_, {sx0, sy0, qw, qh}, w, *style);
  }

  render::RenderSession& session_;
  geom::Matrix mapToTarget_;
  double clipW_;
  double clipH_;
  bool alphaOn_;
  bool ctOn_;
  bool blendOn_;
  bool clipPushed_ = false;
  render::DrawStyle mapStyle_;
  render::DrawStyle scratch_;
  const BitmapData* lastBitmap_ = nullptr;
  render::TexturePtr lastTexture_;
  const Shader* lastShader_ = nullptr;
  std::shared_ptr<render::CustomProgram> lastProgram_;
};

}  // namespace

Tilemap::Tilemap(int width, int height, std::shared_ptr<Tileset> tileset, bool smoothing)
    : root_(std::make_shared<TileContainer>()),
      tileset_(std::move(tileset)),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      smoothing_(smoothing) {
  root_->tilemap_ = this;
}

Tilemap::~Tilemap() {
  // Someone may still hold the top container (a tile's parent); it must not point back here.
  root_->tilemap_ = nullptr;
}

void Tilemap::set_tileset(const std::shared_ptr<Tileset>& ts) {
  tileset_ = ts;
  invalidate();
}

void Tilemap::set_smoothing(bool v) {
  smoothing_ = v;
  invalidate();
}

void Tilemap::set_tileAlphaEnabled(bool v) {
  tileAlphaEnabled_ = v;
  invalidate();
}

void Tilemap::set_tileColorTransformEnabled(bool v) {
  tileColorTransformEnabled_ = v;
  invalidate();
}

void Tilemap::set_tileBlendModeEnabled(bool v) {
  tileBlendModeEnabled_ = v;
  invalidate();
}

namespace {
// Turns a requested size into whole pixels: 12.9 gives 12, -3 gives 0, and NaN or infinity leaves
// the current size. The upper limit is tested before the cast, since converting a double outside
// int's range is undefined.
int clipSide(double v, int current) {
  if (!std::isfinite(v)) return current;
  if (v <= 0) return 0;
  if (v >= 0x7fffffff) return 0x7fffffff;
  return static_cast<int>(v);
}
}  // namespace

double Tilemap::set_width(double v) {
  width_ = clipSide(v, width_);
  invalidate();
  // Hands back the argument, not the stored size: 12.9 is returned while width_ is 12.
  return v;
}

double Tilemap::set_height(double v) {
  height_ = clipSide(v, height_);
  invalidate();
  return v;
}

bool Tilemap::ownBounds(geom::Rectangle& out, bool) const {
  out = {0, 0, double(width_), double(height_)};
  return true;
}

void Tilemap::render(render::RenderSession& session) const {
  if (width_ <= 0 || height_ <= 0 || root_->get_numTiles() == 0) return;
  TileDrawer drawer(session, *this, tileAlphaEnabled_, tileColorTransformEnabled_, tileBlendModeEnabled_, smoothing_);
  drawer.drawTree(*root_, tileset_.get());
}

namespace {
// Follows the drawing's order and block skipping, but does not look at alpha itself. The matrix
// passed in already includes c's own transform, and the caller has checked c's visibility.
void collectBoxes(const TileContainer& c, const geom::Matrix& toMap, const Tileset* inherited, double w, double h,
                  std::vector<geom::Rectangle>& out) {
  const Tileset* ts = c.get_tileset() ? c.get_tileset().get() : inherited;
  const auto& tiles = c.tiles();
  const bool blocks = tiles.size() > TileContainer::kBlock;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (blocks && i % TileContainer::kBlock == 0 && offMap(c.blockBounds(i / TileContainer::kBlock, ts), toMap, w, h)) {
      i += TileContainer::kBlock - 1;
      continue;
    }
    const auto& t = tiles[i];
    if (!t->get_visible()) continue;
    geom::Matrix m = t->localTransform();
    m.concat(toMap);
    if (t->isContainer()) {
      collectBoxes(static_cast<const TileContainer&>(*t), m, ts, w, h, out);
      continue;
    }
    geom::Rectangle box;
    bool any = false;
    t->collectBounds(m, ts, box, any);
    if (!any) continue;
    box = box.intersection({0, 0, w, h});
    if (!box.isEmpty()) out.push_back(box);
  }
}
}  // namespace

void Tilemap::collectTileBoxes(std::vector<geom::Rectangle>& out) const {
  if (width_ <= 0 || height_ <= 0 || !root_->get_visible()) return;
  collectBoxes(*root_, root_->localTransform(), tileset_.get(), width_, height_, out);
}

// The right and bottom edges are outside: with width 100, x = 99.9 hits and x = 100 does not, so
// two maps side by side do not both take a point on their seam.
bool Tilemap::hitTestOwn(double localX, double localY, bool) const {
  return localX >= 0 && localY >= 0 && localX < width_ && localY < height_;
}

}  // namespace platform::display
