/*
 * Draws a level's entities as tiles in three stacked tile maps (background, foreground, UI), each
 * with one layer container whose children are groups by display order. insert() puts a tile into
 * its group and, unless it is transient, also files the entity in sprite maps, from which
 * set_spriteMode() builds the tree that takes the tile maps' place. Each render() scrolls the
 * foreground, moves the background groups by parallax and pre-renders the UI entities. A
 * background group takes four containers, a main one and three copies for wrapping; _bgDirty has
 * the copies and wrap rectangles rebuilt at the next render while repeatBG is on. After cleanup()
 * insert() refuses everything.
 */
#include "render/TileRenderSurface.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/SimpleSprite.hpp"

namespace render {

namespace num = platform::system::num;
using platform::display::Tile;
using platform::display::TileContainer;
using platform::display::Tilemap;
using platform::geom::Rectangle;

namespace {

// The isContainer() test is what makes the static cast valid. Callers that use the result without
// a null check rely on the layers holding nothing but group containers, in fours on the
// background.
std::shared_ptr<TileContainer> containerAt(const TileContainer& layer, int index) {
  auto tile = layer.getTileAt(index);
  if (!tile || !tile->isContainer()) return nullptr;
  return std::static_pointer_cast<TileContainer>(tile);
}

// The view-sized tilemap and its single layer container, pivoted at the view centre when asked.
std::shared_ptr<Tilemap> makeTilemap(const Rectangle& view) {
  return std::make_shared<Tilemap>(num::toInt(view.width), num::toInt(view.height));
}

// Origin and position get the same value, so at scale 1 the content stays where it was, while
// scaling the layer works around the view centre. For a view 800 wide both are 400.
void centrePivot(TileContainer& layer, const Rectangle& view) {
  layer.set_originX(num::toInt(view.width / 2));
  layer.set_originY(num::toInt(view.height / 2));
  layer.set_x(layer.get_originX());
  layer.set_y(layer.get_originY());
}

// A vector read by name: the surface's own when it is shared, so that writing x or y moves it.
template <class V>
platform::Dynamic ownHost(const TileRenderSurface& surface, const V& field) {
  // The aliasing pointer shares ownership of the surface but points at the field, so a script
  // holding the vector also keeps the surface alive. Without a shared owner a copy is handed out,
  // and writes to it do not reach the surface.
  auto self = const_cast<TileRenderSurface&>(surface).weak_from_this().lock();
  if (!self) return platform::Dynamic::host(std::make_shared<V>(field));
  return platform::Dynamic::host(std::shared_ptr<V>(self, const_cast<V*>(&field)));
}

// Takes a Vector2D or any object with x and y fields, and copies the numbers, so the surface never
// shares the caller's vector. Any other value is traced and leaves `out` as it was.
bool readVector(const platform::Dynamic& value, math::Vector2D& out) {
  if (auto v = value.asHost<math::Vector2D>()) {
    out = *v;
    return true;
  }
  if (value.isObject()) {
    out = math::Vector2D(value.field("x").toNumber(), value.field("y").toNumber());
    return true;
  }
  TRACE("ERROR - not a vector: " + value.toText());
  return false;
}

}  // namespace

// The fields open to access by name, which is also how a tween finds them: accessorFor() takes an
// entry only if it has both a getter and a setter. The table is built once, at the first call.
const platform::dynamic::PropertyTable<TileRenderSurface>& TileRenderSurface::properties() {
  using platform::Dynamic;
  using S = TileRenderSurface;
  static const auto table = [] {
    platform::dynamic::PropertyTable<S> t;
    t.add(
        "scroll", [](const S& s) { return ownHost(s, s.scroll); },
        [](S& s, const Dynamic& v) { readVector(v, s.scroll); });
    t.add(
        "bgScroll", [](const S& s) { return ownHost(s, s.bgScroll); },
        [](S& s, const Dynamic& v) { readVector(v, s.bgScroll); });
    t.member("parallax", &S::parallax);
    t.member("repeatBG", &S::repeatBG);
    // Writing viewRect replaces the rectangle alone: the tile maps keep their size, and the next
    // resize() computes it afresh.
    t.add(
        "viewRect", [](const S& s) { return ownHost(s, s.viewRect); },
        [](S& s, const Dynamic& v) {
          if (auto r = v.asHost<Rectangle>())
            s.viewRect = *r;
          else
            TRACE("ERROR - not a rectangle: " + v.toText());
        });
    t.add("fgLayer", [](const S& s) { return Dynamic::host(s.fgLayer); });
    // The list is made anew for each read; changing it does not change spriteLayers, though its
    // elements are the same sprites.
    t.add("spriteLayers", [](const S& s) {
      std::vector<Dynamic> list;
      for (const auto& layer : s.spriteLayers) list.push_back(Dynamic::host(layer));
      return Dynamic::list(std::move(list));
    });
    return t;
  }();
  return table;
}

// The tile maps become children here and not in the constructor, because no shared_ptr owns the
// surface until make_shared returns. The order of adding is the drawing order: background,
// foreground, UI.
std::shared_ptr<TileRenderSurface> TileRenderSurface::create() {
  auto surface = std::make_shared<TileRenderSurface>(Key{});
  surface->addChild(surface->tilemapBG);
  surface->addChild(surface->tilemapFG);
  surface->addChild(surface->tilemapUI);
  return surface;
}

TileRenderSurface::TileRenderSurface(Key) {
  set_name("render surface");
  // Must come before the tile maps and pivots, which take their size from it.
  viewRect = computeViewRect();
  tilemapBG = makeTilemap(viewRect);
  tilemapFG = makeTilemap(viewRect);
  tilemapUI = makeTilemap(viewRect);
  bgLayer = std::make_shared<TileContainer>();
  fgLayer = std::make_shared<TileContainer>();
  uiLayer = std::make_shared<TileContainer>();
  // Only these two layers are pivoted; the UI layer is neither scrolled nor moved by render().
  centrePivot(*bgLayer, viewRect);
  centrePivot(*fgLayer, viewRect);
  tilemapBG->addTile(bgLayer);
  tilemapFG->addTile(fgLayer);
  tilemapUI->addTile(uiLayer);
}

TileRenderSurface::~TileRenderSurface() = default;

// Without a world the stage size stands in, so a surface can be built before there is one.
Rectangle TileRenderSurface::computeViewRect() const {
  auto world = game::World::_instance;
  if (RunState::scaleMode == ScaleMode::ExpandView || !world) return Rectangle(0, 0, RunState::WIDTH, RunState::HEIGHT);
  return Rectangle(0, 0, world->get_viewWidth(), world->get_viewHeight());
}

void TileRenderSurface::resize() {
  viewRect = computeViewRect();
  tilemapBG->set_width(num::toInt(viewRect.width));
  tilemapBG->set_height(num::toInt(viewRect.height));
  // Both take the background map's resulting size and not viewRect again, so the three maps agree.
  for (const auto& map : {tilemapFG, tilemapUI}) {
    map->set_width(tilemapBG->clipWidth());
    map->set_height(tilemapBG->clipHeight());
  }
  // The wrap rectangles start from the view size, so a new size makes them and the copies out of
  // date.
  _bgDirty = true;
  resetPos();
}

// Puts the surface where the level's background layer is, or at 0, 0 in sprite mode or without a
// level. render() subtracts the same offset from the layers inside.
void TileRenderSurface::resetPos() {
  auto level = _spriteMode ? nullptr : game::World::currentLevel();
  const auto& bg = level ? level->bgLayer : nullptr;
  set_x(bg ? bg->get_x() : 0);
  set_y(bg ? bg->get_y() : 0);
}

// Returns the group for a display order, adding the missing groups below it too, since a group's
// index is its place in the drawing order. Background groups start at multiples of four: with an
// empty layer and group index 2, g is 8, twelve containers are added (0 to 11) and number 8 is
// returned. Groups are never removed here, so indices stay valid.
std::shared_ptr<TileContainer> TileRenderSurface::getRenderLayer(const std::shared_ptr<TileContainer>& container,
                                                                 std::int32_t order, bool isBackground) {
  const int g = isBackground ? groupIndex(order) * 4 : groupIndex(order);
  while (container->get_numTiles() - 1 < g) {
    container->addTile(std::make_shared<TileContainer>());
    if (isBackground)
      for (int copy = 0; copy < 3; ++copy) container->addTile(std::make_shared<TileContainer>());
  }
  return containerAt(*container, g);
}

void TileRenderSurface::insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) {
  if (!entity || entity->get_cleaned() || !entity->tile) {
    TRACE("ERROR - cannot insert a missing or cleaned entity into render layer " + std::to_string(layer));
    return;
  }
  if (cleaned_) {
    TRACE("ERROR - render surface already cleaned, not inserting " + entity->toString());
    return;
  }
  const bool background = layer == 0;
  const auto& container = background ? bgLayer : layer == 2 ? uiLayer : fgLayer;
  if (background) _bgDirty = true;
  // Done outside sprite mode as well, so that a later switch finds the entity already filed.
  if (!transient) fileSprite(entity, layer);
  auto& cls = *entity->entityClass;
  if (cls.rectangleIndex < 0) cls.updateGeometry();
  getRenderLayer(container, cls.get_gameLayer(), background)->addTile(entity->tile);
  // render() pre-renders UI entities only, so entities of the other layers get this call here.
  entity->preRender();
}

