#pragma once
// Asks for a level switch (next, previous, the current one again, or a chosen level) and reports the current
// level's ordinal. The block only stores the wanted level in the current level's `nextLevel`: the level's own
// frame step makes the switch.
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace game {
class Level;
}

namespace logic::gameflow {

class NextLevel : public ::logic::Node {
 public:
  static constexpr std::int32_t RESTART_CURRENT = -1;
  static constexpr std::int32_t NEXT_LEVEL = -2;
  static constexpr std::int32_t PREVIOUS_LEVEL = -3;

  NextLevel(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  // The status text for the current `levelId`.
  std::string statusFromLevelId() const;

  platform::Dynamic levelId = platform::Dynamic(0);  // a level id above 0, or one of the special values
  std::optional<std::string> levelName;              // a level's name, or one of the special names

 private:
  bool levelIdIs(double value) const;
  // Go input: stores the wanted level; true when the mode passes the signal on.
  bool request(const std::shared_ptr<game::Level>& current);
};

}  // namespace logic::gameflow
