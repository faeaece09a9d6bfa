// The Spin, Material and Enabled blocks on real bodies of a loaded level: spin in turns per second, material
// values written into every shape of one body, and the body taken out of the space and put back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/properties/Material.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/Shape.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::Dynamic;

class BodyBlocksTest : public trigger_level::TriggerLevel {
 protected:
  std::shared_ptr<logic::Node> blockOn(const std::string& path, const std::shared_ptr<core::EntityClass>& cls) {
    return block<logic::Node>(path, cls);
  }
};

TEST_F(BodyBlocksTest, SpinSetsTurnsPerSecond) {
  auto cls = makeClass(1, "wheel", true);
  auto spin = blockOn("logic.properties.Spin", cls);
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->name, "Spin");
  EXPECT_TRUE(spin->get_active());
  EXPECT_TRUE(cls->disjoin);
  EXPECT_TRUE(cls->kinematicRotation);
  auto wheel = place(cls, 1, 0, 0);
  auto body = bodyOf(wheel);
  ASSERT_TRUE(body);

  // Value in, radians per second on the body (clockwise on screen is positive).
  const struct {
    std::optional<double> in;
    double radians;
  } cases[] = {{1.0, 1 / core::NapePhysics::RPS_FACTOR},
               {0.5, 3.14159},
               {-1.0, -6.28318},
               {std::nullopt, 0},
               {0.25, 1.5708},
               {std::nan(""), 0}};
  for (const auto& c : cases) {
    spin->evaluate(wheel, 0, c.in, "t", nullptr);
    EXPECT_NEAR(body->get_angularVel(), c.radians, 1e-4) << (c.in ? *c.in : -999);
  }
  EXPECT_NEAR(wheel->physics->getRPS(), 0, 1e-9);

  // A static body is made kinematic so that it can turn.
  auto still = makeClass(2, "sign");
  auto sign = place(still, 2, 100, 0);
  spin->evaluate(sign, 0, 1.0, std::nullopt, nullptr);
  EXPECT_NEAR(bodyOf(sign)->get_angularVel(), 6.28318, 1e-4);
  EXPECT_FALSE(bodyOf(sign)->isStatic());

  // Every signal leaves through "spin" unchanged, with or without a body.
  auto bodiless = testsupport::entityOf(cls, 9);
  spin->evaluate(bodiless, 0, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:1", "0:0.5", "0:-1", "0:null", "0:0.25", "0:NaN", "0:1",
                                                  "0:2"}));
}

TEST_F(BodyBlocksTest, SpinFlagsAClassWithoutPhysics) {
  auto cls = makeClass(1, "wheel", true);
  auto spin = blockOn("logic.properties.Spin", cls);
  spin->validate();
  EXPECT_FALSE(spin->errorMessage);
  cls->set_moves(false);
  cls->collides = false;
  spin->validate();
  EXPECT_EQ(spin->errorMessage, "Objects with no physics will not spin");
}

struct MaterialValues {
  double dynamicFriction, staticFriction, rollingFriction, elasticity, density;
};

MaterialValues valuesOf(const platform::physics::Shape& shape) {
  const auto& m = *shape.get_material();
  return {m.get_dynamicFriction(), m.get_staticFriction(), m.get_rollingFriction(), m.get_elasticity(),
          m.get_density()};
}

