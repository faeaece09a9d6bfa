#include "logic/Link.hpp"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"

namespace logic {

namespace {

// Ids of the live links. Levels key links by id, so a repeated id would lose a link. Not reset between
// tests: it only ever holds the ids of links that still exist.
std::unordered_set<std::int32_t>& liveIds() {
  static std::unordered_set<std::int32_t> ids;
  return ids;
}

constexpr std::int32_t kIdRange = 1000000;
// Ids are the links' colours in the editor's hit map: 24 bits, and never the map's background green.
constexpr std::int32_t kIdColours = 0x1000000;
constexpr std::int32_t kHitMapBackground = 0x00FF00;

std::int32_t drawLinkId() {
  auto& ids = liveIds();
  // Random below a million as saved graphs expect; once half of that range is taken, redrawing gets slow,
  // so the ids go above it, still within the colours.
  const bool crowded = ids.size() >= kIdRange / 2;
  for (;;) {
    const std::int32_t id = crowded ? kIdRange + platform::system::Random::randomInt(kIdColours - kIdRange)
                                    : platform::system::Random::randomInt(kIdRange);
    if (id == kHitMapBackground) continue;
    if (ids.insert(id).second) return id;
  }
}

}  // namespace

Link::Link() : linkId(drawLinkId()) {}

Link::~Link() { liveIds().erase(linkId); }

std::size_t Link::liveLinkIds() { return liveIds().size(); }

LinkPtr Link::connect(const PortPtr& output, const PortPtr& input) {
  if (!canConnect(input, output)) return nullptr;
  if (output->flow != Port::OUTPUT || input->flow != Port::INPUT || !output->node || !input->node ||
      output->get_cleaned() || input->get_cleaned()) {
    TRACE("ERROR: cannot link " + output->toString() + " to " + input->toString());
    return nullptr;
  }
  auto link = std::make_shared<Link>();
  link->output = output;
  link->input = input;
  input->links.push_back(link);
  output->links.push_back(link);
  input->node->onLinkChanged(link, 1);
  if (output->node) output->node->onLinkChanged(link, 1);
  if (link->get_cleaned()) return link;  // a block took it down again while being told
  if (input->node) {
    if (auto cls = input->node->get_entityClass()) cls->behaviors()->links.insert(link);
    if (auto level = input->node->get_graph()) level->addLink(link, link->linkId);
  }
  output->sortLinks();
  return link;
}

bool Link::mayEndAt(const Port& anchor, const PortPtr& port, const Link* self) {
  if (!port) return false;
  if (port->node == anchor.node && port->passThrough) return false;
  if (!Port::arePortTyesCompatible(anchor, *port)) return false;
  const bool fromInput = anchor.flow == Port::INPUT;
  for (const auto& other : anchor.links) {
    if (other.get() == self) continue;
    const Port* in = fromInput ? &anchor : port.get();
    const Port* out = fromInput ? port.get() : &anchor;
    if (other->input.get() == in && other->output.get() == out) {
      TRACE("[ERROR] Cowardly refusing to duplicate link!");
      return false;
    }
  }
  return true;
}

bool Link::canConnect(const PortPtr& input, const PortPtr& output) {
  if (!input || !output) {
    TRACE("ERROR! attempted to check connection to null port!");
    return false;
  }
  for (const auto& link : input->links) {
    if (link->input == input && link->output == output) {
      TRACE("WARN Cowardly refusing to duplicate link!");
      return false;
    }
  }
  return true;
}

void Link::activate() {
  isActive = true;
  LiveMode::lightLink(*this, true);
}

void Link::deactivate() {
  isActive = false;
  LiveMode::lightLink(*this, false);
}

void Link::cleanup() {
  TRACE("cleanup link:" + std::to_string(linkId));
  const LinkPtr self = weak_from_this().lock();  // the ports' lists may hold the last reference
  GraphHooks::editor().linkCleaned(*this);
  if (auto level = graph.lock()) level->removeLink(linkId);
  if (auto focus = GraphHooks::editor().inFocus()) focus->removeLink(linkId);
  if (input) {
    if (input->node) {
      auto cls = input->node->get_entityClass();
      if (cls && cls->behaviorComponent) cls->behaviorComponent->links.erase(this);
    }
    input->removeLink(self);
  }
  if (output) output->removeLink(self);
  input = nullptr;
  output = nullptr;
  TRACE("link cleaned up");
}

platform::Dynamic Link::data(platform::Dynamic record) const {
  if (!record.isObject()) record = platform::Dynamic::object();
  record.setField("input_id", input ? platform::Dynamic(input->get_id()) : platform::Dynamic());
  record.setField("output_id", output ? platform::Dynamic(output->get_id()) : platform::Dynamic());
  return record;
}

std::string Link::indicatorText(double value) {
  if (std::isnan(value)) return "NaN";
  // Two decimals, halves upward, then the shortest general form of up to 15 digits (2.0 shows as 2).
  const double shown = std::floor(value * 100 + 0.5) / 100;
  if (std::isinf(shown)) return shown > 0 ? "Infinity" : "-Infinity";
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", shown);
  return text;
}

void Link::indicateNumber(double value) {
  indicatedValue = indicatorText(value);
  GraphHooks::editor().indicateNumber(*this, value);
}

void Link::indicateString(const std::string& value) {
  indicatedValue = value;
  GraphHooks::editor().indicateString(*this, value);
}

void Link::indicateSignal(const SignalNum& num, const SignalStr& str, const SignalList& list) {
  if (num)
    indicateNumber(*num);
  else if (str)
    indicateString(*str);
  else if (list)
    indicateString("[" + std::to_string(list->size()) + "]");
  else
    indicateString("null");
  activate();
  LiveMode::enableLink(shared_from_this());
}

}  // namespace logic
