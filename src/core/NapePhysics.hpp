#pragma once
// The physics object over one engine body: the body builder fills its shapes; the entity, the blocks and the
// multiplayer layer move, push and spin it through here, in pixels and degrees.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/IPhysics.hpp"
#include "platform/physics/Vec2.hpp"

namespace platform::physics {
class Body;
class BodyCallback;
class BodyListener;
}  // namespace platform::physics

namespace core {

class NapePhysics : public IPhysics, public std::enable_shared_from_this<NapePhysics> {
 public:
  // One velocity or impulse unit in engine units (pixels per second, pixel impulses).
  static constexpr double FORCE_SCALE = 27.3;
  // One push unit of applyForce in engine impulse units.
  static constexpr double MOTOR_SCALE = 0.71842105263;
  static constexpr double NETWORK_ERROR_SCALE = 0.9;
  static constexpr double NETWORK_ERROR_EPSILON = 1.0;
  // Drift from the last received position beyond which a resting body is snapped back.
  static constexpr double NETWORK_DESYNCH_EPSILON = 2.0;
  static constexpr std::int32_t NETWORK_ERROR_LIMIT = 10;
  static constexpr std::int32_t PHYS_SCALE = 30;
  // Radians per second to revolutions per second; the game's own rounding of 1 / 2π, kept for its numbers.
  static constexpr double RPS_FACTOR = 0.159155;

  NapePhysics(std::int32_t x, std::int32_t y);
  ~NapePhysics() override;

  void updateImageContainer(platform::display::DisplayObject& container) override;
  double get_rot() override;
  double set_rot(double degrees) override;
  void moveTo(double x, double y, bool stop = false) override;
  void updateNetworkError() override;
  bool hasNetworkError() const override;
  void applyState(double x, double y, std::int32_t unusedInt, double unusedA, double unusedB, double angularVel,
                  bool attached) override;
  void registerCallbacks() override;
  void unregisterCallbacks() override;
  math::Vector2D get_pos() override;
  math::Vector2D get_fastPos() override;
  bool scale(double sx, double sy) override;
  bool get_sleeping() override;
  void applyForce(double fx, double fy) override;
  double applyAngularForce(double torque) override;
  void applyImpulse(double ix, double iy) override;
  bool set_bullet(bool value) override;
  double getRPS() override;
  double setRPS(double rps) override;
  void getLinearVelocity(math::Vector2D& out) override;
  double getAngularVelocity() override;
  void setAngularVelocity(double v) override;
  double set_velocityX(double v) override;
  double set_velocityY(double v) override;
  void reset() override;
  bool set_active(bool value) override;
  bool get_active() override;
  bool get_destroyed() const override { return destroyed; }
  void cleanup() override;

  // The sleep handler: snaps a replicated body that came to rest away from its last received position.
  void onSleep(platform::physics::BodyCallback& callback);

  math::Vector2D _pos;
  math::Vector2D _origin;
  math::Vector2D networkError;  // received position − local position when the state came, shrinking per frame
  std::optional<math::Vector2D> lastNetPos;
  std::int32_t lastNetFrame = 0;
  bool compoundShape = false;  // capsules: the body's angle is not the entity's
  double _rot = 0;
  std::optional<math::Vector2D> initialPosition;  // where reset puts the body
  std::shared_ptr<platform::physics::Body> body;
  platform::physics::Vec2 initPosCache;
  double lastScaleX = 1.0;
  double lastScaleY = 1.0;
  std::shared_ptr<platform::physics::BodyListener> sleepListener;
  bool destroyed = false;  // the simulator removed the body

 private:
  double setVelocityComponent(double v, bool isX);
  void applyScaledImpulse(double ix, double iy, double unit, const char* what);
  // " (owner)" of the body for a refusal's trace, or nothing.
  std::string ownerText() const;
};

}  // namespace core
