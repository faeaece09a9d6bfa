/*
 * Connects signals to the game service: input 0 reports a score and input 1 shows the leaderboard,
 * both for the block's leaderboardID. Authentication is started from the constructor and guarded
 * by a static flag that all blocks share. The service calls are written with their full namespace
 * because the block class has the same short name.
 */
#include "logic/components/GameCenter.hpp"

#include "extension/gamecenter/GameCenter.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.components.GameCenter", logic::components::GameCenter);

namespace logic::components {

bool GameCenter::gcInitialized = false;

namespace {
// Clearing the flag makes the next block constructed authenticate again.
const platform::system::ResetRegistration resetOfGameCenterBlock{"logic::components::GameCenter",
                                                                 [] { GameCenter::gcInitialized = false; }};
}  // namespace

GameCenter::GameCenter(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "iOS GameCenter", .iconName = "game_center.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"score", "display"}, .outputNames = {"out", "out"},
                     .passIndices = {true, true}}) {
  serializable(record, {"leaderboardID"});
  if (!gcInitialized) {
    extension::gamecenter::GameCenter::authenticate();
    // Records that authentication was requested, not that it succeeded, so later blocks do not ask
    // again after a failure.
    gcInitialized = true;
    TRACE("GameCenter initialized");
  }
}

const NodePropertyTable& GameCenter::properties() const {
  static const NodePropertyTable table =
      PropertyTable<GameCenter>(Node::baseProperties())
          // A record without the key keeps "default".
          .accessor("leaderboardID", [](GameCenter& b) { return std::optional<std::string>(b.leaderboardID); },
                    [](GameCenter& b, const std::optional<std::string>& v) {
                      if (v) b.leaderboardID = *v;
                    })
          .table();
  return table;
}

void GameCenter::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (index == 0) {
    // A signal without a number is traced as "null"; the score reported is still whatever intOf
    // makes of it.
    TRACE("Evaluate GameCenter - new high score:" +
          (num ? platform::system::num::numberToString(*num) : std::string("null")));
    extension::gamecenter::GameCenter::reportScore(leaderboardID, intOf(num));
  } else if (index == 1) {
    TRACE("Evaluate GameCenter - show GameCenter");
    extension::gamecenter::GameCenter::showLeaderboard(leaderboardID);
  } else {
    TRACE("ERROR: unknown index " + std::to_string(index));
  }
  // The output has the same index as the input: a score signal leaves by output 0, a display
  // signal by output 1. An unknown index is traced and still passed on here.
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::components
