// The small pieces around blocks on a real workbench: the notes and error bubbles in a block's picture, the
// trail of open bundles with its done segment, and the cursor names sent to the host page.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BreadCrumbs.hpp"
#include "editor/behavior/NodeErrorPopup.hpp"
#include "editor/behavior/NodeNotesPopup.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/CursorManager.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "platform/app/Mouse.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/TestPageBridge.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace node_popups_test {

using platform::Dynamic;
using platform::events::MouseEvent;
using ui::NodeView;
using ui::Workbench;

struct Checked : logic::Node {
  Checked(const logic::EntityClassPtr& cls, const Dynamic& record)
      : Node(cls, record, logic::NodeSetup{.name = "Checked", .inputCount = 1, .outputCount = 1}) {}
  void validate() override { errorMessage = invalid; }
  std::optional<std::string> invalid;
};

class NodePopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::AssetLoader::cachedUrls[NodeView::TILEMAP_PATH] = true;
    util::AssetLoader::cachedAssets[NodeView::ATLAS_ID] =
        std::make_shared<platform::display::BitmapData>(256, 128, true, 0xFF808080);
    // Capitals 10 wide, lines 12 high: the notes measure the same on every machine.
    labeltest::cacheFont(com::corvix::components::Style::BITMAP_FONT);
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    Workbench::state().container = std::make_shared<platform::display::Sprite>();
    top = Workbench::of(cls->graph);
    platform::system::TraceCapture quiet;
    Workbench::push(top);
  }

  std::shared_ptr<Checked> block(const Dynamic& record = Dynamic(), double x = 0, double y = 0) {
    auto b = std::make_shared<Checked>(cls, record);
    b->evalPos = math::Vector2D(x, y);
    cls->graph->addNode(b);
    return b;
  }
  std::shared_ptr<NodeView> drawn(const std::shared_ptr<Checked>& b) {
    auto view = top->viewFor(b);
    platform::system::TraceCapture quiet;
    view->makeRenderable();
    return view;
  }
  static void press(const std::shared_ptr<platform::display::DisplayObject>& target, const char* type) {
    target->dispatchEvent(std::make_shared<MouseEvent>(type, true));
  }

  logic::EntityClassPtr cls = core::EntityClass::create(4109);
  std::shared_ptr<Workbench> top;
  platform::system::TraceCapture trace;
};

// --- notes bubble ---

TEST_F(NodePopupsTest, ASavedOpenNotesBubbleComesBackCentredAboveTheBlockInTheAtlasSkin) {
  auto b = block(Dynamic::record({{"notes", "AAAB"}, {"n_o", 1}}));
  auto view = drawn(b);
  ASSERT_TRUE(view->notesPopup);
  const auto& bubble = *view->notesPopup;
  const auto& map = bubble.slicedRect->tilemap;
  EXPECT_EQ(bubble.get_notes(), "AAAB");
  EXPECT_EQ(map->get_parent(), view->sprite);
  EXPECT_EQ(bubble.label->get_parent(), view->sprite);
  EXPECT_DOUBLE_EQ(map->get_alpha(), 0.9);

  const double lw = bubble.label->get_width(), lh = bubble.label->get_height();
  ASSERT_GT(lw, 0);
  // Centred on the face (the label sits on whole pixels), the box around it.
  EXPECT_NEAR(bubble.label->get_x(), (120 - lw) / 2, 0.5);
  EXPECT_DOUBLE_EQ(bubble.label->get_y(), -(lh + 20));
  EXPECT_EQ(map->get_x(), std::trunc(bubble.label->get_x() - 20));
  EXPECT_EQ(map->get_y(), std::trunc(-(lh + 30)));
  EXPECT_EQ(bubble.slicedRect->width, static_cast<int>(lw + 40));
  EXPECT_EQ(bubble.slicedRect->height, static_cast<int>(lh + 20));
  EXPECT_EQ(map->get_height(), bubble.slicedRect->height + 10);
  // The box ends 10 pixels above the block, the pointer hangs from its middle.
  EXPECT_EQ(map->get_y() + bubble.slicedRect->height, -10);
  EXPECT_EQ(bubble.arrowTile->get_x(), std::trunc((map->get_width() - 16) / 2));
  EXPECT_EQ(bubble.arrowTile->get_y(), std::trunc(lh + 20) - 1);
  EXPECT_DOUBLE_EQ(bubble.arrowTile->get_scaleX(), 0.5);

  // One skin for every bubble: 16-pixel slices from x 150 of the block atlas, the pointer at (40, 80, 32, 16).
  ASSERT_TRUE(ui::NodeNotesPopup::nineSlice);
  EXPECT_EQ(ui::NodeNotesPopup::nineSlice->offsetX, 150);
  EXPECT_EQ(ui::NodeNotesPopup::nineSlice->size, 16);
  const auto arrow = ui::NodeNotesPopup::nineSlice->tileset->getRect(ui::NodeNotesPopup::arrowRectId);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(*arrow, platform::geom::Rectangle(40, 80, 32, 16));
  const auto skin = ui::NodeNotesPopup::nineSlice;
  auto other = block(Dynamic::record({{"notes", "A"}, {"n_o", 1}}), 300);
  drawn(other);
  EXPECT_EQ(ui::NodeNotesPopup::nineSlice, skin);
}

