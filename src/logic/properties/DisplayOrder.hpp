#pragma once
// The Display Order block: moves its entity's tile to the group of another display order (1 to 1000) within
// its layer until the entity's reset, and passes the clamped number on.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class DisplayOrder : public Node {
 public:
  static constexpr std::int32_t MAX_DISPLAY_LAYER = 1000;

  DisplayOrder(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
