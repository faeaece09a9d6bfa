#pragma once
// Live highlighting of the blocks that carry signals while a game runs inside the editor.
#include <memory>
#include <vector>

namespace logic {

class Node;
class Link;

class LiveMode {
 public:
  static bool forceUpdate;
  static std::vector<std::shared_ptr<Node>> liveNodes;
  // Links shown carrying a signal, until their time-out.
  static std::vector<std::shared_ptr<Link>> liveLinks;

  // Drops every highlight (newest first) and redraws.
  static void reset();
  static void render();
  // Keeps a link shown as active (stamped now) until its time-out; a link is listed once.
  static void enableLink(const std::shared_ptr<Link>& link);

  LiveMode() = delete;
};

}  // namespace logic
