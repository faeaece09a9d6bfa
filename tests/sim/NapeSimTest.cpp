// The level simulator: its space's settings, the step, body removal, ray casts for entities and the player
// collider's friction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/math/Vector2D.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/NapeSim.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::physics::Body;
using platform::physics::BodyType;
using platform::physics::Polygon;
using platform::physics::Vec2;
using platform::system::TraceCapture;
using sim::NapeSim;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shape goes on before the body joins the simulator's space. Many callers drop the returned
// pointer, so they rely on the space to keep the body.
std::shared_ptr<Body> boxAt(NapeSim& sim, BodyType type, Vec2 at, double w = 20, double h = 20) {
  auto body = std::make_shared<Body>(type, at);
  body->addShape(std::make_shared<Polygon>(Polygon::box(w, h)));
  body->set_space(sim.space);
  return body;
}

// Counts the messages that hold the fragment, not its occurrences: each find gives true or false,
// which adds 1 or 0, so a message with the fragment twice still counts once.
int countOf(const TraceCapture& trace, const std::string& fragment) {
  int n = 0;
  for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
  return n;
}

class NapeSimTest : public shelltest::ShellTest {};

// The world's gravity is set before the simulator is built, because the new space takes it then:
// 10 × 30 = 300. The drag has two scales: get_drag answers the game's 0.15 while the space holds a
// tenth of it, 0.015, for both linear and angular drag.
TEST_F(NapeSimTest, SpaceTakesTheGamesGravityTimesThirtyAndTheDrag) {
  auto world = game::World::get_instance();
  world->gravityX = 0;
  world->gravityY = 10;
  NapeSim sim;
  EXPECT_EQ(sim.space->get_gravity().x, 0);
  EXPECT_EQ(sim.space->get_gravity().y, 300);
  EXPECT_DOUBLE_EQ(NapeSim::get_drag(), 0.15);
  EXPECT_DOUBLE_EQ(sim.space->get_worldLinearDrag(), 0.015);
  EXPECT_DOUBLE_EQ(sim.space->get_worldAngularDrag(), 0.015);
}

TEST_F(NapeSimTest, DragIsClampedAndReachesOnlyTheCurrentLevelsSpace) {
  struct Case {
    double value;
    double answer;
    double engine;
  };
  // The columns are the value given, what set_drag and get_drag answer, and the tenth kept in
  // _drag. 1000 is cut to 600 and kept as 60; a negative value and NaN both become 0.
  for (const auto& c : std::vector<Case>{{-1, 0, 0}, {kNaN, 0, 0}, {1000, 600, 60}, {0.15, 0.15, 0.015}, {5, 5, 0.5}}) {
    SCOPED_TRACE(c.value);
    // Starts each case from the same setting, so that a call which changed nothing could not pass
    // on the value left by the case before.
    NapeSim::_drag = NapeSim::START_DRAG;
    EXPECT_DOUBLE_EQ(NapeSim::set_drag(c.value), c.answer);
    EXPECT_DOUBLE_EQ(NapeSim::_drag, c.engine);
    EXPECT_DOUBLE_EQ(NapeSim::get_drag(), c.answer);
  }

  // No level: only the setting changes, and the next simulator takes it.
  NapeSim::set_drag(2);
  EXPECT_DOUBLE_EQ(NapeSim().space->get_worldLinearDrag(), 0.2);

  auto world = game::World::get_instance();
  // Both levels are made while the drag is 2, so both spaces start at 0.2. Only the first becomes
  // the world's level, which makes the second the control that has to stay at 0.2.
  auto current = game::Level::create(platform::Dynamic::record({{"id", 3}}));
  auto other = game::Level::create(platform::Dynamic::record({{"id", 4}}));
  world->set_level(current);
  auto space = [](const std::shared_ptr<game::Level>& level) {
    return std::dynamic_pointer_cast<NapeSim>(level->simulator)->space;
  };
  // 30 on the game's scale is 3 in the current level's space, without building a new simulator.
  NapeSim::set_drag(30);
  EXPECT_DOUBLE_EQ(space(current)->get_worldLinearDrag(), 3);
  EXPECT_DOUBLE_EQ(space(current)->get_worldAngularDrag(), 3);
  EXPECT_DOUBLE_EQ(space(other)->get_worldLinearDrag(), 0.2);

  // The game record's "drag": absent or null leaves it, a number sets it.
  world->unmarshallProperties(platform::Dynamic::record({{"gridSize", 32}, {"drag", platform::Dynamic()}}));
  EXPECT_DOUBLE_EQ(NapeSim::get_drag(), 30);
  // Zero is a number like any other here and must not pass for an absent drag: it takes the
  // current space from 3 down to 0.
  world->unmarshallProperties(platform::Dynamic::record({{"gridSize", 32}, {"drag", 0}}));
  EXPECT_DOUBLE_EQ(space(current)->get_worldLinearDrag(), 0);
}

