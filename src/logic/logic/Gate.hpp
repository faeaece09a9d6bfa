#pragma once
// The Logic Gate: combines what reaches "a" and "b" within one logic frame by one of six operations and sends
// 1 on "out" when the operation holds as it decides. AND and OR decide on arrival only; NAND, NOR, XOR and
// XNOR make the block an active trigger that also checks once per frame, at the entity's think.
#include <optional>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/logic/FrameData.hpp"
#include "logic/logic/GateType.hpp"

namespace logic::logic {

class Gate : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Gate"), which also enters it in the reset registry.
  Gate(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  GateType get_gateType() const { return _gateType; }
  // Also decides whether the block runs as a trigger: only the operations with a frame check do.
  std::optional<GateType> set_gateType(const std::optional<GateType>& type);

  // Restores "gateType" itself; the key list is not used. A name of no operation is traced and ignored.
  void serializable(const platform::Dynamic& record, const std::vector<std::string>& keys) override;
  // The frame check.
  void trigger(const EntityPtr& entity, double now) override;
  // Index 0 latches "a", 1 latches "b", -1 is the frame check; then the operation decides.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  platform::Dynamic data(platform::Dynamic record = {}) override;
  const NodePropertyTable& properties() const override;

  // The entity's latch; null when it has none.
  const FrameData* latchOf(const EntityPtr& entity) const;

  // Held weakly: the latches of placed entities outlive their level and must not keep them alive.
  EntityStates<FrameData> states;

 private:
  std::string get_gateTypeName() const { return gateTypeName(_gateType); }
  void setGateTypeByName(const platform::Dynamic& name);

  GateType _gateType = GateType::AND;
};

}  // namespace logic::logic
