// The Keyboard trigger: key events recorded by the router become "down" and "up" for each entity of the class
// in its think; repeats, any key as text, peers' keys on remote player entities, and what it forgets.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/events/DespawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "input/KeyHandler.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"
#include "support/ScopedPort.hpp"

namespace {

using logic::triggers::Keyboard;
using platform::Dynamic;
using platform::events::KeyboardEvent;
using testblocks::Recorder;
using testsupport::entityOf;

class KeyboardTest : public ::testing::Test {
 protected:
  std::shared_ptr<Keyboard> keyboard(const Dynamic& record) {
    auto block = graph.add<Keyboard>("logic.triggers.Keyboard", std::nullopt, record);
    recorder = graph.recorder();
    testblocks::Graph::link(block, 0, recorder, 0);
    testblocks::Graph::link(block, 1, recorder, 1);
    return block;
  }
  std::shared_ptr<Keyboard> keyboard(std::int32_t code, bool repeats = false, std::int32_t delay = 0) {
    return keyboard(Dynamic::record({{"keyCode", code}, {"repeats", repeats}, {"delay", delay}}));
  }
  void press(std::int32_t code, std::int32_t charCode = 0) {
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, true, false, charCode, code);
    router->keyDownHandler(e);
  }
  void release(std::int32_t code, std::int32_t charCode = 0) {
    KeyboardEvent e(KeyboardEvent::KEY_UP, true, false, charCode, code);
    router->keyUpHandler(e);
  }
  // One logic frame as the class runs its triggers: each entity, while the block is active.
  void frame(const Keyboard& block, const std::vector<std::shared_ptr<core::Entity>>& entities) {
    for (const auto& e : entities)
      if (block.get_active()) const_cast<Keyboard&>(block).trigger(e, 0);
  }
  // "id:down" or "id:up" per signal, in order.
  static std::vector<std::string> fired() {
    std::vector<std::string> out;
    for (const auto& h : Recorder::hits()) out.push_back(std::to_string(h.entity->get_id()) + (h.index == 0 ? ":down" : ":up"));
    Recorder::hits().clear();
    return out;
  }

  testblocks::Graph graph;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<ui::KeyHandler> router = ui::KeyHandler::create(nullptr);
};

TEST_F(KeyboardTest, TwoEntitiesFireDownOnceAndUpOnceThenTheBlockRests) {
  auto block = keyboard(39);
  auto a = entityOf(graph.cls, 1), b = entityOf(graph.cls, 2);
  frame(*block, {a, b});
  EXPECT_TRUE(fired().empty());

  press(39);
  press(39);  // the platform repeats a held key
  for (int i = 0; i < 3; ++i) frame(*block, {a, b});
  EXPECT_EQ(fired(), (std::vector<std::string>{"1:down", "2:down"}));

  release(39);
  block->trigger(a, 0);
  EXPECT_TRUE(block->get_active());  // b has not handled the release yet
  block->trigger(b, 0);
  EXPECT_FALSE(block->get_active());
  EXPECT_EQ(fired(), (std::vector<std::string>{"1:up", "2:up"}));
  EXPECT_TRUE(block->states.empty());
  // The signal is the trigger's: the number 1, no text.
  press(39);
  frame(*block, {a});
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_EQ(Recorder::hits()[0].num, 1.0);
  EXPECT_FALSE(Recorder::hits()[0].str);
}

TEST_F(KeyboardTest, RepeatsFireEveryDelayPlusOneFrames) {
  for (const auto& [delay, expected] : std::vector<std::pair<int, std::vector<int>>>{
           {2, {1, 4, 7}}, {0, {1, 2, 3, 4, 5, 6, 7}}, {1, {1, 3, 5, 7}}}) {
    SCOPED_TRACE(delay);
    ui::KeyHandler::reset();
    auto block = keyboard(32, true, delay);
    auto e = entityOf(graph.cls, 1);
    press(32);
    std::vector<int> frames;
    for (int f = 1; f <= 7; ++f) {
      frame(*block, {e});
      if (!Recorder::hits().empty()) frames.push_back(f);
      Recorder::hits().clear();
    }
    EXPECT_EQ(frames, expected);
    release(32);
  }
}

