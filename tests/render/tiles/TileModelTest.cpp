/*
 * Checks the tile model through its properties, bounds and flags, without rendering a picture. A
 * Tileset maps ids to rectangles of a bitmap, tiles refer to those ids, and containers nest tiles
 * into a tree whose root belongs to a Tilemap. Tilesets are looked up from the tile towards the
 * map, transforms combine along the same path, and changes travel up it to mark the map for
 * redrawing. Containers keep their tiles alive, but a tile's link to its parent does not keep the
 * parent alive, so the tests also cover what is left when an owner goes first.
 */
#include <gtest/gtest.h>

#include "support/GeomExpect.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::display;
using platform::geom::Matrix;
using platform::geom::Rectangle;

namespace {

using testsupport::expectRect;

// Ids follow the order of the addRect calls, and the sizes expected below rest on them: id 0 is 20
// × 10 and id 1 is 8 × 8. Each call builds a new tileset, so a test may change its own freely.
std::shared_ptr<Tileset> atlas() {
  auto ts = std::make_shared<Tileset>(std::make_shared<BitmapData>(64, 64, true, 0));
  ts->addRect({0, 0, 20, 10});   // 0
  ts->addRect({20, 0, 8, 8});    // 1
  return ts;
}

// Returns the tiles themselves in index order, not their numeric ids, so one comparison checks
// both identity and order.
std::vector<std::shared_ptr<Tile>> ids(const TileContainer& c) { return c.tiles(); }

}  // namespace

TEST(Tileset, IdsFollowInsertionOrderAndLookupsFindTheFirstEqualRectangle) {
  Tileset ts(std::make_shared<BitmapData>(8, 8), {{0, 0, 4, 4}});
  // The rectangle given to the constructor already has id 0, so the first one added gets 1.
  EXPECT_EQ(ts.addRect({4, 0, 4, 4}), 1);
  EXPECT_EQ(ts.addRect({0, 4, 4, 4}), 2);
  EXPECT_EQ(ts.addRect({4, 0, 4, 4}), 3);  // the same rectangle twice gets a new id
  EXPECT_EQ(ts.get_numRects(), 4);

  EXPECT_EQ(ts.getRectID({4, 0, 4, 4}), 1);
  EXPECT_TRUE(ts.hasRect({0, 4, 4, 4}));
  EXPECT_EQ(ts.getRectID({4, 0, 4, 5}), -1);  // every field counts
  EXPECT_FALSE(ts.hasRect({1, 0, 4, 4}));

  ASSERT_TRUE(ts.getRect(2).has_value());
  expectRect(*ts.getRect(2), 0, 4, 4, 4);
  // Four rectangles have ids 0 to 3, so 4 is the first id past the end.
  EXPECT_FALSE(ts.getRect(4).has_value());
  EXPECT_FALSE(ts.getRect(-1).has_value());
}

TEST(Tileset, CloneSharesTheBitmapButNotTheRectangles) {
  auto ts = atlas();
  auto copy = ts->clone();
  EXPECT_EQ(copy->get_bitmapData(), ts->get_bitmapData());
  // The copy starts with ids 0 and 1, so its new rectangle becomes 2, while the original still
  // counts two.
  EXPECT_EQ(copy->addRect({0, 0, 1, 1}), 2);
  EXPECT_EQ(ts->get_numRects(), 2);

  auto other = std::make_shared<BitmapData>(4, 4);
  ts->set_bitmapData(other);
  EXPECT_EQ(ts->get_bitmapData(), other);
  EXPECT_EQ(ts->getRectID({20, 0, 8, 8}), 1);  // ids survive a new bitmap
}

TEST(TileContainer, InsertionMovesAndClampsIndexes) {
  auto c = std::make_shared<TileContainer>();
  auto a = std::make_shared<Tile>(0), b = std::make_shared<Tile>(1), d = std::make_shared<Tile>(2);

  // An index past the end appends (a map's only tile may be added "at 1").
  EXPECT_EQ(c->addTileAt(a, 1), a);
  // A negative index is clamped to 0, which puts b in front of a.
  EXPECT_EQ(c->addTileAt(b, -5), b);
  c->addTile(d);
  EXPECT_EQ(ids(*c), (std::vector<std::shared_ptr<Tile>>{b, a, d}));
  EXPECT_EQ(a->get_parent(), c);

  // Adding a tile that is already here moves it to the top.
  c->addTile(b);
  EXPECT_EQ(ids(*c), (std::vector<std::shared_ptr<Tile>>{a, d, b}));
  c->setTileIndex(b, 0);
  EXPECT_EQ(c->getTileIndex(b), 0);
  // setTileIndex left the order b, a, d; swapping the two ends gives d, a, b.
  c->swapTilesAt(0, 2);
  EXPECT_EQ(ids(*c), (std::vector<std::shared_ptr<Tile>>{d, a, b}));

  // A tile lives in one container: adding it elsewhere takes it out of here.
  auto other = std::make_shared<TileContainer>();
  other->addTile(a);
  EXPECT_EQ(c->get_numTiles(), 2);
  EXPECT_EQ(c->getTileIndex(a), -1);
  EXPECT_EQ(a->get_parent(), other);

  // Two tiles are left, so index 2 is just past the end. Reading and removing give null for a bad
  // index, where adding clamps it.
  EXPECT_EQ(c->getTileAt(2), nullptr);
  EXPECT_EQ(c->getTileAt(-1), nullptr);
  EXPECT_EQ(c->removeTileAt(7), nullptr);
  EXPECT_EQ(c->removeTile(a), a);  // not here: nothing happens
  EXPECT_EQ(a->get_parent(), other);
}

