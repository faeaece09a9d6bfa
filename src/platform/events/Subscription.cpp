/*
 * Ties a listener's stay on a dispatcher to the life of a handle. The handle keeps the same type,
 * listener and capture flag that removal needs, and only a weak reference to the dispatcher, so it
 * never prolongs the dispatcher's life.
 */
#include "platform/events/Subscription.hpp"

#include "platform/events/EventDispatcher.hpp"

namespace platform::events {

Subscription::Subscription(std::weak_ptr<EventDispatcher> dispatcher, EventType type, Listener listener,
                           bool useCapture)
    : dispatcher_(std::move(dispatcher)), type_(type), listener_(std::move(listener)), useCapture_(useCapture) {}

Subscription::Subscription(Subscription&& other) noexcept
    : dispatcher_(std::move(other.dispatcher_)),
      type_(other.type_),
      listener_(std::move(other.listener_)),
      useCapture_(other.useCapture_) {
  // The source must end up empty, or its destructor would remove the listener that this handle now
  // owns.
  other.dispatcher_.reset();
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The old listener goes first, while type_, listener_ and useCapture_ still describe it. The
    // self check above keeps this from dropping the handle's own subscription.
    cancel();
    dispatcher_ = std::move(other.dispatcher_);
    other.dispatcher_.reset();
    type_ = other.type_;
    listener_ = std::move(other.listener_);
    useCapture_ = other.useCapture_;
  }
  return *this;
}

Subscription::~Subscription() { cancel(); }

void Subscription::cancel() {
  if (auto dispatcher = dispatcher_.lock()) dispatcher->removeEventListener(type_, listener_, useCapture_);
  // Makes a second cancel, or the destructor after a cancel, do nothing, and turns active() false.
  dispatcher_.reset();
}

void Subscriptions::add(EventDispatcher& dispatcher, const EventType& type, const Listener& listener,
                        bool useCapture, int priority) {
  Subscription sub = dispatcher.subscribe(type, listener, useCapture, priority);
  // An inactive handle has nothing to remove, so it is not kept and empty() stays accurate.
  if (sub.active()) subs_.push_back(std::move(sub));
}

}  // namespace platform::events
