/*
 * Checks numbers before they reach the physics engine and turns a bad one into a PhysicsError. The
 * scalar and vector checks hand back their argument unchanged, so a caller can check and assign in
 * one expression; scaleFactors just passes or throws. NaN and infinity are ruled out before any
 * range test, and every failure ends in refuse, which builds the text and does not return.
 */
#include "platform/physics/Limits.hpp"

#include <cmath>
#include <string>

#include "platform/physics/PhysicsError.hpp"
#include "platform/system/Num.hpp"

namespace platform::physics::guard {

void refuse(std::string_view what, std::string_view fault, std::string_view owner) {
  std::string text = "Error: ";
  text.append(what).append(" ").append(fault);
  // With what "Material::density", fault "cannot be NaN" and owner "Crate" the text is "Error:
  // Material::density cannot be NaN (Crate)".
  if (!owner.empty()) text.append(" (").append(owner).append(")");
  throw PhysicsError(text);
}

namespace {

std::string beyond(double limit) { return "out of range (beyond " + system::num::numberToString(limit) + ")"; }

void checkNumber(double value, std::string_view what, std::string_view owner) {
  // NaN goes first because it also fails isfinite and would otherwise be reported as merely not
  // finite.
  if (std::isnan(value)) refuse(what, "cannot be NaN", owner);
  if (!std::isfinite(value)) refuse(what, "must be finite", owner);
}

}  // namespace

double number(double value, std::string_view what, double limit, std::string_view owner) {
  checkNumber(value, what, owner);
  // The limit itself passes, on both signs: with limit 10, -10 is accepted and -10.5 refused.
  if (std::abs(value) > limit) refuse(what, beyond(limit), owner);
  return value;
}

double positive(double value, std::string_view what, double highest, std::string_view owner) {
  checkNumber(value, what, owner);
  if (!(value > 0)) refuse(what, "must be strictly positive", owner);
  if (value > highest) refuse(what, beyond(highest), owner);
  return value;
}

double notNegative(double value, std::string_view what, double highest, std::string_view owner) {
  checkNumber(value, what, owner);
  if (value < 0) refuse(what, "cannot be negative", owner);
  if (value > highest) refuse(what, beyond(highest), owner);
  return value;
}

double between(double value, std::string_view what, double lowest, double highest, std::string_view owner) {
  checkNumber(value, what, owner);
  // Both ends are included.
  if (!(value >= lowest && value <= highest))
    refuse(what,
           "out of range (" + system::num::numberToString(lowest) + " to " + system::num::numberToString(highest) + ")",
           owner);
  return value;
}

void scaleFactors(double sx, double sy, std::string_view owner) {
  if (std::isnan(sx) || std::isnan(sy)) refuse("Shape scale", "cannot be NaN", owner);
  // Negative factors are accepted; only zero and non-finite ones are refused.
  if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
    refuse("Shape scale", "must be finite and non-zero", owner);
}

Vec2 vec(Vec2 value, double limit, std::string_view owner, std::string_view what) {
  if (std::isnan(value.x) || std::isnan(value.y)) refuse(what, "cannot be NaN", owner);
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) refuse(what, "must be finite", owner);
  // Each component is held to the limit separately, so the vector's length may exceed it.
  if (std::abs(value.x) > limit || std::abs(value.y) > limit) refuse(what, beyond(limit), owner);
  return value;
}

}  // namespace platform::physics::guard
