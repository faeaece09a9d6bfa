#pragma once
#include <vector>

#include "platform/physics/Shape.hpp"

namespace platform::physics {

class GeomPoly;

class Polygon : public Shape {
 public:
  // Vertices in body coordinates, in either winding. A convex outline is simulated as given; a concave one as
  // convex pieces on the one body, with the area, centre and moment of the whole. Fewer than 3 points, more than
  // the limit (Limits.hpp), a self-intersecting concave outline, a non-finite coordinate or (nearly) no area is
  // refused (PhysicsError).
  explicit Polygon(std::vector<Vec2> localVerts, const std::shared_ptr<Material>& material = nullptr,
                   const std::shared_ptr<InteractionFilter>& filter = nullptr);
  explicit Polygon(const GeomPoly& poly, const std::shared_ptr<Material>& material = nullptr,
                   const std::shared_ptr<InteractionFilter>& filter = nullptr);

  // Corners of the axis-aligned rectangle with top-left (x, y): (x, y), (x + w, y), (x + w, y + h), (x, y + h).
  static std::vector<Vec2> rect(double x, double y, double width, double height);
  // The same rectangle centred on the origin.
  static std::vector<Vec2> box(double width, double height);
  // edgeCount points on the ellipse of radii (xRadius, yRadius) about the origin, the first at angleOffset.
  static std::vector<Vec2> regular(double xRadius, double yRadius, int edgeCount, double angleOffset = 0.0);

  const std::vector<Vec2>& get_localVerts() const { return verts_; }
  std::vector<Vec2> get_worldVerts() const;
  // Moves the vertices so that the centre of mass lands on value.
  void set_localCOM(Vec2 value) override;

  // A concave outline is asked itself: a point on a seam between two pieces is inside neither.
  bool contains(Vec2 point) const override;
  void translate(Vec2 displacement) override;
  void rotate(double angle) override;
  void scale(double sx, double sy) override;
  std::string toString() const override;

 private:
  static std::vector<Vec2> validated(std::vector<Vec2> verts);
  void apply();
  std::vector<Vec2> verts_;
};

}  // namespace platform::physics
