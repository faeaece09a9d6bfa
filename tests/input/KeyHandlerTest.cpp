// The key router: registration of Keyboard blocks, key events recorded on them, one peer message per held key,
// peers' key events, and the global and editor keys.
#include <gtest/gtest.h>

#include "support/TestSession.hpp"

#include <string>
#include <vector>

#include "base/RunState.hpp"
#ifdef MOBRA_WITH_EDITOR
#include "editor/level/Grid.hpp"
#endif
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Node.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "support/EntitySupport.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace {

using logic::triggers::Keyboard;
using platform::Dynamic;
using platform::events::KeyboardEvent;
using ui::KeyHandler;

// Drives the key router with hand-made key events and checks the outcome in the blocks' key
// fields, in the router's static registries and in the messages a test session records. Blocks
// built by the fixture enter a registry as they are created: the networked one under replication
// policy 2, the local one under policy 0. The registries hold weak pointers, so a test must keep
// the returned block for as long as it should hear keys. No session exists until a test starts
// one, which lets the same key be tried with and without peers.
class KeyHandlerTest : public ::testing::Test {
 protected:
  // Node::create also registers the block, so callers need no registerHandler. The static cast is
  // unchecked and relies on the class name in the string matching Keyboard.
  std::shared_ptr<Keyboard> block(std::int32_t code, std::int32_t policy = 0) {
    auto cls = core::EntityClass::create(policy == 2 ? 2 : 1);
    cls->set_replicationPolicy(policy);
    classes.push_back(cls);
    return std::static_pointer_cast<Keyboard>(logic::Node::create("logic.triggers.Keyboard", cls, Dynamic::record({{"keyCode", code}})));
  }
  void key(const char* type, std::int32_t code, std::int32_t charCode = 0, bool ctrl = false, bool shift = false) {
    // The event takes the character code before the key code, the reverse of this helper's own
    // parameters; swapping them would still compile.
    KeyboardEvent e(type, true, false, charCode, code, 0, ctrl, false, shift);
    // Comparing as std::string matches the text, not the pointer. A type other than KEY_DOWN goes
    // to the key-up handler.
    if (std::string(type) == KeyboardEvent::KEY_DOWN) router->keyDownHandler(e);
    else router->keyUpHandler(e);
  }
  static std::vector<std::shared_ptr<Keyboard>> entry(const KeyHandler::Handlers& handlers, std::int32_t code) {
    std::vector<std::shared_ptr<Keyboard>> out;
    // at() throws when the code has no entry, so a missing key fails the test. A block that has
    // died stays in the result as null, keeping the entry's length visible.
    for (const auto& w : handlers.at(code)) out.push_back(w.lock());
    return out;
  }
  // The session's sent key messages as "code:down" / "code:up".
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& m : session->sent()) {
      EXPECT_EQ(m.msg.msgType, server::PeerMsg::KEYBOARD);
      EXPECT_TRUE(m.reliable);
      const auto payload = session->payloadOf(m);
      const auto* k = dynamic_cast<const server::PeerMsgKeypress*>(payload.get());
      // A payload that is not a key press becomes "?", so the comparison in the test fails
      // readably instead of dereferencing null.
      out.push_back(k ? std::to_string(k->keyCode) + (k->down ? ":down" : ":up") : "?");
    }
    return out;
  }
  void startSession() {
    session = std::make_unique<sessiontest::TestSession>();
  }

  // Declared first and so destroyed last: the classes stay referenced until the router and the
  // session are gone.
  std::vector<std::shared_ptr<core::EntityClass>> classes;
  std::shared_ptr<KeyHandler> router = KeyHandler::create(nullptr);
  std::unique_ptr<sessiontest::TestSession> session;
  platform::system::TraceCapture trace;
};

