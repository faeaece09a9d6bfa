#include "platform/events/Event.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <mutex>

#include "platform/events/EventDispatcher.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"

namespace platform::events {

Event::Event(EventType type, bool bubbles, bool cancelable)
    : type_(type), bubbles_(bubbles), cancelable_(cancelable) {}

void Event::rearm() {
  phase_ = EventPhase::None;
  target_.reset();
  currentTarget_.reset();
  stopped_ = stoppedImmediate_ = defaultPrevented_ = false;
}

std::shared_ptr<Event> Event::clone() const {
  return std::make_shared<Event>(type_, bubbles_, cancelable_);
}

namespace {
std::atomic<std::uint64_t> nextListenerId{1};

using Chain = std::vector<std::shared_ptr<EventDispatcher>>;
// Ancestor chains of the dispatches running on one thread, one per nesting level, kept for reuse.
// A deque, so that a nested dispatch adding a level leaves the outer levels where they are.
using ChainPool = std::deque<Chain>;

// Every pool ever made, and those no thread holds. Never destroyed: an object destroyed at exit, after this
// thread's own thread-local objects, may still dispatch.
struct Pools {
  std::mutex mutex;
  std::deque<ChainPool> all;
  std::vector<ChainPool*> idle;
};
Pools& pools() {
  static Pools& p = *new Pools();
  return p;
}

// This thread's pool: plain data, so it is there as long as the thread is.
struct PoolSlot {
  ChainPool* pool = nullptr;
  bool returned = false;  // the thread's exit gave the pool back: what it dispatches later keeps the next one
};
thread_local PoolSlot poolSlot;

// Gives the pool back when its thread ends, for the next thread to use.
struct PoolReturn {
  ~PoolReturn() {
    Pools& p = pools();
    std::lock_guard lock(p.mutex);
    if (poolSlot.pool) p.idle.push_back(poolSlot.pool);
    poolSlot = {nullptr, true};
  }
};

ChainPool& chainPool() {
  if (poolSlot.pool) return *poolSlot.pool;
  {
    Pools& p = pools();
    std::lock_guard lock(p.mutex);
    if (p.idle.empty()) {
      poolSlot.pool = &p.all.emplace_back();
    } else {
      poolSlot.pool = p.idle.back();
      p.idle.pop_back();
    }
  }
  if (!poolSlot.returned) {
    thread_local PoolReturn giveBack;
    (void)giveBack;
  }
  return *poolSlot.pool;
}
thread_local std::size_t chainDepth = 0;

struct ChainLease {
  std::vector<std::shared_ptr<EventDispatcher>>& chain;
  ChainLease() : chain(chainDepth < chainPool().size() ? chainPool()[chainDepth] : chainPool().emplace_back()) {
    ++chainDepth;
  }
  ~ChainLease() {
    chain.clear();  // drops the ancestors, keeps the capacity
    --chainDepth;
  }
};

struct Counting {
  int& n;
  explicit Counting(int& count) : n(count) { ++n; }
  ~Counting() { --n; }
};

}  // namespace

Listener::Listener(Fn fn) : fn_(std::move(fn)), id_(nextListenerId++) {}

bool Listener::operator==(const Listener& other) const {
  if (id_ != 0 || other.id_ != 0) return id_ == other.id_;
  return owner_ == other.owner_ && method_ == other.method_;
}

std::size_t Listener::hash() const {
  if (id_ != 0) return std::hash<std::uint64_t>{}(id_);
  const std::string_view bytes(reinterpret_cast<const char*>(method_.data()), method_.size());
  return std::hash<const void*>{}(owner_) * 31 + std::hash<std::string_view>{}(bytes);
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

EventDispatcher::TypeListeners* EventDispatcher::find(const EventType& type) {
  for (auto& t : listeners_)
    if (t.type == type) return &t;
  return nullptr;
}

const EventDispatcher::TypeListeners* EventDispatcher::find(const EventType& type) const {
  return const_cast<EventDispatcher*>(this)->find(type);
}

namespace {
// Below this many listeners of one type a scan is cheaper than keeping an index.
constexpr std::size_t kIndexFrom = 16;
}  // namespace

std::size_t EventDispatcher::EntryIndex::hashOf(const Listener& listener, bool useCapture) {
  // Fibonacci hashing: owners are aligned pointers, so the high bits of the product pick the slot.
  return (listener.hash() * 2 + (useCapture ? 1 : 0)) * 0x9E3779B97F4A7C15ull;
}

EventDispatcher::Entry* EventDispatcher::EntryIndex::find(const Listener& listener, bool useCapture) const {
  if (slots_.empty()) return nullptr;
  const std::size_t hash = hashOf(listener, useCapture);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.entry) return nullptr;
    if (slot.hash == hash && slot.entry->useCapture == useCapture && slot.entry->listener == listener)
      return slot.entry;
  }
}

