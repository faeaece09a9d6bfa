// The behaviour window's palette: its sections and entries by layer, the window's content, placing blocks and
// library bundles, and the bundle buttons with their press-and-hold delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Tutorial.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace behavior_palette_test {

using platform::Dynamic;
using ui::BehaviorPalette;
using ui::BehaviorWindow;
using ui::IconButton;
using ui::Workbench;

// The labels of a section's buttons, top to bottom.
std::vector<std::string> labelsOf(const std::shared_ptr<com::corvix::components::VBox>& box) {
  // Children that are not icon buttons are skipped, so the size of the result is the number of
  // buttons, not of children.
  std::vector<std::string> labels;
  for (int i = 0; i < box->get_numChildren(); ++i)
    if (auto button = std::dynamic_pointer_cast<IconButton>(box->getChildAt(i))) labels.push_back(button->get_label());
  return labels;
}

std::shared_ptr<IconButton> buttonOf(const std::shared_ptr<com::corvix::components::VBox>& box,
                                     const std::string& label) {
  // Compares the label as shown, so a shortened name has to be asked for in its shortened form.
  // The first match wins, and null means there is none.
  for (int i = 0; i < box->get_numChildren(); ++i)
    if (auto button = std::dynamic_pointer_cast<IconButton>(box->getChildAt(i)); button && button->get_label() == label)
      return button;
  return nullptr;
}

// A saved bundle as the library's "for_user" reply lists it.
Dynamic savedBundle(const std::string& id, const std::string& name, bool ui = false, bool bg = false,
                    const std::string& behaviors = R"({"behavior":{"nodes":[],"links":[]}})") {
  // The behaviors field holds JSON as text, not a nested record, which lets a test pass in text
  // that does not parse.
  return Dynamic::record({{"behavior_library", Dynamic::record({{"node_group_id", id},
                                                                 {"name", name},
                                                                 {"behaviors", behaviors},
                                                                 {"interface", ui},
                                                                 {"bg_layer", bg}})}});
}

// Feeds a successful reply straight to the library's own handler, so saved bundles are in place
// without a server. Call it before opening a window whose bundle buttons are to be checked.
void loadLibrary(std::vector<Dynamic> saved) {
  server::RESTClientEvent reply(server::RESTClientEvent::SUCCESS, false, false, Dynamic::list(std::move(saved)));
  logic::NodeGroupLibrary::loadHandler(reply);
}

// Opens the behaviour window on a class named Hero and reads the results from the class's
// component: its blocks and its list of recorded edits. Time stands still unless step() moves it,
// and the trace capture runs for the whole test.
class BehaviorPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a manual clock the press-and-hold tests can stop exactly short of the limit or on it.
    platform::system::Clock::setManual(true);
    // The delete menu is looked for among the overlay's children, so each test starts with an
    // empty one.
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    cls->set_name("Hero");
    cls->behaviors();
    // The built-ins, without asking the server for the user's bundles.
    logic::NodeGroupLibrary::cleanup();
  }
  void TearDown() override {
    // A test may have closed its window already, in which case there is no instance left to close.
    if (BehaviorWindow::instance()) BehaviorWindow::instance()->close();
    platform::system::Clock::setManual(false);
  }

  std::shared_ptr<BehaviorWindow> open() {
    auto window = BehaviorWindow::open(cls);
    // An EXPECT rather than an ASSERT, because gtest's fatal checks cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(window);
    return window;
  }
  // Moves the clock first and then runs the timers that have come due; without the second call a
  // passed deadline would have no effect. Timers run at the end of the whole step, not at moments
  // inside it.
  static void step(double ms) {
    platform::system::Clock::advance(ms);
    platform::app::TimerQueue::instance().runDue();
  }
  std::vector<Dynamic> updates() const { return cls->behaviorComponent->history->get_updates(); }
  // Copies the nodes out of a snapshot, so a caller can keep the list while blocks are added or
  // undone.
  std::vector<logic::NodePtr> blocks() const {
    std::vector<logic::NodePtr> all;
    for (const auto& node : cls->behaviorComponent->nodes.snapshot()) all.push_back(node);
    return all;
  }
  // Gives null when no block has the type. A second match is reported as a failure but does not
  // stop the search, and the last one found is returned.
  logic::NodePtr onlyBlockOf(const std::string& type) const {
    logic::NodePtr found;
    for (const auto& node : blocks())
      if (node->behaviorType == type) {
        EXPECT_FALSE(found) << "more than one " << type;
        found = node;
      }
    return found;
  }

  logic::EntityClassPtr cls = core::EntityClass::create(7410);
  platform::system::TraceCapture trace;
};

