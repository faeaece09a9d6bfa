// Blocks: identity and ports from records, refused port counts, user texts, clean-up, the reset registry
// and placement on the levels of a graph.
#include <gtest/gtest.h>

#include <regex>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphFixture.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"

// Makes the fixture's block available under a path outside "logic.", apart from the blocks of the
// run-time.
REGISTER_NODE("test.logic.Probe", graph_fixture::Probe)

namespace node_test {

using graph_fixture::GraphTest;
using graph_fixture::Probe;
using platform::Dynamic;

class NodeTest : public GraphTest {
 protected:
  // Builds a block from JSON text. Text that does not parse is reported and the block is made
  // without a record, so the caller still gets a usable pointer. The fixture's list shares
  // ownership, so a block whose pointer is thrown away lives on until that list lets it go.
  std::shared_ptr<Probe> fromRecord(const std::string& json) {
    auto record = platform::dynamic::Json::parse(json);
    EXPECT_TRUE(record) << json;
    auto block = std::make_shared<Probe>(cls, record.value_or(Dynamic()));
    blocks.push_back(block);
    return block;
  }
};

TEST_F(NodeTest, IdsComeFromTheRecordUnlessNullEmptyOrZero) {
  // Fresh ids are sixteen hexadecimal digits in small letters. The saved id in the cases uses
  // capitals, so it could not pass for a fresh one.
  const std::regex fresh("[0-9a-f]{16}");
  struct Case {
    const char* record;
    const char* id;  // null: a fresh one
  };
  // Text "0", empty text, null and a missing field all count as having no id. A number is taken as
  // its decimal text: 385 becomes "385", and its first input is then "385i0".
  for (const Case& c : {Case{R"({"id": "0"})", nullptr}, Case{R"({"id": ""})", nullptr},
                        Case{R"({"id": null})", nullptr}, Case{"{}", nullptr},
                        Case{R"({"id": "A1B2C3D4E5F60789"})", "A1B2C3D4E5F60789"}, Case{R"({"id": 385})", "385"}}) {
    auto block = fromRecord(c.record);
    const std::string id = block->get_id();
    if (c.id)
      EXPECT_EQ(id, c.id) << c.record;
    else
      EXPECT_TRUE(std::regex_match(id, fresh)) << c.record << " gave " << id;
    // Port ids follow the block id, whichever it is.
    ASSERT_EQ(block->inputs.size(), 2u);
    ASSERT_EQ(block->outputs.size(), 1u);
    EXPECT_EQ(block->inputs[0]->get_id(), id + "i0");
    EXPECT_EQ(block->inputs[1]->get_id(), id + "i1");
    EXPECT_EQ(block->outputs[0]->get_id(), id + "o0");
  }
  // Two blocks with the same unusable id must not end up sharing one.
  EXPECT_NE(fromRecord(R"({"id": "0"})")->get_id(), fromRecord(R"({"id": "0"})")->get_id());
}

TEST_F(NodeTest, RecordValuesAreReadAndBadPortCountsRefused) {
  // Group "0" is kept as it stands, unlike an id of "0", which is replaced.
  auto block = fromRecord(R"({"inputCount": 3, "outputCount": "2", "name": "Saved", "x": 90, "y": 64.5,
                              "group": "0", "notes": "hi", "n_o": 1})");
  EXPECT_EQ(block->inputs.size(), 3u);
  EXPECT_EQ(block->outputs.size(), 2u);  // counts as decimal text read alike
  EXPECT_EQ(block->name, "Saved");
  EXPECT_EQ(block->evalPos.x, 90);
  EXPECT_EQ(block->evalPos.y, 64.5);
  EXPECT_EQ(block->get_group(), "0");
  EXPECT_EQ(block->get_notes(), "hi");
  EXPECT_EQ(block->n_o, 1);
  EXPECT_FALSE(block->get_active());
  EXPECT_EQ(block->serialize.size(), 0u);
  EXPECT_EQ(logic::Node::FULL_WIDTH, 120);

