// The graph levels of a class: the registry by bundle id, the stack of open levels, block and link
// membership, the bounding box; the triangle lists and the watched entity of live highlighting.
#include <gtest/gtest.h>

#include "app/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"
#include "ui/BehaviorWindow.hpp"
#include "ui/Workbench.hpp"
#include "support/EntitySupport.hpp"

namespace workbench_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::Workbench;

// The smallest node the levels accept: a class, a null value and a name. The link test uses its
// first input and output port, which come from the base class.
struct Block : logic::Node {
  explicit Block(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Block"}) {}
};

// Looking up an id creates the workbench when it is missing, traces that, and returns the same
// object on later calls. The class's own workbench is made along with the class and has an empty
// group id.
TEST(Workbench, ByGroupIdRegistersOnceAndRemovalOfAnUnknownIdIsTraced) {
  auto cls = core::EntityClass::create(7);
  ASSERT_TRUE(cls->workbench);
  EXPECT_EQ(cls->workbench->groupId, "");
  EXPECT_EQ(cls->workbench->label, "Workbench");

  TraceCapture cap;
  auto first = Workbench::byGroupId("abc", cls);
  ASSERT_TRUE(first);
  EXPECT_TRUE(cap.contains("precreate missing workbench for missing groupId:abc"));
  EXPECT_EQ(first->get_name(), "[Workbench] abc");
  EXPECT_EQ(Workbench::byGroupId("abc", cls), first);
  // The workbench's first child is its link layer.
  EXPECT_EQ(first->getChildAt(0), first->links);

  // Once removed, the id is free again, so the next lookup builds a new workbench instead of
  // returning the old one.
  Workbench::removeByGroupId("abc");
  EXPECT_NE(Workbench::byGroupId("abc", cls), first);
  // Drops the messages gathered so far, so that the check below can only match what the next call
  // traces.
  cap.clear();
  Workbench::removeByGroupId("nope");
  EXPECT_TRUE(cap.contains("Error! cannot remove unknown workbench for group id:nope"));
}

// With no blocks to measure, the box falls back to 1 by 1 at the origin, never zero-sized, and a
// warning is traced.
TEST(Workbench, AnEmptyWorkbenchHasTheUnitBox) {
  auto cls = core::EntityClass::create(1);
  TraceCapture cap;
  const auto box = cls->workbench->getAABB();
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 1);
  EXPECT_EQ(box.height, 1);
  EXPECT_TRUE(cap.contains("WARN - no AABB found"));
}

TEST(Workbench, BoxIsTheUnionOfTheBlockSpritesAndSkipsBlocksWithout) {
  auto cls = core::EntityClass::create(1);
  auto wb = cls->workbench;
  auto a = std::make_shared<Block>(cls);
  auto b = std::make_shared<Block>(cls);
  // Gets no sprite on purpose: it must be skipped with a trace message and leave the box
  // unchanged.
  auto c = std::make_shared<Block>(cls);
  for (auto& [block, x, y] : {std::tuple{a, 10.0, 20.0}, std::tuple{b, -30.0, 50.0}}) {
    block->sprite = std::make_shared<platform::display::Sprite>();
    block->sprite->get_graphics().beginFill(0);
    block->sprite->get_graphics().drawRect(0, 0, 100, 40);
    block->sprite->set_x(x);
    block->sprite->set_y(y);
    wb->addChild(block->sprite);
  }
  for (const auto& block : {a, b, c}) wb->addNode(block);
  TraceCapture cap;
  const auto box = wb->getAABB();
  EXPECT_TRUE(cap.contains("cannot get AABB of null sprite"));
  // The first block covers x 10 to 110 and y 20 to 60, the second x -30 to 70 and y 50 to 90.
  // Their union runs from -30 to 110 and from 20 to 90, hence 140 by 70.
  EXPECT_DOUBLE_EQ(box.x, -30);
  EXPECT_DOUBLE_EQ(box.y, 20);
  EXPECT_DOUBLE_EQ(box.width, 140);
  EXPECT_DOUBLE_EQ(box.height, 70);
}

TEST(Workbench, BlocksJoinOnceAndKeepTheWorkbenchThatAdoptedThem) {
  auto cls = core::EntityClass::create(1);
  auto top = cls->workbench;
  auto inner = Workbench::byGroupId("g", cls);
  auto block = std::make_shared<Block>(cls);

  top->addNode(block);
  EXPECT_EQ(block->get_workbench(), top);
  TraceCapture cap;
  // Adding a block again to its own workbench is reported and leaves the set at one entry.
  top->addNode(block);
  EXPECT_TRUE(cap.contains("ERROR: attempting to re-add existing node"));
  EXPECT_EQ(top->nodes.size(), 1u);

  // Entered in a second workbench's set, but still owned by the first.
  cap.clear();
  // The error message does not mean that the call was refused: the block enters this set as well,
  // while its owner remains the first workbench.
  inner->addNode(block);
  EXPECT_TRUE(cap.contains(">> ERROR! attempting to add node:"));
  EXPECT_EQ(block->get_workbench(), top);
  EXPECT_TRUE(inner->nodes.contains(block));

  // Removal by the owner also clears the block's back reference, so it no longer reports a
  // workbench.
  top->removeNode(block);
  EXPECT_FALSE(top->nodes.contains(block));
  EXPECT_EQ(block->get_workbench(), nullptr);
}

