// A block's picture on its workbench: body, hit area, caption, status strip, pins and their labels, the
// highlighted look and its flicker, the error bubble, pin pictures by data type, and the dimming of pins a
// link being drawn cannot reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/NodeErrorPopup.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace nodeview_draw_test {

using logic::NodeSetup;
using platform::display::BitmapData;
using platform::system::TraceCapture;
using ui::NodePointer;
using ui::NodeView;
using ui::Workbench;
using Style = com::corvix::components::Style;

constexpr std::uint32_t kBody = 0xFF204060, kTriggerBody = 0xFF602040, kActiveBody = 0xFF40A060;
constexpr std::uint32_t kPlainPin = 0xFFE0C020;

// A block atlas of flat colours: each body cell one colour, the plain pin another, the rest of the pins grey.
std::shared_ptr<BitmapData> flatAtlas() {
  auto atlas = std::make_shared<BitmapData>(192, 128, true, 0);
  atlas->fillRect({0, 0, 48, 48}, kBody);
  atlas->fillRect({50, 0, 48, 48}, kTriggerBody);
  atlas->fillRect({100, 0, 48, 48}, kActiveBody);
  atlas->fillRect({0, 50, 182, 24}, 0xFF808080);
  atlas->fillRect({0, 50, 24, 24}, kPlainPin);
  atlas->fillRect({0, 80, 36, 36}, 0xFFFFFF00);
  return atlas;
}

struct DrawBlock : logic::Node {
  DrawBlock(const logic::EntityClassPtr& cls, NodeSetup setup) : Node(cls, platform::Dynamic(), std::move(setup)) {}
  void validate() override { errorMessage = invalid; }
  void onLinkChanged(const logic::LinkPtr&, std::int32_t change) override { changes.push_back(change); }
  std::optional<std::string> invalid;
  std::vector<std::int32_t> changes;
};

class NodeViewDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The atlas as an earlier block would have left it in the shared cache: every load completes at once.
    util::AssetLoader::cachedUrls[NodeView::TILEMAP_PATH] = true;
    util::AssetLoader::cachedAssets[NodeView::ATLAS_ID] = flatAtlas();
    cls = core::EntityClass::create(1);
    wb = Workbench::of(cls->graph);
    TraceCapture quiet;
    Workbench::push(wb);
  }

  std::shared_ptr<DrawBlock> block(NodeSetup setup, double x = 0, double y = 0) {
    auto b = std::make_shared<DrawBlock>(cls, std::move(setup));
    b->evalPos.x = x;
    b->evalPos.y = y;
    cls->graph->addNode(b);
    return b;
  }
  std::shared_ptr<NodeView> drawn(const std::shared_ptr<DrawBlock>& b) {
    auto view = wb->viewFor(b);
    TraceCapture quiet;
    view->makeRenderable();
    return view;
  }
  static ui::PortView& pin(NodeView& view, const logic::PortPtr& port) {
    auto* found = view.pinOf(*port);
    EXPECT_TRUE(found && found->tile);
    return *found;
  }
  static double alphaOf(NodeView& view, const logic::PortPtr& port) { return pin(view, port).tile->get_alpha(); }

  logic::EntityClassPtr cls;
  std::shared_ptr<Workbench> wb;
};