// --- the palette's tables ---

TEST_F(BehaviorPaletteTest, NineSectionsOf87EntriesEveryOneABlockTheRuntimeCanMake) {
  const auto& sections = BehaviorPalette::paletteSections();
  std::vector<std::string> titles;
  std::size_t entries = 0;
  for (const auto& section : sections) {
    titles.push_back(section.title);
    // Summed over the sections and compared with 87 below, so adding or removing a palette entry
    // means changing that number too.
    entries += section.entries.size();
    for (const auto& entry : section.entries) {
      // The label is the key: it must lead back to the entry's own class, and that class must exist.
      EXPECT_EQ(BehaviorPalette::blockClassFor(entry.label), entry.blockClass);
      EXPECT_TRUE(logic::Node::create(entry.blockClass, cls, Dynamic())) << entry.blockClass;
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Triggers", "Logic & Math", "Components", "Properties", "Text & Lists",
                                              "GUI", "Game Flow", "Mobile Device", "Multiplayer"}));
  EXPECT_EQ(entries, 87u);

  // Labels looked up directly, among them one whose class has another name (Ease gives Ease2). An
  // unknown or empty label gives an empty class name rather than an error.
  const struct {
    const char* label;
    const char* blockClass;
  } extras[] = {{"New Bundle", "logic.NodeGroup"},     {"New Input", "logic.NodeGroupInput"},
                {"New Output", "logic.NodeGroupOutput"}, {"Function", "logic.logic.Function"},
                {"Shake", "logic.triggers.Shake"},       {"Ease", "logic.logic.Ease2"},
                {"Mailbox", "logic.components.Mailbox"}, {"Nothing Like It", ""},
                {"", ""}};
  for (const auto& extra : extras) EXPECT_EQ(BehaviorPalette::blockClassFor(extra.label), extra.blockClass) << extra.label;
}

TEST_F(BehaviorPaletteTest, HelpNamesDropBlanksWithTheirExceptions) {
  // The rule turns "Logic Gate" into "LogicGate". "Exit Game" and "Toggle Switch" keep just their
  // first word, and an empty result means the entry has no help name.
  const struct {
    const char* label;
    const char* help;
  } cases[] = {{"Logic Gate", "LogicGate"}, {"Exit Game", "Exit"},   {"Toggle Switch", "Toggle"},
               {"MouseClick", "MouseClick"}, {"Player Check", ""},  {"Player Count", ""},
               {"Shared", ""},               {"In View", "InView"}};
  for (const auto& c : cases) EXPECT_EQ(BehaviorPalette::helpNameFor(c.label), c.help) << c.label;
}

// --- the window's content ---