void TileRenderSurface::remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) {
  if (!entity || !entity->tile) return;
  // After cleanup() the sprite bookkeeping is skipped, but the tile below still leaves its
  // container.
  if (!transient && !cleaned_) {
    if (_spriteMode)
      unfileSprite(entity, layer);
    else if (layer == 0)
      _bgDirty = true;
  }
  if (auto parent = entity->tile->get_parent()) parent->removeTile(entity->tile);
}

void TileRenderSurface::swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t order) {
  if (!entity || entity->get_cleaned() || !entity->tile) {
    TRACE("ERROR - cannot move a missing or cleaned entity to display order " + std::to_string(order));
    return;
  }
  auto parent = entity->tile->get_parent();
  // A tile in no container is not on the surface; moving it must not insert it.
  if (!parent) return;
  // Taken out even when the order stays the same, so that adding it again puts it on top of its
  // group.
  parent->removeTile(entity->tile);
  const auto& cls = *entity->entityClass;
  // The class decides the layer, whichever layer the tile was in.
  const bool background = cls.bgGlobalLayer;
  const auto& container = background ? bgLayer : cls.uiGlobalLayer ? uiLayer : fgLayer;
  getRenderLayer(container, order, background)->addTile(entity->tile);
}

// Looks at the tile containers, not the sprite maps. A layer number out of range gives false,
// whereas insert() treats every number other than 0 and 2 as foreground.
bool TileRenderSurface::holds(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) const {
  if (!entity || !entity->tile || layer < 0 || layer >= kLayers) return false;
  const auto& container = layer == 0 ? bgLayer : layer == 1 ? fgLayer : uiLayer;
  return container->contains(entity->tile);
}

