// The edit history of a class's behaviour graph: its bounds and texts, and undo and redo of every kind of edit
// replayed onto the sample game's Player graph on a real workbench.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "logic/hud/UINode.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "support/GameCopy.hpp"

namespace behavior_history_test {

using model::BehaviorStateCommand;
using platform::Dynamic;
using platform::system::TraceCapture;
using ui::Workbench;

// Builds a record in the shape the history replays. For updates and moves "nodes" holds the new
// state and "prev" the old one; for added or deleted blocks "nodes" holds the blocks themselves;
// "links" holds the links that were made or removed.
Dynamic editRecord(BehaviorStateCommand command, Dynamic nodes, Dynamic links, Dynamic prev = {}) {
  return Dynamic::record({{"command", static_cast<std::int32_t>(command)},
                          {"nodes", nodes},
                          {"props", Dynamic()},
                          {"prev", prev},
                          {"links", links}});
}

// The sample game's Player class, decoded from its packaged behaviour answer, its top level on screen.
struct PlayerGraph {
  logic::EntityClassPtr cls = core::EntityClass::create(7302);
  std::shared_ptr<Workbench> wb;

  // Order matters: the overlay and the workbench are in place before the answer is decoded, and
  // the level is displayed last, when its blocks exist. Checks here are EXPECTs because gtest's
  // ASSERT macros return from the function and cannot be used in a constructor.
  PlayerGraph() {
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    wb = Workbench::of(cls->graph);
    Workbench::push(wb);
    const auto file = gamecopy::answerHolding(MOBRA_BUILD_DIR, "\"id\": 7302,");
    std::string error;
    const auto doc = platform::dynamic::Json::parse(gamecopy::readFile(file), &error);
    EXPECT_TRUE(doc) << file << ": " << error;
    if (doc) {
      // An empty optional is the good outcome; otherwise it holds a value that the failed check
      // prints.
      EXPECT_EQ(cls->addBehaviorsFromJSON(*doc), std::nullopt);
    }
    wb->onDisplay();
  }

