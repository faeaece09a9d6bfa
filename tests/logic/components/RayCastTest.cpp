// The Ray Cast block: a fixed level direction per entity, hits by class with the centre-to-centre distance,
// walls that block with earlyOut, misses that pass the signal on, and numbers the ray must never take.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ComponentLevel.hpp"
#include "logic/components/RayCast.hpp"
#include "logic/support/TestBlocks.hpp"

namespace {

using component_level::Strings;
using logic::components::RayCast;
using platform::Dynamic;

class RayCastBlockTest : public component_level::ComponentLevel {
 protected:
  void SetUp() override {
    ComponentLevel::SetUp();
    caster = makeClass(1, "Caster");
    target = makeClass(2, "Target");
    wall = makeClass(3, "Wall");
    me = place(caster, 1, 100, 100);  // centre (116, 116)
  }
  std::shared_ptr<RayCast> ray(Dynamic record = Dynamic::object()) {
    return make<RayCast>("logic.components.RayCast", caster, record);
  }
  std::shared_ptr<core::EntityClass> caster, target, wall;
  std::shared_ptr<core::Entity> me;
};

TEST_F(RayCastBlockTest, TheAngleIsAbsoluteAndTheHitReportsTheDistanceBetweenCentres) {
  auto right = place(target, 10, 164, 100);  // centre 64 px to the right
  auto below = place(target, 11, 100, 180);  // 80 px below
  auto left = place(target, 12, 4, 100);     // 96 px to the left
  struct Case {
    logic::SignalNum angle;
    std::shared_ptr<core::Entity> hit;
    const char* distance;
  };
  auto block = ray(Dynamic::record({{"targetClassId", 2}, {"length", 200}}));
  me->rotate(90, false, true);  // the entity's own turn plays no part
  for (const auto& c : {Case{std::nullopt, right, "0:64"}, Case{90, below, "0:80"}, Case{180, left, "0:96"},
                        Case{450, below, "0:80"}}) {
    SCOPED_TRACE(c.distance);
    send(block, me, 0, c.angle);
    EXPECT_TRUE(sent().empty());  // "angle" never fires
    send(block, me, 2, 7);
    EXPECT_EQ(sent(), Strings{c.distance});
    EXPECT_EQ(me->lastRaycast.lock(), c.hit);
  }
}

TEST_F(RayCastBlockTest, ClassesWallsAndTheMissThatPassesTheSignalOn) {
  place(wall, 20, 150, 100);  // in the way
  auto far = place(target, 21, 250, 100);
  struct Case {
    const char* name;
    Dynamic record;
    std::shared_ptr<core::Entity> hit;
  };
  for (const auto& c : {Case{"any class", Dynamic::record({{"targetClassId", 0}, {"length", 300}}), nullptr},
                        Case{"past the wall", Dynamic::record({{"targetClassId", 2}, {"length", 300}}), far},
                        Case{"wall blocks", Dynamic::record({{"targetClassId", 2}, {"length", 300}, {"earlyOut", true}}),
                             nullptr},
                        Case{"too short", Dynamic::record({{"targetClassId", 2}, {"length", 100}}), nullptr}}) {
    SCOPED_TRACE(c.name);
    auto block = ray(c.record);
    auto recorder = std::make_shared<testblocks::Recorder>(caster, Dynamic());
    logic::Link::connect(block->outputs[1], recorder->inputs[0]);
    testblocks::Recorder::hits().clear();
    me->lastRaycast.reset();
    auto list = Dynamic::makeList(Dynamic::List{Dynamic(4)});
    send(block, me, 2, 7, std::string("go"), list);
    const auto& hits = testblocks::Recorder::hits();
    if (std::string(c.name) == "any class") {
      EXPECT_EQ(me->lastRaycast.lock()->get_id(), 20);  // the wall is the first entity along the ray
      EXPECT_EQ(sent(), Strings{"0:50"});
    } else if (c.hit) {
      EXPECT_EQ(me->lastRaycast.lock(), c.hit);
      EXPECT_TRUE(hits.empty());
    } else {
      EXPECT_FALSE(me->lastRaycast.lock());
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(testblocks::carried(hits[0]), "mixed");
      EXPECT_EQ(hits[0].num, 7);
      EXPECT_EQ(hits[0].str, "go");
      EXPECT_EQ(hits[0].list, list);
    }
  }
}

TEST_F(RayCastBlockTest, PerEntityRaysLastUntilAResetAndRefuseNumbersTheRayCannotTake) {
  auto down = place(target, 10, 100, 180);
  auto block = ray(Dynamic::record({{"targetClassId", 2}, {"length", 10}, {"direction", 90}}));
  send(block, me, 1, 100);
  send(block, me, 1, std::numeric_limits<double>::infinity());
  send(block, me, 0, std::nan(""));
  EXPECT_EQ(traced("ERROR - refusing ray length:Infinity"), 1u);
  EXPECT_EQ(traced("ERROR - refusing ray angle:"), 1u);
  send(block, me, 2, 1);
  EXPECT_EQ(sent(), Strings{"0:80"});  // the stored length 100 still holds
  auto other = place(caster, 2, 100, 100);
  send(block, other, 2, 1);
  EXPECT_EQ(sent(), Strings{"1:1"});  // the other entity casts with the saved 10 px
  logic::Node::resetAll(false);
  send(block, me, 2, 1);
  EXPECT_EQ(sent(), Strings{"1:1"});
  EXPECT_TRUE(caster->disjoin);
  (void)down;
}

TEST_F(RayCastBlockTest, TheRayStartsShiftedWithTheBackgroundLayer) {
  auto shifted = place(target, 10, 100, 300);
  auto block = ray(Dynamic::record({{"targetClassId", 2}, {"length", 40}, {"direction", 0}}));
  ASSERT_TRUE(level->bgLayer);
  level->bgLayer->set_x(-40);
  level->bgLayer->set_y(200);  // the ray runs from (76, 316) to the right, into the target at y 300…332
  send(block, me, 2, 1);
  EXPECT_EQ(me->lastRaycast.lock(), shifted);
  EXPECT_EQ(sent(), Strings{"0:200"});
}

}  // namespace
