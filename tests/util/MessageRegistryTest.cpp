/*
 * Exercises the registry that finds entities by a message name together with an entity id or a
 * class id. The fixture builds a chain of three classes with one mailbox each and two entities of
 * the lowest class. The tests register and unregister these entities, then query by id or through
 * byClass and watch the messagesRegistered flag on the entity. The last test works on a
 * MailboxList alone, without the registry.
 */
#include "util/MessageRegistry.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/components/Mailbox.hpp"
#include "platform/system/Trace.hpp"
#include "util/MailboxList.hpp"
#include "support/EntitySupport.hpp"

namespace {

using core::Entity;
using core::EntityClass;
using logic::components::Mailbox;
using util::MessageRegistry;

// Root class R (mailbox "r"), its child P (mailbox "B") and P's child C (mailbox "A").
class MessageRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = EntityClass::create(1);
    parent = EntityClass::create(2);
    parent->parent = root;
    child = EntityClass::create(3);
    child->parent = parent;
    boxes.push_back(Mailbox::create(root->mailboxes, "r"));
    boxes.push_back(Mailbox::create(parent->mailboxes, "B"));
    boxes.push_back(Mailbox::create(child->mailboxes, "A"));
    e1 = testsupport::entityOf(child, 11);
    e2 = testsupport::entityOf(child, 12);
  }
  // The registry writes its matches into the front of out and returns how many there are; out is
  // then cut to that count. A count larger than what was written would show up as trailing null
  // entries and fail the comparisons.
  std::vector<std::shared_ptr<Entity>> byClass(std::int32_t classId, const std::string& msg) {
    std::vector<std::shared_ptr<Entity>> out;
    out.resize(static_cast<std::size_t>(registry.entitiesByClassIdForMsg(classId, msg, out)));
    return out;
  }

  // Creating a mailbox traces a line, so the capture has to exist before SetUp runs.
  platform::system::TraceCapture quiet;
  MessageRegistry registry;
  std::shared_ptr<EntityClass> root, parent, child;
  std::vector<std::shared_ptr<Mailbox>> boxes;
  std::shared_ptr<Entity> e1, e2;
};

TEST_F(MessageRegistryTest, RegistersByIdOwnClassAndAncestors) {
  registry.registerAllMailboxes(e1);
  EXPECT_TRUE(e1->messagesRegistered);
  EXPECT_EQ(registry.entityByIdForMsg(11, "A"), e1);
  EXPECT_EQ(registry.entityByIdForMsg(11, "B"), nullptr);  // an ancestor's name: not by id
  EXPECT_EQ(byClass(3, "A"), std::vector{e1});
  // The entity's own class lists it under its own mailbox names only, so B finds nothing at class
  // 3 although the parent class has that mailbox.
  EXPECT_TRUE(byClass(3, "B").empty());
  // Every ancestor lists it for every name of the chain.
  for (std::int32_t ancestor : {2, 1})
    for (const char* msg : {"A", "B", "r"}) EXPECT_EQ(byClass(ancestor, msg), std::vector{e1}) << ancestor << msg;

  registry.registerAllMailboxes(e1);  // registered already: nothing changes
  registry.registerAllMailboxes(e2);
  // A second entry made by the repeated call for e1 would show here as {e1, e1, e2}.
  EXPECT_EQ(byClass(2, "B"), (std::vector{e1, e2}));  // in order of registration, once each
}

TEST_F(MessageRegistryTest, UnregisterRemovesEverywhere) {
  registry.unregisterAllMailboxes(e1);  // not registered: nothing
  registry.registerAllMailboxes(e1);
  registry.registerAllMailboxes(e2);
  registry.unregisterAllMailboxes(e1);
  EXPECT_FALSE(e1->messagesRegistered);
  EXPECT_EQ(registry.entityByIdForMsg(11, "A"), nullptr);
  EXPECT_EQ(registry.entityByIdForMsg(12, "A"), e2);
  // The lists of the own class and of both ancestors must each lose e1 and keep e2.
  for (std::int32_t id : {3, 2, 1}) EXPECT_EQ(byClass(id, "A"), std::vector{e2}) << id;

  registry.unregisterAllMailboxes(e2);
  // The vector starts with e1 as a marker, so a write into it is noticed even when the returned
  // count is 0.
  std::vector<std::shared_ptr<Entity>> out(1, e1);
  EXPECT_EQ(registry.entitiesByClassIdForMsg(3, "A", out), 0);  // an emptied list
  EXPECT_EQ(registry.entitiesByClassIdForMsg(3, "nothing", out), 0);
  EXPECT_EQ(registry.entitiesByClassIdForMsg(99, "A", out), 0);
  EXPECT_EQ(out, std::vector{e1});  // left untouched
}

