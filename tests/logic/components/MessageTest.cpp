/*
 * Checks the block that sends a named message from the signalled entity to others. The record
 * tests build blocks from saved records and look at the route and targets they load and what they
 * write back. The delivery tests place entities of four classes, signal a block and read from one
 * shared probe whose Mailboxes fired and in what order. They end with the harder cases: a
 * recipient already cleaned, a block used again while it is still sending, and two classes that
 * answer each other without end.
 */
#include "logic/components/Message.hpp"

#include <gtest/gtest.h>

#include "logic/components/Mailbox.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "util/MailboxList.hpp"

namespace {

using logic::components::Mailbox;
using logic::components::Message;
using logic::components::MessageRoute;
using platform::Dynamic;

std::shared_ptr<Message> messageBlock(const logic::EntityClassPtr& cls, const Dynamic& record) {
  return std::dynamic_pointer_cast<Message>(logic::Node::create("logic.components.Message", cls, record));
}

TEST(MessageRecordTest, ARecordStartsAsSendToSelectedThenRouteThenTheLegacyFlagsTheLaterWinning) {
  struct Case {
    const char* name;
    Dynamic record;
    MessageRoute route;
    bool sendToEntity;
  };
  // A null record, as for a new block, gives SendToSelf. The others start as SendToSelected, then
  // take a known route, then a flag that is true: SendToAttached with sendToSelf true loads as
  // SendToSelf, while SendReply with that flag false stays SendReply.
  const Case cases[] = {
      {"new block", Dynamic(), MessageRoute::SendToSelf, false},
      {"no route", Dynamic::record({{"msg", "a"}}), MessageRoute::SendToSelected, false},
      {"old short name", Dynamic::record({{"route", "S"}}), MessageRoute::SendToSelected, false},
      {"named route", Dynamic::record({{"route", "SendToLastRaycast"}}), MessageRoute::SendToLastRaycast, false},
      {"flag over route", Dynamic::record({{"route", "SendToAttached"}, {"sendToSelf", true}}),
       MessageRoute::SendToSelf, false},
      {"later flag wins", Dynamic::record({{"sendToSelf", true}, {"sendToEntity", true}}),
       MessageRoute::SendToSelected, false},
      {"false flag", Dynamic::record({{"route", "SendReply"}, {"sendToSelf", false}}), MessageRoute::SendReply, false},
      {"chosen entity", Dynamic::record({{"targetEntityId", 7}}), MessageRoute::SendToSelected, true},
      {"negative entity", Dynamic::record({{"targetEntityId", -3}, {"targetClassId", 4}}),
       MessageRoute::SendToSelected, false},
  };
  const auto cls = core::EntityClass::create(1);
  for (const auto& c : cases) {
    const auto block = messageBlock(cls, c.record);
    ASSERT_TRUE(block) << c.name;
    EXPECT_EQ(block->route, c.route) << c.name;
    // This follows the target id and not the record's flag of the same name, which just picks a
    // route: id 7 sets it, while -3 leaves it false even with a class chosen.
    EXPECT_EQ(block->sendToEntity, c.sendToEntity) << c.name;
  }
}

TEST(MessageRecordTest, AnUnknownRouteIsTracedAndLoadsAsSendToSelected) {
  platform::system::TraceCapture trace;
  const auto cls = core::EntityClass::create(1);
  // A route that is no string, such as 3, is treated like an unknown name. The rest of the record
  // still loads, which msg shows.
  for (const Dynamic& route : {Dynamic("Nowhere"), Dynamic(3)}) {
    const auto block = messageBlock(cls, Dynamic::record({{"msg", "hit"}, {"route", route}}));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->route, MessageRoute::SendToSelected);
    EXPECT_EQ(block->msg, "hit");
  }
  EXPECT_TRUE(trace.contains("ERROR: unknown message route \"Nowhere\""));
  EXPECT_TRUE(trace.contains("ERROR: unknown message route 3"));
}

