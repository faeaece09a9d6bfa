// The Alpha, Colors, Blending and Display Order blocks on entities of a loaded level: what each changes on the
// entity's image or tile, the clamps (a NaN counts as a missing number and never slips past them), and what
// each passes on.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/properties/Blending.hpp"
#include "logic/properties/DisplayOrder.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "support/EntitySupport.hpp"
#include "logic/support/TestBlocks.hpp"

namespace {

using platform::display::BlendMode;
using testblocks::Recorder;

// Drives each block by calling evaluate directly on a crate placed in a fresh level, then checks
// two things: the state of the crate's image or tile, and the probe's log of what left the block.
// Log entries read "index:number", with "null" for a missing number, so they show whether a
// clamped or the original value was passed on.
class AppearanceTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(1, "crate", true);
    crate = place(cls, 1, 0, 0);
  }
  // The display order of the group that holds the entity's tile (0: in none).
  std::int32_t orderOf(const std::shared_ptr<core::Entity>& e) const {
    // A group's index in the foreground layer starts at 0 while display orders start at 1, hence
    // the + 1; that leaves 0 free to mean no group.
    auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    auto group = e->tile->get_parent();
    return group ? surface->fgLayer->getTileIndex(group) + 1 : 0;
  }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> crate;
};

TEST_F(AppearanceTest, AlphaClampsAndSetsTheImagesAlpha) {
  auto alpha = block<logic::Node>("logic.properties.Alpha", cls);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->name, "Alpha");
  EXPECT_TRUE(alpha->get_active());
  // Percentages become a fraction between 0 and 1: 50 gives 0.5, and 150 stops at 1. A missing
  // number and NaN both hide the image.
  const struct {
    std::optional<double> in;
    double alpha;
  } cases[] = {{150.0, 1}, {-20.0, 0}, {50.0, 0.5}, {std::nullopt, 0}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    // Starting from 0.7, which no case expects, makes a signal that changed nothing fail, even
    // where neighbouring cases expect the same 0.
    crate->get_image()->set_alpha(0.7);
    alpha->evaluate(crate, 0, c.in, std::nullopt, nullptr);
    EXPECT_DOUBLE_EQ(crate->get_image()->get_alpha(), c.alpha) << (c.in ? *c.in : -1);
  }
  alpha->evaluate(testsupport::entityOf(cls, 9), 0, 30.0, std::nullopt, nullptr);
  // The clamped percentage is what leaves, so 150 goes out as 100 and -20 as 0. NaN leaves as a
  // missing number although the alpha was set to 0.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:100", "0:0", "0:50", "0:null", "0:null", "0:30"}));
}

// The signal's index picks the channel: 0 red, 1 green, 2 blue, 3 alpha.
TEST_F(AppearanceTest, ColorsSetsOneMultiplierAndKeepsTheOthers) {
  auto colors = block<logic::Node>("logic.properties.Colors", cls);
  ASSERT_TRUE(colors);
  EXPECT_FALSE(crate->tile->get_colorTransform());
  colors->evaluate(crate, 0, 50.0, std::nullopt, nullptr);
  // This is a copy of the transform, so it has to be read again after later signals.
  auto ct = *crate->tile->get_colorTransform();
  EXPECT_EQ(std::vector<double>({ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier}),
            std::vector<double>({0.5, 1, 1, 1}));
  // Unlike Alpha there is no upper limit of 100: 200 gives a multiplier of 2. The missing number
  // sets green to 0, and red keeps its 0.5 from the earlier signal.
  colors->evaluate(crate, 3, 200.0, std::nullopt, nullptr);
  colors->evaluate(crate, 1, std::nullopt, std::nullopt, nullptr);
  ct = *crate->tile->get_colorTransform();
  EXPECT_EQ(std::vector<double>({ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier}),
            std::vector<double>({0.5, 0, 1, 2}));

  // An infinite percentage is refused with a trace and still passes on.
  colors->evaluate(crate, 2, HUGE_VAL, std::nullopt, nullptr);
  EXPECT_EQ(crate->tile->get_colorTransform()->blueMultiplier, 1);
  EXPECT_EQ(traced("ERROR - Colors takes finite percentages"), 1u);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:50", "3:200", "1:null", "2:Infinity"}));
}

