// Signals: sending along links, deferred signals, live indication and the bounds that keep a loop in a graph
// from running without end.
#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace logic {

std::int32_t intOf(const SignalNum& num) { return platform::system::num::toInt(numberOf(num)); }

SignalNum finiteNumber(const SignalNum& num, std::string_view what) {
  if (!num || std::isfinite(*num)) return num;
  TRACE(std::string(what) + ": " + platform::system::num::numberToString(*num) +
        " is not a finite number, read as no number");
  return std::nullopt;
}

std::vector<PendingContext> Node::pendingContexts;

namespace {

// The chain of the signal being delivered: how deep it is, how many deliveries it has made, and whether it
// was cut off (then every delivery still on the way is dropped until the chain has unwound).
struct SignalChain {
  std::int32_t depth = 0;
  std::int32_t deliveries = 0;
  bool cut = false;
};
SignalChain chain;
bool behaviorsHalted = false;

const platform::system::ResetRegistration resetOfSignals{"logic::Node signals", [] {
                                                           Node::pendingContexts.clear();
                                                           chain = SignalChain{};
                                                           behaviorsHalted = false;
                                                         }};

std::string entityText(const EntityPtr& entity) {
  if (!entity) return "null";
  return "[Entity " + std::to_string(entity->get_id()) + "]";
}

std::string optionalNumberText(const SignalNum& num) {
  return num ? platform::system::num::numberToString(*num) : std::string("null");
}

}  // namespace

std::string PendingContext::toString() const {
  return "{entity: " + entityText(entity) + ", node: " + (node ? node->toString() : std::string("null")) +
         ", index: " + std::to_string(index) + ", num: " + optionalNumberText(num) +
         ", str: " + (str ? *str : std::string("null")) +
         ", list: " + (list ? platform::dynamic::Json::stringify(platform::Dynamic(list)) : std::string("null")) + "}";
}

void Node::trigger(const EntityPtr&, double) { TRACE("not a trigger."); }

void Node::evaluate(const EntityPtr& entity, std::int32_t, const SignalNum&, const SignalStr&, const SignalList&) {
  if (RunState::live && LiveMode::watching(entity)) showHighlight();
  startProfile();
}

void Node::deliver(Node& target, const EntityPtr& entity, std::int32_t index, const SignalNum& num,
                   const SignalStr& str, const SignalList& list) {
  if (chain.depth == 0) chain = SignalChain{};
  // A cleaned block takes part in nothing further; a cut-off chain delivers nothing more.
  if (chain.cut || behaviorsHalted || target.get_cleaned()) return;
  if (chain.depth >= kMaxSignalDepth || chain.deliveries >= kMaxChainDeliveries) {
    chain.cut = true;
    TRACE("ERROR: signal loop at " + target.toString() + ": " +
          (chain.depth >= kMaxSignalDepth ? "chain deeper than " + std::to_string(kMaxSignalDepth)
                                          : "more than " + std::to_string(kMaxChainDeliveries) + " deliveries") +
          "; the rest of this signal is dropped");
    return;
  }
  ++chain.deliveries;
  ++chain.depth;
  struct Unwind {
    ~Unwind() { --chain.depth; }
  } unwind;
  target.evaluate(entity, index, num, str, list);
}

bool Node::signalCut() { return chain.cut; }

void Node::haltBehaviors() { behaviorsHalted = true; }

bool Node::halted() { return behaviorsHalted; }

void Node::evaluateOutputs(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  endProfile();
  if (index < 0 || static_cast<std::size_t>(index) >= outputs.size()) {
    TRACE("ERROR: no output for index:" + std::to_string(index) + " in node:" + toString());
    TRACE("available output ports:" + portsText(outputs));
    return;
  }
  const auto slot = static_cast<std::size_t>(index);
  // Links show what they carry only on a level the editor has on screen.
  if (RunState::live && LiveMode::watching(entity) && LiveMode::shows(*this)) {
    LiveMode::lightNode(*this, true);
    for (const auto& link : outputs[slot]->links) link->indicateSignal(num, str, list);
  }
  // The list may change under delivery (a block links or cleans up): read it afresh at every step, and stop
  // when this block itself has been cleaned up on the way.
  for (std::size_t k = 0; !get_cleaned() && k < outputs[slot]->links.size(); ++k) {
    const Link* link = outputs[slot]->links[k].get();
    const Port* in = link ? link->input.get() : nullptr;
    if (!in || !in->node) continue;
    deliver(*in->node, entity, in->index, num, str, list);
    if (chain.cut || behaviorsHalted) return;
  }
}

void Node::defer(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                 const SignalList& list) {
  auto self = weak_from_this().lock();
  if (!self) {
    TRACE("ERROR: cannot defer a signal for " + toString() + ": the block is not shared");
    return;
  }
  pendingContexts.push_back(PendingContext{entity, std::move(self), index, num, str, list});
}

void Node::evalPending() {
  if (pendingContexts.empty()) return;
  TRACE("found pending contexts, evaluate...");
  std::size_t k = 0;
  // Records queued during delivery go out in this pass too, up to the bound; a block that keeps queueing
  // itself leaves the rest for the next frame instead of holding this one forever.
  for (; k < pendingContexts.size(); ++k) {
    if (k >= kMaxPendingPerPass) {
      TRACE("ERROR: more than " + std::to_string(kMaxPendingPerPass) + " deferred signals in one frame; " +
            std::to_string(pendingContexts.size() - k) + " wait for the next");
      break;
    }
    const PendingContext record = std::move(pendingContexts[k]);
    const char* dropped = nullptr;
    if (!record.entity)
      dropped = "no entity";
    else if (record.entity->zombie)
      dropped = "entity despawned";
    else if (record.entity->get_cleaned())
      dropped = "entity cleaned up";
    else if (!record.node || record.node->get_cleaned())
      dropped = "block cleaned up";
    if (!dropped) deliver(*record.node, record.entity, record.index, record.num, record.str, record.list);
    TRACE("-> eval:" + record.toString());
    if (dropped) TRACE(std::string("deferred signal dropped: ") + dropped);
  }
  pendingContexts.erase(pendingContexts.begin(),
                        pendingContexts.begin() + static_cast<std::ptrdiff_t>(std::min(k, pendingContexts.size())));
}

// --- live highlighting ---

void Node::showHighlight() {
  if (auto self = weak_from_this().lock()) {
    LiveMode::enableNode(self);
  } else {
    liveStamp = platform::system::Clock::stamp();  // a block not shared is stamped, never listed
  }
}

}  // namespace logic
