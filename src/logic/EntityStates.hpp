#pragma once
// Per-entity state of a block. Keys are held weakly: a block's table outlives levels and must never keep a
// removed entity alive; entries of entities that are gone leave at the next reset.
#include <map>
#include <memory>

#include "core/Entity.hpp"

namespace logic {

template <class T>
using EntityStates = std::map<std::weak_ptr<core::Entity>, T, std::owner_less<>>;

// Drops the entries of entities that are gone and of entities that start over on a level load.
template <class T>
void dropResettable(EntityStates<T>& states) {
  std::erase_if(states, [](const auto& entry) {
    const auto entity = entry.first.lock();
    return !entity || entity->get_canReset();
  });
}

}  // namespace logic
