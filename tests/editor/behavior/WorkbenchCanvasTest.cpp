// The workbench as a canvas: the hit map of links, hovering and deleting links, rectangle selection, the wheel
// menus, bundling, paste and the settings panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/BreadCrumbs.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace workbench_canvas_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::Workbench;

// A plain block (one input, one output) that notes every change of its links.
struct Watched : logic::Node {
  // Leaves the pin counts of the setup at their defaults, so the tests can use inputs[0] and
  // outputs[0] and nothing beyond.
  explicit Watched(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Watched"}) {}
  // Appends the change code instead of acting on it, so a test can compare the exact sequence. One
  // deletion must leave {2} on both ends, which also rules out a block being told twice.
  void onLinkChanged(const logic::LinkPtr&, std::int32_t change) override { changes.push_back(change); }
  std::vector<std::int32_t> changes;
};

// One class whose top level is on screen, with an overlay for menus and panels.
struct Canvas {
  // Initialised before the constructor body runs, which needs its graph to find the workbench.
  logic::EntityClassPtr cls = core::EntityClass::create(3);
  std::shared_ptr<Workbench> wb;

  // Replaces the shared overlay before the level is pushed. A fresh sprite per Canvas keeps
  // menus() from counting menus that an earlier Canvas in the same test left open.
  Canvas() {
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    wb = Workbench::of(cls->graph);
    Workbench::push(wb);
  }

  // Builds a block as the canvas expects to find it: filed in the graph and in the behaviour
  // component, with a 100 x 40 picture on the workbench. The group is set before the block is
  // added; leaving it empty puts the block on the top level.
  std::shared_ptr<Watched> block(double x, double y, const std::optional<std::string>& group = std::nullopt) {
    auto node = std::make_shared<Watched>(cls);
    node->set_group(group);
    cls->graph->addNode(node);
    // The paste tests count blocks in this set, so a block has to be here as well as in the graph.
    cls->behaviors()->nodes.insert(node);
    // A reference to the view's own sprite slot: the assignment below gives the view its picture.
    // With a copy, viewOf(...)->sprite would not be the sprite placed on the canvas.
    auto& sprite = wb->viewFor(node)->sprite;
    sprite = std::make_shared<platform::display::Sprite>();
    sprite->get_graphics().beginFill(0);
    // This area decides what a selection rectangle touches. A block at (250, 150) covers x 250 to
    // 350, so a rectangle ending at x 300 cuts through it.
    sprite->get_graphics().drawRect(0, 0, 100, 40);
    sprite->set_x(x);
    sprite->set_y(y);
    wb->addChild(sprite);
    // Keeps the block's model position equal to its picture's, since bundling is later checked
    // against that position.
    node->evalPos = math::Vector2D(x, y);
    return node;
  }

  // Paints the hit-map pixel under a window point in a link's colour, as its stroke would.
  void paint(const logic::LinkPtr& link, double x, double y) {
    // Makes sure there is a map of the right size to paint on, as the data is null after a
    // release.
    wb->hitMap.checkSize();
    // One map pixel stands for 5 x 5 window pixels: (101, 53) gives 20.2 and 10.6, floored to
    // pixel (20, 10). The id fills the low 24 bits under an opaque alpha, so it reads back
    // unchanged as long as it fits in them.
    wb->hitMap.data->fillRect({std::floor(x * 0.2), std::floor(y * 0.2), 1, 1},
                               0xFF000000u | static_cast<std::uint32_t>(link->linkId));
  }

  // Fills in the stage position by hand and leaves the local one at 0, because these events go
  // straight to the workbench's handlers and no dispatch works the position out.
  static platform::events::MouseEvent mouse(const char* type, double x, double y, int delta = 0) {
    platform::events::MouseEvent event(type, true, false, 0, 0, nullptr, false, false, false, false, delta);
    event.set_stageX(x);
    event.set_stageY(y);
    return event;
  }
  // Calls the handler directly, so no hit test picks a target: a press lands on the canvas even
  // where a block's picture lies.
  void press(double x, double y) {
    auto e = mouse("mouseDown", x, y);
    wb->onMouseDown(e);
  }
  void move(double x, double y) {
    auto e = mouse("mouseMove", x, y);
    wb->onMouseMove(e);
  }
  void release(double x, double y) {
    auto e = mouse("mouseUp", x, y);
    wb->onMouseUp(e);
  }

