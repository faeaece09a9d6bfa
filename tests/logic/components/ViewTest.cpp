#include "logic/components/View.hpp"

#include <cmath>
#include <limits>

#include "logic/components/HeroLevel.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace {

using logic::components::View;
using platform::Dynamic;
using Strings = std::vector<std::string>;

// A saved record: a 10 × 6 cell view's defaults with the given fields over them.
Dynamic viewRecord(std::initializer_list<std::pair<const char*, Dynamic>> fields) {
  return hero_level::recordWith(Dynamic::record({{"parallax", 100}, {"scrollX", true}, {"scrollY", true},
                                                      {"minLeft", 0}, {"maxRight", 9}, {"top", 0}, {"bottom", 5},
                                                      {"repeatBG", false}}),
                                     fields);
}

// A level whose view is 10 × 6 cells of 32 pixels and the hero at x 500.
class ViewTest : public hero_level::HeroLevel {
 protected:
  void SetUp() override {
    HeroLevel::SetUp();
    world->set_viewWidth(320);
    world->set_viewHeight(192);
    placeHero(500, 100);
  }
  std::shared_ptr<View> camera(const Dynamic& record = Dynamic()) {
    return block<View>("logic.components.View", heroClass, record);
  }
  render::TileRenderSurface& surface() const { return static_cast<render::TileRenderSurface&>(*level->renderSurface); }
};

// The follow step's horizontal camera for a few views and saved bounds; the entity's centre is at x 516.
TEST_F(ViewTest, FollowStaysInsideTheBoundsWithTheUpperBoundTestedLast) {
  struct Case {
    std::int32_t viewWidth;
    Dynamic record;
    double cameraX;
  };
  const Case cases[] = {
      {320, Dynamic(), 0},                                       // default bounds: the first screen only
      {330, Dynamic(), -10},                                     // 10 whole cells: upper bound 320 - 330
      {320, viewRecord({{"maxRight", 40}}), 356},           // wide enough: centred, 516 - 160
      {320, viewRecord({{"minLeft", 20}, {"maxRight", 40}}), 640},  // left bound 20 cells
      {320, viewRecord({{"minLeft", 20}, {"maxRight", 5}}), -128},  // narrower than the view: upper wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewWidth);
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.record));
    level->renderSurface = render::TileRenderSurface::create();
    world->set_viewWidth(c.viewWidth);
    heroClass->triggers.clear();
    auto view = camera(c.record);
    frames(1);
    EXPECT_EQ(-surface().scroll.x, c.cameraX);
    EXPECT_EQ(view->prevX, c.cameraX == 0 ? 0 : static_cast<std::int32_t>(c.cameraX));
    EXPECT_EQ(surface().scroll.y, 0);  // default bottom: the first screen's height
  }
}

TEST_F(ViewTest, FollowSendsOnlyWhenTheScrollDiffersAndReappliesAfterOthersMovedIt) {
  auto view = camera(viewRecord({{"maxRight", 40}, {"bottom", 40}, {"scrollY", false}}));
  frames(1);
  EXPECT_EQ(sent(), (Strings{"0:356"}));
  EXPECT_EQ(surface().parallax, 100);
  frames(1);
  EXPECT_TRUE(sent().empty());
  surface().scroll.x = -3;  // something else moved the view
  frames(1);
  EXPECT_EQ(sent(), (Strings{"0:356"}));
  EXPECT_EQ(surface().scroll.x, -356);
}

TEST_F(ViewTest, MoveIsAShakeOffsetThatLaterSetsAndFollowsAdd) {
  auto view = camera(viewRecord({{"maxRight", 40}, {"bottom", 40}, {"scrollY", false}}));
  send(view, 0, 100);
  send(view, 2, 5);
  EXPECT_EQ(surface().scroll.x, -5);  // the offset alone, whatever was shown
  send(view, 0, 10);
  send(view, 0, 10.9);  // truncated: the same camera, nothing sent
  EXPECT_EQ(sent(), (Strings{"0:100", "2:5", "0:15"}));
  EXPECT_EQ(View::shakeX, 5);
  frames(1);
  EXPECT_EQ(sent(), (Strings{"0:361"}));
  send(view, 3, -4);
  send(view, 1, 20);
  EXPECT_EQ(sent(), (Strings{"3:-4", "1:16"}));
  EXPECT_EQ(surface().scroll.y, -16);

  // A reset puts everything back; the first "set x" after it always applies.
  view->reset(false);
  EXPECT_EQ(View::shakeX, 0);
  EXPECT_EQ(surface().scroll.x, 0);
  EXPECT_EQ(view->prevX, -999);
  send(view, 0, 0);
  EXPECT_EQ(sent(), (Strings{"0:0"}));
}