TEST_F(KeyHandlerTest, RegisteringAndRemovingKeepsOthersInOrder) {
  auto a = block(39), b = block(39), c = block(39);
  // Creation already registered a, so this second attempt is refused and a keeps its first place
  // in the list.
  KeyHandler::registerHandler(a, false);
  EXPECT_TRUE(trace.contains("refusing to duplicate key handler"));
  EXPECT_EQ(entry(KeyHandler::localHandlers, 39), (std::vector{a, b, c}));

  KeyHandler::unregister(b, false);
  EXPECT_EQ(entry(KeyHandler::localHandlers, 39), (std::vector{a, c}));

  // The only handler of its key: removing it erases the whole entry for 42, where removing b above
  // only shortened the list for 39.
  auto lone = block(42);
  KeyHandler::unregister(lone, false);
  EXPECT_FALSE(KeyHandler::localHandlers.contains(42));
  EXPECT_TRUE(trace.contains("wipe single existing hander:42"));
  // The networked map is another registry.
  KeyHandler::unregister(a, true);
  EXPECT_TRUE(trace.contains("... no handlers found"));
  EXPECT_EQ(entry(KeyHandler::localHandlers, 39).size(), 2u);
}

TEST_F(KeyHandlerTest, UnregisteringAnotherBlockLeavesALoneEntryAlone) {
  auto held = block(40);
  // Made outside the registry's factory, this block has code 40 but never entered the router.
  auto asker = std::make_shared<Keyboard>(classes.back(), Dynamic::record({{"keyCode", 40}}));
  // The entry for 40 has exactly one handler, but not this one. Removal has to compare the block
  // itself; going by the count alone would wipe the entry of held.
  KeyHandler::unregister(asker, false);
  EXPECT_TRUE(trace.contains("Error: unable to find & remove handler"));
  EXPECT_EQ(entry(KeyHandler::localHandlers, 40), (std::vector{held}));
}

TEST_F(KeyHandlerTest, BlocksGetTheirKeyAndAnyKeyBlocksEveryKey) {
  auto right = block(39), any = block(-1), left = block(37);
  key(KeyboardEvent::KEY_DOWN, 39, 0);
  // A press stores the key code in _keyDown and a release stores it negated, so 65 released reads
  // -65 below; 0 means no key recorded.
  EXPECT_EQ(right->_keyDown, 39);
  EXPECT_EQ(any->_keyDown, 39);
  EXPECT_EQ(left->_keyDown, 0);
  EXPECT_TRUE(right->get_active() && any->get_active() && !left->get_active());
  key(KeyboardEvent::KEY_UP, 65, 97);
  EXPECT_EQ(any->_keyDown, -65);
  EXPECT_EQ(any->charCodeDown, 97);
  EXPECT_EQ(right->_keyDown, 39);

  KeyHandler::clearLocalKeyStates();
  EXPECT_FALSE(right->get_active() || any->get_active());
  EXPECT_EQ(any->_keyDown, 0);
}

TEST_F(KeyHandlerTest, AHeldNetworkedKeyGoesToPeersOnce) {
  auto pawnKey = block(39, 2);
  key(KeyboardEvent::KEY_DOWN, 39);
  key(KeyboardEvent::KEY_UP, 39);  // no session: nothing sent, nothing remembered
  // The empty() test comes first because operator[] would insert an entry. Either no entry or a
  // false one counts as nothing remembered.
  EXPECT_TRUE(router->sentRemoteInputs.empty() || !router->sentRemoteInputs[39]);

  startSession();
  key(KeyboardEvent::KEY_UP, 39);  // its press never went out
  // Repeated presses stand for a key held down. Of the five events since the session started, only
  // the first press and the last release are sent.
  key(KeyboardEvent::KEY_DOWN, 39);
  key(KeyboardEvent::KEY_DOWN, 39);
  key(KeyboardEvent::KEY_DOWN, 39);
  EXPECT_TRUE(pawnKey->get_active());
  key(KeyboardEvent::KEY_UP, 39);
  EXPECT_EQ(sent(), (std::vector<std::string>{"39:down", "39:up"}));

  // A local block's key stays on this machine.
  auto local = block(40);
  key(KeyboardEvent::KEY_DOWN, 40);
  EXPECT_EQ(session->sent().size(), 2u);
}

