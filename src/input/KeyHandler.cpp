/*
 * Takes key events from the stage, and key events sent by peers, to the Keyboard blocks registered
 * for them. The blocks sit in two static tables by key code, one for local keys and one for
 * networked ones, and an event is looked up first under its own code and then under ANY_KEY. A
 * local event passes the editor, the local blocks, the networked blocks and the peers in that
 * order, and a key-down ends with the shortcuts. Events from peers enter at remoteKeyHandler,
 * which also records them in remoteKeyStates. A release reaches a block as the negated key code.
 */
#include "input/KeyHandler.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "input/KeyEditor.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace ui {

using logic::triggers::Keyboard;
using platform::events::Event;
using platform::events::KeyboardEvent;
using platform::events::Listener;

KeyHandler::Handlers KeyHandler::localHandlers;
KeyHandler::Handlers KeyHandler::networkedHandlers;
std::map<std::string, std::map<std::int32_t, KeyHandler::RemoteKeyState>> KeyHandler::remoteKeyStates;
bool KeyHandler::shiftDown = false;

namespace {
const platform::system::ResetRegistration resetOfKeyHandler{"ui::KeyHandler", &KeyHandler::reset};

constexpr std::int32_t KEY_BACKSPACE = 8;
constexpr std::int32_t KEY_SHIFT = 16;
constexpr std::int32_t KEY_ESCAPE = 27;
constexpr std::int32_t KEY_C = 67;
constexpr std::int32_t KEY_D = 68;
constexpr std::int32_t KEY_E = 69;
constexpr std::int32_t KEY_M = 77;
constexpr std::int32_t KEY_S = 83;
constexpr std::int32_t KEY_V = 86;
constexpr std::int32_t KEY_X = 88;

// The live blocks of one entry, copied: a block may register or unregister while it is told of a key.
std::vector<std::shared_ptr<Keyboard>> blocksUnder(const KeyHandler::Handlers& handlers, std::int32_t code,
                                                   bool* exists = nullptr) {
  std::vector<std::shared_ptr<Keyboard>> out;
  const auto it = handlers.find(code);
  // Tells a code nobody registered for from an entry whose blocks have all died; both give an
  // empty list, but callers trace only the second.
  if (exists) *exists = it != handlers.end();
  if (it == handlers.end()) return out;
  // The locked pointers also keep each block alive until the caller has finished its loop.
  for (const auto& weak : it->second)
    if (auto block = weak.lock()) out.push_back(std::move(block));
  return out;
}

std::string flagText(bool v) { return v ? "true" : "false"; }

}  // namespace

// The listeners get a raw pointer, so the caller should hold the returned pointer for as long as
// the stage can send key events. With a null stage the handler is made but hears nothing.
std::shared_ptr<KeyHandler> KeyHandler::create(const std::shared_ptr<platform::display::Stage>& stage) {
  auto handler = std::make_shared<KeyHandler>();
  if (stage) {
    stage->addEventListener(KeyboardEvent::KEY_DOWN, Listener::method(handler.get(), &KeyHandler::keyDownHandler));
    stage->addEventListener(KeyboardEvent::KEY_UP, Listener::method(handler.get(), &KeyHandler::keyUpHandler));
  }
  return handler;
}

// The result feeds sentRemoteInputs: on false the handlers leave the flag as it was, so a press
// made before the session exists can still go out on a later repeat of the held key.
bool KeyHandler::sendToPeers(std::int32_t keyCode, std::int32_t charCode, bool down) {
  auto world = game::World::_instance;
  if (!world || !world->multiplayer) return false;
  server::PeerMsg msg(server::PeerMsg::KEYBOARD);
  // The session's serializer encodes the payload into the envelope; the transport encodes the envelope.
  world->multiplayer->broadcast(msg, true, std::make_shared<server::PeerMsgKeypress>(keyCode, charCode, down));
  return true;
}

