// The picture of a link on its workbench: the route between the pins, the band's triangles in the workbench
// lists, texture rows and scrolling edited in place, the value badge, the hit-map stroke and a link drawn
// with the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/RunState.hpp"
#include "base/math/Path.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"
#include "widgets/BitmapLabel.hpp"

namespace link_view_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::LinkView;
using ui::Workbench;

struct Block : logic::Node {
  Block(const logic::EntityClassPtr& cls, std::int32_t inputs, std::int32_t outputs)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Block", .inputCount = inputs, .outputCount = outputs}) {}
  void onLinkChanged(const logic::LinkPtr& link, std::int32_t change) override {
    told.push_back({link, change});
  }
  std::vector<std::pair<logic::LinkPtr, std::int32_t>> told;
};

class LinkViewTest : public ::testing::Test {
 protected:
  // A block whose sprite sits at (x, y) on the workbench.
  std::shared_ptr<Block> block(double x, double y, std::int32_t inputs = 1, std::int32_t outputs = 1) {
    auto b = std::make_shared<Block>(cls, inputs, outputs);
    cls->graph->addNode(b);
    auto& sprite = wb->viewFor(b)->sprite;
    sprite = std::make_shared<platform::display::Sprite>();
    sprite->set_x(x);
    sprite->set_y(y);
    wb->addChild(sprite);
    return b;
  }
  // Places a pin so that its link anchor lands on (x, y) for a block at (0, 0).
  static void anchorAt(logic::Port& port, double x, double y) {
    port.offset.x = x - 6;
    port.offset.y = y - 2;
  }
  std::shared_ptr<LinkView> drawn(const logic::LinkPtr& link) {
    auto view = wb->linkViewFor(link);
    view->makeRenderable(wb);
    return view;
  }
  // The forward link, then a second one into the same input from a block 100 px lower, both drawn in place
  // in that order.
  std::pair<std::shared_ptr<LinkView>, std::shared_ptr<LinkView>> twoDrawnLinks() {
    auto first = forwardLink();
    auto other = block(0, 100);
    anchorAt(*other->outputs[0], 128, 137);
    auto second = logic::Link::connect(other->outputs[0], to->inputs[0]);
    auto a = drawn(first);
    auto b = drawn(second);
    a->updateGeometry();
    b->updateGeometry();
    return {a, b};
  }
  // Two blocks at (0, 0) and (180, 0), output 0 of the first linked to input 0 of the second, pins where the
  // layout of one-port blocks puts them.
  logic::LinkPtr forwardLink() {
    from = block(0, 0);
    to = block(180, 0);
    from->outputs[0]->offset = math::Vector2D(122, 35);
    to->inputs[0]->offset = math::Vector2D(-16, 35);
    return logic::Link::connect(from->outputs[0], to->inputs[0]);
  }
  static std::vector<double> vs(const render::TriList& list) {
    std::vector<double> out;
    for (std::size_t j = 1; j < list.uvs.size(); j += 2) out.push_back(list.uvs[j]);
    return out;
  }

  TraceCapture trace;
  logic::EntityClassPtr cls = core::EntityClass::create(3);
  std::shared_ptr<Workbench> wb = Workbench::of(cls->graph);
  std::shared_ptr<Block> from, to;
};

TEST_F(LinkViewTest, AForwardLinkIsOneBandOfTwentyFivePointsOnTheWorkbench) {
  auto link = forwardLink();
  auto view = drawn(link);
  EXPECT_EQ(view->indicator->get_parent(), wb);
  EXPECT_EQ(cls->graph->linkTable.at(link->linkId), link);

  ASSERT_TRUE(view->updateGeometry());
  EXPECT_EQ(view->p1.x, 128);
  EXPECT_EQ(view->p1.y, 37);
  EXPECT_EQ(view->p2.x, 170);
  EXPECT_EQ(view->p2.y, 37);
  EXPECT_EQ(view->top.size(), 25u);
  EXPECT_EQ(view->triList->verts.size(), 100u);  // 50 vertices
  EXPECT_EQ(view->triList->idx.size(), 144u);    // 48 triangles
  EXPECT_EQ(wb->triList->verts, view->triList->verts);
  EXPECT_EQ(view->center.x, 149);
  EXPECT_EQ(view->indicator->get_x(), 149);
  // The first quad: top, bottom, the next top and bottom; the band 10 pixels wide around y 39.
  EXPECT_EQ(std::vector<std::int32_t>(view->triList->idx.begin(), view->triList->idx.begin() + 6),
            (std::vector<std::int32_t>{0, 2, 1, 1, 2, 3}));
  EXPECT_NEAR(std::fabs(view->triList->verts[1] - view->triList->verts[3]), 10, 1e-9);
  // u starts one scroll step back; a Number link shows row 0.
  EXPECT_NEAR(view->triList->uvs[0], -0.04, 1e-12);
  EXPECT_EQ(view->triList->uvs[1], 0);
  EXPECT_EQ(view->triList->uvs[3], 0.125);
  EXPECT_FALSE(view->dirty);

  // A second link appended after it numbers its vertices from 50.
  auto other = block(0, 100);
  anchorAt(*other->outputs[0], 128, 137);
  auto second = logic::Link::connect(other->outputs[0], to->inputs[0]);
  auto secondView = drawn(second);
  secondView->updateGeometry();
  EXPECT_EQ(secondView->uvOffset, 100u);
  EXPECT_EQ(secondView->triList->idx[0], 50);
  EXPECT_EQ(wb->triList->verts.size(), 200u);
}

