#pragma once
// Live highlighting of the blocks that carry signals while a game runs inside the editor. The run-time keeps
// which blocks and links are lit and which entity is watched; the editor draws the highlight through the
// graph's editor port (IGraphEditor), which does nothing while only playing.
#include <memory>
#include <vector>

namespace core {
class Entity;
}

namespace logic {

class Node;
class Link;

class LiveMode {
 public:
  // Seconds a highlight lasts after the last signal that refreshed it.
  static constexpr double HIGHLIGHT_DELAY = 0.6;

  static bool forceUpdate;
  static std::vector<std::shared_ptr<Node>> liveNodes;
  // Links shown carrying a signal, until their time-out.
  static std::vector<std::shared_ptr<Link>> liveLinks;

  // Whether live highlighting shows signals of this entity: none is watched, or this one is. A watched
  // entity that has gone watches nothing that is still running.
  static bool watching(const std::shared_ptr<core::Entity>& entity);
  // Null watches every entity again.
  static void set_watching(const std::shared_ptr<core::Entity>& entity);

  // One frame (seconds on the platform timer): highlights older than the delay end, live links scroll, and
  // the level on screen is redrawn.
  static void think(double now);
  // Drops every highlight (newest first) and redraws.
  static void reset();
  static void render();
  static void timeoutNode(Node& node);
  static void timeoutLink(Link& link);
  // The platform timer in seconds, the clock of stamps and frames.
  static double now();
  // Keeps a block shown as firing (stamped now) until its time-out; a block is listed once.
  static void enableNode(const std::shared_ptr<Node>& node);
  // Keeps a link shown as active (stamped now) until its time-out; a link is listed once.
  static void enableLink(const std::shared_ptr<Link>& link);
  // The block's face lit (or plain again), when the editor draws it.
  static void lightNode(Node& node, bool on);
  static void lightLink(Link& link, bool on);
  static bool shows(const Node& node);

  LiveMode() = delete;

 private:
  static std::weak_ptr<core::Entity> _watching;
  static bool _watchingSet;
};

}  // namespace logic
