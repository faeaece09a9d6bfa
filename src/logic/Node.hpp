#pragma once
// The base of every behaviour block. Blocks that keep start state or per-entity state enter the reset
// registry, which the run-mode switches and level loads reset all at once.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "util/Profiler.hpp"

namespace logic {

class Node : public platform::display::Sprite {
 public:
  // The block's display name.
  std::string name;

  // Time this block's own work in the profiler, under its name: evaluation starts the measurement, and it ends
  // before any signal is passed on and before each early return.
  void startProfile() const { util::Profiler::startBehavior(name); }
  void endProfile() const { util::Profiler::endBehavior(name); }

  // Restores the block's start state; `editing` is true only when the editor is being shown.
  virtual void reset(bool editing);

  // Enters a block in the reset registry (blocks do it when they are built). A block is entered once.
  static void addToResetRegistry(const std::shared_ptr<Node>& node);
  // Resets every registered block, then closes the editor's open settings panel.
  static void resetAll(bool editing);
  // Empties the registry.
  static void cleanupAll();
  static const std::vector<std::shared_ptr<Node>>& registered() { return resetOnToggleMode; }

 private:
  // The registry keeps its blocks until cleanupAll, cleaned ones included.
  static std::vector<std::shared_ptr<Node>> resetOnToggleMode;
};

}  // namespace logic
