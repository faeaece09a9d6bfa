#pragma once
// Sends the local time when a signal arrives: hour, minute, second, then the Unix time stamp in seconds
// (whole seconds wrapped to 32 bits, or with fractions when `fs` is set).
#include "logic/Node.hpp"

namespace logic::components {

class Clock : public Node {
 public:
  Clock(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  bool fs = false;
};

}  // namespace logic::components