TEST(TileContainer, RemoveTilesTakesAnInclusiveRangeAndClearsParents) {
  auto c = std::make_shared<TileContainer>();
  std::vector<std::shared_ptr<Tile>> t;
  // addTile returns the tile it was given. The vector's own references keep removed tiles alive so
  // that their parents can still be read.
  for (int i = 0; i < 5; ++i) t.push_back(c->addTile(std::make_shared<Tile>(i)));

  c->removeTiles(1, 2);
  EXPECT_EQ(ids(*c), (std::vector<std::shared_ptr<Tile>>{t[0], t[3], t[4]}));
  EXPECT_EQ(t[1]->get_parent(), nullptr);

  // The container holds t[0], t[3] and t[4] here, so only t[4] goes.
  c->removeTiles(2, 100);  // an end past the last means the last
  EXPECT_EQ(c->get_numTiles(), 2);
  c->removeTiles(5, 1);    // empty range
  EXPECT_EQ(c->get_numTiles(), 2);
  // With no arguments the range covers all the tiles.
  c->removeTiles();
  EXPECT_EQ(c->get_numTiles(), 0);
  EXPECT_EQ(t[0]->get_parent(), nullptr);
}

TEST(TileContainer, RefusesCyclesAndForgetsParentsThatDie) {
  auto outer = std::make_shared<TileContainer>();
  auto inner = std::make_shared<TileContainer>();
  auto leaf = std::make_shared<Tile>();
  outer->addTile(inner);
  inner->addTile(leaf);
  EXPECT_TRUE(outer->contains(leaf));
  EXPECT_FALSE(inner->contains(outer));

  // Must exist before the refused calls, or their message would not be captured.
  platform::system::TraceCapture cap;
  // outer already holds inner. Accepting this would make each own the other, so neither would ever
  // be freed, and a walk up the parents would not end.
  EXPECT_EQ(inner->addTile(outer), nullptr);
  EXPECT_EQ(inner->addTile(inner), nullptr);
  EXPECT_TRUE(cap.contains("cannot hold itself"));
  // A refused add must leave the links as they were: outer still has no parent and inner still
  // belongs to outer.
  EXPECT_EQ(outer->get_parent(), nullptr);
  EXPECT_EQ(inner->get_parent(), outer);

  // Drops the last reference to outer, while the local variable keeps inner alive. The parent must
  // then read as null, not dangle.
  outer.reset();
  EXPECT_EQ(inner->get_parent(), nullptr);
  inner.reset();
  EXPECT_EQ(leaf->get_parent(), nullptr);
  leaf->set_x(3);  // no owner left to tell: must not touch freed memory
}

TEST(TileContainer, CloneCopiesPropertiesAndTilesDeeply) {
  auto c = std::make_shared<TileContainer>(5, 6);
  c->set_alpha(0.5);
  auto t = std::make_shared<Tile>(3, 1, 2);
  t->set_colorTransform(platform::geom::ColorTransform(0.5, 1, 1, 1));
  t->set_blendMode(BlendMode::ADD);
  t->set_data(platform::dynamic::Dynamic(7));
  c->addTile(t);

  // The cast succeeds only if the clone is itself a container and not a plain tile.
  auto copy = std::dynamic_pointer_cast<TileContainer>(c->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_x(), 5);
  EXPECT_EQ(copy->get_alpha(), 0.5);
  ASSERT_EQ(copy->get_numTiles(), 1);
  auto t2 = copy->getTileAt(0);
  // The copy holds a new tile whose parent is the copy; the original tile stays in c.
  EXPECT_NE(t2, t);
  EXPECT_EQ(t2->get_parent(), copy);
  EXPECT_EQ(t2->get_id(), 3);
  EXPECT_EQ(t2->get_colorTransform()->redMultiplier, 0.5);
  EXPECT_EQ(t2->get_blendMode(), BlendMode::ADD);
  EXPECT_EQ(t->get_parent(), c);
}

