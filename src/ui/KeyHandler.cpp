/*
 * Turns key presses on the stage into events and a shared Shift flag. create() subscribes a
 * handler to key down and key up; keyDownHandler() runs the shared callback and then chooses an
 * action by key code, dispatching events from the handler itself. The flag and both callbacks are
 * static, so all handlers share them and reset() clears them together.
 */
#include "ui/KeyHandler.hpp"

#include "app/RunState.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

using platform::events::Event;
using platform::events::KeyboardEvent;
using platform::events::Listener;

bool KeyHandler::shiftDown = false;
std::function<void(KeyboardEvent&)> KeyHandler::keyDownCallback;
std::function<void(KeyboardEvent&)> KeyHandler::keyUpCallback;

namespace {
const platform::system::ResetRegistration resetOfKeyHandler{"ui::KeyHandler", &KeyHandler::reset};
}  // namespace

namespace {
constexpr std::uint32_t KEY_SHIFT = 16;
constexpr std::uint32_t KEY_ESCAPE = 27;
constexpr std::uint32_t KEY_D = 68;
constexpr std::uint32_t KEY_E = 69;
constexpr std::uint32_t KEY_S = 83;
}  // namespace

// The stage listeners hold a raw pointer to the handler, so the caller must keep the returned
// pointer for as long as the stage can send key events. With a null stage the handler is created
// without listeners.
std::shared_ptr<KeyHandler> KeyHandler::create(const std::shared_ptr<platform::display::Stage>& stage) {
  auto handler = std::make_shared<KeyHandler>();
  if (stage) {
    stage->addEventListener(KeyboardEvent::KEY_DOWN, Listener::method(handler.get(), &KeyHandler::keyDownHandler));
    stage->addEventListener(KeyboardEvent::KEY_UP, Listener::method(handler.get(), &KeyHandler::keyUpHandler));
  }
  return handler;
}

void KeyHandler::keyDownHandler(KeyboardEvent& event) {
  // The callback runs before the switch, so during a Shift press it still sees the previous value
  // of shiftDown.
  if (keyDownCallback) keyDownCallback(event);
  const std::uint32_t keyCode = event.get_keyCode();
  // The Keyboard trigger blocks, and the peers of a multiplayer session, get the key here once they exist.

  switch (keyCode) {
    case KEY_SHIFT:
      shiftDown = true;
      break;
    case KEY_ESCAPE:
      TRACE("escape key pressed");
      // In play-only mode Escape does not send MODE_CHANGE; it toggles fullscreen, or does nothing
      // when no hook is set.
      if (RunState::playOnly) {
        if (RunHooks::toggleFullscreen) RunHooks::toggleFullscreen();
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
      // Both modifiers are read from the event rather than from shiftDown, so the shortcut does
      // not depend on an earlier Shift press having been seen.
      if (event.get_ctrlKey() && event.get_shiftKey()) {
        TRACE("debug mode");
        dispatchEvent(std::make_shared<Event>(DEBUG_MODE));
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
  // Backspace, Ctrl+Shift+M and the clipboard keys act on the level editor, which comes later.
}

void KeyHandler::keyUpHandler(KeyboardEvent& event) {
  if (keyUpCallback) keyUpCallback(event);
  // Cleared after the callback, which therefore still sees the flag set when Shift is released.
  if (event.get_keyCode() == KEY_SHIFT) shiftDown = false;
}

void KeyHandler::reset() {
  shiftDown = false;
  keyDownCallback = nullptr;
  keyUpCallback = nullptr;
}

}  // namespace ui
