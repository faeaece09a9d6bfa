#pragma once
#include <memory>
#include <vector>

#include "platform/events/EventType.hpp"
#include "platform/events/Listener.hpp"

namespace platform::events {

class EventDispatcher;

// One listener on one dispatcher, removed when the handle is dropped (or cancel() is called). An
// object that listens to others keeps its handles as members, so its listeners go when it goes,
// even those added in its constructor, and nothing removes them by hand.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  // Removes the listener now; nothing once the dispatcher has gone.
  void cancel();
  // Still subscribed to a live dispatcher.
  bool active() const { return !dispatcher_.expired(); }

 private:
  friend class EventDispatcher;
  Subscription(std::weak_ptr<EventDispatcher> dispatcher, EventType type, Listener listener, bool useCapture);

  std::weak_ptr<EventDispatcher> dispatcher_;
  EventType type_;
  Listener listener_;
  bool useCapture_ = false;
};

// The handles an object keeps for the listeners it added to other dispatchers. Declare it as the last
// member, so its listeners are removed before any other member is destroyed.
class Subscriptions {
 public:
  void add(EventDispatcher& dispatcher, const EventType& type, const Listener& listener, bool useCapture = false,
           int priority = 0);
  // Removes every listener added through this set.
  void clear() { subs_.clear(); }
  bool empty() const { return subs_.empty(); }

 private:
  std::vector<Subscription> subs_;
};

}  // namespace platform::events
