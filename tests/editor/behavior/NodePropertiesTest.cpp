// The settings pop-up of a block on a real workbench: what closing records, the notes rule, placement beside
// the block, Delete, the silent drop after an undo, and the panel's own events and factory.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/events/EditNotesEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/Panels.hpp"
#include "editor/panels/PropertyLayout.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace node_properties_test {

using platform::Dynamic;
using ui::NodeProperties;
using ui::Workbench;
using Command = model::BehaviorStateCommand;

struct Plain : logic::Node {
  Plain(const logic::EntityClassPtr& cls, const std::string& name)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = name, .inputCount = 1, .outputCount = 1}) {}
};

// A panel that counts what its host asks of it.
struct CountingPanel : ui::nodeproperties::PropertyLayout {
  explicit CountingPanel(const logic::NodePtr& node) : PropertyLayout(node, std::nullopt) {}
  void commit() override { ++commits; }
  void cleanup() override { ++cleanups; }
  int commits = 0;
  int cleanups = 0;
};

class NodePropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override { wb = panel_fixture::workbenchInFocus(cls); }

  std::shared_ptr<Plain> block(const std::string& name, double x = 0, double y = 0) {
    auto b = std::make_shared<Plain>(cls, name);
    b->evalPos = math::Vector2D(x, y);
    cls->graph->addNode(b);
    cls->behaviors()->nodes.insert(b);
    platform::system::TraceCapture quiet;
    wb->viewFor(b)->makeRenderable();
    return b;
  }
  std::shared_ptr<NodeProperties> open(const logic::NodePtr& node) {
    Workbench::toggleProps(node);
    EXPECT_TRUE(Workbench::state().nodeProps && Workbench::state().nodeProps->node == node);
    return Workbench::state().nodeProps;
  }
  static void click(const std::shared_ptr<com::corvix::components::PushButton>& button) {
    button->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK, true));
  }
  std::vector<Dynamic> records() const { return cls->behaviors()->history->get_updates(); }

  logic::EntityClassPtr cls = core::EntityClass::create(4108);
  std::shared_ptr<Workbench> wb;
  platform::system::TraceCapture trace;
};

TEST_F(NodePropertiesTest, ClosingUnchangedRecordsNothingAndASecondClickClosesTheBlocksSettings) {
  auto a = block("Velocity", 90, 64);
  auto props = open(a);
  EXPECT_TRUE(props->isOpen());
  EXPECT_EQ(props->get_parent(), RunState::overlay);
  // Every block has at least the base panel, in the pop-up's container above OK and Delete.
  ASSERT_TRUE(props->layout);
  EXPECT_EQ(props->layout->get_parent(), props->layoutContainer->content);
  EXPECT_EQ(props->layout->notes->get_text(), NodeProperties::DEFAULT_NOTE);
  EXPECT_EQ(props->okBtn->get_label(), "OK");
  EXPECT_EQ(props->deleteBtn->get_label(), "Delete");

  Workbench::toggleProps(a);
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);
  EXPECT_FALSE(props->isOpen());
  EXPECT_EQ(props->get_parent(), nullptr);
  EXPECT_EQ(props->layout, nullptr);
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(trace.contains("compare states..."));
  // Closed once: OK on the closed pop-up does nothing more.
  click(props->okBtn);
  EXPECT_TRUE(records().empty());
}

TEST_F(NodePropertiesTest, TheNotesAreaDecidesTheNotesAndAnyChangeMakesOneUpdateRecord) {
  struct Case {
    std::optional<std::string> before;
    std::string typed;
    std::optional<std::string> after;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {none, NodeProperties::DEFAULT_NOTE, none},          // left at the prompt: unchanged
      {"Old", NodeProperties::DEFAULT_NOTE, "Old"},        // the prompt keeps notes it did not show
      {"Old", "", none},                                   // emptied: cleared
      {none, "Jumps twice", "Jumps twice"},                // written: set
      {"Old", "Old", "Old"},                               // the same text: no change
  };
  auto a = block("Velocity");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    a->set_notes(c.before);
    const auto recorded = records().size();
    auto props = open(a);
    const Dynamic before = a->data();
    props->layout->notes->set_text(c.typed);
    click(props->okBtn);
    EXPECT_EQ(a->get_notes(), c.after);
    EXPECT_TRUE(trace.contains("SET NOTES:" + c.typed));
    if (c.after == c.before) {
      EXPECT_EQ(records().size(), recorded);
      continue;
    }
    ASSERT_EQ(records().size(), recorded + 1);
    const Dynamic record = records().back();
    EXPECT_EQ(record.field("command").toInt(), static_cast<int>(Command::updateNode));
    EXPECT_TRUE(record.field("props").isNull());
    EXPECT_TRUE(record.field("links").isNull());
    EXPECT_EQ(record.field("nodes").at(0).field("notes").toText(), c.after ? *c.after : "null");
    EXPECT_EQ(record.field("prev").at(0).field("notes").toText(), before.field("notes").toText());
  }
}

