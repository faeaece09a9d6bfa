#include "platform/physics/Material.hpp"

#include <cmath>
#include <sstream>

#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Shape.hpp"

namespace platform::physics {

namespace {

double checkedFinite(double v, const char* name) {
  if (std::isnan(v)) throw PhysicsError(std::string("Error: Material::") + name + " cannot be NaN");
  if (!std::isfinite(v)) throw PhysicsError(std::string("Error: Material::") + name + " must be finite");
  return v;
}

double checkedFriction(double v, const char* name) {
  checkedFinite(v, name);
  if (v < 0) throw PhysicsError(std::string("Error: Material::") + name + " cannot be negative");
  return v;
}

double checkedDensity(double v) {
  checkedFinite(v, "density");
  if (v <= 0) throw PhysicsError("Error: Material::density must be strictly positive");
  return v;
}

}  // namespace

Material::Material(double elasticity, double dynamicFriction, double staticFriction, double density,
                   double rollingFriction)
    : elasticity_(checkedFinite(elasticity, "elasticity")),
      dynamicFriction_(checkedFriction(dynamicFriction, "dynamicFriction")),
      staticFriction_(checkedFriction(staticFriction, "staticFriction")),
      density_(checkedDensity(density)),
      rollingFriction_(checkedFriction(rollingFriction, "rollingFriction")) {}

double Material::set_elasticity(double value) {
  elasticity_ = checkedFinite(value, "elasticity");
  notify(false);
  return elasticity_;
}

double Material::set_dynamicFriction(double value) {
  dynamicFriction_ = checkedFriction(value, "dynamicFriction");
  notify(false);
  return dynamicFriction_;
}

double Material::set_staticFriction(double value) {
  staticFriction_ = checkedFriction(value, "staticFriction");
  return staticFriction_;
}

double Material::set_rollingFriction(double value) {
  rollingFriction_ = checkedFriction(value, "rollingFriction");
  return rollingFriction_;
}

double Material::set_density(double value) {
  double v = checkedDensity(value);
  if (v != density_) {
    for (Shape* s : users_) s->checkUnlocked("Material::density");
    density_ = v;
    notify(true);
  }
  return density_;
}

std::shared_ptr<Material> Material::copy() const {
  return std::make_shared<Material>(elasticity_, dynamicFriction_, staticFriction_, density_, rollingFriction_);
}

std::string Material::toString() const {
  std::ostringstream out;
  out << "{ elasticity: " << elasticity_ << " dynamicFriction: " << dynamicFriction_
      << " staticFriction: " << staticFriction_ << " density: " << density_
      << " rollingFriction: " << rollingFriction_ << " }";
  return out.str();
}

void Material::notify(bool massChanged) {
  for (Shape* s : users_) s->materialChanged(massChanged);
}

}  // namespace platform::physics
