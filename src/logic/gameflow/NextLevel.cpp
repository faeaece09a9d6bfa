/*
 * Chooses which level follows the current one, from a saved id or name, and writes the choice into
 * the current level's nextLevel; the switch itself is not made here. Input 0 makes the choice
 * through request(), whose result decides whether output 0 fires. Input 1 only reports the current
 * level's ordinal on output 1. Both need a world with a current level, and signals from pawns
 * owned by another peer are dropped before that.
 */
#include "logic/gameflow/NextLevel.hpp"

#include <cstdint>

#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.gameflow.NextLevel", logic::gameflow::NextLevel);

namespace logic::gameflow {

namespace {
// These texts are compared with the saved levelName as well as shown as status, so changing one
// would stop saved records that use it from matching.
constexpr const char* kNextLevelName = "Next Level";
constexpr const char* kPreviousLevelName = "Previous Level";
constexpr const char* kRestartCurrentName = "Restart Current";
}  // namespace

NextLevel::NextLevel(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "LoadLevel", .iconName = "next_level.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"go", "get"}, .outputNames = {"out", "out"}}) {
  serializable(record, {"levelName", "levelId"});
  // An id other than 0 takes precedence over the name in the status line, just as a positive id
  // does in request().
  set_status(!levelId.isNull() && !levelIdIs(0) ? std::optional<std::string>(statusFromLevelId()) : levelName);
}

const NodePropertyTable& NextLevel::properties() const {
  static const NodePropertyTable table = PropertyTable<NextLevel>(Node::baseProperties())
                                             .member("levelName", &NextLevel::levelName)
                                             .member("levelId", &NextLevel::levelId)
                                             .table();
  return table;
}

// False for a null or text id too, so such an id matches none of the special values.
bool NextLevel::levelIdIs(double value) const { return levelId.isNumber() && levelId.toNumber() == value; }

std::string NextLevel::statusFromLevelId() const {
  if (levelIdIs(PREVIOUS_LEVEL)) return kPreviousLevelName;
  if (levelIdIs(NEXT_LEVEL)) return kNextLevelName;
  if (levelIdIs(RESTART_CURRENT)) return kRestartCurrentName;
  if (levelIdIs(0)) return "";
  if (levelId.isNumber() && levelId.toNumber() > 0) {
    if (const auto world = game::World::_instance)
      for (const auto& level : world->levels)
        if (level && level->id == levelId.toNumber()) return level->get_name();
    // With no world, or no level of that id, an id of 7 reads "missing:7".
    return "missing:" + levelId.toText();
  }
  return "error:" + (levelId.isNull() ? std::string("null") : levelId.toText());
}

void NextLevel::reset(bool flag) {
  _active = true;
  Node::reset(flag);
}

void NextLevel::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // Only the peer that owns a pawn asks for a switch.
  if (entity && entity->get_isPawn() && !entity->isMine) {
    TRACE("Ignore remote NextLevel eval()");
    endProfile();
    return;
  }
  const auto world = game::World::_instance;
  const auto current = world ? world->get_level() : nullptr;
  if (!current) {
    TRACE("ERROR: LoadLevel without a current level; skipped");
    endProfile();
    return;
  }
  if (index == 1) {
    // The ordinal is read as unsigned, so -1 would come out as 4294967295.
    const auto ordinal = static_cast<double>(static_cast<std::uint32_t>(current->ordinal));
    evaluateOutputs(entity, 1, ordinal, str, list);
    return;
  }
  if (index != 0) {
    TRACE("ERROR: LoadLevel has no input " + std::to_string(index) + "; skipped");
    endProfile();
    return;
  }
  if (request(current))
    evaluateOutputs(entity, 0, num, str, list);
  else
    endProfile();
}

// Returns whether output 0 should fire: true for a chosen id, a restart or a level name, false for
// next and previous, found or not. Relies on evaluate() having checked that the world exists.
bool NextLevel::request(const std::shared_ptr<game::Level>& level) {
  auto& current = *level;
  const auto& levels = game::World::_instance->levels;
  if (levelId.isNumber() && levelId.toNumber() > 0) {
    // An id that matches no level leaves nextLevel as it was, yet the signal still goes on.
    for (const auto& each : levels)
      if (each && each->id == levelId.toNumber()) current.nextLevel = each;
    return true;
  }
  if ((!levelName && levelIdIs(0)) || levelName == kNextLevelName || levelIdIs(NEXT_LEVEL)) {
    TRACE(levelName ? "Next level selected, find it..." : "No level chosen, autoselect next level...");
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (!levels[k] || levels[k]->ordinal != current.ordinal) continue;
      // The neighbour is found by position in the list, starting from the level with the current
      // ordinal. With three levels and the current one at k = 2, k + 1 is 3, so there is no next
      // level and nothing changes.
      if (k + 1 < levels.size() && levels[k + 1]) {
        TRACE("next level found: '" + levels[k + 1]->get_name() + "', changing...");
        current.nextLevel = levels[k + 1];
        return false;
      }
      break;
    }
    TRACE("we're on the last level, no dice...");
    return false;
  }
  if (levelIdIs(PREVIOUS_LEVEL) || levelName == kPreviousLevelName) {
    TRACE("Go to previous level");
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (!levels[k] || levels[k]->ordinal != current.ordinal) continue;
      if (k > 0 && levels[k - 1]) {
        TRACE("previous level found: '" + levels[k - 1]->get_name() + "', changing...");
        current.nextLevel = levels[k - 1];
        return false;
      }
      break;
    }
    TRACE("we're on the first level, no dice...");
    return false;
  }
  if (levelIdIs(RESTART_CURRENT) || levelName == kRestartCurrentName) {
    TRACE("restart current level");
    current.nextLevel = level;
    return true;
  }
  // Reached when no special choice matched. The loop does not stop at a match, so among levels of
  // the same name the last one is taken.
  for (const auto& each : levels)
    if (each && levelName && each->get_name() == *levelName) current.nextLevel = each;
  return true;
}

}  // namespace logic::gameflow
