#include "platform/tween/Tween.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/display/DisplayObject.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::tween {

namespace detail {

namespace {

// Frame times are sums of fractional intervals; a tween that is due within this many milliseconds counts as
// due, so float noise never costs it a frame.
constexpr double kTimeSlack = 1e-6;

struct Prop {
  PropertySpec spec;
  bool started = false;
  double start = 0;
};

}  // namespace

using PropList = std::vector<Prop>;

struct TweenState {
  bool hasTarget = false;
  Target target;
  // Shared while a frame walks it: a change meanwhile (a setter that stops the tween) goes to a
  // fresh copy, so the walk needs no copy of its own.
  std::shared_ptr<PropList> props = std::make_shared<PropList>();
  bool hadProps = false;  // a tween of nothing (a timer) is never ended by losing its properties
  double createdAt = 0;
  double durationMs = 0;
  double startTime = 0;
  Easing easing = defaultEase;
  int repeatsLeft = 0;  // negative: forever
  bool reflect = false;
  bool reversed = false;  // the current run goes from the end values back to the start
  bool autoVisible = true;
  bool snapping = false;
  bool started = false;
  bool finished = false;
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
  std::uint64_t onUpdateSets = 0;  // counts changes of onUpdate
};

namespace {

struct Manager {
  std::vector<std::shared_ptr<TweenState>> active;  // in order of creation
  std::uint64_t resets = 0;
  bool updating = false;
  double frameTime = 0;

  double now() const { return updating ? frameTime : system::Clock::now(); }

