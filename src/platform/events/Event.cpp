#include "platform/events/Event.hpp"

#include <atomic>

#include "platform/events/EventDispatcher.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"

namespace platform::events {

Event::Event(std::string type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

std::shared_ptr<Event> Event::clone() const {
  return std::make_shared<Event>(type_, bubbles_, cancelable_);
}

namespace {
std::atomic<std::uint64_t> nextListenerId{1};
}

Listener::Listener(Fn fn) : fn_(std::move(fn)), id_(nextListenerId++) {}

bool Listener::operator==(const Listener& other) const {
  if (id_ != 0 || other.id_ != 0) return id_ == other.id_;
  return owner_ == other.owner_ && method_ == other.method_;
}

void Listener::operator()(Event& e) const {
  if (!fn_ || !alive()) return;
  if (weak_) {
    // Hold the owner for the duration of the call: a listener may drop the last other reference.
    auto keep = weakOwner_.lock();
    if (!keep) return;
    fn_(e);
    return;
  }
  fn_(e);
}

void Listener::reportWrongEventClass(const Event& e) {
  TRACE("ERROR - listener for \"" + e.get_type() + "\" expects another event class");
}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addEventListener(const std::string& type, const Listener& listener, bool useCapture,
                                       int priority, bool /*useWeakReference*/) {
  if (!listener) return;
  auto& list = listeners_[type];
  for (const auto& e : list)
    if (!e->removed && e->useCapture == useCapture && e->listener == listener) return;
  auto entry = std::make_shared<Entry>(Entry{listener, priority, useCapture, nextOrder_++});
  // Keep the list sorted: priority descending, then insertion order.
  auto pos = list.begin();
  while (pos != list.end() && (*pos)->priority >= priority) ++pos;
  list.insert(pos, std::move(entry));
}

void EventDispatcher::removeEventListener(const std::string& type, const Listener& listener, bool useCapture) {
  auto it = listeners_.find(type);
  if (it == listeners_.end()) return;
  auto& list = it->second;
  for (auto e = list.begin(); e != list.end(); ++e) {
    if ((*e)->useCapture == useCapture && (*e)->listener == listener) {
      (*e)->removed = true;  // a dispatch holding a snapshot skips it
      list.erase(e);
      break;
    }
  }
  if (list.empty()) listeners_.erase(it);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  auto it = listeners_.find(type);
  return it != listeners_.end() && !it->second.empty();
}

bool EventDispatcher::willTrigger(const std::string& type) const {
  if (hasEventListener(type)) return true;
  for (auto p = eventParent(); p; p = p->eventParent())
    if (p->hasEventListener(type)) return true;
  return false;
}

void EventDispatcher::removeAllEventListeners() {
  for (auto& [type, list] : listeners_)
    for (auto& e : list) e->removed = true;
  listeners_.clear();
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
  auto it = listeners_.find(event.get_type());
  if (it == listeners_.end()) return;
  // A snapshot: listeners added now wait for the next dispatch, removed ones are marked.
  EntryList snapshot = it->second;
  for (const auto& entry : snapshot) {
    if (entry->removed || entry->useCapture != capturePhase) continue;
    if (!entry->listener.alive()) {
      removeEventListener(event.get_type(), entry->listener, entry->useCapture);
      continue;
    }
    entry->listener(event);
    if (event.isImmediatePropagationStopped()) return;
  }
}

bool EventDispatcher::dispatchEvent(const std::shared_ptr<Event>& incoming) {
  if (!incoming) return true;
  std::shared_ptr<Event> event = incoming->target_ ? incoming->clone() : incoming;
  // Keep this object alive while its listeners run, when it is shared.
  std::shared_ptr<EventDispatcher> self = weak_from_this().lock();
  event->target_ = self;

  std::vector<std::shared_ptr<EventDispatcher>> ancestors;  // parent first
  for (auto p = eventParent(); p; p = p->eventParent()) ancestors.push_back(p);

  event->phase_ = EventPhase::CapturingPhase;
  for (auto a = ancestors.rbegin(); a != ancestors.rend() && !event->isPropagationStopped(); ++a) {
    event->currentTarget_ = *a;
    (*a)->invokeListeners(*event, true);
  }
  if (!event->isPropagationStopped()) {
    event->phase_ = EventPhase::AtTarget;
    event->currentTarget_ = self;
    invokeListeners(*event, false);
  }
  if (event->get_bubbles()) {
    event->phase_ = EventPhase::BubblingPhase;
    for (auto& a : ancestors) {
      if (event->isPropagationStopped()) break;
      event->currentTarget_ = a;
      a->invokeListeners(*event, false);
    }
  }
  event->phase_ = EventPhase::None;
  event->currentTarget_.reset();
  return !event->isDefaultPrevented();
}

}  // namespace platform::events
