// A concave polygon collides along its own outline, through convex pieces on its one body, and is one shape to
// its caller: mass, queries, listeners and removal see the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Fixtures.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

// An L standing on its foot: a post [0,10]×[0,30] and a foot [10,30]×[20,30] (y down), its notch open above
// the foot and to the right.
const std::vector<Vec2> kL{{0, 0}, {10, 0}, {10, 20}, {30, 20}, {30, 30}, {0, 30}};

struct NotchWorld {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 300});
  std::shared_ptr<Polygon> l = std::make_shared<Polygon>(kL);
  std::shared_ptr<Body> ground = std::make_shared<Body>(BodyType::STATIC);

  NotchWorld() {
    ground->addShape(l);
    ground->set_space(space);
  }
};

struct Notch : ::testing::Test, NotchWorld {};

TEST_F(Notch, ABallDroppedIntoTheInnerCornerRestsOnTheFootBesideThePost) {
  // The hull's slope from (10,0) to (30,20) would hold the ball near y = 4 and roll it away to the right.
  auto ball = makeBall(space, BodyType::DYNAMIC, {13.5, -10}, 3);
  stepFor(*space, 3);
  EXPECT_NEAR(ball->get_position().y, 17, 0.5);
  EXPECT_NEAR(ball->get_position().x, 13.5, 0.5);
  EXPECT_NEAR(ball->get_velocity().y, 0, 0.5);
  EXPECT_GT(l->pieceCount(), 1u);
  EXPECT_TRUE(l->contains({5, 10}));
  EXPECT_FALSE(l->contains({20, 10}));
  const AABB box = l->get_bounds();
  EXPECT_EQ((std::vector<double>{box.x, box.y, box.width, box.height}), (std::vector<double>{0, 0, 30, 30}));
}

TEST(ConcavePieces, TheShapesFilterSensorFlagAndRemovalReachEveryPiece) {
  struct Case {
    const char* name;
    std::function<void(NotchWorld&)> change;
    double restingY;  // where a ball dropped on the foot ends, or 100 when it falls through
  } cases[] = {
      {"as built", [](NotchWorld&) {}, 17},
      {"a ghost filter", [](NotchWorld& w) { w.l->set_filter(std::make_shared<InteractionFilter>(1, 0)); }, 100},
      {"a sensor", [](NotchWorld& w) { w.l->set_sensorEnabled(true); }, 100},
      {"taken off its body", [](NotchWorld& w) { w.ground->removeShape(w.l); }, 100},
      {"its body leaving and joining again", [](NotchWorld& w) { w.ground->set_space(nullptr); w.ground->set_space(w.space); }, 17},
      {"moved onto another body", [](NotchWorld& w) {
         auto other = std::make_shared<Body>(BodyType::STATIC, Vec2{0, 10});
         other->set_space(w.space);
         w.l->set_body(other);
       }, 27},
  };
  for (const auto& c : cases) {
    NotchWorld w;
    c.change(w);
    auto ball = makeBall(w.space, BodyType::DYNAMIC, {20, -10}, 3);
    stepFor(*w.space, 1.2);
    if (c.restingY < 100)
      EXPECT_NEAR(ball->get_position().y, c.restingY, 0.5) << c.name;
    else
      EXPECT_GT(ball->get_position().y, 40) << c.name;
  }
}

TEST_F(Notch, ListenersHearTheWholeShapeOnceWhereTwoPiecesTouch) {
  // A ball pressed into the corner touches the post's side and the foot's top, which lie in different pieces.
  // A second ball given to its body later rests on the foot.
  auto bell = makeBall(space, BodyType::DYNAMIC, {20, 10}, 3);
  const Shape* left = bell->get_shapes().front().get();
  bell->set_allowRotation(false);
  auto bellType = std::make_shared<CbType>();
  bell->get_cbTypes().add(bellType);
  using Pair = std::pair<const Shape*, const Shape*>;
  std::vector<Pair> heard;
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::ONGOING, InteractionType::COLLISION, bellType, CbType::ANY_BODY(), [&](InteractionCallback& cb) {
        heard.clear();
        for (const Arbiter& a : cb.get_arbiters()) heard.emplace_back(a.get_shape1().get(), a.get_shape2().get());
      }));
  space->set_gravity({-300, 300});
  bell->set_force({-1, 0});  // kept awake, so that its contacts go on
  stepFor(*space, 1);
  EXPECT_NEAR(bell->get_position().x, 13, 0.5);
  EXPECT_NEAR(bell->get_position().y, 17, 0.5);
  EXPECT_EQ(heard, (std::vector<Pair>{{left, l.get()}}));
  auto right = std::make_shared<Circle>(3, Vec2{10, 0});
  bell->addShape(right);
  stepFor(*space, 0.2);
  std::sort(heard.begin(), heard.end());
  std::vector<Pair> both{{right.get(), l.get()}, {left, l.get()}};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(heard, both);
}