void TileRenderSurface::render() {
  auto level = game::World::currentLevel();
  const auto& bg = level ? level->bgLayer : nullptr;
  const double ox = bg ? bg->get_x() : 0;
  const double oy = bg ? bg->get_y() : 0;
  // The surface itself stands at ox, so subtracting it here keeps the foreground tied to the
  // scroll alone. With origin 400, scroll -50, scale 1 and ox 10 the layer goes to 340, which the
  // surface's own 10 brings to 350, that is 400 - 50.
  fgLayer->set_x(fgLayer->get_originX() + scroll.x * fgLayer->get_scaleX() - ox);
  fgLayer->set_y(fgLayer->get_originY() + scroll.y * fgLayer->get_scaleY() - oy);
  if (!_spriteMode) backgroundPass(ox, oy);
  if (!level) return;
  // By index: a pre-render never changes the map, but the list is the level's, not ours.
  const auto& ui = level->uiEntities.values();
  for (std::size_t i = 0; i < ui.size(); ++i)
    if (const auto& entity = ui[i]; entity && !entity->get_cleaned()) entity->preRender();
}

// Moves each background group by its share of the scroll, lower groups less when parallax is under
// 100. The rebuild comes first because the wrapping below reads layerRects.
void TileRenderSurface::backgroundPass(double ox, double oy) {
  if (_bgDirty && repeatBG) renderRepeatingBG();
  const int children = bgLayer->get_numTiles();
  if (children == 0) return;
  // With parallax 40 and three filled groups (12 containers) step is 60 / 3 = 20, so the groups
  // move at 40, 60 and 80 % of the scroll. An empty group is skipped before p grows.
  double p = parallax;
  // The rest of the way to 100 % is shared out over every group, empty ones included.
  const double step = (100.0 - parallax) / (children * 0.25);
  for (int i = 0; i + 3 < children; i += 4) {
    auto main = containerAt(*bgLayer, i);
    if (!main || main->get_numTiles() == 0) continue;
    double mx = (scroll.x - ox) * p / 100;
    double my = (scroll.y - oy) * p / 100;
    const std::size_t g = static_cast<std::size_t>(i / 4);
    // A group without a wrap rectangle (its tiles come from an attachment) stays unwrapped.
    if (repeatBG && g < layerRects.size() && layerRects[g]) {
      const Rectangle& r = *layerRects[g];
      double sx = 0, sy = 0;
      // fmod keeps the sign of the left operand; an empty extent has no period to wrap by.
      if (r.width > 0) {
        // Brings the offset within one period and puts the copy on the side left open. With width
        // 800 an offset of 900 becomes 100 and the copy goes to -700, covering the gap on the
        // left; -900 becomes -100 and the copy goes to 700.
        mx = std::fmod(mx, r.width);
        sx = mx > 0 ? -r.width : r.width;
      }
      if (r.height > 0) {
        my = std::fmod(my, r.height);
        sy = my > 0 ? -r.height : r.height;
      }
      // Copy a lies beside the main container, b above or below it, and c diagonally. Together
      // they form a two by two block, enough because a period is never smaller than the view.
      const auto a = containerAt(*bgLayer, i + 1), b = containerAt(*bgLayer, i + 2), c = containerAt(*bgLayer, i + 3);
      a->set_x(mx + sx);
      a->set_y(my);
      b->set_x(mx);
      b->set_y(my + sy);
      c->set_x(mx + sx);
      c->set_y(my + sy);
    }
    main->set_x(mx);
    main->set_y(my);
    p += step;
  }
}

