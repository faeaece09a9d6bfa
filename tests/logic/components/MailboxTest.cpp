/*
 * Checks the block through which an entity hears named messages. A block registers under its name
 * in the mailbox list of its class, and a message sent to an entity fires the blocks of that name,
 * those of the parent class before the class's own. The fixture leads each output to a chosen
 * input of the recorder, so the log shows the order of firing as well as the number carried.
 */
#include "logic/components/Mailbox.hpp"

#include <gtest/gtest.h>

#include "logic/logic/LogicBlockSupport.hpp"
#include "util/MailboxList.hpp"

namespace {

using logic::components::Mailbox;
using logic_blocks::Strings;
using platform::Dynamic;

class MailboxTest : public logic_blocks::LogicBlockTest {
 protected:
  // A Mailbox of the class built from its saved record, its "out" into the recorder's input `into`.
  std::shared_ptr<Mailbox> box(const logic::EntityClassPtr& cls, const Dynamic& record, std::size_t into = 0) {
    auto b = std::dynamic_pointer_cast<Mailbox>(logic::Node::create("logic.components.Mailbox", cls, record));
    EXPECT_TRUE(b);
    if (b) testblocks::Graph::link(b, 0, recorder, into);
    return b;
  }
  static Dynamic named(const char* msg) { return Dynamic::record({{"msg", msg}}); }
};

TEST_F(MailboxTest, AParentsMailboxFiresFirstThenTheClasssOwnInTheOrderTheyRegistered) {
  const auto parent = core::EntityClass::create(5);
  graph.cls->updateParent(parent);
  const auto own1 = box(graph.cls, named("go"), 0);
  const auto own2 = box(graph.cls, named("go"), 1);
  // Made last, yet expected first, so the order of creation cannot explain the result: 1:3 is this
  // block, 0:3 is own1 and the second 1:3 is own2.
  const auto inherited = box(parent, named("go"), 1);
  ASSERT_TRUE(own1 && own2 && inherited);
  EXPECT_EQ(graph.cls->mailboxes->boxMap.at("go").size(), 2u);

  placed->sendMessage("go", 3.0, spawned);
  ASSERT_EQ(testblocks::Recorder::hits().size(), 3u);
  // The hit names the receiver, not the sender given as the last argument.
  EXPECT_EQ(testblocks::Recorder::hits()[0].entity, placed);
  EXPECT_EQ(sent(), (Strings{"1:3", "0:3", "1:3"}));
  placed->sendMessage("go", std::nullopt, spawned);
  EXPECT_EQ(sent(), (Strings{"1:null", "0:null", "1:null"}));
  placed->sendMessage("other", 1.0, spawned);
  EXPECT_TRUE(sent().empty());
}

TEST_F(MailboxTest, ANameReadFromTheRecordOrGivenLaterDecidesWhatItHears) {
  // A null record makes a new block with the name Hello, while a record that lacks msg leaves the
  // name unset.
  const auto fresh = box(graph.cls, Dynamic());
  const auto unnamed = box(graph.cls, Dynamic::record({{"x", 1}}));
  EXPECT_EQ(fresh->get_status(), "Hello");
  EXPECT_EQ(unnamed->msg, std::nullopt);
  EXPECT_EQ(unnamed->get_status(), std::nullopt);
  placed->sendMessage("Hello", 1.0, placed);
  EXPECT_EQ(sent(), (Strings{"0:1"}));  // the block without a name never fires

  fresh->updateMessage("B");
  EXPECT_EQ(fresh->get_status(), "B");
  placed->sendMessage("Hello", 1.0, placed);
  placed->sendMessage("B", 2.0, placed);
  EXPECT_EQ(sent(), (Strings{"0:2"}));

  fresh->updateMessage("");
  placed->sendMessage("B", 2.0, placed);
  placed->sendMessage("", 2.0, placed);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(box(graph.cls, Dynamic())->data().field("msg").asText(), "Hello");
}

TEST_F(MailboxTest, ARestoreMovesTheBlockToTheEndOfItsNamesList) {
  const auto first = box(graph.cls, named("go"), 0);
  const auto second = box(graph.cls, named("go"), 1);
  // Registering again takes the block out of its place first, so the list turns from first, second
  // into second, first without a duplicate, and firing follows it.
  first->syncState();
  const auto& list = graph.cls->mailboxes->boxMap.at("go");
  EXPECT_EQ(list, (std::vector<util::MailboxList::MailboxPtr>{second, first}));
  placed->sendMessage("go", 4.0, placed);
  EXPECT_EQ(sent(), (Strings{"1:4", "0:4"}));
}

}  // namespace
