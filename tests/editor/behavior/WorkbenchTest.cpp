// The editor's view of a graph level: one workbench per level, the stack of open levels, the pictures of
// blocks and links, the bounding box, the triangle lists and the watched entity of the behaviour window.
#include <gtest/gtest.h>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"
#include "support/EntitySupport.hpp"
#include "support/WithoutEditor.hpp"

namespace workbench_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::Workbench;

// A bare node for these tests: it belongs to the given class, carries no data and has only its
// name set. The default setup still gives it a first input and a first output, which the link test
// joins.
struct Block : logic::Node {
  explicit Block(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Block"}) {}
};

TEST(Workbench, ALevelGetsOneWorkbenchWhoseFirstChildIsItsLinkLayer) {
  auto cls = core::EntityClass::create(7);
  auto level = logic::Graph::byGroupId("abc", cls);
  auto wb = Workbench::of(level);
  ASSERT_TRUE(wb);
  // A second lookup must hand back the same object, since the pictures of blocks and links are
  // kept on the workbench and a fresh one would start without them.
  EXPECT_EQ(Workbench::of(level), wb);
  EXPECT_EQ(wb->get_graph(), level);
  EXPECT_EQ(wb->get_name(), "[Workbench] abc");
  EXPECT_EQ(wb->getChildAt(0), wb->links);
  EXPECT_EQ(Workbench::of(nullptr), nullptr);
  // Cleaning the level takes its canvas down and lets go of it.
  level->cleanup();
  EXPECT_EQ(level->view, nullptr);
  // The test's own pointer keeps the workbench alive after the level has let go of it, so its
  // emptiness can still be checked. Even the link layer, child 0 from the start, is gone.
  EXPECT_EQ(wb->get_numChildren(), 0);
}

// With no block to measure, getAABB falls back to a box at 0,0 of size 1 by 1 instead of an empty
// one, and says so in the trace.
TEST(Workbench, AnEmptyWorkbenchHasTheUnitBox) {
  auto cls = core::EntityClass::create(1);
  TraceCapture cap;
  const auto box = Workbench::of(cls->graph)->getAABB();
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 1);
  EXPECT_EQ(box.height, 1);
  EXPECT_TRUE(cap.contains("WARN - no AABB found"));
}

TEST(Workbench, BoxIsTheUnionOfTheBlockSpritesAndSkipsBlocksWithout) {
  auto cls = core::EntityClass::create(1);
  auto wb = Workbench::of(cls->graph);
  auto a = std::make_shared<Block>(cls);
  auto b = std::make_shared<Block>(cls);
  auto c = std::make_shared<Block>(cls);
  // All three blocks join the level, but only a and b get a sprite below. The block c is the one
  // behind the null sprite trace, and it must not pull the box towards 0,0.
  for (const auto& block : {a, b, c}) cls->graph->addNode(block);
  for (auto& [block, x, y] : {std::tuple{a, 10.0, 20.0}, std::tuple{b, -30.0, 50.0}}) {
    // The reference matters: assigning to it stores the new sprite in the view itself, where
    // getAABB looks for it.
    auto& sprite = wb->viewFor(block)->sprite;
    sprite = std::make_shared<platform::display::Sprite>();
    sprite->get_graphics().beginFill(0);
    sprite->get_graphics().drawRect(0, 0, 100, 40);
    sprite->set_x(x);
    sprite->set_y(y);
    wb->addChild(sprite);
  }
  TraceCapture cap;
  const auto box = wb->getAABB();
  EXPECT_TRUE(cap.contains("cannot get AABB of null sprite"));
  // Each sprite is 100 by 40. The one of a spans x 10 to 110 and y 20 to 60, that of b x -30 to 70
  // and y 50 to 90. The union runs from -30 to 110 and from 20 to 90, hence 140 by 70.
  EXPECT_DOUBLE_EQ(box.x, -30);
  EXPECT_DOUBLE_EQ(box.y, 20);
  EXPECT_DOUBLE_EQ(box.width, 140);
  EXPECT_DOUBLE_EQ(box.height, 70);
}

