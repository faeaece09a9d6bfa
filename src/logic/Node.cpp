#include "logic/Node.hpp"

#include "platform/system/Resets.hpp"

#include <algorithm>

namespace logic {

std::vector<std::shared_ptr<Node>> Node::resetOnToggleMode;

namespace {
const platform::system::ResetRegistration resetOfNode{"logic::Node", &Node::cleanupAll};
}  // namespace

void Node::reset(bool) {}

void Node::addToResetRegistry(const std::shared_ptr<Node>& node) {
  if (!node) return;
  if (std::find(resetOnToggleMode.begin(), resetOnToggleMode.end(), node) == resetOnToggleMode.end())
    resetOnToggleMode.push_back(node);
}

void Node::resetAll(bool editing) {
  // A reset may build or clean blocks: walk a copy.
  const auto blocks = resetOnToggleMode;
  for (const auto& node : blocks) node->reset(editing);
  // The workbench's open settings panel is closed here once the workbench exists.
}

void Node::cleanupAll() { resetOnToggleMode.clear(); }

}  // namespace logic