TEST_F(LinkViewTest, TheSharedTexturesHoldOneRowPerState) {
  drawn(forwardLink());
  ASSERT_TRUE(LinkView::textureMap);
  ASSERT_TRUE(LinkView::dottedLine);
  EXPECT_EQ(LinkView::textureMap->get_width(), 32);
  EXPECT_EQ(LinkView::textureMap->get_height(), 128);
  struct Case {
    int x, y;
    std::uint32_t rgb;  // 0: nothing drawn there
  };
  // The middle of each row's bar or dot; the bars leave the row's edges clear, the last row is empty.
  for (const Case& c : {Case{2, 8, 0x999999}, Case{2, 1, 0}, Case{16, 24, 0xABABAB}, Case{2, 24, 0},
                        Case{2, 40, 0xFF0000}, Case{2, 56, 0x00FF00}, Case{16, 72, 0xECEFF4}, Case{2, 67, 0x69D2E7},
                        Case{2, 88, 0xAC8BF6}, Case{2, 104, 0xA0E96A}, Case{16, 120, 0}}) {
    const auto pixel = LinkView::textureMap->getPixel32(c.x, c.y);
    if (c.rgb == 0) {
      EXPECT_EQ(pixel >> 24, 0u) << c.x << "," << c.y;
      continue;
    }
    EXPECT_NEAR(static_cast<double>(pixel >> 24), 0.84 * 255, 2) << c.x << "," << c.y;
    EXPECT_EQ(pixel & 0xFFFFFF, c.rgb) << c.x << "," << c.y;
  }
  EXPECT_NEAR(static_cast<double>(LinkView::dottedLine->getPixel32(2, 8) >> 24), 0.5 * 255, 2);
  EXPECT_EQ(LinkView::dottedLine->getPixel32(2, 8) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(LinkViewTest, RoutesFollowWhereTheInputLiesFromTheOutput) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool sameBlock;
    std::size_t nodes;  // 3 forward or near, 6 loop, 5 S-bend
    double firstY;      // where the band leaves the output pin (forward and S-bend sit 2 lower)
    double secondY;     // the second node's y
  };
  const Case cases[] = {
      {"24 px right: forward", 100, 50, 124, 50, false, 3, 52, 52},
      {"23.9 px right: near", 100, 50, 123.9, 50, false, 3, 50, 50},
      {"straight below: near", 100, 50, 100, 200, false, 3, 50, 125},
      {"left, 47.9 apart: loop", 300, 50, 100, 97.9, false, 6, 50, 90},
      {"left, 48 apart: S-bend down", 300, 50, 100, 98, false, 5, 52, 70},
      {"left, input above: S-bend up", 300, 200, 100, 100, false, 5, 202, 184},
      {"own block, far apart: loop", 300, 50, 100, 300, true, 6, 50, 90},
  };
  for (const Case& c : cases) {
    auto out = block(0, 0, 1, 1);
    auto in = c.sameBlock ? out : block(0, 0, 1, 1);
    anchorAt(*out->outputs[0], c.x1, c.y1);
    anchorAt(*in->inputs[0], c.x2, c.y2);
    auto link = logic::Link::connect(out->outputs[0], in->inputs[0]);
    ASSERT_TRUE(link) << c.what;
    auto view = drawn(link);
    wb->triList->clear();
    ASSERT_TRUE(view->updateGeometry(true)) << c.what;
    ASSERT_EQ(view->path->nodes.size(), c.nodes) << c.what;
    EXPECT_EQ(view->path->nodes[0].position->y, c.firstY) << c.what;
    EXPECT_NEAR(view->path->nodes[1].position->y, c.secondY, 1e-9) << c.what;
    EXPECT_EQ(view->top.size(), 12 * (c.nodes - 1) + 1) << c.what;
    // The band's edges are the path's samples pushed 5 pixels to either side.
    math::Path::Points top, btm;
    const auto samples = math::Path::segmentCurve(12, view->path->nodes);
    math::Path::extrudeVectPath(samples, 5, top);
    math::Path::extrudeVectPath(samples, -5, btm);
    ASSERT_EQ(top.size(), view->top.size()) << c.what;
    for (std::size_t i = 0; i < top.size(); ++i) {
      EXPECT_EQ(view->top[i].x, top[i]->x) << c.what << " " << i;
      EXPECT_EQ(view->top[i].y, top[i]->y) << c.what << " " << i;
      EXPECT_EQ(view->btm[i].x, btm[i]->x) << c.what << " " << i;
      EXPECT_EQ(view->btm[i].y, btm[i]->y) << c.what << " " << i;
    }
    EXPECT_EQ(trace.contains("Check for h line:"), c.x2 < c.x1) << c.what;
    trace.clear();
    link->cleanup();
  }
}