TEST_F(NodeViewDraw, ThreeInThreeOutBlockIsLaidOutFromTheAtlas) {
  auto b = block({.name = "Mover", .inputCount = 3, .outputCount = 3, .inputNames = {"a", "b", "c"}}, 30, 40);
  auto view = drawn(b);
  ASSERT_TRUE(view->get_renderable());
  ASSERT_TRUE(b->get_renderable());
  EXPECT_EQ(view->sprite->get_parent().get(), wb.get());
  EXPECT_EQ(view->sprite->get_x(), 30);
  EXPECT_EQ(view->sprite->get_y(), 40);

  // Hit area, body, glyphs, then the hidden error bubble: bottom to top.
  ASSERT_EQ(view->sprite->get_numChildren(), 4);
  EXPECT_EQ(view->sprite->getChildAt(0), view->clickArea);
  EXPECT_EQ(view->sprite->getChildAt(1), view->slicedRect->tilemap);
  EXPECT_EQ(view->sprite->getChildAt(2), view->fontTilemap);
  EXPECT_EQ(view->sprite->getChildAt(3), view->errorPopup->sprite);
  const auto hit = view->clickArea->getBounds(view->clickArea);
  EXPECT_EQ(hit.x, -24);
  EXPECT_EQ(hit.y, 0);
  EXPECT_EQ(hit.width, 168);
  EXPECT_EQ(hit.height, 84);
  EXPECT_DOUBLE_EQ(view->clickArea->get_alpha(), 0.0001);

  // The body tile map starts 12 px left of the body and its nine tiles are nudged back onto it.
  const auto& face = *view->slicedRect;
  EXPECT_EQ(face.tilemap->get_x(), -12);
  EXPECT_EQ(face.tilemap->get_width(), 144);
  EXPECT_EQ(face.height, 84);
  EXPECT_EQ(face.tileTL->get_x(), 12);
  EXPECT_EQ(face.tileBR->get_x(), 12 + 120 - 16);
  EXPECT_EQ(view->fontTilemap->get_height(), 84);

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double anchors[] = {27, 46, 65};
    const auto& in = b->inputs[i];
    const auto& out = b->outputs[i];
    EXPECT_EQ(in->offset.x, -16);
    EXPECT_EQ(in->offset.y, anchors[i]);
    EXPECT_EQ(out->offset.x, 122);
    EXPECT_EQ(out->offset.y, anchors[i]);
    auto& inPin = pin(*view, in);
    EXPECT_EQ(inPin.tile->get_x(), 0);
    EXPECT_EQ(inPin.tile->get_y(), anchors[i] - 2);
    EXPECT_EQ(inPin.tile->get_scaleX(), 0.5);
    EXPECT_EQ(inPin.tile->get_id(), NodeView::rectId);
    EXPECT_EQ(inPin.textField->glyphTileContainer->get_x(), 4);
    EXPECT_EQ(inPin.textField->glyphTileContainer->get_y(), anchors[i] - 5);
    EXPECT_DOUBLE_EQ(inPin.textField->glyphTileContainer->get_alpha(), 0.7);
    EXPECT_EQ(pin(*view, out).tile->get_x(), 132);
  }
  EXPECT_EQ(wb->inputPorts.size(), 3u);
  EXPECT_EQ(wb->outputPorts.size(), 3u);
  EXPECT_EQ(view->nameTF->get_text(), "Mover");
  EXPECT_EQ(view->nameTF->glyphTileContainer->get_x(), 5);

  // A second call only traces; a forced one lays out again without listing the pins twice.
  {
    TraceCapture cap;
    view->makeRenderable();
    EXPECT_TRUE(cap.contains("make renderable skip. renderable:true force:false"));
  }
  TraceCapture quiet;
  auto feeder = block({.inputCount = 0, .outputCount = 1});
  ASSERT_TRUE(logic::Link::connect(feeder->outputs[0], b->inputs[1]));
  b->changes.clear();
  feeder->changes.clear();
  view->makeRenderable(true);
  EXPECT_EQ(wb->inputPorts.size(), 3u);
  EXPECT_EQ(view->sprite->get_numChildren(), 4);
  // The laid-out block hears of each link into it once; the upstream block hears nothing.
  EXPECT_EQ(b->changes, std::vector<std::int32_t>{0});
  EXPECT_TRUE(feeder->changes.empty());
}

