/*
 * Runs a level's physics on one engine space: bodies are built into it, stepped at the logic rate,
 * searched by ray casts and detached again. A hit or a dumped body leads back to its entity
 * through the "entity" entry of the body's user data. Drag is static state shared between
 * simulators, copied into a space when it is made and pushed to the current one when the setting
 * changes. Engine errors thrown by a cast or a step are traced here and do not reach the caller.
 */
#include "sim/NapeSim.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "base/math/Vector2D.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/CollisionMerger.hpp"

namespace sim {

namespace physics = platform::physics;
namespace num = platform::system::num;

double NapeSim::_drag = NapeSim::START_DRAG;
// One type for every simulator, the one the body builder adds.
const std::shared_ptr<physics::CbType> NapeSim::collisionAny = BodyBuilder::collisionAny();

namespace {
// The drag is static and outlives the simulators, so a reset has to restore it explicitly.
const platform::system::ResetRegistration resetOfDrag{"sim::NapeSim", [] { NapeSim::_drag = NapeSim::START_DRAG; }};
}  // namespace

// Converts engine drag to the game's setting: the starting 0.015 reads as 0.15.
double NapeSim::get_drag() { return _drag * DRAG_FACTOR; }

double NapeSim::set_drag(double value) {
  // Written as a negated comparison so that NaN also lands on 0; a plain value < 0 would let it
  // through to the engine.
  if (!(value >= 0)) value = 0;
  if (value > 600) value = 600;
  // Compared in setting units after clamping, so setting 700 twice stops here the second time: the
  // first call stored 60 and returned 600.
  if (value == _drag * DRAG_FACTOR) return value;
  _drag = value / DRAG_FACTOR;
  // Only the current level follows at once; the others take it when their simulator is made again.
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  // The cast is needed because a level holds its simulator as the interface; another kind of
  // simulator has no space to update and is left alone.
  if (auto current = level ? std::dynamic_pointer_cast<NapeSim>(level->simulator) : nullptr) {
    current->space->set_worldAngularDrag(_drag);
    current->space->set_worldLinearDrag(_drag);
  }
  return value;
}

NapeSim::NapeSim()
    : collisionMerger(std::make_shared<CollisionMerger>()),
      debug(std::make_shared<platform::display::Shape>()),
      emptySLickMat(std::make_shared<physics::Material>(0, 0, 0, 0.2, 0)),
      ghostFilter(std::make_shared<physics::InteractionFilter>(0, 0, 0, 0, 0, 0)),
      ray({0, 0}, {0, 0}) {
  // Integer settings times the integer factor (wrapping as integers do); y grows downward, so a positive gravityY
  // pulls down.
  const auto& world = game::World::_instance;
  // Without a world the space has no gravity. With one, a gravityY of 10 becomes 300 px/s².
  const double gx = world ? static_cast<double>(num::mul(world->gravityX, GRAVITY_FACTOR)) : 0;
  const double gy = world ? static_cast<double>(num::mul(world->gravityY, GRAVITY_FACTOR)) : 0;
  space = std::make_shared<physics::Space>(Vec2{gx, gy});
  space->set_worldLinearDrag(_drag);
  space->set_worldAngularDrag(_drag);
  set_name("simulator");
  addChild(debug);
}

NapeSim::~NapeSim() = default;

void NapeSim::addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) {
  // The builder borrows this simulator's shared objects; the player type is made on the first player collider.
  BodyBuilder::build(BodyBuilder::Host{space, ghostFilter, emptySLickMat, [this] { return usePlayerFriction(); }},
                     entity, collides, solid);
}

std::shared_ptr<core::Entity> NapeSim::raycast2(const math::Vector2D& origin, const math::Vector2D& direction,
                                                double distance, std::int32_t classId, std::int32_t ignoreId,
                                                bool firstHitOnly) {
  ray.origin = {origin.x, origin.y};
  // The direction is handed on as given, with no normalising here; one the engine refuses ends in
  // the catch below.
  ray.direction = {direction.x, direction.y};
  ray.maxDistance = distance;
  // A refused cast returns without the clear at the end, so the shared list is emptied here too
  // before it is filled again.
  rayResultList.clear();
  try {
    space->rayMultiCast(ray, false, nullptr, rayResultList);
  } catch (const physics::PhysicsError& error) {
    TRACE("ERROR - ray cast refused: " + std::string(error.what()) + " origin:" + num::numberToString(origin.x) + "," +
          num::numberToString(origin.y) + " direction:" + num::numberToString(direction.x) + "," +
          num::numberToString(direction.y) + " distance:" + num::numberToString(distance));
    // A refused cast looks the same to the caller as a ray that met nothing.
    return nullptr;
  }
  std::shared_ptr<core::Entity> answer;
  // The first match wins, so the nearest entity is answered only because the hits are walked from
  // near to far.
  for (const auto& hit : rayResultList) {
    const auto body = hit.shape ? hit.shape->get_body() : nullptr;
    auto entity = body ? body->get_userData().get<core::Entity>("entity") : nullptr;
    // Bodies without an entity or a class are passed over before the blocking test, so they do not
    // stop a ray even with firstHitOnly.
    if (!entity || !entity->entityClass) continue;
    const auto& cls = *entity->entityClass;
    if (cls.uiGlobalLayer) continue;  // interface entities never stop or answer a ray
    // Tested before the blocking test as well, so an entity can cast from inside its own body and
    // still see past itself.
    if (entity->get_id() == ignoreId) continue;
    if (classId == 0 || cls.get_id() == classId || cls.inheritsFrom(classId)) {
      answer = std::move(entity);
      break;
    }
    // Reached only by an entity of the wrong class. With hits of unrelated classes 3 then 7 and
    // classId 7, firstHitOnly gives null here; without it the loop goes on and answers the second.
    if (firstHitOnly) break;
  }
  // The hits hold their shapes: let them go now rather than at the next cast.
  rayResultList.clear();
  return answer;
}

