#include "core/EntityRelay.hpp"

#include "core/Entity.hpp"
#include "platform/events/Event.hpp"

namespace core {

using platform::events::Event;
using platform::events::Listener;

std::shared_ptr<EntityRelay> EntityRelay::create(platform::events::EventDispatcher& source,
                                                 std::span<const Route> routes, Slot slot) {
  auto relay = std::make_shared<EntityRelay>(source, slot);
  // The source's listeners hold the relay: it lives as long as the source does, and no longer.
  for (const auto& route : routes)
    source.addEventListener(route.type,
                            Listener::Fn([relay, handler = route.handler](Event& e) { relay->pass(e, handler); }));
  return relay;
}

void EntityRelay::join(const std::shared_ptr<Entity>& entity) {
  auto& slot = (*entity).*slot_;
  if (slot < members_.size() && members_[slot].present && members_[slot].entity.lock() == entity) return;  // kept once
  slot = static_cast<std::uint32_t>(members_.size());
  members_.push_back({entity});
  ++live_;
}

void EntityRelay::leave(Entity& entity) {
  auto& slot = entity.*slot_;
  if (slot >= members_.size()) return;
  auto& member = members_[slot];
  slot = kNoSlot;
  if (!member.present) return;
  member = {{}, false};
  --live_;
  sweep();
}

void EntityRelay::pass(Event& event, Handler handler) {
  // Members who join meanwhile are appended after `count`: they first hear the next event.
  const std::size_t count = members_.size();
  ++passing_;
  for (std::size_t i = 0; i < count; ++i) {
    if (!members_[i].present) continue;
    const auto entity = members_[i].entity.lock();  // held for the call: a handler may drop the last other reference
    if (!entity) {
      // Dead without leaving: forgotten, as the dispatcher forgets a listener whose owner died.
      members_[i] = {{}, false};
      --live_;
      continue;
    }
    (entity.get()->*handler)(event);
    if (event.isImmediatePropagationStopped()) break;
  }
  --passing_;
  sweep();
}

void EntityRelay::sweep() {
  // Places stay put while a round runs; empty ones go once they are as many as the live ones, so that every
  // member leaving one by one stays linear.
  if (passing_ > 0 || members_.size() - live_ <= live_) return;
  std::size_t to = 0;
  for (auto& member : members_) {
    if (!member.present) continue;
    if (auto entity = member.entity.lock()) (*entity).*slot_ = static_cast<std::uint32_t>(to);
    if (&members_[to] != &member) members_[to] = std::move(member);
    ++to;
  }
  members_.resize(to);
}

}  // namespace core