  const std::shared_ptr<model::BehaviorComponent>& component() const { return cls->behaviorComponent; }
  model::BehaviorHistory& history() const { return *component()->history; }
  std::string body() const { return platform::dynamic::Json::stringify(component()->document()); }
  // Every port's links in list order, block by block in set order, and the trigger order.
  std::string portLists() const {
    // The saved document has one list of links for the whole graph, so the order within a port and
    // the order of the triggers need a text of their own to be compared.
    std::string text;
    for (const auto& node : component()->nodes)
      for (const auto* side : {&node->inputs, &node->outputs})
        for (const auto& port : *side) {
          text += port->get_id() + ":";
          for (const auto& link : port->links) text += link->data().toText();
          text += "\n";
        }
    text += "triggers:";
    for (const auto& node : cls->triggers) text += node->get_id() + " ";
    return text;
  }
  // Searches by id and gives null when there is no such block, which tests use to show that a
  // block is gone.
  logic::NodePtr block(const std::string& id) const {
    for (const auto& node : component()->nodes)
      if (node->get_id() == id) return node;
    return nullptr;
  }
  // Takes port ids and not block ids: a block's id followed by "o" or "i" and the port's index.
  // Null when the two ports are not joined.
  logic::LinkPtr linkBetween(const std::string& outputId, const std::string& inputId) const {
    for (const auto& link : component()->links)
      if (link->output->get_id() == outputId && link->input->get_id() == inputId) return link;
    return nullptr;
  }
};

// Where two long texts part, with a little of each around it; empty when they are equal.
std::string partingOf(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // Starts up to 60 characters before the difference: texts that part at 100 are shown from 40,
  // texts that part at 30 from 0. The start cannot pass the end of the shorter text, so substr()
  // does not throw.
  const std::size_t from = at > 60 ? at - 60 : 0;
  return "at " + std::to_string(at) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

// Records of a few edits whose replay touches nothing (a link edit without its link).
Dynamic idleRecord(int n) {
  // There is no link in the list, so a replay finds nothing to do and answers with an error text,
  // while the step itself still counts. The field "n" is a mark by which the test tells records
  // apart.
  auto record = editRecord(BehaviorStateCommand::addLinks, Dynamic(), Dynamic::list());
  record.setField("n", n);
  return record;
}

TEST(BehaviorHistoryTest, KeepsThirtyTwoRecordsNewestFirstAndDropsWhatWasUndoneOnARecording) {
  PlayerGraph g;
  auto& h = g.history();
  int changes = 0;
  h.addEventListener(platform::events::Event::CHANGE, platform::events::Listener([&changes](platform::events::Event&) { ++changes; }));

  EXPECT_FALSE(h.canUndo());
  EXPECT_FALSE(h.canRedo());
  EXPECT_EQ(h.undo(), "No Undo Available");
  EXPECT_EQ(h.redo(), "No Redo available");
  // Refused steps send no "change".
  EXPECT_EQ(changes, 0);

  for (int n = 1; n <= 33; ++n) h.addUpdate(idleRecord(n));
  EXPECT_EQ(changes, 33);
  ASSERT_EQ(h.history.size(), model::BehaviorHistory::MAX_HISTORY);
  // The newest record stands at the front. Of recordings 1 to 33 the limit of 32 keeps 33 down to
  // 2.
  EXPECT_EQ(h.history.front().field("n").toInt(), 33);
  EXPECT_EQ(h.history.back().field("n").toInt(), 2);  // the first recording is gone
  // histIdx is the number of undone records, counted from the front; 0 means that nothing is
  // undone.
  EXPECT_EQ(h.histIdx, 0u);
  // get_updates() gives the same records the other way round, oldest first.
  EXPECT_EQ(h.get_updates().front().field("n").toInt(), 2);
  EXPECT_EQ(h.get_position(), 32u);

  // Undone records go before the new one, so nothing is trimmed from the end.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h.undo(), "Undo error");
  EXPECT_EQ(h.histIdx, 3u);
  EXPECT_TRUE(h.canRedo());
  // The position is the number of records less the undone ones: 32 - 3 = 29. The three steps
  // counted although each reported an error.
  EXPECT_EQ(h.get_position(), 29u);
  h.addUpdate(idleRecord(34));
  // The three undone records go and one comes: 32 - 3 + 1 = 30, below the limit, so record 2 keeps
  // its place at the back.
  EXPECT_EQ(h.history.size(), 30u);
  EXPECT_EQ(h.histIdx, 0u);
  EXPECT_EQ(h.history.back().field("n").toInt(), 2);
  EXPECT_EQ(h.redo(), "No Redo available");

  // Undo all: the last step is refused without "change".
  while (h.canUndo()) h.undo();
  // Taken after the loop, so that what is compared is the refused step alone.
  const int before = changes;
  EXPECT_EQ(h.undo(), "No Undo Available");
  EXPECT_EQ(changes, before);
  EXPECT_EQ(h.histIdx, 30u);
  h.addUpdate(Dynamic("junk"));  // no record: refused
  EXPECT_EQ(h.history.size(), 30u);
}

TEST(BehaviorHistoryTest, ChangeIsToldBeforeTheGraphIsTouched) {
  PlayerGraph g;
  auto& h = g.history();
  const auto link = g.linkBetween("5a3c0c1e00b1a101o0", "5a2q7h1k52x0u934o4");
  ASSERT_TRUE(link);
  // The link is already part of the sample graph; recording it as just added makes the undo take
  // it away and the redo put it back.
  const Dynamic record = editRecord(BehaviorStateCommand::addLinks, Dynamic(), Dynamic::list({link->data()}));
  h.addUpdate(record);
  std::vector<std::string> seen;
  h.addEventListener(platform::events::Event::CHANGE, platform::events::Listener([&](platform::events::Event&) {
    // Notes what a listener can see at the moment of the event: whether undo and redo are open,
    // and whether the link exists.
    seen.push_back(std::string(h.canUndo() ? "u" : "-") + (h.canRedo() ? "r" : "-") +
                   (g.linkBetween("5a3c0c1e00b1a101o0", "5a2q7h1k52x0u934o4") ? " linked" : " unlinked"));
  }));
  EXPECT_EQ(h.undo(), "Undo add link");
  EXPECT_EQ(h.redo(), "Redo add link");
  // During the undo the history has already moved on, with redo open and undo closed, but the link
  // is still there. During the redo it is the reverse, with the link not yet made again. A
  // listener that needs the changed graph cannot read it from inside this event.
  EXPECT_EQ(seen, (std::vector<std::string>{"-r linked", "u- unlinked"}));
  EXPECT_TRUE(g.linkBetween("5a3c0c1e00b1a101o0", "5a2q7h1k52x0u934o4"));
}

// One edit of each kind on the Player graph: after its undo the saved body, the ports' link lists and the
// trigger order are as before the edit, byte for byte; after its redo as after the edit.
TEST(BehaviorHistoryTest, EveryEditRoundTripsOnThePlayerGraph) {
  // An edit must leave one record in the history, either by adding it itself or by calling
  // workbench code that does.
  struct Case {
    const char* what;
    std::function<void(PlayerGraph&)> edit;
    const char* undoText;
    const char* redoText;
  };
  const std::vector<Case> cases = {
      {"a block placed",
       [](PlayerGraph& g) {
         auto node = logic::Node::create("logic.triggers.Once", g.cls, Dynamic());
         node->addToGraph(false);
         g.cls->addNode(node);
         g.cls->triggers.push_back(node);
         logic::GraphHooks::editor().draw(*node);
         node->moveTo(540, 0);
         g.cls->sortTriggers();
         // Recorded last, so that the block's data holds the place it was moved to.
         g.component()->addUpdate(editRecord(BehaviorStateCommand::addNodes, Dynamic::list({node->data()}), Dynamic()));
       },
       "Undo add behaviors", "Redo add behaviors"},
      {"a linked block deleted from its settings",
       [](PlayerGraph& g) {
         const Dynamic nodes = Dynamic::list(), links = Dynamic::list();
         // This form of cleanup() writes the records of what it removes, the block and its links,
         // into the two lists, which then become the undo record.
         g.block("5a3c0c1e00b1a102")->cleanup(nodes, links);  // Velocity, fed by two Numbers
         ASSERT_EQ(links.length(), 2u);
         g.component()->addUpdate(editRecord(BehaviorStateCommand::delNodes, nodes, links));
       },
       "Undo delete behaviors", "Redo delete behaviors"},
      {"settings changed",
       [](PlayerGraph& g) {
         const auto keyboard = g.block("5a3c0c1e00b1a101");
         // Must be taken before the setting changes, as it is the state the undo goes back to.
         const Dynamic before = keyboard->data();
         keyboard->properties().set(*keyboard, "keyCode", Dynamic(37));
         g.component()->addUpdate(editRecord(BehaviorStateCommand::updateNode, Dynamic::list({keyboard->data()}),
                                             Dynamic(), Dynamic::list({before})));
       },
       "Undo update Keyboard settings", "Redo update Keyboard settings"},
      {"a HUD block's settings and place changed",
       [](PlayerGraph& g) {
         const auto bar = std::dynamic_pointer_cast<logic::hud::UINode>(g.block("5a3c0c1e00b1a11e"));
         ASSERT_TRUE(bar);
         const Dynamic before = bar->data();
         bar->properties().set(*bar, "max", Dynamic(99));
         bar->comp_x = 500;
         // The drawn component stands left of the stored comp_x by the legacy shift, so both are
         // set to agree. A bar that is not drawn has no component to move.
         if (bar->comp) bar->comp->set_x(500 - logic::hud::UINode::legacyShiftX());
         g.component()->addUpdate(editRecord(BehaviorStateCommand::updateNode, Dynamic::list({bar->data()}),
                                             Dynamic(), Dynamic::list({before})));
       },
       "Undo update Bar settings", "Redo update Bar settings"},
      {"a trigger and its target dragged past other blocks",
       [](PlayerGraph& g) {
         // The Keyboard goes below every trigger; its Number below the other block it feeds.
         const Dynamic prev = Dynamic::list(), next = Dynamic::list();
         for (const auto& [id, x, y] : {std::tuple{"5a3c0c1e00b1a101", 0.0, 3000.0}, {"5a3c0c1e00b1a118", 180.0, 500.0}}) {
           const auto node = g.block(id);
           // The old place is read before moveTo() replaces it.
           prev.push(Dynamic::record({{"id", id}, {"x", node->evalPos.x}, {"y", node->evalPos.y}}));
           node->moveTo(x, y);
           next.push(Dynamic::record({{"id", id}, {"x", x}, {"y", y}}));
         }
         // What a drop does after the move.
         for (const auto& id : {"5a3c0c1e00b1a101", "5a3c0c1e00b1a118"})
           for (const auto& port : g.block(id)->inputs)
             for (const auto& link : port->links) link->output->sortLinks();
         g.cls->sortTriggers();
         // The record holds ids and places but no order, so a replay has to sort the links and
         // triggers again by itself to match the lists compared below.
         g.component()->addUpdate(editRecord(BehaviorStateCommand::moveNodes, next, Dynamic(), prev));
       },
       "Undo move behaviors", "Redo move behaviors"},
      {"two linked blocks bundled",
       [](PlayerGraph& g) {
         g.wb->selectedNodes = {g.block("5a3c0c1e00b1a118"), g.block("5a3c0c1e00b1a102")};
         // The menu action bundles the selected blocks and adds its own record; a second one from
         // here would break the check for one record below.
         g.wb->menuHandler(0);
       },
       "Undo bundle behaviors", "Redo bundle behaviors"},
      {"a link drawn",
       [](PlayerGraph& g) {
         // Connecting two ports adds no record by itself, so the edit is recorded by hand.
         const auto link = logic::Link::connect(g.block("5a3c0c1e00b1a103")->outputs[1], g.block("5a3c0c1e00b1a116")->inputs[0]);
         ASSERT_TRUE(link);
         g.component()->addUpdate(editRecord(BehaviorStateCommand::addLinks, Dynamic(), Dynamic::list({link->data()})));
       },
       "Undo add link", "Redo add link"},
      {"a link clicked away",
       [](PlayerGraph& g) { g.wb->deleteLink(g.linkBetween("5a3c0c1e00b1a118o0", "5a7z5d8v28r9k431x5")); },
       "Undo delete link", "Redo delete link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh graph for each case, so the history starts empty and no earlier edit shows in the
    // texts.
    PlayerGraph g;
    const std::string body0 = g.body(), ports0 = g.portLists();
    const auto blocks0 = g.component()->nodes.size();
    c.edit(g);
    // An ASSERT inside the edit's lambda leaves only the lambda, so the failure has to be looked
    // for here.
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(g.history().history.size(), 1u);
    const std::string body1 = g.body(), ports1 = g.portLists();
    // An edit that changed nothing would pass the round trip without showing anything.
    ASSERT_NE(body1, body0);

    EXPECT_EQ(g.component()->undo(), c.undoText);
    // Compared through partingOf(), so that a failure prints the place of the difference and not
    // two whole documents.
    EXPECT_EQ(partingOf(g.body(), body0), "");
    EXPECT_EQ(partingOf(g.portLists(), ports0), "");
    EXPECT_EQ(g.component()->nodes.size(), blocks0);
    EXPECT_EQ(g.component()->redo(), c.redoText);
    EXPECT_EQ(partingOf(g.body(), body1), "");
    EXPECT_EQ(partingOf(g.portLists(), ports1), "");
    // A bundle made again is found under its recorded id, its inside with it.
    for (const auto& node : g.component()->nodes)
      if (const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node)) {
        // The redo builds the bundle anew, so both lookups by id must lead to the new object and
        // its inner graph, not to one left from before the undo.
        EXPECT_EQ(logic::NodeGroup::byId(bundle->get_id()), bundle);
        EXPECT_EQ(logic::Graph::byGroupId(bundle->get_id(), g.cls), bundle->childGraph);
      }
    // Twice over: what the first replay rebuilt is what the second one takes back.
    g.component()->undo();
    EXPECT_EQ(partingOf(g.body(), body0), "");
    EXPECT_EQ(partingOf(g.portLists(), ports0), "");
    // Every block of the class is on its level, drawn, and every link on its level.
    for (const auto& node : g.component()->nodes) {
      // Equal texts do not show that a rebuilt block was also put on its level, so membership is
      // checked apart from them.
      ASSERT_TRUE(node->get_graph()) << node->toString();
      EXPECT_TRUE(node->get_graph()->nodes.contains(node)) << node->toString();
    }
    for (const auto& link : g.component()->links) {
      // A link has no level of its own to ask here; it is looked up on the level of the block it
      // leads into.
      const auto level = link->input->node->get_graph();
      ASSERT_TRUE(level);
      EXPECT_TRUE(level->linkTable.count(link->linkId)) << link->data().toText();
    }
  }
}

TEST(BehaviorHistoryTest, RecordsThatNoLongerFitTheGraphAreTracedAndPassedOver) {
  PlayerGraph g;
  auto& h = g.history();
  TraceCapture trace;
  const std::string body0 = g.body();

  // A link that an unrecorded edit removed already: undoing its addition changes nothing.
  const Dynamic gone = Dynamic::record({{"input_id", "5a3c0c1e00b1a116i0"}, {"output_id", "5a3c0c1e00b1a103o1"}});
  // Each addUpdate() in this test drops the record undone before it, so the next undo() meets the
  // record just added.
  h.addUpdate(editRecord(BehaviorStateCommand::addLinks, Dynamic(), Dynamic::list({gone})));
  // The step is taken and named as usual even though there was no link to remove.
  EXPECT_EQ(h.undo(), "Undo add link");
  EXPECT_EQ(partingOf(g.body(), body0), "");

  // Rebuilding a link that an unrecorded edit made again: one link, not two.
  const auto link = g.linkBetween("5a3c0c1e00b1a101o0", "5a2q7h1k52x0u934o4");
  h.addUpdate(editRecord(BehaviorStateCommand::delLinks, Dynamic(), Dynamic::list({link->data()})));
  // Undoing a deletion makes the link again. As it already exists, the second one is refused with
  // a warning, and the input port keeps its single link.
  EXPECT_EQ(h.undo(), "Undo delete link");
  EXPECT_TRUE(trace.contains("WARN Cowardly refusing to duplicate link!"));
  EXPECT_EQ(g.block("5a3c0c1e00b1a118")->inputs[1]->links.size(), 1u);
  EXPECT_EQ(partingOf(g.body(), body0), "");

  // A link to a port that is not there.
  h.addUpdate(editRecord(BehaviorStateCommand::delLinks, Dynamic(),
                         Dynamic::list({Dynamic::record({{"input_id", "nowhere i0"}, {"output_id", "5a3c0c1e00b1a101o0"}})})));
  // The text names the kind of step and not its success; that the ports were missing shows only in
  // the trace.
  EXPECT_EQ(h.undo(), "Undo delete link");
  EXPECT_TRUE(trace.contains("error! cannot find ports to connect new link!"));

  // Deleted blocks whose records name no block class, an unknown one, or ports that are gone: the good
  // record comes back with the links it can have, the rest is traced, and the step is taken.
  const Dynamic once = Dynamic::record({{"behaviorType", "logic.triggers.Once"}, {"id", "back1"}, {"x", 900}, {"y", 0},
                                        {"group", ""}, {"name", "Once"}});
  const Dynamic records = Dynamic::list({Dynamic::record({{"id", "x1"}, {"name", "nameless"}}),
                                         Dynamic::record({{"behaviorType", "logic.NoSuchBlock"}, {"id", "x2"}}), once});
  // The first link leads to an input the graph has, the second to a port of x2, a block that
  // cannot be rebuilt. So back1 ends with one of its two links.
  const Dynamic links = Dynamic::list({Dynamic::record({{"input_id", "5a2q7h1k52x0u934o4"}, {"output_id", "back1o0"}}),
                                       Dynamic::record({{"input_id", "x2i0"}, {"output_id", "back1o0"}})});
  h.addUpdate(editRecord(BehaviorStateCommand::delNodes, records, links));
  EXPECT_EQ(h.undo(), "Undo delete behaviors");
  EXPECT_TRUE(trace.contains("ERROR: block record names no block class, not rebuilt:"));
  EXPECT_TRUE(trace.contains("ERROR: no block class logic.NoSuchBlock"));
  EXPECT_TRUE(trace.contains("[ERROR] failed to create link, clean up"));
  const auto back = g.block("back1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->outputs[0]->links.size(), 1u);
  // A rebuilt trigger has to be in the class's trigger list as well as among its blocks.
  EXPECT_NE(std::find(g.cls->triggers.begin(), g.cls->triggers.end(), back), g.cls->triggers.end());
  EXPECT_TRUE(h.canRedo());
  // The redo works from the same record, two of whose blocks were never rebuilt; it must pass over
  // them and still delete back1.
  EXPECT_EQ(h.redo(), "Redo delete behaviors");
  EXPECT_FALSE(g.block("back1"));

  // A record without a command or with an unknown one does nothing.
  h.addUpdate(Dynamic::record({{"nodes", Dynamic::list()}}));
  EXPECT_EQ(h.undo(), "Undo error");
  h.addUpdate(Dynamic::record({{"command", 42}}));
  EXPECT_EQ(h.undo(), "Undo error");
  EXPECT_TRUE(trace.contains("ERROR: unknown edit command 42"));
}

TEST(BehaviorHistoryTest, AGateTakesBackItsOperationByName) {
  PlayerGraph g;
  auto gate = logic::Node::create("logic.logic.Gate", g.cls, Dynamic());
  gate->addToGraph(false);
  g.cls->addNode(gate);
  const Dynamic before = gate->data();
  ASSERT_EQ(before.field("gateType").toText(), "AND");
  // Reads the given fields into the block, so the gate changes its operation without the settings
  // dialog.
  gate->serializable(Dynamic::record({{"gateType", "XOR"}}), {});
  g.component()->addUpdate(
      editRecord(BehaviorStateCommand::updateNode, Dynamic::list({gate->data()}), Dynamic(), Dynamic::list({before})));
  // The text uses the block's title, "Logic Gate", and not its class name. The undo replays
  // "prev", here AND, and the redo replays "nodes", here XOR.
  EXPECT_EQ(g.component()->undo(), "Undo update Logic Gate settings");
  EXPECT_EQ(gate->data().field("gateType").toText(), "AND");
  EXPECT_EQ(g.component()->redo(), "Redo update Logic Gate settings");
  EXPECT_EQ(gate->data().field("gateType").toText(), "XOR");
}

// Deleting a bundle's input and output blocks takes their bundle ports and the links at both sides of each;
// undoing it makes the ports again and joins the outer links to them (through "ngiId" and "ngoId").
TEST(BehaviorHistoryTest, BundlePortBlocksComeBackWithTheirPortsAndLinks) {
  // A small graph of its own instead of the Player's, but with the same order: overlay, workbench,
  // then decoding.
  RunState::overlay = std::make_shared<platform::display::Sprite>();
  const auto cls = core::EntityClass::create(9);
  Workbench::push(Workbench::of(cls->graph));
  // The chain runs from k1 into the bundle b1, inside it from n1 through v1 to o1, and out again
  // to w1. "portId" ties an inner block to the bundle's outer port: n1 to b1i0 and o1 to b1o0.
  const char* text = R"({"data":{"behavior":{"v":"2","nodes":[
    {"behaviorType":"logic.triggers.Keyboard","id":"k1","x":0,"y":0,"group":"","inputCount":0,"outputCount":2},
    {"behaviorType":"logic.NodeGroup","id":"b1","name":"Pack","x":180,"y":0,"group":"","inputCount":1,"outputCount":1},
    {"behaviorType":"logic.NodeGroupInput","id":"n1","x":0,"y":0,"group":"b1","inputCount":0,"outputCount":1,
     "portId":"b1i0","tag":"go","dataType":2},
    {"behaviorType":"logic.logic.Value","id":"v1","x":180,"y":0,"group":"b1","inputCount":3,"outputCount":1},
    {"behaviorType":"logic.NodeGroupOutput","id":"o1","x":360,"y":0,"group":"b1","inputCount":1,"outputCount":0,
     "portId":"b1o0","tag":"done","dataType":2},
    {"behaviorType":"logic.logic.Value","id":"w1","x":360,"y":0,"group":"","inputCount":3,"outputCount":1}],
    "links":[{"input_id":"b1i0","output_id":"k1o0"},{"input_id":"v1i0","output_id":"n1o0"},
             {"input_id":"o1i0","output_id":"v1o0"},{"input_id":"w1i0","output_id":"b1o0"}]}}})";
  const auto doc = platform::dynamic::Json::parse(text);
  ASSERT_TRUE(doc);
  ASSERT_EQ(cls->addBehaviorsFromJSON(*doc), std::nullopt);
  const auto& component = cls->behaviorComponent;
  const auto body = [&] { return platform::dynamic::Json::stringify(component->document()); };
  const std::string before = body();
  ASSERT_EQ(component->links.size(), 4u);

  const Dynamic nodes = Dynamic::list(), links = Dynamic::list();
  // cleanup() takes blocks out of the set being walked, so the loop goes over a snapshot.
  for (const auto& node : component->nodes.snapshot())
    if (node->get_id() == "n1" || node->get_id() == "o1") node->cleanup(nodes, links);
  // Two links for each deleted block: k1 to the bundle and n1 to v1 for the input, v1 to o1 and
  // the bundle to w1 for the output.
  ASSERT_EQ(links.length(), 4u);
  component->addUpdate(editRecord(BehaviorStateCommand::delNodes, nodes, links));
  const std::string after = body();
  // The bundle itself was not deleted. The same object is kept through the undo and the redo, and
  // its ports are looked at again each time.
  const auto bundle = logic::NodeGroup::byId(std::string("b1"));
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->inputs.empty());
  EXPECT_TRUE(bundle->outputs.empty());
  EXPECT_TRUE(component->links.empty());

  EXPECT_EQ(component->undo(), "Undo delete behaviors");
  EXPECT_EQ(partingOf(body(), before), "");
  ASSERT_EQ(bundle->inputs.size(), 1u);
  ASSERT_EQ(bundle->outputs.size(), 1u);
  const auto in = bundle->inputs[0], out = bundle->outputs[0];
  ASSERT_TRUE(in->get_nodeGroupInput());
  EXPECT_EQ(in->get_nodeGroupInput()->get_id(), "n1");
  // The port made again takes its name from the tag of its input block.
  EXPECT_EQ(in->name, std::optional<std::string>("go"));
  ASSERT_EQ(in->links.size(), 1u);
  EXPECT_EQ(in->links[0]->output->node->get_id(), "k1");
  ASSERT_TRUE(out->get_nodeGroupOutput());
  EXPECT_EQ(out->get_nodeGroupOutput()->get_id(), "o1");
  // Block and port point at each other, so the way back is checked too.
  EXPECT_EQ(out->get_nodeGroupOutput()->get_outputPort(), out);
  ASSERT_EQ(out->links.size(), 1u);
  EXPECT_EQ(out->links[0]->input->node->get_id(), "w1");
  EXPECT_EQ(component->redo(), "Redo delete behaviors");
  // The redo must remove the ports that the undo made, not just the two blocks.
  EXPECT_EQ(partingOf(body(), after), "");
  EXPECT_TRUE(bundle->inputs.empty());
  EXPECT_TRUE(bundle->outputs.empty());
}

}  // namespace behavior_history_test
