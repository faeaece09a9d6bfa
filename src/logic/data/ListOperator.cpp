/*
 * Holds the mode, its status word and the list kind for the blocks that edit or order lists. A
 * derived block passes its three mode words to the constructor, loads its saved values itself and
 * calls setStatus afterwards. On a link change it calls retype, which updates the ports and the
 * name and returns the step for further work.
 */
#include "logic/data/ListOperator.hpp"

#include "logic/Port.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;

ListOperator::ListOperator(const EntityClassPtr& entityClass, const Dynamic& record, NodeSetup setup,
                           std::array<const char*, 3> modeNames)
    : Node(entityClass, record, setup), _plainName(setup.name), _modeNames(modeNames) {}

std::int32_t ListOperator::set_mode(const Dynamic& mode) {
  if (mode.isNumber() && platform::system::num::fitsInt(mode.toNumber())) {
    _mode = static_cast<std::int32_t>(mode.toNumber());
    if (_mode < 1 || _mode > 3) TRACE(toString() + ": unknown mode " + std::to_string(_mode));
  } else if (!mode.isNull()) {
    TRACE(toString() + ": mode " + platform::dynamic::Json::stringify(mode) + " is no mode; ignored");
  }
  // Run for ignored values too, so the status shows the mode really in force.
  setStatus();
  return _mode;
}

void ListOperator::setStatus() {
  // The range test also guards the array: mode 1 reads word 0, mode 3 word 2.
  if (_mode < 1 || _mode > 3)
    set_status("Unknown");
  else
    set_status(std::string(copy ? "Copy & " : "") + _modeNames[static_cast<std::size_t>(_mode - 1)]);
}

kinds::Change ListOperator::retype(const LinkPtr& link, std::int32_t change) {
  const auto read = kinds::read(*this, link, change);
  if (read.step == kinds::Change::Step::FallBack) {
    setPortTypes(kinds::ANY_LIST, {inputAt(0), outputAt(0)});
    kinds::rename(*this, _plainName);
  } else if (read.step == kinds::Change::Step::Take) {
    // Used without a null check because read returns Take only after finding this port.
    inputAt(0)->dataType = read.kind;
    if (const auto out = outputAt(0)) out->dataType = read.kind;
    // The output has its new kind by now; links are judged by the kind of the input they lead to.
    if (change != 0) kinds::dropLinks(outputAt(0), [&](const Port& to) { return to.dataType != read.kind; });
    kinds::rename(*this, kinds::kindName(read.kind, _plainName));
  }
  return read;
}

}  // namespace logic::data