TEST_F(NapeSimTest, UpdateStepsByTheLogicRateReadAtEachStep) {
  NapeSim sim;
  NapeSim::_drag = 0;
  // The space took its drag when it was built, so changing _drag alone would leave this one
  // slowing the body, and the distances below would miss their tolerance of 1e-9.
  sim.space->set_worldLinearDrag(0);
  auto body = boxAt(sim, BodyType::DYNAMIC, {0, 0});
  // At 30 units a second the first step, of 1/30 s, moves the body by 1. At a rate of 15 the next
  // step lasts 1/15 s and moves it by 2, so x ends at 3.
  body->set_velocity({30, 0});
  sim.update();
  EXPECT_NEAR(body->get_position().x, 1, 1e-9);
  RunState::FPS = 15;
  sim.update();
  EXPECT_NEAR(body->get_position().x, 3, 1e-9);
}

TEST_F(NapeSimTest, AnEngineErrorInAStepIsTracedOnceAndTheNextFrameSteps) {
  NapeSim sim;
  TraceCapture trace;
  RunState::FPS = -30;  // a negative step is refused by the engine
  sim.update();
  RunState::FPS = 30;
  sim.update();
  EXPECT_EQ(countOf(trace, "ERROR - simulation exception occurred: Error: "), 1);
  // The refused step does not advance the time stamp; only the second update counts.
  EXPECT_EQ(sim.space->get_timeStamp(), 1u);

  // A handler's error: engine errors are traced, any other passes to the caller.
  auto ground = boxAt(sim, BodyType::STATIC, {0, 0}, 100, 20);
  // The ground spans y from -10 to 10 and this box from -15 to 5, so they overlap from the start
  // and the ongoing contact calls the handler in the very first step.
  boxAt(sim, BodyType::DYNAMIC, {0, -5});
  // The handler captures this flag by reference, so clearing it later changes which error the same
  // listener throws.
  bool engineError = true;
  sim.space->get_listeners().add(std::make_shared<platform::physics::InteractionListener>(
      platform::physics::CbEvent::ONGOING, platform::physics::InteractionType::COLLISION,
      platform::physics::CbType::ANY_BODY(), platform::physics::CbType::ANY_BODY(),
      [&](platform::physics::InteractionCallback&) {
        if (engineError) throw platform::physics::PhysicsError("bad handler");
        throw std::logic_error("not an engine error");
      }));
  trace.clear();
  sim.update();
  sim.update();
  // One trace for each of the two updates: an error in one step does not stop the handler from
  // running in the next.
  EXPECT_EQ(countOf(trace, "ERROR - simulation exception occurred: Error: bad handler"), 2);
  engineError = false;
  EXPECT_THROW(sim.update(), std::logic_error);
}

TEST_F(NapeSimTest, DestroyPhysicsTakesTheBodyOutAndCleanupEmptiesTheSpace) {
  NapeSim sim;
  TraceCapture trace;
  sim.destroyPhysics(nullptr);
  auto bodiless = std::make_shared<core::NapePhysics>(0, 0);
  // NapePhysics makes a body of its own, so the case without one has to be set up by hand.
  bodiless->body = nullptr;
  sim.destroyPhysics(bodiless);
  EXPECT_EQ(trace.messages(), (std::vector<std::string>{"ERROR: cannot remove null Nape physics body",
                                                        "ERROR: unable to remove physics from Nape Sim"}));
  // With no body to take out, the physics is not marked as destroyed either.
  EXPECT_FALSE(bodiless->destroyed);

  auto physics = std::make_shared<core::NapePhysics>(0, 0);
  physics->body->set_space(sim.space);
  sim.destroyPhysics(physics);
  EXPECT_FALSE(physics->body->get_space());
  EXPECT_TRUE(physics->destroyed);

  boxAt(sim, BodyType::STATIC, {0, 0});
  // Adds the friction listener, so that cleanup has one to leave in place.
  sim.usePlayerFriction();
  sim.cleanup();
  EXPECT_TRUE(sim.space->get_bodies().empty());
  EXPECT_EQ(sim.space->get_listeners().size(), 1u);  // listeners stay
  boxAt(sim, BodyType::STATIC, {0, 0});
  EXPECT_EQ(sim.space->get_bodies().size(), 1u);
}

