#pragma once
// Tweens: named numeric properties of an object moved to end values over seconds along an easing curve,
// stepped once per frame by the application (or by update() in tests), on the program clock.
//
//   Tween::to(sprite, 0.5, {{"alpha", 0.0}}).ease(Quad::easeOut).onComplete([] { ... });
//   Tween::delayedCall(0.2, [] { ... });
//
// Behaviour callers rely on:
// - Start values are read when the tween starts (its first frame after the delay), not when it is made.
// - A new tween of a property replaces the running tween of the same property of the same target: the old
//   one stops moving that property; an old tween left with no property ends without its onComplete.
// - stop() ends tweens where they stand; only stop with `complete` moves the properties to their end values,
//   and only then (with `sendEvent`) does onComplete run.
// - onComplete runs once, after the last values are set, in the order the tweens were made; onUpdate runs
//   after every frame's values are set. Both may start and stop tweens, of the same target too.
// - Targets are held weakly: a target that dies ends its tweens silently. A null target gives a handle
//   that does nothing.
// - Auto-visible (on by default) for display objects: a tween of alpha to a value above 0 shows the object
//   when it starts; a tween that ends with alpha 0 hides it.
// - Properties of display objects (x, y, scaleX, scaleY, rotation, alpha, width, height) need nothing; any
//   class with `static const PropertyTable<...>& properties()` tweens the numeric entries of that table.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dynamic/Reflect.hpp"
#include "platform/tween/Easing.hpp"

namespace platform::display {
class DisplayObject;
}

namespace platform::tween {

// End values by property name, in the order given (a repeated name: the last one counts).
using Properties = std::vector<std::pair<std::string, double>>;

namespace detail {

struct TweenState;

// One numeric property, given the target as the pointer held by its weak reference.
struct Accessor {
  std::function<double(void*)> get;
  std::function<void(void*, double)> set;
};

struct Target {
  std::weak_ptr<void> object;
  const void* address = nullptr;  // with the owner, tells apart objects that share one (aliases)
  std::function<void(void*, bool)> setVisible;  // display objects only
};

struct PropertySpec {
  std::string name;
  double end = 0;
  std::optional<double> from;  // fixed start; otherwise read when the tween starts
  Accessor access;
};

using DisplayGetter = double (*)(const display::DisplayObject&);
using DisplaySetter = void (*)(display::DisplayObject&, double);
// The built-in display-object properties; false for other names.
bool displayAccessor(std::string_view name, DisplayGetter& get, DisplaySetter& set);
void setDisplayVisible(display::DisplayObject& object, bool visible);
void traceUnknownProperty(const std::string& name);

std::shared_ptr<TweenState> start(Target target, double seconds, std::vector<PropertySpec> properties);
void stop(const Target& target, const std::vector<std::string>& names, bool complete, bool sendEvent);
void apply(const Target& target, const std::vector<PropertySpec>& properties);
bool isTweening(const Target& target, std::string_view name);

template <class T>
concept HasPropertyTable = requires(std::string_view name) { T::properties().entry(name); };

template <class T>
Target makeTarget(const std::shared_ptr<T>& target) {
  Target out;
  if (!target) return out;
  out.object = target;
  if constexpr (std::is_polymorphic_v<T>)
    out.address = dynamic_cast<const void*>(target.get());
  else
    out.address = static_cast<const void*>(target.get());
  if constexpr (std::is_base_of_v<display::DisplayObject, T>)
    out.setVisible = [](void* p, bool v) { setDisplayVisible(*static_cast<T*>(p), v); };
  return out;
}

template <class T>
bool accessorFor(const std::string& name, Accessor& out) {
  if constexpr (HasPropertyTable<T>) {
    const auto* entry = T::properties().entry(name);
    if (entry && entry->get && entry->set) {
      out.get = [get = entry->get](void* p) { return get(*static_cast<T*>(p)).toNumber(); };
      out.set = [set = entry->set](void* p, double v) { set(*static_cast<T*>(p), dynamic::Dynamic(v)); };
      return true;
    }
  }
  if constexpr (std::is_base_of_v<display::DisplayObject, T>) {
    DisplayGetter get = nullptr;
    DisplaySetter set = nullptr;
    if (displayAccessor(name, get, set)) {
      out.get = [get](void* p) { return get(*static_cast<T*>(p)); };
      out.set = [set](void* p, double v) { set(*static_cast<T*>(p), v); };
      return true;
    }
  }
  return false;
}

template <class T>
std::vector<PropertySpec> resolve(const Properties& properties) {
  std::vector<PropertySpec> out;
  for (const auto& [name, end] : properties) {
    PropertySpec spec{name, end, std::nullopt, {}};
    if (!accessorFor<T>(name, spec.access)) {
      traceUnknownProperty(name);
      continue;
    }
    out.push_back(std::move(spec));
  }
  return out;
}

}  // namespace detail

// A running (or finished) tween; options chain and may be set until its first frame (ease, callbacks,
// auto-visible and snapping may change at any time).
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}

  TweenHandle& ease(Easing easing);  // an empty function means linear
  TweenHandle& delay(double seconds);
  // Runs `times` more times after the first (negative: forever).
  TweenHandle& repeat(int times = -1);
  // Every repeat runs the other way, from the end values back to the start.
  TweenHandle& reflect(bool on = true);
  TweenHandle& onComplete(std::function<void()> fn);
  TweenHandle& onUpdate(std::function<void()> fn);
  TweenHandle& autoVisible(bool on = true);
  // Values are rounded to whole numbers (halves up).
  TweenHandle& snapping(bool on = true);

  // Ends this tween as Tween::stop does for its target.
  void stop(bool complete = false, bool sendEvent = true);
  // Waiting for its delay or running.
  bool isActive() const;

 private:
  std::shared_ptr<detail::TweenState> state_;
};

