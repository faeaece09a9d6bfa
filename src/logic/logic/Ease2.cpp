/*
 * Turns "start" and "reverse" signals into a per-entity ease measured against the world's frame
 * time, so a step computes its value from the time elapsed instead of adding to the last one.
 * Frame steps and port signals both go through evaluate, which finds the entity's state, applies
 * the port, and sends a value if the ease is running. Each state copies the block's settings when
 * it is made, while the curve and smartRot are read from the block at every step.
 */
#include "logic/logic/Ease2.hpp"

#include <algorithm>
#include <cmath>

#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

namespace {

REGISTER_NODE("logic.logic.Ease2", Ease2)

// An angle change folded into -180..180, so a turn takes the short way round.
double ease2ShortTurn(double change) {
  // fmod keeps the sign of the change: from 10 to 350 is 340, which becomes -20, and -340 becomes
  // 20. Exactly 180 or -180 stays as it is.
  change = std::fmod(change, 360.0);
  if (change > 180) return change - 360;
  if (change < -180) return change + 360;
  return change;
}

}  // namespace

// The spelling must match the names curveNamed knows, as the lookup compares them exactly.
const std::vector<std::string> Ease2::easingTypes = {"Linear", "Quadratic",   "Cubic", "Elastic", "Bounce",
                                                     "Exponential", "Sine", "Back",  "Quartic", "Quintic"};

Ease2::Ease2(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Ease", .iconName = "draw_wave.png", .inputCount = 6, .outputCount = 2,
                     .inputNames = {"time", "from", "to", "start", "reverse", "pause"},
                     .outputNames = {"out", "done"}}) {
  isTrigger = true;
  // A block that was never configured eases with the curve it shows rather than sending 0.
  selectEaseFunc();
  serializable(record, {"duration", "from", "to", "easeFunc", "easeType", "smartRot"});
}

std::string Ease2::set_easeFunc(const std::string& value) {
  // Stored before the lookup, which reads the field. An unknown name stays stored although the
  // curve in use does not change.
  easeFunc = value;
  selectEaseFunc();
  return value;
}

std::int32_t Ease2::set_easeType(std::int32_t value) {
  easeType = value;
  selectEaseFunc();
  return value;
}

double Ease2::set_duration(double value) {
  // Negated so that NaN, which fails every comparison, takes this branch too.
  if (!(value >= MIN_DURATION)) {
    TRACE("ERROR: ease duration " + platform::system::num::numberToString(value) + " on " + toString() +
          "; using " + platform::system::num::numberToString(MIN_DURATION));
    value = MIN_DURATION;
  }
  duration = value;
  return value;
}

void Ease2::selectEaseFunc() {
  const easing::Variants* curve = easing::curveNamed(easeFunc);
  if (!curve) {
    TRACE("Invalid ease type:" + easeFunc);
    return;
  }
  // The variants are stored in the order in, out, in-out, so easeType serves directly as the
  // index.
  if (easeType >= EASE_IN && easeType <= EASE_IN_OUT) easingFunction = (*curve)[static_cast<std::size_t>(easeType)];
}

void Ease2::trigger(const EntityPtr& entity, double now) {
  // The step reads the frame time itself.
  (void)now;
  // Index -1 matches no port, so evaluate goes straight to the step.
  evaluate(entity, -1, 0.0, std::nullopt, nullptr);
}

