#pragma once
// What a class (or its picture) tells its entities, heard once and passed on: one listener on the source for
// each event type, and a list of the entities that joined. A listener of each entity's own would cost a few
// hundred bytes apiece, which a level of a hundred thousand entities of one class pays many times over.
//
// The list keeps the dispatcher's rules: entities hear an event in the order they joined; one that leaves
// while an event is passed on is not called afterwards, and one that joins then first hears the next event;
// an entity that has died is skipped and forgotten; stopImmediatePropagation ends the round.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace core {

class Entity;

class EntityRelay : public std::enable_shared_from_this<EntityRelay> {
 public:
  using Handler = void (Entity::*)(platform::events::Event&);
  struct Route {
    const char* type;
    Handler handler;
  };
  // Where a member keeps its place in the list, so that leaving needs no search.
  using Slot = std::uint32_t Entity::*;
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

  // Listens on `source` for each route's type (from now on, and for as long as the source lives).
  static std::shared_ptr<EntityRelay> create(platform::events::EventDispatcher& source, std::span<const Route> routes,
                                             Slot slot);
  EntityRelay(const platform::events::EventDispatcher& source, Slot slot)
      : source_(source.weak_from_this()), slot_(slot) {}

  // Whether this relay listens on `source` (a dead source's address may come back as another object).
  bool listensOn(const platform::events::EventDispatcher& source) const { return source_.lock().get() == &source; }
  void join(const std::shared_ptr<Entity>& entity);
  // Safe from the entity's destructor: it only forgets the entity's place.
  void leave(Entity& entity);
  std::size_t members() const { return live_; }

 private:
  void pass(platform::events::Event& event, Handler handler);
  void sweep();

  std::weak_ptr<const platform::events::EventDispatcher> source_;
  Slot slot_;
  struct Member {
    std::weak_ptr<Entity> entity;
    bool present = true;  // false: left or found dead, a place kept until the sweep
  };
  std::vector<Member> members_;
  std::size_t live_ = 0;
  int passing_ = 0;  // nested rounds running
};

}  // namespace core
