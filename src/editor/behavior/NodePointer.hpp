#pragma once
// A drawn block's pointer handling: hovering its pins, the clicks that open its notes or settings, and dragging
// it (with its downstream chain) on the behaviour window's drag layer. Each NodeView owns one.
#include <cstdint>
#include <memory>
#include <optional>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class NodeView;

class NodePointer {
 public:
  explicit NodePointer(NodeView& view) : view(view) {}
  NodePointer(const NodePointer&) = delete;
  NodePointer& operator=(const NodePointer&) = delete;

  // A press on a pin starts a link from it.
  static void startLink(const logic::PortPtr& port);
  // While a link is drawn: the pins it cannot join are dimmed; all come back at its release.
  static void disableIncompatiblePorts(const logic::Link& link);
  static void reenableAllPorts();

  // The hover state of a pin: the port under the pointer offers itself to a link being drawn.
  void activatePort(const logic::PortPtr& port);
  void deactivatePort(const logic::PortPtr& port);

  void onRollOver(platform::events::Event& event);
  void onRollOut(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseDown(platform::events::Event& event);
  // A release on the block or the stage: a click toggles notes or settings, a drag drops the lifted blocks.
  // Two releases on a bundle in quick succession open it.
  void onMouseUp(platform::events::Event& event);
  void tick(platform::events::Event& event);
  // Lifts the block (and, without Shift, its downstream chain) into the behaviour window's drag layer.
  void popOut(platform::Dynamic& list);
  // Drops a lifted block back on the workbench in focus, snapped.
  void popIn(platform::Dynamic& list);
  void redrawPoppedLinks();
  // Sprite at round(x / 90) * 90, round(y / 32) * 32, then evalPos follows.
  void snap();
  void updateEvalPos();
  // The block is cleaned: a press or lift in progress ends, its listeners go.
  void endInteraction();
  // The press of this block is in progress (its frame and stage listeners are on).
  bool get_pressed() const { return releaseListener != nullptr; }

  // The block it handles; it dies with it.
  NodeView& view;
  bool moved = false;
  platform::geom::Point startDragPos;
  bool poppedOut = false;
  bool poppedOutSingle = false;
  std::int32_t lastUpdatedLinks = 0;

  // --- a press in progress ---
  // Listener handles, type-erased so this header needs no event headers; dropping one removes its listener.
  std::shared_ptr<void> moveListener;     // "mouseMove" on the sprite while the pointer is over the block
  std::shared_ptr<void> tickListener;     // "enterFrame" on the sprite while pressed
  std::shared_ptr<void> releaseListener;  // "mouseUp" on the stage while pressed
  // While the block is lifted its sprite's own release listener stands down: the stage's drops it.
  bool spriteReleaseMuted = false;
  // Positions {x, y, id} of the lifted blocks before and after the drag (the pressed block keeps them).
  platform::Dynamic prevNodes;
  platform::Dynamic postNodes;

 private:
  // The release of a press: the block's own part of onMouseUp, before a bundle's double click.
  void release(platform::events::Event& event);
  // The pointer's position on the stage, or none when the block is not on one.
  std::optional<platform::geom::Point> pointerOnStage() const;
  // What the levels of the block's session share.
  BehaviorSession& state() const;
};

}  // namespace ui