TEST_F(BodyBlocksTest, MaterialWritesEveryShapeOfTheBody) {
  auto cls = makeClass(1, "hero", true);
  cls->collider = std::string(core::EntityClass::COLLIDER_CAPSULE);
  auto material = blockOn("logic.properties.Material", cls);
  ASSERT_TRUE(std::dynamic_pointer_cast<logic::properties::Material>(material));
  EXPECT_FALSE(material->get_active());
  EXPECT_TRUE(cls->disjoin);
  auto hero = place(cls, 1, 0, 0);
  auto other = place(cls, 2, 100, 0);
  const auto& shapes = bodyOf(hero)->get_shapes();
  ASSERT_EQ(shapes.size(), 3u);  // foot, and the slick sides and head
  const auto otherBefore = valuesOf(*bodyOf(other)->get_shapes()[1]);

  material->evaluate(hero, 0, 50.0, std::nullopt, nullptr);
  material->evaluate(hero, 1, 100.0, std::nullopt, nullptr);
  material->evaluate(hero, 2, 100.0, std::nullopt, nullptr);
  for (const auto& shape : shapes) {
    const auto v = valuesOf(*shape);
    EXPECT_DOUBLE_EQ(v.dynamicFriction, 0.5);
    EXPECT_DOUBLE_EQ(v.staticFriction, 1.0);
    EXPECT_DOUBLE_EQ(v.rollingFriction, 0.0005);
    EXPECT_DOUBLE_EQ(v.elasticity, 2.05);
    EXPECT_DOUBLE_EQ(v.density, 2);
  }
  // The slick material the simulator shares among every capsule stays as it was for the other entity.
  const auto otherAfter = valuesOf(*bodyOf(other)->get_shapes()[1]);
  EXPECT_EQ(otherAfter.dynamicFriction, otherBefore.dynamicFriction);
  EXPECT_EQ(otherAfter.density, otherBefore.density);

  // Missing numbers count as 0; density never goes below 0.1.
  const struct {
    std::int32_t index;
    std::optional<double> in;
    double MaterialValues::*field;
    double expected;
  } cases[] = {{1, std::nullopt, &MaterialValues::elasticity, 0},
               {1, -20.0, &MaterialValues::elasticity, -0.41},
               {2, 0.0, &MaterialValues::density, 0.1},
               {2, -10.0, &MaterialValues::density, 0.1},
               {2, std::nullopt, &MaterialValues::density, 0.1},
               {2, 100.0, &MaterialValues::density, 2},
               {0, std::nan(""), &MaterialValues::dynamicFriction, 0}};
  for (const auto& c : cases) {
    material->evaluate(hero, c.index, c.in, std::nullopt, nullptr);
    for (const auto& shape : shapes) EXPECT_NEAR(valuesOf(*shape).*c.field, c.expected, 1e-12) << c.index;
  }

  // A negative bounce is kept, and the bodies still collide with it.
  hero->physics->set_velocityX(10);
  frames(30);
  EXPECT_DOUBLE_EQ(valuesOf(*shapes[0]).elasticity, -0.41);
  EXPECT_GT(bodyOf(other)->get_velocity().x, 100);  // pushed along, not passed through
  EXPECT_LT(bodyOf(hero)->get_position().x, bodyOf(other)->get_position().x);
}

TEST_F(BodyBlocksTest, MaterialRefusedFrictionChangesNothingAndPassesOn) {
  auto cls = makeClass(1, "crate", true);
  auto material = blockOn("logic.properties.Material", cls);
  auto crate = place(cls, 1, 0, 0);
  const auto& shape = *bodyOf(crate)->get_shapes().front();
  material->evaluate(crate, 0, 30.0, std::nullopt, nullptr);
  material->evaluate(crate, 0, -10.0, "t", nullptr);
  EXPECT_DOUBLE_EQ(valuesOf(shape).dynamicFriction, 0.3);
  EXPECT_DOUBLE_EQ(valuesOf(shape).staticFriction, 0.6);
  EXPECT_EQ(traced("ERROR - material not changed"), 1u);
  material->evaluate(crate, 2, std::numeric_limits<double>::infinity(), std::nullopt, nullptr);
  EXPECT_EQ(traced("ERROR - material not changed"), 2u);

  // Each signal leaves through its own index, also for an entity without a body and for a foreign index.
  auto bodiless = testsupport::entityOf(cls, 9);
  material->evaluate(bodiless, 1, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:30", "0:-10", "2:Infinity", "1:5"}));
}

TEST_F(BodyBlocksTest, EnabledTakesTheBodyOutOfTheSpaceAndBack) {
  auto cls = makeClass(1, "crate", true);
  auto enabled = blockOn("logic.properties.Enabled", cls);
  EXPECT_EQ(enabled->name, "Enabled");
  EXPECT_TRUE(cls->disjoin);
  auto crate = place(cls, 1, 0, 0);
  auto body = bodyOf(crate);
  ASSERT_EQ(body->get_space(), space());

  enabled->evaluate(crate, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_FALSE(body->get_space());
  enabled->evaluate(crate, 1, std::nullopt, std::nullopt, nullptr);  // already out: nothing changes
  EXPECT_FALSE(body->get_space());
  frames(2);  // the entity keeps thinking without its body in the space
  enabled->evaluate(crate, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(body->get_space(), space());

  // A destroyed body and an entity without one are left alone; every signal passes on.
  std::dynamic_pointer_cast<core::NapePhysics>(crate->physics)->destroyed = true;
  enabled->evaluate(crate, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(body->get_space(), space());
  enabled->evaluate(testsupport::entityOf(cls, 9), 1, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"1:null", "1:null", "0:1", "1:null", "1:2"}));
}

}  // namespace
