#pragma once
// A collision shape of a body, in the body's local pixels. Geometry changes rebuild the engine shape in place, so
// contacts in progress go on.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/Vec2.hpp"

struct cpShape;
struct cpBody;
struct cpSpace;

namespace platform::physics {

class Body;
namespace detail { struct World; }

enum class ShapeType { CIRCLE, POLYGON };

class Shape : public std::enable_shared_from_this<Shape> {
 public:
  virtual ~Shape();
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  ShapeType get_type() const { return type_; }
  bool isCircle() const { return type_ == ShapeType::CIRCLE; }
  bool isPolygon() const { return type_ == ShapeType::POLYGON; }
  std::uint64_t get_id() const { return id_; }

  // The body that holds the shape, or null. Setting it moves the shape there (null takes it off its body).
  std::shared_ptr<Body> get_body() const;
  void set_body(const std::shared_ptr<Body>& body);

  const std::shared_ptr<Material>& get_material() const { return material_; }
  // Null is refused (PhysicsError).
  void set_material(const std::shared_ptr<Material>& material);
  const std::shared_ptr<InteractionFilter>& get_filter() const { return filter_; }
  void set_filter(const std::shared_ptr<InteractionFilter>& filter);
  // A sensor detects overlaps and is never pushed; a fluid shape behaves as a sensor that reports FLUID.
  bool get_sensorEnabled() const { return sensor_; }
  bool set_sensorEnabled(bool value);
  bool get_fluidEnabled() const { return fluid_; }
  bool set_fluidEnabled(bool value);

  double get_area() const { return area_; }
  // Centre of mass in body coordinates, and in world coordinates.
  Vec2 get_localCOM() const { return localCOM_; }
  virtual void set_localCOM(Vec2 value) = 0;
  Vec2 get_worldCOM() const;
  // World-space bounds (body-local when the shape has no body).
  AABB get_bounds() const;
  // Whether a world point lies inside the shape.
  virtual bool contains(Vec2 point) const;
  // The engine's convex pieces that simulate the shape: more than one for a concave polygon.
  std::size_t pieceCount() const { return extra_.size() + 1; }

  // Geometry in body coordinates; a zero, NaN, infinite or out-of-range argument or result is refused
  // (PhysicsError).
  virtual void translate(Vec2 displacement) = 0;
  virtual void rotate(double angle) = 0;
  virtual void scale(double sx, double sy) = 0;

  virtual std::string toString() const;

 protected:
  Shape(ShapeType type, cpShape* engineShape, const std::shared_ptr<Material>& material,
        const std::shared_ptr<InteractionFilter>& filter);
  // A concave polygon is simulated as convex pieces on its body, the first being the engine shape given to the
  // constructor. Each piece is given the vertices of one, in body coordinates and positive winding; pieces are
  // made or freed to match, in the body and space the shape is in.
  void setPieces(const std::vector<std::vector<Vec2>>& pieces);
  // Called by the subclasses after their geometry changed: mass data, engine shape, body and index.
  void geometryChanged(double area, Vec2 centroid, double unitInertia);
  void checkUnlocked(const char* what) const;
  cpShape* engine() const { return cp_; }
  // The owner of the body that holds the shape, named by a refusal; empty without one.
  std::string_view owner() const;

 private:
  friend class Body;
  friend class Space;
  friend class Material;
  friend class InteractionFilter;
  friend struct detail::World;
  void materialChanged(bool massChanged);
  void filterChanged();
  // Every engine shape that stands for this one: the engine's data of each points back here.
  template <class F>
  void forEachPiece(F&& f) const {
    f(cp_);
    for (cpShape* piece : extra_) f(piece);
  }
  void enterSpace(cpSpace* space) const;
  void leaveSpace(cpSpace* space) const;
  void bindBody(cpBody* body) const;
  void copySurface(cpShape* piece) const;

  ShapeType type_;
  std::uint64_t id_;
  cpShape* cp_;
  std::vector<cpShape*> extra_;  // the pieces after the first
  Body* body_ = nullptr;  // not owned: the body owns its shapes and clears this when it lets one go
  std::shared_ptr<Material> material_;
  std::shared_ptr<InteractionFilter> filter_;
  bool sensor_ = false;
  bool fluid_ = false;
  double area_ = 0;
  Vec2 localCOM_;
  double unitInertia_ = 0;  // moment about the centre of mass for a mass of 1
  double frictionRoot_ = 1;  // square root of the dynamic friction, for the mixing of two shapes
  double elasticity_ = 0;
};

}  // namespace platform::physics