TEST_F(NodeViewDraw, PinRowsSpreadOverTheBodyWithMorePaddingUpToEightPorts) {
  struct Case {
    std::int32_t inputs;
    double lastAnchor;  // 20 + int(12 * (n - 1) + n * pad)
  };
  // Nine: pad (132 - 108) / 10 + 0.25 = 2.65; eight: pad (120 - 96) / 9 + 1.
  for (const Case& c : {Case{9, 20 + std::trunc(96 + 9 * 2.65)}, Case{8, 20 + std::trunc(84 + 8 * (24.0 / 9 + 1))}}) {
    SCOPED_TRACE(c.inputs);
    auto b = block({.inputCount = c.inputs, .outputCount = 0});
    auto view = drawn(b);
    EXPECT_EQ(b->inputs.back()->offset.y, c.lastAnchor);
    EXPECT_EQ(pin(*view, b->inputs.back()).tile->get_y(), c.lastAnchor - 2);
  }
  // A side without ports has no pins; the body is drawn as usual.
  auto lone = block({.inputCount = 0, .outputCount = 0});
  auto view = drawn(lone);
  EXPECT_TRUE(view->pins.empty());
  EXPECT_EQ(view->slicedRect->height, 64);
}

TEST_F(NodeViewDraw, AnEmptyStatusWidensTheHitAreaButNotTheRedrawnBody) {
  auto b = block({.inputCount = 1, .outputCount = 1});
  b->set_status(std::string(""));
  auto view = drawn(b);
  EXPECT_EQ(view->clickArea->getBounds(view->clickArea).height, 84);
  EXPECT_EQ(view->slicedRect->height, 64);  // the layout's own status redraw leaves the strip out
  b->set_status(std::string("ready\nnow"));
  EXPECT_EQ(view->slicedRect->height, 84);
  EXPECT_EQ(view->statusLabel->get_text(), "ready now");
  EXPECT_TRUE(view->statusLabel->glyphTileContainer->get_visible());
  b->set_status(std::string(""));
  EXPECT_EQ(view->slicedRect->height, 64);
  EXPECT_EQ(view->clickArea->getBounds(view->clickArea).height, 84);
}

TEST_F(NodeViewDraw, LooksFollowTriggerAndHighlightAndFlickerEndsOff) {
  auto trigger = block({.outputCount = 1});
  trigger->isTrigger = true;
  auto view = drawn(trigger);
  EXPECT_EQ(view->slicedRect->get_slices(), NodeView::nineSliceTrigger);
  EXPECT_EQ(view->slicedRect->tileTL->get_x(), 12);  // a swap lays out again, nudged

  platform::system::Clock::setManual(true);
  std::vector<bool> looks;
  const auto record = [&] { looks.push_back(view->slicedRect->get_slices() == NodeView::nineSliceActive); };
  view->flickers = 6;
  view->flicker();
  record();
  for (int step = 0; step < 10; ++step) {
    platform::system::Clock::advance(NodeView::FLICKER_MS);
    platform::app::TimerQueue::instance().runDue();
    record();
  }
  // Seven steps, off first and last, then nothing more; off is the trigger look again.
  EXPECT_EQ(looks, (std::vector<bool>{false, true, false, true, false, true, false, false, false, false, false}));
  EXPECT_EQ(view->slicedRect->get_slices(), NodeView::nineSliceTrigger);
  EXPECT_TRUE(platform::app::TimerQueue::instance().empty());

  // A flicker started over another replaces it.
  view->flickers = 6;
  view->flicker();
  view->flickers = 6;
  view->flicker();
  EXPECT_EQ(platform::app::TimerQueue::instance().size(), 1u);
}

TEST_F(NodeViewDraw, ErrorBubbleFollowsValidationAndPlayOnlyShowsNothing) {
  auto b = block({});
  b->invalid = "Pick a target";
  auto view = drawn(b);
  ASSERT_TRUE(view->errorPopup);
  EXPECT_TRUE(view->errorPopup->isOpen());
  EXPECT_EQ(view->errorPopup->get_error(), "Pick a target");
  b->invalid.reset();
  view->displayErrors(std::nullopt);
  EXPECT_FALSE(view->errorPopup->isOpen());
  view->displayErrors(std::string("Given"));
  EXPECT_EQ(view->errorPopup->get_error(), "Given");

  view->errorPopup->closeAndClear();
  RunState::playOnly = true;
  view->displayErrors(std::string("Hidden"));
  EXPECT_FALSE(view->errorPopup->isOpen());
  b->set_status(std::string("status"));
  EXPECT_EQ(view->slicedRect->height, 64);  // draw does nothing either
}