TEST_F(ViewTest, ZoomClampsScalesTheLayersAndCentresTheClickLayer) {
  struct Case {
    double num;
    double scale;
    std::string out;
  };
  const Case cases[] = {{100, 1, "4:100"}, {0, 0.01, "4:1"}, {20000, 100, "4:10000"}, {200, 2, "4:200"}};
  auto view = camera();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    send(view, 4, c.num);
    EXPECT_EQ(sent(), Strings{c.out});
    EXPECT_DOUBLE_EQ(surface().fgLayer->get_scaleX(), c.scale);
    EXPECT_DOUBLE_EQ(surface().bgLayer->get_scaleY(), c.scale);
    EXPECT_DOUBLE_EQ(level->clickLayer->get_scaleX(), c.scale);
    EXPECT_DOUBLE_EQ(level->clickLayer->get_x(), -(320 * c.scale - 320) / 2);
    EXPECT_DOUBLE_EQ(level->clickLayer->get_y(), -(192 * c.scale - 192) / 2);
  }
  // Zoom 100 puts the click layer back at (0, 0).
  send(view, 4, 100);
  EXPECT_EQ(level->clickLayer->get_x(), 0);
  EXPECT_EQ(level->clickLayer->get_y(), 0);
  sent();

  // A number that is not finite would pass both clamps: traced, nothing changes, nothing is sent.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    send(view, 4, bad);
    send(view, 0, bad);
  }
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(traced("ERROR: Camera \"zoom\" needs a finite number"), 2u);
  EXPECT_EQ(traced("ERROR: Camera \"set x\" needs a finite number"), 2u);
  EXPECT_DOUBLE_EQ(surface().fgLayer->get_scaleX(), 1);
  EXPECT_FALSE(std::isnan(surface().scroll.x));
}

TEST_F(ViewTest, AnEntityWithoutAPictureLeavesTheCameraAloneButTheFirstSignalHandsOverRepeat) {
  auto view = camera(viewRecord({{"maxRight", 40}, {"repeatBG", true}}));
  hero->set_image(nullptr);
  EXPECT_FALSE(surface().repeatBG);
  frames(1);
  send(view, 0, 50);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(surface().repeatBG);
  EXPECT_EQ(surface().scroll.x, 0);
}

// An entity's own reset and a recycled particle's both ask the class's triggers to drop that entity; the camera
// has nothing of it, so it stays silent and where it is.
TEST_F(ViewTest, ResettingOneEntityLeavesTheCameraQuietAndInPlace) {
  auto view = camera(viewRecord({{"maxRight", 40}, {"scrollY", false}}));
  frames(1);
  ASSERT_EQ(view->prevX, 356);
  platform::system::TraceCapture trace;
  hero->reset(false);
  logic::Node::resetAllForEntity(hero);
  EXPECT_FALSE(trace.contains("empty resetEntity"));
  EXPECT_EQ(view->prevX, 356);
  EXPECT_EQ(surface().scroll.x, -356);
}

TEST_F(ViewTest, SavedKeysRoundTripInOrder) {
  auto view = camera(viewRecord({{"parallax", 50}, {"scrollX", false}, {"maxRight", 30}}));
  EXPECT_EQ(view->serialize, (Strings{"parallax", "scrollX", "scrollY", "minLeft", "maxRight", "top", "bottom",
                                      "repeatBG"}));
  const auto data = view->data();
  EXPECT_EQ(data.field("parallax").toInt(), 50);
  EXPECT_FALSE(data.field("scrollX").asBool());
  EXPECT_EQ(data.field("maxRight").toInt(), 30);
  // A new block's bounds are the first screen.
  auto fresh = camera();
  EXPECT_EQ(fresh->maxRight, 9);
  EXPECT_EQ(fresh->bottom, 5);
}

}  // namespace
