// The Attacher block: one attachment per holder, centred on it and turning about its middle, removal by "off"
// and by resets, the class setting, and the refusals of networked classes.
#include <gtest/gtest.h>

#include "support/TestSession.hpp"

#include "logic/components/Attachment.hpp"
#include "platform/display/Tile.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "util/NetworkRegistry.hpp"
#include "../triggers/TriggerLevel.hpp"

namespace {

using logic::components::Attachment;
using platform::Dynamic;

// Runs Attacher blocks in a small level where class 2, the hat, is hung on entities of class 1,
// the holder. Input 0 attaches and input 1 removes; when either succeeds the signal goes on to
// `probe`, which logs it as index and number, so an unchanged log means a refusal. The block keeps
// an entry per holder in `entityToAttachment`, read through `attachmentOf`, while the holder has
// its own `attachments` list, and the tests compare the two. The last tests add networking, where
// replication policies, ownership and the host role decide.
class AttacherBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    holderClass = makeClass(1, "Holder");
    hat = makeClass(2, "Hat");
    // Width and height differ, so the middle is (16, 8) and a mix-up of the two axes would show.
    hat->imageRect = {0, 0, 32, 16};
  }
  std::shared_ptr<Attachment> attacher(bool rotate = false) {
    return block<Attachment>("logic.components.Attachment", holderClass,
                             Dynamic::record({{"entityClassId", 2}, {"rotate", rotate}}));
  }
  std::shared_ptr<core::EntityClass> holderClass, hat;
};

TEST_F(AttacherBlockTest, OnAttachesOnceAndOffRemovesIt) {
  auto attach = attacher();
  ASSERT_TRUE(attach);
  auto h = place(holderClass, 1, 64, 64);
  // A removal that finds nothing attached is not passed on, so the log stays empty.
  attach->evaluate(h, 1, 1, std::nullopt, nullptr);  // nothing to remove yet
  EXPECT_TRUE(probe->log.empty());
  attach->evaluate(h, 0, 6, std::nullopt, nullptr);
  auto a = attach->attachmentOf(h);
  ASSERT_TRUE(a);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:6"}));
  EXPECT_EQ(h->attachments, (std::vector<std::shared_ptr<core::Entity>>{a}));
  EXPECT_EQ(a->attachedTo.lock(), h);
  // The number of the attaching signal is kept as the attachment's start value.
  EXPECT_EQ(a->startValue, 6);
  EXPECT_LT(a->get_id(), -1);
  // Centred on the holder's middle (64 + 16): the 32 × 32 picture's top-left lands back on (64, 64).
  EXPECT_EQ(a->displayPos.x, 64);
  EXPECT_EQ(a->displayPos.y, 64);
  // It turns about the middle of its class's picture rectangle.
  EXPECT_EQ(a->get_image()->boundCenter.x, 16);
  EXPECT_EQ(a->get_image()->boundCenter.y, 8);
  EXPECT_EQ(a->tile->get_originX(), 16);
  EXPECT_EQ(a->tile->get_originY(), 8);

  // A second "on" for the same holder is traced and stops there: no new entity, and nothing passed
  // on.
  attach->evaluate(h, 0, 6, std::nullopt, nullptr);
  EXPECT_EQ(traced("trying to attach an entity that is already attached:"), 1u);
  EXPECT_EQ(probe->log.size(), 1u);
  EXPECT_EQ(h->attachments.size(), 1u);

  attach->evaluate(h, 1, 2, std::nullopt, nullptr);
  EXPECT_EQ(probe->log.back(), "1:2");
  EXPECT_TRUE(h->attachments.empty());
  EXPECT_EQ(attach->attachmentOf(h), nullptr);
  // The holder's list and the block's entry are empty at once; the entity's own cleanup is checked
  // after a frame has run.
  frames(1);
  EXPECT_TRUE(a->get_cleaned());
  // Any other input only passes on.
  attach->evaluate(h, 0, 1, std::nullopt, nullptr);
  EXPECT_EQ(probe->log.back(), "0:1");
}

TEST_F(AttacherBlockTest, ARemovalByOtherMeansKeepsTheEntryUntilOff) {
  auto attach = attacher();
  auto h = place(holderClass, 1, 0, 0);
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  // Detaching through the holder does not tell the block, whose entry stays behind and makes the
  // next "on" look like a duplicate.
  h->detach(attach->attachmentOf(h));  // as a Destroyer does
  frames(1);
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced("trying to attach an entity that is already attached:"), 1u);
  attach->evaluate(h, 1, 0, std::nullopt, nullptr);
  // "Off" clears the leftover entry and is passed on although the attachment is already gone. The
  // refused second "on" left no line between the two.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:0", "1:0"}));
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  EXPECT_TRUE(attach->attachmentOf(h));
}