TEST_F(LinkViewTest, TheIndicatorShowsTwoDecimalsOrTheText) {
  auto link = forwardLink();
  LinkView bare(link);
  bare.indicateNumber(1);  // never made renderable: nothing to show on
  EXPECT_EQ(bare.indicator, nullptr);

  auto view = drawn(link);
  EXPECT_FALSE(view->indicator->get_visible());
  struct Case {
    double value;
    const char* shown;
  };
  for (const Case& c : {Case{3.14159, "3.14"}, Case{2, "2"}, Case{2.5, "2.5"}, Case{0.005, "0.01"},
                        Case{-1.234, "-1.23"}, Case{1e20, "1e+20"}}) {
    view->indicateNumber(c.value);
    EXPECT_EQ(view->indicatorLabel->get_text(), c.shown) << c.value;
  }
  EXPECT_TRUE(view->indicator->get_visible());
  view->indicateString("");
  EXPECT_EQ(view->indicatorLabel->get_text(), "empty");
  view->indicateString("hello");
  EXPECT_EQ(view->indicatorLabel->get_text(), "hello");
  // A long text shows its start, never half a character.
  std::string longText = "x";
  for (int k = 0; k < 5000; ++k) longText += "\xC3\xA9";  // é
  view->indicateString(longText);
  EXPECT_EQ(view->indicatorLabel->get_text(), longText.substr(0, 199) + "...");
  // The run-time keeps the same rounded text.
  link->indicateNumber(3.14159);
  EXPECT_EQ(link->indicatedValue, "3.14");
}

TEST_F(LinkViewTest, TextureRowsAreEditedInPlaceForTheLinksDataType) {
  auto link = forwardLink();
  from->outputs[0]->dataType = 1;  // a Text link
  auto view = drawn(link);
  view->updateGeometry();
  const auto& list = *wb->triList;
  EXPECT_EQ(vs(list)[0], 0.625);
  EXPECT_EQ(vs(list)[1], 0.75);

  EXPECT_TRUE(view->selectTexture(LinkView::T_INDEX_ACTIVE, *wb->triList));
  EXPECT_EQ(vs(list)[0], 0.5);
  EXPECT_EQ(vs(list)[1], 0.625);
  EXPECT_EQ(list.uvs.size(), 100u);
  EXPECT_FALSE(view->selectTexture(LinkView::T_INDEX_ACTIVE, *wb->triList));  // already shown
  EXPECT_TRUE(view->selectTexture(LinkView::T_INDEX_NORMAL, *wb->triList));
  EXPECT_EQ(vs(list)[0], 0.625);
  EXPECT_EQ(vs(list)[1], 0.75);
  // The link's own copy stays on its data type's row.
  EXPECT_EQ(vs(*view->triList)[0], 0.625);

  // A list link; and a new tessellation shows row 0 again.
  from->outputs[0]->dataType = 4;
  view->selectTexture(LinkView::T_INDEX_DELETE, *wb->triList);
  wb->triList->clear();
  view->updateGeometry(true);
  EXPECT_EQ(view->textureOffset, LinkView::T_INDEX_NORMAL);
  EXPECT_EQ(vs(list)[0], 0.75);
  EXPECT_EQ(vs(list)[1], 0.875);
}

