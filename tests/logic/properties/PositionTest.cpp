// The Position block on a playing level: body-less entities move their run-time position, bodies move through
// their physics object; pixels or grid cells (centre of the cell, plus the background layer's offset).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/properties/Position.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/Sprite.hpp"

namespace {

using logic::properties::Position;
using platform::Dynamic;

class PositionTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(1, "mover", true);
  }
  std::shared_ptr<Position> position(const Dynamic& record = Dynamic()) {
    return block<Position>("logic.properties.Position", cls, record);
  }
  // A body-less entity whose run-time position starts at (x, y): its picture's centre is 16 px in.
  std::shared_ptr<core::Entity> bodiless(double x, double y) {
    auto e = cls->createEntity(0, 0, false);
    e->displayPos = math::Vector2D(x - 16, y - 16);
    return e;
  }
  std::shared_ptr<core::Entity> bodyAt(double x, double y) {
    auto e = place(cls, 1, 0, 0);
    bodyOf(e)->set_position({x, y});
    return e;
  }
  static math::Vector2D at(const std::shared_ptr<core::Entity>& e) {
    const auto p = bodyOf(e)->get_position();
    return math::Vector2D(p.x, p.y);
  }

  std::shared_ptr<core::EntityClass> cls;
};

TEST_F(PositionTest, PixelUnitsMoveABodilessEntityAndSendTheCoordinate) {
  auto pos = position();
  EXPECT_EQ(pos->name, "Position");
  EXPECT_TRUE(pos->pixelUnits);
  EXPECT_FALSE(pos->resetVelocity);
  EXPECT_TRUE(cls->disjoin);
  EXPECT_TRUE(cls->dynamicRender);

  auto e = bodiless(100, 40);
  ASSERT_FALSE(e->physics);
  const auto list = Dynamic::list({1}).asList();
  pos->evaluate(e, 2, -30.0, "t", list);  // "+x": made from the placed position, then moved
  ASSERT_TRUE(e->runTimePos);
  EXPECT_EQ(e->runTimePos->x, 70);
  EXPECT_EQ(e->runTimePos->y, 40);
  EXPECT_EQ(e->get_origin().x, 70);
  pos->evaluate(e, 1, 12.5, "t", list);       // "y": fires the number it was given
  pos->evaluate(e, 0, std::nullopt, "t", list);  // no number: x = 0
  pos->evaluate(e, 3, 0.25, std::nullopt, nullptr);
  pos->evaluate(e, 4, 9.0, std::nullopt, nullptr);  // no such input: nothing
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:70", "1:12.5", "0:0", "1:12.75"}));
  EXPECT_EQ(e->runTimePos->x, 0);
  EXPECT_EQ(e->runTimePos->y, 12.75);
}

TEST_F(PositionTest, GridUnitsUseCellCentresFromTheBackgroundLayer) {
  auto pos = position(Dynamic::record({{"pixelUnits", false}}));
  struct Case {
    double startX;
    double layerX;
    std::int32_t input;
    double num;
    double x;     // reached
    double sent;  // "x out"
  };
  const Case cases[] = {
      {0, 0, 0, 3, 112, 3},       // cell 3 of 32 px: 3 × 32 + 16
      {112, 0, 2, 1, 144, 144},   // cell of 112 is 3, plus one
      {-40, 0, 2, 1, 16, 16},     // cell of -40 truncates to -1, plus one: cell 0
      {0, 0, 0, 2.5, 96, 2.5},    // a fraction is not rounded
      {0, 8, 0, 3, 120, 3},       // the layer's offset is added
      {100, 8, 2, 0, 120, 120},   // ... but not removed when counting cells: 100 / 32 is cell 3, not 2
  };
  for (const auto& c : cases) {
    level->bgLayer->set_x(c.layerX);
    auto e = bodiless(c.startX, 0);
    probe->log.clear();
    pos->evaluate(e, c.input, c.num, std::nullopt, nullptr);
    EXPECT_EQ(e->runTimePos->x, c.x) << c.startX << " " << c.input << " " << c.num;
    EXPECT_EQ(probe->log, (std::vector<std::string>{"0:" + platform::system::num::numberToString(c.sent)}));
  }
}

