#pragma once
// The List Modify block: remembers, per entity, a list (the list itself unless `copy` is set) and a position;
// a value signal inserts the value there, removes the item there or replaces it, then sends the list on. Its
// list ports take the kind of the first list linked into its input, and its value input follows.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/data/ListOperator.hpp"

namespace logic::data {

class ListModify : public ListOperator {
 public:
  static constexpr bool resetOnToggleMode = true;
  static constexpr std::int32_t MODIFY_INSERT = 1;
  static constexpr std::int32_t MODIFY_REMOVE = 2;
  static constexpr std::int32_t MODIFY_REPLACE = 3;

  struct State {
    std::int32_t index = 0;  // 0-based, no upper bound
    platform::Dynamic::ListPtr list;
  };

  ListModify(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onLinkChanged(const LinkPtr& link, std::int32_t change) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  EntityStates<State> states;

 private:
  // The value insert and replace write, by the list's kind; none (traced with `what`) when the kind takes
  // none or the signal has no number for a Number List.
  std::optional<platform::Dynamic> valueFor(const SignalNum& num, const SignalStr& str, const char* what) const;
  void modify(State& state, const SignalNum& num, const SignalStr& str);
};

}  // namespace logic::data
