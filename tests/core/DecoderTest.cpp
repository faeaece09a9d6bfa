// Decoding behaviour documents into a class's blocks, links and bundles: stored graphs keep their ids, pastes
// and legacy documents are re-keyed, refused and broken records are traced and skipped.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Link.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/Port.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/Collision.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace decoder_test {

using logic::NodePtr;
using platform::Dynamic;
using platform::dynamic::Json;

Dynamic parse(const std::string& text) {
  auto parsed = Json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Dynamic());
}

// A current document: two recorders at the top level (A feeds B and the bundle), and a bundle whose input
// block feeds a recorder inside it.
const char* const kGraph = R"({"v":"2","nodes":[
  {"id":"AAAAAAAAAAAAAAA1","behaviorType":"test.Recorder","x":10,"y":20,"group":"","inputCount":2,"outputCount":1},
  {"id":"AAAAAAAAAAAAAAA2","behaviorType":"test.Recorder","x":200,"y":20,"group":null,"inputCount":2,"outputCount":1},
  {"id":"BBBBBBBBBBBBBBB1","behaviorType":"logic.NodeGroup","name":"Mover","x":200,"y":120,"group":"0",
   "inputCount":1,"outputCount":0,"isMenuItem":true},
  {"id":"CCCCCCCCCCCCCCC1","behaviorType":"logic.NodeGroupInput","x":0,"y":0,"group":"BBBBBBBBBBBBBBB1",
   "inputCount":0,"outputCount":1,"portId":"BBBBBBBBBBBBBBB1i0","tag":"go","dataType":2},
  {"id":"CCCCCCCCCCCCCCC2","behaviorType":"test.Recorder","x":100,"y":0,"group":"BBBBBBBBBBBBBBB1",
   "inputCount":2,"outputCount":1}],
 "links":[{"input_id":"AAAAAAAAAAAAAAA2i1","output_id":"AAAAAAAAAAAAAAA1o0"},
          {"input_id":"BBBBBBBBBBBBBBB1i0","output_id":"AAAAAAAAAAAAAAA1o0"},
          {"input_id":"CCCCCCCCCCCCCCC2i0","output_id":"CCCCCCCCCCCCCCC1o0"}]})";

class DecoderTest : public ::testing::Test {
 protected:
  static Dynamic stored(const std::string& graph, int id = 7, int version = 3) {
    return parse(R"({"id":)" + std::to_string(id) + R"(,"version":)" + std::to_string(version) +
                 R"(,"data":{"behavior":)" + graph + "}}");
  }
  static Dynamic wrapped(const std::string& graph) { return parse(R"({"data":{"behavior":)" + graph + "}}"); }

  std::vector<NodePtr> blocks() const {
    if (!cls->behaviorComponent) return {};
    return cls->behaviorComponent->nodes.snapshot();
  }
  std::set<std::string> blockIds() const {
    std::set<std::string> ids;
    for (const auto& node : blocks()) ids.insert(node->get_id());
    return ids;
  }
  // Every live link as "output port id>input port id".
  std::set<std::string> linkIds() const {
    std::set<std::string> out;
    if (cls->behaviorComponent)
      for (const auto& link : cls->behaviorComponent->links)
        out.insert(link->output->get_id() + ">" + link->input->get_id());
    return out;
  }
  NodePtr byType(const std::string& type, std::size_t nth = 0) const {
    for (const auto& node : blocks())
      if (node->behaviorType == type && nth-- == 0) return node;
    return nullptr;
  }
  std::size_t traced(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
    return n;
  }

  platform::system::TraceCapture trace;
  logic::EntityClassPtr cls = core::EntityClass::create(4);
};

