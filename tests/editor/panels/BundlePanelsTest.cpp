// The bundle, bundle input and bundle output panels on a real bundle placed as the palette places it, its
// ports served by blocks placed inside it and linked on both sides of its edge.
#include <string>

#include "editor/panels/BundleProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/text/TextField.hpp"

namespace bundle_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using com::corvix::components::PushButton;
using logic::NodeGroup;
using logic::NodeGroupInput;
using logic::NodeGroupOutput;
using platform::Dynamic;

// Builds a bundle whose ports are really linked, then edits it and its two port blocks through
// their panels. SetUp leaves a chain running from a block outside, through the bundle's input, a
// block inside and the bundle's output, to a second block outside. The level in focus decides
// where place() puts a block, so the inner level is pushed for the inside blocks and popped at the
// end. Tests therefore start on the outer level and call enter() before opening a port block. The
// checks separate what a panel writes at once from what waits for the commit.
class BundlePanels : public panel_fixture::PanelTest {
 protected:
  // A bundle with one input and one output, each passed through a Number inside; outside, a Number feeds the
  // bundle and another takes what it gives.
  void SetUp() override {
    PanelTest::SetUp();
    group = std::dynamic_pointer_cast<NodeGroup>(place("logic.NodeGroup"));
    // The inner level is found through childGraph, so setup stops here if the bundle came without
    // one.
    ASSERT_TRUE(group && group->childGraph);
    feed = place("logic.logic.Value", 200);
    sink = place("logic.logic.Value", 400);
    // The two outside blocks are placed by now; from the push on, place() works on the inner
    // level.
    inner = ui::Workbench::of(group->childGraph);
    {
      platform::system::TraceCapture quiet;
      ui::Workbench::push(inner);
    }
    in = std::dynamic_pointer_cast<NodeGroupInput>(place("logic.NodeGroupInput"));
    out = std::dynamic_pointer_cast<NodeGroupOutput>(place("logic.NodeGroupOutput", 400));
    inside = place("logic.logic.Value", 200);
    // Placing the two port blocks inside is what gives the bundle its ports, one each way. This is
    // checked before at(0) is used on them below.
    ASSERT_TRUE(in && out && group->inputs.size() == 1 && group->outputs.size() == 1);
    // The first two links join the inside block to the port blocks, the next two join the bundle
    // to the blocks outside. A change of kind can then be seen to break a link on either side of
    // the edge.
    ASSERT_TRUE(logic::Link::connect(in->outputs.at(0), inside->inputs.at(0)));
    ASSERT_TRUE(logic::Link::connect(inside->outputs.at(0), out->inputs.at(0)));
    ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), group->inputs.at(0)));
    ASSERT_TRUE(logic::Link::connect(group->outputs.at(0), sink->inputs.at(0)));
    platform::system::TraceCapture quiet;
    ui::Workbench::pop();
  }

  // A new block of the class, placed as the palette places it: on the level in focus, its face drawn.
  logic::NodePtr place(const std::string& path, double x = 0) {
    platform::system::TraceCapture quiet;
    auto node = logic::Node::create(path, cls, Dynamic());
    EXPECT_TRUE(node) << path;
    if (!node) return nullptr;
    // A bundle has its group set up before it joins the class and the graph; the cast is null for
    // other blocks, which skip the step.
    if (const auto bundle = std::dynamic_pointer_cast<NodeGroup>(node)) bundle->initGroup();
    node->evalPos = math::Vector2D(x, 0);
    node->behaviorType = path;
    cls->addNode(node);
    node->addToGraph(false);
    // The view is asked of the workbench of the node's own graph, so the lookup comes after
    // addToGraph() and works on either level.
    ui::Workbench::of(node->get_graph())->viewFor(node)->makeRenderable();
    return node;
  }
  void enter() {
    platform::system::TraceCapture quiet;
    ui::Workbench::push(inner);
  }
  // Keys typed over the field's whole text, through the field's own text input.
  static void typeKeys(const std::shared_ptr<InputText>& field, const std::string& keys) {
    // The field is drawn before its length is read, so that the selection spans its current text
    // and the keys replace it instead of being added to it.
    field->drawNow();
    const auto& tf = field->get_textField();
    tf->setSelection(0, tf->get_length());
    tf->dispatchEvent(std::make_shared<platform::events::TextEvent>(platform::events::TextEvent::TEXT_INPUT, true, true, keys));
  }
  std::string faceTitle(const logic::NodePtr& node) const { return wb->viewFor(node)->nameTF->get_text().value_or(""); }
  // The pin of the port on its block's face: its label and picture.
  ui::PortView& pin(const logic::PortPtr& port) const {
    // EXPECT does not leave the function, so a port without a pin still needs something to refer
    // to. The static outlives the call, which a local would not.
    static ui::PortView none;
    auto* shown = ui::Workbench::viewOfNode(*port->node)->pinOf(*port);
    EXPECT_TRUE(shown);
    return shown ? *shown : none;
  }

  std::shared_ptr<NodeGroup> group;
  std::shared_ptr<NodeGroupInput> in;
  std::shared_ptr<NodeGroupOutput> out;
  logic::NodePtr feed, sink, inside;
  std::shared_ptr<ui::Workbench> inner;
};

