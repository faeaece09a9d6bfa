#pragma once
// Clipboard: puts a text (else a number's text, else "empty") on the system clipboard and sends it on.
#include "logic/Node.hpp"

namespace logic::data {

class ClipboardCopy : public Node {
 public:
  ClipboardCopy(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::data
