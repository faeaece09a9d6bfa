#pragma once
// Live highlighting of the blocks that carry signals while a game runs inside the editor.
#include <memory>
#include <vector>

namespace logic {

class Node;

class LiveMode {
 public:
  static bool forceUpdate;
  static std::vector<std::shared_ptr<Node>> liveNodes;

  // Drops every highlight (newest first) and redraws.
  static void reset();
  static void render();

  LiveMode() = delete;
};

}  // namespace logic