// Tile transform = parent × translate(x, y) × rotate × scale × translate(−origin), checked on the
// bounds of a 20 × 10 picture.
TEST(TileTransform, ComposesOriginScaleRotationAndParents) {
  // The numbers are in the order the Tile constructor takes them after the id.
  struct Case {
    const char* name;
    double x, y, sx, sy, rot, ox, oy;
    Rectangle expected;
  };
  // Scale about the origin: the left edge is 30 − 2·10 = 10 and the top 40 − 3·5 = 25, with size
  // 40 × 30. Quarter turn: the picture reaches 10 either side of the origin in x and 5 in y, and
  // turning swaps these, so x runs from 45 to 55 and y from 40 to 60.
  const Case cases[] = {
      {"plain", 3, 4, 1, 1, 0, 0, 0, {3, 4, 20, 10}},
      {"origin is the pivot", 30, 40, 1, 1, 0, 10, 5, {20, 35, 20, 10}},
      {"scale about the origin", 30, 40, 2, 3, 0, 10, 5, {10, 25, 40, 30}},
      {"mirror around the origin", 30, 40, -1, 1, 0, 5, 0, {15, 40, 20, 10}},
      {"vertical mirror", 0, 0, 1, -1, 0, 0, 0, {0, -10, 20, 10}},
      {"zero scale", 7, 8, 0, 1, 0, 0, 0, {7, 8, 0, 10}},
      {"quarter turn clockwise about the origin", 50, 50, 1, 1, 90, 10, 5, {45, 40, 10, 20}},
      {"half turn", 0, 0, 1, 1, 180, 0, 0, {-20, -10, 20, 10}},
  };
  auto ts = atlas();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = std::make_shared<Tilemap>(100, 100, ts);
    auto t = std::make_shared<Tile>(0, c.x, c.y, c.sx, c.sy, c.rot, c.ox, c.oy);
    // The tile has no tileset of its own, so id 0 gets its 20 × 10 rectangle only once the tile is
    // in the map.
    map->addTile(t);
    auto r = t->getBounds(nullptr);
    expectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

TEST(TileTransform, NestedContainersComposeAndBoundsCanBeTakenInAnyTileSpace) {
  auto map = std::make_shared<Tilemap>(200, 200, atlas());
  // A layer pivoting on its centre, as a view-sized layer does.
  auto layer = std::make_shared<TileContainer>(100, 50, 2, 2, 0, 100, 50);
  auto group = std::make_shared<TileContainer>(10, 0);
  auto t = std::make_shared<Tile>(1, 100, 50);  // 8 × 8 picture
  map->addTile(layer);
  layer->addTile(group);
  group->addTile(t);

  // group at 10 inside a layer scaled ×2 about (100, 50): x = 100 + (110 − 100)·2 = 120.
  expectRect(t->getBounds(nullptr), 120, 50, 16, 16);
  // In the group's space only the tile's own position counts; the group's offset of 10 and the
  // layer's scale are left out.
  expectRect(t->getBounds(group), 100, 50, 8, 8);
  expectRect(t->getBounds(t), 0, 0, 8, 8);
  expectRect(layer->getBounds(nullptr), 120, 50, 16, 16);
  // The width includes the tile's own scale of 1 but not the layer's ×2, unlike the bounds of 16
  // above.
  EXPECT_NEAR(t->get_width(), 8, 1e-9);

  // Matrix round trip keeps a mirror on the axis that had it.
  auto m = std::make_shared<Tile>(0, 1, 2, -2, 3, 30);
  // A matrix alone doesn't tell which axis is mirrored: scales −2 and 3 at 30° give the same
  // matrix as 2 and −3 at −150°. set_matrix has to pick the form the tile had before.
  Matrix before = m->get_matrix();
  m->set_matrix(before);
  EXPECT_NEAR(m->get_scaleX(), -2, 1e-9);
  EXPECT_NEAR(m->get_scaleY(), 3, 1e-9);
  EXPECT_NEAR(m->get_rotation(), 30, 1e-9);
  EXPECT_EQ(m->get_x(), 1);
}

TEST(TileTransform, TheTilesetComesFromTheTileThenItsContainersThenTheMap) {
  auto mapSet = atlas();                      // rect 0 is 20 × 10
  // Its id 0 is 4 × 6 where the map's is 20 × 10, so the measured size shows which tileset was
  // used.
  auto ownSet = std::make_shared<Tileset>(std::make_shared<BitmapData>(8, 8), std::vector<Rectangle>{{0, 0, 4, 6}});
  auto map = std::make_shared<Tilemap>(50, 50, mapSet);
  auto group = std::make_shared<TileContainer>();
  auto t = std::make_shared<Tile>(0);
  map->addTile(group);
  group->addTile(t);
  EXPECT_EQ(t->effectiveTileset(), mapSet);
  EXPECT_NEAR(t->get_width(), 20, 1e-9);

  group->set_tileset(ownSet);
  EXPECT_EQ(t->effectiveTileset(), ownSet);
  EXPECT_NEAR(t->get_width(), 4, 1e-9);

  // Cleared first, so the height of 6 can only come from the tile's own tileset.
  group->set_tileset(nullptr);
  t->set_tileset(ownSet);
  EXPECT_NEAR(t->get_height(), 6, 1e-9);

  // An explicit rectangle replaces the id; an id with no rectangle has no picture.
  t->set_rect(Rectangle(0, 0, 3, 3));
  EXPECT_NEAR(t->get_width(), 3, 1e-9);
  // The explicit rectangle has to go first, or it would hide the id. The tile's own set holds only
  // id 0, so 9 finds nothing.
  t->set_rect(std::nullopt);
  t->set_id(9);
  expectRect(t->getBounds(nullptr), 0, 0, 0, 0);
}

TEST(Tilemap, SizeIsAClipThatBoundsAndHitTestsTheMap) {
  auto holder = std::make_shared<Sprite>();
  auto map = std::make_shared<Tilemap>(40, 30, atlas());
  holder->addChild(map);
  map->set_x(100);
  // At 20 × 10 the tile spans (35, 25) to (55, 35), beyond the 40 × 30 clip.
  map->addTile(std::make_shared<Tile>(0, 35, 25));  // reaches past the clip

  expectRect(map->getBounds(nullptr), 100, 0, 40, 30);  // tiles do not widen it
  EXPECT_TRUE(map->hitTestPoint(101, 1));
  EXPECT_TRUE(map->hitTestPoint(139, 29, true));  // no tile there, still inside
  EXPECT_FALSE(map->hitTestPoint(150, 29, true));  // on the tile, outside the clip

  // The fraction is cut off, giving 80 and not 81.
  map->set_width(80.7);
  map->set_height(20);
  EXPECT_EQ(map->get_scaleX(), 1);  // resized, not scaled
  EXPECT_EQ(map->clipWidth(), 80);
  EXPECT_EQ(map->get_width(), 80);
  EXPECT_EQ(map->get_height(), 20);
  map->set_scaleX(2);
  // The clip of 80 times the scale of 2; the clip itself is unchanged.
  EXPECT_EQ(map->get_width(), 160);
  // A negative width becomes an empty clip.
  map->set_width(-3);
  EXPECT_EQ(map->clipWidth(), 0);
}

TEST(Tilemap, ChangesAnywhereInTheTreeAskForARedraw) {
  auto map = std::make_shared<Tilemap>(10, 10, atlas());
  auto group = std::make_shared<TileContainer>();
  auto t = std::make_shared<Tile>();
  map->addTile(group);
  group->addTile(t);
  EXPECT_EQ(t->owningTilemap(), map.get());
  // Tiles added to the map go into its root container, which is the parent they report.
  EXPECT_EQ(group->get_parent(), map->tileRoot());
  EXPECT_TRUE(map->contains(t));

  using Change = std::function<void()>;
  // The changes run in order on the same tile, so removal must stay last: once t is out of the
  // group, its setters no longer reach the map.
  const std::pair<const char*, Change> changes[] = {
      {"x", [&] { t->set_x(4); }},
      {"rotation", [&] { t->set_rotation(45); }},
      {"alpha", [&] { t->set_alpha(0.5); }},
      {"colour", [&] { t->set_colorTransform(platform::geom::ColorTransform(0, 0, 0, 1)); }},
      {"id", [&] { t->set_id(1); }},
      {"invalidate", [&] { t->invalidate(); }},
      {"container", [&] { group->set_visible(false); }},
      {"removal", [&] { group->removeTile(t); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Without this the flag left by the step before would let a change that marks nothing pass.
    map->clearRenderDirty();
    change();
    EXPECT_TRUE(map->isRenderDirty());
  }

  // A tile taken out no longer reaches the map; a tile outliving its map is harmless.
  map->clearRenderDirty();
  t->set_x(9);
  EXPECT_FALSE(map->isRenderDirty());
  // Puts the tile back so that it is attached when the map is destroyed. The local reference keeps
  // it alive, and its setter must then find no owner to notify.
  map->addTile(t);
  map.reset();
  EXPECT_EQ(t->owningTilemap(), nullptr);
  t->set_x(1);
}