// Notes longer than the area shows keep their whole text unless the user changes what is shown.
TEST_F(NodePropertiesTest, LongNotesLeftAsShownStayWholeAndAnEditReplacesThem) {
  auto a = block("Velocity");
  std::string longNotes;
  for (int i = 0; i < 3000; ++i) longNotes += "\xC3\xA9\xC3\xA0";  // 6,000 two-byte characters
  a->set_notes(longNotes);
  const auto recorded = records().size();
  auto props = open(a);
  // The notes area opens on the prompt; Note shows it with the block's notes.
  EXPECT_EQ(props->layout->notes->get_text(), NodeProperties::DEFAULT_NOTE);
  click(props->layout->noteButton);
  EXPECT_TRUE(props->layout->notesCut);
  EXPECT_LT(props->layout->notes->get_text().size(), longNotes.size());
  EXPECT_EQ(props->layout->notes->get_text().size() % 2, 0u);  // cut between characters
  click(props->okBtn);
  EXPECT_EQ(a->get_notes(), longNotes);
  EXPECT_EQ(records().size(), recorded);

  props = open(a);
  props->layout->notes->set_text("Short now");
  click(props->okBtn);
  EXPECT_EQ(a->get_notes(), std::string("Short now"));
  EXPECT_EQ(records().size(), recorded + 1);
}

TEST_F(NodePropertiesTest, ClickingAnotherBlockClosesTheFirstWithItsRecordAndOpensTheSecond) {
  auto a = block("Velocity"), b = block("Keyboard", 300, 0);
  auto first = open(a);
  first->layout->notes->set_text("Left");
  auto second = open(b);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->isOpen());
  EXPECT_EQ(a->get_notes(), std::optional<std::string>("Left"));
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records().back().field("nodes").at(0).field("id").toText(), a->get_id());
  EXPECT_TRUE(second->isOpen());
}

TEST_F(NodePropertiesTest, ThePopUpTargetsTheBlockScaledByTheZoomAndDividedByTheDensity) {
  auto a = block("Velocity", 100, 60);
  const auto& sprite = wb->viewFor(a)->sprite;
  struct Case {
    double density, zoom;
    bool focus;
  };
  const Case cases[] = {{1, 1, true}, {2, 1, true}, {1, 0.5, true}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.density) + " " + std::to_string(c.zoom) + (c.focus ? " focus" : " none"));
    RunState::screenDensity = c.density;
    wb->set_scaleX(c.zoom);
    wb->set_scaleY(c.zoom);
    if (!c.focus) Workbench::popAll();
    auto props = NodeProperties::create(RunState::overlay);
    props->open();
    props->populate(a);
    ASSERT_TRUE(props->get_targetRect());
    const auto t = *props->get_targetRect();
    // The anchor is divided by the density, the size follows the zoom in focus (none: no size).
    const auto p = sprite->localToGlobal({0, 0});
    const double zoom = c.focus ? c.zoom : 0;
    EXPECT_DOUBLE_EQ(t.x, p.x / c.density - 12);
    EXPECT_DOUBLE_EQ(t.y, p.y / c.density);
    EXPECT_DOUBLE_EQ(t.width, 144 * zoom);
    EXPECT_DOUBLE_EQ(t.height, sprite->get_height() * zoom);
    // The frame fits the panel's column plus 40 each way, the two buttons share its width.
    const auto& column = props->layout->vBox;
    EXPECT_DOUBLE_EQ(props->get_width(), column->get_width() + 40);
    EXPECT_DOUBLE_EQ(props->get_height(), column->get_height() + props->buttons->get_height() + 40);
    EXPECT_DOUBLE_EQ(props->okBtn->get_width(), (props->get_width() - 20) / 2);
    EXPECT_DOUBLE_EQ(props->deleteBtn->get_width(), (props->get_width() - 20) / 2);
    EXPECT_DOUBLE_EQ(props->buttons->get_width(), props->get_width());
    EXPECT_EQ(props->vBox->get_x(), 8);
    EXPECT_EQ(props->vBox->get_y(), 8);
    props->close();
  }
  // A density of 2 halves the anchor exactly: the same block, the same zoom.
  RunState::screenDensity = 1;
  auto one = NodeProperties::create(RunState::overlay);
  one->populate(a);
  RunState::screenDensity = 2;
  auto two = NodeProperties::create(RunState::overlay);
  two->populate(a);
  EXPECT_DOUBLE_EQ(two->get_targetRect()->x + 12, (one->get_targetRect()->x + 12) / 2);
  EXPECT_DOUBLE_EQ(two->get_targetRect()->y, one->get_targetRect()->y / 2);
}