TEST_F(LinkViewTest, ACleanLinkReappendsItsBandRenumberedAndKeepsItsRowAndScroll) {
  auto [a, b] = twoDrawnLinks();
  b->selectTexture(LinkView::T_INDEX_ACTIVE, *wb->triList);
  b->scroll();
  const double scrolledU = wb->triList->uvs[100];

  // The list rebuilt without the first link: the second's band now starts at vertex 0.
  wb->triList->clear();
  EXPECT_FALSE(b->updateGeometry());
  EXPECT_EQ(wb->triList->idx[0], 0);
  EXPECT_EQ(*std::max_element(wb->triList->idx.begin(), wb->triList->idx.end()), 49);
  EXPECT_EQ(b->uvOffset, 0u);
  EXPECT_EQ(vs(*wb->triList)[0], 0.5);  // still the active row, scrolled as far as before
  EXPECT_EQ(vs(*wb->triList)[1], 0.625);
  EXPECT_EQ(wb->triList->uvs[0], scrolledU);
}

TEST_F(LinkViewTest, ScrollAndRowsWriteOnlyIntoTheListThatHoldsTheLinksBand) {
  auto [a, b] = twoDrawnLinks();

  // In place: scrolling moves u by one step, v untouched.
  const double u0 = wb->triList->uvs[100];
  b->scroll();
  EXPECT_NEAR(wb->triList->uvs[100], b->triList->uvs[0] - b->uvStep * 0.04, 1e-12);
  EXPECT_NE(wb->triList->uvs[100], u0);

  // The list rebuilt with the second link alone: the first's offset (0) now lies on the second's band, and
  // the second's old offset (100) past the end. Neither writes.
  wb->triList->clear();
  b->dirty = true;
  b->updateGeometry();
  const auto before = wb->triList->uvs;
  a->scroll();
  EXPECT_TRUE(a->selectTexture(LinkView::T_INDEX_ACTIVE, *wb->triList));
  EXPECT_EQ(wb->triList->uvs, before);
  b->uvOffset = 100;  // stale, past the end
  b->scroll();
  b->selectTexture(LinkView::T_INDEX_DELETE, *wb->triList);
  EXPECT_EQ(wb->triList->uvs, before);

  // Lifted: the band goes to the popped list (v 0 to 1) and scrolls there; the in-place list is not its own.
  a->popOut("input");
  EXPECT_FALSE(a->updateGeometry(true, false));  // each layer draws only its own links
  EXPECT_FALSE(b->updateGeometry(true, true));
  ASSERT_TRUE(a->updateGeometry(true, true));
  EXPECT_EQ(a->uvOffset, 0u);
  EXPECT_EQ(vs(*wb->triListPopped)[0], 0);
  EXPECT_EQ(vs(*wb->triListPopped)[1], 1);
  const double popped0 = wb->triListPopped->uvs[0];
  a->scroll();
  EXPECT_NE(wb->triListPopped->uvs[0], popped0);
  a->selectTexture(LinkView::T_INDEX_NORMAL, *wb->triList);
  a->selectTexture(LinkView::T_INDEX_ACTIVE, *wb->triList);
  EXPECT_EQ(wb->triList->uvs, before);
}

// Live play draws the links' lists into the same picture frame after frame: the picture always holds what the
// lists hold, a lit link shows the active row, and once its highlight ends its data type's row again.
TEST_F(LinkViewTest, ALinkThatGoesDarkInLivePlayIsDrawnInItsOwnRowAgain) {
  using logic::LiveMode;
  platform::system::Clock::setManual(true);
  Workbench::push(wb);
  auto [a, b] = twoDrawnLinks();
  const auto picture = [&] {
    for (const auto& command : wb->links->get_graphics().get_commands())
      if (const auto* triangles = std::get_if<platform::display::gfx::DrawTriangles>(&command)) return triangles->uvtData;
    return std::vector<double>{};
  };
  const auto rows = [](const std::vector<double>& uvs) {
    std::vector<double> v;
    for (std::size_t j = 1; j < uvs.size(); j += 2) v.push_back(uvs[j]);
    return v;
  };
  LiveMode::think(LiveMode::now());  // nothing lit: the lists drawn as they stand
  ASSERT_EQ(picture(), wb->triList->uvs);
  const auto dark = rows(picture());

  const auto link = b->get_link();
  link->activate();
  LiveMode::enableLink(link);
  for (int frame = 0; frame < 3; ++frame) {
    platform::system::Clock::advance(100);
    LiveMode::think(LiveMode::now());
    ASSERT_EQ(picture(), wb->triList->uvs) << "frame " << frame;
  }
  EXPECT_EQ(rows(picture())[50], 0.5);  // the second band (from vertex 50): the active row
  EXPECT_EQ(rows(picture())[0], dark[0]);

  platform::system::Clock::advance(700);
  LiveMode::think(LiveMode::now());
  EXPECT_FALSE(link->isActive);
  EXPECT_EQ(picture(), wb->triList->uvs);
  EXPECT_EQ(rows(picture()), dark);
  LiveMode::reset();
}

