/*
 * Carries one selected entity from a press to a drop. checkForTileDrag waits until the pointer is
 * far enough from the press, takes the entity out of the level and hangs its image on a temporary
 * sprite of the grid. dropDraggingTile takes that sprite down, snaps the entity to the cursor's
 * cell, inserts it again and saves it. Both share draggingTile: while it is set no second drag
 * starts, and while it is empty a drop does nothing.
 */
#include "editor/level/EntityDrag.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/edits/EntityEdits.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace num = platform::system::num;

const platform::display::Sprite* EntityDrag::draggedSprite() const {
  return draggingTile && draggingTile->sprite ? draggingTile->sprite.get() : nullptr;
}

void EntityDrag::checkForTileDrag() {
  const auto& selectedList = selection_.selectedList;
  if (draggingTile || !tileStartDragPos || selectedList.size() != 1) return;
  const auto e = selectedList.front();
  if (!e || !e->get_image()) return;
  // Only a distance below the threshold still counts as a click; one exactly equal to it starts
  // the drag.
  if (WorldPan::distance(view_.pointerPos(), *tileStartDragPos) < WorldPan::DRAG_THRESHOLD) return;
  const auto level = view_.editedLevel("drag an entity out of");
  if (!level) return;

  const auto& world = view_.world;
  TRACE("world.stopDrag");
  // The world must stop following the pointer before the entity starts to, or both would move at
  // once.
  world->stopDrag();
  pan_.worldDragging = false;
  view_.resetSelectLayer();
  const platform::geom::Point stagePos = view_.stagePointer();
  // The point pressed, not the one the pointer has reached by now: the picture catches up with the whole move,
  // also a fast one whose first step went far past the threshold.
  const double density = RunState::screenDensity > 1.0 ? RunState::screenDensity : 1.0;
  // Converted before removeEntity, while the image still has its place and scale in the level's
  // display tree.
  pointCache = e->get_image()->globalToLocal({tileStartDragPos->x * density, tileStartDragPos->y * density});

  level->removeEntity(e);
  const auto image = e->get_image();
  if (!image) {
    TRACE("Something went really wrong when trying to drag object, Abort...");
    return;
  }
  draggingTile = DraggingTile{e, nullptr};
  TRACE("we are dragging an object:" + e->toString());

  auto sprite = std::make_shared<platform::display::Sprite>();
  sprite->set_scaleX(world->get_scaleX());
  sprite->set_scaleY(world->get_scaleY());
  sprite->addChild(image);
  image->set_x(0);
  image->set_y(0);
  view_.host.addChild(sprite);
  draggingTile->sprite = sprite;
  // The grabbed point stays under the pointer, in the grid's own coordinates.
  const platform::geom::Point local = view_.host.globalToLocal(stagePos);
  // With the pointer at 200, a grabbed point of 10 and a scale of 2, the sprite goes to 180, and
  // the grabbed point is drawn at 180 + 20 = 200.
  sprite->set_x(local.x - pointCache.x * sprite->get_scaleX());
  sprite->set_y(local.y - pointCache.y * sprite->get_scaleY());
  sprite->startDrag(false);
  TRACE("drag");
}

void EntityDrag::dropDraggingTile() {
  if (!draggingTile) return;
  tileStartDragPos.reset();
  // A copy, so entity and sprite stay alive through the calls below even if draggingTile is
  // cleared meanwhile.
  const DraggingTile tile = *draggingTile;
  const auto& e = tile.entity;
  const auto image = e ? e->get_image() : nullptr;
  if (e && image) {
    if (const auto& sprite = tile.sprite) {
      sprite->stopDrag();
      if (image->get_parent() == sprite) sprite->removeChild(image);
      if (sprite->get_parent().get() == &view_.host) view_.host.removeChild(sprite);
    }
    const std::int32_t size = RunState::cellSize;
    const std::int32_t x = num::mul(view_.cellX, size);
    const std::int32_t y = num::mul(view_.cellY, size);
    TRACE("DROP TILE into cell: " + num::intToString(view_.cellX) + "," + num::intToString(view_.cellY));
    TRACE("SET DISPLAY POS: " + num::intToString(x) + "," + num::intToString(y));
    e->setDisplayPos(x, y);
    const double sx = image->get_scaleX();
    const double sy = image->get_scaleY();
    if (sx != 1 || sy != 1) {
      TRACE("SET SCALE: " + num::numberToString(sx) + "," + num::numberToString(sy));
      // The last two arguments are the cell's centre in whole pixels: cell 3 of size 25 starts at
      // 75, and 87.5 is cut to 87.
      image->setScale(sx, sy, num::toInt(std::trunc(x + size / 2.0)), num::toInt(std::trunc(y + size / 2.0)));
    }
    if (const auto level = view_.editedLevel("drop the dragged entity into")) {
      e->reset();
      level->insert(e);
      image->physicsDirty = true;
      e->preRender();
      edits::saveEntity(e);
      TRACE("RESULT5 image - image:" + num::numberToString(image->get_x()) + "," + num::numberToString(image->get_y()));
    }
  }
  draggingTile.reset();
}
