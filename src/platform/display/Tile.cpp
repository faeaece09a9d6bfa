/*
 * Keeps a tile's placement and look, with the scale and rotation numbers held beside the matrix
 * built from them. A setter stores its value, rebuilds the matrix when scale or rotation moved,
 * then calls changed(), which marks the parent's cached block stale and asks the tilemap for a
 * redraw. Bounds, sizes and tileset lookups keep no result of their own: they climb the raw parent
 * pointers to the top of the tree again on every call.
 */
#include "platform/display/Tile.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/geom/ScaleRotation.hpp"

namespace platform::display {

Tile::Tile(int id, double x, double y, double scaleX, double scaleY, double rotation, double originX, double originY)
    : id_(id), originX_(originX), originY_(originY), scaleX_(scaleX), scaleY_(scaleY), rotation_(rotation) {
  // x and y have no fields of their own; they live in the matrix, and updateMatrix fills in the
  // scale and rotation part around them.
  matrix_.tx = x;
  matrix_.ty = y;
  updateMatrix();
}

Tile::~Tile() = default;

// Marking the direct parent's block is enough: a block that holds a container is never skippable,
// so no bounds cached further up depend on this tile. Outside a tilemap there is no redraw to ask
// for.
void Tile::changed() const {
  if (parentRaw_) parentRaw_->childChanged(indexInParent_);
  if (Tilemap* map = owningTilemap()) map->tilesChanged();
}

void Tile::invalidate() { changed(); }

// Asking the top of the tree is enough, because addTileAt refuses to nest a container that has a
// tilemap_. A lone tile that is not a container gives null.
Tilemap* Tile::owningTilemap() const {
  const Tile* t = this;
  while (t->parentRaw_) t = t->parentRaw_;
  return t->isContainer() ? static_cast<const TileContainer*>(t)->tilemap_ : nullptr;
}

void Tile::updateMatrix() { geom::setScaleRotation(matrix_, scaleX_, scaleY_, rotation_); }

void Tile::set_id(int v) {
  if (id_ == v) return;
  id_ = v;
  changed();
}

void Tile::set_rect(const std::optional<geom::Rectangle>& r) {
  // Clearing a rectangle on a tile without extras must not allocate the box just to store nothing.
  if (extras_ || r) editExtras().rect = r;
  changed();
}

void Tile::set_tileset(const std::shared_ptr<Tileset>& ts) {
  if (tileset_ == ts) return;
  tileset_ = ts;
  changed();
}

void Tile::set_x(double v) {
  if (matrix_.tx == v) return;
  matrix_.tx = v;
  changed();
}

void Tile::set_y(double v) {
  if (matrix_.ty == v) return;
  matrix_.ty = v;
  changed();
}

void Tile::set_originX(double v) {
  if (originX_ == v) return;
  originX_ = v;
  changed();
}

void Tile::set_originY(double v) {
  if (originY_ == v) return;
  originY_ = v;
  changed();
}

void Tile::set_scaleX(double v) {
  if (scaleX_ == v) return;
  scaleX_ = v;
  updateMatrix();
  changed();
}

void Tile::set_scaleY(double v) {
  if (scaleY_ == v) return;
  scaleY_ = v;
  updateMatrix();
  changed();
}

void Tile::set_rotation(double degrees) {
  if (rotation_ == degrees) return;
  rotation_ = degrees;
  updateMatrix();
  changed();
}

void Tile::set_alpha(double v) {
  // std::clamp would let NaN through, and since NaN differs from itself the equality test below
  // could not stop repeated notices.
  if (std::isnan(v)) v = 1;
  v = std::clamp(v, 0.0, 1.0);
  if (alpha_ == v) return;
  alpha_ = v;
  changed();
}

void Tile::set_visible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  changed();
}

void Tile::set_colorTransform(const std::optional<geom::ColorTransform>& ct) {
  if (ct)
    colorTransform_ = std::make_unique<std::optional<geom::ColorTransform>>(ct);
  else
    colorTransform_.reset();
  changed();
}

void Tile::set_blendMode(std::optional<BlendMode> m) {
  if (blendMode_ == m) return;
  blendMode_ = m;
  changed();
}

void Tile::set_shader(const std::shared_ptr<Shader>& s) {
  if (shader_ == s) return;
  shader_ = s;
  changed();
}

// A skew given here lasts until scale or rotation next changes, because updateMatrix then rebuilds
// the matrix from those three numbers alone.
void Tile::set_matrix(const geom::Matrix& m) {
  const geom::ScaleRotation parts = geom::scaleRotationOf(m, scaleX_);
  scaleX_ = parts.scaleX;
  scaleY_ = parts.scaleY;
  rotation_ = parts.rotation;
  // The given matrix is kept exactly (a skew has no properties to show it, but still draws).
  matrix_ = m;
  changed();
}

// Folds "move by −origin" into the translation, so the origin's pixel lands on (x, y). With x =
// 100, scaleX = 2, originX = 10 and no rotation, tx becomes 100 − 20 = 80, and pixel 10 maps to
// 2·10 + 80 = 100.
geom::Matrix Tile::localTransform() const {
  geom::Matrix m = matrix_;
  m.tx -= m.a * originX_ + m.c * originY_;
  m.ty -= m.b * originX_ + m.d * originY_;
  return m;
}

