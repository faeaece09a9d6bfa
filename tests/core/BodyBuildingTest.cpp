// Bodies built from an entity's class: material, placement, callback types, the shapes of each collider kind and
// the fall-backs that keep a bad class from leaving a body without mass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/NapeSim.hpp"
#include "sim/PolygonTracer.hpp"
#include "support/GeomExpect.hpp"

namespace {

using platform::physics::Body;
using platform::physics::Circle;
using platform::physics::Polygon;
using platform::physics::Vec2;

// Tests make an entity class with hand-set picture measurements, let the simulation build a body
// from it, then read back that body's shapes, material and callback types. The path is classOf,
// then build, which hands the entity to addBody and takes the body out of the entity's physics.
// One simulation serves a whole test, so bodies from earlier builds stay in its space and count in
// later checks.
class BodyBuildingTest : public shelltest::ShellTest {
 protected:
  // A class whose picture's visible pixels are w × h.
  static std::shared_ptr<core::EntityClass> classOf(const char* collider, double w, double h, bool moves = true) {
    // The bitmap is wholly transparent, so bounds, centre and radius below are set by hand, and a
    // polygon collider finds no outline to trace in it.
    auto cls = core::EntityClass::create(1, std::make_shared<platform::display::BitmapData>(64, 64, true, 0));
    // A null collider leaves the field unset, which is how a test reaches the default choice made
    // from the moves flag.
    if (collider) cls->collider = std::string(collider);
    cls->set_moves(moves);
    cls->get_image()->bounds = {0, 0, w, h};
    cls->get_image()->boundCenter = {w / 2, h / 2};
    cls->get_image()->boundRadius = 0;
    return cls;
  }
  // Returns whatever addBody left in the physics object. When the build is refused this may be
  // null or a body outside the space, so tests of refusals check both.
  std::shared_ptr<Body> build(const std::shared_ptr<core::EntityClass>& cls, bool collides = true, bool solid = true,
                               double x = 0, double y = 0) {
    auto entity = core::Entity::create(cls, 0, 0, nullptr, 0);
    entity->displayPos = math::Vector2D(x, y);
    entity->physics = std::make_shared<core::NapePhysics>(0, 0);
    sim->addBody(entity, collides, solid);
    // Holding the entity here keeps it alive after the call, and lets a test compare the body's
    // user data with built.back().
    built.push_back(entity);
    return std::dynamic_pointer_cast<core::NapePhysics>(entity->physics)->body;
  }
  // Only for polygon shapes: for a circle the cast gives null, which is then dereferenced.
  static std::vector<Vec2> vertsOf(const std::shared_ptr<platform::physics::Shape>& shape) {
    return std::dynamic_pointer_cast<Polygon>(shape)->get_localVerts();
  }
  std::shared_ptr<sim::NapeSim> sim = std::make_shared<sim::NapeSim>();
  std::vector<std::shared_ptr<core::Entity>> built;
};

// Uses a three-level class chain, cls under p under q, to show that a body carries the callback
// types of its ancestors as well as its own.
TEST_F(BodyBuildingTest, MaterialPlacementAndCallbackTypesComeFromTheClass) {
  auto q = core::EntityClass::create(3);
  auto p = core::EntityClass::create(2);
  auto cls = classOf("rectangle", 32, 40);
  cls->get_image()->boundCenter = {16, 20};
  cls->restitution = 0.5;
  cls->friction = 0.3;
  cls->density = 0;
  p->parent = q;
  cls->parent = p;
  for (const auto& c : {cls, p, q}) c->collisionType = std::make_shared<platform::physics::CbType>();

  auto body = build(cls, true, true, 100, 50);
  // The body sits at the picture's centre, not at the entity's corner: 100 + 16 = 116 and 50 + 20
  // = 70.
  EXPECT_EQ(body->get_position(), (Vec2{116, 70}));
  EXPECT_EQ(body->get_space(), sim->space);
  EXPECT_EQ(body->get_userData().get<core::Entity>("entity"), built.back());
  const auto& m = *body->get_shapes().at(0)->get_material();
  // Settings are converted on the way to the engine: restitution 0.5 arrives as 1.025, friction
  // 0.3 gives twice that as static friction and a thousandth as rolling friction, and density 0 is
  // raised to 0.1.
  EXPECT_DOUBLE_EQ(m.get_elasticity(), 1.025);
  EXPECT_DOUBLE_EQ(m.get_dynamicFriction(), 0.3);
  EXPECT_DOUBLE_EQ(m.get_staticFriction(), 0.6);
  EXPECT_DOUBLE_EQ(m.get_density(), 0.1);
  EXPECT_DOUBLE_EQ(m.get_rollingFriction(), 0.0003);
  const auto& types = body->get_cbTypes();
  // Order matters here: the type shared by colliding bodies comes first, then the class's own,
  // then its parent's and grandparent's.
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types.at(0), sim::BodyBuilder::collisionAny());
  EXPECT_EQ(types.at(1), cls->collisionType);
  EXPECT_EQ(types.at(2), p->collisionType);
  EXPECT_EQ(types.at(3), q->collisionType);
  EXPECT_EQ(body->get_gravMass(), 0);  // gravity is off by default

