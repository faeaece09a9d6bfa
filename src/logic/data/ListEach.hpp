#pragma once
// The List Each block: sends the items of a list one by one out of "out", all at once or one per delay, and
// fires "done" after the last. While an iteration runs it is an active trigger, so the entity's per-frame pass
// lets it send the next item once the delay has passed.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::data {

class ListEach : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;

  struct Iteration {
    std::int32_t iteration = 0;  // position of the item sent last
    double prevStampMS = 0;      // when it went out
    double delayMS = 0;          // fixed when the iteration starts
    platform::Dynamic::ListPtr list;  // the list itself, not a copy
  };

  ListEach(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  double get_delay() const { return delay; }
  // A saved delay that is no finite number is traced and ignored.
  double set_delay(const platform::Dynamic& value);

  // The tick: evaluates input -1 with the time in milliseconds.
  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onLinkChanged(const LinkPtr& link, std::int32_t change) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // Tenths of a second between two items.
  double delay = 0;
  // Running iterations over all entities: always the number of records, so the block is active exactly while
  // one runs (a dropped record or a reset that keeps a persistent entity's iteration cannot leave it wrong).
  std::int32_t activeIterators = 0;
  EntityStates<Iteration> iterStates;

 private:
  void sendItem(const EntityPtr& entity, const platform::Dynamic::List& list, std::int32_t at);
  void tick(const EntityPtr& entity, double nowMS);
  void start(const EntityPtr& entity, const SignalList& list);
  // Counts the records again (those of entities gone are dropped) and becomes active while any runs.
  void recount();
};

}  // namespace logic::data