void EventDispatcher::EntryIndex::insert(Entry& entry) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::size_t hash = hashOf(entry.listener, entry.useCapture);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(hash);
  while (slots_[i].entry) i = (i + 1) & mask;
  slots_[i] = Slot{hash, &entry};
  ++count_;
}

void EventDispatcher::EntryIndex::erase(const Entry& entry) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(hashOf(entry.listener, entry.useCapture));
  while (slots_[i].entry != &entry) {
    if (!slots_[i].entry) return;
    i = (i + 1) & mask;
  }
  // Backward shift: later slots of the run move up unless that would put them before their home.
  for (std::size_t j = (i + 1) & mask; slots_[j].entry; j = (j + 1) & mask) {
    const std::size_t k = home(slots_[j].hash);
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --count_;
}

void EventDispatcher::EntryIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  const std::size_t size = old.empty() ? 64 : old.size() * 2;
  slots_.assign(size, Slot{});
  shift_ = 64 - std::countr_zero(size);
  count_ = 0;
  for (const Slot& slot : old)
    if (slot.entry) insert(*slot.entry);
}

EventDispatcher::Entry* EventDispatcher::findEntry(TypeListeners& list, const Listener& listener, bool useCapture) {
  if (list.index) return list.index->find(listener, useCapture);
  for (const auto& e : list.entries)
    if (!e->removed && e->useCapture == useCapture && e->listener == listener) return e.get();
  return nullptr;
}

void EventDispatcher::indexEntry(TypeListeners& list, Entry& entry) {
  if (list.index) {
    list.index->insert(entry);
  } else if (list.live > kIndexFrom) {
    list.index = std::make_unique<EntryIndex>();
    for (const auto& e : list.entries)
      if (!e->removed) list.index->insert(*e);
  }
}

void EventDispatcher::sweep(TypeListeners& list) {
  std::erase_if(list.entries, [](const auto& e) { return e->removed; });
}

void EventDispatcher::addEventListener(const EventType& type, const Listener& listener, bool useCapture,
                                       int priority, bool /*useWeakReference*/) {
  if (!listener) return;
  if (!listener.guardedFor(this)) {
    TRACE("ERROR - a listener for \"" + type.name() +
          "\" belongs to an object that is not shared yet; add it through subscribe() and keep the handle");
    return;
  }
  TypeListeners* list = find(type);
  if (!list) list = &listeners_.emplace_back(TypeListeners{type, {}, 0, nullptr});
  if (findEntry(*list, listener, useCapture)) return;
  auto& entries = list->entries;
  auto owned = std::make_unique<Entry>(Entry{listener, priority, useCapture, nextOrder_++});
  Entry& entry = *owned;
  if (dispatching_ > 0) {
    // A running dispatch walks the list by index: append now, sort once it is done.
    entries.push_back(std::move(owned));
    untidy_ = true;
  } else {
    // Sorted: priority descending, then insertion order; the usual case appends.
    const auto pos = std::partition_point(entries.begin(), entries.end(),
                                          [&](const auto& e) { return e->priority >= priority; });
    entries.insert(pos, std::move(owned));
  }
  ++list->live;
  indexEntry(*list, entry);
}

void EventDispatcher::removeEventListener(const EventType& type, const Listener& listener, bool useCapture) {
  TypeListeners* list = find(type);
  if (!list) return;
  Entry* entry = findEntry(*list, listener, useCapture);
  if (!entry) return;
  entry->removed = true;  // a running dispatch skips it
  if (list->index) list->index->erase(*entry);
  --list->live;
  if (dispatching_ > 0) {
    untidy_ = true;
  } else if (list->live == 0) {
    listeners_.erase(listeners_.begin() + (list - listeners_.data()));
  } else if (list->entries.size() >= 2 * list->live) {
    sweep(*list);
  }
}

Subscription EventDispatcher::subscribe(const EventType& type, const Listener& listener, bool useCapture,
                                        int priority) {
  auto self = weak_from_this();
  if (self.expired()) {
    TRACE("ERROR - subscribing to a dispatcher that is not shared: keep dispatchers in std::shared_ptr");
    return {};
  }
  if (!listener) return {};
  Listener held = listener;
  held.held_ = true;
  addEventListener(type, held, useCapture, priority);
  return Subscription(std::move(self), type, std::move(held), useCapture);
}