  // Without the collides flag the body gets no callback types, not even the shared one.
  EXPECT_TRUE(build(cls, false, true)->get_cbTypes().empty());
  cls->gravityEnabled = true;
  EXPECT_GT(build(cls)->get_gravMass(), 0);
  // The UI layer wins over gravityEnabled, which is still true from the step above.
  cls->uiGlobalLayer = true;
  EXPECT_EQ(build(cls)->get_gravMass(), 0);
}

TEST_F(BodyBuildingTest, FlagsMakeSensorsOrGhosts) {
  auto cls = classOf("circle", 10, 10);
  // Colliding but not solid: the shape reports contacts as a sensor instead of pushing back.
  auto sensing = build(cls, true, false);
  EXPECT_TRUE(sensing->get_shapes().at(0)->get_sensorEnabled());
  // With both flags off the shape is no sensor; its filter keeps it apart instead, refusing both
  // collision and sensing against a default filter.
  auto ghost = build(cls, false, false);
  EXPECT_FALSE(ghost->get_shapes().at(0)->get_sensorEnabled());
  const auto& filter = *ghost->get_shapes().at(0)->get_filter();
  EXPECT_FALSE(filter.shouldCollide(platform::physics::InteractionFilter()));
  EXPECT_FALSE(filter.shouldSense(platform::physics::InteractionFilter()));

  // The rider is assembled by hand because attachedTo has to be set before addBody chooses the
  // shapes.
  auto holder = core::Entity::create(cls, 0, 0, nullptr, 0);
  auto rider = core::Entity::create(cls, 0, 0, nullptr, 0);
  rider->attachedTo = holder;
  rider->physics = std::make_shared<core::NapePhysics>(0, 0);
  sim->addBody(rider, false, false);
  const auto& shapes = std::dynamic_pointer_cast<core::NapePhysics>(rider->physics)->body->get_shapes();
  ASSERT_EQ(shapes.size(), 1u);
  // Attachment decides the shape here: the same class unattached, with its bound radius of 0,
  // would get radius 1 as the mover further down does.
  EXPECT_EQ(std::dynamic_pointer_cast<Circle>(shapes[0])->get_radius(), 4);
}