  // Without a name the block keeps its own; absent counts are the class's own.
  auto plain = fromRecord("{}");
  EXPECT_EQ(plain->name, "Probe");
  EXPECT_EQ(plain->inputCount, 2);

  // A refused count falls back to the class's own 2 inputs and does not stop the block from being
  // made. A negative, a word, a huge number, a fraction, a boolean and a list are all refused,
  // though "2" as text was accepted above.
  for (const char* bad : {"-1", "\"many\"", "1e9", "2.5", "true", "[3]"}) {
    // Emptied for each value, so that the count of 1 below belongs to this block alone.
    trace.clear();
    auto refused = fromRecord(std::string(R"({"inputCount": )") + bad + "}");
    EXPECT_EQ(refused->inputCount, 2) << bad;
    EXPECT_EQ(refused->inputs.size(), 2u) << bad;
    EXPECT_EQ(traced("ERROR: refusing \"inputCount\""), 1u) << bad;
  }
}

TEST_F(NodeTest, BlocksWithoutRecordTakeTheGroupOfTheWorkbenchInFocus) {
  EXPECT_EQ(probe("top")->get_group(), "");
  // The graph is made for the group first; the new block can then read the group from the
  // workbench on top of the stack.
  auto inside = logic::Graph::byGroupId("bundle7", cls);
  inside->groupId = "bundle7";
  ui::Workbench::push(ui::Workbench::of(inside));
  EXPECT_EQ(probe("inside")->get_group(), "bundle7");
  // The stack is static and outlives this test. A workbench left on it would decide the group of
  // blocks made by later tests.
  ui::Workbench::popAll();
}

TEST_F(NodeTest, StatusShowsNineteenCharactersWithLineBreaksAsSpaces) {
  auto block = probe("b");
  EXPECT_EQ(block->set_status(std::string("no label yet")), "no label yet");  // stored, nothing shown
  // Placing the block on a level is what gives it a view; the label is then set by hand so the
  // shown text can be read.
  block->addToGraph(false);
  auto view = ui::Workbench::of(cls->graph)->viewFor(block);
  view->statusLabel = bitmapFont::BitmapTextField::create();
  block->set_status(std::string("one\ntwo\rthree"));
  EXPECT_EQ(view->statusLabel->get_text(), "one two three");
  // The cut counts characters and not bytes: the label ends with the nineteenth, and no multi-byte
  // character is split. The block itself keeps the full text.
  block->set_status(std::string("äöüßéèêñçåøæ€ɐɑɒɓɔɕɖɗ"));  // 22 characters, 47 bytes
  EXPECT_EQ(view->statusLabel->get_text(), "äöüßéèêñçåøæ€ɐɑɒɓɔɕ");
  EXPECT_EQ(block->get_status(), "äöüßéèêñçåøæ€ɐɑɒɓɔɕɖɗ");
  block->set_status(std::nullopt);
  EXPECT_EQ(view->statusLabel->get_text(), "äöüßéèêñçåøæ€ɐɑɒɓɔɕ");  // null leaves the line alone

  view->nameTF = bitmapFont::BitmapTextField::create();
  block->set_tag(std::string("speed"));
  EXPECT_EQ(view->nameTF->get_text(), "speed");
  // An empty tag makes the title fall back to the block's name, "b".
  block->set_tag(std::string(""));
  EXPECT_EQ(view->nameTF->get_text(), "b");
  EXPECT_EQ(view->nameTF->get_textColor(), 0xFFFFFFu);
}

