#pragma once
// The List Count block: sends the number of items of the list it receives. Its input takes the kind of the
// first list linked into it.
#include "logic/Node.hpp"

namespace logic::data {

class ListCount : public Node {
 public:
  ListCount(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onLinkChanged(const LinkPtr& link, std::int32_t change) override;
};

}  // namespace logic::data