TEST_F(LinkViewTest, ALinkOfALiftedBlockIsDrawnInTheDragLayersCoordinates) {
  auto link = forwardLink();
  auto view = drawn(link);
  auto root = std::make_shared<platform::display::Sprite>();
  ui::BehaviorWindow::instance() = std::make_shared<ui::BehaviorWindow>();
  auto dragArea = std::make_shared<platform::display::Sprite>();
  ui::BehaviorWindow::instance()->dragArea = dragArea;
  root->addChild(wb);
  root->addChild(dragArea);
  dragArea->set_x(100);
  dragArea->set_y(50);
  // The input's block is lifted into the drag layer at (30, 10) of it; the output's stays on the canvas.
  auto& lifted = wb->viewOf(*to)->sprite;
  dragArea->addChild(lifted);
  lifted->set_x(30);
  lifted->set_y(10);
  view->popOut("input");
  ASSERT_TRUE(view->updateGeometry(false, true));
  EXPECT_EQ(view->p1.x, 128 - 100);
  EXPECT_EQ(view->p1.y, 37 - 50);
  EXPECT_EQ(view->p2.x, -16 + 30 + 6);
  EXPECT_EQ(view->p2.y, 35 + 10 + 2);
  // Its badge stays on the canvas, at the middle of the band as the canvas sees it.
  EXPECT_EQ(view->indicator->get_parent(), wb);
  EXPECT_EQ(view->indicator->get_x(), view->center.x + 100);
  EXPECT_EQ(view->indicator->get_y(), view->center.y + 50);
  view->popIn();
  EXPECT_TRUE(view->dirty);
  EXPECT_FALSE(view->get_isPopped());
}

TEST_F(LinkViewTest, PlayOnlyDrawsNothing) {
  auto link = forwardLink();
  auto view = drawn(link);
  RunState::playOnly = true;
  EXPECT_FALSE(view->updateGeometry(true));
  EXPECT_FALSE(view->renderToClickMap());
  EXPECT_TRUE(wb->triList->verts.empty());
  EXPECT_TRUE(view->dirty);
}

TEST_F(LinkViewTest, TheHitMapGetsAnEighteenPixelStrokeInTheLinksColourInWindowSpace) {
  auto link = forwardLink();
  auto view = drawn(link);
  wb->set_x(50);
  wb->set_y(20);
  ASSERT_TRUE(view->renderToClickMap());
  EXPECT_EQ(view->p1.x, 128 + 50 + 14);
  EXPECT_EQ(view->p1.y, 37 + 20);
  EXPECT_EQ(view->p2.x, 170 + 50 - 10);
  EXPECT_FALSE(wb->hitMap.strokes->get_graphics().isEmpty());
  // Only the stroke: the band still waits for its first tessellation.
  EXPECT_TRUE(view->dirty);
  EXPECT_TRUE(wb->triList->verts.empty());

  wb->hitMap.strokes = nullptr;
  EXPECT_FALSE(view->renderToClickMap());
  EXPECT_TRUE(trace.contains("ERROR - unable to render link into clickmap!"));
}

TEST(LinkIds, NeverTheHitMapBackgroundAndNeverRepeated) {
  std::vector<std::shared_ptr<logic::Link>> links;
  std::set<std::int32_t> ids;
  for (int k = 0; k < 20000; ++k) {
    links.push_back(std::make_shared<logic::Link>());
    const auto id = links.back()->linkId;
    EXPECT_NE(id, 0x00FF00);
    EXPECT_GE(id, 0);
    EXPECT_LT(id, 0x1000000);  // a colour of the hit map
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), links.size());
}

