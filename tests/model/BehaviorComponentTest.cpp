// The behaviour component: trigger order and the class's collision filter, the edit history, saving the graph
// on the web API, and clean-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/Collision.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Network.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Trace.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "util/MailboxList.hpp"

namespace behavior_component_test {

using platform::Dynamic;
using platform::dynamic::Json;
using platform::system::TraceCapture;

// Delivers web replies until `done` holds, for at most about five seconds. (The shared helper of the network
// tests cannot sit beside the game's own events namespace.)
bool pumpUntil(const std::function<bool()>& done) {
  for (int rounds = 0; rounds < 250 && !done(); ++rounds) {
    platform::net::pump();
    // Asks again after the pump, so a reply that has just arrived does not cost another wait of up
    // to 20 ms.
    if (!done()) platform::net::waitForEvents(20);
  }
  // Asks once more, so what the last round delivered still counts when the loop ends at its bound.
  return done();
}

// Writes the coordinates straight into the node and hands the node back, so that it can be placed
// within the call that stores it.
std::shared_ptr<logic::Node> at(const std::shared_ptr<logic::Node>& node, double x, double y) {
  node->evalPos.x = x;
  node->evalPos.y = y;
  return node;
}

TEST(BehaviorComponentTest, TriggersRunLeftToRightThenTopDownAndTheFilterIsTheCollisionTriggersUnion) {
  testblocks::Graph graph;
  const auto cls = graph.cls;
  const auto collision = [&](double x, double y, int filter) {
    auto block = graph.add<logic::triggers::Collision>("logic.triggers.Collision");
    block->set_collisionFilter(filter);
    cls->triggers.push_back(at(block, x, y));
    return block;
  };
  const auto c1 = collision(100, 50, 1);
  const auto c2 = collision(100, 20, 4);
  const auto c3 = collision(40, 300, 0);
  auto other = graph.recorder();
  // A trigger of another kind takes its place in the order but adds nothing to the collision
  // filter.
  other->isTrigger = true;
  cls->triggers.push_back(at(other, 40, 310));
  // Mailboxes of one message stand in the same order.
  const auto box1 = logic::components::Mailbox::create(cls->mailboxes, "hit", cls);
  const auto box2 = logic::components::Mailbox::create(cls->mailboxes, "hit", cls);
  at(box1, 90, 0);
  at(box2, 10, 0);

  // One call sorts the trigger list and the mailbox lists and recomputes the filter. By x and then
  // y this gives c3 (40, 300), other (40, 310), c2 (100, 20), c1 (100, 50); the filter is 1 | 4 |
  // 0 = 5.
  cls->behaviorComponent->sortTriggers(*cls);
  EXPECT_EQ(cls->triggers, (std::vector<std::shared_ptr<logic::Node>>{c3, other, c2, c1}));
  EXPECT_EQ(cls->mailboxes->boxMap.at("hit"), (std::vector<util::MailboxList::MailboxPtr>{box2, box1}));
  EXPECT_EQ(cls->collisionFilter, 5);

  // The answer is that of a comparator: 0 for the same place, 1 when the first block comes later,
  // -1 when it comes earlier. c1 and c2 share x = 100, so y decides, 50 against 20; c3 wins
  // against c2 by x alone, although its y is larger.
  EXPECT_EQ(model::BehaviorComponent::triggerOrder(*c1, *c1), 0);
  EXPECT_EQ(model::BehaviorComponent::triggerOrder(*c1, *c2), 1);
  EXPECT_EQ(model::BehaviorComponent::triggerOrder(*c3, *c2), -1);

  // Without Collision triggers the filter is 0; without any trigger it is left as it was.
  for (const auto& c : {c1, c2, c3}) c->cleanup();
  cls->behaviorComponent->sortTriggers(*cls);
  EXPECT_EQ(cls->collisionFilter, 0);
  other->cleanup();
  // cleanup() has taken the blocks out of the class's trigger list, which the next step relies on.
  ASSERT_TRUE(cls->triggers.empty());
  // A value that no trigger supplied, so finding it again shows that the sort did not write the
  // filter.
  cls->collisionFilter = 9;
  cls->behaviorComponent->sortTriggers(*cls);
  EXPECT_EQ(cls->collisionFilter, 9);
}

TEST(BehaviorComponentTest, CollisionTriggerSavesItsTargetAndRegistersItOnReset) {
  testblocks::Graph graph;
  const auto block = graph.add<logic::triggers::Collision>(
      "logic.triggers.Collision", std::nullopt,
      Dynamic::record({{"targetClassId", 12}, {"targetEntityId", 40}, {"collisionFilter", 6}, {"collideWithEntity", false}}));
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->isTrigger);
  EXPECT_EQ(block->get_collisionFilter(), 6);
  const Dynamic saved = block->data();
  EXPECT_EQ(saved.field("targetClassId").asInt(), 12);
  EXPECT_EQ(saved.field("targetEntityId").asInt(), 40);
  // A class and an entity together target that one entity, whatever the record said.
  EXPECT_EQ(saved.field("collideWithEntity").asBool(false), true);