TEST_F(NodeViewDraw, PinPictureFollowsDataTypeAndLabelColourTheState) {
  auto b = block({.inputCount = 4, .outputCount = 4, .inputTypes = {1, 2, 3, 5}, .outputTypes = {1, 2, 4, 3}});
  auto view = drawn(b);
  // The pin pictures are registered once, in this order, at the atlas's places.
  const std::int32_t ids[] = {NodeView::rectId,   NodeView::rectIdValid,      NodeView::rectIdActive, NodeView::rectIdPending,
                              NodeView::rectIdText, NodeView::rectIdTextNumber, NodeView::rectIdList};
  for (int i = 1; i < 7; ++i) EXPECT_EQ(ids[i], ids[0] + i);
  const auto& tileset = *NodeView::nineSlice->tileset;
  EXPECT_EQ(tileset.getRect(NodeView::rectIdTextNumber)->x, 156);
  EXPECT_EQ(tileset.getRect(NodeView::rectIdList)->x, 130);
  EXPECT_EQ(tileset.getRect(NodeView::rectIdList)->y, 50);

  struct Case {
    const logic::PortPtr& port;
    std::int32_t plain;
  };
  const Case cases[] = {{b->inputs[0], NodeView::rectIdTextNumber}, {b->inputs[1], NodeView::rectId},
                        {b->inputs[2], NodeView::rectIdList},       {b->inputs[3], NodeView::rectIdList},
                        {b->outputs[0], NodeView::rectIdText},      {b->outputs[1], NodeView::rectId},
                        {b->outputs[2], NodeView::rectIdList},      {b->outputs[3], NodeView::rectIdList}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port->get_id());
    auto& p = pin(*view, c.port);
    EXPECT_EQ(p.tile->get_id(), c.plain);
    view->setColor(*c.port, NodeView::rectIdPending);
    EXPECT_EQ(p.tile->get_id(), NodeView::rectIdPending);
    EXPECT_EQ(p.textField->get_textColor() & 0xFFFFFF, 0xF5E752u);
    view->setColor(*c.port, NodeView::rectIdValid);
    EXPECT_EQ(p.textField->get_textColor() & 0xFFFFFF, static_cast<std::uint32_t>(Style::LINK_VALID));
    view->setColor(*c.port, NodeView::rectIdActive);
    EXPECT_EQ(p.textField->get_textColor() & 0xFFFFFF, 0xFFFFFFu);
    c.port->showType();  // through the editor's hook: the plain pin of the type again
    EXPECT_EQ(p.tile->get_id(), c.plain);
  }
}