  // The whole behaviour document as text. Comparing it before and after an action shows that
  // nothing in the saved graph changed.
  std::string saved() const { return platform::dynamic::Json::stringify(cls->behaviors()->document()); }
  // The position in the history, not its length: after an undo it drops by one while the undone
  // record can still be in the list.
  std::size_t edits() const { return cls->behaviors()->history->get_position(); }
  // The record just before the current position. At least one edit must exist: at position 0 the
  // index wraps round to a huge value.
  Dynamic lastEdit() const { return cls->behaviors()->history->get_updates().at(edits() - 1); }

  // Looks through the overlay's children and keeps the wheel menus, since panels share the
  // overlay. Two menus left on top of each other would show up here as two entries.
  std::vector<std::shared_ptr<com::corvix::components::WheelMenu>> menus() const {
    std::vector<std::shared_ptr<com::corvix::components::WheelMenu>> found;
    for (std::int32_t i = 0; i < RunState::overlay->get_numChildren(); ++i)
      if (auto m = std::dynamic_pointer_cast<com::corvix::components::WheelMenu>(RunState::overlay->getChildAt(i)))
        found.push_back(m);
    return found;
  }
};

TEST(WorkbenchCanvas, HitMapIsAFifthOfTheWindowAndOnlyLinkIdsReadAsLinks) {
  Canvas c;
  auto a = c.block(0, 0), b = c.block(200, 0);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  ASSERT_TRUE(link);
  c.wb->hitMap.checkSize();
  // 960 x 640 times 0.2 gives 192 x 128.
  EXPECT_EQ(c.wb->hitMap.data->get_width(), 192);
  EXPECT_EQ(c.wb->hitMap.data->get_height(), 128);

  c.paint(link, 101, 53);
  EXPECT_EQ(c.wb->hitMap.data->getPixel(20, 10), static_cast<std::uint32_t>(link->linkId));
  EXPECT_EQ(c.wb->hitMap.linkAt(101, 53), link);
  // 20.98 and 10.98 still floor to (20, 10), while x 99 below gives 19.8 and so the unpainted
  // column 19. Positions off the map, such as column -1 or 1000, must give no link instead of
  // failing.
  EXPECT_EQ(c.wb->hitMap.linkAt(104.9, 54.9), link);  // the same hit-map pixel
  EXPECT_EQ(c.wb->hitMap.linkAt(99, 53), nullptr);
  EXPECT_EQ(c.wb->hitMap.linkAt(-5, 53), nullptr);
  EXPECT_EQ(c.wb->hitMap.linkAt(5000, 53), nullptr);

  // The green background is never a link, even if a link were filed under its value.
  c.cls->graph->linkTable[0x00FF00] = link;
  EXPECT_EQ(c.wb->hitMap.linkAt(10, 10), nullptr);
  // Takes the planted entry out again so the table matches the real links for the rest of the
  // test.
  c.cls->graph->linkTable.erase(0x00FF00);

  // Strokes reach the map unblended: every pixel is the background or one of the ids drawn, even where two
  // slanted strokes touch.
  auto strokes = std::make_shared<platform::display::Shape>();
  auto& g = strokes->get_graphics();
  // Both strokes are 18 wide, so at the left end the first covers about y 91 to 109 and the second
  // about 109 to 127: they meet there. Smoothing would mix colours along these edges, and a mixed
  // colour could read as the id of some other link.
  for (const auto& [id, y0, y1] : {std::tuple{0x0003E9u, 100.0, 100.0}, std::tuple{0x0107D2u, 118.0, 160.0}}) {
    g.lineStyle(18, id, 1, true);
    g.moveTo(10, y0);
    g.lineTo(900, y1);
  }
  c.wb->hitMap.strokes->addChild(strokes);
  c.wb->renderClickMap();
  std::set<std::uint32_t> seen;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) seen.insert(c.wb->hitMap.data->getPixel(x, y) & 0xFFFFFF);
  // Equality works both ways: no mixed colour got in, and both ids did reach the map.
  EXPECT_EQ(seen, (std::set<std::uint32_t>{0x00FF00, 0x0003E9, 0x0107D2}));
  // Removed so that the next repaint does not draw these strokes again.
  c.wb->hitMap.strokes->removeChild(strokes);

