// The replication registry's pointer and click records, and the debug overlay's marks.
#include "util/NetworkRegistry.hpp"

#include <gtest/gtest.h>

#include "support/TestSession.hpp"

#include "app/Main.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "support/EntitySupport.hpp"
#include "util/NetMouseInfo.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace {

TEST(NetworkRegistryTest, APeersPointerEasesHalfWayPerReadAndSettlesWithinAPixel) {
  auto& registry = *util::NetworkRegistry::get_instance();
  EXPECT_EQ(registry.getNetMouseIn("nobody"), nullptr);
  EXPECT_FALSE(registry.isPeerNetMouseInDirty("nobody"));
  EXPECT_FALSE(registry.isNetMouseInDirty());

  registry.setNetMouseIn("p", 0, 10, 3, 4);
  registry.getNetMouseIn("p");  // a first report starts where it is: settled at once
  EXPECT_FALSE(registry.isNetMouseInDirty());
  registry.setNetMouseIn("p", 8, 6, 5, 6);
  EXPECT_TRUE(registry.isPeerNetMouseInDirty("p"));
  // x: 4, 6, 7, 7.5; y: 8, 7, 6.5, 6.25. Settled when both gaps are strictly under one.
  const double xs[] = {4, 6, 7, 7.5};
  const bool dirty[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    auto info = registry.getNetMouseIn("p");
    EXPECT_EQ(info->x, xs[i]);
    EXPECT_EQ(info->dirty, dirty[i]) << i;
  }
  auto info = registry.getNetMouseIn("p");
  EXPECT_EQ(info->sx, 5);
  EXPECT_EQ(info->sy, 6);
}

TEST(NetworkRegistryTest, APeersClickReplacesItsUnconsumedOneAndIsCountedOnce) {
  auto& registry = *util::NetworkRegistry::get_instance();
  registry.setNetClickIn("a", 1, false, 7);
  registry.setNetClickIn("a", 0, true, 0);
  registry.setNetClickIn("b", 2, false, 9);
  EXPECT_EQ(logic::triggers::MouseClick::netClickEvents, 2);
  ASSERT_EQ(registry.netMouseClicks.count("a"), 1u);
  const auto& a = registry.netMouseClicks.at("a");
  EXPECT_EQ(a.event, 0);
  EXPECT_TRUE(a.global);
  EXPECT_EQ(a.entityId, 0);
}

// A session hands a peer's click to the registry only when that peer plays a pawn here.
TEST(NetworkRegistryTest, OnlyPeersWithAPawnHereHaveTheirClicksRecorded) {
  auto& registry = *util::NetworkRegistry::get_instance();
  auto cls = core::EntityClass::create(7);
  cls->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
  auto pawn = testsupport::entityOf(cls, 12);
  pawn->peerId = "peer-1";
  registry.registerEntity(pawn);
  registry.setPawn(pawn);

  sessiontest::TestSession session;
  platform::system::TraceCapture trace;
  using server::PeerMsg;
  session.mpc->recieve(session.envelope(PeerMsg::MOUSE_CLICK, std::make_shared<server::PeerMsgMouseClick>(1, true)),
                       "stranger");
  EXPECT_TRUE(registry.netMouseClicks.empty());
  EXPECT_TRUE(trace.contains("ERROR! got mouse click from pawn with no mapping from:stranger"));
  session.mpc->netIdMap["peer-1"][40] = 12;
  session.mpc->recieve(
      session.envelope(PeerMsg::MOUSE_CLICK, std::make_shared<server::PeerMsgMouseClick>(1, false, 40)), "peer-1");
  ASSERT_EQ(registry.netMouseClicks.count("peer-1"), 1u);
  EXPECT_EQ(registry.netMouseClicks.at("peer-1").entityId, 12);
  registry.unregisterEntity(pawn);
}

TEST(NetworkDebugDrawTest, HandledEventsMarkThePeersStripOnlyWhileShown) {
  Main::overlay = std::make_shared<platform::display::Sprite>();
  auto& overlay = *util::NetworkDebugDraw::get_instance();
  overlay.peerJoined("p");
  const auto& strip = overlay.graphs.at("p")->get_bitmapData();
  const auto mark = [&] { return strip->getPixel32(198, 3); };

  overlay.eventHandled(std::string("p"));
  EXPECT_EQ(mark(), 0xFF000000u);  // hidden: no mark
  EXPECT_TRUE(overlay.set_enabled(true));
  EXPECT_EQ(overlay.get_parent(), Main::overlay);
  overlay.eventHandled(std::nullopt);
  overlay.eventHandled(std::string("q"));
  EXPECT_EQ(mark(), 0xFF000000u);
  overlay.eventHandled(std::string("p"));
  EXPECT_EQ(mark(), 0xFF00FF00u);
  EXPECT_EQ(strip->getPixel32(198, 20), 0xFF000000u);  // the upper half only
  overlay.set_enabled(false);
  EXPECT_EQ(overlay.get_parent(), nullptr);
}

}  // namespace