TEST_F(PositionTest, BodiesMoveThroughPhysicsAndSendTheTruncatedPosition) {
  auto pos = position();
  auto e = bodyAt(100.7, 50.2);
  pos->evaluate(e, 0, 10.0, "t", nullptr);
  EXPECT_NEAR(at(e).x, 10, 1e-9);
  EXPECT_NEAR(at(e).y, 50.2, 1e-9);
  pos->evaluate(e, 3, 5.0, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).y, 55.2, 1e-9);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:10", "1:55"}));

  // The reported position follows the body in steps of a pixel: two half-pixel nudges both start from 10.
  probe->log.clear();
  pos->evaluate(e, 2, 0.5, std::nullopt, nullptr);
  pos->evaluate(e, 2, 0.5, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).x, 10.5, 1e-9);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:10", "0:10"}));

  // A move the body refuses still reports where it is.
  probe->log.clear();
  pos->evaluate(e, 1, std::numeric_limits<double>::infinity(), std::nullopt, nullptr);
  EXPECT_EQ(traced("ERROR - refusing to move body to x:"), 1u);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"1:55"}));
}

TEST_F(PositionTest, LegacyGamesCorrectOnlyTheUnchangedAxisOfPixelSets) {
  world->zembrixVersion = 1;
  core::Entity::legacyOffsetX = 2;
  core::Entity::legacyOffsetY = 3;
  auto pixels = position();
  auto e = bodyAt(100, 400);
  pixels->evaluate(e, 0, 10.0, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).x, 10, 1e-9);
  EXPECT_NEAR(at(e).y, 304, 1e-9);  // 400 − 3 × 32
  pixels->evaluate(e, 3, 6.0, std::nullopt, nullptr);  // "+y" is not corrected
  EXPECT_NEAR(at(e).y, 310, 1e-9);
  pixels->evaluate(e, 1, 0.0, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).x, -54, 1e-9);  // 10 − 2 × 32

  auto cells = position(Dynamic::record({{"pixelUnits", false}}));
  level->bgLayer->set_x(4);
  bodyOf(e)->set_position({100, 400});
  cells->evaluate(e, 0, 10.0, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).x, 10 * 32 + 4 + 16, 1e-9);
  EXPECT_NEAR(at(e).y, 400, 1e-9);
}

TEST_F(PositionTest, ResetVelocityStopsTheBodyAndAStaticBodyTurnsKinematic) {
  auto e = bodyAt(100, 100);
  bodyOf(e)->set_velocity({30, 40});
  position()->evaluate(e, 2, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(bodyOf(e)->get_velocity().x, 30);

  // A record without "pixelUnits" reads cells.
  auto stopping = position(Dynamic::record({{"resetVelocity", true}}));
  EXPECT_FALSE(stopping->pixelUnits);
  stopping->evaluate(e, 0, 3.0, std::nullopt, nullptr);
  EXPECT_NEAR(at(e).x, 112, 1e-9);
  EXPECT_EQ(bodyOf(e)->get_velocity().x, 0);
  EXPECT_EQ(bodyOf(e)->get_velocity().y, 0);

  auto wall = place(makeClass(2, "wall"), 2, 0, 0);
  ASSERT_TRUE(bodyOf(wall)->isStatic());
  stopping->evaluate(wall, 1, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(bodyOf(wall)->get_type(), platform::physics::BodyType::KINEMATIC);
}

TEST_F(PositionTest, AGridWithoutCellsRefusesGridMoves) {
  RunState::setCellSize(0);
  auto pos = position(Dynamic::record({{"pixelUnits", false}}));
  auto e = bodiless(50, 60);
  auto body = bodyAt(100, 200);
  for (std::int32_t input = 0; input < 4; ++input) {
    pos->evaluate(e, input, 2.0, std::nullopt, nullptr);
    pos->evaluate(body, input, 2.0, std::nullopt, nullptr);
  }
  EXPECT_EQ(traced("ERROR - refusing a grid move with a cell size of 0"), 8u);
  EXPECT_EQ(e->runTimePos->x, 50);
  EXPECT_EQ(e->runTimePos->y, 60);
  EXPECT_NEAR(at(body).x, 100, 1e-9);
  EXPECT_NEAR(at(body).y, 200, 1e-9);
  // The outputs still report: the given number ("x", "y") or the place kept.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:2", "0:100", "1:2", "1:200", "0:50", "0:100", "1:60",
                                                  "1:200"}));

  // A pixel move needs no cells.
  Position* pixels = position().get();
  pixels->evaluate(e, 2, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(e->runTimePos->x, 55);
}

TEST_F(PositionTest, ABadRecordIsReportedAndTheOtherSettingStillLoads) {
  auto pos = position(Dynamic::record({{"pixelUnits", "yes"}, {"resetVelocity", true}}));
  EXPECT_EQ(traced(" unable to deserialize property:pixelUnits"), 1u);
  EXPECT_TRUE(pos->pixelUnits);
  EXPECT_TRUE(pos->resetVelocity);
  EXPECT_EQ(pos->data().field("resetVelocity"), Dynamic(true));
}

}  // namespace
