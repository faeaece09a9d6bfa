// The entity-state payload's rows: who is taken in, what a row holds, and the five columns kept parallel.
#include <gtest/gtest.h>

#include "core/NapePhysics.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/Tile.hpp"
#include "server/PeerMsg.hpp"

namespace {

class PeerMsgStateTest : public trigger_level::TriggerLevel {};

TEST_F(PeerMsgStateTest, RowsOfMovingRestingAndAttachedEntities) {
  auto crate = makeClass(1, "Crate", true);
  auto moving = place(crate, 5, 100, 40);
  auto rider = place(crate, 6, 10, 10);
  auto still = place(crate, 7, 0, 0);
  ASSERT_TRUE(bodyOf(moving) && bodyOf(rider));
  bodyOf(moving)->set_position({100.5, -2.5});
  bodyOf(moving)->set_angularVel(1.25);
  rider->attachedTo = moving;
  // Without a body, an entity is taken in only while marked dirty; its rotation comes from its picture.
  still->physics = nullptr;
  still->tile->set_rotation(-2.5);

  server::PeerMsgState state;
  state.appendState(*still);
  EXPECT_TRUE(state.eid.empty());
  still->netStateDirty = true;
  moving->netStateDirty = true;
  for (const auto& e : {moving, rider, still}) state.appendState(*e);

  EXPECT_EQ(state.eid, (std::vector<std::int32_t>{5, 6, 7}));
  EXPECT_EQ(state.x, (std::vector<std::int32_t>{101, 0, 0}));  // halves up; an attached body reports 0, 0
  EXPECT_EQ(state.y, (std::vector<std::int32_t>{-2, 0, 0}));
  ASSERT_EQ(state.av.size(), 3u);
  EXPECT_DOUBLE_EQ(state.av[0], 1.25);
  EXPECT_DOUBLE_EQ(state.av[2], 0);
  EXPECT_EQ(state.r.size(), 3u);
  EXPECT_EQ(state.r[2], -2);
  EXPECT_FALSE(moving->netStateDirty);
  EXPECT_FALSE(still->netStateDirty);
}

TEST_F(PeerMsgStateTest, TheHostOffersAllItsSharedEntitiesAndOnlyItsOwnPawns) {
  auto crate = makeClass(1, "Crate", true);
  auto shared = place(crate, 1, 0, 0);
  auto myPawn = place(crate, 2, 50, 0);
  auto theirPawn = place(crate, 3, 90, 0);
  myPawn->isMine = true;
  // The registry's lists hold entities weakly; one that is gone is skipped.
  std::vector<std::weak_ptr<core::Entity>> all{shared};
  {
    auto gone = crate->createEntity(0, 0, false);
    gone->set_id(4);
    gone->netStateDirty = true;
    all.push_back(gone);
  }
  ASSERT_TRUE(all.back().expired());
  const std::vector<std::weak_ptr<core::Entity>> pawns{myPawn, theirPawn, std::weak_ptr<core::Entity>()};
  const server::PeerMsgState host(&all, pawns);
  EXPECT_EQ(host.eid, (std::vector<std::int32_t>{1, 2}));
  const server::PeerMsgState peer(nullptr, pawns);
  EXPECT_EQ(peer.eid, (std::vector<std::int32_t>{2}));
  for (const auto* s : {&host, &peer}) {
    EXPECT_EQ(s->x.size(), s->eid.size());
    EXPECT_EQ(s->y.size(), s->eid.size());
    EXPECT_EQ(s->av.size(), s->eid.size());
    EXPECT_EQ(s->r.size(), s->eid.size());
  }
}

}  // namespace