  // A bigger window makes a bigger map; repainting clears old strokes.
  RunState::WIDTH = 1280;
  c.wb->renderClickMap();
  EXPECT_EQ(c.wb->hitMap.data->get_width(), 256);
  EXPECT_EQ(c.wb->hitMap.linkAt(101, 53), nullptr);
}

// The map starts out at 16 x 16, so the first check makes it and then sizes it; later checks at the same size
// are silent, and one after a release makes it again without resizing it.
TEST(WorkbenchCanvas, FirstHitMapCheckMakesTheMapAndThenResizesIt) {
  // Set before the Canvas is built, because its constructor already makes the map. A fifth of 1280
  // x 720 is 256 x 144.
  RunState::WIDTH = 1280;
  RunState::HEIGHT = 720;
  TraceCapture trace;
  // Keeps just the messages about the map, so other traces from opening a level cannot upset the
  // exact comparisons.
  const auto clickmapTraces = [&trace] {
    std::vector<std::string> found = trace.messages();
    std::erase_if(found, [](const std::string& m) { return m.find("clickmap") == std::string::npos; });
    return found;
  };
  // Bringing the level on screen makes the map.
  Canvas c;
  EXPECT_EQ(clickmapTraces(), (std::vector<std::string>{"Initialize clickmap w:256,144",
                                                        "clickmap needs to be resized:256,144"}));
  ASSERT_TRUE(c.wb->hitMap.data);
  EXPECT_EQ(c.wb->hitMap.data->get_width(), 256);
  EXPECT_EQ(c.wb->hitMap.data->get_height(), 144);
  // The far corner lies well outside the initial 16 x 16, so this shows that the enlarged area was
  // filled with the background too.
  EXPECT_EQ(c.wb->hitMap.data->getPixel32(255, 143), ui::LinkHitMap::BACKGROUND);
  // Resizing must also hand the new data to the bitmap, or the bitmap would go on showing the old,
  // small one.
  EXPECT_EQ(c.wb->hitMap.bitmap->get_bitmapData(), c.wb->hitMap.data);

  trace.clear();
  c.wb->hitMap.checkSize();
  EXPECT_TRUE(clickmapTraces().empty());

  c.wb->hitMap.release();
  c.wb->hitMap.checkSize();
  EXPECT_EQ(clickmapTraces(), std::vector<std::string>{"Initialize clickmap w:256,144"});
}

TEST(WorkbenchCanvas, AClickOnAHoveredLinkDeletesItOnlyAtZoomOne) {
  struct Case {
    double scale;
    bool deleted;
  };
  for (const auto& [scale, deleted] : {Case{1.0, true}, Case{0.5, false}}) {
    SCOPED_TRACE(scale);
    Canvas c;
    auto a = c.block(0, 0), b = c.block(200, 0);
    auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
    ASSERT_TRUE(link);
    // Connecting already reported changes to both blocks; they are dropped here so that the codes
    // checked below come from the deletion alone.
    a->changes.clear();
    b->changes.clear();
    c.wb->set_scaleX(scale);
    c.wb->set_scaleY(scale);
    c.paint(link, 150, 20);
    c.move(150, 20);
    EXPECT_EQ(Workbench::state().overLink == link, deleted);  // hover is off at other zooms
    Workbench::state().overLink = link;                      // a hover left over from zoom 1 deletes nothing either
    const auto before = c.edits();

    // Press and release are about 2.2 pixels apart, which still counts as a click and not as a
    // pan.
    c.press(150, 20);
    c.release(152, 21);
    EXPECT_EQ(link->get_cleaned(), deleted);
    if (deleted) {
      EXPECT_EQ(c.edits(), before + 1);
      const Dynamic edit = c.lastEdit();
      EXPECT_EQ(edit.field("command").toInt(), static_cast<std::int32_t>(model::BehaviorStateCommand::delLinks));
      EXPECT_EQ(edit.field("links").length(), 1u);
      EXPECT_EQ(a->changes, std::vector<std::int32_t>{2});
      EXPECT_EQ(b->changes, std::vector<std::int32_t>{2});
      // The hover must go with the link, or the next click would act on a link that has been
      // cleaned.
      EXPECT_EQ(Workbench::state().overLink, nullptr);
      EXPECT_EQ(Workbench::state().wheelMenu, nullptr);
    } else {
      EXPECT_EQ(c.edits(), before);
      ASSERT_TRUE(Workbench::state().wheelMenu);
      // At another zoom the click falls through to the canvas and opens its menu, with the two
      // entries it has when there is nothing to paste.
      EXPECT_EQ(Workbench::state().wheelMenu->get_buttons().size(), 2u);
    }
  }
}