TEST_F(KeyHandlerTest, AnEmptyNetworkedEntryIsReportedAndSendsNothing) {
  startSession();
  {
    // The test's only reference ends at the closing brace, so key 39 is left without a living
    // networked block when it is pressed.
    auto gone = block(39, 2);
  }
  key(KeyboardEvent::KEY_DOWN, 39);
  EXPECT_TRUE(trace.contains("ERROR - no networked handlers registered for keyCode:39"));
  EXPECT_TRUE(session->sent().empty());
}

TEST_F(KeyHandlerTest, PeersKeysReachNetworkedBlocksAndOnlyTheirKeysAreKept) {
  auto right = block(39, 2);
  auto local = block(37);

  // Received through the session as the transport delivers it.
  startSession();
  session->mpc->recieve(
      session->envelope(server::PeerMsg::KEYBOARD, std::make_shared<server::PeerMsgKeypress>(39, 0, true)), "peer-1");
  // A peer's press sets the same _keyDown as a local one, but is tracked as remote activity and
  // leaves the local flag false.
  EXPECT_EQ(right->_keyDown, 39);
  EXPECT_TRUE(right->remoteActive);
  EXPECT_FALSE(right->get_localActive());
  ASSERT_TRUE(KeyHandler::getRemoteKeyState("peer-1", 39));
  EXPECT_TRUE(KeyHandler::getRemoteKeyState("peer-1", 39)->down);
  EXPECT_TRUE(KeyHandler::hasActiveKeyState(39));

  // Keys no networked block plays leave no state; a local block never hears a peer.
  trace.clear();
  KeyHandler::remoteKeyHandler("peer-1", 37, 0, true);
  EXPECT_EQ(local->_keyDown, 0);
  EXPECT_FALSE(KeyHandler::getRemoteKeyState("peer-1", 37));
  EXPECT_EQ(trace.messages(), (std::vector<std::string>{"ERROR - got unhandled remote key event:37"}));
  // None of these may be taken for the registered 39, not even -39, its negated form. INT32_MIN
  // has no positive counterpart in 32 bits. The count stays at 1, the state for 39.
  for (std::int32_t bad : {0, -39, 256, INT32_MIN}) KeyHandler::remoteKeyHandler("peer-1", bad, 0, true);
  EXPECT_EQ(KeyHandler::remoteKeyStates.at("peer-1").size(), 1u);

  // An any-key networked block plays every key, so every key is kept.
  auto any = block(-1, 2);
  // A release is stored with down false rather than erased, even though this peer never sent a
  // press.
  KeyHandler::remoteKeyHandler("peer-2", 65, 97, false);
  EXPECT_EQ(any->_keyDown, -65);
  ASSERT_TRUE(KeyHandler::getRemoteKeyState("peer-2", 65));
  EXPECT_FALSE(KeyHandler::getRemoteKeyState("peer-2", 65)->down);

  // Looking up an unknown peer creates nothing; a remote pawn's departure drops its peer's states.
  EXPECT_FALSE(KeyHandler::getRemoteKeyState("nobody", 39));
  EXPECT_FALSE(KeyHandler::remoteKeyStates.contains("nobody"));
  // The pawn is tied to the key states only by its peerId, so cleaning it up drops the states of
  // peer-1 and leaves those of peer-2.
  auto pawn = testsupport::entityOf(right->get_entityClass(), 5);
  pawn->peerId = "peer-1";
  session->mpc->cleanupNetworking(pawn);
  EXPECT_FALSE(KeyHandler::remoteKeyStates.contains("peer-1"));
  EXPECT_TRUE(KeyHandler::remoteKeyStates.contains("peer-2"));
}