geom::Matrix Tile::concatenatedTransform() const {
  geom::Matrix m = localTransform();
  // Parents are appended from the nearest outwards; matrix products do not commute, so the order
  // matters.
  for (const Tile* p = parentRaw_; p; p = p->parentRaw_) m.concat(p->localTransform());
  return m;
}

// Leaves out the tile's own tileset, since collectBounds puts that first itself. When no container
// on the way has one, the loop ends with `top` at the root, the only place a tilemap can be found.
const Tileset* Tile::tilesetAbove() const {
  const Tile* top = this;
  for (const Tile* p = parentRaw_; p; p = p->parentRaw_) {
    if (p->tileset_) return p->tileset_.get();
    top = p;
  }
  if (top->isContainer())
    if (const Tilemap* map = static_cast<const TileContainer*>(top)->tilemap_) return map->get_tileset().get();
  return nullptr;
}

// The same climb as tilesetAbove, but starting with the tile's own tileset and returning shared
// ownership, so the result may be kept.
std::shared_ptr<Tileset> Tile::effectiveTileset() const {
  if (tileset_) return tileset_;
  const Tile* top = this;
  for (const Tile* p = parentRaw_; p; p = p->parentRaw_) {
    if (p->tileset_) return p->tileset_;
    top = p;
  }
  if (top->isContainer())
    if (const Tilemap* map = static_cast<const TileContainer*>(top)->tilemap_) return map->get_tileset();
  return nullptr;
}

bool Tile::sourceRect(const Tileset* tileset, geom::Rectangle& out) const {
  // An explicit rectangle wins even without a tileset; an id needs one, and must lie in 0 to
  // get_numRects() − 1.
  if (const auto& rect = get_rect()) {
    out = *rect;
    return true;
  }
  if (!tileset || id_ < 0 || id_ >= tileset->get_numRects()) return false;
  out = tileset->rects()[static_cast<std::size_t>(id_)];
  return true;
}

void Tile::collectBounds(const geom::Matrix& toTarget, const Tileset* inherited, geom::Rectangle& acc,
                         bool& any) const {
  const Tileset* ts = tileset_ ? tileset_.get() : inherited;
  geom::Rectangle src;
  if (!sourceRect(ts, src)) return;
  // Only the size of the source counts: a 16×16 rectangle at (64, 32) in the bitmap still covers 0
  // to 16 in the tile's own space. Visibility and alpha are not consulted.
  geom::includeRect(toTarget.transformRect({0, 0, src.width, src.height}), acc, any);
}

geom::Rectangle Tile::getBounds(const Tile* target) const {
  geom::Matrix m = concatenatedTransform();
  // Up to the top of the tree first, then back down into the target's space.
  if (target) m.concat(target->concatenatedTransform().inverted());
  geom::Rectangle r;
  bool any = false;
  collectBounds(m, tilesetAbove(), r, any);
  if (!any) return {m.tx, m.ty, 0, 0};
  return r;
}

// Measured after the local transform, so rotation counts: a 10×10 picture turned by 45° is about
// 14.14 wide.
double Tile::get_width() const {
  geom::Rectangle r;
  bool any = false;
  collectBounds(localTransform(), tilesetAbove(), r, any);
  return any ? r.width : 0;
}

double Tile::get_height() const {
  geom::Rectangle r;
  bool any = false;
  collectBounds(localTransform(), tilesetAbove(), r, any);
  return any ? r.height : 0;
}

// Measures with the identity matrix, that is before scale and rotation, and keeps the mirroring
// sign: a picture 16 wide with scaleX −2 set to width 48 gets 48 / 16 · −1 = −3. An empty picture
// or a non-finite width changes nothing, which also avoids dividing by zero.
void Tile::set_width(double v) {
  geom::Rectangle r;
  bool any = false;
  collectBounds(geom::Matrix(), tilesetAbove(), r, any);
  if (!any || r.width <= 0 || !std::isfinite(v)) return;
  set_scaleX(v / r.width * (scaleX_ < 0 ? -1 : 1));
}

void Tile::set_height(double v) {
  geom::Rectangle r;
  bool any = false;
  collectBounds(geom::Matrix(), tilesetAbove(), r, any);
  if (!any || r.height <= 0 || !std::isfinite(v)) return;
  set_scaleY(v / r.height * (scaleY_ < 0 ? -1 : 1));
}

// Tileset and shader are shared with the copy, while the two boxes are duplicated so that later
// edits stay separate. Parent links and the place in the list are left alone, and no change notice
// is sent.
void Tile::copyPropertiesTo(Tile& o) const {
  o.id_ = id_;
  o.tileset_ = tileset_;
  o.matrix_ = matrix_;
  o.originX_ = originX_;
  o.originY_ = originY_;
  o.scaleX_ = scaleX_;
  o.scaleY_ = scaleY_;
  o.rotation_ = rotation_;
  o.alpha_ = alpha_;
  o.visible_ = visible_;
  o.colorTransform_ = colorTransform_ ? std::make_unique<std::optional<geom::ColorTransform>>(*colorTransform_) : nullptr;
  o.blendMode_ = blendMode_;
  o.shader_ = shader_;
  o.extras_ = extras_ ? std::make_unique<Extras>(*extras_) : nullptr;
}

std::shared_ptr<Tile> Tile::clone() const {
  auto t = std::make_shared<Tile>();
  copyPropertiesTo(*t);
  return t;
}

}  // namespace platform::display
