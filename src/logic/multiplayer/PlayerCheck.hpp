#pragma once
// The Player Check block: routes a signal to "local" for a pawn this client plays, to "remote" otherwise.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::multiplayer {

class PlayerCheck : public Node {
 public:
  PlayerCheck(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Marks the block in a class that is not a player class; it still routes.
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::multiplayer
