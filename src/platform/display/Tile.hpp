#pragma once
#include <memory>
#include <optional>

#include "platform/display/BlendMode.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {

class Shader;
class Tilemap;
class TileContainer;
class Tileset;

// One picture of a Tilemap: a rectangle of a tileset's bitmap, placed by its own transform inside its
// parent container.
//
// Transform (applied to the picture's pixels, first to last): move by −origin, scale, rotate
// (degrees, clockwise on screen), move by (x, y); then the parent's transform. So the origin is the
// pivot of scale and rotation, and a negative scale mirrors the picture around it.
//
// The picture is `rect` when set, else the rectangle `id` of the tileset. The tileset is the tile's
// own, else the nearest container's, else the tilemap's. Alpha, colour transform, blend mode and
// shader pass down to the tiles of a container the same way: alpha and colour transform combine with
// the parent's, blend mode and shader replace the inherited one when set (a normal blend mode leaves
// the tilemap's own blend mode in force). A shader that does not build draws nothing of its tiles.
//
// Every change asks the owning tilemap for a redraw; the drawing reads the tiles afresh each frame.
class Tile : public std::enable_shared_from_this<Tile> {
 public:
  explicit Tile(int id = 0, double x = 0, double y = 0, double scaleX = 1, double scaleY = 1, double rotation = 0,
                double originX = 0, double originY = 0);
  virtual ~Tile();
  Tile(const Tile&) = delete;
  Tile& operator=(const Tile&) = delete;

  int get_id() const { return id_; }
  void set_id(int v);
  // An explicit source rectangle in the tileset's bitmap; it takes the place of `id` while set.
  const std::optional<geom::Rectangle>& get_rect() const { return extras().rect; }
  void set_rect(const std::optional<geom::Rectangle>& r);
  const std::shared_ptr<Tileset>& get_tileset() const { return tileset_; }
  void set_tileset(const std::shared_ptr<Tileset>& ts);

  double get_x() const { return matrix_.tx; }
  void set_x(double v);
  double get_y() const { return matrix_.ty; }
  void set_y(double v);
  double get_originX() const { return originX_; }
  void set_originX(double v);
  double get_originY() const { return originY_; }
  void set_originY(double v);
  double get_scaleX() const { return scaleX_; }
  void set_scaleX(double v);
  double get_scaleY() const { return scaleY_; }
  void set_scaleY(double v);
  // Degrees, kept as given.
  double get_rotation() const { return rotation_; }
  void set_rotation(double degrees);
  // 0 … 1.
  double get_alpha() const { return alpha_; }
  void set_alpha(double v);
  bool get_visible() const { return visible_; }
  void set_visible(bool v);

  // None: the inherited colours are drawn unchanged.
  const std::optional<geom::ColorTransform>& get_colorTransform() const {
    static const std::optional<geom::ColorTransform> none;
    return colorTransform_ ? *colorTransform_ : none;
  }
  void set_colorTransform(const std::optional<geom::ColorTransform>& ct);
  // None: inherited from the container (normal at the top).
  std::optional<BlendMode> get_blendMode() const { return blendMode_; }
  void set_blendMode(std::optional<BlendMode> m);
  // None: inherited from the container (the plain tile program at the top).
  const std::shared_ptr<Shader>& get_shader() const { return shader_; }
  void set_shader(const std::shared_ptr<Shader>& s);

  // Free for the user; the tile never reads it.
  const dynamic::Dynamic& get_data() const { return extras().data; }
  void set_data(const dynamic::Dynamic& d) {
    if (extras_ || !d.isNull()) editExtras().data = d;
  }

  std::shared_ptr<TileContainer> get_parent() const { return parent_.lock(); }

  // Scale, rotation and position (without the origin): a = scaleX·cos, b = scaleX·sin,
  // c = −scaleY·sin, d = scaleY·cos, tx = x, ty = y. Setting it sets those five properties.
  const geom::Matrix& get_matrix() const { return matrix_; }
  void set_matrix(const geom::Matrix& m);
  // The whole local transform, origin included: the tile's own space to its parent's.
  geom::Matrix localTransform() const;
  // The tile's own space to the space of the top of its tree (a tilemap's tiles space).
  geom::Matrix concatenatedTransform() const;

  // Bounds of the drawn picture (of all pictures inside, for a container) in the space of
  // `targetCoordinateSpace`; null means the top of the tree (the tilemap's own space). A tile with no
  // picture gives an empty rectangle at its origin point.
  geom::Rectangle getBounds(const Tile* targetCoordinateSpace) const;
  geom::Rectangle getBounds(const std::shared_ptr<Tile>& targetCoordinateSpace) const {
    return getBounds(targetCoordinateSpace.get());
  }
  // Size of the bounds in the parent's space; setting it scales the tile (nothing without a picture).
  double get_width() const;
  void set_width(double v);
  double get_height() const;
  void set_height(double v);

  // A copy of every property but the parent (a container copies its tiles too).
  virtual std::shared_ptr<Tile> clone() const;

  // Asks the owning tilemap for a redraw (after changing something the tile cannot see).
  void invalidate();

  virtual bool isContainer() const { return false; }
  // The tileset this tile draws from: its own, a container's, or the tilemap's.
  std::shared_ptr<Tileset> effectiveTileset() const;
  // The picture's rectangle in `tileset`'s bitmap: `rect` or rectangle `id`; false when there is none.
  bool sourceRect(const Tileset* tileset, geom::Rectangle& out) const;
  // The tilemap whose tree this tile is in, or null.
  Tilemap* owningTilemap() const;

  // Adds this subtree's pictures, mapped by `toTarget` (own space → target), into `acc`.
  virtual void collectBounds(const geom::Matrix& toTarget, const Tileset* inherited, geom::Rectangle& acc,
                             bool& any) const;

 protected:
  void changed() const;
  void copyPropertiesTo(Tile& other) const;

 private:
  friend class TileContainer;
  void updateMatrix();
  const Tileset* tilesetAbove() const;

  int id_;
  std::shared_ptr<Tileset> tileset_;
  geom::Matrix matrix_;
  double originX_;
  double originY_;
  double scaleX_;
  double scaleY_;
  double rotation_;
  double alpha_ = 1;
  bool visible_ = true;
  std::unique_ptr<std::optional<geom::ColorTransform>> colorTransform_;  // boxed: most tiles never get one
  std::optional<BlendMode> blendMode_;
  std::shared_ptr<Shader> shader_;
  // Boxed, with the colour transform's: most tiles never get any of it, and a level holds hundreds of thousands.
  struct Extras {
    std::optional<geom::Rectangle> rect;
    dynamic::Dynamic data;
  };
  const Extras& extras() const {
    static const Extras& none = *new Extras;  // never destroyed: tiles may outlive the exit handlers
    return extras_ ? *extras_ : none;
  }
  Extras& editExtras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
  }
  std::unique_ptr<Extras> extras_;

  std::weak_ptr<TileContainer> parent_;
  // The same parent, for the cheap walk of change notices; the container clears it when the tile
  // leaves or the container dies, so it is never left dangling.
  TileContainer* parentRaw_ = nullptr;
  // The place in that parent's list, kept by the parent: leaving and change notices find it without a search.
  int indexInParent_ = -1;
};

using TilePtr = std::shared_ptr<Tile>;

}  // namespace platform::display
