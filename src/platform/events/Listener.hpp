#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/events/Event.hpp"

namespace platform::events {

// An event listener with an identity, so that removeEventListener(type, listener) removes exactly
// what was added:
// - made from an owner and a member function, it equals any other made from the same pair;
// - made from a plain callable, each one is unique and its copies equal it (keep it to remove it).
// A listener never calls into a dead object. A member listener whose owner is held by a shared_ptr
// keeps only a weak reference to it and goes quiet when the owner dies. One whose owner is not shared
// yet (made in a constructor) is accepted only by the owner's own dispatcher, or through
// EventDispatcher::subscribe, whose Subscription the owner keeps and which removes it with the owner.
class Listener {
 public:
  using Fn = std::function<void(Event&)>;

  Listener() = default;
  Listener(Fn fn);  // NOLINT: implicit on purpose, lambdas pass as listeners

  // Owner and member function; E may be any Event subclass (the listener skips other classes).
  template <class T, class E>
  static Listener method(T* owner, void (T::*fn)(E&)) {
    static_assert(std::is_base_of_v<Event, E>);
    Listener l = forOwner(owner, fn);
    l.fn_ = [owner, fn](Event& e) {
      if constexpr (std::is_same_v<E, Event>) {
        (owner->*fn)(e);
      } else if (auto* typed = dynamic_cast<E*>(&e)) {
        (owner->*fn)(*typed);
      } else {
        reportWrongEventClass(e);
      }
    };
    return l;
  }

  // Owner and a member function that takes no event.
  template <class T>
  static Listener method(T* owner, void (T::*fn)()) {
    Listener l = forOwner(owner, fn);
    l.fn_ = [owner, fn](Event&) { (owner->*fn)(); };
    return l;
  }

  // A shared owner's member function whose event is optional (it may also be called without one): the listener
  // holds the owner weakly and goes quiet once the owner is gone.
  template <class T>
  static Listener weak(const std::shared_ptr<T>& owner, void (T::*fn)(Event*)) {
    return Listener([held = std::weak_ptr<T>(owner), fn](Event& e) {
      if (const auto o = held.lock()) ((*o).*fn)(&e);
    });
  }

  bool operator==(const Listener& other) const;
  // Agrees with ==: equal listeners hash alike.
  std::size_t hash() const;
  explicit operator bool() const { return static_cast<bool>(fn_); }

  // False once a weakly held owner has died.
  bool alive() const { return !weak_ || !weakOwner_.expired(); }
  void operator()(Event& e) const;

 private:
  friend class EventDispatcher;

  // Safe to keep in `dispatcher`: a plain callable (its captures are its maker's business), a weakly
  // held owner, a listener held by a Subscription, or a member listener of the dispatcher itself.
  bool guardedFor(const EventDispatcher* dispatcher) const {
    return id_ != 0 || weak_ || held_ || (ownerDispatcher_ && ownerDispatcher_ == dispatcher);
  }

  using MethodKey = std::array<unsigned char, 16>;

  template <class T, class M>
  static Listener forOwner(T* owner, M fn) {
    Listener l;
    l.owner_ = static_cast<const void*>(owner);
    static_assert(sizeof(fn) <= sizeof(MethodKey));
    std::memcpy(l.method_.data(), &fn, sizeof(fn));
    if constexpr (std::is_base_of_v<EventDispatcher, T>) l.ownerDispatcher_ = static_cast<const EventDispatcher*>(owner);
    if constexpr (requires { owner->weak_from_this(); }) {
      auto weak = owner->weak_from_this();
      if (!weak.expired()) {
        l.weakOwner_ = weak;
        l.weak_ = true;
      }
    }
    return l;
  }
  static void reportWrongEventClass(const Event& e);

  Fn fn_;
  const void* owner_ = nullptr;
  MethodKey method_{};
  std::uint64_t id_ = 0;  // identity of a plain callable
  std::weak_ptr<const void> weakOwner_;
  const EventDispatcher* ownerDispatcher_ = nullptr;  // the owner, when it is a dispatcher
  bool weak_ = false;
  bool held_ = false;  // kept by a Subscription
};

}  // namespace platform::events
