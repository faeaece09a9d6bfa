#pragma once
// Entities for tests that need one of a class but not its picture: placed at pixel (0, 0), no image.
#include <cstdint>
#include <memory>

#include "core/Entity.hpp"

namespace testsupport {

inline std::shared_ptr<core::Entity> entityOf(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id = 0) {
  auto entity = core::Entity::create(cls, 0, 0, nullptr, 0);
  entity->set_id(id);
  return entity;
}

}  // namespace testsupport