  // The reset is what enters the block's target in the class's tables. With class 12 and entity 40
  // both given, the entity table gets the entry and the class table stays empty.
  logic::Node::resetAll(false);
  EXPECT_EQ(graph.cls->collisionEntityTargets[40], 1);
  EXPECT_TRUE(graph.cls->collisionClassTargets.empty());
  // Without a target class the block watches any entity.
  block->set_targetClassId(0);
  logic::Node::resetAll(false);
  // The old entity id 40 is gone with the class, and the block is now entered under class 0.
  EXPECT_EQ(block->get_targetEntityId(), 0);
  EXPECT_EQ(graph.cls->collisionClassTargets[0], 1);
}

TEST(BehaviorComponentTest, HistoryKeepsEditsAndUndoRedoStepThroughThem) {
  testblocks::Graph graph;
  const auto& component = graph.cls->behaviors();
  const auto edit = [](int command) { return Dynamic::record({{"command", command}, {"nodes", Dynamic::list()}}); };
  TraceCapture trace;
  // The text given back to the caller differs from the one traced, so both are checked.
  EXPECT_EQ(component->undo(), "No Undo Available");
  EXPECT_TRUE(trace.contains("No more undo available."));
  component->addUpdate(edit(0));
  component->addUpdate(edit(3));
  // Not a record, so it is refused and the history stays at two entries.
  component->addUpdate(Dynamic("junk"));
  const auto& history = *component->history;
  EXPECT_EQ(history.get_updates().size(), 2u);
  component->undo();
  // The position counts the updates in force: 2 after the two edits, 1 after the undo, 2 again
  // after the redo.
  EXPECT_EQ(history.get_position(), 1u);
  component->redo();
  EXPECT_EQ(component->redo(), "No Redo available");
  EXPECT_TRUE(trace.contains("No more redo available."));
  EXPECT_EQ(history.get_position(), 2u);
  // A new edit after an undo drops the undone one.
  component->undo();
  component->addUpdate(edit(5));
  ASSERT_EQ(history.get_updates().size(), 2u);
  // get_updates() runs from oldest to newest, so the new edit stands at index 1, where the undone
  // command 3 was.
  EXPECT_EQ(history.get_updates()[1].field("command").asInt(), 5);
  EXPECT_EQ(history.get_entityClass(), graph.cls);
}

TEST(BehaviorComponentTest, CleanupDropsEveryBlockAndLinkOnce) {
  testblocks::Graph graph;
  const auto a = graph.recorder();
  const auto b = graph.recorder();
  testblocks::Graph::link(a, 0, b, 1);
  const auto& component = graph.cls->behaviorComponent;
  ASSERT_EQ(component->links.size(), 1u);
  // The id belongs to the component and not to its graph, so it must outlive the clean-up; the
  // trace line names it.
  component->id = 3;
  TraceCapture trace;
  component->cleanup();
  EXPECT_TRUE(a->get_cleaned() && b->get_cleaned());
  EXPECT_TRUE(component->nodes.empty() && component->links.empty());
  EXPECT_EQ(component->id, 3);
  // Runs on a component that is already empty and must cope with finding nothing to drop.
  component->cleanup();
  EXPECT_TRUE(trace.contains("cleanup behaviorComponent:3"));
}