// Refills the three copies of each group from its main container, then recomputes the wrap
// rectangles. The number of groups does not change meanwhile, so one count serves both loops.
void TileRenderSurface::renderRepeatingBG() {
  if (!_bgDirty) return;
  _bgDirty = false;
  const int children = bgLayer->get_numTiles();
  for (int i = 0; i + 3 < children; i += 4) {
    const auto main = containerAt(*bgLayer, i);
    for (int copy = 1; copy <= 3; ++copy) {
      const auto target = containerAt(*bgLayer, i + copy);
      target->removeTiles();
      for (const auto& tile : main->tiles()) copyTile(*tile, *target);
    }
  }
  buildRepeatLayers();
  // Copies of a group that has no wrap period would only sit on top of it.
  for (int i = 0; i + 3 < children; i += 4) {
    const std::size_t g = static_cast<std::size_t>(i / 4);
    if (g < layerRects.size() && layerRects[g]) continue;
    for (int copy = 1; copy <= 3; ++copy) containerAt(*bgLayer, i + copy)->removeTiles();
  }
}

// The copy is a snapshot: a background tile that changes later shows the change in its copies only
// after _bgDirty is set again.
void TileRenderSurface::copyTile(const Tile& tile, TileContainer& container) {
  auto copy = std::make_shared<Tile>();
  copy->set_tileset(tile.get_tileset());
  copy->set_id(tile.get_id());
  copy->set_rect(tile.get_rect());
  copy->set_originX(tile.get_originX());
  copy->set_originY(tile.get_originY());
  copy->set_x(tile.get_x());
  copy->set_y(tile.get_y());
  copy->set_scaleX(tile.get_scaleX());
  copy->set_scaleY(tile.get_scaleY());
  container.addTile(copy);
}

