/*
 * Checks materials, shape outlines and the user data of bodies through their getters and setters,
 * mostly without running a simulation. Expected values are worked out by hand in pixels, with mass
 * equal to area times density divided by 1000. Refused input goes through one helper that compares
 * the whole error message, and some tests then read the object again to show that the refusal left
 * it unchanged. One test steps a space, because contact events arise there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "Fixtures.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace shape_test {

// NaN makes every ordered comparison false, so a range check such as value <= 0 does not catch it;
// hence its separate cases and messages below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Passes only when the call throws a PhysicsError with exactly this text. A call that returns
// normally records a non-fatal failure, so the later checks still run; an exception of another
// type is not caught here.
void expectError(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const PhysicsError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(MaterialValues, DefaultsAndRefusals) {
  Material m;
  EXPECT_EQ(m.get_elasticity(), 0);
  EXPECT_EQ(m.get_dynamicFriction(), 1);
  EXPECT_EQ(m.get_staticFriction(), 2);
  EXPECT_EQ(m.get_density(), 1);
  EXPECT_EQ(m.get_rollingFriction(), 0.001);

  expectError([&] { m.set_density(kNaN); }, "Error: Material::density cannot be NaN");
  expectError([&] { m.set_density(0); }, "Error: Material::density must be strictly positive");
  expectError([&] { m.set_density(-1); }, "Error: Material::density must be strictly positive");
  expectError([&] { m.set_dynamicFriction(-0.1); }, "Error: Material::dynamicFriction cannot be negative");
  expectError([&] { m.set_staticFriction(kNaN); }, "Error: Material::staticFriction cannot be NaN");
  expectError([&] { m.set_rollingFriction(-1); }, "Error: Material::rollingFriction cannot be negative");
  expectError([&] { m.set_elasticity(kNaN); }, "Error: Material::elasticity cannot be NaN");
  expectError([] { Material bad(0, 1, 2, kNaN); }, "Error: Material::density cannot be NaN");
  EXPECT_EQ(m.get_density(), 1);  // refusals change nothing
  EXPECT_EQ(m.set_elasticity(2.05), 2.05);
  EXPECT_EQ(m.set_elasticity(-0.5), -0.5);  // only NaN is refused
}

// At density 2 the box weighs 0.4 and the circle about 0.628, which puts the joint centre at 30 ×
// 0.628 / 1.028, about 18.3. Both shapes hold the same Material, so a density edit must reach the
// body's mass with no call on the body itself.
TEST(MaterialValues, MassComesFromAreaTimesDensityAndFollowsASharedMaterial) {
  auto shared = std::make_shared<Material>(0, 0.3, 0.6, 2, 0.0003);
  auto body = std::make_shared<Body>();
  body->addShape(std::make_shared<Polygon>(Polygon::box(10, 20), shared));
  body->addShape(std::make_shared<Circle>(10, Vec2{30, 0}, shared));
  double box = 200 * 2 / 1000.0, circle = std::numbers::pi * 100 * 2 / 1000.0;
  EXPECT_NEAR(body->get_mass(), box + circle, 1e-12);
  EXPECT_NEAR(body->get_localCOM().x, 30 * circle / (box + circle), 1e-9);
  shared->set_density(1);
  EXPECT_NEAR(body->get_mass(), (box + circle) / 2, 1e-12);
  // Density 4 is twice the density 2 that box and circle were computed with, hence the factor 2,
  // although the shared material stands at 1 by now.
  body->setShapeMaterials(std::make_shared<Material>(0, 1, 2, 4));
  EXPECT_NEAR(body->get_mass(), (box + circle) * 2, 1e-12);
  EXPECT_EQ(body->get_shapes()[0]->get_material(), body->get_shapes()[1]->get_material());
  EXPECT_THROW(body->get_shapes()[0]->set_material(nullptr), PhysicsError);
}

TEST(ShapeGeometry, RectangleBoxAndRegularVertices) {
  EXPECT_EQ(Polygon::rect(-16, -24, 32, 48), (std::vector<Vec2>{{-16, -24}, {16, -24}, {16, 24}, {-16, 24}}));
  EXPECT_EQ(Polygon::box(1, 1), Polygon::rect(-0.5, -0.5, 1, 1));
  auto hex = Polygon::regular(10, 5, 6);
  ASSERT_EQ(hex.size(), 6u);
  EXPECT_NEAR(hex[0].x, 10, 1e-12);
  EXPECT_NEAR(hex[3].x, -10, 1e-12);
  Polygon p(Polygon::rect(0, 0, 1, 1));
  EXPECT_EQ(p.get_localVerts(), Polygon::rect(0, 0, 1, 1));  // kept as given
  EXPECT_NEAR(p.get_area(), 1, 1e-12);
  EXPECT_EQ(p.get_localCOM(), (Vec2{0.5, 0.5}));
}

TEST(ShapeGeometry, OutlinesDropCollinearAndRepeatedPoints) {
  // Outlines traced from sprites: area and mass come from the outline, whatever points it repeats.
  const struct {
    std::vector<Vec2> verts;
    double area;
  } cases[] = {
      // An outline that once made the engine's own hull read past its array.
      {{{10.96382916908774, 2.5019607843137255}, {16, 2.5019607843137255}, {16, 10.498039215686275},
        {12, 6.4980392156862745}},
       26.054623679803125},
      {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 2}}, 4},          // collinear and repeated points
      {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 2}}, 3},  // with a notch: concave
      {{{0, 2}, {2, 2}, {2, 0}, {0, 0}}, 4},                            // clockwise
  };
  // The notch takes a triangle of base 2 and height 1 out of the 2 by 2 square, so 4 - 1 = 3,
  // where a convex hull would give 4. The clockwise square must still give a positive area.
  for (const auto& c : cases) EXPECT_NEAR(Polygon(c.verts).get_area(), c.area, 1e-9);
}

TEST(ShapeGeometry, BadShapesAreRefused) {
  expectError([] { Circle c(0); }, "Error: Circle::radius must be > 0 and finite");
  expectError([] { Circle c(kNaN); }, "Error: Circle::radius cannot be NaN");
  expectError([] { Circle c(1, {kNaN, 0}); }, "Error: Vec2 components cannot be NaN");
  expectError([] { Polygon p({{0, 0}, {1, 1}}); }, "Error: Polygon must have at least 3 vertices");
  expectError([] { Polygon p({{0, 0}, {1, 1}, {2, 2}}); }, "Error: Polygon is degenerate");
  expectError([] { Polygon p({{0, 0}, {1, kNaN}, {2, 0}}); }, "Error: Vec2 components cannot be NaN");
  Polygon p(Polygon::box(4, 4));
  expectError([&] { p.scale(0, 1); }, "Error: Shape scale must be finite and non-zero");
  expectError([&] { p.scale(kNaN, 1); }, "Error: Shape scale cannot be NaN");
  // This factor is finite and non-zero, so it passes the scale check, but it shrinks the width
  // from 4 to 4e-300 and the outline itself is refused.
  expectError([&] { p.scale(1e-300, 1); }, "Error: Polygon is degenerate");
  EXPECT_EQ(p.get_localVerts(), Polygon::box(4, 4));  // untouched by the refusals
}

TEST(ShapeGeometry, BodyBoundsAndShapeEditsRebuildInPlace) {
  auto body = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{100, 50});
  body->addShape(std::make_shared<Polygon>(Polygon::rect(0, 0, 32, 48)));
  EXPECT_EQ(body->get_bounds(), (AABB{100, 50, 32, 48}));
  AABB b = body->get_bounds();
  // Recentre the shapes on the body origin, as traced colliders are.
  body->translateShapes({-(b.x - 100 + 16), -(b.y - 50 + 24)});
  EXPECT_EQ(body->get_bounds(), (AABB{84, 26, 32, 48}));
  // Scaling works about the body origin (100, 50): the half sizes 16 and 24 become 32 and 12, so
  // the corner moves to (68, 38).
  body->scaleShapes(2, 0.5);
  EXPECT_EQ(body->get_bounds(), (AABB{68, 38, 64, 24}));
  body->scaleShapes(-1, 1);  // a mirror keeps a valid shape
  EXPECT_EQ(body->get_bounds(), (AABB{68, 38, 64, 24}));
  body->rotateShapes(std::numbers::pi / 2);
  AABB r = body->get_bounds();
  EXPECT_NEAR(r.width, 24, 1e-9);
  EXPECT_NEAR(r.height, 64, 1e-9);
  EXPECT_NEAR(body->get_mass(), 64 * 24 / 1000.0, 1e-12);
}

// The floor's top is at 90 and the box's bottom starts at 89, so the one BEGIN comes from landing.
// Growing by 1.5 makes the half-height 7.5 and the resting centre 82.5; treating the edit as a
// removal and a new shape would show up as an extra BEGIN and an END.
TEST(ShapeGeometry, ScalingShapesDoesNotRestartTheirContacts) {
  auto space = std::make_shared<Space>(Vec2{0, 300});
  makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 84}, 10, 10);
  int begins = 0, ends = 0;
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(), [&](InteractionCallback&) { ++begins; }));
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::END, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(), [&](InteractionCallback&) { ++ends; }));
  stepFor(*space, 1);
  box->scaleShapes(1.5, 1.5);
  stepFor(*space, 1);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 0);
  EXPECT_NEAR(box->get_position().y, 82.5, 0.5);  // pushed up by the larger box
}

TEST(ShapeGeometry, CircleCentreAndShapesMovingBetweenBodies) {
  auto c = std::make_shared<Circle>(4);
  c->set_localCOM({0, -10});
  auto a = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{5, 5});
  auto b = std::make_shared<Body>();
  a->addShape(c);
  EXPECT_EQ(c->get_worldCOM(), (Vec2{5, -5}));
  EXPECT_EQ(a->get_localCOM(), (Vec2{0, -10}));
  // Assigning the new body must also take the circle off the old body's list.
  c->set_body(b);
  EXPECT_TRUE(a->get_shapes().empty());
  EXPECT_EQ(c->get_body(), b);
  c->set_body(nullptr);
  EXPECT_TRUE(b->get_shapes().empty());
  // Without a body the point is measured against the local centre (0, -10), so the origin, 10
  // away, lies outside the radius of 4.
  EXPECT_TRUE(c->contains({0, -10}));
  EXPECT_FALSE(c->contains({0, 0}));
}

TEST(UserDataSlot, HoldsOwnersWeaklyAndByType) {
  struct Entity {
    int id;
  };
  Body body;
  auto entity = std::make_shared<Entity>(Entity{7});
  body.get_userData().set("entity", entity);
  ASSERT_NE(body.get_userData().get<Entity>("entity"), nullptr);
  EXPECT_EQ(body.get_userData().get<Entity>("entity")->id, 7);
  EXPECT_EQ(body.get_userData().get<int>("entity"), nullptr);  // another type reads as absent
  EXPECT_EQ(body.get_userData().get<Entity>("other"), nullptr);
  // Drops the last strong reference; if the slot held one as well, the entry would still be found.
  entity.reset();
  EXPECT_FALSE(body.get_userData().has("entity"));
  EXPECT_EQ(body.get_userData().get<Entity>("entity"), nullptr);
}

}  // namespace shape_test