TEST(MessageRecordTest, TheRecordOmitsUnsetTargetsAndReadsBackTheSame) {
  const auto cls = core::EntityClass::create(1);
  const auto plain = messageBlock(cls, Dynamic::record({{"msg", "hi"}, {"route", "SendReply"}}));
  const auto written = plain->data();
  EXPECT_EQ(written.field("msg").asText(), "hi");
  EXPECT_EQ(written.field("route").asText(), "SendReply");
  // An unset target leaves no key at all, so a block loaded from this record cannot take it for a
  // chosen one.
  EXPECT_FALSE(written.hasField("targetEntityId"));
  EXPECT_FALSE(written.hasField("targetClassId"));
  EXPECT_FALSE(written.hasField("sendToEntity"));

  const auto chosen = messageBlock(cls, Dynamic::record({{"msg", "x"}, {"targetEntityId", 9}, {"targetClassId", 4}}));
  // Loads a second block from what the first one wrote, so a field lost in writing or misread in
  // loading shows up here.
  const auto again = messageBlock(cls, chosen->data());
  EXPECT_EQ(again->targetEntityId, 9);
  EXPECT_EQ(again->targetClassId, 4);
  EXPECT_TRUE(again->sendToEntity);
  EXPECT_EQ(again->route, MessageRoute::SendToSelected);
  EXPECT_EQ(again->get_status(), "x");
}

// Classes C (a Mailbox "hit") and D (inheriting from C, none of its own), a sender class S, and F (a Mailbox
// "hit" of its own); every Mailbox reports the receiving entity's id and the number to one probe.
class MessageDeliveryTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    c = makeClass(10, "C");
    // D inherits from C, so a message sent directly to an entity of D fires C's Mailbox, although
    // D has none of its own.
    d = makeClass(11, "D", false, c);
    s = makeClass(12, "S");
    f = makeClass(13, "F");
    // Made before the Mailboxes, because mailbox() links their outputs into it.
    heard = std::make_shared<trigger_level::Probe>(c);
    mailbox(c, "hit");
    mailbox(f, "hit");
  }
  std::shared_ptr<Mailbox> mailbox(const logic::EntityClassPtr& cls, const char* name) {
    auto box = std::dynamic_pointer_cast<Mailbox>(
        logic::Node::create("logic.components.Mailbox", cls, Dynamic::record({{"msg", name}})));
    logic::Link::connect(box->outputs.at(0), heard->inputs.at(0));
    return box;
  }
  std::shared_ptr<Message> sender(const Dynamic& record) { return messageBlock(s, record); }
  static void send(const std::shared_ptr<Message>& block, const logic::EntityPtr& from, logic::SignalNum num = 1.0,
                   logic::SignalStr str = std::nullopt) {
    logic::Node::deliver(*block, from, 0, num, str, nullptr);
  }
  // Ids of the entities whose Mailboxes fired since the last call.
  std::vector<std::int32_t> reached() {
    auto out = heard->entities;
    // Both lists are emptied together, so the next call reports new deliveries alone and the log
    // stays in step with the ids.
    heard->entities.clear();
    heard->log.clear();
    return out;
  }

  std::shared_ptr<core::EntityClass> c, d, s, f;
  std::shared_ptr<trigger_level::Probe> heard;
};

TEST_F(MessageDeliveryTest, AChosenClassReachesItsOwnAndInheritingEntitiesOnlyThroughItsOwnMailboxes) {
  const auto c1 = place(c, 1, 0, 0);
  const auto d1 = place(d, 2, 40, 0);
  const auto from = place(s, 3, 80, 0);
  using Ids = std::vector<std::int32_t>;
  struct Case {
    const char* name;
    Dynamic record;
    Ids ids;
  };
  // A chosen class is served through its own Mailboxes: class 10 reaches entity 1 and also 2,
  // whose class inherits from C, but class 11 reaches nobody because D has no Mailbox itself. A
  // chosen entity follows the same rule, so 1 hears the message and 2 does not.
  const Case cases[] = {
      {"class C", Dynamic::record({{"msg", "hit"}, {"targetClassId", 10}}), Ids{1, 2}},
      {"class D", Dynamic::record({{"msg", "hit"}, {"targetClassId", 11}}), Ids{}},
      {"entity of C", Dynamic::record({{"msg", "hit"}, {"targetEntityId", 1}}), Ids{1}},
      {"entity of D", Dynamic::record({{"msg", "hit"}, {"targetEntityId", 2}}), Ids{}},
      {"unknown name", Dynamic::record({{"msg", "miss"}, {"targetClassId", 10}}), Ids{}},
  };
  for (const auto& cs : cases) {
    send(sender(cs.record), from);
    EXPECT_EQ(reached(), cs.ids) << cs.name;
  }
  // A direct route reaches an entity of D, where C's Mailbox fires.
  send(sender(Dynamic::record({{"msg", "hit"}, {"route", "SendToSelf"}})), d1);
  EXPECT_EQ(reached(), (Ids{2}));
  // With SendToSelf the sender is also the recipient, so the entity is recorded as its own source.
  EXPECT_EQ(d1->lastMessageSource.lock(), d1);
  (void)c1;
}