TEST_F(AttacherBlockTest, WithRotateItStartsTurnedAndMirroredLikeItsHolder) {
  holderClass->set_moves(true);  // a static body does not turn
  auto attach = attacher(true);
  auto h = place(holderClass, 1, 0, 0);
  h->rotate(90, false, true);
  ASSERT_DOUBLE_EQ(h->get_rot(), 90);
  // The turn and both flips are set before attaching, because the test checks what the attachment
  // takes over at its start.
  h->get_image()->flip(true);
  h->get_image()->verticalFlip = true;
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  auto a = attach->attachmentOf(h);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->rotateWithAttacher);
  EXPECT_DOUBLE_EQ(a->get_rot(), 90);
  EXPECT_TRUE(a->get_image()->reversed);
  EXPECT_TRUE(a->get_image()->verticalFlip);
}

TEST_F(AttacherBlockTest, AResetRemovesEveryAttachmentButOfHoldersThatStay) {
  auto attach = attacher();
  auto first = place(holderClass, 1, 0, 0);
  auto second = place(holderClass, 2, 100, 0);
  attach->evaluate(first, 0, 0, std::nullopt, nullptr);
  attach->evaluate(second, 0, 0, std::nullopt, nullptr);
  logic::Node::resetAll(false);
  EXPECT_TRUE(first->attachments.empty());
  EXPECT_TRUE(second->attachments.empty());
  EXPECT_TRUE(attach->entityToAttachment.empty());

  auto keeper = makeClass(3, "Keeper");
  // A globally persistent holder outlives the reset, so its attachment and the block's entry must
  // stay as well.
  keeper->persistence = std::string(core::EntityClass::PERSIST_GLOBAL);
  auto kept = place(keeper, 3, 0, 0);
  attach->evaluate(kept, 0, 0, std::nullopt, nullptr);
  logic::Node::resetAll(false);
  EXPECT_EQ(kept->attachments.size(), 1u);
  EXPECT_TRUE(attach->attachmentOf(kept));

  // A holder that goes is not kept alive by its entry.
  auto gone = place(holderClass, 4, 0, 0);
  attach->evaluate(gone, 0, 0, std::nullopt, nullptr);
  std::weak_ptr<core::Entity> ref = gone;
  // The level and the entity itself let go first, then a frame runs, and only then does the test
  // drop its reference. What could still keep the holder alive at that point is the block's entry.
  level->removeEntity(gone);
  gone->cleanup();
  frames(1);
  gone.reset();
  EXPECT_TRUE(ref.expired());
}

TEST_F(AttacherBlockTest, TheClassSettingAndItsFailures) {
  auto attach = attacher();
  attach->set_entityClassId(0);  // from the settings: the status empties, the class found stays
  EXPECT_EQ(attach->get_status(), std::optional<std::string>(""));
  EXPECT_EQ(attach->get_entityClassId(), 0);
  EXPECT_EQ(attach->get_attachmentClass(), hat);

  auto unknown = attacher();
  // The level has classes 1 and 2 only, so the lookup of 77 fails: the failure is traced and the
  // status becomes "none".
  unknown->set_entityClassId(77);
  EXPECT_EQ(traced("ERROR: no attachment class found"), 1u);
  EXPECT_EQ(unknown->get_status(), std::optional<std::string>("none"));

  // A record without a class id still makes a block. The failure shows when the block is
  // signalled: two trace lines, no attachment, and nothing passed on.
  auto none = block<Attachment>("logic.components.Attachment", holderClass, Dynamic::record({{"rotate", false}}));
  auto h = place(holderClass, 1, 0, 0);
  none->evaluate(h, 0, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced("Attempt to fixup missing EntityClass Attachment.."), 1u);
  EXPECT_EQ(traced("no entity class to attach"), 1u);
  EXPECT_TRUE(probe->log.empty());
}

