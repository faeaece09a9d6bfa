#pragma once
// A tool of the grid: a small state machine over the press, the moves and the release of the pointer on the
// level. The grid's input hands each of them to the tool in use once the level is known to take it.
#include "platform/geom/Point.hpp"

namespace game {
class Level;
}
class ClonePainter;
class EntityDrag;
class GridOwner;
class GridSelection;
class GridView;
class RubberBand;
class ScaleHandle;
class WorldPan;

class GridTool {
 public:
  // What the tools work on.
  struct Parts {
    GridView& view;
    GridSelection& selection;
    RubberBand& band;
    WorldPan& pan;
    EntityDrag& drag;
    ClonePainter& painter;
    ScaleHandle& scale;
    GridOwner& owner;
  };

  explicit GridTool(const Parts& parts) : p_(parts) {}
  virtual ~GridTool() = default;
  GridTool(const GridTool&) = delete;
  GridTool& operator=(const GridTool&) = delete;

  // The press at the pointer (design pixels), above the toolbar's strip: by default where a drag starts.
  virtual void press(const platform::geom::Point& pos);
  // A move over the level.
  virtual void move(game::Level& level) = 0;
  // The release at the pointer on the level: by default what every release does, then a click if one is left.
  virtual void release(const platform::geom::Point& pos);

  // The point lies in the toolbar's strip at the bottom of the stage.
  static bool inToolbarBand(double y);

 protected:
  // The cursor follows the pointer, and the world once the press has gone past the threshold.
  void followPointer();
  // What a release does before it is a click: an open window takes it (and closes when it should), a dragged
  // entity drops, a world drag ends, a clone stroke is saved. True when a click on the level is left.
  bool releaseOnLevel(const platform::geom::Point& pos);
  // A click on the level: the create menu at the cursor's cell, unless the tutorial refuses the click.
  void clickOnLevel(const platform::geom::Point& pos);

  Parts p_;
};
