#include "core/Entity.hpp"

#include <algorithm>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"
#include "util/MessageRegistry.hpp"
#include "util/Profiler.hpp"

namespace core {

namespace {
std::shared_ptr<util::MessageRegistry> currentRegistry() {
  auto world = game::World::_instance;
  auto level = world ? world->get_level() : nullptr;
  return level ? level->messageRegistry : nullptr;
}
}  // namespace

std::shared_ptr<Entity> Entity::create(const std::shared_ptr<EntityClass>& entityClass, std::int32_t id) {
  auto entity = std::make_shared<Entity>();
  entity->entityClass = entityClass;
  entity->set_id(id);
  return entity;
}

Entity::Entity() { util::Profiler::entities += 1; }

Entity::~Entity() = default;

void Entity::attach(const std::shared_ptr<Entity>& other) {
  if (!other || other.get() == this) return;
  if (std::find(attachments.begin(), attachments.end(), other) == attachments.end()) attachments.push_back(other);
  if (auto registry = currentRegistry()) registry->registerAllMailboxes(other);
}

void Entity::reset() {
  auto registry = currentRegistry();
  if (!registry) return;
  auto self = std::static_pointer_cast<Entity>(shared_from_this());
  registry->unregisterAllMailboxes(self);
  registry->registerAllMailboxes(self);
}

void Entity::cleanup() {
  if (cleaned_) {
    TRACE("ERROR - tried to double-clean entity:" + name);
    return;
  }
  cleaned_ = true;
  util::Profiler::entities -= 1;
  attachments.clear();
  entityClass = nullptr;
}

}  // namespace core