TEST_F(BehaviorPaletteTest, AGameLayerClassGetsEverySectionThenTheBundlesAsTheTenthWindow) {
  const auto window = open();
  ASSERT_TRUE(window->palette.leftPane);
  // The nine sections of the table plus the bundle section, which comes last at index 9.
  ASSERT_EQ(window->palette.leftPane->getWindowCount(), 10);
  EXPECT_EQ(window->palette.leftPane->getWindowAt(9)->get_title(), std::optional<std::string>("Behavior Bundles"));
  EXPECT_EQ(window->palette.scrollPanes.size(), 10u);
  EXPECT_EQ(window->palette.groupScroller, window->palette.scrollPanes.back());
  // Every entry has its button, with its tip and help name.
  const auto& sections = BehaviorPalette::paletteSections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    EXPECT_EQ(window->palette.leftPane->getWindowAt(static_cast<int>(s))->get_title(),
              std::optional<std::string>(sections[s].title));
    // A button takes 28 of height, so the ten triggers need 280.
    EXPECT_EQ(window->palette.scrollPanes[s]->contentHeight, 28.0 * sections[s].entries.size());
  }
  const auto triggers = std::dynamic_pointer_cast<com::corvix::components::VBox>(
      window->palette.scrollPanes[0]->content->getChildAt(0));
  ASSERT_TRUE(triggers);
  EXPECT_EQ(labelsOf(triggers).size(), 10u);
  const auto once = buttonOf(triggers, "Once");
  ASSERT_TRUE(once);
  EXPECT_EQ(once->get_width(), 120);
  EXPECT_EQ(once->get_height(), BehaviorWindow::BTN_H);
  EXPECT_EQ(once->iconPath, std::optional<std::string>("/assets/icons/behaviors/16px/lightning.png"));
  ASSERT_TRUE(ui::ToolTip::messageOf(*once));
  EXPECT_EQ(*ui::ToolTip::messageOf(*once), "Activates once");
  EXPECT_EQ(*ui::ToolTip::helpOf(*once), "Once");
  EXPECT_EQ(ui::ToolTip::positionOf(*once), ui::TipPos::Right);
  // Triggers open, the rest closed.
  EXPECT_FALSE(window->palette.leftPane->getWindowAt(0)->get_minimized());

  // The tool rows, OK and the corner buttons.
  EXPECT_FALSE(window->zoomInBtn->get_enabled());
  EXPECT_TRUE(window->zoomOutBtn->get_enabled());
  EXPECT_TRUE(window->selectBtn->get_toggle());
  EXPECT_TRUE(window->playBtn->get_enabled());
  EXPECT_FALSE(window->pauseBtn->get_enabled());
  EXPECT_FALSE(window->stopBtn->get_enabled());
  EXPECT_EQ(window->zoomInBtn->get_width(), 34);
  EXPECT_EQ(window->okBtn->get_width(), 160);
  EXPECT_EQ(window->okBtn->get_height(), 32);
  EXPECT_EQ(window->undo->get_label(), "Undo");
  // Undo and redo are placed from the right and bottom edges of a 960 x 640 window: undo at x 850,
  // redo at x 900 and y 570.
  EXPECT_EQ(window->undo->get_x(), 960 - 110);
  EXPECT_EQ(window->redo->get_x(), 960 - 60);
  EXPECT_EQ(window->redo->get_y(), 640 - 70);
  EXPECT_FALSE(window->undo->get_enabled());
  EXPECT_FALSE(window->redo->get_enabled());
  EXPECT_EQ(window->undo->get_labelAlign(), ui::IconButtonAlign::LabelBottom);

  // The workbench panel beside the column, and the status label.
  EXPECT_EQ(window->panel->get_x(), BehaviorWindow::LEFT_PANE_W);
  // The left column takes 160 of the 960, which leaves 800 for the workbench; the height is not
  // reduced.
  EXPECT_EQ(Workbench::state().widthDisplay, 800);
  EXPECT_EQ(Workbench::state().heightDisplay, 640);
  EXPECT_EQ(window->runningEntityText, "Viewing: All 'Hero' Objects");
  ASSERT_TRUE(EditorSession::current()->runningEntityLabel);
  // The status label is made with the window but stays hidden until live play shows it.
  EXPECT_FALSE(EditorSession::current()->runningEntityLabel->get_visible());
  EXPECT_DOUBLE_EQ(EditorSession::current()->runningEntityLabel->get_alpha(), 0.7);
  EXPECT_EQ(EditorSession::current()->runningEntityLabel->get_x(), 170);
  EXPECT_EQ(EditorSession::current()->runningEntityLabel->get_y(), 640 - 42);
  EXPECT_TRUE(static_cast<bool>(EditorSession::current()->keys.down));
  // The palette takes the column less OK, the two tool rows and their gaps.
  EXPECT_EQ(window->palette.leftPane->get_height(), 640 - 20 - 32 - 8 - 34 - 8 - 34);
}