TEST_F(KeyboardTest, AnyKeySendsTheCharacterAsTextOnTextPorts) {
  auto block = keyboard(0);
  // A text input keeps its link; a number input cannot take text, so its link goes.
  auto textIn = std::make_shared<logic::Node>(graph.cls, Dynamic(), logic::NodeSetup{.name = "T", .inputTypes = {1}});
  auto textLink = testblocks::Graph::link(block, 0, textIn, 0);
  ASSERT_EQ(block->outputs[0]->links.size(), 2u);

  block->set_keyCode(Keyboard::KEYCODE_ANY);
  for (const auto& port : block->outputs) EXPECT_EQ(port->dataType, 1);
  ASSERT_EQ(block->outputs[0]->links.size(), 1u);
  EXPECT_EQ(block->outputs[0]->links[0], textLink);
  EXPECT_TRUE(block->outputs[1]->links.empty());
  EXPECT_EQ(block->get_status(), "Any");

  // The recorder, made a text input, shows the values.
  recorder->inputs[0]->dataType = 1;
  ASSERT_TRUE(testblocks::Graph::link(block, 0, recorder, 0));
  auto e = entityOf(graph.cls, 1);
  press(65, 97);
  frame(*block, {e});
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_EQ(Recorder::hits()[0].str, "a");
  EXPECT_FALSE(Recorder::hits()[0].num);
  Recorder::hits().clear();

  // Another key while A is held fires at once.
  press(66, 98);
  frame(*block, {e});
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_EQ(Recorder::hits()[0].str, "b");

  block->set_keyCode(39);
  for (const auto& port : block->outputs) EXPECT_EQ(port->dataType, 2);
  EXPECT_EQ(block->get_status(), "Right");
}

// A pin takes the plain picture of its new type when the key changes its data type: the editor is asked for the
// type's pin, not given a colour (a colour is no pin picture).
TEST_F(KeyboardTest, ChangingTheKeyShowsEachPinForItsNewType) {
  struct Pins : logic::IGraphEditor {
    std::vector<std::optional<std::int32_t>> asked;
    void pinColor(logic::Port&, std::optional<std::int32_t> color) override { asked.push_back(color); }
  };
  auto block = keyboard(0);
  const auto pins = std::make_shared<Pins>();
  const testsupport::ScopedPort<logic::GraphHooks> editor{pins};
  block->set_keyCode(Keyboard::KEYCODE_ANY);
  block->set_keyCode(39);
  ASSERT_EQ(pins->asked.size(), 2 * block->outputs.size());
  for (const auto& color : pins->asked) EXPECT_EQ(color, std::nullopt);
}

TEST_F(KeyboardTest, CharacterTextIsValidUtf8OrEmpty) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {97, "a"}, {0x20AC, "\xE2\x82\xAC"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0, ""},
      {-97, ""}, {0xD800, ""},           {0x110000, ""},                  {INT32_MIN, ""}};
  for (const auto& [code, text] : cases) EXPECT_EQ(Keyboard::charText(code), text) << code;
}

TEST_F(KeyboardTest, ABadKeyCodeIsReportedAndTheOtherKeysStillLoad) {
  platform::system::TraceCapture trace;
  auto block = keyboard(Dynamic::record({{"keyCode", "left"}, {"repeats", true}, {"delay", 3}}));
  EXPECT_TRUE(trace.contains(" unable to deserialize property:keyCode"));
  EXPECT_TRUE(trace.contains("... error info:"));
  EXPECT_TRUE(block->repeats);
  EXPECT_EQ(block->delay, 3);
  EXPECT_EQ(block->get_keyCode(), 0);
  EXPECT_EQ(block->get_status(), "");
  EXPECT_TRUE(ui::KeyHandler::localHandlers.empty());
  press(0);
  frame(*block, {entityOf(graph.cls, 1)});
  EXPECT_TRUE(Recorder::hits().empty());
  // A new block, without a record, is the same: no key, no registration.
  graph.add<Keyboard>("logic.triggers.Keyboard");
  EXPECT_TRUE(ui::KeyHandler::localHandlers.empty());
}