TEST(WorkbenchCanvas, HoverMovesOffALinkAndADragIsNoClick) {
  Canvas c;
  auto a = c.block(0, 0), b = c.block(200, 0);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  c.paint(link, 150, 20);
  c.move(150, 20);
  EXPECT_EQ(Workbench::state().overLink, link);
  // Window point (300, 300) is map pixel (60, 60), which nobody painted.
  c.move(300, 300);
  EXPECT_EQ(Workbench::state().overLink, nullptr);

  // A press and release farther apart than the drag threshold pans: no menu, no deletion, the map repainted.
  c.move(150, 20);
  c.press(150, 20);
  // Dragging starts with the press itself; the distance at release, here 25 pixels, decides
  // whether it was a pan or a click.
  EXPECT_TRUE(Workbench::state().isDragging);
  c.release(150, 45);
  EXPECT_FALSE(Workbench::state().isDragging);
  EXPECT_FALSE(link->get_cleaned());
  EXPECT_EQ(Workbench::state().wheelMenu, nullptr);
  // The pixel was painted by hand and belongs to no stroke, so its absence shows that the pan's
  // end repainted the map.
  EXPECT_EQ(c.wb->hitMap.linkAt(150, 20), nullptr);
}

TEST(WorkbenchCanvas, CanvasMenuOffersPasteOnlyWithAClipboard) {
  struct Case {
    std::optional<std::string> clipboard;
    std::size_t items;
  };
  // The text "null" counts as an empty clipboard, while "{}" is enough to offer Paste although it
  // holds no graph: the menu does not check the content.
  for (const auto& [clipboard, items] : {Case{std::nullopt, 2}, Case{"null", 2}, Case{"{}", 3}}) {
    Canvas c;
    c.block(0, 0);
    Workbench::clipboard() = clipboard;
    c.press(400, 300);
    c.release(400, 300);
    ASSERT_TRUE(Workbench::state().wheelMenu);
    EXPECT_EQ(Workbench::state().wheelMenu->get_buttons().size(), items);
    const std::string before = c.saved();
    // Neither entry may alter the document, whatever the clipboard holds.
    c.wb->menus.pasteHandler(0);
    c.wb->menus.pasteHandler(1);
    EXPECT_EQ(c.saved(), before);
    Workbench::closeWheel();
    EXPECT_EQ(Workbench::state().wheelMenu, nullptr);
  }
}

// The rectangle runs from (50, 50) to (300, 200). One block lies inside it, one sticks out on the
// right and still counts, one is clear of it, and one lies inside but belongs to another group.
TEST(WorkbenchCanvas, RectangleSelectsTheSameBlocksEitherWayAndSkipsOtherGroups) {
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    Canvas c;
    auto inside = c.block(100, 100);
    auto partly = c.block(250, 150);
    auto outside = c.block(500, 400);
    auto elsewhere = c.block(120, 120, std::string("another-bundle"));
    Workbench::enableSelectMode();
    // Starts at the lower right corner, so the width and height come out negative unless the
    // corners are put in order first.
    if (backwards) {
      c.press(300, 200);
      c.release(50, 50);
    } else {
      c.press(50, 50);
      c.release(300, 200);
    }
    // The order of the selection is not part of the contract, so both lists are sorted by address
    // before they are compared.
    std::vector<logic::Node*> chosen;
    for (const auto& n : c.wb->selectedNodes) chosen.push_back(n.get());
    std::sort(chosen.begin(), chosen.end());
    std::vector<logic::Node*> expected{inside.get(), partly.get()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
    // Blocks left out of the selection are dimmed until the menu is cancelled.
    EXPECT_EQ(c.wb->viewOf(*outside)->sprite->get_alpha(), 0.4);
    // One rectangle ends the mode; a further selection has to enable it again, as is done below.
    EXPECT_FALSE(Workbench::isSelecting());
    EXPECT_EQ(Workbench::state().selector, nullptr);
    // The selection menu opens on the overlay.
    const auto menus = c.menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->get_buttons().size(), 4u);

    // Cut and Copy change nothing; Cancel restores the look.
    const std::string before = c.saved();
    // The handler takes the entry's index: 0 bundles, 1 cancels, and 2 and 3 are Cut and Copy.
    c.wb->menuHandler(2);
    c.wb->menuHandler(3);
    EXPECT_EQ(c.saved(), before);
    EXPECT_EQ(c.wb->selectedNodes.size(), 2u);
    c.wb->menuHandler(1);
    EXPECT_EQ(c.wb->viewOf(*outside)->sprite->get_alpha(), 1.0);
    // The next selection's menu takes the place of this one.
    Workbench::enableSelectMode();
    c.press(50, 50);
    c.release(300, 200);
    // Still one menu on the overlay: the earlier one was removed, not covered.
    EXPECT_EQ(c.menus().size(), 1u);
    (void)elsewhere;
  }
}

