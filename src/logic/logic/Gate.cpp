/*
 * Keeps a latch per entity and decides from it whether to send 1. A signal and the frame check
 * take the same path: evaluate finds the latch, moves it to the world's current frame, stores the
 * number if an input brought one, and asks gateSends. The operation is set by name from a record
 * or a property, and setting it also switches the frame check on or off.
 */
#include "logic/logic/Gate.hpp"

#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

namespace {

REGISTER_NODE("logic.logic.Gate", Gate)

bool gateChecksEachFrame(GateType type) { return type != GateType::AND && type != GateType::OR; }

// Whether the operation holds now. NAND and XOR decide only at the frame check; the others at every
// evaluation, NOR and XNOR at the check too.
bool gateSends(GateType type, const FrameData& latch, bool frameCheck) {
  switch (type) {
    // Both numbers must fall in one frame: if 3 reaches "a" in frame 10 and 5 reaches "b" in frame
    // 11, the move to frame 11 has emptied "a" and nothing is sent.
    case GateType::AND: return latch.get_hasBoth() && latch.aOn() && latch.bOn();
    case GateType::OR: return true;
    case GateType::NAND: return frameCheck && !(latch.aOn() && latch.bOn());
    // An input that nothing reached counts as off, so a lone 0 on "a" already sends on arrival.
    case GateType::NOR: return latch.aOff() && latch.bOff();
    // Waits for the check because a first arrival alone looks like a difference: with 1 on "a" and
    // then 1 on "b", deciding at once would send after the first.
    case GateType::XOR: return frameCheck && latch.aOn() != latch.bOn();
    case GateType::XNOR: return latch.aOn() == latch.bOn();
  }
  return false;
}

}  // namespace

Gate::Gate(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Logic Gate", .iconName = "AND.png", .inputCount = 2, .outputCount = 1,
                     .inputNames = {"a", "b"}, .outputNames = {"out"}, .passIndices = {false, false}}) {
  serializable(record, {});
  isTrigger = true;
  // A record without a known operation never gets to set_gateType, so the status of the default
  // AND is set here.
  set_status(get_gateTypeName());
}

std::optional<GateType> Gate::set_gateType(const std::optional<GateType>& type) {
  if (!type) return type;
  _gateType = *type;
  // Written directly: the base setter traces every change, and the history sets this often.
  _active = gateChecksEachFrame(*type);
  set_status(get_gateTypeName());
  return type;
}

void Gate::setGateTypeByName(const platform::Dynamic& name) {
  // A null name keeps the operation without a trace; other values that name none are traced below.
  if (name.isNull()) return;
  const auto type = name.isText() ? gateTypeByName(*name.textPtr()) : std::nullopt;
  if (!type) {
    TRACE("ERROR: unknown gateType " + platform::dynamic::Json::stringify(name) + " for " + toString() +
          "; keeping " + get_gateTypeName());
    return;
  }
  set_gateType(type);
}

void Gate::serializable(const platform::Dynamic& record, const std::vector<std::string>&) {
  if (record.isObject()) setGateTypeByName(record.field("gateType"));
}

// Index -1 stores no number but still moves the latch to the current frame, so values of an
// earlier frame do not count.
void Gate::trigger(const EntityPtr& entity, double) { evaluate(entity, -1, 0.0, std::nullopt, nullptr); }

void Gate::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR: gate signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  FrameData& latch = entryFor(states, entity, *this, [] { return FrameData{}; });
  // Must come before the number is stored: a change of frame empties the latch and would wipe it.
  latch.set_frame(game::World::frame);
  // The raw number truncated, as the whole-number rule has it: NaN becomes -2147483648 and so counts as on.
  const std::int32_t whole = platform::system::num::toInt(num.value_or(0.0));
  // Truncation has made 0.9 a 0, so it counts as off. A signal without a number latches 0 as well.
  if (index == 0) latch.a = whole;
  else if (index == 1) latch.b = whole;
  // Decided before sending: what the signal reaches may drop this latch.
  if (gateSends(_gateType, latch, index == -1))
    evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
  else
    endProfile();
}

void Gate::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Gate::reset(bool) { dropResettable(states); }

void Gate::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

// Unlike evaluate, this creates no latch. The pointer is good only until the entity's entry is
// dropped.
const FrameData* Gate::latchOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  return it == states.end() ? nullptr : &it->second;
}

platform::Dynamic Gate::data(platform::Dynamic record) {
  record = Node::data(std::move(record));
  record.setField("gateType", get_gateTypeName());
  return record;
}

const NodePropertyTable& Gate::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Gate>(Node::baseProperties())
          .accessor("gateType", &Gate::get_gateTypeName,
                    [](Gate& gate, const std::string& name) { gate.setGateTypeByName(name); });
  return table;
}

}  // namespace logic::logic