void NapeSim::cleanup() { space->clear(); }

void NapeSim::destroyPhysics(const std::shared_ptr<core::IPhysics>& object) {
  if (!object) {
    TRACE("ERROR: cannot remove null Nape physics body");
    return;
  }
  auto nape = std::dynamic_pointer_cast<core::NapePhysics>(object);
  if (nape && nape->body) {
    // Leaving the space is what removes the body. The body pointer is kept, so a repeated call
    // takes this branch again instead of tracing an error.
    nape->body->set_space(nullptr);
    nape->destroyed = true;
  } else {
    TRACE("ERROR: unable to remove physics from Nape Sim");
  }
}

void NapeSim::update() {
  // The step follows the logic rate, not the real frame time.
  try {
    // The 1.0 keeps the division in floating point; at 60 steps a second each step is about 0.0167
    // s.
    space->step(1.0 / RunState::FPS);
  } catch (const physics::PhysicsError& error) {
    TRACE(std::string("ERROR - simulation exception occurred: ") + error.what());
  }
}

void NapeSim::render() {
  auto& g = debug->get_graphics();
  g.clear();
  for (const auto& body : space->get_bodies()) {
    // Three line colours tell dynamic, static and remaining bodies apart.
    g.lineStyle(1.0, body->isDynamic() ? 0xE06040u : body->isStatic() ? 0x4060E0u : 0x40A040u);
    for (const auto& shape : body->get_shapes()) {
      if (shape->get_type() == physics::ShapeType::CIRCLE) {
        const auto& circle = static_cast<const physics::Circle&>(*shape);
        const Vec2 c = shape->get_worldCOM();
        g.drawCircle(c.x, c.y, circle.get_radius());
        // A spoke shows the turn.
        const double r = body->get_rotation();
        g.moveTo(c.x, c.y);
        g.lineTo(c.x + std::cos(r) * circle.get_radius(), c.y + std::sin(r) * circle.get_radius());
      } else {
        // Whatever is not a circle is cast to a polygon unchecked, so a new shape type would need
        // its own branch before this one.
        const auto verts = static_cast<const physics::Polygon&>(*shape).get_worldVerts();
        if (verts.empty()) continue;
        // Starting at the last vertex closes the outline without an extra line: for A, B, C the
        // pen moves to C, then draws to A, B and C. The empty check above protects back().
        g.moveTo(verts.back().x, verts.back().y);
        for (const auto& v : verts) g.lineTo(v.x, v.y);
      }
    }
  }
}

void NapeSim::debugDump() const {
  TRACE("DUMP NAPE SPACE:");
  for (const auto& body : space->get_bodies()) {
    const auto entity = body->get_userData().get<core::Entity>("entity");
    TRACE("  BODY => " + body->toString() + " - " + (entity ? entity->toString() : std::string("null")));
  }
  for (const auto& listener : space->get_listeners()) TRACE("  LISTENER => " + listener->toString());
}

const std::shared_ptr<physics::CbType>& NapeSim::usePlayerFriction() {
  // The type and its listener are made together, so the null test also keeps the listener from
  // being registered twice.
  if (!capsuleFrictionType) {
    capsuleFrictionType = std::make_shared<physics::CbType>();
    // The handler keeps no state, so the listener holds nothing of the simulator.
    space->get_listeners().add(std::make_shared<physics::PreListener>(
        physics::InteractionType::COLLISION, capsuleFrictionType, physics::CbType::ANY_BODY(),
        &NapeSim::capsuleFrictionHandler, 0, true));
  }
  return capsuleFrictionType;
}

// Changes friction only: the contact is accepted whatever the normal, so the player still collides
// with walls. An arbiter that is not a collision one is left untouched.
physics::PreFlag NapeSim::capsuleFrictionHandler(physics::PreCallback& callback) {
  if (auto* arbiter = callback.get_arbiter().get_collisionArbiter();
      arbiter && dropsFriction(arbiter->get_normal(), callback.get_swapped()))
    arbiter->set_dynamicFriction(0);
  return physics::PreFlag::ACCEPT;
}

// Sorts contacts by how upright the normal is; for a unit normal, 0.8 is about 37° from the
// vertical. (0, 1) keeps friction, while (1, 0) drops it, and so does (0.6, 0.8), since the
// comparison is strict. The exact (0, -1) drops it when not swapped and keeps it when swapped,
// because the order of the two shapes decides which way the normal points.
bool NapeSim::dropsFriction(Vec2 normal, bool swapped) {
  TRACE("=== capsuleFrictionHandler ===");
  TRACE("normal: " + num::numberToString(normal.x) + "," + num::numberToString(normal.y));
  TRACE(std::string("swapped:") + (swapped ? "true" : "false"));
  if (normal.y > 0.8 || normal.y < -0.8) {
    // Exact: a ceiling tilted even slightly keeps its friction.
    if (normal.y == -1 && normal.x == 0 && !swapped) {
      TRACE("SKIP NOGGIN FRICTION..");
      return true;
    }
    TRACE("+++ friction added +++");
    return false;
  }
  TRACE("--- NO FRICTION ---");
  return true;
}

}  // namespace sim