// Labels made later in the same font (a link's count badge on the canvas, hidden until a count shows) must not
// take the status label's glyphs away with them: what live play shows is drawn under the label itself.
TEST_F(BehaviorPaletteTest, TheStatusLabelShownInLivePlayDrawsItsOwnGlyphs) {
  // The label needs its bitmap font in the cache before it can draw glyphs.
  labeltest::cacheFont(com::corvix::components::Style::BITMAP_FONT);
  RunState::mode = RunState::BUILD_MODE;
  const auto window = open();
  const auto label = EditorSession::current()->runningEntityLabel;
  ASSERT_TRUE(label);
  // Drawn before the badge, so the status label is the older of the two labels in this font.
  label->drawNow();
  // The badge sits under a hidden parent. If both labels shared one tile map and it moved here,
  // the status label's text would vanish with it.
  auto hiddenBadge = std::make_shared<platform::display::Sprite>();
  hiddenBadge->set_visible(false);
  window->panel->content->addChild(hiddenBadge);
  ui::BitmapLabel::create(hiddenBadge, 0, 0, "0")->drawNow();

  window->livePlay();
  ASSERT_TRUE(label->get_visible());
  ASSERT_TRUE(label->bmTextField && label->bmTextField->tilemap);
  EXPECT_GT(label->get_width(), 0);
  // From the tile map that holds the label's glyphs up to the window: every step shown, through the label.
  bool throughLabel = false;
  bool shown = true;
  const platform::display::DisplayObject* at = label->bmTextField->tilemap.get();
  // Climbs from the glyphs' tile map to the window. If the map hangs elsewhere, the climb ends at
  // null, and the first check below fails.
  for (; at && at != window.get(); at = at->get_parent().get()) {
    // One hidden ancestor is enough to hide the text, so visibility is gathered over the whole
    // climb and not just read from the label.
    shown = shown && at->get_visible();
    throughLabel = throughLabel || at == label.get();
  }
  EXPECT_EQ(at, window.get()) << "the glyphs are drawn off the window";
  EXPECT_TRUE(throughLabel) << "the glyphs are drawn in another label";
  EXPECT_TRUE(shown);
  window->liveStop();
}

TEST_F(BehaviorPaletteTest, LayerClassesLoseTheirHiddenEntriesAndABackgroundClassTheLaterSections) {
  // The button box is the first child of a section's scroll pane, and the index is the section's
  // position in this window, which depends on the layer.
  const auto sectionLabels = [](const std::shared_ptr<BehaviorWindow>& window, int index) {
    return labelsOf(std::dynamic_pointer_cast<com::corvix::components::VBox>(
        window->palette.scrollPanes[static_cast<std::size_t>(index)]->content->getChildAt(0)));
  };
  const auto has = [](const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  };

  // Set before opening, because the palette is built for the class's layer when the window opens.
  // The window is closed and opened again below for the next layer.
  cls->uiGlobalLayer = true;
  auto window = open();
  ASSERT_EQ(window->palette.leftPane->getWindowCount(), 10);
  // A game-layer class has ten triggers; this one has eight, without the two checked next.
  EXPECT_EQ(sectionLabels(window, 0).size(), 8u);
  EXPECT_FALSE(has(sectionLabels(window, 0), "Collision"));
  EXPECT_FALSE(has(sectionLabels(window, 0), "In View"));
  // Components: eight buttons, room for fifteen.
  EXPECT_EQ(sectionLabels(window, 2),
            (std::vector<std::string>{"Sound", "Spawn", "Impulse", "PointAt", "Camera", "RayCast", "Calendar", "Clock"}));
  // The height is still that of the full section, 420, although eight buttons fill just 224 of it.
  EXPECT_EQ(window->palette.scrollPanes[2]->contentHeight, 15 * 28);
  EXPECT_EQ(sectionLabels(window, 3).size(), 12u);
  EXPECT_EQ(sectionLabels(window, 7).size(), 4u);  // Mobile Device in full
  EXPECT_EQ(sectionLabels(window, 8).size(), 3u);  // Multiplayer in full
  window->close();

  cls->uiGlobalLayer = false;
  cls->bgGlobalLayer = true;
  window = open();
  // Five sections and the bundles. GUI, Game Flow, Mobile Device and Multiplayer are left out, so
  // the bundles move from index 9 to 5.
  ASSERT_EQ(window->palette.leftPane->getWindowCount(), 6);
  EXPECT_EQ(window->palette.leftPane->getWindowAt(5)->get_title(), std::optional<std::string>("Behavior Bundles"));
  EXPECT_EQ(window->palette.groupScroller, window->palette.scrollPanes[5]);
  EXPECT_EQ(sectionLabels(window, 2).size(), 7u);
  EXPECT_FALSE(has(sectionLabels(window, 2), "Sound"));
  EXPECT_EQ(window->palette.leftPane->getWindowAt(4)->get_title(), std::optional<std::string>("Text & Lists"));
}

// --- placing ---