TEST_F(NodeTest, CleanupLeavesEveryListOnceAndRefusesASecondTime) {
  auto up = probe("up");
  auto block = probe("block");
  auto down = probe("down");
  auto otherTrigger = probe("other");
  block->isTrigger = otherTrigger->isTrigger = true;
  // The block stands second, so its removal has to find it by identity, and the other trigger must
  // survive.
  cls->triggers = {otherTrigger, block};
  for (const auto& b : {up, block, down}) {
    cls->behaviors()->nodes.insert(b);
    b->addToGraph(false);
  }
  link(up, 0, block, 1);
  link(block, 0, down, 0);
  // Each link is held in two places, the behaviour component's list and the level's table, and
  // clean-up has to clear both.
  ASSERT_EQ(cls->behaviors()->links.size(), 2u);
  ASSERT_EQ(cls->graph->linkTable.size(), 2u);

  // A Dynamic list is shared by its copies, so records that cleanup appends are visible here
  // although both names are const.
  const Dynamic nodes = Dynamic::list();
  const Dynamic links = Dynamic::list();
  block->cleanup(nodes, links);
  EXPECT_TRUE(block->get_cleaned());
  EXPECT_TRUE(block->inputs.empty() && block->outputs.empty());
  EXPECT_EQ(cls->triggers, std::vector<logic::NodePtr>{otherTrigger});
  EXPECT_FALSE(cls->graph->nodes.contains(block));
  EXPECT_FALSE(cls->behaviors()->nodes.contains(block));
  EXPECT_TRUE(cls->behaviors()->links.empty());
  EXPECT_TRUE(cls->graph->linkTable.empty());
  EXPECT_TRUE(up->outputs[0]->links.empty());
  EXPECT_TRUE(down->inputs[0]->links.empty());
  ASSERT_EQ(nodes.length(), 1u);
  EXPECT_EQ(nodes.at(0).field("id").asText(), block->get_id());
  ASSERT_EQ(links.length(), 2u);
  // Links are recorded from the inputs first and the outputs after, so the incoming link comes at
  // 0 and the outgoing one at 1.
  EXPECT_EQ(links.at(0).field("input_id").asText(), block->get_id() + "i1");
  EXPECT_EQ(links.at(1).field("output_id").asText(), block->get_id() + "o0");
  EXPECT_EQ(block->graph.lock(), nullptr);  // the level let it go

  trace.clear();
  block->cleanup(nodes, links);
  EXPECT_TRUE(trace.contains("refusing to clean twice - skip."));
  // The refused call adds no second record of the block.
  EXPECT_EQ(nodes.length(), 1u);
  EXPECT_EQ(block->resets, (std::vector<bool>{false, false}));  // reset both times

  // A block that is no trigger leaves the trigger list alone.
  down->cleanup();
  EXPECT_EQ(cls->triggers, std::vector<logic::NodePtr>{otherTrigger});
}

TEST_F(NodeTest, ADroppedBlockReleasesItsLinksWithoutTellingAnyone) {
  auto a = probe("a");
  auto b = probe("b");
  // Weak handles let the test see when links and ports die without keeping them alive itself.
  std::weak_ptr<logic::Link> ab = link(a, 0, b, 0);
  std::weak_ptr<logic::Link> ba = link(b, 0, a, 1);
  std::weak_ptr<logic::Port> aPort = a->outputs[0];
  const auto liveIds = logic::Link::liveLinkIds();
  // The fixture's list is one owner and the local pointer the other; both must go before a is
  // destroyed. The local b keeps the second block alive for the checks.
  blocks.clear();
  a.reset();
  EXPECT_TRUE(aPort.expired());
  EXPECT_TRUE(b->inputs[0]->links.empty());
  EXPECT_TRUE(b->outputs[0]->links.empty());
  ASSERT_FALSE(ab.expired());  // the behaviour component still lists both, without ports
  EXPECT_TRUE(ab.lock()->get_cleaned() && ba.lock()->get_cleaned());
  EXPECT_FALSE(trace.contains("cleanup link:"));
  cls->behaviors()->links.clear();
  // The component's list was the last owner. With it cleared both links are destroyed, and each
  // gives its id back, so the number of live ids falls by 2.
  EXPECT_TRUE(ab.expired() && ba.expired());
  EXPECT_EQ(logic::Link::liveLinkIds(), liveIds - 2);
}