// Saves go to a local server that records what they send.
class BehaviorSaveTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    // The base class sets up first; then the routes are in place before the client is pointed at
    // the server. The permissions are static, so they are set again for each test, one of which
    // lowers them.
    WebClientTest::SetUp();
    for (const char* path : {"/api/behavior/new", "/api/behavior/update/17"})
      server.route(path, [](const nettest::Request&) { return nettest::Response{200, R"({"version":5})", {}, false}; });
    configure(server.url("/api"));
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    component = graph.cls->behaviors();
  }

  // The reply comes after save() has returned, so its trace line is the sign to wait for. The line
  // must not be in the capture beforehand, or this returns at once.
  static bool heard(const TraceCapture& trace, const char* line) {
    return pumpUntil([&] { return trace.contains(line); });
  }

  nettest::TestServer server;
  testblocks::Graph graph;
  std::shared_ptr<model::BehaviorComponent> component;
};

TEST_F(BehaviorSaveTest, SavePostsTheGraphAsNewOrAsAnUpdateOfItsRecord) {
  const auto a = graph.recorder();
  const auto b = graph.recorder();
  testblocks::Graph::link(a, 0, b, 1);
  TraceCapture trace;

  struct Case {
    std::int32_t id;
    const char* target;
  };
  for (const Case& c : {Case{0, "/api/behavior/new"}, Case{17, "/api/behavior/update/17"}}) {
    SCOPED_TRACE(c.target);
    // Both cases wait for the same line; without this the second would be satisfied by the first
    // one's reply.
    trace.clear();
    component->id = c.id;
    // Set to something other than the 5 the server answers, so the check below shows that the
    // reply's version is taken over.
    component->version = 1;
    EXPECT_EQ(component->save(44), 2);
    ASSERT_TRUE(heard(trace, "Behavior save complete. new version:5"));
    EXPECT_EQ(component->version, 5);
    EXPECT_EQ(component->id, c.id);  // the reply's record id is not taken over
    // The request object is let go once the reply has been handled.
    EXPECT_FALSE(component->saveRestClient);

    const auto request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, c.target);
    const platform::net::URLVariables form(request.body);
    EXPECT_EQ(form.get("entity_class_id"), "44");
    const auto doc = Json::parse(form.get("data").value_or(""));
    ASSERT_TRUE(doc);
    const Dynamic behavior = doc->field("behavior");
    EXPECT_EQ(behavior.field("v"), Dynamic("2"));
    ASSERT_EQ(behavior.field("nodes").length(), 2u);
    EXPECT_EQ(behavior.field("nodes").at(0).field("id").asText(), a->get_id());  // set order
    EXPECT_EQ(behavior.field("nodes").at(1).field("id").asText(), b->get_id());
    // A port's id is its block's id, then "i" or "o", then its index: output 0 of a joined to
    // input 1 of b.
    EXPECT_EQ(Json::stringify(behavior.field("links")),
              R"([{"input_id":")" + b->get_id() + R"(i1","output_id":")" + a->get_id() + R"(o0"}])");
  }
}

TEST_F(BehaviorSaveTest, EmptyGraphStillSavesAndWithoutTheRightNothingIsSent) {
  TraceCapture trace;
  EXPECT_EQ(component->save(2), 0);
  ASSERT_TRUE(heard(trace, "Behavior save complete."));
  const platform::net::URLVariables form(server.requests().back().body);
  EXPECT_EQ(form.get("data"), R"({"behavior":{"nodes":[],"v":"2","links":[]}})");

  // The right to edit does not include the right to save.
  core::Perms::perms = core::Perms::PERM_EDIT;
  // With a block in the graph, the 0 below comes from the missing right and not from an empty
  // graph.
  graph.recorder();
  EXPECT_EQ(component->save(2), 0);
  EXPECT_TRUE(trace.contains("no permission to update class, skipping..."));
  EXPECT_FALSE(component->saveRestClient);
  // Still the one request of the first save.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace behavior_component_test