class BehaviorPalettePlacingTest : public BehaviorPaletteTest {
 protected:
  void SetUp() override {
    BehaviorPaletteTest::SetUp();
    // A 660 x 552 workbench panel.
    RunState::WIDTH = 820;
    // The size has to be set before open(), which lays the panel out from it: 820 less the column
    // of 160 gives 660.
    RunState::HEIGHT = 552;
    window = open();
    focus = Workbench::get_inFocus();
    // With the workbench at 0, 0 the middle of the panel and the position stored in a new block
    // are the same numbers.
    focus->set_x(0);
    focus->set_y(0);
  }
  void TearDown() override {
    // The window is closed first, then the static size is put back, so that later tests start from
    // the usual one.
    BehaviorPaletteTest::TearDown();
    RunState::WIDTH = RunState::START_WIDTH;
    RunState::HEIGHT = RunState::START_HEIGHT;
  }
  std::shared_ptr<BehaviorWindow> window;
  std::shared_ptr<Workbench> focus;
};

TEST_F(BehaviorPalettePlacingTest, OnceLandsInTheMiddleJoinsTheTriggersAndIsOneEdit) {
  ASSERT_EQ(Workbench::state().widthDisplay, 660);
  ASSERT_EQ(Workbench::state().heightDisplay, 552);
  window->palette.addNode("Once");
  const auto once = onlyBlockOf("logic.triggers.Once");
  ASSERT_TRUE(once);
  EXPECT_EQ(once->get_graph(), cls->graph);
  // A new block counts as 120 x 40 when it is centred: (660 - 120) / 2 is 270 and (552 - 40) / 2
  // is 256.
  EXPECT_EQ(once->evalPos.x, 270);
  EXPECT_EQ(once->evalPos.y, 256);
  const auto view = Workbench::viewOfNode(*once);
  ASSERT_TRUE(view && view->sprite);
  EXPECT_EQ(view->sprite->get_x(), 270);
  EXPECT_EQ(view->sprite->get_y(), 256);
  // A trigger must also be in the class's own trigger list; being in the graph is not enough.
  EXPECT_NE(std::find(cls->triggers.begin(), cls->triggers.end(), once), cls->triggers.end());
  ASSERT_EQ(updates().size(), 1u);
  const Dynamic record = updates().front();
  EXPECT_EQ(record.field("command").toInt(), static_cast<int>(model::BehaviorStateCommand::addNodes));
  ASSERT_EQ(record.field("nodes").length(), 1u);
  EXPECT_EQ(record.field("nodes").at(0).field("id").asText(), once->get_id());
  // A lone block has no links, and the record leaves the field null rather than giving an empty
  // list.
  EXPECT_TRUE(record.field("links").isNull());

  // One undo takes it away again.
  cls->behaviorComponent->undo();
  EXPECT_FALSE(onlyBlockOf("logic.triggers.Once"));

  // A label no block answers to adds nothing and records nothing.
  const auto before = blocks().size();
  window->palette.addNode("Teleporter");
  EXPECT_EQ(blocks().size(), before);
  // Still one after the undo as well, so neither the undo nor the unknown label has changed the
  // number of records.
  EXPECT_EQ(updates().size(), 1u);
  EXPECT_TRUE(trace.contains("Teleporter"));
}

TEST_F(BehaviorPalettePlacingTest, BlocksTakeTheirPaletteSetUp) {
  // These five must carry version 2 in their properties when they come from the palette.
  for (const char* label : {"Timer", "Expression", "Global", "Extractor", "Label"}) {
    window->palette.addNode(label);
    const auto node = onlyBlockOf(BehaviorPalette::blockClassFor(label));
    ASSERT_TRUE(node) << label;
    EXPECT_EQ(node->properties().get(*node, "version").toInt(), 2) << label;
  }
  const auto label = onlyBlockOf("logic.hud.Label");
  ASSERT_TRUE(label && label->outputAt(0));
  EXPECT_EQ(label->outputAt(0)->dataType, 1);
  window->palette.addNode("Number");
  // The label and the class differ here: "Number" places a logic.logic.Value.
  const auto number = onlyBlockOf("logic.logic.Value");
  ASSERT_TRUE(number);
  EXPECT_FALSE(number->isTrigger);
  // The counterpart of Once: a block that is no trigger must stay out of the trigger list.
  EXPECT_EQ(std::count(cls->triggers.begin(), cls->triggers.end(), number), 0);
}