TEST_F(NodeViewDraw, ALinkBeingDrawnDimsThePinsItCannotReachUntilReleased) {
  // The start block: a pass-through and a terminal Number input, a list input, two outputs.
  auto a = block({.inputCount = 3, .outputCount = 2, .passIndices = {true, false, false}, .inputTypes = {2, 2, 3}});
  // Another block: Number, Text, Number List and any-list inputs; a Text List and a Number output.
  auto b = block({.inputCount = 4, .outputCount = 2, .inputTypes = {2, 1, 3, 5}, .outputTypes = {4, 2}}, 200);
  auto va = drawn(a);
  auto vb = drawn(b);
  const auto everyPin = [&] {
    std::vector<double> alphas;
    for (const auto& [view, block] : {std::pair{va, a}, std::pair{vb, b}})
      for (const auto* side : {&block->inputs, &block->outputs})
        for (const auto& port : *side) alphas.push_back(alphaOf(*view, port));
    return alphas;
  };
  using Alphas = std::vector<double>;
  const Alphas allOn(11, 1.0);

  struct Case {
    const char* name;
    logic::PortPtr from;
    // a.in0 (through) a.in1 a.in2 (list) a.out0 a.out1 | b.in0..3 (number, text, number list, any list) b.out0 b.out1
    Alphas expected;
  };
  const Case cases[] = {
      {"from a Number output", a->outputs[0],
       {0.2, 1.0, 0.2, 1.0, 0.2, 1.0, 1.0, 0.2, 0.2, 0.2, 0.2}},
      {"from a Text List output", b->outputs[0],
       {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 1.0, 1.0, 0.2}},
      {"from a pass-through input", a->inputs[0],
       {1.0, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 1.0}},
      {"from a terminal input", a->inputs[1],
       {0.2, 1.0, 0.2, 1.0, 1.0, 0.2, 0.2, 0.2, 0.2, 0.2, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture quiet;
    NodePointer::startLink(c.from);
    ASSERT_TRUE(Workbench::state().pendingLink);
    EXPECT_EQ(c.from->flow == logic::Port::INPUT ? Workbench::state().pendingLink->input : Workbench::state().pendingLink->output,
              c.from);
    EXPECT_EQ(everyPin(), c.expected);
    NodePointer::reenableAllPorts();
    EXPECT_EQ(everyPin(), allOn);
  }
  // A deleted block's pins leave the level's pin lists at the next release.
  TraceCapture quiet;
  b->cleanup();
  NodePointer::reenableAllPorts();
  EXPECT_EQ(wb->inputPorts, a->inputs);
  EXPECT_EQ(wb->outputPorts, a->outputs);
}

TEST_F(NodeViewDraw, TheFaceShowsOnARealStage) {
  auto renderer = platform::render::Renderer::current();
  ASSERT_NE(renderer, nullptr) << "no headless OpenGL on this machine";
  auto b = block({.inputCount = 1, .outputCount = 0}, 40, 10);
  auto view = drawn(b);
  // The workbench itself, as the stage would show it.
  auto stage = std::make_shared<platform::display::Sprite>();
  stage->addChild(wb);
  const auto picture = renderer->renderToNewBitmap(*stage, 200, 100, 0);
  ASSERT_TRUE(picture);
  // Inside the body, below the caption, the body colour; at the input's pin its plain picture.
  EXPECT_EQ(picture->getPixel32(40 + 100, 10 + 50), kBody);
  const auto& anchor = b->inputs[0]->offset;
  EXPECT_EQ(picture->getPixel32(40 - 6, static_cast<int>(10 + anchor.y + 3)), kPlainPin);
  // Left of the pins the hit area is all but invisible.
  EXPECT_EQ(picture->getPixel32(40 - 20, 10 + 50) >> 24, 0u);
}

TEST_F(NodeViewDraw, APackageWithoutTheAtlasDrawsWithTheBuiltInOne) {
  util::AssetLoader::cachedUrls.clear();
  util::AssetLoader::cachedAssets.clear();
  auto first = block({});
  auto second = block({});
  TraceCapture cap;
  wb->viewFor(first)->makeRenderable();
  wb->viewFor(second)->makeRenderable();
  EXPECT_TRUE(first->get_renderable());
  EXPECT_TRUE(second->get_renderable());
  const auto messages = cap.messages();
  // Said once: then it is the shared atlas.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("built-in") != std::string::npos; }),
            1);
  const auto& nine = dynamic_cast<const com::corvix::components::NineSlicedBitmap&>(*NodeView::nineSlice);
  EXPECT_EQ(nine.data->getPixel32(24, 30) >> 24, 0xFFu);
}

// The art the build packages with the game: the block atlas at the name the editor asks for, taken from the
// package (no fetch, no stand-in) and shown on the stage.
TEST_F(NodeViewDraw, TheBlockAtlasIsPackagedAndDrawsTheFace) {
  auto renderer = platform::render::Renderer::current();
  ASSERT_NE(renderer, nullptr) << "no headless OpenGL on this machine";
  util::AssetLoader::cachedUrls.clear();
  util::AssetLoader::cachedAssets.clear();
  ASSERT_TRUE(platform::assets::Assets::init(MOBRA_BUILD_DIR));
  const auto atlas = platform::assets::Assets::getBitmapData(util::AssetLoader::packagedId(NodeView::TILEMAP_PATH));
  ASSERT_TRUE(atlas);
  ASSERT_GE(atlas->get_width(), 182);
  ASSERT_GE(atlas->get_height(), 116);
  const std::uint32_t body = atlas->getPixel32(24, 24), plainPin = atlas->getPixel32(12, 62);
  EXPECT_EQ(body >> 24, 0xFFu);
  EXPECT_EQ(plainPin >> 24, 0xFFu);
  EXPECT_EQ(atlas->getPixel32(18, 98) >> 24, 0xFFu);  // the notes marker
  const auto icon = util::AssetLoader::packagedId(std::string(NodeView::BEHAVIOR_PATH) + "speedometer.png");
  EXPECT_TRUE(platform::assets::Assets::exists(icon, platform::assets::AssetType::IMAGE));

  auto b = block({.iconName = "speedometer.png", .inputCount = 1, .outputCount = 0}, 40, 10);
  TraceCapture cap;
  auto view = wb->viewFor(b);
  view->makeRenderable();
  EXPECT_TRUE(b->get_renderable());
  EXPECT_FALSE(cap.contains("built-in"));
  // The icon, centred on the body and the port area, on top of everything but the error bubble above the body.
  ASSERT_TRUE(view->icon);
  EXPECT_EQ(view->sprite->getChildAt(view->sprite->get_numChildren() - 2), view->icon);
  EXPECT_EQ(view->icon->get_numChildren(), 1);
  EXPECT_EQ(view->icon->get_x(), 60 - 8);
  EXPECT_EQ(view->icon->get_y(), 20 + 20 - 8);
  EXPECT_DOUBLE_EQ(view->icon->get_alpha(), 0.8);
  auto stage = std::make_shared<platform::display::Sprite>();
  stage->addChild(wb);
  const auto picture = renderer->renderToNewBitmap(*stage, 200, 100, 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->getPixel32(40 + 100, 10 + 50), body);
  EXPECT_EQ(picture->getPixel32(40 - 6, static_cast<int>(10 + b->inputs[0]->offset.y + 4)), plainPin);
}

// The palette is shared: reads from two blocks continue one cycle, and the blocks' own colour list is left as it
// is.
TEST_F(NodeViewDraw, NextColorCyclesThroughTheSharedPalette) {
  auto a = drawn(block({.name = "A"})), b = drawn(block({.name = "B"}, 200));
  const std::vector<std::int32_t> palette(std::begin(logic::Node::colors), std::end(logic::Node::colors));
  ASSERT_EQ(palette, (std::vector<std::int32_t>{0x84A3B2, 0xBACFC3, 0xD9E0BC, 0xF0CE67, 0xE0A45E}));
  std::vector<std::int32_t> read;
  for (int i = 0; i < 7; ++i) read.push_back(i % 2 ? b->get_nextColor() : a->get_nextColor());
  EXPECT_EQ(read, (std::vector<std::int32_t>{0x84A3B2, 0xBACFC3, 0xD9E0BC, 0xF0CE67, 0xE0A45E, 0x84A3B2, 0xBACFC3}));
  EXPECT_EQ(std::vector<std::int32_t>(NodeView::colors.begin(), NodeView::colors.end()),
            (std::vector<std::int32_t>{0xD9E0BC, 0xF0CE67, 0xE0A45E, 0x84A3B2, 0xBACFC3}));
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(logic::Node::colors), std::end(logic::Node::colors)), palette);
}

}  // namespace nodeview_draw_test