void Ease2::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  if (!entity) {
    TRACE("ERROR: ease signal without an entity at " + toString() + "; skipped");
    return;
  }
  const double now = game::World::curTimeSecs;
  auto it = states.find(entity);
  if (it == states.end()) {
    // Any first signal makes the state, even "from" or "to". Later changes to the block's own
    // duration, from or to do not reach it.
    it = states.emplace(entity, Ease2State(now, from, to, duration)).first;
    // A spawned entity tells the block when it goes, so its state goes with it.
    joinNodeRefs(entity);
  }
  Ease2State& state = it->second;
  switch (index) {
    case 0:
      // A missing number, NaN or anything too small becomes the minimum, which keeps the division
      // by the duration below valid.
      state.duration = num && *num > MIN_DURATION ? *num : MIN_DURATION;
      return;
    case 1:
      state.from = numberOf(num);
      return;
    case 2:
      state.to = numberOf(num);
      return;
    case 3:
    case 4:
      state.startTime = now;
      state.active = true;
      state.reflect = index == 4;
      // Forgets an earlier pause, so the next "pause" signal pauses this ease instead of shifting
      // its start time.
      state.pauseTime = 0;
      _active = true;
      break;
    case 5:
      if (state.pauseTime > 0) {
        // Moves the start by the length of the pause: started at 10, paused at 12 and resumed at
        // 15, it now counts from 13, so 2 seconds have elapsed, as before the pause.
        state.startTime += now - state.pauseTime;
        state.pauseTime = 0;
        state.active = true;
        _active = true;
      } else {
        state.pauseTime = now;
        state.active = false;
        checkForActivity();
      }
      break;
    default:
      break;
  }
  // Frame steps of idle entities and a fresh pause end here. Start, reverse and resume go on and
  // send a value at once.
  if (!state.active) return;
  Node::evaluate(entity, index, num, str, list);

  const double elapsed = now - state.startTime;
  // The cap makes the test for exactly 1 below hold on any frame at or past the end.
  const double ratio = std::min(elapsed / state.duration, 1.0);
  double value = 0;
  if (easingFunction) {
    const double start = state.reflect ? state.to : state.from;
    double change = state.reflect ? state.from - state.to : state.to - state.from;
    if (smartRot) change = ease2ShortTurn(change);
    value = easingFunction(elapsed, start, change, state.duration);
  }
  const bool done = ratio == 1;
  if (done) {
    // The exact end value, also for a turn that went the short way round.
    value = state.reflect ? state.from : state.to;
    // Cleared before the signals go out, so a graph that sends "start" on "done" begins a new ease
    // that nothing here switches off again.
    state.active = false;
    checkForActivity();
  }
  // `state` is not touched past this point: the signals may reach blocks that reset this one.
  evaluateOutputs(entity, 0, value, std::nullopt, nullptr);
  if (done) evaluateOutputs(entity, 1, value, std::nullopt, nullptr);
}

void Ease2::checkForActivity() {
  // The ease of an entity that is gone keeps nothing running.
  _active = std::any_of(states.begin(), states.end(),
                        [](const auto& entry) { return entry.second.active && !entry.first.expired(); });
}

void Ease2::onDespawn(const EntityPtr& entity) {
  if (auto it = states.find(entity); it != states.end()) states.erase(it);
}

// Erases the entry, so the entity's next signal builds a new state from the block's current
// settings.
void Ease2::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

void Ease2::reset(bool flag) {
  dropResettable(states);
  Node::reset(flag);
  _active = false;
}

const Ease2State* Ease2::stateOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  // Points into the map, so it must not be kept beyond a reset or the entity's despawn.
  return it == states.end() ? nullptr : &it->second;
}

const NodePropertyTable& Ease2::properties() const {
  // Duration, easeFunc and easeType go through their setters, so a write by name also enforces the
  // minimum or picks the curve again.
  static const NodePropertyTable table = PropertyTable<Ease2>(Node::baseProperties())
                                             .accessor("duration", &Ease2::get_duration, &Ease2::set_duration)
                                             .member("from", &Ease2::from)
                                             .member("to", &Ease2::to)
                                             .accessor("easeFunc", &Ease2::get_easeFunc, &Ease2::set_easeFunc)
                                             .accessor("easeType", &Ease2::get_easeType, &Ease2::set_easeType)
                                             .flag("smartRot", &Ease2::smartRot);
  return table;
}

}  // namespace logic::logic