TEST_F(NodePopupsTest, ABubbleMadeBeforeItsFontArrivesLaysOutAgainWhenItComes) {
  ui::BitmapLabel::fontCache.clear();
  auto b = block(Dynamic::record({{"notes", "AAAB"}, {"n_o", 1}}));
  auto view = drawn(b);
  ASSERT_TRUE(view->notesPopup);
  const int unmeasured = view->notesPopup->slicedRect->width;  // the label's stored size, not its text's
  labeltest::cacheFont(com::corvix::components::Style::BITMAP_FONT);
  view->notesPopup->label->drawNow();
  const double lw = view->notesPopup->label->get_width();
  ASSERT_GT(lw, 0);
  EXPECT_EQ(view->notesPopup->slicedRect->width, static_cast<int>(lw + 40));
  EXPECT_NE(view->notesPopup->slicedRect->width, unmeasured);
  EXPECT_EQ(view->notesPopup->slicedRect->tilemap->get_y() + view->notesPopup->slicedRect->height, -10);
}

TEST_F(NodePopupsTest, LongNotesWrapAt180AndTheBubbleFollowsTheBlocksNotes) {
  auto b = block(Dynamic::record({{"notes", "A"}, {"n_o", 1}}));
  auto view = drawn(b);
  ASSERT_TRUE(view->notesPopup);
  const double oneLine = view->notesPopup->label->get_height();

  // Set on the block, shown at once; longer than 180 pixels it wraps and grows upwards only.
  std::string longNotes;
  for (int i = 0; i < 12; ++i) longNotes += "AAAA ";
  b->set_notes(longNotes);
  const auto& bubble = *view->notesPopup;
  EXPECT_EQ(bubble.get_notes(), longNotes);
  EXPECT_LE(bubble.label->get_width(), 180);
  EXPECT_GT(bubble.label->get_height(), oneLine);
  EXPECT_EQ(bubble.slicedRect->tilemap->get_y() + bubble.slicedRect->height, -10);

  // Saved notes of any length give a bubble of bounded text.
  b->set_notes(std::string(100000, 'A'));
  EXPECT_LE(view->notesPopup->get_notes().size(), ui::NodeNotesPopup::MAX_CHARS);

  // No notes: the bubble goes, and the record no longer asks for it.
  const auto map = view->notesPopup->slicedRect->tilemap;
  const auto label = view->notesPopup->label;
  b->set_notes(std::nullopt);
  EXPECT_EQ(view->notesPopup, nullptr);
  EXPECT_EQ(b->n_o, 0);
  EXPECT_EQ(b->data().field("n_o").toInt(), 0);
  EXPECT_EQ(map->get_parent(), nullptr);
  EXPECT_EQ(label->get_parent(), nullptr);
}

// --- error bubble ---

TEST_F(NodePopupsTest, TheErrorBoxFitsItsTextPlus40AndStaysCentredOn54) {
  auto b = block();
  b->invalid = "Pick a target";
  auto view = drawn(b);
  ASSERT_TRUE(view->errorPopup);
  auto& bubble = *view->errorPopup;
  EXPECT_EQ(bubble.sprite->get_parent(), view->sprite);
  EXPECT_TRUE(bubble.isOpen());
  // Grows with the text, then shrinks back, always centred on 54 and ending at the block's top.
  double shortWidth = 0;
  for (const std::string text : {"Pick a target", "Pick a target for this block, and a longer one", "Short"}) {
    SCOPED_TRACE(text);
    bubble.set_error(text);
    bubble.open();
    const auto& s = *bubble.sprite;
    EXPECT_DOUBLE_EQ(s.get_width(), bubble.label->get_width() + 40);
    EXPECT_DOUBLE_EQ(s.get_x() + s.get_width() / 2, 54);
    EXPECT_DOUBLE_EQ(s.get_y(), -s.get_height());
    EXPECT_DOUBLE_EQ(s.get_height(), 48 + 10 - 1);  // the box, then the pointer from its last row
    EXPECT_DOUBLE_EQ(bubble.label->get_x(), 20);
    EXPECT_NEAR(bubble.label->get_y(), 24 - bubble.label->get_height() / 2, 0.5);
    if (shortWidth == 0) shortWidth = s.get_width();
  }
  EXPECT_LT(bubble.sprite->get_width(), shortWidth);
}