TEST_F(NodePropertiesTest, DeleteRemovesTheBlockWithAllItsLinksInOneRecordWithoutCommitting) {
  auto in = block("Keyboard", 0, 0), a = block("Velocity", 200, 0), out = block("Sound", 400, 0);
  ASSERT_TRUE(logic::Link::connect(in->outputs.at(0), a->inputs.at(0)));
  ASSERT_TRUE(logic::Link::connect(a->outputs.at(0), out->inputs.at(0)));
  a->set_notes(std::string("Kept"));
  auto props = open(a);
  props->layout->notes->set_text("Never committed");
  click(props->deleteBtn);
  EXPECT_TRUE(a->get_cleaned());
  EXPECT_EQ(props->node, nullptr);
  EXPECT_FALSE(props->isOpen());
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);
  EXPECT_TRUE(in->outputs.at(0)->links.empty());
  EXPECT_TRUE(out->inputs.at(0)->links.empty());
  ASSERT_EQ(records().size(), 1u);
  const Dynamic record = records().back();
  EXPECT_EQ(record.field("command").toInt(), static_cast<int>(Command::delNodes));
  ASSERT_EQ(record.field("nodes").length(), 1u);
  EXPECT_EQ(record.field("nodes").at(0).field("id").toText(), a->get_id());
  EXPECT_EQ(record.field("nodes").at(0).field("notes").toText(), "Kept");
  EXPECT_EQ(record.field("links").length(), 2u);
  EXPECT_TRUE(record.field("prev").isNull());
  EXPECT_FALSE(trace.contains("SET NOTES:Never committed"));
}

TEST_F(NodePropertiesTest, AnUndoTouchingTheShownBlockDropsItsPopUpSilentlyAndLeavesAnotherBlocksOpen) {
  auto a = block("Velocity"), b = block("Keyboard", 300, 0);
  auto props = open(a);
  props->layout->notes->set_text("First");
  click(props->okBtn);
  ASSERT_EQ(records().size(), 1u);

  // Open again with an edit in progress; the undo replaces the block's settings under it.
  props = open(a);
  props->layout->notes->set_text("Typed, not saved");
  cls->behaviors()->undo();
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);
  EXPECT_FALSE(props->isOpen());
  EXPECT_EQ(a->get_notes(), std::nullopt);
  EXPECT_EQ(records().size(), 1u);
  EXPECT_EQ(cls->behaviors()->history->get_position(), 0u);

  // The redo touches a only: b's pop-up stays.
  auto other = open(b);
  cls->behaviors()->redo();
  EXPECT_EQ(a->get_notes(), std::optional<std::string>("First"));
  EXPECT_EQ(Workbench::state().nodeProps, other);
  EXPECT_TRUE(other->isOpen());
}