  // Finished tweens leave the list, except during a frame, which sweeps them at its end.
  void prune() {
    if (updating) return;
    std::erase_if(active, [](const auto& s) { return s->finished; });
  }
};

Manager& manager() {
  static Manager& m = *new Manager();
  return m;
}

const system::ResetRegistration resetOfTweens{"platform::tween::Tween", &Tween::reset, system::Resets::Layer::Platform};

bool sameTarget(const Target& a, const Target& b) {
  return a.address == b.address && !a.object.owner_before(b.object) && !b.object.owner_before(a.object);
}

double snapped(const TweenState& s, double v) { return s.snapping ? std::floor(v + 0.5) : v; }

// The tween's properties, to change: copied first when a frame is walking them.
PropList& mutableProps(TweenState& s) {
  if (s.props.use_count() > 1) s.props = std::make_shared<PropList>(*s.props);
  return *s.props;
}

void startProp(Prop& p, void* object) {
  if (p.started) return;
  p.started = true;
  p.start = p.spec.from ? *p.spec.from : p.spec.access.get(object);
}

const Prop* findAlpha(const PropList& props) {
  for (const auto& p : props)
    if (p.spec.name == "alpha") return &p;
  return nullptr;
}

// The start of a display object's fade to a visible alpha shows it.
void showIfFadingIn(const TweenState& s, const Prop* alpha, void* object) {
  if (s.autoVisible && s.target.setVisible && alpha && alpha->spec.end > 0) s.target.setVisible(object, true);
}

// A display object that ends at alpha 0 is hidden.
void hideIfFadedOut(const TweenState& s, const Accessor& alpha, void* object) {
  if (s.autoVisible && s.target.setVisible && alpha.get(object) <= 0) s.target.setVisible(object, false);
}

// Where a property ends: the end value, or the start value when the last run goes backwards.
double finalValue(const TweenState& s, const Prop& p) {
  if (s.repeatsLeft < 0) return p.spec.end;  // endless: its end is the end values
  bool backwards = s.reversed;
  if (s.reflect && s.repeatsLeft > 0 && s.repeatsLeft % 2 == 1) backwards = !backwards;
  return backwards ? p.start : p.spec.end;
}

// Ends the tween; its callbacks are released (they may hold the handle) and onComplete is returned.
std::function<void()> finish(TweenState& s) {
  s.finished = true;
  auto fn = std::move(s.onComplete);
  s.onComplete = nullptr;
  s.onUpdate = nullptr;
  ++s.onUpdateSets;
  if (s.props.use_count() > 1) {
    s.props = std::make_shared<PropList>();
  } else {
    s.props->clear();
  }
  return fn;
}

void step(TweenState& s, double now) {
  std::shared_ptr<void> object;
  if (s.hasTarget) {
    object = s.target.object.lock();
    if (!object) {
      finish(s);  // the target is gone: nothing to call
      return;
    }
  }
  if (!s.started) {
    if (now + kTimeSlack < s.startTime) return;  // still in its delay
    s.started = true;
    for (auto& p : mutableProps(s)) startProp(p, object.get());
    const auto props = s.props;
    showIfFadingIn(s, findAlpha(*props), object.get());
  }

  bool done = false;
  double k = 1;
  if (!(s.durationMs > 0)) {
    done = true;
  } else {
    double elapsed = now - s.startTime;
    if (elapsed + kTimeSlack >= s.durationMs) {
      const double runs = std::floor((elapsed + kTimeSlack) / s.durationMs);
      if (s.repeatsLeft >= 0 && runs > s.repeatsLeft) {
        if (s.reflect && s.repeatsLeft % 2 == 1) s.reversed = !s.reversed;
        s.repeatsLeft = 0;
        done = true;
      } else {
        if (s.repeatsLeft > 0) s.repeatsLeft -= static_cast<int>(runs);
        if (s.reflect && std::fmod(runs, 2.0) == 1.0) s.reversed = !s.reversed;
        s.startTime += runs * s.durationMs;
        elapsed = now - s.startTime;
      }
    }
    if (!done) k = std::clamp(elapsed / s.durationMs, 0.0, 1.0);
  }

  const double position = s.reversed ? 1 - k : k;
  const double eased = done ? 0 : (s.easing ? s.easing(position) : position);
  {
    // Setters may run code that stops this tween: the list walked stays as it is (see props).
    const auto props = s.props;
    for (const auto& p : *props) {
      const double value = done ? (s.reversed ? p.start : p.spec.end) : p.start + (p.spec.end - p.start) * eased;
      p.spec.access.set(object.get(), snapped(s, value));
    }
  }
  if (s.onUpdate) {
    // Held here while it runs; put back unless it replaced or cleared itself meanwhile.
    auto fn = std::move(s.onUpdate);
    s.onUpdate = nullptr;
    const std::uint64_t sets = s.onUpdateSets;
    fn();
    if (s.onUpdateSets == sets) s.onUpdate = std::move(fn);
  }
  if (!done || s.finished) return;
  {
    const auto props = s.props;
    if (const Prop* alpha = findAlpha(*props)) hideIfFadedOut(s, alpha->spec.access, object.get());
  }
  if (auto fn = finish(s)) fn();
}

// Ends the named properties of a tween (all when none are named); a tween left with none ends.
void stopState(TweenState& s, const std::vector<std::string>& names, bool complete, bool sendEvent) {
  if (s.finished) return;
  auto named = [&names](const Prop& p) {
    return names.empty() || std::find(names.begin(), names.end(), p.spec.name) != names.end();
  };
  if (!names.empty() && std::none_of(s.props->begin(), s.props->end(), named)) return;

  std::shared_ptr<void> object = s.target.object.lock();
  const bool alive = !s.hasTarget || object;
  std::optional<Accessor> alpha;
  if (complete && alive) {
    for (auto& p : mutableProps(s)) {
      if (!named(p)) continue;
      if (!s.started) {
        // A tween stopped in its delay still starts as it would have: start values, then visibility.
        startProp(p, object.get());
        if (p.spec.name == "alpha") showIfFadingIn(s, &p, object.get());
      }
      p.spec.access.set(object.get(), snapped(s, finalValue(s, p)));
      if (p.spec.name == "alpha") alpha = p.spec.access;
    }
  }
  std::erase_if(mutableProps(s), named);
  if (alpha) hideIfFadedOut(s, *alpha, object.get());
  if (!names.empty() && !(s.props->empty() && s.hadProps)) return;
  auto fn = finish(s);
  if (complete && sendEvent && alive && fn) fn();
}

std::vector<std::shared_ptr<TweenState>> tweensOf(const Target& target) {
  std::vector<std::shared_ptr<TweenState>> out;
  for (const auto& s : manager().active)
    if (!s->finished && s->hasTarget && sameTarget(s->target, target)) out.push_back(s);
  return out;
}

std::vector<std::string> namesOf(const std::vector<PropertySpec>& properties) {
  std::vector<std::string> names;
  for (const auto& p : properties) names.push_back(p.name);
  return names;
}

}  // namespace

bool displayAccessor(std::string_view name, DisplayGetter& get, DisplaySetter& set) {
  using display::DisplayObject;
  struct Entry {
    std::string_view name;
    DisplayGetter get;
    DisplaySetter set;
  };
  static const Entry entries[] = {
      {"x", [](const DisplayObject& o) { return o.get_x(); }, [](DisplayObject& o, double v) { o.set_x(v); }},
      {"y", [](const DisplayObject& o) { return o.get_y(); }, [](DisplayObject& o, double v) { o.set_y(v); }},
      {"scaleX", [](const DisplayObject& o) { return o.get_scaleX(); },
       [](DisplayObject& o, double v) { o.set_scaleX(v); }},
      {"scaleY", [](const DisplayObject& o) { return o.get_scaleY(); },
       [](DisplayObject& o, double v) { o.set_scaleY(v); }},
      {"rotation", [](const DisplayObject& o) { return o.get_rotation(); },
       [](DisplayObject& o, double v) { o.set_rotation(v); }},
      {"alpha", [](const DisplayObject& o) { return o.get_alpha(); },
       [](DisplayObject& o, double v) { o.set_alpha(v); }},
      {"width", [](const DisplayObject& o) { return o.get_width(); },
       [](DisplayObject& o, double v) { o.set_width(v); }},
      {"height", [](const DisplayObject& o) { return o.get_height(); },
       [](DisplayObject& o, double v) { o.set_height(v); }},
  };
  for (const auto& e : entries) {
    if (e.name == name) {
      get = e.get;
      set = e.set;
      return true;
    }
  }
  return false;
}

void setDisplayVisible(display::DisplayObject& object, bool visible) { object.set_visible(visible); }

void traceUnknownProperty(const std::string& name) {
  TRACE("ERROR: no numeric property " + name + " to tween");
}

std::shared_ptr<TweenState> start(Target target, double seconds, std::vector<PropertySpec> properties) {
  auto& m = manager();
  auto s = std::make_shared<TweenState>();
  s->hasTarget = target.address != nullptr;
  s->target = std::move(target);
  s->createdAt = m.now();
  s->startTime = s->createdAt;
  s->durationMs = seconds > 0 ? seconds * 1000 : 0;  // NaN and negative lengths end at the next frame

  // A repeated name: the last value counts.
  for (auto& spec : properties) {
    std::erase_if(*s->props, [&spec](const Prop& p) { return p.spec.name == spec.name; });
    s->props->push_back(Prop{std::move(spec)});
  }
  s->hadProps = !s->props->empty();

  if (s->hasTarget && s->hadProps) {
    std::vector<std::string> names;
    for (const auto& p : *s->props) names.push_back(p.spec.name);
    for (const auto& old : tweensOf(s->target)) stopState(*old, names, false, false);
  }
  m.active.push_back(s);
  m.prune();
  return s;
}

void stop(const Target& target, const std::vector<std::string>& names, bool complete, bool sendEvent) {
  for (const auto& s : tweensOf(target)) stopState(*s, names, complete, sendEvent);
  manager().prune();
}

void apply(const Target& target, const std::vector<PropertySpec>& properties) {
  stop(target, namesOf(properties), false, false);
  auto object = target.object.lock();
  if (!object) return;
  for (const auto& p : properties) p.access.set(object.get(), p.end);
}

bool isTweening(const Target& target, std::string_view name) {
  for (const auto& s : tweensOf(target)) {
    if (name.empty()) return true;
    for (const auto& p : *s->props)
      if (p.spec.name == name) return true;
  }
  return false;
}

}  // namespace detail