// Computes for each background group the rectangle that its wrapping repeats by: the view, grown
// to take in every entity of the group. Only the level's bgEntities count, and without a level no
// group has a rectangle.
void TileRenderSurface::buildRepeatLayers() {
  TRACE("*** BUILD REPEAT LAYERS ***");
  layerRects.clear();
  auto level = game::World::currentLevel();
  if (!level) return;
  auto world = game::World::_instance;
  const double viewW = world ? world->get_viewWidth() : 0;
  const double viewH = world ? world->get_viewHeight() : 0;
  const double cell = RunState::cellSize;
  for (const auto& e : level->bgEntities) {
    if (!e || e->get_cleaned()) continue;
    const auto& cls = *e->entityClass;
    // Order 0 and below draw in the bottom group, so they wrap with it too.
    const std::size_t g = static_cast<std::size_t>(groupIndex(cls.get_gameLayer()));
    // Groups skipped over stay empty optionals: if only group 2 has entities the list has three
    // entries, and 0 and 1 are not wrapped.
    if (layerRects.size() <= g) layerRects.resize(g + 1);
    if (!layerRects[g]) {
      // Starting from the view keeps the period at least one view long; with a single copy per
      // direction, a shorter one would leave gaps.
      layerRects[g] = Rectangle(0, 0, viewW, viewH);
      TRACE("create layer rect for:" + std::to_string(g) + " rect w:" + num::numberToString(viewW) +
            " h:" + num::numberToString(viewH));
    }
    Rectangle& r = *layerRects[g];
    const auto& image = e->get_image();
    const math::Vector2D origin = e->get_origin();
    const platform::geom::Point centre = image ? image->boundCenter : platform::geom::Point(0, 0);
    // The unscaled tile's top left corner: an origin of 300 with a bound centre of 50 starts at
    // 250.
    destPoint.x = num::toInt(origin.x) - num::toInt(centre.x);
    destPoint.y = num::toInt(origin.y) - num::toInt(centre.y);
    double w = cls.imageRect.width, h = cls.imageRect.height;
    const bool scaled = image && (image->get_scaleX() != 1 || image->get_scaleY() != 1);
    if (scaled) {
      // A scaled image is centred on the entity's block of cells instead. With cells of 20,
      // gridPos.x 5, three columns and an image 80 wide, cx is 110, the left edge 70, and the two
      // further columns add 20: it spans 90 to 170 around 130, the middle of cells 100 to 160.
      const int cx = num::toInt(e->gridPos.x * cell + cell * 0.5);
      const int cy = num::toInt(e->gridPos.y * cell + cell * 0.5);
      w = image->get_width();
      h = image->get_height();
      destPoint.x = num::toInt(cx - w * 0.5);
      destPoint.y = num::toInt(cy - h * 0.5);
      if (cls.get_cols() >= 2) destPoint.x += num::toInt(cell * (cls.get_cols() - 1) * 0.5);
      if (cls.get_rows() >= 2) destPoint.y += num::toInt(cell * (cls.get_rows() - 1) * 0.5);
    }
    // Moving the left edge out widens the rectangle by as much, so the right edge stays: 0 to 800
    // with a tile at -100 becomes x -100, width 900. The right edge is tested afterwards, against
    // the new x; a tile ending at 1000 then gives width 1100.
    if (r.x > destPoint.x) {
      r.width += r.x - destPoint.x;
      r.x = destPoint.x;
    }
    if (r.y > destPoint.y) {
      r.height += r.y - destPoint.y;
      r.y = destPoint.y;
    }
    if (r.x + r.width < destPoint.x + w) r.width = destPoint.x + w - r.x;
    if (r.y + r.height < destPoint.y + h) r.height = destPoint.y + h - r.y;
    if (scaled)
      TRACE("final dims x:" + num::numberToString(r.x) + " y:" + num::numberToString(r.y) +
            " w:" + num::numberToString(r.width) + " h:" + num::numberToString(r.height));
  }
}

// The old shape is dropped first, so repeated calls never pile up masks. The new one has the size
// of viewRect at this moment; resize() does not adjust it, so call this again after a size change.
void TileRenderSurface::setMaskEnabled(bool enabled) {
  if (bgMask && bgMask->get_parent().get() == this) removeChild(bgMask);
  if (!enabled) {
    set_mask(nullptr);
    return;
  }
  bgMask = std::make_shared<platform::display::Shape>();
  auto& g = bgMask->get_graphics();
  g.beginFill(0xFF0000, 1);
  g.drawRect(0, 0, viewRect.width, viewRect.height);
  g.endFill();
  addChild(bgMask);
  set_mask(bgMask);
}

bool TileRenderSurface::set_spriteMode(bool value) {
  // A play-only run has no editor to show the sprites in: its level stays on the tile maps.
  if (RunState::playOnly) value = false;
  if (value == _spriteMode) return value;
  // Set before resetPos(), which reads it to choose the position.
  _spriteMode = value;
  resetPos();
  if (value) {
    // The parent test matters after cleanup(), which has already taken the maps out.
    for (const auto& map : {tilemapBG, tilemapFG, tilemapUI})
      if (map->get_parent().get() == this) removeChild(map);
    get_graphics().clear();
    buildSpriteSurface();
  } else {
    cleanSpriteSurface();
    // backgroundPass() places the copies only while repeatBG is on, so otherwise they are hidden.
    const int children = bgLayer->get_numTiles();
    for (int i = 0; i + 3 < children; i += 4)
      for (int copy = 1; copy <= 3; ++copy) containerAt(*bgLayer, i + copy)->set_visible(repeatBG);
    addChild(tilemapBG);
    addChild(tilemapFG);
    addChild(tilemapUI);
  }
  return value;
}