TEST_F(AttacherBlockTest, ANetworkedClassIsRefusedOutsideASession) {
  auto attach = attacher();
  hat->networkEnabled = true;
  hat->set_replicationPolicy(util::NetworkRegistry::POLICY_SHARED);
  auto h = place(holderClass, 1, 0, 0);
  // Only the hat is networked here, and this mismatch with the holder is refused before the lack
  // of a session matters.
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced("to non-networked one:"), 1u);
  holderClass->networkEnabled = true;
  attach->evaluate(h, 0, 0, std::nullopt, nullptr);
  // "Off" is refused like "on" when there is no session, which makes two lines.
  attach->evaluate(h, 1, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced(" with no MP"), 2u);
  EXPECT_TRUE(h->attachments.empty());
  EXPECT_TRUE(probe->log.empty());
}

TEST_F(AttacherBlockTest, InASessionTheReplicationRulesDecideWhoAttaches) {
  using util::NetworkRegistry;
  struct Case {
    const char* name;
    // `policy` is set on the hat's class and `holderPolicy` on the holder's class.
    std::int32_t policy, holderPolicy;
    // `mine` says whether the holder belongs to this machine, `host` whether this machine is the
    // host. The pawn cases set them against each other to show that ownership decides there: the
    // host is refused on another's pawn, and a peer may attach to its own.
    bool mine, host;
    const char* line;  // the refusal or, for an attachment made, its announcement
    bool made;
  };
  const Case cases[] = {
      {"pawn on a non-pawn", NetworkRegistry::POLICY_PAWN, NetworkRegistry::POLICY_NONE, true, true,
       "cannot be attached to non-pawn:", false},
      {"pawn on another's pawn", NetworkRegistry::POLICY_PAWN, NetworkRegistry::POLICY_PAWN, false, true,
       "skip pawn attach - will be handled by owner...", false},
      {"pawn on the local pawn", NetworkRegistry::POLICY_PAWN, NetworkRegistry::POLICY_PAWN, true, false,
       "Attachment for local pawn OK", true},
      {"shared on another's pawn", NetworkRegistry::POLICY_SHARED, NetworkRegistry::POLICY_PAWN, false, true,
       "skip shared obj attach - Pawn owner will handle it", false},
      {"shared on shared, on a peer", NetworkRegistry::POLICY_SHARED, NetworkRegistry::POLICY_SHARED, false, false,
       "attaching shared objects, let the Host handle it", false},
      {"shared on shared, on the host", NetworkRegistry::POLICY_SHARED, NetworkRegistry::POLICY_SHARED, false, true,
       "Spawning shared object from host", true},
      {"no policy", NetworkRegistry::POLICY_NONE, NetworkRegistry::POLICY_NONE, true, true,
       "attempt to attach with unknown ReplicationPolicy:0", false},
  };
  auto attach = attacher();
  hat->networkEnabled = true;
  holderClass->networkEnabled = true;
  sessiontest::TestSession session;
  // A new id, and so a new holder, for each case: an attachment made in an earlier case cannot
  // turn a later "on" into a duplicate.
  std::int32_t nextId = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trace, the log and the sent messages are emptied together, since the checks below expect
    // exact counts for this case alone.
    trace.clear();
    probe->log.clear();
    session.clearSent();
    // One block serves all the cases, so the policies must be read when the signal arrives and not
    // when the block is made.
    hat->set_replicationPolicy(c.policy);
    holderClass->set_replicationPolicy(c.holderPolicy);
    session.setHost(c.host);
    auto h = place(holderClass, nextId++, 0, 0);
    h->isMine = c.mine;
    attach->evaluate(h, 0, 0, std::nullopt, nullptr);
    EXPECT_EQ(traced(c.line), 1u);
    EXPECT_EQ(attach->attachmentOf(h) != nullptr, c.made);
    EXPECT_EQ(probe->log.size(), c.made ? 1u : 0u);
    // What is made is announced to the peers with the holder it hangs from.
    const auto spawns = session.sent(server::PeerMsg::SPAWN);
    // A refusal must also stay silent toward the peers: no spawn message goes out unless an
    // attachment was made.
    ASSERT_EQ(spawns.size(), c.made ? 1u : 0u);
    if (c.made) {
      const auto payload = session.payloadOf(spawns.front());
      // A cast to a reference throws when the payload is of another type, so a wrong message fails
      // the test here instead of being read as a spawn.
      const auto& spawn = dynamic_cast<const server::PeerMsgSpawn&>(*payload);
      EXPECT_EQ(spawn.attach, h->get_id());
      EXPECT_EQ(spawn.entityId, attach->attachmentOf(h)->get_id());
    }
  }
  // `world` comes from the fixture and `session` is local to this test, so the world's multiplayer
  // pointer is cleared before the session goes out of scope.
  world->multiplayer = nullptr;
}

}  // namespace
