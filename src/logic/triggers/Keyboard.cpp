/*
 * Turns key events into "down" and "up" signals, separately for each entity. setKeyDown() stores
 * the latest event as a signed code, positive for a press, and raises the local or remote flag.
 * evaluate() then works out whether the event belongs to the given entity, and `states` remembers
 * which entities hold a key, so that holding, repeating and releasing can be told apart.
 * Registration with the key router follows _keyCode, and inRouter_ tracks it so that each entry is
 * matched by one removal.
 */
#include "logic/triggers/Keyboard.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "base/events/DespawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "input/KeyHandler.hpp"
#include "input/KeyNames.hpp"
#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace logic::triggers {

using platform::events::Listener;

namespace {

constexpr std::int32_t kText = 1;
constexpr std::int32_t kNumber = 2;

NodeSetup keyboardSetup() {
  return NodeSetup{.name = "Keyboard", .iconName = "key.png", .inputCount = 0, .outputCount = 2,
                   .outputNames = {"down", "up"}};
}

bool isRemotePlayer(const core::Entity& entity) { return entity.get_isPawn() && !entity.isMine; }

// The key of a signed key event (pressed or released).
std::int32_t keyOf(std::int32_t signedCode) {
  // std::abs(INT32_MIN) has no int32 result and is undefined, so that code is answered with 0.
  return signedCode == INT32_MIN ? 0 : std::abs(signedCode);
}

}  // namespace

REGISTER_NODE("logic.triggers.Keyboard", Keyboard)

Keyboard::Keyboard(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, keyboardSetup()) {
  isTrigger = true;
  // Must be settled before create() enters the router, because registering and unregistering both
  // pass this flag.
  networkEnabled = entityClass && entityClass->get_replicationPolicy() == 2;
  serializable(record, {"keyCode", "repeats", "delay"});
  set_status(ui::KeyNames::codeToString(_keyCode));
}

std::shared_ptr<Keyboard> Keyboard::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto block = std::make_shared<Keyboard>(entityClass, record);
  block->enterRouter();
  return block;
}

void Keyboard::enterRouter() {
  // A block that was never given a key listens to nothing.
  if (_keyCode == 0 || get_cleaned()) return;
  ui::KeyHandler::registerHandler(std::static_pointer_cast<Keyboard>(shared_from_this()), networkEnabled);
  inRouter_ = true;
}

// The block leaves the router under the old key before _keyCode changes; enterRouter() then puts
// it back, unless the new code is 0.
std::int32_t Keyboard::set_keyCode(std::int32_t code) {
  const auto self = std::static_pointer_cast<Keyboard>(weak_from_this().lock());
  // While the block is being built it is not shared yet: create() enters it afterwards.
  if (self && inRouter_) ui::KeyHandler::unregister(self, networkEnabled);
  inRouter_ = false;
  _keyCode = code;
  if (self) enterRouter();
  set_status(ui::KeyNames::codeToString(code));

  // When anyKey() holds, fire() sends the typed character, so the outputs become text; otherwise
  // they carry numbers.
  const std::int32_t type = anyKey() ? kText : kNumber;
  bool unlinked = false;
  for (const auto& port : outputs) {
    if (!port) continue;
    port->dataType = type;
    port->showType();
    if (type != kText) continue;
    // Text cannot feed a number input: those links go.
    const auto links = port->links;
    // This walks a copy, so a cleanup that removes the link from port->links cannot upset the
    // loop.
    for (const auto& link : links) {
      if (link && link->input && link->input->dataType == kNumber) {
        link->cleanup();
        unlinked = true;
      }
    }
  }
  if (unlinked) {
    renderLinks();
  }
  return code;
}

void Keyboard::setKeyDown(std::int32_t keyCode, std::int32_t charCode, bool local, bool remote) {
  _keyDown = keyCode;
  charCodeDown = charCode;
  // The flags are only raised here: a local event must not switch off a remote one that is still
  // being played out, or the reverse.
  if (local) _active = true;
  if (remote) remoteActive = true;
}

void Keyboard::clearKeyStates() {
  _active = false;
  _keyDown = 0;
  charCodeDown = 0;
}

void Keyboard::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, 0, 1.0, std::nullopt, nullptr);
}

std::string Keyboard::charText(std::int32_t charCode) {
  // Surrogates (0xD800 to 0xDFFF) and values past 0x10FFFF are no Unicode characters and give an
  // empty string, as does 0; 65 gives "A".
  const bool character = charCode > 0 && charCode <= 0x10FFFF && (charCode < 0xD800 || charCode > 0xDFFF);
  return character ? platform::system::Utf8::encode(static_cast<char32_t>(charCode)) : std::string();
}

void Keyboard::fire(const EntityPtr& entity, std::int32_t output, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  if (anyKey()) {
    evaluateOutputs(entity, output, std::nullopt, charText(charCodeDown), list);
  } else {
    evaluateOutputs(entity, output, num, str, list);
  }
}