using detail::manager;

TweenHandle& TweenHandle::ease(Easing easing) {
  if (state_) state_->easing = std::move(easing);
  return *this;
}

TweenHandle& TweenHandle::delay(double seconds) {
  if (state_ && !state_->started) state_->startTime = state_->createdAt + (seconds > 0 ? seconds * 1000 : 0);
  return *this;
}

TweenHandle& TweenHandle::repeat(int times) {
  if (state_) state_->repeatsLeft = times < 0 ? -1 : times;
  return *this;
}

TweenHandle& TweenHandle::reflect(bool on) {
  if (state_) state_->reflect = on;
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  if (state_ && !state_->finished) state_->onComplete = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::onUpdate(std::function<void()> fn) {
  if (state_ && !state_->finished) {
    state_->onUpdate = std::move(fn);
    ++state_->onUpdateSets;
  }
  return *this;
}

TweenHandle& TweenHandle::autoVisible(bool on) {
  if (state_) state_->autoVisible = on;
  return *this;
}

TweenHandle& TweenHandle::snapping(bool on) {
  if (state_) state_->snapping = on;
  return *this;
}

void TweenHandle::stop(bool complete, bool sendEvent) {
  if (!state_) return;
  detail::stopState(*state_, {}, complete, sendEvent);
  manager().prune();
}

bool TweenHandle::isActive() const { return state_ && !state_->finished; }

TweenHandle Tween::timer(double seconds) { return TweenHandle(detail::start(detail::Target{}, seconds, {})); }

TweenHandle Tween::delayedCall(double seconds, std::function<void()> fn) {
  return timer(seconds).onComplete(std::move(fn));
}

void Tween::reset() {
  auto& m = manager();
  auto all = std::move(m.active);
  m.active.clear();
  ++m.resets;
  for (const auto& s : all) detail::finish(*s);
}

void Tween::update() { update(system::Clock::now()); }

void Tween::update(double nowMs) {
  auto& m = manager();
  if (m.updating) return;  // a callback that asks for a frame inside a frame
  struct Guard {
    detail::Manager& m;
    ~Guard() {
      m.updating = false;
      m.prune();
    }
  };
  m.updating = true;
  m.frameTime = nowMs;
  Guard guard{m};
  // Tweens made during the frame wait for the next one. Finished ones stay in the list until the
  // frame ends (see prune), so an index walk over the first `count` sees each tween once; a reset
  // meanwhile ends the walk.
  const std::size_t count = m.active.size();
  const std::uint64_t resets = m.resets;
  for (std::size_t i = 0; i < count && m.resets == resets && i < m.active.size(); ++i) {
    const std::shared_ptr<detail::TweenState> s = m.active[i];  // held: a callback may end it
    if (!s->finished) detail::step(*s, nowMs);
  }
}

std::size_t Tween::activeCount() {
  const auto& active = manager().active;
  return static_cast<std::size_t>(std::count_if(active.begin(), active.end(), [](const auto& s) { return !s->finished; }));
}

}  // namespace platform::tween
