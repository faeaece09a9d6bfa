#pragma once
// The Player Count trigger: outputs the number of players (the connected peers, or only those in this
// client's level, plus this client) once after it first finds a session and once after every peer change.
#include <cstdint>

#include "logic/Node.hpp"

namespace platform::events {
class Event;
}

namespace logic::multiplayer {

class PlayerCount : public Node {
 public:
  PlayerCount(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  // Listens for peer changes once the world has a session with peer links; until then each trigger tries.
  void initialize();
  // Recounts and lets the next trigger fire.
  void handlePeerUpdate();
  void onPeerEvent(platform::events::Event& event);

  std::int32_t playerCount = 1;
  bool initialized = false;
  bool levelOnly = false;
};

}  // namespace logic::multiplayer