// Along the x axis from (-50, 0): the caster (id 1) at 0, a body without entity at 25, an interface entity at 50,
// one of class B at 100, one of class T at 150 and one of class C, whose grandparent is P, at 200.
class RayCastTest : public NapeSimTest {
 protected:
  void SetUp() override {
    NapeSimTest::SetUp();
    auto ui = core::EntityClass::create(9);
    ui->uiGlobalLayer = true;
    auto p = core::EntityClass::create(20);
    auto mid = core::EntityClass::create(21);
    // The chain is 22 to 21 to 20, so a search for class 20 finds the entity of class 22 only if
    // it climbs two parents.
    mid->parent = p;
    auto c = core::EntityClass::create(22);
    c->parent = mid;
    place(core::EntityClass::create(5), 1, 0);
    boxAt(sim, BodyType::STATIC, {25, 0}, 4, 20);
    place(ui, 2, 50);
    place(core::EntityClass::create(6), 3, 100);
    place(core::EntityClass::create(7), 4, 150);
    place(c, 5, 200);
  }
  // A body is tied to its entity by the "entity" entry of its user data. The box at 25 is made
  // without this call, so the ray meets a body that has no entity to answer.
  void place(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id, double x) {
    auto entity = testsupport::entityOf(cls, id);
    boxAt(sim, BodyType::STATIC, {x, 0})->get_userData().set("entity", entity);
    entities.push_back(entity);
  }
  // Answers the id of the entity hit, with 0 for none, which works because no placed entity has id
  // 0. A class id of 0 asks for any class.
  std::int32_t cast(std::int32_t classId, bool firstHitOnly, std::int32_t ignoreId = 1, double distance = 1000,
                    math::Vector2D direction = math::Vector2D(1, 0)) {
    auto hit = sim.raycast2(math::Vector2D(-50, 0), direction, distance, classId, ignoreId, firstHitOnly);
    return hit ? hit->get_id() : 0;
  }
  NapeSim sim;
  std::vector<std::shared_ptr<core::Entity>> entities;
};

