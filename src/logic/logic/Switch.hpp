#pragma once
// The Switch block: an on/off gate per entity. "on" and "off" set the entity's state; "in" passes on to "out"
// unchanged while the state is on. Every entity starts at the block's start position; "in" and "out" carry a
// chosen data type.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class Switch : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Switch"), which also enters it in the reset registry.
  Switch(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  bool get_on() const { return _startVal == 1; }
  // A new start position starts every entity that may be reset over from it.
  bool set_on(bool on);
  std::int32_t get_dataType() const { return _dataType; }
  // Types other than 1, 3 and 4 become Number (2); "in" and "out" take the type.
  std::int32_t set_dataType(std::int32_t type);
  // Before a type change: drops every link of "in" and "out" when the type differs from the current one.
  void invalidateLinks(std::int32_t type);
  // The icon flips with the state on the editor's face; nothing to draw while only playing.
  void updateIcon(bool on) { (void)on; }
  void syncState() override { updateIcon(get_on()); }
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t _startVal = 0;  // 1 on, 0 off
  EntityStates<std::int32_t> states;

 private:
  std::int32_t _dataType = 2;
};

}  // namespace logic::logic