TEST_F(MessageDeliveryTest, EachRouteServesItsRecipientsInOrderAndOnlyTheNumber) {
  const auto from = place(s, 1, 0, 0);
  const auto other = [&](std::int32_t id) { return place(c, id, 40.0 * id, 0); };
  // The relations the routes follow are set by hand, and each gets entities of its own, so the ids
  // in the probe tell which route was taken.
  from->lastCollision = other(2);
  from->lastRaycast = other(3);
  from->attachments = {other(4), other(5)};
  from->spawned = std::make_shared<std::vector<logic::EntityPtr>>(
      std::vector<logic::EntityPtr>{other(6), other(7), other(8)});
  using Ids = std::vector<std::int32_t>;
  // SendToLastSpawned takes the end of the spawned list, 8, while SendToAllSpawned goes through it
  // from the front. SendReply reaches nobody, since no message has come to this entity yet.
  const std::pair<const char*, Ids> routes[] = {
      {"SendToLastContacted", {2}}, {"SendToLastRaycast", {3}},  {"SendToAttached", {4, 5}},
      {"SendToLastSpawned", {8}},   {"SendToAllSpawned", {6, 7, 8}}, {"SendReply", {}},
  };
  for (const auto& [route, ids] : routes) {
    send(sender(Dynamic::record({{"msg", "hit"}, {"route", route}})), from, 3.0, "text");
    EXPECT_EQ(reached(), ids) << route;
  }
  // The recipients know the sender; the text never travels, a missing number stays missing.
  const auto eight = from->spawned->back();
  EXPECT_EQ(eight->lastMessageSource.lock(), from);
  send(sender(Dynamic::record({{"msg", "hit"}, {"route", "SendToLastSpawned"}})), from, std::nullopt, "t");
  // The calls of reached() in the loop emptied the log, so this entry comes from the last send
  // alone.
  EXPECT_EQ(heard->log, (std::vector<std::string>{"0:null"}));
  reached();
  EXPECT_TRUE(trace.contains("[Message (contact)] "));
  EXPECT_TRUE(trace.contains("SEND TO LAST SPAWNED"));

  // With nothing to reach: the two traced misses, silence elsewhere.
  const auto lonely = place(s, 20, 0, 100);
  for (const char* route : {"SendToLastContacted", "SendToLastRaycast", "SendToAttached", "SendToLastSpawned",
                            "SendToAllSpawned", "SendReply"})
    send(sender(Dynamic::record({{"msg", "hit"}, {"route", route}})), lonely);
  EXPECT_TRUE(reached().empty());
  EXPECT_EQ(traced("MISSING: no last collision for message"), 1u);
  EXPECT_EQ(traced("MISSING: no last raycast for message"), 1u);
}