TEST(Workbench, BlockPicturesFollowTheirBlocksAndGoWithThem) {
  auto cls = core::EntityClass::create(1);
  auto top = Workbench::of(cls->graph);
  auto bundleLevel = logic::Graph::byGroupId("g", cls);
  auto block = std::make_shared<Block>(cls);
  cls->graph->addNode(block);
  auto view = top->viewFor(block);
  view->sprite = std::make_shared<platform::display::Sprite>();
  top->addChild(view->sprite);
  view->renderable = true;  // laid out
  // The flag was set on the view and is read through the block, so the two share one answer.
  EXPECT_TRUE(block->get_renderable());
  EXPECT_EQ(top->viewFor(block), view);

  // A re-keyed block keeps its picture.
  block->set_id(std::string("rekeyed"));
  EXPECT_EQ(top->viewOf(*block), view);

  // Moved into a bundle: the picture moves to the bundle's canvas.
  bundleLevel->adopt(block);
  EXPECT_EQ(top->viewOf(*block), nullptr);
  // This test never asks for the bundle level's workbench with Workbench::of, so existing() shows
  // that the canvas was there without such a call. The view must be the same object as before,
  // with its sprite re-parented, not a new picture.
  auto inner = Workbench::existing(*bundleLevel);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->viewOf(*block), view);
  EXPECT_EQ(view->sprite->get_parent().get(), inner.get());

  // Placing and labelling a block reach its picture.
  view->nameTF = bitmapFont::BitmapTextField::create();
  block->moveTo(12, 34);
  block->set_tag(std::string("hi"));
  EXPECT_EQ(view->sprite->get_x(), 12);
  EXPECT_EQ(view->sprite->get_y(), 34);
  EXPECT_EQ(view->nameTF->get_text(), "hi");

  // A block's clean-up takes its picture off the canvas.
  block->cleanup();
  EXPECT_EQ(view->sprite->get_parent(), nullptr);
  EXPECT_EQ(inner->viewOf(*block), nullptr);
  EXPECT_FALSE(block->get_renderable());
}

TEST(Workbench, RemovingABlockTakesItsLinkIndicatorsOffTheCanvasAndClearsTheHoveredLink) {
  auto cls = core::EntityClass::create(1);
  auto wb = Workbench::of(cls->graph);
  auto a = std::make_shared<Block>(cls);
  auto b = std::make_shared<Block>(cls);
  cls->graph->addNode(a);
  cls->graph->addNode(b);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  ASSERT_TRUE(link);
  auto linkView = wb->linkViewFor(link);
  linkView->indicator = std::make_shared<platform::display::Sprite>();
  wb->addChild(linkView->indicator);

  Workbench::state().overLink = link;
  // Removing is not cleaning: the indicator leaves the canvas and the hovered link is forgotten,
  // yet the link object itself stays uncleaned.
  cls->graph->removeNode(a);
  EXPECT_EQ(Workbench::state().overLink, nullptr);
  EXPECT_EQ(linkView->indicator->get_parent(), nullptr);
  EXPECT_FALSE(link->get_cleaned());

  Workbench::state().overLink = link;
  TraceCapture cap;
  // The block has already left the level, so this removal is only traced as a mismatch. The
  // hovered link is cleared all the same.
  cls->graph->removeNode(a);
  EXPECT_EQ(Workbench::state().overLink, nullptr);
  EXPECT_TRUE(cap.contains("it doesn't belong to"));
}

TEST(Workbench, TheStackKeepsOneFocusAndThePasteEntryFollowsIt) {
  auto cls = core::EntityClass::create(1);
  auto top = Workbench::of(cls->graph);
  auto inner = Workbench::of(logic::Graph::byGroupId("g", cls));
  // The stack is static and shared by all tests in the program, so this test relies on finding it
  // empty and empties it again with popAll.
  EXPECT_EQ(Workbench::get_inFocus(), nullptr);

  std::vector<std::string> pasted;
  top->pasteCallback = [&](const std::string& t) -> std::optional<std::string> {
    pasted.push_back("top:" + t);
    return std::nullopt;
  };
  inner->pasteCallback = [&](const std::string& t) -> std::optional<std::string> {
    pasted.push_back("inner:" + t);
    return std::nullopt;
  };

  TraceCapture cap;
  Workbench::push(nullptr);
  EXPECT_TRUE(cap.contains("cannot push null workbench!"));
  Workbench::push(top);
  EXPECT_TRUE(top->displayed);
  Workbench::pasteFromPage("a");
  // A workbench that is already on the stack is refused with a trace, and the size stays 1. The
  // null push before it added nothing either.
  Workbench::push(top);
  EXPECT_TRUE(cap.contains("Refusing to re-push workbench:"));
  EXPECT_EQ(Workbench::stack().size(), 1u);

  Workbench::push(inner);
  EXPECT_EQ(Workbench::get_inFocus(), inner);
  EXPECT_EQ(logic::GraphHooks::editor().inFocus(), inner->get_graph());  // what new blocks and pastes join
  Workbench::pasteFromPage("b");
  EXPECT_EQ(Workbench::pop(), inner);
  EXPECT_EQ(Workbench::get_inFocus(), top);
  Workbench::pasteFromPage("c");
  Workbench::popAll();
  EXPECT_EQ(Workbench::get_inFocus(), nullptr);
  // With the stack empty the entry keeps its last target.
  Workbench::pasteFromPage("d");
  // The targets in order: top after its push, inner while it lies above, top again after the pop,
  // and still top once popAll has emptied the stack.
  EXPECT_EQ(pasted, (std::vector<std::string>{"top:a", "inner:b", "top:c", "top:d"}));
}

