#pragma once
// The pointer on a level's canvas: a press drags the canvas (or starts the selection band), a move over a
// link marks it for deletion, a click deletes that link or opens the canvas menu, the wheel zooms. The
// behaviour window hands its pointer events to the level in focus, which hands them here; the workbench owns it.
#include "logic/Signal.hpp"
#include "platform/geom/Point.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class Workbench;

class CanvasPointer {
 public:
  explicit CanvasPointer(Workbench& owner) : owner_(owner) {}
  CanvasPointer(const CanvasPointer&) = delete;
  CanvasPointer& operator=(const CanvasPointer&) = delete;

  void onMouseDown(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseUp(platform::events::Event& event);
  void onMouseOut(platform::events::Event& event);
  void onMouseWheel(platform::events::Event& event);
  // Deletes a link by click: both end blocks told (code 2), one delLinks record, links and hit map redrawn.
  void deleteLink(const logic::LinkPtr& link);

  // Where the last press went down, on the stage: a release near it is a click.
  platform::geom::Point startMove;

 private:
  // The link under the pointer is shown as one to delete; the one before goes back to normal.
  void hoverLink(const logic::LinkPtr& link);

  Workbench& owner_;
};

}  // namespace ui
