#pragma once
// Posts a score to a leaderboard of the game service, or opens that leaderboard, and passes the signal on at
// once without waiting for the service. The first block built in a run authenticates.
#include <string>

#include "logic/Node.hpp"

namespace logic::components {

class GameCenter : public Node {
 public:
  static bool gcInitialized;

  GameCenter(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  std::string leaderboardID = "default";
};

}  // namespace logic::components
