/*
 * Asks a space what lies along a ray or inside a circle or box, and compares the answers as
 * ordered lists of bodies, so both membership and order are tested. Rays report shapes by
 * distance, while area queries report bodies in the order they joined the space. Most tests query
 * right after setup without a step, which requires the space to keep its lookup data current by
 * itself. Optional filters and flags then narrow the same queries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Fixtures.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

// Keeps the order of the hits and does not merge them, so a body hit through two shapes would be
// listed twice.
std::vector<std::shared_ptr<Body>> bodiesOf(const RayResultList& hits) {
  std::vector<std::shared_ptr<Body>> out;
  for (const auto& h : hits) out.push_back(h.shape->get_body());
  return out;
}

struct Row : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>();
  // Along y = 0: the caster's own box around the origin, then a box, a circle, a sensor and a ghost further right.
  std::shared_ptr<Body> own = makeBox(space, BodyType::DYNAMIC, {0, 0}, 10, 10);
  // Joins the space before nearer bodies do, so a result in joining order would differ from one
  // sorted by distance.
  std::shared_ptr<Body> ghost = makeBox(space, BodyType::STATIC, {200, 0}, 10, 10);
  std::shared_ptr<Body> box = makeBox(space, BodyType::STATIC, {50, 0}, 10, 10);
  std::shared_ptr<Body> ball = makeBall(space, BodyType::DYNAMIC, {100, 0}, 5);
  std::shared_ptr<Body> sensor = makeBox(space, BodyType::STATIC, {150, 0}, 10, 10);

  Row() {
    ghost->setShapeFilters(std::make_shared<InteractionFilter>(0, 0, 0, 0, 0, 0));
    sensor->get_shapes()[0]->set_sensorEnabled(true);
  }
};

TEST_F(Row, MultiCastReturnsEveryShapeNearestFirstAndSkipsTheStartShape) {
  auto hits = space->rayMultiCast(Ray({0, 0}, {1, 0}, 1000));
  // Without a filter, sensors and the ghost are reported like solid shapes; only the box around
  // the ray's start is missing.
  EXPECT_EQ(bodiesOf(hits), (std::vector<std::shared_ptr<Body>>{box, ball, sensor, ghost}));
  ASSERT_EQ(hits.size(), 4u);
  // The faces lie half a size before the centres: 50 - 5 = 45 for the box and 100 - 5 = 95 for the
  // ball. The normal points back towards the start of the ray.
  EXPECT_NEAR(hits[0].distance, 45, 1e-9);
  EXPECT_NEAR(hits[1].distance, 95, 1e-9);
  EXPECT_NEAR(hits[0].normal.x, -1, 1e-9);
  EXPECT_FALSE(hits[0].inner);

  // Asking for inner hits adds the point where the ray leaves the box it starts in. The direction
  // has length 2, yet the distance is 5, so distances are in pixels and not in multiples of the
  // direction.
  auto inner = space->rayMultiCast(Ray({0, 0}, {2, 0}, 1000), true);
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(inner[0].shape->get_body(), own);
  EXPECT_TRUE(inner[0].inner);
  EXPECT_NEAR(inner[0].distance, 5, 1e-9);

  auto first = space->rayCast(Ray({0, 0}, {1, 0}));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->shape->get_body(), box);
}

TEST_F(Row, DistanceLimitsAndFilters) {
  // The box begins at 45, within 60, and the ball only at 95.
  EXPECT_EQ(bodiesOf(space->rayMultiCast(Ray({0, 0}, {1, 0}, 60))), (std::vector<std::shared_ptr<Body>>{box}));
  EXPECT_TRUE(space->rayMultiCast(Ray({0, 0}, {1, 0}, 0)).empty());
  // To the left there is nothing but the caster's own box, which is skipped because the ray starts
  // inside it.
  EXPECT_TRUE(space->rayMultiCast(Ray({0, 0}, {-1, 0}, 1000)).empty());
  // A filter keeps shapes whose collision group and mask pass against it: the ghost (all zero) drops out.
  InteractionFilter filter;
  EXPECT_EQ(bodiesOf(space->rayMultiCast(Ray({0, 0}, {1, 0}, 1000), false, &filter)),
            (std::vector<std::shared_ptr<Body>>{box, ball, sensor}));
  // Mask 2 shares no bit with the default filter's collision group, so the box now drops out as
  // well.
  box->get_shapes()[0]->get_filter()->set_collisionMask(2);
  EXPECT_EQ(bodiesOf(space->rayMultiCast(Ray({0, 0}, {1, 0}, 1000), false, &filter)),
            (std::vector<std::shared_ptr<Body>>{ball, sensor}));
  // Results are appended to the caller's list.
  RayResultList list(1);
  space->rayMultiCast(Ray({0, 0}, {1, 0}, 60), false, nullptr, list);
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(Row, MovedBodiesAreFoundWithoutAStep) {
  ball->set_position({30, 0});
  box->set_position({0, 100});  // a static body moved inside the space
  // The box no longer blocks the ray at 45, and the ball is found at its new place, so neither old
  // position lingers.
  EXPECT_EQ(bodiesOf(space->rayMultiCast(Ray({0, 0}, {1, 0}, 120))), (std::vector<std::shared_ptr<Body>>{ball}));
  EXPECT_EQ(bodiesOf(space->rayMultiCast(Ray({0, 20}, {0, 1}, 200))), (std::vector<std::shared_ptr<Body>>{box}));
}

TEST_F(Row, BadRaysAreEngineErrors) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Ray ray;
    const char* message;
  } cases[] = {{Ray({0, 0}, {0, 0}, 10), "Error: Ray::direction is degenerate"},
               {Ray({0, 0}, {nan, 1}, 10), "Error: Ray::direction is degenerate"},
               {Ray({0, 0}, {1, 0}, nan), "Error: maxDistance cannot be NaN"},
               {Ray({nan, 0}, {1, 0}, 10), "Error: Ray::origin cannot be NaN"}};
  for (const auto& c : cases) {
    try {
      space->rayMultiCast(c.ray);
      ADD_FAILURE() << c.message;
    } catch (const PhysicsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

struct Area : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>();
};

TEST_F(Area, CircleContainmentExcludesABodyThatOnlyOverlaps) {
  auto inside = makeBall(space, BodyType::DYNAMIC, {10, 0}, 5);
  // Spans x from -40 to -30. Radius 32 reaches its near edge without containing it, and radius 29
  // misses it, which is what the three queries below tell apart.
  auto overlapping = makeBox(space, BodyType::STATIC, {-35, 0}, 10, 10);  // edge 30 px from the centre
  auto far = makeBall(space, BodyType::DYNAMIC, {0, 100}, 5);
  // Both circles lie within about 23.4 px of the origin (the distance 20.4 to a centre plus radius
  // 3), so the body is contained even at radius 29.
  auto twoShapes = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{0, -20});
  twoShapes->addShape(std::make_shared<Circle>(3, Vec2{-4, 0}));
  twoShapes->addShape(std::make_shared<Circle>(3, Vec2{4, 0}));
  twoShapes->set_space(space);

  EXPECT_EQ(space->bodiesInCircle({0, 0}, 32), (BodyList{inside, overlapping, twoShapes}));  // joining order, once each
  EXPECT_EQ(space->bodiesInCircle({0, 0}, 32, true), (BodyList{inside, twoShapes}));
  EXPECT_EQ(space->bodiesInCircle({0, 0}, 29), (BodyList{inside, twoShapes}));
  EXPECT_TRUE(space->bodiesInCircle({0, 60}, 20).empty());
  (void)far;
}

TEST_F(Area, BoxQueryStrictUsesTheShapeAndContainmentNeedsEveryShape) {
  // A diamond whose bounding box reaches the query box's corner while the shape itself does not.
  auto diamond = std::make_shared<Body>(BodyType::STATIC, Vec2{20, 20});
  // The query box ends at (13,13) and the diamond's bounds start at (12,12), so they overlap by 1
  // px. The diamond itself covers |dx| + |dy| up to 8 from its centre, and that corner is at 7 + 7
  // = 14.
  diamond->addShape(std::make_shared<Polygon>(std::vector<Vec2>{{0, -8}, {8, 0}, {0, 8}, {-8, 0}}));
  diamond->set_space(space);
  auto inside = makeBox(space, BodyType::DYNAMIC, {0, 0}, 4, 4);
  AABB query(-10, -10, 23, 23);
  // The first flag asks for containment and the second for a test against the real shape. With
  // both off, overlapping bounds are enough and the diamond is listed.
  EXPECT_EQ(space->bodiesInAABB(query, false, false), (BodyList{diamond, inside}));
  EXPECT_EQ(space->bodiesInAABB(query, false, true), (BodyList{inside}));
  EXPECT_EQ(space->bodiesInAABB(query, true, true), (BodyList{inside}));
  EXPECT_EQ(space->bodiesInAABB(AABB(-10, -10, 100, 100), true, true), (BodyList{diamond, inside}));
  // Group 0 and mask 0 match nothing, so even bodies well inside the area are left out.
  InteractionFilter none(0, 0);
  EXPECT_TRUE(space->bodiesInAABB(AABB(-10, -10, 100, 100), false, true, &none).empty());
}

TEST_F(Area, SleepingAndStaticBodiesAreFound) {
  space->set_gravity({0, 300});
  auto floor = makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 80}, 10, 10);
  stepFor(*space, 3);
  // Makes sure that the query below really meets a sleeping body, and stops the test if the box
  // has not settled.
  ASSERT_TRUE(box->isSleeping());
  // The circle covers y from 75 to 95, which takes in the resting box and reaches past the floor's
  // top at 90. The floor joined first, so it is listed first.
  EXPECT_EQ(space->bodiesInCircle({0, 85}, 10), (BodyList{floor, box}));
}

}  // namespace