TEST_F(AppearanceTest, BlendingPicksAModeByNumberAndDropsTextAndList) {
  auto blending = block<logic::properties::Blending>("logic.properties.Blending", cls);
  ASSERT_TRUE(blending);
  EXPECT_EQ(blending->mode, "0 - normal");
  EXPECT_EQ(logic::properties::Blending::modeNames.size(), blending->modeList.size());
  // The number is held between 0 and 4 and its fraction is cut to pick the mode: 2.9 picks mode 2,
  // 9 picks mode 4. The log below shows that only the range limit reaches the outgoing number,
  // which stays 2.9 in the first case and becomes 4 in the second.
  const struct {
    std::optional<double> in;
    BlendMode mode;
  } cases[] = {{2.9, BlendMode::SUBTRACT}, {9.0, BlendMode::SCREEN},   {-3.0, BlendMode::NORMAL},
               {1.0, BlendMode::ADD},      {3.5, BlendMode::MULTIPLY}, {std::nan(""), BlendMode::NORMAL},
               {4.0, BlendMode::SCREEN},   {std::nullopt, BlendMode::NORMAL}};
  for (const auto& c : cases) {
    // DARKEN is not expected by any case, so a mode left unchanged is noticed.
    crate->tile->set_blendMode(BlendMode::DARKEN);
    blending->evaluate(crate, 0, c.in, "t", platform::Dynamic::list({1}).asList());
    EXPECT_EQ(crate->tile->get_blendMode(), c.mode) << (c.in ? *c.in : -1);
  }
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:2.9", "0:4", "0:0", "0:1", "0:3.5", "0:null", "0:4",
                                                  "0:null"}));

  // The probe's log shows only index and number; a recorder is needed to see that text and list
  // were dropped.
  auto recorder = std::dynamic_pointer_cast<Recorder>(logic::Node::create("test.Recorder", cls, {}));
  logic::Link::connect(blending->outputs[0], recorder->inputs[0]);
  blending->evaluate(crate, 0, 1.0, "t", platform::Dynamic::list({1}).asList());
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_FALSE(Recorder::hits()[0].str);
  EXPECT_FALSE(Recorder::hits()[0].list);
}

TEST_F(AppearanceTest, DisplayOrderMovesOneTileUntilTheEntityResets) {
  auto order = block<logic::Node>("logic.properties.DisplayOrder", cls);
  ASSERT_TRUE(order);
  EXPECT_EQ(order->name, "Display Order");
  auto other = place(cls, 2, 100, 0);
  const auto home = orderOf(crate);
  ASSERT_GE(home, 1);

  // Orders are held between 1 and 1000. 2.5 goes to group 3, not cut to 2 as Blending would. The
  // last case must stay 5, because the checks after the loop need the crate in that group.
  const struct {
    std::optional<double> in;
    std::int32_t group;
  } cases[] = {{2.5, 3}, {0.0, 1}, {5000.0, 1000}, {std::nan(""), 1}, {std::nullopt, 1}, {5.0, 5}};
  for (const auto& c : cases) {
    // Cleared each time so that every signal has to set it again, even the missing number, which
    // finds the crate already at order 1 from the NaN case.
    crate->displayOrderDirty = false;
    order->evaluate(crate, 0, c.in, std::nullopt, nullptr);
    EXPECT_EQ(orderOf(crate), c.group) << (c.in ? *c.in : -1);
    EXPECT_TRUE(crate->displayOrderDirty);
  }
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:2.5", "0:1", "0:1000", "0:null", "0:null", "0:5"}));
  EXPECT_EQ(orderOf(other), home);

  // The order a tile already has puts it on top of its group.
  order->evaluate(other, 0, 5.0, std::nullopt, nullptr);
  auto group = crate->tile->get_parent();
  ASSERT_EQ(group, other->tile->get_parent());
  // Group 5 now holds both tiles, so index 1 is the top; sending 5 to the crate again swaps them.
  EXPECT_EQ(group->getTileIndex(other->tile), 1);
  order->evaluate(crate, 0, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(group->getTileIndex(crate->tile), 1);

  // A reset undoes the block's change: the tile returns to the order it had when placed, and the
  // flag is cleared.
  crate->reset(false);
  EXPECT_EQ(orderOf(crate), home);
  EXPECT_FALSE(crate->displayOrderDirty);
}

}  // namespace
