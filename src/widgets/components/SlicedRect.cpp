/*
 * Fits nine tiles of a shared slice set to a width and height by setting their positions and
 * scales. The constructor makes the tiles and their map once; resize lays them out, and set_slices
 * runs it again after swapping the tileset. Corner choices are kept apart in corners and reach the
 * tiles through configureCorners, so code that edits corners directly must call it afterwards.
 */
#include "widgets/components/SlicedRect.hpp"

#include <cmath>
#include <string>

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/NineSlice.hpp"

namespace com::corvix::components {

using platform::display::Tile;

SlicedRect::SlicedRect(std::shared_ptr<NineSlice> slices) : slices_(std::move(slices)) {
  // From here on slices_ is read, since the parameter was moved from and is empty.
  if (!slices_) TRACE("[WARN] SlicedRect: no slice set; the face stays empty until one is set");
  tilemap = std::make_shared<platform::display::Tilemap>(width, height, slices_ ? slices_->tileset : nullptr);
  // The slot order must match the order of pieceIds, because piece i goes to slot i; it also fixes
  // which tile covers which.
  std::shared_ptr<Tile>* slots[9] = {&tileTL, &tileTC, &tileTR, &tileCL, &tileCC, &tileCR, &tileBL, &tileBC, &tileBR};
  for (int i = 0; i < 9; ++i) {
    // Every set numbers its pieces 0 … 8 in this order.
    *slots[i] = std::make_shared<Tile>(slices_ ? slices_->pieceIds()[i] : i);
    tilemap->addTile(*slots[i]);
  }
}

SlicedRect::~SlicedRect() = default;

std::array<Tile*, 9> SlicedRect::tiles() const {
  return {tileTL.get(), tileTC.get(), tileTR.get(), tileCL.get(), tileCC.get(),
          tileCR.get(), tileBL.get(), tileBC.get(), tileBR.get()};
}

int SlicedRect::sliceSize() const { return slices_ ? slices_->size : 0; }

// Null is accepted: the tiles lose their tileset and the slice size becomes 0. A new set does not
// reapply corners, so the tiles go on showing the ids they had.
const std::shared_ptr<NineSlice>& SlicedRect::set_slices(const std::shared_ptr<NineSlice>& value) {
  slices_ = value;
  const auto tileset = value ? value->tileset : nullptr;
  for (Tile* t : tiles()) t->set_tileset(tileset);
  resize(width, height);
  return slices_;
}

void SlicedRect::configureCorners() {
  // Without a slice set there are no ids to choose from; corners keeps the choice, but the tiles
  // take it only at a later call.
  if (!slices_) return;
  const auto pick = [&](CornerStyle style, int round) { return style == CornerStyle::Round ? round : slices_->rectCC; };
  tileTL->set_id(pick(corners.topLeft, slices_->rectTL));
  tileTR->set_id(pick(corners.topRight, slices_->rectTR));
  tileBL->set_id(pick(corners.bottomLeft, slices_->rectBL));
  tileBR->set_id(pick(corners.bottomRight, slices_->rectBR));
}

void SlicedRect::makeSquare() {
  corners = {CornerStyle::Square, CornerStyle::Square, CornerStyle::Square, CornerStyle::Square};
  configureCorners();
}

void SlicedRect::copyConfig(const SlicedRect& other) {
  corners = other.corners;
  configureCorners();
}

void SlicedRect::addChildren(platform::display::DisplayObjectContainer& parent) { parent.addChild(tilemap); }

void SlicedRect::removeChildren(platform::display::DisplayObjectContainer& parent) { parent.removeChild(tilemap); }

// Tile positions are relative to the map, so moving the face needs no new layout.
void SlicedRect::move(int x, int y) {
  tilemap->set_x(x);
  tilemap->set_y(y);
}

void SlicedRect::resize(double w, double h) {
  // Written as a negated range test so that NaN is refused too. A refused size leaves the previous
  // width, height and layout in place.
  if (!(w >= 0 && w <= kMaxSize && h >= 0 && h <= kMaxSize)) {
    TRACE("[WARN] SlicedRect: size " + platform::system::num::numberToString(w) + " x " +
          platform::system::num::numberToString(h) + " ignored");
    return;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  // With s = 10 and a width of 100, the scale is (100 - 20) / 10 = 8: the centre column starts at
  // 10, covers 80 and meets the right column at 90.
  const double W = width, H = height, s = sliceSize();
  // A refused (empty) slice set has size 0: the tiles show nothing, so their scale does not matter.
  const double mx = s > 0 ? (W - 2 * s) / s : 0, my = s > 0 ? (H - 2 * s) / s : 0;
  tilemap->set_width(W);
  tilemap->set_height(H);
  struct Place {
    Tile* tile;
    double x, y;
    bool sx, sy;
  };
  const Place places[9] = {
      {tileTL.get(), 0, 0, false, false},     {tileTC.get(), s, 0, true, false},     {tileTR.get(), W - s, 0, false, false},
      {tileCL.get(), 0, s, false, true},      {tileCC.get(), s, s, true, true},      {tileCR.get(), W - s, s, false, true},
      {tileBL.get(), 0, H - s, false, false}, {tileBC.get(), s, H - s, true, false}, {tileBR.get(), W - s, H - s, false, false},
  };
  // Corners are never scaled and edges only along one axis; the flags are fixed per tile, so no
  // scale from an earlier size is left behind.
  for (const Place& p : places) {
    p.tile->set_x(p.x);
    p.tile->set_y(p.y);
    if (p.sx) p.tile->set_scaleX(mx);
    if (p.sy) p.tile->set_scaleY(my);
  }
}

}  // namespace com::corvix::components