TEST_F(KeyboardTest, ResetAndDespawnForgetHeldKeys) {
  auto block = keyboard(39);
  auto a = entityOf(graph.cls, 1), spawned = entityOf(graph.cls, -2);
  press(39);
  frame(*block, {a, spawned});
  EXPECT_EQ(fired().size(), 2u);

  // A level load forgets resettable entities' keys but not the event: each fires "down" again.
  block->reset(false);
  EXPECT_TRUE(block->states.empty());
  EXPECT_TRUE(block->get_active());
  frame(*block, {a, spawned});
  EXPECT_EQ(fired(), (std::vector<std::string>{"1:down", "-2:down"}));

  // A persistent entity keeps its key over a reset.
  graph.cls->persistence = "global";
  block->reset(false);
  EXPECT_EQ(block->states.size(), 2u);
  graph.cls->persistence = "none";

  // A despawn through the level, and a spawned entity's clean-up, drop the entity's state.
  graph.cls->dispatchEvent(std::make_shared<events::DespawnEvent>(a));
  EXPECT_FALSE(block->states.contains(a));
  spawned->cleanup();
  EXPECT_TRUE(block->states.empty());
}

TEST_F(KeyboardTest, HeldKeysDoNotKeepEntitiesAlive) {
  auto block = keyboard(39);
  auto a = entityOf(graph.cls, 1);
  std::weak_ptr<core::Entity> gone;
  {
    auto b = entityOf(graph.cls, 2);
    gone = b;
    press(39);
    frame(*block, {a, b});
    EXPECT_EQ(fired().size(), 2u);
  }
  EXPECT_TRUE(gone.expired());
  // The dead entity's state does not hold the block active after the live one released.
  release(39);
  frame(*block, {a});
  EXPECT_FALSE(block->get_active());
  EXPECT_TRUE(block->states.empty());
}

TEST_F(KeyboardTest, APeersKeyPlaysOnlyOnThatPeersEntity) {
  graph.cls->set_replicationPolicy(2);
  auto block = keyboard(39);
  ASSERT_TRUE(block->networkEnabled);
  auto mine = entityOf(graph.cls, 1);
  mine->isMine = true;
  auto theirs = entityOf(graph.cls, 2);
  theirs->peerId = "peer-7";
  auto other = entityOf(graph.cls, 3);
  other->peerId = "peer-8";

  ui::KeyHandler::remoteKeyHandler("peer-7", 39, 0, true);
  EXPECT_FALSE(block->get_localActive());
  EXPECT_TRUE(block->remoteActive);
  frame(*block, {mine, theirs, other});
  frame(*block, {mine, theirs, other});
  EXPECT_EQ(fired(), (std::vector<std::string>{"2:down"}));

  ui::KeyHandler::remoteKeyHandler("peer-7", 39, 0, false);
  frame(*block, {mine, theirs, other});
  EXPECT_EQ(fired(), (std::vector<std::string>{"2:up"}));
  EXPECT_FALSE(block->remoteActive);
  EXPECT_FALSE(ui::KeyHandler::getRemoteKeyState("peer-7", 39)->active);

  // Local keys still drive this machine's player.
  press(39);
  frame(*block, {mine, theirs});
  EXPECT_EQ(fired(), (std::vector<std::string>{"1:down"}));
}

TEST_F(KeyboardTest, CleanupLeavesTheRouter) {
  auto a = keyboard(39);
  auto b = keyboard(39);
  a->cleanup();
  ASSERT_EQ(ui::KeyHandler::localHandlers.at(39).size(), 1u);
  EXPECT_EQ(ui::KeyHandler::localHandlers.at(39)[0].lock(), b);
  b->set_keyCode(40);
  EXPECT_FALSE(ui::KeyHandler::localHandlers.contains(39));
  EXPECT_EQ(ui::KeyHandler::localHandlers.at(40).size(), 1u);
}

}  // namespace