void KeyHandler::keyDownHandler(KeyboardEvent& event) {
  KeyHooks::editor().keyDown(event);
  const auto keyCode = static_cast<std::int32_t>(event.get_keyCode());
  const auto charCode = static_cast<std::int32_t>(event.get_charCode());

  // Blocks under ANY_KEY are told the real key code, not -1. The last two arguments are true,
  // false for this machine's input and false, true for a peer's.
  for (const std::int32_t code : {keyCode, ANY_KEY})
    for (const auto& block : blocksUnder(localHandlers, code)) block->setKeyDown(keyCode, charCode, true, false);

  // Becomes true only when a live networked block took the key, so keys used by local blocks or
  // shortcuts alone are not broadcast.
  bool send = false;
  for (const std::int32_t code : {keyCode, ANY_KEY}) {
    bool exists = false;
    const auto blocks = blocksUnder(networkedHandlers, code, &exists);
    for (const auto& block : blocks) {
      block->setKeyDown(keyCode, charCode, true, false);
      send = true;
    }
    // The entry is there but each of its weak pointers has expired; a code without an entry is
    // normal and stays silent.
    if (exists && blocks.empty()) TRACE("ERROR - no networked handlers registered for keyCode:" + std::to_string(keyCode));
  }
  // A held key repeats its key-down; peers get the press once.
  if (send && !sentRemoteInputs[keyCode] && sendToPeers(keyCode, charCode, true)) sentRemoteInputs[keyCode] = true;

  // The shortcuts run after the blocks were told, so one key can both drive a block and trigger a
  // shortcut.
  switch (keyCode) {
    case KEY_BACKSPACE:
      TRACE("delete key pressed");
      // Needs no Ctrl and no build mode; the checks after this switch cover only copy, paste and
      // cut.
      KeyHooks::editor().deleteSelected();
      break;
    case KEY_SHIFT:
      shiftDown = true;
      break;
    case KEY_ESCAPE:
      TRACE("escape key pressed");
      // A play-only run has no editing mode to switch to, so Escape toggles fullscreen there;
      // otherwise listeners on this handler get MODE_CHANGE.
      if (RunState::playOnly) {
        RunHooks::controller().toggleFullscreen(std::nullopt, std::nullopt);
      } else {
        dispatchEvent(std::make_shared<Event>(MODE_CHANGE));
      }
      break;
    case KEY_S:
      if (event.get_ctrlKey()) {
        TRACE("screenshot");
        dispatchEvent(std::make_shared<Event>(SCREEN_SHOT));
      }
      break;
    case KEY_D:
      if (event.get_ctrlKey() && event.get_shiftKey()) {
        TRACE("debug mode");
        dispatchEvent(std::make_shared<Event>(DEBUG_MODE));
      }
      break;
    case KEY_M:
      if (event.get_ctrlKey() && event.get_shiftKey()) {
        const auto& overlay = util::NetworkDebugDraw::get_instance();
        // Flips the overlay, so the same keys switch it on and off; the trace reads the state back
        // after the change.
        overlay->set_enabled(!overlay->get_enabled());
        TRACE(std::string("net debug mode:") + platform::system::num::boolToString(overlay->get_enabled()));
      }
      break;
    case KEY_E:
      if (event.get_ctrlKey()) {
        TRACE("ping...");
        dispatchEvent(std::make_shared<Event>(PING));
      }
      break;
    default:
      break;
  }

  // The level editor's clipboard, never while an entity window has the keys.
  if (RunState::mode != RunState::BUILD_MODE || !event.get_ctrlKey()) return;
  auto& editor = KeyHooks::editor();
  // Asked only after build mode and Ctrl are confirmed; the default editor answers false, so the
  // commands below then never run.
  if (!editor.clipboardReady()) return;
  switch (keyCode) {
    case KEY_C:
      TRACE("Copy...");
      editor.copySelection();
      break;
    case KEY_V:
      TRACE("Paste...");
      editor.paste();
      break;
    case KEY_X:
      TRACE("Cut...");
      editor.cutSelection();
      break;
    default:
      break;
  }
}