TEST_F(NodePropertiesTest, ThePanelsEventsReachTheHostAndABlockClassMayGiveItsOwnPanel) {
  auto a = block("Velocity");
  a->behaviorType = "test.Counted";
  std::shared_ptr<CountingPanel> made;
  ui::nodeproperties::registerPropertyUI("test.Counted", [&made](const logic::NodePtr& node) {
    made = com::corvix::components::makeWidget<CountingPanel>(nullptr, 0, 0, node);
    return made;
  });
  auto props = open(a);
  ASSERT_EQ(props->layout, made);

  // The note button shows the notes area, the host grows and refills it from the block.
  const double closedH = props->get_height();
  EXPECT_FALSE(made->notes->get_visible());
  made->notes->set_text("stale");
  click(made->noteButton);
  EXPECT_TRUE(made->notes->get_visible());
  EXPECT_GT(props->get_height(), closedH);
  EXPECT_EQ(made->notes->get_text(), NodeProperties::DEFAULT_NOTE);
  EXPECT_EQ(made->noteButton->get_label(), "Close");
  // Pressed again: hidden, "Note" again, and the host shrinks back.
  click(made->noteButton);
  EXPECT_FALSE(made->notes->get_visible());
  EXPECT_EQ(made->noteButton->get_label(), "Note");
  EXPECT_DOUBLE_EQ(props->get_height(), closedH);
  click(made->noteButton);
  made->requestResize();
  EXPECT_TRUE(trace.contains("NodeProp resize"));

  // The panel's "close" closes the host: committed and cleaned up once each.
  made->requestClose();
  EXPECT_FALSE(props->isOpen());
  EXPECT_EQ(made->commits, 1);
  EXPECT_EQ(made->cleanups, 1);

  // The silent drop and Delete clean up without committing.
  auto dropped = open(a);
  Workbench::resetProps(a);
  EXPECT_FALSE(dropped->isOpen());
  EXPECT_EQ(made->commits, 0);
  EXPECT_EQ(made->cleanups, 1);
  props = open(a);
  click(props->deleteBtn);
  EXPECT_EQ(made->commits, 0);
  EXPECT_EQ(made->cleanups, 1);

  // Without its entry the class shows the base panel.
  ui::nodeproperties::registerPropertyUI("test.Counted", nullptr);
  auto b = block("Plain");
  b->behaviorType = "test.Counted";
  EXPECT_FALSE(std::dynamic_pointer_cast<CountingPanel>(open(b)->layout));
}

TEST_F(NodePropertiesTest, APanelThatAsksForItDimsTheWorkbenchOutsideLivePlayAndClosingGivesBackItsAlpha) {
  platform::system::Clock::setManual(true);
  const auto settle = [] {
    for (double ms : {0.0, 600.0}) {
      platform::system::Clock::advance(ms);
      platform::tween::Tween::update();
      platform::app::TimerQueue::instance().runDue();
    }
  };
  auto window = ui::BehaviorWindow::open(cls);
  ASSERT_TRUE(window);
  const auto face = [&window] { return window->panel->slicedRect->tilemap->get_alpha(); };
  EXPECT_DOUBLE_EQ(face(), 1);  // as the window opens
  ui::nodeproperties::registerPropertyUI("test.Faded", [](const logic::NodePtr& node) {
    auto panel = ui::nodeproperties::PropertyLayout::create(node);
    panel->fadeBG = true;
    return panel;
  });
  enum class Way { ok, remove, drop };
  struct Case {
    double before;
    bool faded;
    bool live;
    Way way;
    double shown;
  };
  // Only a panel that asks dims, and never in live play; every way of closing leaves the alpha from before.
  for (const Case c : {Case{1, true, false, Way::ok, 0.3}, Case{0.5, true, false, Way::remove, 0.3},
                       Case{0.8, true, false, Way::drop, 0.3}, Case{1, true, true, Way::ok, 1},
                       Case{1, false, false, Way::ok, 1}, Case{1, false, false, Way::remove, 1}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.before << (c.faded ? " faded" : " plain")
                                    << (c.live ? " live" : " edit") << " way " << static_cast<int>(c.way));
    window->setWorkbenchAlpha(c.before);
    settle();
    RunState::live = c.live;
    auto b = block(c.faded ? "Faded" : "Plain");
    if (c.faded) b->behaviorType = "test.Faded";
    auto props = open(b);
    settle();
    EXPECT_DOUBLE_EQ(face(), c.shown);
    switch (c.way) {
      case Way::ok: click(props->okBtn); break;
      case Way::remove: click(props->deleteBtn); break;
      case Way::drop: Workbench::resetProps(b); break;
    }
    settle();
    EXPECT_DOUBLE_EQ(face(), c.before);
  }
  // Filled again while open, the pop-up still gives back the alpha from before it first dimmed.
  RunState::live = false;
  auto b = block("Faded");
  b->behaviorType = "test.Faded";
  auto props = open(b);
  props->populate(b, false);
  settle();
  click(props->okBtn);
  settle();
  EXPECT_DOUBLE_EQ(face(), 1);
  platform::system::Clock::setManual(false);
}

}  // namespace node_properties_test
