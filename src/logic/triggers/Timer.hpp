#pragma once
// The Timer trigger: fires "out" after a delay in tenths of a second, once, a set number of times or without
// end, separately for every entity of its class. Its inputs only change the entity's record ("start",
// "reset", "delay"); all timing happens in the frame step, on the frame clock it is given.
#include <cstdint>
#include <map>
#include <memory>

#include "logic/Node.hpp"

namespace logic::triggers {

enum class TimerState : std::int32_t { Waiting = 0, Running = 1, Complete = 2 };

// One entity's timer.
struct TimerRecord {
  TimerState state = TimerState::Waiting;
  double iteration = 0;    // firings so far in the current run
  double startTimeMS = 0;  // frame time in seconds at which the period began; 0: taken at the next frame step
  double delayDS = 0;      // this entity's delay, in tenths of a second
  std::int32_t count = 0;  // firings that complete a run
};

class Timer : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.Timer"), which also enters it in the reset registry.
  Timer(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  double get_delay() const { return _delay; }
  // Both setters reset every entity's record.
  double set_delay(double value);
  std::int32_t get_count() const { return _count; }
  std::int32_t set_count(std::int32_t value);

  // The frame step, with now the frame time in seconds.
  void trigger(const EntityPtr& entity, double now) override;
  // Index -1: the frame step; 0 "start", 1 "reset", 2 "delay".
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void onLinkChanged(const LinkPtr& link, std::int32_t change) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  void resetTimer(TimerRecord& timer) const;
  void resetTimers();
  // autoStart is true exactly when no link ends at "start" once the change is complete; a block that auto
  // starts is activated. change: 1 made, 2 about to be removed, 0 laid out again.
  void checkAutoActivate(const LinkPtr& link, std::int32_t change);

  // The entity's record; null when it has none.
  const TimerRecord* timerOf(const EntityPtr& entity) const;

  // Held weakly: records of placed entities outlive their level and must not keep them alive; the records
  // of entities that are gone leave at the next reset.
  std::map<std::weak_ptr<core::Entity>, TimerRecord, std::owner_less<>> timers;
  double _delay = 10;
  std::int32_t _count = 1;
  bool autoStart = false;
  // Below 2 a late firing drops its overshoot; from 2 on the next period keeps the phase.
  std::int32_t version = 1;

 private:
  void step(const EntityPtr& entity, TimerRecord& timer, double now);
};

}  // namespace logic::triggers
