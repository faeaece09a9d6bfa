#pragma once
// The Shared block: a whole number kept per entity, set ("send") or raised ("+") by signals, and handed to the
// replication registry, which sends each change to every connected peer and applies theirs. Its uuid, made
// once and saved with the block, is its identity on every client that loads the game.
#include <cstdint>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::multiplayer {

class SharedValue : public Node {
 public:
  // The input index of a value that came from the network.
  static constexpr std::int32_t FROM_NETWORK = -1;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.multiplayer.SharedValue"), which also enters it in the reset
  // registry. Marks its class networked and registers with the replication registry.
  SharedValue(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~SharedValue() override;

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t get_startVal() const { return _startVal; }
  // Inside the editor's live run a new start value also becomes every entity's current one.
  std::int32_t set_startVal(std::int32_t value);

  EntityStates<std::int32_t> states;
  std::string uuid;

 private:
  std::int32_t _startVal = 0;
};

}  // namespace logic::multiplayer
