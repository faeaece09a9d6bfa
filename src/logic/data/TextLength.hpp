#pragma once
// Text Length: the bytes of a text; 0 without one (a number alone is not made a text).
#include "logic/Node.hpp"

namespace logic::data {

class TextLength : public Node {
 public:
  TextLength(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::data