class Tween {
 public:
  // Tweens the named properties of the target to the given values (unknown names are traced and skipped).
  template <class T>
  static TweenHandle to(const std::shared_ptr<T>& target, double seconds, const Properties& properties) {
    if (!target) return TweenHandle();
    return TweenHandle(detail::start(detail::makeTarget(target), seconds, detail::resolve<T>(properties)));
  }

  // A value moved from `from` to `to` and handed to the setter each frame; it counts as the property `name`
  // of the target for replacement and stop.
  template <class T>
  static TweenHandle custom(const std::shared_ptr<T>& target, double seconds, double from, double to,
                            std::type_identity_t<std::function<void(T&, double)>> setter,
                            std::string name = "custom") {
    if (!target || !setter) return TweenHandle();
    detail::PropertySpec spec{std::move(name), to, from, {}};
    spec.access.get = [from](void*) { return from; };
    spec.access.set = [setter = std::move(setter)](void* p, double v) { setter(*static_cast<T*>(p), v); };
    return TweenHandle(detail::start(detail::makeTarget(target), seconds, {std::move(spec)}));
  }

  // Ends the target's tweens of the named properties (all its tweens when none are named). With `complete`
  // the properties jump to their end values and, with `sendEvent`, a tween that ends runs its onComplete;
  // otherwise the values stay where they are and no callback runs.
  template <class T>
  static void stop(const std::shared_ptr<T>& target, const std::vector<std::string>& properties = {},
                   bool complete = false, bool sendEvent = true) {
    if (target) detail::stop(detail::makeTarget(target), properties, complete, sendEvent);
  }

  // Sets the properties at once; running tweens of them end silently.
  template <class T>
  static void apply(const std::shared_ptr<T>& target, const Properties& properties) {
    if (target) detail::apply(detail::makeTarget(target), detail::resolve<T>(properties));
  }

  // Whether a tween of the target is waiting or running (of the named property, when one is named).
  template <class T>
  static bool isTweening(const std::shared_ptr<T>& target, std::string_view property = {}) {
    return target && detail::isTweening(detail::makeTarget(target), property);
  }

  // A tween of nothing that completes after the given time: chain onComplete onto it.
  static TweenHandle timer(double seconds);
  static TweenHandle delayedCall(double seconds, std::function<void()> fn);

  // Drops every tween and delayed call without callbacks.
  static void reset();
  // One frame: steps every tween to the clock's time (or the given one, in milliseconds).
  static void update();
  static void update(double nowMs);
  // Tweens and delayed calls waiting or running.
  static std::size_t activeCount();
};

}  // namespace platform::tween
