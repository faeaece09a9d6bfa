// The shipped game's start-up registers the peer-message classes, and a key held in a multiplayer session
// leaves as an encoded message.
#include <SDL.h>
#include <gtest/gtest.h>

#include "core/EntityClass.hpp"
#include "game/SampleGameSupport.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsgSupport.hpp"
#include "support/TestSession.hpp"

namespace {

using namespace shelltest;

class SampleGameSerializer : public SampleGameShell {};

TEST_F(SampleGameSerializer, StartUpRegistersTheMessageClassesAndAHeldKeyLeavesEncoded) {
  const auto level = launchSampleGame();
  ASSERT_TRUE(level);

  // A session in the world (its serializer builds the class ids, if nothing has yet) and a pawn's networked
  // Right-key block.
  auto world = game::World::get_instance();
  sessiontest::TestSession session;
  EXPECT_EQ(peermsgtest::registeredClassesDiffer(), "");
  auto pawnClass = core::EntityClass::create(900);
  pawnClass->set_replicationPolicy(2);
  const auto rightKey =
      logic::Node::create("logic.triggers.Keyboard", pawnClass, platform::Dynamic::record({{"keyCode", 39}}));

  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  ASSERT_TRUE(logicFrames(1));
  const auto keys = session.sent(server::PeerMsg::KEYBOARD);
  ASSERT_EQ(keys.size(), 1u);
  const server::PeerMsg& sent = keys.front().msg;
  EXPECT_EQ(sent.msgType, server::PeerMsg::KEYBOARD);
  ASSERT_TRUE(sent.data);
  const std::string payloadBytes = zbitstest::hex(*sent.data);
  EXPECT_TRUE(payloadBytes.ends_with("00 46 27 00 01")) << payloadBytes;

  const auto payload = std::dynamic_pointer_cast<server::PeerMsgKeypress>(session.mpc->readPayload(sent));
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->keyCode, 39);
  EXPECT_EQ(payload->charCode, 0);
  EXPECT_TRUE(payload->down);

  // The envelope as the transport would encode it, read back.
  const zbits::Bytes envelope = session.mpc->serializer.serialize(std::make_shared<server::PeerMsg>(sent));
  const auto read = session.mpc->serializer.unserialize<server::PeerMsg>(envelope);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uid, sent.uid);
  EXPECT_EQ(read->msgType, server::PeerMsg::KEYBOARD);
  EXPECT_EQ(read->levelId, game::World::currentLevelId);
  EXPECT_EQ(read->data, sent.data);

  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  world->multiplayer = nullptr;
}

}  // namespace