TEST(WorkbenchCanvas, ASelectionThatHitsNothingOpensNoMenu) {
  Canvas c;
  c.block(100, 100);
  Workbench::enableSelectMode();
  // The block covers (100, 100) to (200, 140), far from this rectangle. Even with nothing hit, the
  // release has to end the selection mode.
  c.press(600, 500);
  c.release(700, 600);
  EXPECT_TRUE(c.wb->selectedNodes.empty());
  EXPECT_TRUE(c.menus().empty());
  EXPECT_FALSE(Workbench::isSelecting());
}

TEST(WorkbenchCanvas, BundlingTakesThePlaceOfTheFirstLeftMostBlockAndRecordsOneEdit) {
  Canvas c;
  // Listed first in the selection but furthest right, so taking simply the first block would put
  // the bundle at x 300. The two blocks at x 120 tie, and (120, 10) wins: it comes earlier in the
  // selection and is also the higher one.
  auto right = c.block(300, 0);
  auto first = c.block(120, 10);
  auto second = c.block(120, 50);
  auto outsider = c.block(600, 0);
  auto crossing = logic::Link::connect(first->outputs[0], outsider->inputs[0]);
  auto internal = logic::Link::connect(right->outputs[0], second->inputs[0]);
  ASSERT_TRUE(crossing && internal);
  // Set by hand in a known order, without going through the rectangle.
  c.wb->selectedNodes = {right, first, second};
  const auto before = c.edits();

  c.wb->menuHandler(0);
  ASSERT_EQ(c.edits(), before + 1);
  const Dynamic edit = c.lastEdit();
  EXPECT_EQ(edit.field("command").toInt(), static_cast<std::int32_t>(model::BehaviorStateCommand::bundleNodes));
  EXPECT_EQ(edit.field("prev").length(), 3u);
  EXPECT_EQ(edit.field("links").length(), 1u);  // the link that crossed the selection's edge
  EXPECT_TRUE(crossing->get_cleaned());
  // Both ends of this link move into the bundle together, so it survives; the crossing link would
  // have joined two different graphs.
  EXPECT_FALSE(internal->get_cleaned());

  // The record is where the new bundle's id can be read, since the menu handler returns nothing
  // here.
  const std::string bundleId = edit.field("nodes").at(0).field("id").toText();
  const auto bundle = logic::NodeGroup::byId(bundleId);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->evalPos.x, 120);
  EXPECT_EQ(bundle->evalPos.y, 10);
  // The bundle stays on the level its blocks came from, while the blocks move to its child graph.
  EXPECT_EQ(bundle->get_graph(), c.cls->graph);
  for (const auto& moved : {right, first, second}) {
    EXPECT_EQ(moved->get_graph(), bundle->childGraph);
    EXPECT_EQ(c.wb->viewOf(*moved), nullptr);  // the pictures went inside with their blocks
  }
}

// A two-block graph document as the host would paste it; `blockType` and `inputId` spoil it.
std::string pasteDocument(const std::string& blockType = "test.Recorder", const std::string& inputId = "B0000001i0") {
  // A port id is its block's id plus i or o and an index. The link runs from the first block's
  // output to the second block's input. The parameters spoil the second block or the link, never
  // the first block, so a refused paste may already have built something that has to be taken
  // back.
  return R"({"data":{"behavior":{"v":"2","nodes":[)"
         R"({"id":"A0000001","behaviorType":"test.Recorder","x":0,"y":0,"inputCount":2,"outputCount":1},)"
         R"({"id":"B0000001","behaviorType":")" +
         blockType + R"(","x":200,"y":0,"inputCount":2,"outputCount":1}],)"
                     R"("links":[{"input_id":")" +
         inputId + R"(","output_id":"A0000001o0"}]}}})";
}

