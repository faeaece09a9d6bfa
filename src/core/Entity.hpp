#pragma once
// One entity placed in a level or made while the game runs. What is here is the identity, the class,
// the placement the images read, the message bookkeeping and the release; thinking, physics and the
// stored record come with the entity model.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/Vector2D.hpp"
#include "platform/events/EventDispatcher.hpp"

namespace core {

class EntityClass;

class Entity : public platform::events::EventDispatcher {
 public:
  static std::shared_ptr<Entity> create(const std::shared_ptr<EntityClass>& entityClass, std::int32_t id = 0);
  Entity();  // use create(); counts the entity for the profiler
  ~Entity() override;

  // Negative for entities made while the game runs.
  std::int32_t get_id() const { return _id; }
  std::int32_t set_id(std::int32_t value) { return _id = value; }

  std::shared_ptr<EntityClass> entityClass;
  std::string name;
  bool messagesRegistered = false;  // written only by the message registry
  bool zombie = false;              // despawned by the level; a restart brings it back
  math::Vector2D gridPos;           // in grid cells
  math::Vector2D initialScale{1, 1};
  std::vector<std::shared_ptr<Entity>> attachments;

  // Attaches another entity to this one and registers its mailboxes with the current level.
  void attach(const std::shared_ptr<Entity>& other);
  // Restarts the entity: its mailboxes are registered afresh with the current level.
  void reset();
  // Releases the entity; a second clean-up is refused.
  void cleanup();
  bool get_cleaned() const { return cleaned_; }

 private:
  std::int32_t _id = 0;
  bool cleaned_ = false;
};

}  // namespace core