TEST_F(MessageDeliveryTest, ACleanedRecipientRefusesAndTheNextIsStillServed) {
  const auto from = place(s, 1, 0, 0);
  const auto gone = place(c, -2, 40, 0);  // spawned at run time: the level cleans it when it goes
  const auto kept = place(c, 3, 80, 0);
  from->spawned = std::make_shared<std::vector<logic::EntityPtr>>(std::vector<logic::EntityPtr>{gone, kept});
  level->despawn(gone);
  // Despawning alone is not enough: the frame does the cleaning that makes the entity refuse
  // messages. The spawned list still holds it in first place, so reaching 3 proves that the
  // delivery goes on after a refusal.
  frames(1);  // the level cleans what it despawned
  send(sender(Dynamic::record({{"msg", "hit"}, {"route", "SendToAllSpawned"}})), from);
  EXPECT_EQ(reached(), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(traced("ERROR - cannot send message to cleaned object:"), 1u);
}

// On its first signal, sends through the given Message block once more, to another class.
struct MessageRenest : logic::Node {
  MessageRenest(const logic::EntityClassPtr& cls, std::shared_ptr<Message> via, std::int32_t otherClass)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Renest", .inputCount = 1, .outputCount = 0}),
        via(std::move(via)), otherClass(otherClass) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t, const logic::SignalNum& num, const logic::SignalStr&,
                const logic::SignalList&) override {
    // One nested delivery is enough. Without this check the second entity of C would start
    // another, and the probe would report 4 and 5 twice.
    if (done) return;
    done = true;
    const auto before = via->targetClassId;
    // Points the shared block at the other class for the nested send. The old value is put back
    // afterwards because the outer delivery is still running through the same block.
    via->targetClassId = otherClass;
    deliver(*via, entity, 0, num, std::nullopt, nullptr);
    via->targetClassId = before;
  }
  std::shared_ptr<Message> via;
  std::int32_t otherClass;
  bool done = false;
};

TEST_F(MessageDeliveryTest, AClassDeliveryNestedThroughTheSameBlockLeavesTheOuterRecipientsAlone) {
  const auto from = place(s, 1, 0, 0);
  place(c, 2, 40, 0);
  place(c, 3, 80, 0);
  place(f, 4, 120, 0);
  place(f, 5, 160, 0);
  const auto block = sender(Dynamic::record({{"msg", "hit"}, {"targetClassId", 10}}));
  const auto renest = std::make_shared<MessageRenest>(c, block, 13);
  const auto cBox = c->mailboxes->boxMap.at("hit").front();
  // Linked after the probe, so the probe logs entity 2 before the nested delivery starts.
  logic::Link::connect(cBox->outputs.at(0), renest->inputs.at(0));
  send(block, from);
  // Entity 2 hears the message first, its Mailbox sets off the nested send to 4 and 5, and then
  // the outer delivery goes on to 3. If the nested send replaced the recipients of the outer one,
  // 3 would be missing.
  EXPECT_EQ(reached(), (std::vector<std::int32_t>{2, 4, 5, 3}));
}

TEST_F(MessageDeliveryTest, TwoMailboxesReplyingToEachOtherEndAtTheDepthLimitAndTheGameRunsOn) {
  const auto a = place(c, 1, 0, 0);
  const auto b = place(f, 2, 40, 0);
  std::vector<std::shared_ptr<Message>> replies;  // links do not own their blocks
  for (const auto& cls : {c, f}) {
    auto box = std::dynamic_pointer_cast<Mailbox>(
        logic::Node::create("logic.components.Mailbox", cls, Dynamic::record({{"msg", "ping"}})));
    auto reply = messageBlock(cls, Dynamic::record({{"msg", "ping"}, {"route", "SendReply"}}));
    logic::Link::connect(box->outputs.at(0), heard->inputs.at(0));  // before the reply: a cut drops the rest
    logic::Link::connect(box->outputs.at(0), reply->inputs.at(0));
    replies.push_back(reply);
  }
  // The third argument makes a the sender, so b replies to a, a replies to b, and so on. Each
  // reply runs inside the signal before it, so the depth grows until the limit cuts the chain.
  b->sendMessage("ping", 1.0, a);
  EXPECT_EQ(traced("ERROR: signal loop at"), 1u);
  EXPECT_GT(heard->log.size(), 100u);
  // Each hop logs once and goes at least one level deeper, so the log must stay shorter than the
  // depth limit.
  EXPECT_LT(heard->log.size(), static_cast<std::size_t>(logic::Node::kMaxSignalDepth));
  reached();

  // The next message is delivered as usual, and the frames go on.
  send(sender(Dynamic::record({{"msg", "hit"}, {"targetEntityId", 1}})), b);
  // The cut must leave the depth count back at its start, or this ordinary message would be
  // refused as well.
  EXPECT_EQ(reached(), (std::vector<std::int32_t>{1}));
  frames(2);
  // Still the one trace from the loop above, so neither the new message nor the two frames ran
  // into the limit.
  EXPECT_EQ(traced("ERROR: signal loop at"), 1u);
}

}  // namespace
