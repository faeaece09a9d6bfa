#pragma once
// The range of every number the physics layer hands to the engine, written once. The engine's own checks abort
// the process, so a value outside is refused with a PhysicsError (speeds are clamped instead) before any engine
// call; game files, blocks, scripts and peers all reach the engine through these.
#include <cstddef>
#include <string_view>

#include "platform/physics/Vec2.hpp"

namespace platform::physics::limits {

// Pixels from the origin: positions, vertices, circle offsets and radii.
inline constexpr double kMaxCoordinate = 1e7;
// The largest scale a game record may give an entity: its shapes, scaled from their built size, stay in range.
inline constexpr double kMaxScale = 1e4;
// The smallest circle radius; smaller ones give no mass.
inline constexpr double kMinRadius = 1e-6;
// Forces, impulses, torques, gravity, mass given to gravity, velocities before they are clamped, and the points
// and sizes of queries (which leave nothing in the engine).
inline constexpr double kMaxMagnitude = 1e15;
inline constexpr double kMaxSpeed = 1e7;         // pixels per second; faster bodies are slowed to this
inline constexpr double kMaxAngularSpeed = 1e5;  // radians per second, likewise
inline constexpr double kMaxAngle = 1e9;         // radians, of a body or a shape turn
// Density is strictly positive; with the coordinate bound it keeps every mass and moment finite.
inline constexpr double kMaxDensity = 1e6;
// Friction and elasticity (absolute value): a contact's impulse must stay finite.
inline constexpr double kMaxSurface = 1e6;
// Vertices of a polygon shape, and of a concave one, which is split into convex pieces when it is built.
inline constexpr std::size_t kMaxPolygonVertices = 4096;
inline constexpr std::size_t kMaxConcaveVertices = 2000;

}  // namespace platform::physics::limits

namespace platform::physics::guard {

// Throws "Error: <what> <fault> (<owner>)", the owner left out when empty.
[[noreturn]] void refuse(std::string_view what, std::string_view fault, std::string_view owner = {});
// Each returns its argument, or throws a PhysicsError naming `what` and, when there is one, the owner (the
// class or entity the body was built for).
double number(double value, std::string_view what, double limit, std::string_view owner = {});
// In (0, highest], in [0, highest], and in [lowest, highest].
double positive(double value, std::string_view what, double highest, std::string_view owner = {});
double notNegative(double value, std::string_view what, double highest, std::string_view owner = {});
double between(double value, std::string_view what, double lowest, double highest, std::string_view owner = {});
// A shape's scale factors: finite and non-zero (what they give is checked as geometry).
void scaleFactors(double sx, double sy, std::string_view owner = {});
Vec2 vec(Vec2 value, double limit, std::string_view owner = {}, std::string_view what = "Vec2 components");
inline Vec2 point(Vec2 value, std::string_view owner = {}, std::string_view what = "Vec2 components") {
  return vec(value, limits::kMaxCoordinate, owner, what);
}

}  // namespace platform::physics::guard
