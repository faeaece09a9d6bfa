#pragma once
// Sends the local date when a signal arrives: year, month (1 to 12), day of the month, day of the week
// (1 Sunday to 7 Saturday).
#include "logic/Node.hpp"

namespace logic::components {

class Calendar : public Node {
 public:
  Calendar(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::components