TEST_F(Notch, QueriesHitItAsOneShapeAlongItsOutline) {
  struct Case {
    const char* name;
    Ray ray;
    bool inner;
    std::vector<double> distances;  // of the hits, nearest first
    std::vector<bool> inners;
  } cases[] = {
      {"down into the notch", Ray({20, -10}, {0, 1}, 100), false, {30}, {false}},
      {"across the post and the foot", Ray({-10, 25}, {1, 0}, 100), false, {10}, {false}},
      {"from inside, leaving by the foot's end", Ray({5, 25}, {1, 0}, 100), true, {25}, {true}},
      {"from inside the post, up out of it", Ray({5, 25}, {0, -1}, 100), true, {25}, {true}},
      {"through the notch without touching", Ray({40, 10}, {-1, 0}, 100), false, {30}, {false}},
  };
  for (const auto& c : cases) {
    std::vector<double> distances;
    std::vector<bool> inners;
    for (const RayResult& hit : space->rayMultiCast(c.ray, c.inner)) {
      EXPECT_EQ(hit.shape, l) << c.name;
      distances.push_back(hit.distance);
      inners.push_back(hit.inner);
    }
    ASSERT_EQ(distances.size(), c.distances.size()) << c.name;
    for (std::size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(distances[i], c.distances[i], 1e-6) << c.name;
    EXPECT_EQ(inners, c.inners) << c.name;
  }
  EXPECT_TRUE(space->bodiesInAABB(AABB(15, 5, 10, 10), false, true).empty());  // inside the hull, outside the L
  EXPECT_EQ(space->bodiesInAABB(AABB(15, 5, 10, 20), false, true).size(), 1u);
  EXPECT_EQ(space->bodiesInAABB(AABB(-1, -1, 32, 32), true).size(), 1u);
  EXPECT_TRUE(space->bodiesInAABB(AABB(-1, -1, 32, 29), true).empty());  // the foot's bottom is outside
  EXPECT_TRUE(space->bodiesInCircle({20, 10}, 4).empty());
  EXPECT_EQ(space->bodiesInCircle({15, 15}, 22, true).size(), 1u);  // every corner within 22 of (15, 15)
  EXPECT_TRUE(space->bodiesInCircle({15, 15}, 21, true).empty());
}

TEST(ConcaveMass, AreaCentreAndMomentAreTheWholeOutlinesInEitherWindingAndAfterChanges) {
  // The post and the foot as rectangles: area w·h, centre in the middle, moment (w² + h²)/12 per unit mass.
  const double post = 300, foot = 200, area = post + foot;
  const Vec2 centre = (Vec2{5, 15} * post + Vec2{20, 25} * foot) / area;
  const auto offset = [&](Vec2 c) { return (c - centre).get_lengthSq(); };
  const double unit = (post * ((100 + 900) / 12.0 + offset({5, 15})) + foot * ((400 + 100) / 12.0 + offset({20, 25}))) / area;
  std::vector<Vec2> reversed(kL.rbegin(), kL.rend());
  struct Case {
    const char* name;
    std::vector<Vec2> verts;
    std::function<void(Body&)> change;
    Vec2 centre;
  } cases[] = {
      {"as drawn", kL, [](Body&) {}, centre},
      {"the other winding", reversed, [](Body&) {}, centre},
      {"moved", kL, [](Body& b) { b.translateShapes({-11, 4}); }, centre + Vec2{-11, 4}},
      {"mirrored", kL, [](Body& b) { b.scaleShapes(-1, 1); }, {-centre.x, centre.y}},
      {"turned half round", kL, [](Body& b) { b.rotateShapes(std::acos(-1.0)); }, -centre},
  };
  for (const auto& c : cases) {
    auto shape = std::make_shared<Polygon>(c.verts, std::make_shared<Material>(0, 1, 2, 3));
    auto body = std::make_shared<Body>();
    body->addShape(shape);
    c.change(*body);
    EXPECT_NEAR(shape->get_area(), area, 1e-9) << c.name;
    EXPECT_NEAR(body->get_localCOM().x, c.centre.x, 1e-9) << c.name;
    EXPECT_NEAR(body->get_localCOM().y, c.centre.y, 1e-9) << c.name;
    EXPECT_NEAR(body->get_mass(), area * 3 / 1000, 1e-12) << c.name;
    EXPECT_NEAR(body->get_inertia(), area * 3 / 1000 * unit, 1e-9) << c.name;
  }
}

// Bit patterns of what a convex polygon gives its body, so that any change to how it is built shows.
std::vector<unsigned long long> massBitsOf(const std::vector<Vec2>& verts) {
  auto body = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{3, -7});
  body->set_rotation(0.3);
  auto shape = std::make_shared<Polygon>(verts);
  body->addShape(shape);
  const AABB box = shape->get_bounds();
  std::vector<unsigned long long> out;
  for (double v : std::vector<double>{shape->get_area(), body->get_localCOM().x, body->get_localCOM().y,
                                      body->get_mass(), body->get_inertia(), box.x, box.y, box.width, box.height}) {
    unsigned long long bits;
    std::memcpy(&bits, &v, sizeof bits);
    out.push_back(bits);
  }
  return out;
}