// Mirrors keyDownHandler without the shortcuts. For key code 65 the released value is 0 - 65 in
// unsigned arithmetic, which becomes -65 as a signed number.
void KeyHandler::keyUpHandler(KeyboardEvent& event) {
  KeyHooks::editor().keyUp(event);
  const auto keyCode = static_cast<std::int32_t>(event.get_keyCode());
  const auto charCode = static_cast<std::int32_t>(event.get_charCode());
  // The negated code marks the release (unsigned: the platform's code may be any 32-bit value).
  const auto released = static_cast<std::int32_t>(0u - event.get_keyCode());

  // The lookup keeps the positive code, since that is how blocks are filed; only the value handed
  // to the block is negated.
  for (const std::int32_t code : {keyCode, ANY_KEY})
    for (const auto& block : blocksUnder(localHandlers, code)) block->setKeyDown(released, charCode, true, false);

  bool send = false;
  for (const std::int32_t code : {keyCode, ANY_KEY}) {
    for (const auto& block : blocksUnder(networkedHandlers, code)) {
      block->setKeyDown(released, charCode, true, false);
      send = true;
    }
  }
  // A release whose press never went out (the session began while the key was held) sends nothing.
  if (send && sentRemoteInputs[keyCode] && sendToPeers(keyCode, charCode, false)) sentRemoteInputs[keyCode] = false;

  if (keyCode == KEY_SHIFT) shiftDown = false;
}

// Counts live blocks only: an entry holding nothing but expired pointers does not make a key worth
// storing.
bool KeyHandler::listensForRemote(std::int32_t keyCode) {
  return !blocksUnder(networkedHandlers, keyCode).empty() || !blocksUnder(networkedHandlers, ANY_KEY).empty();
}

void KeyHandler::remoteKeyHandler(const std::string& userId, std::int32_t keyCode, std::int32_t charCode, bool down) {
  // The sign carries press or release further down, so only 1 to 255 may pass. A pressed -5 would
  // look like the release of 5, and -1 would match the ANY_KEY entry as if it were a key.
  if (keyCode <= 0 || keyCode > kMaxKeyCode) {
    TRACE("ERROR - refusing remote key event with key code:" + std::to_string(keyCode));
    return;
  }
  // A state is kept only for a key some networked block plays, so a peer cannot fill the table with codes.
  if (listensForRemote(keyCode))
    remoteKeyStates[userId][keyCode] = RemoteKeyState{down, true};

  // Code 65 becomes 65 for a press and -65 for a release, the same form the local handlers give to
  // blocks.
  const std::int32_t signedCode = down ? keyCode : -keyCode;
  bool handled = false;
  const struct {
    std::int32_t code;
    const char* warning;
  } entries[] = {{keyCode, "Warning - no network handlers registered for remote key CODE:"},
                 {ANY_KEY, "Warning - no network handlers registered for remote key CHAR:"}};
  for (const auto& entry : entries) {
    bool exists = false;
    const auto blocks = blocksUnder(networkedHandlers, entry.code, &exists);
    for (const auto& block : blocks) block->setKeyDown(signedCode, charCode, false, true);
    // A missing entry is no cause for a warning here, because a block may be listed under just one
    // of the two codes; the error after the loop covers the case where neither had a live block.
    if (!blocks.empty()) handled = true;
    else if (exists) TRACE(entry.warning + std::to_string(keyCode));
  }
  if (!handled) TRACE("ERROR - got unhandled remote key event:" + std::to_string(keyCode));
}

// The pointer leads into the map, so a caller can change the state in place. It stays valid while
// other keys are added, but not past clearKeyState, clearPawnKeystates or reset for that entry.
KeyHandler::RemoteKeyState* KeyHandler::getRemoteKeyState(const std::string& userId, std::int32_t keyCode) {
  const auto peer = remoteKeyStates.find(userId);
  if (peer == remoteKeyStates.end()) return nullptr;
  const auto state = peer->second.find(keyCode);
  return state == peer->second.end() ? nullptr : &state->second;
}

// True if at least one peer's state for the key is still active, whether that state is a press or
// a release.
bool KeyHandler::hasActiveKeyState(std::int32_t keyCode) {
  return std::any_of(remoteKeyStates.begin(), remoteKeyStates.end(), [keyCode](const auto& peer) {
    const auto state = peer.second.find(keyCode);
    return state != peer.second.end() && state->second.active;
  });
}

void KeyHandler::clearLocalKeyStates() {
  // All blocks are gathered before the first one is called, so a block that registers or
  // unregisters in clearKeyStates cannot disturb the walk over the table. Networked blocks are not
  // included.
  std::vector<std::shared_ptr<Keyboard>> blocks;
  for (const auto& [code, list] : localHandlers)
    for (auto& b : blocksUnder(localHandlers, code)) blocks.push_back(std::move(b));
  for (const auto& block : blocks) block->clearKeyStates();
}

// The result says whether the peer is known, not whether the key had a state: erasing an absent
// key still returns true.
bool KeyHandler::clearKeyState(const std::string& userId, std::int32_t keyCode) {
  const auto peer = remoteKeyStates.find(userId);
  if (peer == remoteKeyStates.end()) return false;
  peer->second.erase(keyCode);
  return true;
}

bool KeyHandler::clearPawnKeystates(const std::shared_ptr<core::Entity>& entity) {
  // A null entity, or one without a peer id, changes nothing, and the result is true all the same.
  if (entity && entity->peerId) remoteKeyStates.erase(*entity->peerId);
  return true;
}

void KeyHandler::registerHandler(const std::shared_ptr<Keyboard>& block, bool networked) {
  if (!block) return;
  // The block is filed under the code it has at this moment. Unregister it before its code
  // changes, because unregister looks only under the current code.
  const std::int32_t code = block->get_keyCode();
  const auto cls = block->get_entityClass();
  TRACE("register new key handler for:" + std::to_string(code) + " networked:" + flagText(networked) +
        " ec:" + (cls ? cls->toString() : std::string("null")));
  auto& list = (networked ? networkedHandlers : localHandlers)[code];
  // Dead blocks go when the entry is next touched.
  std::erase_if(list, [](const std::weak_ptr<Keyboard>& w) { return w.expired(); });
  // Compares by identity, so two different blocks on the same key are both kept, while a second
  // entry of one block would make it receive each event twice.
  const bool present =
      std::any_of(list.begin(), list.end(), [&](const std::weak_ptr<Keyboard>& w) { return w.lock() == block; });
  if (present) {
    TRACE("refusing to duplicate key handler");
    return;
  }
  list.push_back(block);
}

void KeyHandler::unregister(const std::shared_ptr<Keyboard>& block, bool networked) {
  if (!block) return;
  const std::int32_t code = block->get_keyCode();
  TRACE("attempt unregister old key handler for '" + std::to_string(code) + "' networked:" + flagText(networked));
  auto& handlers = networked ? networkedHandlers : localHandlers;
  const auto it = handlers.find(code);
  if (it == handlers.end()) {
    TRACE("... no handlers found");
    return;
  }
  // Only the block asked for leaves, whether the entry holds one block or many.
  const auto copy = std::move(it->second);
  // The entry is emptied and refilled from the copy in the old order. With A, a dead block and B
  // listed, removing A leaves only B.
  it->second.clear();
  bool removed = false;
  for (const auto& weak : copy) {
    auto other = weak.lock();
    // A dead block is not put back, so removal tidies the entry as well.
    if (!other) continue;
    TRACE("found existing handler:" + std::to_string(other->get_keyCode()));
    if (other == block) {
      removed = true;
      TRACE("removal succeeded, had keyCode:" + std::to_string(code));
    } else {
      TRACE("reinsert handler:" + std::to_string(code));
      it->second.push_back(weak);
    }
  }
  if (!removed) TRACE("Error: unable to find & remove handler");
  // No empty entry stays behind, even when the block asked for was not found and the others were
  // dead. The erase comes last because it ends the life of the iterator.
  if (it->second.empty()) {
    TRACE("wipe single existing hander:" + std::to_string(code));
    handlers.erase(it);
  }
}

// Clears only what is static; sentRemoteInputs belongs to a handler instance and is not touched.
void KeyHandler::reset() {
  localHandlers.clear();
  networkedHandlers.clear();
  remoteKeyStates.clear();
  shiftDown = false;
}

}  // namespace ui