TEST(WorkbenchCanvas, APasteAddsFreshBlocksAndTheirLinkAsOneEdit) {
  Canvas c;
  c.block(0, 0);
  const auto blocks = c.cls->behaviors()->nodes.size();
  const auto edits = c.edits();
  // An empty result means the paste worked; a refused one returns the message to show.
  EXPECT_EQ(c.wb->pasteCallback(pasteDocument()), std::nullopt);
  EXPECT_EQ(c.cls->behaviors()->nodes.size(), blocks + 2);
  EXPECT_EQ(c.cls->behaviors()->links.size(), 1u);
  EXPECT_EQ(c.edits(), edits + 1);
  // Pasted twice: fresh ids again.
  EXPECT_EQ(c.wb->menus.paste(pasteDocument()), std::nullopt);
  // The text carries the same ids both times. If they were kept, the second paste would collide
  // with the first instead of adding two more blocks.
  EXPECT_EQ(c.cls->behaviors()->nodes.size(), blocks + 4);
}

TEST(WorkbenchCanvas, ABadPasteIsRefusedWholeAndLeavesTheGraphAsItWas) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The cases fail at different stages: reading the text, checking its shape, creating a block,
  // joining a link. The last one has a valid bundle and a block inside it before the unknown type.
  const std::vector<Case> cases = {
      {"unparsable", "{"},
      {"not a graph", R"({"data":{"behavior":{"nodes":{}}}})"},
      {"over the size limit", std::string(50u << 20, ' ')},
      {"nested 10,000 deep", std::string(10000, '[') + std::string(10000, ']')},
      {"an unknown block type", pasteDocument("logic.NoSuchBlock")},
      {"a link to a missing port", pasteDocument("test.Recorder", "Z9999999i0")},
      {"a bundle and an unknown block",
       R"({"data":{"behavior":{"v":"2","nodes":[{"id":"G1","behaviorType":"logic.NodeGroup","name":"B"},)"
       R"({"id":"X1","behaviorType":"test.Recorder","group":"G1","inputCount":2,"outputCount":1},)"
       R"({"id":"Y1","behaviorType":"nope"}],"links":[]}}})"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    Canvas c;
    // Two linked blocks make a graph that a careless rollback could damage.
    auto a = c.block(0, 0), b = c.block(200, 0);
    logic::Link::connect(a->outputs[0], b->inputs[0]);
    c.wb->onDisplay();  // the link's picture is on the canvas before the paste
    const std::string before = c.saved();
    // A harmless edit, undone at once, leaves a record that can be redone. Recording anything new
    // would normally discard it, so the length check at the end shows that the refused paste did
    // not touch the history.
    c.cls->behaviors()->addUpdate(Dynamic::record({{"command", 5}, {"links", Dynamic::list()}}));
    c.cls->behaviors()->history->undo();
    const auto edits = c.edits();
    const auto recorded = c.cls->behaviors()->history->get_updates().size();
    // Bundles and levels are also kept in registries outside the class, so one left over from a
    // failed paste would not show in the saved document.
    const auto bundles = logic::NodeGroup::get_all().size();
    const auto levels = logic::Graph::get_registry().size();
    const auto onCanvas = c.wb->get_numChildren();
    TraceCapture trace;
    EXPECT_EQ(c.wb->pasteCallback(text), std::optional<std::string>("Invalid Behavior Data"));
    EXPECT_TRUE(trace.contains("Unable to parse JSON:"));
    EXPECT_EQ(c.saved(), before);
    EXPECT_EQ(c.edits(), edits);
    EXPECT_EQ(logic::NodeGroup::get_all().size(), bundles);
    EXPECT_EQ(logic::Graph::get_registry().size(), levels);
    // No picture of a half-built block or link may stay behind on the canvas.
    EXPECT_EQ(c.wb->get_numChildren(), onCanvas);
    EXPECT_EQ(c.cls->graph->nodes.size(), 2u);
    // The history holds what it held, the edit that could be redone included.
    EXPECT_EQ(c.cls->behaviors()->history->get_updates().size(), recorded);
  }
}

