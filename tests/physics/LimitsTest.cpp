// Every number a caller gives a body, its shapes or their material is refused before the engine sees it when it
// is NaN, infinite or out of range: the error names the body's owner, nothing changes, and the space steps on.
// The engine's own checks would abort the process instead.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Fixtures.hpp"
#include "platform/physics/Limits.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace limits_test {

using namespace physics_test;
namespace limits = platform::physics::limits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Still a finite double, so a check for NaN and infinity lets it pass and only a range check can
// stop it.
constexpr double kHuge = 1e308;
constexpr double kFar = limits::kMaxCoordinate * 2;

// Runs a table of bad calls against one body that is already in a space, then checks that its
// state is as it was and that the space still steps. The rows share their objects, so a value
// wrongly stored by one row would still show in the checks after the loop.
TEST(Limits, EveryPathToTheEngineRefusesBadNumbersNamingTheOwner) {
  auto space = std::make_shared<Space>(Vec2{0, 100});
  auto material = std::make_shared<Material>();
  auto box = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{3, 4});
  auto poly = std::make_shared<Polygon>(Polygon::box(10, 10), material);
  auto ball = std::make_shared<Circle>(5, Vec2{20, 0}, material);
  // Both shapes share one material. A bad value set on the material must still name the owner of
  // the body those shapes belong to.
  box->addShape(poly);
  box->addShape(ball);
  box->set_space(space);
  box->set_owner("class Crate, entity 7");
  // Kept for an exact comparison later: a refused density, radius or scale must not leave even a
  // slightly different mass.
  const double mass = box->get_mass();

  // One bad call with a fragment of the message it must produce. Matching a fragment leaves room
  // for the rest of the text, such as the name of the value.
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* fault;
  } rows[] = {
      {"position NaN", [&] { box->set_position({kNaN, 0}); }, "cannot be NaN"},
      {"position inf", [&] { box->set_position({0, -kInf}); }, "must be finite"},
      {"position far", [&] { box->set_position({kFar, 0}); }, "out of range"},
      {"velocity inf", [&] { box->set_velocity({kInf, 0}); }, "must be finite"},
      {"velocity huge", [&] { box->set_velocity({0, kHuge}); }, "out of range"},
      {"spin huge", [&] { box->set_angularVel(-kHuge); }, "out of range"},
      {"rotation huge", [&] { box->set_rotation(kHuge); }, "out of range"},
      {"force NaN", [&] { box->set_force({kNaN, 1}); }, "cannot be NaN"},
      {"torque huge", [&] { box->set_torque(kHuge); }, "out of range"},
      {"impulse huge", [&] { box->applyImpulse({kHuge, 0}); }, "out of range"},
      {"impulse point far", [&] { box->applyImpulse({1, 0}, Vec2{0, kFar}); }, "out of range"},
      {"angular impulse inf", [&] { box->applyAngularImpulse(kInf); }, "must be finite"},
      {"gravMass huge", [&] { box->set_gravMass(kHuge); }, "out of range"},
      {"density huge", [&] { material->set_density(kHuge); }, "out of range"},
      {"density inf", [&] { material->set_density(kInf); }, "must be finite"},
      {"elasticity huge", [&] { material->set_elasticity(kHuge); }, "out of range"},
      {"friction huge", [&] { material->set_dynamicFriction(kHuge); }, "out of range"},
      {"rolling friction NaN", [&] { material->set_rollingFriction(kNaN); }, "cannot be NaN"},
      {"rolling friction inf", [&] { material->set_rollingFriction(kInf); }, "must be finite"},
      {"rolling friction huge", [&] { material->set_rollingFriction(kHuge); }, "out of range"},
      {"scale huge and 0", [&] { box->scaleShapes(kHuge, 0); }, "must be finite and non-zero"},
      {"scale beyond the range", [&] { box->scaleShapes(1e7, 1); }, "out of range"},
      {"scale to nothing", [&] { box->scaleShapes(1e-300, 1e-300); }, ""},
      {"radius huge", [&] { ball->set_radius(kFar); }, "out of range"},
      {"radius tiny", [&] { ball->set_radius(1e-300); }, "out of range"},
      {"circle offset far", [&] { ball->set_localCOM({kFar, 0}); }, "out of range"},
      {"vertices far", [&] { poly->translate({0, kFar}); }, "out of range"},
      {"shape turn inf", [&] { poly->rotate(kInf); }, "must be finite"},
  };
  for (const auto& row : rows) {
    try {
      row.call();
      // Reached when the call did not throw. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << row.name << " was accepted";
    } catch (const PhysicsError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(row.fault), std::string::npos) << row.name << ": " << text;
      EXPECT_NE(text.find("(class Crate, entity 7)"), std::string::npos) << row.name << ": " << text;
    }
  }
  EXPECT_EQ(box->get_position(), (Vec2{3, 4}));
  EXPECT_EQ(box->get_velocity(), (Vec2{0, 0}));
  EXPECT_EQ(box->get_angularVel(), 0);
  EXPECT_EQ(box->get_mass(), mass);
  // The value a default material starts with, so none of the three refused rolling frictions was
  // stored.
  EXPECT_EQ(material->get_rollingFriction(), 0.001);
  EXPECT_EQ(ball->get_radius(), 5);
  EXPECT_EQ(poly->get_localVerts(), Polygon::box(10, 10));
  // A value that slipped past the setters would reach the engine here, under a gravity of 100.
  stepFor(*space, 1);
  EXPECT_TRUE(box->get_position().isFinite());
}