void Keyboard::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  if (!entity) return;
  bool down = _keyDown > 0;
  bool remote = false;
  // For another player's pawn the sign of _keyDown is not decisive: the peer's own state for that
  // key says whether it is down, and an inactive or absent state ends the call.
  if (isRemotePlayer(*entity)) {
    if (!remoteActive || !entity->peerId) return;
    const auto* state = ui::KeyHandler::getRemoteKeyState(*entity->peerId, keyOf(_keyDown));
    if (!state || !state->active) return;
    down = state->down;
    remote = true;
    util::NetworkDebugDraw::get_instance()->eventHandled(entity->peerId);
  }
  // Events that only set remoteActive are not this entity's.
  if (!remote && !_active) return;

  const auto found = states.find(entity);
  if (down) {
    const bool hasState = found != states.end();
    // With repeats off, a stored code of 65 blocks another press of 65, while 66 gets through.
    if (!(repeats || !hasState || found->second.code != _keyDown)) return;  // a held key fires once
    if (delay >= 1 && hasState) {
      // With a delay of 2, the first two calls after a signal raise ticks to 1 and 2 and stop; the
      // third reaches 3 and fires, so every third call signals.
      if (++found->second.ticks <= delay) return;
      found->second.ticks = 0;
    }
    Node::evaluate(entity, index, num, str, list);
    // From here on `found` may be invalid, since signalled blocks can change `states`; the entry
    // is therefore looked up again after firing.
    fire(entity, 0, num, str, list);
    if (entity->get_cleaned()) return;  // removed by the blocks it signalled
    // Spawned entities tell the blocks they used when they are cleaned up.
    entryFor(states, entity, *this, [] { return KeyState{}; }) = KeyState{.code = _keyDown, .ticks = 0};
    if (!hasState && entity->entityClass) {
      entity->entityClass->addEventListener(events::DespawnEvent::DESPAWNED,
                                            Listener::method(this, &Keyboard::despawnHandler));
    }
    return;
  }

  Node::evaluate(entity, index, num, str, list);
  // The release signal does not depend on an entry: "up" fires even if this entity never stored a
  // press.
  fire(entity, 1, num, str, list);
  states.erase(entity);
  // The event is played out once no entity of its kind (local or remote) still holds the key; entities that
  // died meanwhile do not count.
  bool othersLeft = false;
  for (auto it = states.begin(); it != states.end();) {
    auto other = it->first.lock();
    if (!other) {
      it = states.erase(it);
      continue;
    }
    // Local and remote holders are counted apart, because each kind has its own active flag to
    // clear.
    if (isRemotePlayer(*other) == remote) othersLeft = true;
    ++it;
  }
  // The flag stays up so that the remaining holders can still get their own release.
  if (othersLeft) return;
  if (!remote) {
    _active = false;
  } else {
    // Looked up again: the signal may have changed the peer's states.
    if (auto* state = ui::KeyHandler::getRemoteKeyState(*entity->peerId, keyOf(_keyDown))) state->active = false;
    // Another peer may still have this key active, and the one flag serves all of them.
    if (!ui::KeyHandler::hasActiveKeyState(_keyCode)) remoteActive = false;
  }
}

void Keyboard::dropState(const EntityPtr& entity) {
  // erase() returning 0 means the entity held nothing here, so the listener is left alone.
  if (!entity || states.erase(entity) == 0 || !entity->entityClass) return;
  // Stop listening on that class once none of its entities holds a key here.
  const auto& cls = entity->entityClass;
  const bool classLeft = std::any_of(states.begin(), states.end(), [&](const auto& entry) {
    auto other = entry.first.lock();
    return other && other->entityClass == cls;
  });
  if (!classLeft) cls->removeEventListener(events::DespawnEvent::DESPAWNED, Listener::method(this, &Keyboard::despawnHandler));
}

void Keyboard::despawnHandler(events::DespawnEvent& event) {
  const auto& entity = event.entity;
  if (!entity || !states.contains(entity)) return;
  if (!entity->entityClass) {
    TRACE("Error - cleaned entity in despawn handler");
    return;
  }
  TRACE("entity removed while key down - clean up.");
  dropState(entity);
}

void Keyboard::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Keyboard::reset(bool toEditor) {
  dropResettable(states);
  Node::reset(toEditor);
}

void Keyboard::resetEntity(const EntityPtr& entity) { dropState(entity); }

void Keyboard::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  // inRouter_ is false for a block without a key, and clearing it keeps a second cleanup from
  // unregistering again.
  if (inRouter_) {
    if (auto self = std::static_pointer_cast<Keyboard>(weak_from_this().lock())) ui::KeyHandler::unregister(self, networkEnabled);
    inRouter_ = false;
  }
  Node::cleanup(nodeList, linkList);
}

void Keyboard::dumpStates() const {
  TRACE("--- active keypresses ---");
  for (const auto& entry : states) {
    const auto entity = entry.first.lock();
    if (!entity) continue;
    TRACE("entity:" + entity->toString() + " (" + (isRemotePlayer(*entity) ? "remote" : "local") + ")");
  }
}

const NodePropertyTable& Keyboard::properties() const {
  static const NodePropertyTable table = [] {
    NodePropertyTable t = PropertyTable<Keyboard>(Node::baseProperties())
                              .member("repeats", &Keyboard::repeats)
                              .member("delay", &Keyboard::delay)
                              .table();
    // A key code must be a number (null: none chosen); anything else is refused, not read as 0.
    t.add(
        "keyCode", [](const Node& n) { return platform::Dynamic(static_cast<const Keyboard&>(n).get_keyCode()); },
        [](Node& n, const platform::Dynamic& v) {
          // Throwing before the setter runs leaves the present key and registration untouched.
          if (!v.isNull() && !v.isNumber())
            throw std::invalid_argument("a key code must be a number, not " + platform::dynamic::Json::stringify(v));
          static_cast<Keyboard&>(n).set_keyCode(v.isNull() ? 0 : v.toInt());
        });
    return t;
  }();
  return table;
}

}  // namespace logic::triggers