TEST(WorkbenchCanvas, ClickingABlockTwiceOpensThenClosesItsPanel) {
  Canvas c;
  auto a = c.block(0, 0), b = c.block(200, 0);
  Workbench::toggleProps(a);
  ASSERT_TRUE(Workbench::state().nodeProps);
  EXPECT_EQ(Workbench::state().nodeProps->node, a);
  EXPECT_TRUE(Workbench::state().nodeProps->isOpen());
  Workbench::toggleProps(a);
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);

  // Another block's click swaps the panel; a reset drops it only for its own block.
  Workbench::toggleProps(a);
  // Holds on to the panel, because the state drops it when the other block's panel takes its
  // place.
  auto first = Workbench::state().nodeProps;
  Workbench::toggleProps(b);
  EXPECT_FALSE(first->isOpen());
  ASSERT_TRUE(Workbench::state().nodeProps);
  EXPECT_EQ(Workbench::state().nodeProps->node, b);
  Workbench::resetProps(a);
  EXPECT_TRUE(Workbench::state().nodeProps);
  auto panel = Workbench::state().nodeProps;
  Workbench::resetProps(b);
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);
  EXPECT_FALSE(panel->get_visible());

  // A pressed panel stops the pan; the panel closes with the level.
  Workbench::toggleProps(a);
  // With a panel open the press does not start a pan, unlike the same press on a bare canvas.
  c.press(400, 300);
  EXPECT_FALSE(Workbench::state().isDragging);
  Workbench::pop();
  EXPECT_EQ(Workbench::state().nodeProps, nullptr);
}

TEST(WorkbenchCanvas, TheTrailShowsWhileTwoLevelsAreOpenAndItsDonePopsOne) {
  Canvas c;
  Workbench::state().container = std::make_shared<platform::display::Sprite>();
  // A single level needs no trail. The container is set before the second push, since that is when
  // the trail is made and added to it.
  EXPECT_EQ(Workbench::state().breadCrumbs, nullptr);
  auto inner = Workbench::of(logic::Graph::byGroupId("g", c.cls));
  Workbench::push(inner);
  ASSERT_TRUE(Workbench::state().breadCrumbs);
  EXPECT_TRUE(Workbench::state().container->contains(Workbench::state().breadCrumbs));
  auto trail = Workbench::state().breadCrumbs;
  ASSERT_TRUE(inner->hitMap.data);
  trail->dispatchEvent(std::make_shared<platform::events::Event>("done"));
  // The event goes through the trail as its own button would send it, and focus returns to the
  // level underneath.
  EXPECT_EQ(Workbench::get_inFocus(), c.wb);
  EXPECT_EQ(inner->hitMap.data, nullptr);  // the closed level's hit map is released
  EXPECT_EQ(Workbench::state().breadCrumbs, nullptr);
  EXPECT_FALSE(Workbench::state().container->contains(trail));
}

TEST(WorkbenchCanvas, EachLayerIsDrawnWithOneTriangleCall) {
  Canvas c;
  auto a = c.block(0, 0), b = c.block(200, 0);
  logic::Link::connect(a->outputs[0], b->inputs[0]);
  // Counts the triangle commands a layer holds at this moment. Rendering twice must still give 1,
  // so the old drawing is cleared before the new one and does not pile up.
  const auto triangleCalls = [](const platform::display::Graphics& g) {
    return std::count_if(g.get_commands().begin(), g.get_commands().end(), [](const auto& cmd) {
      return std::holds_alternative<platform::display::gfx::DrawTriangles>(cmd);
    });
  };
  c.wb->renderLinks(false, true);
  EXPECT_EQ(triangleCalls(c.wb->links->get_graphics()), 1);
  c.wb->renderLinks(false, true);
  EXPECT_EQ(triangleCalls(c.wb->links->get_graphics()), 1);

  TraceCapture trace;
  // Popped links are drawn on the behaviour window's drag layer. Canvas opens no such window, so
  // this first call can just trace an error; once a window is open, the same call draws.
  c.wb->drawTris(true);
  EXPECT_TRUE(trace.contains("ERROR: cannot render popped links!"));
  auto window = ui::BehaviorWindow::open(c.cls);
  c.wb->drawTris(true);
  EXPECT_EQ(triangleCalls(window->dragArea->get_graphics()), 1);
}

}  // namespace workbench_canvas_test