class PendingLinkTest : public LinkViewTest {
 protected:
  void SetUp() override {
    stage->addChild(wb);
    Workbench::push(wb);
  }
  // A link dragged out of a pin, as a press on the pin starts it.
  std::shared_ptr<LinkView> startFrom(const logic::PortPtr& port) {
    auto link = std::make_shared<logic::Link>();
    (port->flow == logic::Port::INPUT ? link->input : link->output) = port;
    auto view = drawn(link);
    Workbench::state().pendingView = view;
    view->makePending();
    return view;
  }
  void send(const char* type, double x = 0, double y = 0) {
    auto event = std::make_shared<platform::events::MouseEvent>(type);
    event->set_stageX(x);
    event->set_stageY(y);
    stage->dispatchEvent(event);
  }

  std::shared_ptr<platform::display::Stage> stage = platform::display::Stage::create(960, 640);
};

TEST_F(PendingLinkTest, ReleasedOverEmptyCanvasItIsGone) {
  forwardLink()->cleanup();
  auto view = startFrom(from->outputs[0]);
  auto link = view->get_link();
  EXPECT_EQ(Workbench::state().pendingLink, link);
  EXPECT_TRUE(stage->hasEventListener("mouseUp"));
  EXPECT_TRUE(stage->hasEventListener("enterFrame"));
  EXPECT_EQ(view->mousePos.x, 128);  // the pin's anchor

  send("mouseUp");
  EXPECT_TRUE(trace.contains("target null on link mouse up - clean up"));
  EXPECT_TRUE(link->get_cleaned());
  EXPECT_EQ(Workbench::state().pendingLink, nullptr);
  EXPECT_TRUE(from->outputs[0]->links.empty());
  EXPECT_EQ(cls->graph->linkTable.count(link->linkId), 0u);
  EXPECT_EQ(view->indicator, nullptr);
  EXPECT_FALSE(stage->hasEventListener("mouseUp"));
  EXPECT_FALSE(stage->hasEventListener("mouseMove"));
  EXPECT_FALSE(stage->hasEventListener("enterFrame"));
}

TEST_F(PendingLinkTest, ReleasedOnAnAcceptedPinItJoinsWithOneRecord) {
  forwardLink()->cleanup();
  from->told.clear();
  to->told.clear();
  const auto records = cls->behaviors()->history->get_updates().size();
  auto view = startFrom(from->outputs[0]);
  auto link = view->get_link();
  ASSERT_TRUE(view->setTargetPort(to->inputs[0]));
  send("mouseUp");

  EXPECT_EQ(link->input, to->inputs[0]);
  EXPECT_EQ(link->output, from->outputs[0]);
  EXPECT_EQ(from->outputs[0]->links, std::vector<logic::LinkPtr>{link});
  EXPECT_EQ(to->inputs[0]->links, std::vector<logic::LinkPtr>{link});
  ASSERT_EQ(from->told.size(), 1u);
  ASSERT_EQ(to->told.size(), 1u);
  EXPECT_EQ(from->told[0], std::make_pair(link, 1));
  EXPECT_EQ(to->told[0], std::make_pair(link, 1));
  const auto& updates = cls->behaviors()->history->get_updates();
  ASSERT_EQ(updates.size(), records + 1);
  EXPECT_EQ(updates.back().field("command").asInt(), 5);
  EXPECT_EQ(updates.back().field("links").toText(), Dynamic::list({link->data()}).toText());
  EXPECT_TRUE(cls->behaviors()->links.contains(link.get()));
  EXPECT_EQ(Workbench::state().pendingLink, nullptr);
  EXPECT_FALSE(stage->hasEventListener("mouseUp"));
  EXPECT_FALSE(link->get_cleaned());
}

TEST_F(PendingLinkTest, DraggedFromAnInputTheBandRunsFromThePointer) {
  forwardLink()->cleanup();
  auto view = startFrom(to->inputs[0]);
  wb->set_x(10);
  wb->set_y(0);
  send("mouseMove", 60, 200);
  EXPECT_EQ(view->mousePos.x, 50);
  EXPECT_EQ(view->mousePos.y, 200);
  // The move redrew the band at once; drawn again here to read it.
  wb->triListPending->clear();
  ASSERT_TRUE(view->updateGeometry(true));
  EXPECT_EQ(view->p1.x, 50);
  EXPECT_EQ(view->p1.y, 200);
  EXPECT_EQ(view->p2.x, 170);
  EXPECT_EQ(wb->triListPending->idx[0], 0);
  EXPECT_TRUE(wb->triList->verts.empty());
  EXPECT_EQ(vs(*wb->triListPending)[0], 0);  // the pending row is chosen by the workbench
}

}  // namespace link_view_test
