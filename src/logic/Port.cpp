/*
 * Keeps a port's id, its links and its ties to bundle blocks in step. An id is rebuilt whenever
 * the block's id or the port's index changes, and the rebuild is written through to the bound
 * bundle blocks, which are held weakly. Links are ordered by where their targets sit on the
 * canvas, and sending follows that order. Clean-up works through the links themselves, and
 * pictures are left to the editor hooks.
 */
#include "logic/Port.hpp"

#include <algorithm>

#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace logic {

Port::Port(Node* node_, bool flow_, std::int32_t index_) : flow(flow_), node(node_), index(index_) {
  // No bundle block is bound yet, so this only sets the id; without an owner it is just "i0" or
  // "o0".
  updateId(node ? node->get_id() : std::string(), index);
}

const std::string& Port::updateId(const std::string& nodeId, std::int32_t idx) {
  // Block "12" with output index 3 gives "12o3".
  _id = nodeId + (flow == INPUT ? "i" : "o") + std::to_string(idx);
  if (auto in = _nodeGroupInput.lock()) {
    in->portId = _id;
    TRACE("update nodeGroupInput port id:" + _id);
  }
  if (auto out = nodeGroupOutput.lock()) {
    out->portId = _id;
    TRACE("update nodeGroupOutput port id:" + _id);
  }
  return _id;
}

std::shared_ptr<NodeGroupInput> Port::set_nodeGroupInput(const std::shared_ptr<NodeGroupInput>& block) {
  if (!block) {
    TRACE("ERROR: failed to set null nodeGroupInput");
    // The existing binding stays and is returned, so the result can be non-null after a refused
    // call.
    return _nodeGroupInput.lock();
  }
  _nodeGroupInput = block;
  GraphHooks::editor().showPortLabel(
      *this, platform::system::Utf8::sub(block->get_tag().value_or(std::string()), 0, Node::LABEL_MAX), false);
  return block;
}

namespace {
// Height of the receiving pin on the canvas; a link that lost its input sorts first.
double targetHeight(const Link& link) {
  const Port* in = link.input.get();
  if (!in) return 0;
  return in->offset.y + (in->node ? in->node->evalPos.y : 0);
}
}  // namespace

std::int32_t Port::linkOrder(const LinkPtr& a, const LinkPtr& b) {
  const double ka = targetHeight(*a);
  const double kb = targetHeight(*b);
  return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

void Port::sortLinks() {
  if (links.size() < 2) return;
  // Equal heights keep their present order, so repeated sorting does not reshuffle delivery.
  std::stable_sort(links.begin(), links.end(), [](const LinkPtr& a, const LinkPtr& b) { return linkOrder(a, b) < 0; });
}

void Port::removeLink(const LinkPtr& link) {
  auto it = std::find(links.begin(), links.end(), link);
  if (it != links.end()) links.erase(it);
}

void Port::cleanup() {
  if (_cleaned) return;
  // Each link's clean-up takes it out of this list: walk a copy.
  const auto attached = links;
  for (const auto& link : attached) link->cleanup();
  links.clear();
  _cleaned = true;
}

// The ports may come in either order. The rule is one-way: a number output (2) fits a text input
// (1), but a text output does not fit a number input. Two ports of the same flow are not rejected
// here.
bool Port::arePortTyesCompatible(const Port& a, const Port& b) {
  const Port& input = a.flow == INPUT ? a : b;
  const Port& output = a.flow == INPUT ? b : a;
  const std::int32_t in = input.dataType;
  switch (output.dataType) {
    case 2:
      return in == 2 || in == 1;
    case 3:
      return in == 3 || in == 5;
    case 4:
      return in == 4 || in == 5;
    default:
      return in == output.dataType;
  }
}

std::string Port::toString() const {
  return "[Port] (" + _id + "): '" + name.value_or("") + "' " +
         (flow == INPUT ? "input" : "output") + " on Node:" + (node ? node->toString() : std::string("null"));
}


void Port::showType() { GraphHooks::editor().pinColor(*this, std::nullopt); }

}  // namespace logic
