/*
 * Keeps the surface and mass values of a material in range and passes changes on to the shapes
 * that use it. Constructor and setters share the checked helpers, which throw before anything is
 * stored, so a refused value leaves the old one in place. Elasticity, dynamic friction and density
 * are pushed to the shapes through notify, while static and rolling friction are only stored.
 * owner supplies the name shown in a refusal.
 */
#include "platform/physics/Material.hpp"

#include <cmath>
#include <sstream>

#include "platform/physics/Limits.hpp"
#include "platform/physics/Shape.hpp"

namespace platform::physics {

namespace {

// Names come whole ("Material::density"): a check that passes allocates nothing.
double checkedFinite(double v, std::string_view name, std::string_view owner = {}) {
  // The bound is on the absolute value, so negative elasticity is accepted, unlike negative
  // friction.
  return guard::number(v, name, limits::kMaxSurface, owner);
}

double checkedFriction(double v, std::string_view name, std::string_view owner = {}) {
  return guard::notNegative(v, name, limits::kMaxSurface, owner);
}

double checkedDensity(double v, std::string_view owner = {}) {
  return guard::positive(v, "Material::density", limits::kMaxDensity, owner);
}

}  // namespace

Material::Material(double elasticity, double dynamicFriction, double staticFriction, double density,
                   double rollingFriction)
    : elasticity_(checkedFinite(elasticity, "Material::elasticity")),
      dynamicFriction_(checkedFriction(dynamicFriction, "Material::dynamicFriction")),
      staticFriction_(checkedFriction(staticFriction, "Material::staticFriction")),
      density_(checkedDensity(density)),
      rollingFriction_(checkedFriction(rollingFriction, "Material::rollingFriction")) {}

double Material::set_elasticity(double value) {
  elasticity_ = checkedFinite(value, "Material::elasticity", owner());
  notify(false);
  return elasticity_;
}

double Material::set_dynamicFriction(double value) {
  dynamicFriction_ = checkedFriction(value, "Material::dynamicFriction", owner());
  notify(false);
  return dynamicFriction_;
}

double Material::set_staticFriction(double value) {
  staticFriction_ = checkedFriction(value, "Material::staticFriction", owner());
  return staticFriction_;
}

double Material::set_rollingFriction(double value) {
  rollingFriction_ = checkedFriction(value, "Material::rollingFriction", owner());
  return rollingFriction_;
}

double Material::set_density(double value) {
  double v = checkedDensity(value, owner());
  if (v != density_) {
    // All users are asked before density_ changes. If one of them throws, the material and its
    // shapes are still as they were.
    for (Shape* s : users_) s->checkUnlocked("Material::density");
    density_ = v;
    // Passing true marks a change of mass, which the surface setters do not cause.
    notify(true);
  }
  return density_;
}

std::shared_ptr<Material> Material::copy() const {
  // The copy starts without users, so the shapes stay with the original.
  return std::make_shared<Material>(elasticity_, dynamicFriction_, staticFriction_, density_, rollingFriction_);
}

std::string Material::toString() const {
  std::ostringstream out;
  out << "{ elasticity: " << elasticity_ << " dynamicFriction: " << dynamicFriction_
      << " staticFriction: " << staticFriction_ << " density: " << density_
      << " rollingFriction: " << rollingFriction_ << " }";
  return out.str();
}

std::string_view Material::owner() const {
  // Shapes with an empty owner name are passed over; if none has a name the result is empty and
  // refuse leaves out the brackets.
  for (const Shape* s : users_)
    if (auto name = s->owner(); !name.empty()) return name;
  return {};
}

void Material::notify(bool massChanged) {
  // This walks users_ itself, so materialChanged must not attach shapes to this material or detach
  // them.
  for (Shape* s : users_) s->materialChanged(massChanged);
}

}  // namespace platform::physics