TEST_F(RayCastTest, AnswersTheNearestTargetPastTheCasterAndInterfaceEntities) {
  struct Case {
    const char* what;
    std::int32_t classId;
    bool firstHitOnly;
    std::int32_t ignoreId;
    double distance;
    std::int32_t answer;
  };
  // Distances run from x = -50 to a box's near face. The class 7 box at 150 begins at 140, which
  // is 190 along the ray, so a reach of 150 misses it. In the first-hit search for class 7, the
  // class 6 box at 100 is met first and ends the search with no answer.
  for (const auto& c : std::vector<Case>{
           {"any class", 0, false, 1, 1000, 3},
           {"any class, first hit", 0, true, 1, 1000, 3},
           {"the caster when it is not ignored", 0, false, 0, 1000, 1},
           {"a target behind another class", 7, false, 1, 1000, 4},
           {"another class blocks the first hit", 7, true, 1, 1000, 0},
           {"through two parent classes", 20, false, 1, 1000, 5},
           {"the interface class never answers", 9, false, 1, 1000, 0},
           {"too short", 7, false, 1, 150, 0},
           {"distance 0", 0, false, 0, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cast(c.classId, c.firstHitOnly, c.ignoreId, c.distance), c.answer);
  }
  // All the boxes lie at x = -10 or beyond, so a ray going straight up from x = -50 passes them
  // by.
  EXPECT_EQ(cast(0, false, 1, 1000, math::Vector2D(0, -1)), 0);  // hits nothing
  EXPECT_FALSE(sim.raycast(math::Vector2D(-50, 0), math::Vector2D(1, 0), 1000));
  EXPECT_TRUE(sim.rayResultList.empty());  // no shape is held between casts
}

TEST_F(RayCastTest, ABadRayAnswersNullWithATrace) {
  TraceCapture trace;
  // A NaN distance and a direction of zero length are each refused with one trace and a null
  // answer; neither error reaches the caller.
  EXPECT_EQ(cast(0, false, 1, kNaN), 0);
  EXPECT_EQ(cast(0, false, 1, 1000, math::Vector2D(0, 0)), 0);
  EXPECT_EQ(countOf(trace, "ERROR - ray cast refused: Error: "), 2);
  EXPECT_EQ(cast(0, false), 3);  // the next cast works
}

TEST_F(NapeSimTest, PlayerFrictionGoesOnWallsSlopesAndTheHead) {
  struct Case {
    Vec2 normal;
    bool swapped;
    bool drops;
    const char* line;
  };
  // y grows downwards. A normal of (0, 1) keeps friction, and y has to be above 0.8 to count as
  // ground. The head case is narrow: (0, -1) drops friction but a slight tilt keeps it. Swapping
  // turns the answer for (0, -1) into the one for (0, 1).
  for (const auto& c : std::vector<Case>{
           {{0, 1}, false, false, "+++ friction added +++"},
           {{1, 0}, false, true, "--- NO FRICTION ---"},
           {{-1, 0}, false, true, "--- NO FRICTION ---"},
           {{0.70710678, -0.70710678}, false, true, "--- NO FRICTION ---"},
           {{0.6, 0.8}, false, true, "--- NO FRICTION ---"},  // 0.8 exactly is still a wall
           {{0, -1}, false, true, "SKIP NOGGIN FRICTION.."},
           {{0, -1}, true, false, "+++ friction added +++"},
           {{0.01, -0.99995}, false, false, "+++ friction added +++"},  // a tilted ceiling keeps it
       }) {
    SCOPED_TRACE(std::to_string(c.normal.x) + "," + std::to_string(c.normal.y) + (c.swapped ? " swapped" : ""));
    TraceCapture trace;
    EXPECT_EQ(NapeSim::dropsFriction(c.normal, c.swapped), c.drops);
    const auto lines = trace.messages();
    // Stops here on a wrong count, since the checks below index into the lines. The second line's
    // text is not checked.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "=== capsuleFrictionHandler ===");
    EXPECT_EQ(lines[2], c.swapped ? "swapped:true" : "swapped:false");
    EXPECT_EQ(lines[3], c.line);
  }
}

TEST_F(NapeSimTest, APlayerColliderSlidesDownAWallThatHoldsAnotherBody) {
  NapeSim sim;
  NapeSim::_drag = 0;
  sim.space->set_worldLinearDrag(0);
  sim.space->set_gravity({100, 300});  // pressed against the wall on the right while falling
  const auto& type = sim.usePlayerFriction();
  EXPECT_EQ(sim.usePlayerFriction(), type);
  EXPECT_EQ(sim.space->get_listeners().size(), 1u);
  boxAt(sim, BodyType::STATIC, {30, 0}, 20, 2000);
  // The wall's left face is at x = 20 and this box's right face at 19, so the sideways gravity
  // soon closes the gap of 1. The wall reaches from y = -1000 to 1000, so the box stays beside it
  // for the whole fall.
  auto player = boxAt(sim, BodyType::DYNAMIC, {9, -500});
  player->get_cbTypes().add(type);
  // The control: the same wall, box and gravity, but no friction type on the box, so the wall
  // slows its fall.
  auto plain = std::make_shared<NapeSim>();
  plain->space->set_gravity({100, 300});
  plain->space->set_worldLinearDrag(0);
  boxAt(*plain, BodyType::STATIC, {30, 0}, 20, 2000);
  auto held = boxAt(*plain, BodyType::DYNAMIC, {9, -500});
  TraceCapture trace;
  // Thirty steps of 1/30 s make one second, in which a gravity of 300 brings a free fall to a
  // speed of 300.
  for (int i = 0; i < 30; ++i) {
    sim.update();
    plain->update();
  }
  EXPECT_TRUE(trace.contains("--- NO FRICTION ---"));
  EXPECT_NEAR(player->get_velocity().y, 300, 15);  // free fall: the wall takes nothing
  EXPECT_LT(held->get_velocity().y, 250);
  // The box touches the wall at x = 10; the extra 0.5 allows for a little overlap.
  EXPECT_LT(player->get_position().x, 10.5);  // the contact was accepted: the wall still stops it
}

TEST_F(NapeSimTest, PlayerCollidersShareOneTypeAndOneFrictionListenerPerSimulator) {
  auto cls = core::EntityClass::create(3);
  cls->collider = std::string(core::EntityClass::COLLIDER_PLAYER);
  cls->set_moves(true);
  cls->collides = cls->solid = true;
  auto sim = std::make_shared<NapeSim>();
  // The type is made only when first needed, so a simulator without player colliders has none.
  EXPECT_FALSE(sim->capsuleFrictionType);
  std::vector<std::shared_ptr<core::Entity>> players;
  for (std::int32_t id : {-1, -2}) {
    players.push_back(testsupport::entityOf(cls, id));
    players.back()->rebuildPhysics(sim);
  }
  ASSERT_TRUE(sim->capsuleFrictionType);
  for (const auto& player : players) {
    // The cast pointer is a temporary, but the reference stays valid because the player's own
    // physics pointer keeps the object that holds the body.
    const auto& body = std::dynamic_pointer_cast<core::NapePhysics>(player->physics)->body;
    EXPECT_TRUE(body->get_cbTypes().has(sim->capsuleFrictionType));
    EXPECT_TRUE(body->get_cbTypes().has(NapeSim::collisionAny));
    EXPECT_EQ(body->get_userData().get<core::Entity>("entity"), player);
  }
  EXPECT_EQ(sim->space->get_listeners().size(), 1u);
  EXPECT_NE(NapeSim().usePlayerFriction(), sim->capsuleFrictionType);  // each simulator has its own
}

}  // namespace
