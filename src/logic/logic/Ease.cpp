#include "logic/logic/Ease.hpp"

#include "core/Entity.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

namespace {

REGISTER_NODE("logic.logic.Ease", Ease)

std::shared_ptr<EaseState> easeIdleState() { return std::make_shared<EaseState>(0, Ease::UNSET, Ease::UNSET); }

}  // namespace

const std::vector<std::string> Ease::easingTypes = {"Linear", "Quadratic",   "Cubic", "Elastic",
                                                    "Bounce", "Exponential", "Sine"};

Ease::Ease(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Ease", .iconName = "ease.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"from", "to"}, .outputNames = {"out", "done"}}) {
  isTrigger = true;
  _active = true;
  serializable(record, {"duration", "easing"});
}

void Ease::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, -1, 0.0, std::nullopt, nullptr);
}

easing::Function Ease::curve() const {
  if (easing == "Bounce") return easeBounce;
  if (easing == "Cubic") return easeCube;
  if (easing == "Elastic") return easeElastic;
  if (easing == "Exponential") return easeExponent;
  if (easing == "Linear") return easeLinear;
  if (easing == "Quadratic") return easeQuad;
  if (easing == "Sine") return easeSine;
  return nullptr;
}

void Ease::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  if (!entity) {
    TRACE("ERROR: ease signal without an entity at " + toString() + "; skipped");
    return;
  }
  auto it = states.find(entity);
  if (it == states.end()) it = states.emplace(entity, nullptr).first;
  if (!it->second) {
    it->second = easeIdleState();
    // A spawned entity tells the block when it goes, so its state goes with it.
    joinNodeRefs(entity);
  }
  const std::shared_ptr<EaseState> state = it->second;
  if (index == 0 || index == 1) {
    (index == 0 ? state->from : state->to) = numberOf(num);
    checkActive(entity);
    return;
  }
  if (!state->active) return;
  Node::evaluate(entity, index, num, str, list);

  const double time = state->time + 1;
  const double change = state->to - state->from;
  if (const easing::Function fn = curve())
    result = fn(time, state->from, change, duration);
  else
    TRACE("Invalid ease type:" + easing);
  evaluateOutputs(entity, 0, result, std::nullopt, nullptr);
  // Ends on the first value that reaches or passes the end value in the direction of travel.
  if ((state->to > state->from && result >= state->to) || (state->from > state->to && result <= state->to)) {
    state->active = false;
    // A new ease needs both values again. The fresh state comes before "done", so that a graph which gives
    // both values again on "done" starts the next ease rather than writing into the finished one. An entry
    // the "out" signal dropped stays dropped: no state and an idle one behave the same.
    if (auto again = states.find(entity); again != states.end()) again->second = easeIdleState();
    evaluateOutputs(entity, 1, 1.0, std::nullopt, nullptr);
  } else {
    state->time = time;
  }
}

void Ease::checkActive(const EntityPtr& entity) {
  const auto it = entity ? states.find(entity) : states.end();
  if (it == states.end() || !it->second) return;
  EaseState& state = *it->second;
  if (state.to != UNSET && state.from != UNSET && state.to != state.from) state.active = true;
}

void Ease::onDespawn(const EntityPtr& entity) {
  if (auto it = states.find(entity); it != states.end()) states.erase(it);
}

void Ease::resetEntity(const EntityPtr& entity) {
  if (auto it = entity ? states.find(entity) : states.end(); it != states.end()) it->second = nullptr;
}

void Ease::reset(bool flag) {
  states.clear();
  Node::reset(flag);
}

const EaseState* Ease::stateOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  return it == states.end() ? nullptr : it->second.get();
}

const NodePropertyTable& Ease::properties() const {
  static const NodePropertyTable table = PropertyTable<Ease>(Node::baseProperties())
                                             .member("duration", &Ease::duration)
                                             .member("easing", &Ease::easing)
                                             .member("result", &Ease::result);
  return table;
}

}  // namespace logic::logic