TEST_F(DecoderTest, StoredDocumentKeepsEveryIdAndLinkAndWiresTheBundle) {
  EXPECT_EQ(cls->addBehaviorsFromJSON(stored(kGraph)), std::nullopt);
  const auto& component = cls->behaviorComponent;
  ASSERT_TRUE(component);
  EXPECT_EQ(component->id, 7);
  EXPECT_EQ(component->version, 3);
  EXPECT_EQ(blockIds(), (std::set<std::string>{"AAAAAAAAAAAAAAA1", "AAAAAAAAAAAAAAA2", "BBBBBBBBBBBBBBB1",
                                               "CCCCCCCCCCCCCCC1", "CCCCCCCCCCCCCCC2"}));
  EXPECT_EQ(linkIds(), (std::set<std::string>{"AAAAAAAAAAAAAAA1o0>AAAAAAAAAAAAAAA2i1",
                                              "AAAAAAAAAAAAAAA1o0>BBBBBBBBBBBBBBB1i0",
                                              "CCCCCCCCCCCCCCC1o0>CCCCCCCCCCCCCCC2i0"}));

  // The bundle's port is served by its input block, which sits inside it; the rest are on the class's level.
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(byType("logic.NodeGroup"));
  const auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(byType("logic.NodeGroupInput"));
  ASSERT_TRUE(bundle && input);
  EXPECT_EQ(logic::NodeGroup::byId(bundle->get_id()), bundle);
  EXPECT_EQ(bundle->inputs.at(0)->get_nodeGroupInput(), input);
  EXPECT_EQ(bundle->inputs.at(0)->name, "go");
  EXPECT_EQ(input->get_graph(), bundle->childGraph);
  EXPECT_EQ(byType("test.Recorder", 2)->get_graph(), bundle->childGraph);
  EXPECT_EQ(byType("test.Recorder")->get_graph(), cls->graph);
  // A stored bundle offered in the library goes there; a stored decode is no edit.
  EXPECT_TRUE(logic::NodeGroupLibrary::contains(bundle->get_id()));
  EXPECT_TRUE(component->history->get_updates().empty());

  // Written back, the document names the same blocks and links.
  const Dynamic saved = component->document().field("behavior");
  std::set<std::string> savedLinks;
  for (std::size_t i = 0; i < saved.field("links").length(); ++i)
    savedLinks.insert(saved.field("links").at(i).field("output_id").asText() + ">" +
                      saved.field("links").at(i).field("input_id").asText());
  EXPECT_EQ(savedLinks, linkIds());
  EXPECT_EQ(saved.field("nodes").length(), 5u);
}

TEST_F(DecoderTest, PastedTwiceGivesTwoIndependentCopiesAndDropsAForeignLink) {
  std::string graph = kGraph;
  // A link from a block of the document to one that is not in it.
  graph.insert(graph.rfind(']'), R"(,{"input_id":"FFFFFFFFFFFFFFFFi0","output_id":"AAAAAAAAAAAAAAA1o0"})");
  for (int paste = 0; paste < 2; ++paste) EXPECT_EQ(cls->addBehaviorsFromJSON(wrapped(graph), true), std::nullopt);

  EXPECT_EQ(traced("ERROR: missing cache entry for input id:FFFFFFFFFFFFFFFFi0 -> null"), 2u);
  const auto ids = blockIds();
  ASSERT_EQ(ids.size(), 10u);
  for (const auto& id : ids) EXPECT_EQ(id.find("AAAAAAAAAAAAAA"), std::string::npos) << id;
  EXPECT_EQ(cls->behaviorComponent->id, 0);  // a paste leaves the stored record alone

  // Each copy's links join blocks of that copy, and each copy's input block serves its own bundle.
  ASSERT_EQ(cls->behaviorComponent->links.size(), 6u);
  for (const auto& link : cls->behaviorComponent->links) {
    const auto from = link->output->node->get_id(), to = link->input->node->get_id();
    const auto& history = cls->behaviorComponent->history->get_updates();
    ASSERT_EQ(history.size(), 2u);
    std::size_t sameCopy = 0;
    for (const auto& edit : history) {
      std::set<std::string> copy;
      for (std::size_t i = 0; i < edit.field("nodes").length(); ++i) copy.insert(edit.field("nodes").at(i).field("id").asText());
      sameCopy += copy.count(from) && copy.count(to);
    }
    EXPECT_EQ(sameCopy, 1u) << from << ">" << to;
  }
  for (std::size_t copy = 0; copy < 2; ++copy) {
    const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(byType("logic.NodeGroup", copy));
    const auto input = std::dynamic_pointer_cast<logic::NodeGroupInput>(byType("logic.NodeGroupInput", copy));
    ASSERT_TRUE(bundle && input);
    EXPECT_EQ(input->get_group(), bundle->get_id());
    EXPECT_EQ(bundle->inputs.at(0)->get_nodeGroupInput(), input);
    // Never a library entry, whatever the copied record said.
    EXPECT_FALSE(bundle->isMenuItem);
    EXPECT_FALSE(logic::NodeGroupLibrary::contains(bundle->get_id()));
  }

  // One "addNodes" edit per paste, with the new blocks and the links made.
  for (const auto& edit : cls->behaviorComponent->history->get_updates()) {
    EXPECT_EQ(edit.field("command").asInt(-1), 0);
    EXPECT_EQ(edit.field("nodes").length(), 5u);
    EXPECT_EQ(edit.field("links").length(), 3u);
    EXPECT_TRUE(edit.field("props").isNull() && edit.hasField("prev"));
  }
}