TEST_F(MessageRegistryTest, OutputArrayIsReusedNotCleared) {
  registry.registerAllMailboxes(e1);
  registry.registerAllMailboxes(e2);
  auto other = testsupport::entityOf(root, 50);
  // Five slots for two matches: slots 2 to 4 show that the call neither shrinks the vector nor
  // writes past its count. A caller must therefore go by the returned number, not by out.size().
  std::vector<std::shared_ptr<Entity>> out(5, other);
  EXPECT_EQ(registry.entitiesByClassIdForMsg(3, "A", out), 2);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], e1);
  EXPECT_EQ(out[1], e2);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(out[i], other);
}

TEST_F(MessageRegistryTest, ClassWithoutMailboxIsFoundThroughItsParent) {
  // Class 4 has no mailbox of its own, so neither its own list nor the lookup by id gets a name.
  // Class 2 still lists the entity under B, because an ancestor takes the names of the chain.
  auto bare = EntityClass::create(4);
  bare->parent = parent;
  auto e = testsupport::entityOf(bare, 40);
  registry.registerAllMailboxes(e);
  EXPECT_EQ(byClass(2, "B"), std::vector{e});
  EXPECT_TRUE(byClass(4, "B").empty());
  EXPECT_EQ(registry.entityByIdForMsg(40, "B"), nullptr);
}

TEST_F(MessageRegistryTest, CleanupEmptiesButKeepsFlags) {
  registry.registerAllMailboxes(e1);
  registry.cleanup();
  EXPECT_EQ(registry.entityByIdForMsg(11, "A"), nullptr);
  EXPECT_TRUE(byClass(1, "A").empty());
  // Cleanup does not touch the entities, so the flag alone does not tell whether an entity is
  // still listed.
  EXPECT_TRUE(e1->messagesRegistered);
}

TEST_F(MessageRegistryTest, Dump) {
  e1->name = "hero";
  registry.registerAllMailboxes(e1);
  // Opened after the registration, so that lines[0] is the first line of the dump.
  platform::system::TraceCapture cap;
  registry.dump();
  auto lines = cap.messages();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "*** ENTITIES ***");
  EXPECT_EQ(lines[1], "    MESSAGE: 'A'");
  EXPECT_EQ(lines[2], "     => [11] hero");
  EXPECT_EQ(lines[3], "***  CLASSES ***");
  EXPECT_TRUE(cap.contains("    MESSAGE:'B'"));
  EXPECT_TRUE(cap.contains("        [2] <11 hero>"));
}

TEST(MailboxList, AddRemoveAndHas) {
  platform::system::TraceCapture cap;
  auto list = std::make_shared<util::MailboxList>();
  auto box = Mailbox::create(list, "hit");
  EXPECT_TRUE(cap.contains("register mailbox for message:hit"));
  // Mailbox::create has already entered the box under "hit", so this call makes a second entry for
  // it.
  list->addMailboxForMessage("hit", box);  // the same block twice
  EXPECT_EQ(list->boxMap["hit"].size(), 2u);
  // Each call takes out one entry: 2, then 1, then 0.
  list->removeMailbox(box);
  EXPECT_EQ(list->boxMap["hit"].size(), 1u);
  list->removeMailbox(box);
  EXPECT_TRUE(list->boxMap["hit"].empty());
  EXPECT_TRUE(list->has("hit"));  // the emptied list stays
  EXPECT_FALSE(list->has("miss"));

  Mailbox::create(list, "");  // no name: not entered
  Mailbox::create(list, std::nullopt);
  EXPECT_EQ(list->boxMap.size(), 1u);

  // The box is in no list at this point. A new name enters it there, and an empty name takes it
  // out again without entering it elsewhere.
  box->updateMessage("jump");
  EXPECT_EQ(list->boxMap["jump"], std::vector{box});
  box->updateMessage("");
  EXPECT_TRUE(list->boxMap["jump"].empty());

  cap.clear();
  list->dump();
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"-----[MailboxList]------", " message:hit => 0",
                                                      " message:jump => 0"}));
}

}  // namespace