TEST_F(NodePopupsTest, APressOnTheErrorBubbleHidesItClearsTheErrorAndNeverReachesTheBlock) {
  auto b = block();
  b->invalid = "Pick a target";
  auto view = drawn(b);
  ASSERT_TRUE(view->errorPopup && view->errorPopup->isOpen());
  int blockPresses = 0;
  view->sprite->addEventListener(MouseEvent::MOUSE_DOWN,
                                 platform::events::Listener([&blockPresses](platform::events::Event&) { ++blockPresses; }));
  press(view->errorPopup->sprite, MouseEvent::MOUSE_DOWN);
  EXPECT_FALSE(view->errorPopup->isOpen());
  EXPECT_EQ(b->errorMessage, std::nullopt);
  EXPECT_EQ(blockPresses, 0);
  // Hidden, not gone: the next error shows in the same bubble.
  EXPECT_EQ(view->errorPopup->sprite->get_parent(), view->sprite);
  view->displayErrors(std::string("Again"));
  EXPECT_TRUE(view->errorPopup->isOpen());

  // A block that is not drawn gets a bubble that is never on screen.
  auto hidden = ui::NodeErrorPopup(block());
  EXPECT_TRUE(trace.contains("Error: unable to display error for non-displayed node"));
  EXPECT_EQ(hidden.sprite->get_parent(), nullptr);
  hidden.set_error(std::string(100000, 'x'));
  EXPECT_LE(hidden.get_error().size(), ui::NodeErrorPopup::MAX_CHARS);
}

// Both bubbles live in the block's picture and go with it: dropping one sends no event and leaves the picture's
// display list as it is (the program's exit drops them in no order, with their listeners' owners maybe gone).
TEST_F(NodePopupsTest, ADroppedBubbleSendsNoEventAndLeavesTheBlocksPictureAlone) {
  auto b = block(Dynamic::record({{"notes", "AAAB"}, {"n_o", 1}}));
  b->invalid = "Pick a target";
  auto view = drawn(b);
  ASSERT_TRUE(view->errorPopup && view->notesPopup);
  const auto children = view->sprite->get_numChildren();
  int heard = 0;
  for (const char* type : {platform::events::Event::REMOVED, platform::events::Event::REMOVED_FROM_STAGE})
    for (const bool capture : {true, false})
      view->sprite->addEventListener(type, platform::events::Listener([&heard](platform::events::Event&) { ++heard; }),
                                     capture);
  view->errorPopup.reset();
  view->notesPopup.reset();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(view->sprite->get_numChildren(), children);
}

// --- bread-crumbs ---