bool EventDispatcher::hasEventListener(const EventType& type) const {
  const TypeListeners* list = find(type);
  return list && list->live > 0;
}

bool EventDispatcher::willTrigger(const EventType& type) const {
  if (hasEventListener(type)) return true;
  for (auto p = eventParent(); p; p = p->eventParent())
    if (p->hasEventListener(type)) return true;
  return false;
}

void EventDispatcher::removeAllEventListeners() {
  for (auto& t : listeners_) {
    for (auto& e : t.entries) e->removed = true;
    t.live = 0;
    t.index.reset();
  }
  if (dispatching_ > 0)
    untidy_ = true;
  else
    listeners_.clear();
}

void EventDispatcher::tidy() {
  untidy_ = false;
  for (auto& t : listeners_) {
    sweep(t);
    // Entries appended during the dispatch take their place by priority (orders are unique); most
    // appends are in place already, and a long list is not sorted again for them.
    const auto before = [](const auto& a, const auto& b) {
      return a->priority != b->priority ? a->priority > b->priority : a->order < b->order;
    };
    if (!std::is_sorted(t.entries.begin(), t.entries.end(), before))
      std::sort(t.entries.begin(), t.entries.end(), before);
  }
  std::erase_if(listeners_, [](const TypeListeners& t) { return t.live == 0; });
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
  TypeListeners* list = find(event.type());
  if (!list) return;
  const std::size_t index = static_cast<std::size_t>(list - listeners_.data());
  const std::uint64_t addedBefore = nextOrder_;  // later ones wait for the next dispatch
  {
    Counting running(dispatching_);
    // By index: listeners may add entries (appended) or types (the outer vector may move) meanwhile.
    for (std::size_t i = 0; i < listeners_[index].entries.size(); ++i) {
      Entry& entry = *listeners_[index].entries[i];
      if (entry.removed || entry.order >= addedBefore || entry.useCapture != capturePhase) continue;
      if (!entry.listener.alive()) {
        removeEventListener(event.type(), entry.listener, entry.useCapture);
        continue;
      }
      entry.listener(event);
      if (event.isImmediatePropagationStopped()) break;
    }
  }
  if (dispatching_ == 0 && untidy_) tidy();
}

bool EventDispatcher::dispatchEvent(const std::shared_ptr<Event>& incoming) {
  if (!incoming) return true;
  if (incoming->target_) {
    const std::shared_ptr<Event> copy = incoming->clone();
    return dispatchNow(*copy);
  }
  return dispatchNow(*incoming);
}

bool EventDispatcher::dispatchReused(Event& event) {
  event.rearm();
  const bool result = dispatchNow(event);
  event.target_.reset();
  return result;
}

bool EventDispatcher::dispatchNow(Event& event) {
  // Keep this object alive while its listeners run, when it is shared.
  std::shared_ptr<EventDispatcher> self = weak_from_this().lock();
  event.target_ = self;
  // Most events meet no listener on their way (a display object added, a frame reaching each sprite): they end
  // here, as they would after walking the empty way.
  if (!willTrigger(event.type())) {
    event.phase_ = EventPhase::None;
    event.currentTarget_.reset();
    return !event.isDefaultPrevented();
  }

  ChainLease lease;
  auto& ancestors = lease.chain;  // parent first
  for (auto p = eventParent(); p; p = p->eventParent()) ancestors.push_back(p);

  event.phase_ = EventPhase::CapturingPhase;
  for (auto a = ancestors.rbegin(); a != ancestors.rend() && !event.isPropagationStopped(); ++a) {
    event.currentTarget_ = *a;
    (*a)->invokeListeners(event, true);
  }
  if (!event.isPropagationStopped()) {
    event.phase_ = EventPhase::AtTarget;
    event.currentTarget_ = self;
    invokeListeners(event, false);
  }
  if (event.get_bubbles()) {
    event.phase_ = EventPhase::BubblingPhase;
    for (auto& a : ancestors) {
      if (event.isPropagationStopped()) break;
      event.currentTarget_ = a;
      a->invokeListeners(event, false);
    }
  }
  event.phase_ = EventPhase::None;
  event.currentTarget_.reset();
  return !event.isDefaultPrevented();
}

}  // namespace platform::events
