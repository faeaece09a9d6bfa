#pragma once
// The Number block: one number per entity. "set" stores a number, "get" sends the entity's number on, "+" adds
// to it and sends the sum; every entity starts from the start value, and a round mode rounds what is stored.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class Value : public Node {
 public:
  static constexpr std::int32_t ROUND_NONE = 1;
  static constexpr std::int32_t ROUND_NEAREST = 2;  // floor(x + 0.5)
  static constexpr std::int32_t ROUND_UP = 3;
  static constexpr std::int32_t ROUND_DOWN = 4;
  static constexpr std::int32_t DECIMAL_PRECISION = 4;
  static constexpr std::int32_t LABEL_SCALE = 1;
  static constexpr std::int32_t LABEL_Y = 28;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Value"), which also enters it in the reset registry.
  Value(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Rounds with the current mode: a missing number is 0; the rounding modes give a wrapped 32-bit integer,
  // any other mode the value as it is.
  double roundForMode(const SignalNum& value) const;
  double get_startVal() const { return _startVal; }
  // Stores the start value rounded with the current mode; in live play every entity's number becomes it.
  double set_startVal(double value);
  // A saved start value as it was saved (it was rounded with the mode it was saved with): what a record and
  // an undone edit restore, whatever the mode the block has at that moment.
  double restoreStartVal(double value);
  // The block face's number label exists only in the editor.
  void setNumberText(double number) { (void)number; }
  void syncState() override;
  void onDespawn(const EntityPtr& entity) override;
  // Forgets the numbers of entities that may be reset (and of those that are gone).
  void reset(bool flag) override;
  // Puts an entity's number back to the start value; an entity without one gets none.
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t roundMode = ROUND_NONE;
  EntityStates<double> states;

 private:
  double storeStartVal(double value);

  double _startVal = 0;
};

}  // namespace logic::logic