TEST_F(BodyBuildingTest, ColliderKindsLayTheirShapesAroundTheCentre) {
  {
    // For 20 × 40 the half sizes are 10 and 20. The head has radius 10 at y = -20 + 10 = -10, the
    // foot radius 9 at y = 20 - 9 = 11, and the middle piece tapers from half width 10 to 9
    // between those two centres.
    auto body = build(classOf("capsule", 20, 40));
    const auto& s = body->get_shapes();
    ASSERT_EQ(s.size(), 3u);  // foot, middle, head
    auto foot = std::dynamic_pointer_cast<Circle>(s[0]);
    auto head = std::dynamic_pointer_cast<Circle>(s[2]);
    EXPECT_EQ(foot->get_radius(), 9);
    EXPECT_EQ(foot->get_localCOM(), (Vec2{0, 11}));
    EXPECT_EQ(head->get_radius(), 10);
    EXPECT_EQ(head->get_localCOM(), (Vec2{0, -10}));
    // Only the head is checked for zero friction.
    EXPECT_EQ(head->get_material()->get_dynamicFriction(), 0);
    EXPECT_EQ(vertsOf(s[1]), (std::vector<Vec2>{{-10, -10}, {10, -10}, {9, 11}, {-9, 11}}));
  }
  struct Case {
    const char* collider;
    double w, h;
    std::vector<Vec2> verts;
  };
  // Vertices are relative to the body's centre. An empty picture still gives a 1 × 1 square, and
  // the text "null" acts as a rectangle. The player box has its corners cut by 2, so half width 16
  // leaves 14; at 3 × 3 it is enlarged to half width 2.5, which leaves flat edges from -0.5 to
  // 0.5.
  for (const auto& c : std::vector<Case>{
           {"rectangle", 32, 48, {{-16, -24}, {16, -24}, {16, 24}, {-16, 24}}},
           {"rectangle", 0, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
           {"null", 32, 48, {{-16, -24}, {16, -24}, {16, 24}, {-16, 24}}},
           {"player", 32, 32, {{-14, -16}, {14, -16}, {16, -14}, {16, 14}, {14, 16}, {-14, 16}, {-16, 14}, {-16, -14}}},
           {"player", 3, 3,
            {{-0.5, -2.5}, {0.5, -2.5}, {2.5, -0.5}, {2.5, 0.5}, {0.5, 2.5}, {-0.5, 2.5}, {-2.5, 0.5}, {-2.5, -0.5}}},
       }) {
    SCOPED_TRACE(std::string(c.collider) + " " + std::to_string(c.w));
    auto cls = classOf(c.collider, c.w, c.h);
    auto body = build(cls);
    ASSERT_EQ(body->get_shapes().size(), 1u);
    EXPECT_EQ(vertsOf(body->get_shapes()[0]), c.verts);
    // A collider that was named stays as written, even "null"; only a missing one is filled in.
    EXPECT_EQ(*cls->collider, c.collider);
  }
  // No collider: movers get a circle, others a rectangle, and the class keeps it.
  auto mover = classOf(nullptr, 10, 10, true);
  auto circle = std::dynamic_pointer_cast<Circle>(build(mover)->get_shapes().at(0));
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->get_radius(), 1);  // bounds never measured
  EXPECT_EQ(mover->collider, "circle");
  auto wall = classOf(nullptr, 10, 10, false);
  build(wall);
  EXPECT_EQ(wall->collider, "rectangle");
}

TEST_F(BodyBuildingTest, BadCollidersFallBackToShapesWithMass) {
  platform::system::TraceCapture trace;
  // An unknown kind falls back to a four-cornered polygon and is named in the trace.
  auto odd = classOf("triangle", 20, 10);
  auto body = build(odd);
  ASSERT_EQ(body->get_shapes().size(), 1u);
  EXPECT_EQ(vertsOf(body->get_shapes()[0]).size(), 4u);
  EXPECT_TRUE(trace.contains("unknown collider \"triangle\""));

  auto clear = classOf("polygon", 20, 10);  // a sprite with no opaque pixel
  body = build(clear, true, true, 5, 5);
  ASSERT_EQ(body->get_shapes().size(), 1u);
  EXPECT_GE(std::dynamic_pointer_cast<Circle>(body->get_shapes()[0])->get_radius(), 1);
  EXPECT_TRUE(trace.contains("Exception - unable to create poly collider: "));
  // A moving body without mass could not be stepped, so the update below runs only after both
  // fall-back bodies are shown to have some.
  for (const auto& b : sim->space->get_bodies()) EXPECT_GT(b->get_mass(), 0);
  EXPECT_EQ(sim->space->get_bodies().size(), 2u);
  EXPECT_FALSE(trace.contains("has no mass"));
  sim->update();

  auto negative = classOf("circle", 10, 10);
  negative->friction = -1;  // refused by the engine's material
  body = build(negative);
  EXPECT_TRUE(trace.contains("ERROR - cannot build the body of "));
  // Still the two bodies from before: a refused build leaves nothing behind in the space.
  EXPECT_EQ(sim->space->get_bodies().size(), 2u);
}

