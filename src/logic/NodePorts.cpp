// A block's ports: building and laying them out, finding them, the blocks joined through them, and the
// block's place on a level of its class's graph.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Style.hpp"

namespace logic {

namespace {

// Pin spacing of one side: the space left beside the pins, shared out between them.
double sideSpacing(std::int32_t bodyHeight, std::int32_t count) {
  // Pins take 2 * pinSize each and the rest of the body is split into count + 1 gaps, so a side
  // with no pins still divides by 1. With a body of 100 and a pin size of 10, two pins give (100 -
  // 40) / 3 + 1 = 21. Beyond eight pins the extra drops from 1 to 0.25.
  const double pinSize = com::corvix::components::Style::PORT_SIZE;
  return (bodyHeight - 2.0 * pinSize * count) / (count + 1) + (count <= 8 ? 1.0 : 0.25);
}

template <class T>
T entryOr(const std::vector<T>& list, std::int32_t i, T fallback) {
  // A list shorter than the port count is allowed: ports past its end get the fallback.
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : fallback;
}

// A port's stored id from a legacy record's "inputs" or "outputs" list; none when the record has none.
std::optional<std::string> savedPortId(const platform::Dynamic& record, const char* side, std::int32_t i) {
  const platform::Dynamic list = record.field(side);
  if (!list.isList() || static_cast<std::size_t>(i) >= list.length()) return std::nullopt;
  const platform::Dynamic id = list.at(static_cast<std::size_t>(i)).field("id");
  if (id.isNull()) return std::nullopt;
  return id.toText();
}

// Null, "" and "0" all name a class's top level.
bool isTopLevelGroup(const std::optional<std::string>& group) { return !group || group->empty() || *group == "0"; }

}  // namespace

std::string Node::portsText(const std::vector<PortPtr>& ports) {
  std::string text;
  for (const auto& port : ports) {
    if (!port) continue;
    // Gives for instance " 7i0(0 eval, links:2)": id, index, the name if it has one, and the link
    // count.
    text += " " + port->get_id() + "(" + std::to_string(port->index) + (port->name && !port->name->empty() ? " " + *port->name : "") +
            ", links:" + std::to_string(port->links.size()) + ")";
  }
  return text.empty() ? " none" : text;
}

void Node::dumpPortInfo() const {
  TRACE("ports of " + toString() + ":");
  TRACE("inputs:" + portsText(inputs));
  TRACE("outputs:" + portsText(outputs));
}

void Node::removePortAt(bool input, std::size_t at) {
  auto& ports = input ? inputs : outputs;
  if (at >= ports.size()) {
    TRACE("Warning: unable to locate port to remove - maybe already cleaned up?");
    return;
  }
  // Holds the port through its own removal: the editor hook and the clean-up both need it, and
  // erasing it from the list may drop the last other reference.
  const PortPtr port = ports[at];
  GraphHooks::editor().portRemoved(*port);  // its pin leaves the block's picture
  port->cleanup();
  ports.erase(ports.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ports[i]->index = static_cast<std::int32_t>(i);
    // Ids contain the index, so each port behind the gap gets a new one: with input 1 of three
    // removed, the former "i2" becomes "i1". updateId() also passes the new id on to a bundle
    // block bound to the port.
    const std::string& id = ports[i]->updateId(get_id(), static_cast<std::int32_t>(i));
    TRACE("updated id:" + id + " for port:" + ports[i]->toString());
  }
  // Lay both sides out again so every pin's offset (the delivery order of links into it) follows its index.
  buildPorts(static_cast<std::int32_t>(inputs.size()), static_cast<std::int32_t>(outputs.size()));
  redrawFace();
}

void Node::redrawFace() {
  // A block without a picture skips its links too.
  if (!get_renderable()) return;
  GraphHooks::editor().draw(*this);
  renderLinks();
}

void Node::renderLinks() const {
  if (const auto level = get_graph()) GraphHooks::editor().renderLinks(*level);
}

void Node::setPortTypes(std::int32_t type, std::initializer_list<PortPtr> ports) {
  for (const auto& port : ports) {
    if (!port) continue;
    port->dataType = type;
    port->showType();
  }
}

void Node::dropLinksOf(std::initializer_list<PortPtr> ports) {
  std::shared_ptr<Graph> last;
  for (const auto& port : ports) {
    // dropLinks() returns a level or null; the links are redrawn once after the loop, on the last
    // level returned, instead of once per port.
    if (auto level = NodeGroup::dropLinks(port)) last = level;
  }
  if (last) GraphHooks::editor().renderLinks(*last);
}

void Node::displayErrors(const std::optional<std::string>& message) {
  validate();
  // Assigned after validate(), so a given message is the one shown whatever validation left there;
  // without one, errorMessage stays as it is.
  if (message) errorMessage = message;
  GraphHooks::editor().showErrors(*this);
}

// Both paddings read bodyHeight and their side's count, so buildPorts() must set these before it
// asks for the spacing.
double Node::getInputPadding() const { return sideSpacing(bodyHeight, inputCount); }
double Node::getOutputPadding() const { return sideSpacing(bodyHeight, outputCount); }

// Can be called again on a built block: ports already there keep their id, name, type and links
// and only get a new offset, while missing ones are made. Ports beyond the given counts are
// neither removed nor laid out, so a caller that shrinks a side takes the port out first, as
// removePortAt() does.
void Node::buildPorts(std::int32_t inCount, std::int32_t outCount, const platform::Dynamic& record,
                      const std::vector<std::int32_t>& inputTypes, const std::vector<std::int32_t>& outputTypes) {
  if (get_cleaned()) return;
  inputCount = inCount;
  outputCount = outCount;
  // The fuller side decides the height, plus two segments: 3 inputs and 1 output give 5 *
  // SEGMENT_H, unless MIN_HEIGHT is larger.
  bodyHeight = static_cast<std::int32_t>(std::max(inCount, outCount) * SEGMENT_H + 2 * SEGMENT_H);
  bodyHeight = std::max(MIN_HEIGHT, bodyHeight);
  const double inSpacing = getInputPadding();
  const double outSpacing = getOutputPadding();

  for (std::int32_t i = 0; i < inCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    Port* port = nullptr;
    if (at < inputs.size()) {
      port = inputs[at].get();
    } else {
      // An input not covered by passIndices does not pass through, although a bare Port starts
      // with passThrough true.
      const bool through = entryOr(passIndices, i, false);
      auto made = std::make_shared<Port>(this, Port::INPUT, i);
      made->name = entryOr(inputNames, i, std::string());
      // No type list leaves the Port default of 2. A list that is too short gives the remaining
      // ports 0, not 2: {2, 1} for three inputs makes the third 0.
      if (!inputTypes.empty()) made->dataType = entryOr(inputTypes, i, 0);
      // A port that keeps the last place stays behind the new one.
      if (at > 0 && at - 1 < inputs.size() && inputs[at - 1]->pinPostion)
        inputs.insert(inputs.end() - 1, made);
      else
        inputs.push_back(made);
      // The constructor has already derived an id from the block and the index; a stored id
      // replaces it.
      if (auto id = savedPortId(record, "inputs", i)) made->set_id(*id);
      made->passThrough = through;
      port = made.get();
    }
    port->offset.x = -xOffset;
    // Truncation comes after the sum, so fractions do not add up from pin to pin: a spacing of
    // 10.4 puts the first pin 10 below the header.
    port->offset.y = HEADER_H + std::trunc(yOffset * i + (i + 1) * inSpacing);
  }

  for (std::int32_t i = 0; i < outCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    Port* port = nullptr;
    if (at < outputs.size()) {
      port = outputs[at].get();
    } else {
      auto made = std::make_shared<Port>(this, Port::OUTPUT, i);
      made->name = entryOr(outputNames, i, std::string());
      if (!outputTypes.empty()) made->dataType = entryOr(outputTypes, i, 0);
      outputs.push_back(made);
      if (auto id = savedPortId(record, "outputs", i)) made->set_id(*id);
      port = made.get();
    }
    port->offset.x = FULL_WIDTH + 2;
    port->offset.y = HEADER_H + std::trunc(yOffset * i + (i + 1) * outSpacing);
  }
}

namespace {
// The first match wins if two ports share an id.
PortPtr portById(const std::vector<PortPtr>& ports, const std::string& id) {
  for (const auto& port : ports)
    if (port->get_id() == id) return port;
  return nullptr;
}
}  // namespace

// A miss is traced and returned as null, so callers must test the result.
PortPtr Node::inputById(const std::string& id) const {
  auto port = portById(inputs, id);
  if (!port) TRACE("WARN: input not found for id:" + id + " on node " + toString());
  return port;
}

PortPtr Node::outputById(const std::string& id) const {
  auto port = portById(outputs, id);
  if (!port) TRACE("WARN: output not found for id:" + id + " on node " + toString());
  return port;
}

// Appends to the given list this block and the blocks reachable from it over links in either
// direction. Blocks already in the list count as visited and are not walked through; if this block
// is among them, the list comes back unchanged. With A linked to B and C, and D linked to A and B,
// starting at A gives A, B, D, C: D is reached through B's inputs before A's second output link is
// tried.
std::vector<NodePtr> Node::allConnections(std::vector<NodePtr> list) {
  std::unordered_set<const Node*> seen;
  for (const auto& n : list) seen.insert(n.get());
  if (seen.count(this)) return list;

  // Depth first as a recursion would go (outputs, then inputs, each in order), on a stack of our own so
  // that a long chain cannot exhaust the call stack.
  struct Step {
    Node* node;
    std::size_t side;  // 0 outputs, 1 inputs
    std::size_t port;
    std::size_t link;
  };
  std::vector<Step> stack;
  const auto enter = [&](Node* n) {
    // Marked on entry, before its links are followed, so a loop of links ends here.
    seen.insert(n);
    // A block not held by a shared_ptr cannot be listed, but its links are still followed.
    if (auto self = n->weak_from_this().lock()) list.push_back(std::move(self));
    stack.push_back(Step{n, 0, 0, 0});
  };
  enter(this);
  while (!stack.empty()) {
    Step& step = stack.back();
    const auto& ports = step.side == 0 ? step.node->outputs : step.node->inputs;
    if (step.port >= ports.size()) {
      // Outputs are done: start over on the inputs, and leave the block only after those.
      if (step.side == 0) {
        step.side = 1;
        step.port = step.link = 0;
      } else {
        stack.pop_back();
      }
      continue;
    }
    const auto& links = ports[step.port]->links;
    if (step.link >= links.size()) {
      ++step.port;
      step.link = 0;
      continue;
    }
    // The link counter moves on before descending, so the walk resumes at the next link when this
    // block is on top again.
    const Link& link = *links[step.link++];
    const Port* far = step.side == 0 ? link.input.get() : link.output.get();
    // enter() may reallocate the stack and leave `step` dangling, so nothing may use it after this
    // call.
    if (far && far->node && !seen.count(far->node)) enter(far->node);
  }
  return list;
}

void Node::addToGraph(bool fromHistory) {
  if (GraphHooks::editor().onCanvas(*this)) {
    TRACE("Error, node '" + toString() + "' already has a parent, cannot add to new Workbench");
    return;
  }
  // The level takes a shared pointer, so a block not yet shared cannot be added.
  auto self = weak_from_this().lock();
  if (!self) return;
  std::shared_ptr<Graph> target = GraphHooks::editor().inFocus();
  // The level open in the editor wins, except for a block coming back from history, which goes to
  // the level its own _group names. That level is also the fallback when none is open.
  if (!target || fromHistory) {
    const auto cls = entityClass.lock();
    if (isTopLevelGroup(_group))
      target = cls ? cls->graph : nullptr;
    else
      target = Graph::byGroupId(*_group, cls);
  }
  if (!target) {
    TRACE("ERROR: no workbench for " + toString());
    return;
  }
  target->addNode(self);
}

void Node::moveTo(double x, double y) {
  // The position is stored before the editor hook runs, so the hook sees the new place. evalPos.y
  // also counts in the height by which Port::sortLinks() orders links into this block.
  evalPos.x = x;
  evalPos.y = y;
  GraphHooks::editor().nodePlaced(*this);
}

}  // namespace logic
