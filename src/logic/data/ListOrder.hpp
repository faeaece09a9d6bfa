#pragma once
// The List Order block: sorts, reverses or shuffles the list it receives, in place unless `copy` is set, and
// sends it on at once. Its list ports take the kind of the first list linked into its input.
#include <cstdint>

#include "logic/data/ListOperator.hpp"

namespace logic::data {

class ListOrder : public ListOperator {
 public:
  static constexpr std::int32_t ORDER_SORT = 1;
  static constexpr std::int32_t ORDER_REVERSE = 2;
  static constexpr std::int32_t ORDER_SHUFFLE = 3;

  ListOrder(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onLinkChanged(const LinkPtr& link, std::int32_t change) override;
  const NodePropertyTable& properties() const override;

  // A Text List sorts by the numbers its texts start with.
  bool numSort = false;
};

}  // namespace logic::data
