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

// The entity's entry, made by `make` on its first signal; a new entry joins the block to a spawned entity's
// block list, so the block's onDespawn drops it.
template <class T, class Block, class Make>
T& entryFor(EntityStates<T>& states, const std::shared_ptr<core::Entity>& entity, Block& block, Make make) {
  auto it = states.find(entity);
  if (it == states.end()) {
    it = states.emplace(entity, make()).first;
    block.joinNodeRefs(entity);
  }
  return it->second;
}

}  // namespace logic
