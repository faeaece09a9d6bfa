/*
 * Ends the program when signalled: it halts all block behaviour, then asks the current application
 * to exit with code 0.
 */
#include "logic/components/ExitGame.hpp"

#include "platform/app/Application.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.components.ExitGame", logic::components::ExitGame);

namespace logic::components {

ExitGame::ExitGame(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Exit", .iconName = "cancel.png", .inputCount = 1, .outputCount = 0,
                     .inputNames = {"exit"}}) {}

void ExitGame::evaluate(const EntityPtr&, std::int32_t, const SignalNum&, const SignalStr&, const SignalList&) {
  TRACE("!!!    EXIT GAME CALLED     !!");
  // Halting comes before the application lookup, so behaviour stops even when there is no
  // application to end.
  Node::haltBehaviors();
  if (auto* app = platform::app::Application::current())
    app->exit(0);
  else
    TRACE("ERROR: no application to end; behaviour stops");
}

}  // namespace logic::components
