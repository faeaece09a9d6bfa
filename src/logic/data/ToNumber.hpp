#pragma once
// To Number: a text read by its longest decimal prefix (0 when it has none); a number alone passes as it is.
#include "logic/Node.hpp"

namespace logic::data {

class ToNumber : public Node {
 public:
  ToNumber(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::data