TEST_F(BundlePanels, EachBlockOpensItsRowsAndItsHelpKey) {
  struct Case {
    std::function<logic::NodePtr()> block;
    bool insideBundle;
    const char* help;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {[this] { return logic::NodePtr(group); }, false, "NewBundle",
       {"row: kind:caption field:- value:Label:", "row: kind:text field:groupName value:" + group->name,
        "row: kind:check field:showInMenu value:false", "row: kind:custom field:openBtn value:Open Bundle"}},
      {[this] { return logic::NodePtr(in); }, true, "NewInput",
       {"row: kind:caption field:- value:Label:", "row: kind:text field:tagText value:input",
        "row: kind:caption field:- value:Type:", "row: kind:choice field:type value:Number"}},
      {[this] { return logic::NodePtr(out); }, true, "NewOutput",
       {"row: kind:caption field:- value:Label:", "row: kind:text field:tagText value:output",
        "row: kind:caption field:- value:Type:", "row: kind:choice field:type value:Number"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help);
    // The port blocks live inside the bundle, so their level has to be in focus before their
    // pop-up opens.
    if (c.insideBundle) enter();
    open(c.block());
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->fadeBG);
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(BundlePanels, TheNameWaitsForTheCommitKeepsToTwentyFourCharactersAndRenamesInsideAndFace) {
  const std::string before = graphText();
  const std::string oldName = group->name;
  open(group);
  const auto name = row<InputText>("groupName");
  // The typed text has 34 characters; the first 24 end exactly after "runs", which is why that is
  // what remains in the field.
  typeKeys(name, "A bundle whose name runs on and on");
  EXPECT_EQ(name->get_text(), "A bundle whose name runs") << "no more than 24 characters typed";
  EXPECT_EQ(group->name, oldName) << "not before the commit";
  EXPECT_EQ(group->childGraph->label, oldName);
  ok();
  // One commit has to reach three places: the bundle's name, the label of the graph inside it and
  // the title drawn on its face.
  EXPECT_EQ(group->name, "A bundle whose name runs");
  EXPECT_EQ(group->childGraph->label, "A bundle whose name runs");
  EXPECT_EQ(faceTitle(group), "A bundle whose name runs");
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(BundlePanels, AddToMenuFirstTakesTheTypedNameThenListsTheBundleAndUntickingTakesItOut) {
  open(group);
  type(row<InputText>("groupName"), "Jumper");
  const auto menu = row<CheckBox>("showInMenu");
  // No ok() comes between typing and this click, so a new name on the block can only have come
  // from the click itself. Were the bundle listed first, the library would hold the old name.
  click(menu);
  EXPECT_TRUE(group->isMenuItem);
  EXPECT_EQ(group->name, "Jumper") << "the name is committed before the bundle is listed";
  // The library is keyed by the block's id, so the entry is found without relying on the name that
  // has just changed.
  ASSERT_TRUE(logic::NodeGroupLibrary::contains(group->get_id()));
  EXPECT_EQ(logic::NodeGroupLibrary::groupData().at(group->get_id()).name, "Jumper");
  click(menu);
  EXPECT_FALSE(group->isMenuItem);
  EXPECT_FALSE(logic::NodeGroupLibrary::contains(group->get_id()));
  ok();
}

TEST_F(BundlePanels, OpenBundleRenamesAsTypedOpensTheInsideAndCloses) {
  open(group);
  type(row<InputText>("groupName"), "Inner");
  // The button does the work of the commit as well: the checks below find the name written, the
  // inner level in focus and the pop-up gone without any ok().
  click(row<PushButton>("openBtn"));
  EXPECT_EQ(group->name, "Inner");
  EXPECT_EQ(faceTitle(group), "Inner");
  EXPECT_EQ(ui::Workbench::state().get_inFocus(), inner);
  EXPECT_FALSE(ui::Workbench::state().nodeProps) << "the pop-up closed";
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(BundlePanels, AnotherKindDropsThePortLinksInsideAndOutsideAtOnceAndTheLabelWaitsForTheCommit) {
  struct Case {
    const char* what;
    std::function<logic::NodePtr()> block;
    // The bundle's port the block serves, and the link on the far side of it.
    std::function<logic::PortPtr()> port;
  };
  const Case cases[] = {
      {"input", [this] { return logic::NodePtr(in); }, [this] { return group->inputs.at(0); }},
      {"output", [this] { return logic::NodePtr(out); }, [this] { return group->outputs.at(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = c.block();
    const auto port = c.port();
    enter();
    open(b);
    // The port block's own port faces the other way from the bundle's: what the bundle takes in,
    // the input block gives out inside. The label is turned into a string so that text is
    // compared, not pointers.
    const auto& own = c.what == std::string("input") ? b->outputs.at(0) : b->inputs.at(0);
    // A pin without a picture counts as -1. If the pictures were missing both before and after the
    // change, the ids would be equal and the recolouring checks below would fail.
    const auto pinTile = [&](const logic::PortPtr& p) { return pin(p).tile ? pin(p).tile->get_id() : -1; };
    const std::int32_t numberPin = pinTile(port), ownNumberPin = pinTile(own);
    const auto kind = row<ComboBox>("type");
    // Choosing the kind already set must leave the links alone, so one link is still expected on
    // each side.
    choose(kind, 0);  // Number, the kind it has
    EXPECT_EQ(linkCount(b), 1u);
    EXPECT_EQ(port->links.size(), 1u);
    // The label is typed before the kind changes, to show that writing the kind at once does not
    // carry the waiting label along with it.
    type(row<InputText>("tagText"), "speed");
    choose(kind, 1);  // Text
    EXPECT_EQ(linkCount(b), 0u) << "inside, before the pop-up closes";
    EXPECT_TRUE(port->links.empty()) << "outside, before the pop-up closes";
    EXPECT_EQ(port->dataType, 1);
    EXPECT_EQ(own->dataType, 1);
    EXPECT_NE(pinTile(port), numberPin) << "the bundle's pin recoloured at once";
    EXPECT_NE(pinTile(own), ownNumberPin) << "the block's own pin recoloured at once";
    EXPECT_EQ(b->get_tag(), std::optional<std::string>(c.what)) << "the label waits for the commit";
    ok();
    EXPECT_EQ(b->get_tag(), std::optional<std::string>("speed"));
    ASSERT_TRUE(pin(port).textField);
    EXPECT_EQ(pin(port).textField->get_text(), std::optional<std::string>("speed")) << "the bundle's pin shows the label";
    EXPECT_FALSE(records().empty());
    // Leaves the inner level, so the next case's enter() starts from the outer one again.
    ui::Workbench::pop();
  }
}

TEST_F(BundlePanels, BadSavedValuesAreTracedAndOpenOnDefaultsWritingNothing) {
  struct Case {
    const char* path;
    Dynamic record;
    const char* traced;
    const char* field;
    std::string shown;
  };
  const std::string longName(5000, 'n');
  const Case cases[] = {
      {"logic.NodeGroupInput", Dynamic::record({{"tag", "in"}, {"dataType", 99}}), "data type 99 is none of the four kinds",
       "type", "Number"},
      {"logic.NodeGroupOutput", Dynamic::record({{"tag", "out"}, {"dataType", -4}}), "data type -4 is none of the four kinds",
       "type", "Number"},
      {"logic.NodeGroup", Dynamic::record({{"name", longName}}), "groupName is 5000 bytes, more than a field holds",
       "groupName", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared before the block is built, so a message from loading or from opening counts, while
    // one left by the previous case does not.
    trace.clear();
    const auto b = block(c.path, c.record);
    ASSERT_TRUE(b);
    // Taken after loading and before opening: the comparison is with what the block itself writes
    // out, not with the raw record.
    const std::string saved = text(b);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    const auto p = panel();
    ASSERT_TRUE(p);
    bool found = false;
    for (const auto& line : p->describeRows())
      if (line.find(std::string("field:") + c.field + " value:") != std::string::npos) {
        found = true;
        // The marker " value:" is 7 characters long, so the text from there to the end of the line
        // is the value shown. The flag set above makes a panel without the row fail instead of
        // passing unchecked.
        EXPECT_EQ(line.substr(line.find(" value:") + 7), c.shown);
      }
    EXPECT_TRUE(found);
    ok();
    EXPECT_EQ(text(b), saved) << "nothing written unasked";
    EXPECT_TRUE(records().empty());
  }
}

}  // namespace bundle_panels_test