TEST(Workbench, ABundleOpensAndClosesItsInsideOnlyWithTheEditorThere) {
  auto cls = core::EntityClass::create(1);
  auto bundle = std::make_shared<logic::NodeGroup>(cls, Dynamic());
  bundle->initGroup();
  {
    // The guard lasts until the closing brace. Within it zoomIn must not even create a view for
    // the inside level; after it the same call opens the inside.
    const testsupport::WithoutEditor playOnly;
    bundle->zoomIn();  // a run that only plays opens nothing
    EXPECT_EQ(Workbench::get_inFocus(), nullptr);
    EXPECT_EQ(bundle->childGraph->view, nullptr);
  }

  bundle->zoomIn();
  ASSERT_TRUE(Workbench::get_inFocus());
  EXPECT_EQ(Workbench::get_inFocus()->get_graph(), bundle->childGraph);
  bundle->zoomOut();
  EXPECT_EQ(Workbench::get_inFocus(), nullptr);
}

TEST(Workbench, LinksAreNotDrawnOnAWorkbenchThatWasNeverShown) {
  auto cls = core::EntityClass::create(1);
  auto wb = Workbench::of(cls->graph);
  // Two numbers make no triangle and serve only as a marker: if renderLinks cleared or refilled
  // the list, the size would no longer be 2.
  wb->triList->verts = {1, 2};
  wb->renderLinks(false, true);
  EXPECT_FALSE(wb->displayed);
  EXPECT_EQ(wb->triList->verts.size(), 2u);
  EXPECT_TRUE(wb->links->get_graphics().get_commands().empty());
}

TEST(TriList, ConcatAppendsEveryListAndKeepsTheIndices) {
  render::TriList a;
  a.verts = {0, 0, 1, 0, 0, 1};
  a.idx = {0, 1, 2};
  a.uvs = {0, 0, 1, 0, 0, 1};
  render::TriList b = a;
  a.concat(b);
  EXPECT_EQ(a.verts.size(), 12u);
  // The indices are appended as they are, not shifted by the three vertices already there, so the
  // second triple reads 0, 1, 2 and not 3, 4, 5. Code that uses a merged list has to reckon with
  // that.
  EXPECT_EQ(a.idx, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(a.uvs.size(), 12u);
  a.clear();
  EXPECT_TRUE(a.verts.empty() && a.idx.empty() && a.uvs.empty());
}

TEST(BehaviorWindow, TheWatchedEntityIsLiveModes) {
  auto cls = core::EntityClass::create(1);
  auto a = testsupport::entityOf(cls, 1);
  auto b = testsupport::entityOf(cls, 2);
  // While no entity has been chosen, every entity asked about here counts as watched. Choosing a
  // narrows it to a alone, in the window and in LiveMode alike, and null is then not watched.
  EXPECT_TRUE(ui::BehaviorWindow::watching(a));
  EXPECT_TRUE(ui::BehaviorWindow::watching(b));
  ui::BehaviorWindow::set_watching(a);
  EXPECT_TRUE(logic::LiveMode::watching(a));
  EXPECT_FALSE(logic::LiveMode::watching(b));
  EXPECT_TRUE(ui::BehaviorWindow::watching(a));
  EXPECT_FALSE(ui::BehaviorWindow::watching(b));
  EXPECT_FALSE(ui::BehaviorWindow::watching(nullptr));
}

}  // namespace workbench_test
