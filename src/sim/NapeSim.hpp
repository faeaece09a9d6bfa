#pragma once
// The level's simulator over the platform physics space. It is a display object whose one child draws the
// bodies' shapes while the level's debug flag is on.
#include <memory>

#include "platform/display/Sprite.hpp"
#include "platform/physics/Space.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/ISim.hpp"

namespace platform::display {
class Shape;
}
namespace platform::physics {
class CbType;
class InteractionFilter;
class Material;
class PreCallback;
enum class PreFlag;
}  // namespace platform::physics

namespace sim {

class NapeSim : public platform::display::Sprite, public ISim {
 public:
  static constexpr int GRAVITY_FACTOR = 30;  // px/s² per unit of the game's gravity setting
  static constexpr double BOUNCE_FACTOR = BodyBuilder::BOUNCE_FACTOR;
  static constexpr double DRAG_FACTOR = 10;  // the game's drag setting per unit of engine world drag
  static constexpr double START_DRAG = 0.015;
  static double _drag;  // engine world drag (linear and angular) of every new space
  // Added to every built body, merged ones too; the collision trigger listens for it.
  static const std::shared_ptr<platform::physics::CbType> collisionAny;

  // The drag setting as the game record has it: _drag × DRAG_FACTOR, clamped to 0…600 (not a number is 0).
  // A change reaches the current level's simulator at once; others keep theirs until they are rebuilt.
  static double get_drag();
  static double set_drag(double value);

  // Gravity from the game's settings × GRAVITY_FACTOR, drag from _drag.
  NapeSim();
  ~NapeSim() override;

  void addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) override;
  std::shared_ptr<core::Entity> raycast2(const math::Vector2D& origin, const math::Vector2D& direction,
                                         double distance, std::int32_t classId, std::int32_t ignoreId,
                                         bool firstHitOnly) override;
  void cleanup() override;
  void destroyPhysics(const std::shared_ptr<core::IPhysics>& physics) override;
  // Steps by 1 / RunState::FPS, read at each step. An engine error is traced and the frame goes on; any other
  // exception passes.
  void update() override;
  void render() override;
  // The display list's own drawing of this sprite stays reachable beside the simulator's debug drawing.
  using platform::display::Sprite::render;
  std::shared_ptr<CollisionMerger> get_collisionMerger() const override { return collisionMerger; }
  // Traces the space's bodies with their entities, then its listeners.
  void debugDump() const;

  // The callback type of player colliders; the first call makes it and registers the friction pre-listener.
  const std::shared_ptr<platform::physics::CbType>& usePlayerFriction();
  // The pre-listener's handler: always ACCEPT; wall, slope and head contacts lose their dynamic friction.
  static platform::physics::PreFlag capsuleFrictionHandler(platform::physics::PreCallback& callback);
  // Traces the contact as seen from the player collider and answers whether its dynamic friction goes.
  static bool dropsFriction(platform::physics::Vec2 normal, bool swapped);

  std::shared_ptr<platform::physics::Space> space;
  std::shared_ptr<CollisionMerger> collisionMerger;
  std::shared_ptr<platform::display::Shape> debug;
  std::shared_ptr<platform::physics::Material> emptySLickMat;       // friction-free (density 0.2: must be > 0)
  std::shared_ptr<platform::physics::InteractionFilter> ghostFilter;  // interacts with nothing
  std::shared_ptr<platform::physics::CbType> capsuleFrictionType;     // null until the first player collider
  // Reused by every cast.
  platform::physics::Ray ray;
  platform::physics::RayResultList rayResultList;
};

}  // namespace sim