TEST_F(BehaviorPalettePlacingTest, InsideABundleBlocksJoinTheBundle) {
  window->palette.addNode("New Bundle");
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(onlyBlockOf("logic.NodeGroup"));
  ASSERT_TRUE(bundle && bundle->childGraph);
  EXPECT_TRUE(logic::NodeGroup::exists(bundle->get_id()));
  // Zooming in moves the focus to the bundle's child graph, and addNode() places into whichever
  // graph has the focus.
  bundle->zoomIn();
  ASSERT_EQ(Workbench::get_inFocus()->get_graph(), bundle->childGraph);

  window->palette.addNode("Once");
  const auto once = onlyBlockOf("logic.triggers.Once");
  ASSERT_TRUE(once);
  // Membership is kept twice, as the group id on the block and as the graph it sits in; both must
  // name the bundle.
  EXPECT_EQ(once->get_group(), std::optional<std::string>(bundle->get_id()));
  EXPECT_EQ(once->get_graph(), bundle->childGraph);
  // The bundle buttons now offer the bundle's own ports.
  const auto labels = labelsOf(window->palette.groupBox);
  ASSERT_GE(labels.size(), 3u);
  // The first three are compared and the rest left open, since library bundles may follow them.
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
            (std::vector<std::string>{"New Bundle", "New Input", "New Output"}));
}

TEST_F(BehaviorPalettePlacingTest, GroupDisplayMovesBlocksIntoTheBundlesTheyNameOnly) {
  window->palette.addNode("New Bundle");
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(onlyBlockOf("logic.NodeGroup"));
  ASSERT_TRUE(bundle);
  window->palette.addNode("Number");
  window->palette.addNode("Always");
  window->palette.addNode("Random");
  const auto member = onlyBlockOf("logic.logic.Value");
  const auto zero = onlyBlockOf("logic.triggers.Always");
  const auto stray = onlyBlockOf("logic.logic.Random");
  // Setting the group changes just the id on the block. The move into the bundle's graph is left
  // to groupDisplay().
  member->set_group(bundle->get_id());
  // Neither "0" nor an id that no bundle has leads anywhere, so both blocks must stay in the
  // class's graph.
  zero->set_group(std::string("0"));
  stray->set_group(std::string("no-such-bundle"));
  window->groupDisplay();
  EXPECT_EQ(member->get_graph(), bundle->childGraph);
  EXPECT_EQ(zero->get_graph(), cls->graph);
  EXPECT_EQ(stray->get_graph(), cls->graph);
  EXPECT_EQ(bundle->get_graph(), cls->graph);
  // Already inside: a second pass leaves it there.
  window->groupDisplay();
  EXPECT_EQ(member->get_graph(), bundle->childGraph);
}

TEST_F(BehaviorPalettePlacingTest, ALibraryBundleIsOneEditCentredOnItsOuterBlock) {
  // Counted first, so the checks below measure what was added and do not depend on the class
  // starting empty.
  const auto before = blocks().size();
  window->palette.addGroup("77");
  EXPECT_TRUE(trace.contains("ERROR: no JSON found in library for id:77"));
  EXPECT_EQ(blocks().size(), before);
  EXPECT_TRUE(updates().empty());

  // Built-in bundles have negative ids, so they cannot be mixed up with the positive ids of the
  // saved bundles here.
  window->palette.addGroup("-3");
  EXPECT_TRUE(trace.contains("Add Bundle (-3):{ \"data\": {\"behavior\""));
  // "Ship Controls": the bundle and its eight blocks.
  EXPECT_EQ(blocks().size(), before + 9);
  // Nine blocks but a single record, which is what lets one undo remove them together.
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates().front().field("command").toInt(), static_cast<int>(model::BehaviorStateCommand::addNodes));
  // Keeps the last bundle found, which is enough here because the class holds just one.
  std::shared_ptr<logic::NodeGroup> outer;
  for (const auto& node : blocks())
    if (auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node)) outer = bundle;
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->get_graph(), cls->graph);
  // The same centring as for a single block, 270 and 256, applied to the outer block alone.
  EXPECT_EQ(outer->evalPos.x, (660 - 120) / 2);
  EXPECT_EQ(outer->evalPos.y, (552 - 40) / 2);
  // The inner blocks keep their saved places and sit inside the bundle.
  for (const auto& node : blocks()) {
    if (node == outer) continue;
    EXPECT_EQ(node->get_graph(), outer->childGraph) << node->toString();
    if (node->name == "Rotation") {
      EXPECT_EQ(node->evalPos.x, 490);
      EXPECT_EQ(node->evalPos.y, 119);
    }
  }

  // One undo takes the whole bundle away.
  cls->behaviorComponent->undo();
  EXPECT_EQ(blocks().size(), before);
}