TEST(Workbench, RemovingABlockDropsItsLinksAndPortsFromTheLevelAndClearsTheHoveredLink) {
  auto cls = core::EntityClass::create(1);
  auto wb = cls->workbench;
  auto a = std::make_shared<Block>(cls);
  auto b = std::make_shared<Block>(cls);
  wb->addNode(a);
  wb->addNode(b);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  ASSERT_TRUE(link);
  // Connecting two ports does not replace this step: the level's table is filled by addLink, which
  // also sets the link's weak reference to its workbench.
  wb->addLink(link, link->linkId);
  EXPECT_EQ(link->workbench.lock(), wb);
  // The port lists are filled by hand here, so that the removal below has entries of this block to
  // drop.
  wb->outputPorts.push_back(a->outputs[0]);
  wb->inputPorts.push_back(a->inputs[0]);

  // A second registration under the same id is ignored.
  auto other = std::make_shared<logic::Link>();
  wb->addLink(other, link->linkId);
  EXPECT_EQ(wb->linkTable.at(link->linkId), link);

  Workbench::overLink = link;
  // Removing one end is enough to take the link out of the table, even though the other block
  // stays in the level.
  wb->removeNode(a);
  EXPECT_EQ(Workbench::overLink, nullptr);
  EXPECT_TRUE(wb->linkTable.empty());
  EXPECT_TRUE(wb->outputPorts.empty());
  EXPECT_TRUE(wb->inputPorts.empty());
  // The link itself stays: removing a block from a level does not delete its links.
  EXPECT_FALSE(link->get_cleaned());

  // The block has already left the level, so this removal only traces that it does not belong. The
  // hovered link is cleared all the same, so that reset does not depend on membership.
  Workbench::overLink = link;
  TraceCapture cap;
  wb->removeNode(a);
  EXPECT_EQ(Workbench::overLink, nullptr);
  EXPECT_TRUE(cap.contains("it doesn't belong to"));
}

TEST(Workbench, TheStackKeepsOneFocusAndThePasteEntryFollowsIt) {
  auto cls = core::EntityClass::create(1);
  auto top = cls->workbench;
  auto inner = Workbench::byGroupId("g", cls);
  // The stack is static and shared between tests, so this holds only if earlier tests left it
  // empty. The popAll further down restores that state.
  EXPECT_EQ(Workbench::get_inFocus(), nullptr);

  std::vector<std::string> pasted;
  // Each callback marks the text with its own level, so the final list shows which workbench
  // received each paste.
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
  RunState::pasteCallback("a");
  // Pushing the workbench that is already on the stack is refused, so the depth stays at one and a
  // single pop would still remove it.
  Workbench::push(top);
  EXPECT_TRUE(cap.contains("Refusing to re-push workbench:"));
  EXPECT_EQ(Workbench::_workbenchStack.size(), 1u);

  Workbench::push(inner);
  EXPECT_EQ(Workbench::get_inFocus(), inner);
  RunState::pasteCallback("b");
  // Returns the level that was removed. Focus goes back to the one below, and the paste entry is
  // pointed at it again, which is why "c" reaches the top level.
  EXPECT_EQ(Workbench::pop(), inner);
  EXPECT_EQ(Workbench::get_inFocus(), top);
  RunState::pasteCallback("c");
  Workbench::popAll();
  EXPECT_EQ(Workbench::get_inFocus(), nullptr);
  // With the stack empty the entry keeps its last target.
  RunState::pasteCallback("d");
  EXPECT_EQ(pasted, (std::vector<std::string>{"top:a", "inner:b", "top:c", "top:d"}));
}

TEST(Workbench, LinksAreNotDrawnOnAWorkbenchThatWasNeverShown) {
  auto cls = core::EntityClass::create(1);
  auto wb = cls->workbench;
  // Marker values, not real geometry: finding both still there afterwards shows that renderLinks
  // left the list of a workbench not on display untouched.
  wb->triList->verts = {1, 2};
  wb->renderLinks();
  EXPECT_FALSE(wb->displayed);
  EXPECT_EQ(wb->triList->verts.size(), 2u);
}

TEST(TriList, ConcatAppendsEveryListAndKeepsTheIndices) {
  render::TriList a;
  a.verts = {0, 0, 1, 0, 0, 1};
  a.idx = {0, 1, 2};
  a.uvs = {0, 0, 1, 0, 0, 1};
  render::TriList b = a;
  a.concat(b);
  EXPECT_EQ(a.verts.size(), 12u);
  // The appended indices are copied as they are, not shifted by the three vertices already
  // present: the second triangle reads 0, 1, 2 and not 3, 4, 5.
  EXPECT_EQ(a.idx, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(a.uvs.size(), 12u);
  a.clear();
  EXPECT_TRUE(a.verts.empty() && a.idx.empty() && a.uvs.empty());
}

// The watched entity is static state, so the first two checks rely on nothing having been set
// before. Once one is set, a null entity does not count as watched.
TEST(BehaviorWindow, WatchingNoEntityWatchesAllAndOneEntityOnlyThatOne) {
  auto cls = core::EntityClass::create(1);
  auto a = testsupport::entityOf(cls, 1);
  auto b = testsupport::entityOf(cls, 2);
  EXPECT_TRUE(ui::BehaviorWindow::watching(a));
  EXPECT_TRUE(ui::BehaviorWindow::watching(b));
  ui::BehaviorWindow::set_watching(a);
  EXPECT_TRUE(ui::BehaviorWindow::watching(a));
  EXPECT_FALSE(ui::BehaviorWindow::watching(b));
  EXPECT_FALSE(ui::BehaviorWindow::watching(nullptr));
}

}  // namespace workbench_test