TEST_F(KeyHandlerTest, GlobalKeys) {
  std::vector<std::string> events;
  for (const char* type : {KeyHandler::MODE_CHANGE, KeyHandler::SCREEN_SHOT, KeyHandler::DEBUG_MODE, KeyHandler::PING})
    router->addEventListener(type, platform::events::Listener([&events](platform::events::Event& e) { events.push_back(e.get_type()); }));
  struct Controller : IController {
    int toggles = 0;
    void toggleFullscreen(std::optional<ScaleMode>, std::optional<bool>) override { ++toggles; }
  };
  const auto controller = std::make_shared<Controller>();
  RunHooks::install(controller);
  int& toggles = controller->toggles;

  // The two Escape presses differ only in playOnly: together they give one modeChange and one
  // fullscreen toggle.
  key(KeyboardEvent::KEY_DOWN, 27);
  RunState::playOnly = true;
  key(KeyboardEvent::KEY_DOWN, 27);
  key(KeyboardEvent::KEY_DOWN, 83, 0, true);
  key(KeyboardEvent::KEY_DOWN, 83);
  key(KeyboardEvent::KEY_DOWN, 68, 0, true, true);
  key(KeyboardEvent::KEY_DOWN, 68, 0, true);
  key(KeyboardEvent::KEY_DOWN, 69, 0, true);
  // Seven presses give four events and one toggle. Comparing the whole list also catches an extra
  // event or a changed order.
  EXPECT_EQ(events, (std::vector<std::string>{"modeChange", "screenShot", "debugMode", "ping"}));
  EXPECT_EQ(toggles, 1);

  // Ctrl+Shift+M switches the multiplayer debug overlay; Ctrl alone does not.
  key(KeyboardEvent::KEY_DOWN, 77, 0, true);
  EXPECT_FALSE(util::NetworkDebugDraw::get_instance()->get_enabled());
  key(KeyboardEvent::KEY_DOWN, 77, 0, true, true);
  EXPECT_TRUE(util::NetworkDebugDraw::get_instance()->get_enabled());
  EXPECT_TRUE(trace.contains("net debug mode:true"));
  // The overlay is a shared instance that the first check expects to be off; this second press
  // switches it off again.
  key(KeyboardEvent::KEY_DOWN, 77, 0, true, true);
  EXPECT_FALSE(util::NetworkDebugDraw::get_instance()->get_enabled());

  key(KeyboardEvent::KEY_DOWN, 16);
  EXPECT_TRUE(KeyHandler::shiftDown);
  key(KeyboardEvent::KEY_UP, 16);
  EXPECT_FALSE(KeyHandler::shiftDown);
}

// The editor's keys reach its grid through the hooks it installs.
#ifdef MOBRA_WITH_EDITOR
TEST_F(KeyHandlerTest, ClipboardKeysOnlyWhileEditingWithoutAWindow) {
  auto grid = Grid::create(nullptr, 32);
  auto cls = core::EntityClass::create(1);
  auto crate = testsupport::entityOf(cls, 9);
  grid->selectedList.push_back(crate);

  struct Case {
    std::int32_t mode;
    bool window;
    bool copied;
  };
  // The copying case comes last because the clipboard it fills is read after the loop. It also
  // leaves currentWindow null, which the delete message below reports as cw:null.
  for (const auto& c : {Case{RunState::PLAY_MODE, false, false}, Case{RunState::BUILD_MODE, true, false},
                        Case{RunState::BUILD_MODE, false, true}}) {
    SCOPED_TRACE(c.mode);
    RunState::mode = c.mode;
    // A plain Sprite is enough to count as an open window and block both clipboard keys.
    grid->currentWindow = c.window ? std::make_shared<platform::display::Sprite>() : nullptr;
    grid->clipboard.clear();
    trace.clear();
    key(KeyboardEvent::KEY_DOWN, 67, 0, true);
    key(KeyboardEvent::KEY_DOWN, 86, 0, true);
    EXPECT_EQ(grid->clipboard.size(), c.copied ? 1u : 0u);
    EXPECT_EQ(trace.contains("Copy..."), c.copied);
    EXPECT_EQ(trace.contains("Paste..."), c.copied);
  }
  EXPECT_EQ(grid->clipboard.at(0).eClass, cls);

  // Backspace reaches the grid in any mode; a running game refuses the delete.
  RunState::mode = RunState::PLAY_MODE;
  trace.clear();
  key(KeyboardEvent::KEY_DOWN, 8);
  EXPECT_TRUE(trace.contains("delete key pressed"));
  EXPECT_TRUE(trace.contains("skip delete mode:false cw:null"));
}
#endif

}  // namespace
