/*
 * Keeps one timing record per entity and fires its output whenever that record's period has run
 * out. Frame steps and input signals share evaluate: trigger passes index -1 with the time as the
 * number, while indexes 0 to 2 are the inputs. A record moves from Waiting to Running and, once a
 * count limit is reached, to Complete. checkAutoActivate derives autoStart from the links on the
 * start input, which decides whether a waiting record starts by itself.
 */
#include "logic/triggers/Timer.hpp"

#include "core/Entity.hpp"
#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::triggers {

REGISTER_NODE("logic.triggers.Timer", Timer)

Timer::Timer(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Timer", .iconName = "clock.png", .inputCount = 3, .outputCount = 1,
                     .inputNames = {"start", "reset", "delay"}, .outputNames = {"out"}}) {
  isTrigger = true;
  // Keys missing from a saved record read as 0: no delay, without end, the older restart rule.
  serializable(record, {"delay", "count", "version"});
}

double Timer::set_delay(double value) {
  _delay = value;
  // Records hold their own copies of delay and count, so a new setting reaches them only through
  // this reset, which also drops their progress.
  resetTimers();
  return value;
}

std::int32_t Timer::set_count(std::int32_t value) {
  _count = value;
  resetTimers();
  return value;
}

void Timer::trigger(const EntityPtr& entity, double now) { evaluate(entity, -1, now, std::nullopt, nullptr); }

void Timer::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  (void)str, (void)list;
  if (!entity) {
    TRACE("ERROR: timer signal without an entity at " + toString() + "; skipped");
    return;
  }
  auto it = timers.find(entity);
  if (it == timers.end()) {
    // The copied delay lets the delay input change the timing of one entity without touching the
    // others.
    it = timers.emplace(entity, TimerRecord{.delayDS = _delay, .count = _count}).first;
    // A spawned entity tells the block when it goes, so its record goes with it.
    joinNodeRefs(entity);
  }
  TimerRecord& timer = it->second;
  switch (index) {
    case -1:
      if (num) step(entity, timer, *num);
      break;
    case 0:
      // The period starts at the next frame step, not at the signal.
      if (timer.state == TimerState::Running) break;
      timer.state = TimerState::Running;
      // Zero stands for a period that has not begun; the next step replaces it with its own time.
      // A Complete record can be started again this way as well.
      timer.startTimeMS = 0;
      _active = true;
      break;
    case 1:
      // The record goes back to Waiting but keeps a delay set through input 2, unlike in
      // resetTimer. With autoStart the next step starts it again; otherwise it waits for a start
      // signal.
      timer.startTimeMS = 0;
      timer.iteration = 0;
      timer.state = TimerState::Waiting;
      break;
    case 2:
      // No number reads as no delay.
      timer.delayDS = num.value_or(0);
      break;
    default:
      TRACE("ERROR: no input " + std::to_string(index) + " on " + toString());
      break;
  }
}

void Timer::step(const EntityPtr& entity, TimerRecord& timer, double now) {
  // Only Waiting starts by itself. A Complete record stays finished until a signal or a reset
  // moves it on.
  if (timer.state == TimerState::Waiting && autoStart) {
    timer.state = TimerState::Running;
    timer.startTimeMS = now;
  }
  if (timer.state != TimerState::Running) return;
  if (timer.startTimeMS == 0) timer.startTimeMS = now;
  // The factor brings the time difference to the delay's unit: from 4 to 5.5 the elapsed value is
  // 15.
  const double elapsed = (now - timer.startTimeMS) * 10;
  if (!(elapsed >= timer.delayDS)) return;  // also when unordered
  const double overshoot = elapsed - timer.delayDS;
  timer.iteration += 1;
  // From version 2 the next period keeps the phase, unless the frame came more than a whole period late.
  if (version < 2 || overshoot > timer.delayDS)
    timer.startTimeMS = now;
  else
    timer.startTimeMS = now - overshoot / 10;
  // A count of 0 or less runs without end. With a count of 3, the third firing completes the
  // record, and the cleared iteration gives a later start three more.
  if (_count > 0 && timer.iteration >= timer.count) {
    timer.state = TimerState::Complete;
    timer.iteration = 0;
  }
  // Last: the signal may reach blocks that reset or drop this very record.
  Node::evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
}

void Timer::onDespawn(const EntityPtr& entity) {
  if (auto it = timers.find(entity); it != timers.end()) timers.erase(it);
}

void Timer::onLinkChanged(const LinkPtr& link, std::int32_t change) { checkAutoActivate(link, change); }

void Timer::resetTimer(TimerRecord& timer) const {
  timer.delayDS = _delay;
  timer.count = _count;
  timer.iteration = 0;
  // startTimeMS can be left as it is, because both ways out of Waiting, the automatic start and
  // the start signal, set it.
  timer.state = TimerState::Waiting;
}

void Timer::resetTimers() {
  for (auto& [entity, timer] : timers) resetTimer(timer);
}

void Timer::reset(bool flag) {
  (void)flag;
  // Records of entities that no longer exist go first, so only living ones are put back to
  // Waiting.
  std::erase_if(timers, [](const auto& entry) { return entry.first.expired(); });
  resetTimers();
  checkAutoActivate(nullptr, 0);
}

void Timer::resetEntity(const EntityPtr& entity) {
  if (auto it = entity ? timers.find(entity) : timers.end(); it != timers.end()) resetTimer(it->second);
  checkAutoActivate(nullptr, 0);
}

void Timer::checkAutoActivate(const LinkPtr& link, std::int32_t change) {
  autoStart = true;
  // With no start input at all, autoStart stays true.
  const Port* start = inputs.empty() ? nullptr : inputs.front().get();
  if (start) {
    const auto& links = start->links;
    const std::size_t count = links.size();
    const LinkPtr first = links.empty() ? nullptr : links.front();
    // A reset passes a null link, which equals first only when the list is empty; then the count
    // of 0 turns autoStart on. With links present it takes the outer else and turns autoStart off.
    if (link == first) {
      if (change == 2) {
        // The link is still in the list while it is about to go.
        autoStart = count < 2;
        TRACE(std::string("were just about to delete the last one, autoStart:") +
              platform::system::num::boolToString(autoStart));
      } else {
        autoStart = count < 1;
        TRACE(std::string("we just added one, autoStart:") + platform::system::num::boolToString(autoStart) +
              " len:" + std::to_string(count));
      }
    } else {
      autoStart = count < 1;
    }
  }
  // This only switches the block on. For a manual start, the start signal does so in evaluate.
  if (autoStart) _active = true;
  set_status(autoStart ? "auto start" : "manual start");
}

const TimerRecord* Timer::timerOf(const EntityPtr& entity) const {
  const auto it = entity ? timers.find(entity) : timers.end();
  // Points into timers, so the result must not be kept past a despawn or reset that may erase the
  // record.
  return it == timers.end() ? nullptr : &it->second;
}

const NodePropertyTable& Timer::properties() const {
  static const NodePropertyTable table = PropertyTable<Timer>(Node::baseProperties())
                                             .accessor("delay", &Timer::get_delay, &Timer::set_delay)
                                             .accessor("count", &Timer::get_count, &Timer::set_count)
                                             .member("version", &Timer::version);
  return table;
}

}  // namespace logic::triggers
