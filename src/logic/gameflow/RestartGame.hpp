#pragma once
// Starts the game over at its first level: forgets the entities kept across levels and asks for the level with
// the lowest ordinal. Like LoadLevel it only stores the wanted level; the level's own frame step switches.
#include "logic/Node.hpp"

namespace logic::gameflow {

class RestartGame : public ::logic::Node {
 public:
  static constexpr bool resetOnToggleMode = true;

  RestartGame(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::gameflow