TEST_F(BodyBuildingTest, ClassSettingsOutOfTheEnginesRangeLeaveTheEntityOutNamedInTheTrace) {
  // One setting or position per row is pushed out of range; fault is the part of the engine's
  // message that must reach the trace.
  struct Row {
    const char* name;
    std::function<void(core::EntityClass&)> edit;
    double x;
    const char* fault;
  } rows[] = {
      {"density", [](core::EntityClass& c) { c.density = 1e308; }, 0, "Material::density out of range"},
      {"bounce", [](core::EntityClass& c) { c.restitution = 1e300; }, 0, "Material::elasticity out of range"},
      {"friction", [](core::EntityClass& c) { c.friction = 1e300; }, 0, "Material::dynamicFriction out of range"},
      {"place", [](core::EntityClass&) {}, 2e9, "Vec2 components out of range (beyond 10000000)"},
      {"picture", [](core::EntityClass& c) { c.get_image()->bounds = {0, 0, 1e300, 10}; }, 0, "Vec2 components"},
  };
  for (const auto& row : rows) {
    // A fresh capture per row, so that a message from an earlier row cannot satisfy this one.
    platform::system::TraceCapture trace;
    auto cls = classOf("rectangle", 20, 10);
    row.edit(*cls);
    auto body = build(cls, true, true, row.x, 0);
    // Either outcome counts as left out: no body at all, or a body that never joined the space.
    EXPECT_FALSE(body && body->get_space()) << row.name;
    // The entity and the fault must stand in the same message, so two separate lines with half the
    // text each do not pass.
    bool named = false;
    for (const auto& line : trace.messages())
      named = named || (line.find("ERROR - cannot build the body of [Entity]") != std::string::npos &&
                        line.find(row.fault) != std::string::npos);
    EXPECT_TRUE(named) << row.name;
  }
  EXPECT_TRUE(sim->space->get_bodies().empty());
  sim->update();

  // A body that is built carries its owner, for refusals to come.
  auto fine = classOf("rectangle", 20, 10);
  fine->set_name("Crate");
  // Searching backwards from position 0 makes this a prefix test. The entity number is 0 because
  // build never sets an id.
  EXPECT_EQ(build(fine)->get_owner().rfind("class Crate, entity 0 \"", 0), 0u);
}

TEST_F(BodyBuildingTest, PolygonColliderFollowsTheOpaquePixels) {
  // An L: a 16 × 32 upright bar with a 16 × 16 foot to its right.
  auto bitmap = std::make_shared<platform::display::BitmapData>(32, 32, true, 0);
  // Together the two rectangles leave the upper right quarter transparent, which makes the outline
  // concave.
  bitmap->fillRect({0, 0, 16, 32}, 0xFF000000);
  bitmap->fillRect({16, 16, 16, 16}, 0xFF000000);
  auto cls = core::EntityClass::create(1, bitmap);
  cls->collider = std::string("polygon");
  cls->get_image()->bounds = {0, 0, 32, 32};
  cls->get_image()->boundCenter = {16, 16};
  auto body = build(cls, true, false);
  const auto& shapes = body->get_shapes();
  ASSERT_GE(shapes.size(), 2u);  // concave: several convex pieces
  for (const auto& s : shapes) EXPECT_TRUE(s->get_sensorEnabled());
  const auto box = body->get_bounds();
  // The traced outline may differ from the pixel edge by a fraction, hence the tolerances.
  EXPECT_NEAR(box.x - body->get_position().x, -16, 1);
  EXPECT_NEAR(box.width, 32, 1.5);
  EXPECT_TRUE(body->isDynamic() == cls->get_moves());
  // Local points are measured from the centre at (16, 16): (10, 10) is pixel (26, 26) in the foot,
  // while (10, -10) is pixel (26, 6) in the empty quarter. A hit there would mean that the gap had
  // been filled.
  const Vec2 inFoot = body->localPointToWorld({10, 10});
  const Vec2 inGap = body->localPointToWorld({10, -10});
  EXPECT_FALSE(sim->space->bodiesInCircle(inFoot, 0.5).empty());
  EXPECT_TRUE(sim->space->bodiesInCircle(inGap, 0.5).empty());
}

// The sampled value is 128 minus alpha: opaque gives -127, transparent 128, and alpha 128 gives
// exactly 0, the level where the outline runs. Inside is therefore negative.
TEST(BitmapDataIso, SamplesAlphaAtPixelCornersAndExtendsPastTheEdge) {
  auto bitmap = std::make_shared<platform::display::BitmapData>(4, 2, true, 0);
  bitmap->fillRect({0, 0, 4, 1}, 0xFF000000);
  bitmap->setPixel32(1, 0, 0);
  bitmap->setPixel32(1, 1, 0x80000000);
  sim::BitmapDataIso iso(bitmap);
  EXPECT_EQ(iso.iso(0, 0), -127);
  EXPECT_EQ(iso.iso(0, 1), 128);
  EXPECT_EQ(iso.iso(1, 1), 0);
  EXPECT_NEAR(iso.iso(3 + 127.0 / 255, 0), 0, 1e-9);  // the outline lies just short of half a pixel past the last column
  // Left of the bitmap, the first cell (opaque to transparent) is extended linearly.
  EXPECT_NEAR(iso.iso(-0.5, 0), -127 * 1.5 + 128 * -0.5, 1e-9);
  EXPECT_EQ(iso.bounds.width, 4);
}

}  // namespace