TEST_F(NodePopupsTest, OneOpenBundleShowsItsSegmentAndTheDoneSegmentWhichPopsAndRemovesTheTrail) {
  EXPECT_EQ(Workbench::state().breadCrumbs, nullptr);  // the class's own level has no trail
  auto bundle = Workbench::of(logic::Graph::byGroupId("b1", cls));
  bundle->get_graph()->label = "Jumping";
  Workbench::push(bundle);
  const auto trail = Workbench::state().breadCrumbs;
  ASSERT_TRUE(trail);
  EXPECT_TRUE(trace.contains("BreadCrumbs - create"));
  EXPECT_EQ(trail->get_parent(), Workbench::state().container);
  EXPECT_EQ(trail->get_x(), 10);
  EXPECT_EQ(trail->get_y(), 10);
  ASSERT_EQ(trail->segments.size(), 2u);
  const auto& named = *trail->segments[0];
  const auto& done = *trail->segments[1];
  EXPECT_EQ(named.label->get_text(), "Jumping");
  EXPECT_EQ(named.sprite->get_x(), 0);
  EXPECT_EQ(named.label->get_x(), 22);
  EXPECT_EQ(named.sprite->get_filters().size(), 1u);  // the shadow
  EXPECT_EQ(done.label->get_text(), "");
  EXPECT_EQ(done.sprite->get_x(), static_cast<int>(named.sprite->get_width() - 26));
  EXPECT_EQ(done.label->get_x(), 32);
  EXPECT_TRUE(done.sprite->get_filters().empty());
  EXPECT_EQ(done.sprite->get_numChildren(), 2);  // its label and the green icon
  // Each segment lies under the one before it, so the tips overlap the next start.
  EXPECT_EQ(trail->getChildAt(0), done.sprite);

  // The release on the done segment leaves the bundle and goes no further.
  int reachedCanvas = 0;
  Workbench::state().container->addEventListener(MouseEvent::MOUSE_UP,
                                         platform::events::Listener([&reachedCanvas](platform::events::Event&) { ++reachedCanvas; }));
  press(trail->segments[1]->sprite, MouseEvent::MOUSE_UP);
  EXPECT_EQ(reachedCanvas, 0);
  EXPECT_EQ(Workbench::get_inFocus(), top);
  EXPECT_EQ(Workbench::state().breadCrumbs, nullptr);
  EXPECT_EQ(trail->get_parent(), nullptr);
  EXPECT_TRUE(trace.contains("BreadCrumbs - clean"));
}

TEST_F(NodePopupsTest, NestedBundlesListOutermostFirstAndAnEmptyNameLooksLikeDoneButDoesNothing) {
  auto outer = Workbench::of(logic::Graph::byGroupId("b1", cls));
  outer->get_graph()->label = "Jumping";
  auto inner = Workbench::of(logic::Graph::byGroupId("b2", cls));
  inner->get_graph()->label = "";
  Workbench::push(outer);
  Workbench::push(inner);
  const auto trail = Workbench::state().breadCrumbs;
  ASSERT_TRUE(trail);
  ASSERT_EQ(trail->segments.size(), 3u);
  EXPECT_EQ(trail->segments[0]->label->get_text(), "Jumping");
  EXPECT_EQ(trail->segments[1]->label->get_text(), "");
  // Later segments' labels move 10 right, clear of the tip before them.
  EXPECT_EQ(trail->segments[1]->label->get_x(), 32);
  EXPECT_EQ(trail->segments[1]->sprite->get_x(), static_cast<int>(trail->segments[0]->sprite->get_width() - 26));
  // The unnamed bundle's segment is drawn as the done one: 80 wide plus the tip, the icon, no shadow.
  const auto& unnamed = *trail->segments[1];
  EXPECT_DOUBLE_EQ(unnamed.sprite->get_width(), 80 - 10 + 18);
  EXPECT_TRUE(unnamed.sprite->get_filters().empty());
  EXPECT_EQ(unnamed.sprite->get_numChildren(), 2);
  press(unnamed.sprite, MouseEvent::MOUSE_UP);
  EXPECT_EQ(Workbench::get_inFocus(), inner);
  EXPECT_EQ(trail->segments.size(), 3u);

  // Done leaves the inner bundle only: the trail is rebuilt for the outer one.
  press(trail->segments[2]->sprite, MouseEvent::MOUSE_UP);
  EXPECT_EQ(Workbench::get_inFocus(), outer);
  EXPECT_EQ(Workbench::state().breadCrumbs, trail);
  ASSERT_EQ(trail->segments.size(), 2u);
  EXPECT_EQ(trail->get_numChildren(), 2);
  EXPECT_EQ(trail->segments[0]->label->get_text(), "Jumping");
}

// --- cursor ---

TEST_F(NodePopupsTest, CursorNamesGoToTheHostPageOnlyAndEveryTime) {
  // No page: nothing is asked and the platform's cursor stays.
  const auto before = platform::app::Mouse::get_cursor();
  for (const char* name : {"pointer", "select", "auto", "resize"}) ui::CursorManager::select(name);
  EXPECT_FALSE(platform::app::PageBridge::available());
  EXPECT_EQ(platform::app::Mouse::get_cursor(), before);

  const auto page = pagetest::TestPageBridge::install();
  for (const char* name : {"pointer", "pointer", "select", "auto"}) ui::CursorManager::select(name);
  std::vector<std::string> sent;
  for (const auto& call : page->calls) {
    EXPECT_EQ(call.name, "setCursor");
    ASSERT_EQ(call.args.size(), 1u);
    sent.push_back(call.args[0].toText());
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"pointer", "pointer", "select", "auto"}));
}

}  // namespace node_popups_test