TEST_F(DecoderTest, PasteIntoAnOpenBundleNestsThePastedBundleWithItsContentsKept) {
  cls->addBehaviorsFromJSON(stored(R"({"v":"2","nodes":[{"id":"OOOOOOOOOOOOOOO1","behaviorType":"logic.NodeGroup",)"
                                   R"("name":"Outer","group":"","inputCount":0,"outputCount":0}],"links":[]})"));
  const auto outer = std::dynamic_pointer_cast<logic::NodeGroup>(byType("logic.NodeGroup"));
  ASSERT_TRUE(outer);
  ui::Workbench::push(ui::Workbench::of(outer->childGraph));
  cls->addBehaviorsFromJSON(wrapped(kGraph), true);

  const auto pasted = std::dynamic_pointer_cast<logic::NodeGroup>(byType("logic.NodeGroup", 1));
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->get_group(), outer->get_id());
  EXPECT_EQ(pasted->get_graph(), outer->childGraph);
  for (const char* type : {"logic.NodeGroupInput", "test.Recorder"}) {
    const auto inner = byType(type, *type == 't' ? 2 : 0);
    ASSERT_TRUE(inner) << type;
    EXPECT_EQ(inner->get_group(), pasted->get_id()) << type;
    EXPECT_FALSE(inner->get_cleaned()) << type;
  }
  EXPECT_EQ(byType("test.Recorder", 0)->get_group(), outer->get_id());
  EXPECT_EQ(pasted->inputs.at(0)->get_nodeGroupInput(), byType("logic.NodeGroupInput"));
}

TEST_F(DecoderTest, UiClassRefusesGameLayerBlocksAndTheirLinks) {
  cls->uiGlobalLayer = true;
  const char* graph = R"({"v":"2","nodes":[
    {"id":"AAAAAAAAAAAAAAA1","behaviorType":"test.Recorder","x":0,"y":0,"inputCount":2,"outputCount":1},
    {"id":"MMMMMMMMMMMMMMM1","behaviorType":"logic.components::Motor","x":0,"y":0,"inputCount":3,"outputCount":3},
    {"id":"AAAAAAAAAAAAAAA2","behaviorType":"test.Recorder","x":0,"y":0,"inputCount":2,"outputCount":1}],
   "links":[{"input_id":"MMMMMMMMMMMMMMM1i0","output_id":"AAAAAAAAAAAAAAA1o0"},
            {"input_id":"AAAAAAAAAAAAAAA2i0","output_id":"AAAAAAAAAAAAAAA1o0"}]})";
  cls->addBehaviorsFromJSON(stored(graph));
  EXPECT_TRUE(trace.contains("ERROR - cannot add node to UI object:logic.components.Motor"));
  EXPECT_TRUE(trace.contains("ERROR: missing cache entry for input id:MMMMMMMMMMMMMMM1i0"));
  EXPECT_EQ(blockIds(), (std::set<std::string>{"AAAAAAAAAAAAAAA1", "AAAAAAAAAAAAAAA2"}));
  EXPECT_EQ(linkIds(), (std::set<std::string>{"AAAAAAAAAAAAAAA1o0>AAAAAAAAAAAAAAA2i0"}));
}