// Builds new layer sprites around the ones kept in the three maps, which are filled whether or not
// sprite mode is on.
void TileRenderSurface::buildSpriteSurface() {
  spriteSurface = std::make_shared<platform::display::Sprite>();
  spriteLayers.clear();
  for (int i = 0; i < kLayers; ++i) {
    spriteLayers.push_back(std::make_shared<platform::display::Sprite>());
    spriteSurface->addChild(spriteLayers.back());
  }
  // The maps are ordered by key, ascending, which is the drawing order.
  const SpriteMap* maps[kLayers] = {&bgObjects, &fgObjects, &uiObjects};
  for (int i = 0; i < kLayers; ++i)
    for (const auto& [key, sprite] : *maps[i]) spriteLayers[static_cast<std::size_t>(i)]->addChild(sprite);
  addChild(spriteSurface);
}

// Only the tree is let go. The sprites stay in their maps for the next switch, and spriteLayers
// keeps its old entries until buildSpriteSurface() clears them.
void TileRenderSurface::cleanSpriteSurface() {
  if (spriteSurface && spriteSurface->get_parent().get() == this) removeChild(spriteSurface);
  spriteSurface = nullptr;
}

// Files the entity's picture under its class's layer less one. Layer 0 thus gets a sprite of its
// own with key -1, although its tiles share the bottom group.
void TileRenderSurface::fileSprite(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) {
  const std::int32_t key = entity->entityClass->get_gameLayer() - 1;
  auto& map = insertMap(layer);
  auto& sprite = map[key];
  if (!sprite) {
    sprite = std::make_shared<platform::display::Sprite>();
    // The name carries the key, which the search below parses back to find the sprite's place.
    sprite->set_name(std::to_string(key));
    const std::size_t index = layer == 0 ? 0 : layer == 2 ? 2 : 1;
    // Outside sprite mode the new sprite waits in its map. In it, the sprite must go in by key at
    // once: with children 0, 2 and 5, key 3 goes to index 2, just before 5.
    if (_spriteMode && index < spriteLayers.size()) {
      auto& target = *spriteLayers[index];
      int at = target.get_numChildren();
      for (int i = 0; i < target.get_numChildren(); ++i) {
        if (std::strtol(target.getChildAt(i)->get_name().c_str(), nullptr, 10) > key) {
          at = i;
          break;
        }
      }
      target.addChildAt(sprite, at);
    }
  }
  // Nor does it give each entity a sprite to hold its picture there: a big level would pay for it in every entity.
  if (entity->particle.lock() || RunState::playOnly) return;
  // An entity inserted again keeps its wrapper, so its image is not wrapped twice.
  if (!entity->imageWrapper) {
    entity->imageWrapper = std::make_shared<ui::SimpleSprite>();
    if (const auto& image = entity->get_image()) entity->imageWrapper->addChild(image);
  }
  sprite->addChild(entity->imageWrapper);
}

// Undoes fileSprite() for one entity. The local pointer keeps the wrapper alive until it and the
// image are detached; the layer's sprite stays in the map even when it is left empty.
void TileRenderSurface::unfileSprite(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) {
  const auto wrapper = std::move(entity->imageWrapper);
  entity->imageWrapper = nullptr;
  if (!wrapper || entity->get_cleaned()) return;
  auto& map = removeMap(layer);
  // find() and not operator[], so that removing never creates an empty entry.
  if (auto it = map.find(entity->entityClass->get_gameLayer() - 1); it != map.end() && it->second) {
    if (wrapper->get_parent() == it->second) it->second->removeChild(wrapper);
  }
  if (const auto& image = entity->get_image(); image && image->get_parent() == wrapper) wrapper->removeChild(image);
}

// Runs once; later calls only trace. The layer containers stay with the surface until it is
// destroyed, so remove() still works on tiles that entities give up afterwards.
void TileRenderSurface::cleanup() {
  TRACE("clean TileRenderSurface");
  if (cleaned_) return;
  cleaned_ = true;
  fgObjects.clear();
  bgObjects.clear();
  uiObjects.clear();
  _bgDirty = true;
  if (_spriteMode) cleanSpriteSurface();
  for (const auto& map : {tilemapBG, tilemapFG, tilemapUI})
    if (map->get_parent().get() == this) removeChild(map);
}

}  // namespace render