TEST_F(BehaviorPalettePlacingTest, LibraryTextThatIsNoGraphLeavesTheGraphAlone) {
  // Two ways to fail: text that does not parse, and valid JSON without a list of nodes. Both are
  // traced with the bundle's id.
  loadLibrary({savedBundle("500", "Broken", false, false, "{not json"),
               savedBundle("501", "Hollow", false, false, R"({"behavior":{"links":[]}})")});
  const auto before = blocks().size();
  window->palette.addGroup("500");
  window->palette.addGroup("501");
  EXPECT_EQ(blocks().size(), before);
  // A failed bundle must not leave an empty edit behind, or an undo would appear to do nothing.
  EXPECT_TRUE(updates().empty());
  EXPECT_TRUE(trace.contains("ERROR: bundle 500 is no JSON"));
  EXPECT_TRUE(trace.contains("ERROR: bundle 501 has no list of blocks"));
}

// --- bundle buttons ---

TEST_F(BehaviorPaletteTest, BundleButtonsListBuiltInsFirstThenSavedOnesByTextOrder) {
  // As text "1000" comes before "999", the reverse of their order as numbers. The names have 12
  // and 13 characters to sit on either side of the shortening limit.
  loadLibrary({savedBundle("999", "Twelve chars"), savedBundle("1000", "Thirteen char"),
               savedBundle("42", "Interface", true), savedBundle("43", "Backdrop", false, true)});
  auto window = open();
  // Twelve characters fit; a thirteenth cuts the name to its first twelve and adds dots, as with
  // "Ship Control...". The interface and background bundles are missing because this class is on
  // the game layer.
  EXPECT_EQ(labelsOf(window->palette.groupBox),
            (std::vector<std::string>{"New Bundle", "Run & Jump", "Dangerous", "Ship Control...", "Thirteen cha...",
                                      "Twelve chars"}));
  EXPECT_EQ(window->palette.groupScroller->contentHeight, 6 * 28);
  const auto builtIn = buttonOf(window->palette.groupBox, "Dangerous");
  ASSERT_TRUE(builtIn);
  // The tag carries the bundle's id as a number, negative for a built-in.
  EXPECT_EQ(builtIn->get_tag(), -2);
  EXPECT_EQ(*ui::ToolTip::messageOf(*builtIn), "Built-in bundle");
  EXPECT_EQ(*ui::ToolTip::helpOf(*builtIn), "");
  const auto saved = buttonOf(window->palette.groupBox, "Thirteen cha...");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->get_tag(), 1000);
  EXPECT_EQ(*ui::ToolTip::messageOf(*saved), "Custom bundle, click and hold to remove from list");
  EXPECT_EQ(window->palette.groupButtonsById.count("1000"), 1u);
  // The map by id holds the saved bundles, the ones that can be deleted; built-ins are not
  // entered.
  EXPECT_EQ(window->palette.groupButtonsById.count("-1"), 0u);
  window->close();

  // An interface class lists only interface bundles, and a saved one is never taken for a built-in.
  cls->uiGlobalLayer = true;
  window = open();
  EXPECT_EQ(labelsOf(window->palette.groupBox), (std::vector<std::string>{"New Bundle", "Interface"}));
  const auto mine = buttonOf(window->palette.groupBox, "Interface");
  ASSERT_TRUE(mine);
  EXPECT_EQ(*ui::ToolTip::messageOf(*mine), "Custom bundle, click and hold to remove from list");
  EXPECT_EQ(window->palette.groupButtonsById.count("42"), 1u);
}