// Each document holds two good recorders linked A → B around one bad record: the bad record is traced and
// skipped, and nothing else is lost.
TEST_F(DecoderTest, BadRecordsAreTracedAndSkipped) {
  struct Case {
    const char* what;
    const char* v;        // schema version member, or "" for a legacy document
    const char* bad;      // the record between A and B
    const char* traceLine;
    std::size_t blocks;   // blocks left, the bad one included when it is still made
  };
  const Case cases[] = {
      {"no behaviorType", R"("v":"2",)", R"({"id":"XXXXXXXXXXXXXXX1","x":0,"y":0})",
       "ERROR: null behavior type found", 2},
      {"not a record", R"("v":"2",)", "17", "ERROR: null behavior type found", 2},
      {"unknown type", R"("v":"2",)", R"({"id":"XXXXXXXXXXXXXXX1","behaviorType":"test.triggers::Missing"})",
       "ERROR: no block class test.triggers.Missing", 2},
      {"legacy port list shorter than its count", "",
       R"({"id":9,"behaviorType":"test.Recorder","inputCount":3,"outputCount":1,"inputs":[{"id":90}],"outputs":[{"id":91}]})",
       "has no stored id for inputs 1", 3},
      {"count beyond the ports built", R"("v":"2",)",
       R"({"id":"XXXXXXXXXXXXXXX1","behaviorType":"test.Recorder","inputCount":5000,"outputCount":"1"})",
       "counts 5000 inputs but has 2", 3},
      {"bundle port block without its bundle", R"("v":"2",)",
       R"({"id":"XXXXXXXXXXXXXXX1","behaviorType":"logic.NodeGroupOutput","group":"NOPE","inputCount":1,"outputCount":0,"portId":"NOPEo0"})",
       "ERROR: no bundle NOPE for ", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cls = core::EntityClass::create(4);
    trace.clear();
    const bool legacy = *c.v == '\0';
    const std::string a = legacy ? "1" : R"("AAAAAAAAAAAAAAA1")";
    const std::string b = legacy ? "2" : R"("AAAAAAAAAAAAAAA2")";
    // Legacy ports carry stored ids, unique in the document.
    const std::string portsA = legacy ? R"(,"inputs":[{"id":10},{"id":11}],"outputs":[{"id":12}])" : "";
    const std::string portsB = legacy ? R"(,"inputs":[{"id":20},{"id":21}],"outputs":[{"id":22}])" : "";
    const std::string aOut = legacy ? "12" : R"("AAAAAAAAAAAAAAA1o0")";
    const std::string bIn = legacy ? "21" : R"("AAAAAAAAAAAAAAA2i1")";
    const std::string graph = std::string("{") + c.v + R"("nodes":[)" +
                              R"({"id":)" + a + R"(,"behaviorType":"test.Recorder","inputCount":2,"outputCount":1)" + portsA + "}," +
                              c.bad + "," +
                              R"({"id":)" + b + R"(,"behaviorType":"test.Recorder","inputCount":2,"outputCount":1)" + portsB + "}]," +
                              R"("links":[{"input_id":)" + bIn + R"(,"output_id":)" + aOut + "}]}";
    cls->addBehaviorsFromJSON(stored(graph));
    EXPECT_EQ(traced(c.traceLine), 1u) << graph;
    EXPECT_EQ(blocks().size(), c.blocks);
    ASSERT_EQ(cls->behaviorComponent->links.size(), 1u);
    const auto& link = *cls->behaviorComponent->links.begin();
    EXPECT_EQ(link->output->node, byType("test.Recorder", 0).get());
    EXPECT_EQ(link->input->node, byType("test.Recorder", blocks().size() == 3 ? 2 : 1).get());
    EXPECT_EQ(link->input->index, 1);
  }
}

TEST_F(DecoderTest, BuiltInLibraryBundlesDecodeAroundTheBlocksNotBuiltYet) {
  logic::NodeGroupLibrary::cleanup();  // the built-ins, without asking the server
  // Which inner blocks decode depends on the block classes built so far: the expectations follow the registry.
  const auto path = [](std::string type) {
    for (auto at = type.find("::"); at != std::string::npos; at = type.find("::")) type.replace(at, 2, ".");
    if (type.starts_with("logic.ui.")) type.replace(0, 8, "logic.hud");  // the HUD blocks' old package
    return type;
  };
  const auto built = [&](const Dynamic& node) {
    return logic::NodeRegistry::instance().has(path(node.field("behaviorType").toText()));
  };
  for (const auto& [id, name] : {std::pair{"-1", "Run & Jump"}, {"-2", "Dangerous"}, {"-3", "Ship Controls"}}) {
    SCOPED_TRACE(name);
    cls = core::EntityClass::create(4);
    trace.clear();
    const auto text = logic::NodeGroupLibrary::jsonData(id);
    ASSERT_TRUE(text);
    const Dynamic graph = parse(*text).field("behavior");
    const Dynamic nodes = graph.field("nodes");
    std::size_t unknown = 0;
    std::set<std::string> builtIds;
    for (std::size_t i = 1; i < nodes.length(); ++i) {  // the first is the bundle itself
      if (built(nodes.at(i))) builtIds.insert(nodes.at(i).field("id").toText());
      else ++unknown;
    }
    std::size_t linkable = 0;
    // A port id is the block id and "i0"/"o1"…, or, in the legacy form, a number the block lists.
    std::map<std::string, std::string> legacyOwners;
    for (std::size_t i = 0; i < nodes.length(); ++i)
      for (const char* side : {"inputs", "outputs"})
        for (std::size_t k = 0; k < nodes.at(i).field(side).length(); ++k)
          legacyOwners[nodes.at(i).field(side).at(k).field("id").toText()] = nodes.at(i).field("id").toText();
    const auto owner = [&](const std::string& portId) {
      const auto legacy = legacyOwners.find(portId);
      return legacy != legacyOwners.end() ? legacy->second : portId.substr(0, portId.size() - 2);
    };
    for (std::size_t i = 0; i < graph.field("links").length(); ++i) {
      const auto link = graph.field("links").at(i);
      linkable += builtIds.contains(owner(link.field("input_id").toText())) &&
                  builtIds.contains(owner(link.field("output_id").toText()));
    }
    cls->addBehaviorsFromJSON(Dynamic::record({{"data", Dynamic::record({{"behavior", graph}})}}), true);

    EXPECT_EQ(traced("ERROR: no block class "), unknown);
    ASSERT_EQ(blocks().size(), 1 + builtIds.size());
    const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(byType("logic.NodeGroup"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name, name);
    EXPECT_NE(bundle->get_id(), nodes.at(0).field("id").toText());
    EXPECT_TRUE(logic::NodeGroup::emptyGroupId(bundle->get_group()));
    EXPECT_FALSE(logic::NodeGroupLibrary::contains(bundle->get_id()));
    // A link is made only between two built blocks.
    EXPECT_EQ(cls->behaviorComponent->links.size(), linkable);
    EXPECT_EQ(traced("ERROR: missing cache entry for "), graph.field("links").length() - linkable);
    std::size_t triggers = 0;
    for (const auto& node : blocks()) triggers += node->isTrigger;
    EXPECT_EQ(cls->triggers.size(), triggers);
    for (const auto& trigger : cls->triggers) {
      EXPECT_EQ(trigger->get_group(), bundle->get_id());
      EXPECT_EQ(trigger->get_graph(), bundle->childGraph);
    }
    // The bundles' Collision triggers listen to every group; sorting other triggers alone leaves no group.
    const bool collision = byType("logic.triggers.Collision") != nullptr;
    EXPECT_EQ(cls->collisionFilter, collision || triggers == 0 ? 15 : 0);
    ASSERT_EQ(cls->behaviorComponent->history->get_updates().size(), 1u);
  }
  // The legacy HUD package is renamed before the lookup.
  EXPECT_FALSE(trace.contains("logic.ui"));
}

TEST_F(DecoderTest, EmptyAndUnreadableDocuments) {
  cls->addBehaviorsFromJSON(stored(kGraph));
  ASSERT_TRUE(cls->behaviorComponent);
  // An empty pasted graph changes nothing; an empty stored graph drops the component.
  cls->addBehaviorsFromJSON(wrapped(R"({"v":"2","nodes":[],"links":[]})"), true);
  EXPECT_TRUE(cls->behaviorComponent);
  cls->addBehaviorsFromJSON(stored(R"({"v":"2","nodes":[],"links":[]})"));
  EXPECT_FALSE(cls->behaviorComponent);
  EXPECT_TRUE(trace.contains("wipe BehaviorComponent..."));

  // A bare document is read through the fallback; anything else is refused whole.
  EXPECT_EQ(cls->addBehaviorsFromJSON(parse(std::string(R"({"behavior":)") + kGraph + "}")), std::nullopt);
  EXPECT_TRUE(trace.contains("Found legacy JSON, fixing..."));
  EXPECT_EQ(blocks().size(), 5u);
  for (const char* junk : {R"({"data":{}})", "[]", R"({"behavior":{"links":[]}})", R"({"data":{"behavior":7}})"}) {
    EXPECT_TRUE(cls->addBehaviorsFromJSON(parse(junk))) << junk;
    EXPECT_EQ(blocks().size(), 5u);
  }
}

}  // namespace decoder_test