// Puts bodies at the outer limits of position, size, density, force and spin, then steps for a
// second. The limits have to hold in combination, not just one at a time.
TEST(Limits, TheLargestValuesAcceptedKeepMassAndMotionFinite) {
  auto space = std::make_shared<Space>(Vec2{0, limits::kMaxMagnitude});
  const double edge = limits::kMaxCoordinate;
  auto dense = std::make_shared<Material>(limits::kMaxSurface, limits::kMaxSurface, limits::kMaxSurface,
                                          limits::kMaxDensity, limits::kMaxSurface);
  auto big = makeBox(space, BodyType::DYNAMIC, {edge, -edge}, edge, edge, dense);
  // The smallest radius gives a tiny mass, so a maximal impulse asks for an enormous change of
  // speed, which the speed limit has to cap.
  auto light = makeBall(space, BodyType::DYNAMIC, {-edge, edge}, limits::kMinRadius);
  auto floor = makeBox(space, BodyType::STATIC, {edge, 0}, edge, 10, dense);
  // The floor spans x from edge / 2 to edge * 1.5 and its top is at y = -5. A wheel of radius edge
  // / 8 centred at -edge / 8 - 5 therefore starts exactly touching it, and its spin works against
  // maximal friction.
  auto wheel = makeBall(space, BodyType::DYNAMIC, {edge * 0.75, -edge / 8 - 5}, edge / 8, dense);
  wheel->set_angularVel(limits::kMaxAngularSpeed);
  // Mass grows with the square of the size and inertia with its fourth power, so inertia is the
  // first to overflow if the limits are too generous.
  EXPECT_TRUE(std::isfinite(big->get_mass()) && std::isfinite(big->get_inertia()));
  big->set_force({limits::kMaxMagnitude, -limits::kMaxMagnitude});
  big->set_torque(limits::kMaxMagnitude);
  light->applyImpulse({limits::kMaxMagnitude, limits::kMaxMagnitude}, Vec2{-edge, edge});
  light->set_gravMass(limits::kMaxMagnitude);
  stepFor(*space, 1);
  // The static floor is left out, since it does not move. A NaN velocity would fail as well,
  // because comparing it with a limit is false.
  for (const auto& body : {big, light, wheel}) {
    EXPECT_TRUE(body->get_position().isFinite());
    EXPECT_LE(std::abs(body->get_velocity().x), limits::kMaxSpeed);
    EXPECT_LE(std::abs(body->get_angularVel()), limits::kMaxAngularSpeed);
  }
}

}  // namespace limits_test