TEST_F(BehaviorPaletteTest, HoldingASavedBundleOpensTheDeleteMenuReleasingEarlierPlacesIt) {
  using platform::events::MouseEvent;
  // The saved bundle holds a single group block, so placing it adds exactly one block to count.
  loadLibrary({savedBundle("600", "Spin", false, false,
                           R"({"behavior":{"nodes":[{"id":"b6","behaviorType":"logic.NodeGroup","name":"Spin",)"
                           R"("x":0,"y":0,"group":0,"inputCount":0,"outputCount":0}],"links":[]}})")});
  auto window = open();
  const auto button = buttonOf(window->palette.groupBox, "Spin");
  ASSERT_TRUE(button);
  // Looks for the menu by its type in the overlay, so it sees what is on display and not just the
  // pointer the palette keeps.
  const auto menuShown = [] {
    for (int i = 0; i < RunState::overlay->get_numChildren(); ++i)
      if (std::dynamic_pointer_cast<com::corvix::components::WheelMenu>(RunState::overlay->getChildAt(i))) return true;
    return false;
  };

  // A release after 1.4 s: no menu, and the click places the bundle.
  button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true));
  // Stops 100 ms short of the 1500 ms that open the menu.
  step(1400);
  button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_UP, true));
  button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK, true));
  // Goes to 2400 ms after the press, well past the limit, so a timer that the release had failed
  // to stop would have opened the menu by now.
  step(1000);
  EXPECT_FALSE(menuShown());
  // Zero means that no timer is pending.
  EXPECT_EQ(window->palette.groupDeleteTimer, 0u);
  EXPECT_EQ(blocks().size(), 1u);

  // Held for 1.5 s: the menu with Cancel and Delete.
  button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true));
  step(1500);
  ASSERT_TRUE(menuShown());
  ASSERT_TRUE(window->palette.groupDeleteMenu);
  ASSERT_EQ(window->palette.groupDeleteMenu->get_buttons().size(), 2u);
  EXPECT_EQ(window->palette.groupToDelete, "600");
  // Wedge 0 is Cancel and wedge 1 is Delete. A wedge answers to the release of the mouse, so no
  // click is sent.
  const auto choose = [&](std::size_t wedge) {
    window->palette.groupDeleteMenu->get_buttons()[wedge]->dispatchEvent(
        std::make_shared<MouseEvent>(MouseEvent::MOUSE_UP, true));
  };

  // Cancel deletes nothing.
  button->set_toggle(true);
  // Selected by hand so that the check after Cancel can see the button being released again.
  button->set_selected(true);
  choose(0);
  EXPECT_TRUE(logic::NodeGroupLibrary::contains("600"));
  EXPECT_FALSE(button->get_selected());
  EXPECT_EQ(window->palette.groupToDelete, "");

  // Delete takes it out of the library and the list.
  button->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true));
  // The hold is repeated because Cancel has cleared the id to delete; without a new hold, Delete
  // would have no bundle to act on.
  step(1500);
  choose(1);
  EXPECT_TRUE(trace.contains("DELETE:600"));
  EXPECT_FALSE(logic::NodeGroupLibrary::contains("600"));
  EXPECT_FALSE(buttonOf(window->palette.groupBox, "Spin"));
  EXPECT_EQ(window->palette.groupToDelete, "");
}

TEST_F(BehaviorPaletteTest, TheTutorialMovesOnWhenTheBundlesOpenAndRunAndJumpIsPlaced) {
  const auto tutorial = ui::Tutorial::get_instance();
  // The tutorial is one shared object, so the step is set by hand before the window opens instead
  // of playing through the earlier ones.
  tutorial->currentStep = ui::Tutorial::STEP_OPEN_BUNDLES;
  auto window = open();
  // Placing before the section was opened is not the step the tutorial waits for.
  window->palette.addGroup("-1");
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_OPEN_BUNDLES);
  // Index 9 is the bundle section of a game-layer class; its select event stands for the user
  // opening it.
  window->palette.leftPane->getWindowAt(9)->dispatchEvent(
      std::make_shared<platform::events::Event>(com::corvix::components::WindowComponent::SELECT));
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_ADD_RUN);
  EXPECT_EQ(tutorial->hintText->get_text(), "Click to add a default 'Run & Jump' logic bundle");
  // The same call as before now moves the tutorial on, because the step it belongs to has been
  // reached.
  window->palette.addGroup("-1");
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CLICK_RUN);
  EXPECT_EQ(tutorial->hintText->get_text(), "Click to run");
}

}  // namespace behavior_palette_test
