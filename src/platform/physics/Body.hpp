#pragma once
// A rigid body: position (pixels, y down), rotation (radians, never wrapped), velocities, shapes, callback types.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/CbType.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/physics/UserData.hpp"
#include "platform/physics/Vec2.hpp"

struct cpBody;

namespace platform::physics {

class Space;
namespace detail { struct World; }

enum class BodyType { STATIC, DYNAMIC, KINEMATIC };

class Body : public std::enable_shared_from_this<Body> {
 public:
  explicit Body(BodyType type = BodyType::DYNAMIC, Vec2 position = {});
  ~Body();
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  std::uint64_t get_id() const { return id_; }
  // Who the body stands for (a class or entity), named by every refusal of a value given to it or its shapes.
  const std::string& get_owner() const { return owner_; }
  void set_owner(std::string owner) { owner_ = std::move(owner); }

  // The type may change outside a step; a change to static stops the body, kinematic keeps its velocities.
  BodyType get_type() const { return type_; }
  BodyType set_type(BodyType type);
  bool isStatic() const { return type_ == BodyType::STATIC; }
  bool isDynamic() const { return type_ == BodyType::DYNAMIC; }
  bool isKinematic() const { return type_ == BodyType::KINEMATIC; }

  // Joining a space (null leaves it). A body is in one space at a time.
  std::shared_ptr<Space> get_space() const;
  void set_space(const std::shared_ptr<Space>& space);

  // The setters refuse NaN, infinite and out-of-range values (PhysicsError, see Limits.hpp) and wake the body only when the value changes.
  Vec2 get_position() const;
  Vec2 set_position(Vec2 value);
  // Radians, about the body's origin, never wrapped.
  double get_rotation() const;
  double set_rotation(double value);
  Vec2 get_velocity() const;
  Vec2 set_velocity(Vec2 value);  // refused on a static body
  double get_angularVel() const;
  double set_angularVel(double value);  // refused on a static body
  // A force and torque that act at every step until changed (dynamic bodies).
  Vec2 get_force() const { return force_; }
  Vec2 set_force(Vec2 value);
  double get_torque() const { return torque_; }
  double set_torque(double value);

  // Impulses act at once. Without a point the impulse goes through the centre of mass and adds no spin; a point
  // is in world coordinates. The body wakes unless sleepable is set. Only dynamic bodies respond.
  void applyImpulse(Vec2 impulse, std::optional<Vec2> worldPoint = std::nullopt, bool sleepable = false);
  void applyAngularImpulse(double impulse, bool sleepable = false);

  // Mass (area × density / 1000 over the shapes, whatever the body type) and moment about the centre of mass.
  // A body without shapes has none: PhysicsError.
  double get_mass() const;
  double get_inertia() const;
  Vec2 get_localCOM() const { return localCOM_; }
  Vec2 get_worldCOM() const;
  // The mass that gravity acts on. By default it follows the mass; setting it fixes it (0: no gravity).
  double get_gravMass() const;
  double set_gravMass(double value);
  // gravMass as a multiple of the mass (1 by default, 0: no gravity).
  double get_gravMassScale() const;
  double set_gravMassScale(double value);

  // false: the body never turns under contacts, impulses or torque.
  bool get_allowRotation() const { return allowRotation_; }
  bool set_allowRotation(bool value);
  // A bullet that moves further in one step than its shapes' own size is swept along its motion and stopped at
  // the first surface it would collide with, static or moving, so it cannot pass through a thin wall or crate;
  // other bullets it meets only as plain bodies meet (see Bullets.cpp).
  bool get_isBullet() const { return isBullet_; }
  bool set_isBullet(bool value);
  bool isSleeping() const;

  UserData& get_userData() { return userData_; }
  const UserData& get_userData() const { return userData_; }
  CbTypeList& get_cbTypes() { return cbTypes_; }
  const CbTypeList& get_cbTypes() const { return cbTypes_; }

  // Shapes in the order they were added.
  const std::vector<std::shared_ptr<Shape>>& get_shapes() const { return shapes_; }
  // Takes the shape off any other body first. A null shape is refused (PhysicsError).
  void addShape(const std::shared_ptr<Shape>& shape);
  bool removeShape(const std::shared_ptr<Shape>& shape);

  // Box around every shape in world coordinates; a body without shapes gives an empty box at its position.
  AABB get_bounds() const;
  // Geometry of every shape, in body coordinates; a scale refused for one shape changes none.
  void translateShapes(Vec2 displacement);
  void rotateShapes(double angle);
  void scaleShapes(double sx, double sy);
  void setShapeMaterials(const std::shared_ptr<Material>& material);
  void setShapeFilters(const std::shared_ptr<InteractionFilter>& filter);

  Vec2 localPointToWorld(Vec2 point) const;
  Vec2 worldPointToLocal(Vec2 point) const;

  std::string toString() const;

 private:
  friend class Shape;
  friend class Space;
  friend struct detail::World;
  void checkUnlocked(const char* what) const;
  void updateMass();
  void updateGravity();
  void shapeGeometryChanged(Shape& shape);
  void attach(Shape& shape);
  void detach(Shape& shape);
  void reindex();
  std::uint64_t stamp() const;

  std::uint64_t id_;
  std::string owner_;
  cpBody* cp_;
  BodyType type_;
  Space* space_ = nullptr;  // not owned: the space holds the body and clears this when it lets it go
  std::uint64_t spaceOrder_ = 0;
  std::vector<std::shared_ptr<Shape>> shapes_;
  CbTypeList cbTypes_;
  UserData userData_;
  Vec2 force_;
  double torque_ = 0;
  double mass_ = 0, inertia_ = 0;
  Vec2 localCOM_;
  enum class GravMode { FOLLOW, FIXED, SCALED } gravMode_ = GravMode::FOLLOW;
  double gravValue_ = 1;
  double gravFactor_ = 1;  // gravity acceleration multiplier used by the integrator
  bool allowRotation_ = true;
  bool isBullet_ = false;
  bool wasSleeping_ = false;
  std::uint64_t queryStamp_ = 0;
  // The origin last written, handed back exactly until the engine next moves the body (the engine keeps the
  // centre of mass, from which the origin comes back with rounding).
  Vec2 posCache_;
  bool posCacheValid_ = false;
  std::uint64_t posCacheStamp_ = 0;
};

}  // namespace platform::physics
