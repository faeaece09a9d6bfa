#pragma once
// The Alpha block: sets its entity's opacity from a percentage (0 to 100) and passes the clamped number on.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Alpha : public Node {
 public:
  Alpha(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
