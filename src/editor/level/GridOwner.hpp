#pragma once
// What the grid's parts ask of the grid that holds them: the editor around the level (its toolbar and
// tutorial) is the grid's to reach, not theirs.
#include <memory>

#include "platform/geom/Point.hpp"

namespace platform::display {
class DisplayObject;
}

class GridOwner {
 public:
  // The release that follows is the interface's, not the level's.
  virtual void clickHole() = 0;
  // A stroke's save failed: clone painting ends as the toolbar's done-cloning command ends it.
  virtual void cloningFailed() = 0;
  // Clone painting began from the edit menu: the toolbar's done-cloning button and the tutorial's step.
  virtual void cloningStarted() = 0;
  // The create window opened over the level: the tutorial's target, and a moment later its next step.
  virtual void createWindowOpened(const std::shared_ptr<platform::display::DisplayObject>& window) = 0;
  // The toolbar fades back while the pointer works on the level.
  virtual void fadeToolbar(const platform::geom::Point& pos) = 0;
  // The tutorial is under way.
  virtual bool tutorialRunning() const = 0;
  // The tutorial, under way, takes no click at this point of the stage.
  virtual bool tutorialRefuses(const platform::geom::Point& pos) const = 0;

 protected:
  ~GridOwner() = default;
};
