/*
 * Switches the mouse pointer through the static util::UI::toggleCursor() and keeps no pointer
 * state of its own, so all blocks of this kind act on the same pointer and the latest call wins.
 * evaluate() switches first and then sends the signal on.
 */
#include "logic/hud/Cursor.hpp"

#include <string>

#include "platform/system/Trace.hpp"
#include "widgets/UI.hpp"

REGISTER_NODE("logic.hud.Cursor", logic::hud::Cursor)

namespace logic::hud {

using platform::Dynamic;

Cursor::Cursor(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Cursor",
                     .iconName = "cursor.png",
                     .inputCount = 2,
                     .outputCount = 2,
                     .inputNames = {"on", "off"},
                     .outputNames = {"out", "out"},
                     .passIndices = {true, true}}) {}

void Cursor::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (index == 0)
    util::UI::toggleCursor(true);
  else if (index == 1)
    util::UI::toggleCursor(false);
  else
    TRACE("Invalid index in Cursor:" + std::to_string(index));
  // An index other than 0 or 1 is traced and leaves the pointer alone, yet the signal is still
  // passed on under that index.
  evaluateOutputs(entity, index, num, str, list);
}

void Cursor::reset(bool flag) {
  // Runs whatever `flag` is, so a pointer hidden by an earlier "off" does not stay hidden after
  // the reset.
  util::UI::toggleCursor(true);
  Node::reset(flag);
  TRACE("** RESET CURSOR **");
}

}  // namespace logic::hud