TEST(ConcaveMass, ConvexPolygonsAreBuiltExactlyAsBefore) {
  const std::vector<Vec2> boxWithMidpoint{{-10, -5}, {0, -5}, {10, -5}, {10, 5}, {-10, 5}};
  const std::vector<Vec2> wedge{{0, 0}, {16, 4}, {3, 12.3}};
  EXPECT_EQ(massBitsOf(boxWithMidpoint),
            (std::vector<unsigned long long>{0x4069000000000000ull, 0x0ull, 0x0ull, 0x3fc999999999999aull,
                                             0x4020aaaaaaaaaaabull, 0xc0200fdac402932cull, 0xc02d76b991190d3aull,
                                             0x40360fdac402932cull, 0x402eed7322321a74ull}));
  EXPECT_EQ(massBitsOf(wedge),
            (std::vector<unsigned long long>{0x405719999999999aull, 0x4019555555555555ull, 0x4015bbbbbbbbbbbcull,
                                             0x3fb7a786c226809eull, 0x3ffb85a5a303ed3eull, 0x4001d950af542f6aull,
                                             0xc01c000000000000ull, 0x402dbe8ff5a2a69aull, 0x4029463f01274423ull}));
}

TEST(ConcaveLimits, OversizedAndSelfIntersectingOutlinesAreRefused) {
  std::vector<Vec2> many;
  for (int i = 0; i < 100000; ++i) many.push_back({std::cos(i * 1e-4) * 100, std::sin(i * 1e-4) * 100});
  std::vector<Vec2> comb;  // concave, within the count for any polygon, beyond what is split
  for (int i = 0; i < 1100; ++i) comb.insert(comb.end(), {{i * 2.0, 0}, {i * 2.0 + 1, 10}});
  comb.insert(comb.end(), {{2200, 20}, {0, 20}});
  struct Case {
    const char* name;
    std::vector<Vec2> verts;
    const char* message;
  } cases[] = {
      {"100,000 vertices", many, "Error: Polygon has more than 4096 vertices"},
      {"a concave comb of 2,202", comb, "Error: Polygon is concave with more than 2000 vertices"},
      {"a bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, "Error: Polygon intersects itself"},
      {"a square gone round twice", {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 0}, {9, 9}, {0, 9}},
       "Error: Polygon intersects itself"},
  };
  for (const auto& c : cases) {
    try {
      Polygon shape(c.verts);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const PhysicsError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace
