/*
 * On a signal, checks that a loaded level is current, clears the level globals and stores the
 * first entry of the world's level list as the wanted level. The signal goes on in the same call,
 * so blocks behind this one must not expect the first level to be running yet.
 */
#include "logic/gameflow/RestartGame.hpp"

#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.gameflow.RestartGame", logic::gameflow::RestartGame);

namespace logic::gameflow {

RestartGame::RestartGame(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "RestartGame", .iconName = "control_start_blue.png", .inputNames = {"go"},
                     .outputNames = {"out"}}) {
  helpLinkOverride = "RestartGame";
}

void RestartGame::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  // A missing world gives a null level, which the test below refuses like a loading one.
  const auto world = game::World::_instance;
  const auto current = world ? world->get_level() : nullptr;
  // Refusing while the level loads is what keeps a second restart from starting during the first.
  if (!current || current->loading || !current->get_loaded()) {
    // The refusal comes before the base evaluate, so nothing is changed and no output fires.
    TRACE("Warning: Already restarting, refusing to do it again");
    return;
  }
  TRACE("Restart!");
  Node::evaluate(entity, index, num, str, list);
  game::Level::resetGlobals();
  // front() on an empty list is undefined, so emptiness is tested first. Either way the globals
  // are already cleared and the signal still goes on.
  if (world->levels.empty() || !world->levels.front()) {
    TRACE("ERROR: RestartGame in a game without levels; nothing to restart");
  } else {
    current->nextLevel = world->levels.front();
  }
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::gameflow