TEST_F(NodeTest, ResetRegistryHoldsBlocksWeaklyInOrderOnce) {
  auto other = core::EntityClass::create(6);
  auto a = probe("a");
  auto b = probe("b");
  auto c = std::make_shared<Probe>(other, Dynamic());
  // b is offered twice and keeps its first place, which gives b, a, c.
  for (const logic::NodePtr& n : {logic::NodePtr(b), logic::NodePtr(a), logic::NodePtr(c), logic::NodePtr(b)})
    logic::Node::addToResetRegistry(n);
  {
    auto gone = probe("gone");
    logic::Node::addToResetRegistry(gone);
    // Removes the fixture's share. The local pointer ends with the scope, so the registered block
    // dies and no longer appears among the registered ones.
    blocks.pop_back();
  }
  EXPECT_EQ(logic::Node::registered(), (std::vector<logic::NodePtr>{b, a, c}));

  // The general reset reaches blocks of every class, c included, and passes its flag on to each.
  logic::Node::resetAll(true);
  EXPECT_EQ(a->resets, std::vector<bool>{true});
  EXPECT_EQ(b->resets, std::vector<bool>{true});
  EXPECT_EQ(c->resets, std::vector<bool>{true});

  // Only a and b belong to the entity's class; c was made for class 6 and hears nothing.
  logic::Node::resetAllForEntity(entity);  // an entity of the first class only
  EXPECT_EQ(a->entityResets, std::vector<std::int32_t>{-2});
  EXPECT_EQ(b->entityResets, std::vector<std::int32_t>{-2});
  EXPECT_TRUE(c->entityResets.empty());

  // Clean-up empties the registry though the blocks live on, so the reset that follows reaches
  // none and a still has its single entry.
  logic::Node::cleanupAll();
  logic::Node::resetAll(false);
  EXPECT_EQ(a->resets.size(), 1u);
  logic::Node::addToResetRegistry(a);  // after clean-up a block may enter again
  EXPECT_EQ(logic::Node::registered(), std::vector<logic::NodePtr>{a});
}

TEST_F(NodeTest, BaseSlotsTraceWhatTheyCannotDo) {
  auto block = probe("plain");
  // The qualified name calls the base version directly and passes by any override in Probe.
  block->Node::trigger(entity, 1.0);
  block->Node::resetEntity(entity);
  EXPECT_TRUE(trace.contains("not a trigger."));
  EXPECT_TRUE(trace.contains("ERROR! empty resetEntity called! - bad particle reset?"));
  EXPECT_EQ(block->toString(), "[Node:plain] (" + block->get_id() + ") eclass:Robot");
  EXPECT_NE(ui::NodeView(block).getPropertyUI(), nullptr);  // the base panel at least
}

TEST_F(NodeTest, AddToWorkbenchPicksTheLevelOfTheBlocksGroup) {
  auto top = probe("top");
  auto inner = std::make_shared<Probe>(cls, Dynamic::record({{"group", "b1"}}));
  auto focused = probe("focused");
  auto replayed = std::make_shared<Probe>(cls, Dynamic::record({{"group", "b1"}}));
  top->addToGraph(false);
  inner->addToGraph(false);
  EXPECT_EQ(top->get_graph(), cls->graph);
  // Asking again for the same group and class gives the same graph, so the test can compare
  // pointers.
  EXPECT_EQ(inner->get_graph(), logic::Graph::byGroupId("b1", cls));

  auto open = logic::Graph::byGroupId("b2", cls);
  ui::Workbench::push(ui::Workbench::of(open));
  // This block was made before the workbench was pushed and has no group of its own. With false it
  // goes to the level in focus, b2.
  focused->addToGraph(false);
  // With true the focus is ignored: the block's group is b1, so it goes there although b2 is open.
  replayed->addToGraph(true);  // the undo history places blocks by their own group
  EXPECT_EQ(focused->get_graph(), open);
  EXPECT_EQ(replayed->get_graph(), logic::Graph::byGroupId("b1", cls));
  ui::Workbench::popAll();

  top->moveTo(45, 30);
  EXPECT_EQ(top->evalPos.x, 45);
  EXPECT_EQ(top->evalPos.y, 30);
}

}  // namespace node_test
