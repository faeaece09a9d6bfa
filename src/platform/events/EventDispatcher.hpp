#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.hpp"
#include "platform/events/EventType.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::events {

// Dispatches events to listeners in three phases. Objects in a hierarchy (display objects) report
// their parent through eventParent(): capture runs from the root down to the parent, then the
// target, then, for bubbling events, back up to the root.
//
// Listeners run by priority (higher first), then in the order they were added. A listener removed
// during a dispatch is not called afterwards, not even by that dispatch; one added during a dispatch
// is first called by the next dispatch. A steady-state dispatch allocates nothing.
class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
 public:
  EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  virtual ~EventDispatcher();

  // Adding a listener that is already there (same type, listener and phase) keeps the first one.
  // Our listeners never keep their owner alive, so useWeakReference changes nothing. A member
  // listener of an owner that is not shared (yet) is refused here unless the owner is this object:
  // use subscribe() for it.
  virtual void addEventListener(const EventType& type, const Listener& listener, bool useCapture = false,
                                int priority = 0, bool useWeakReference = false);
  virtual void removeEventListener(const EventType& type, const Listener& listener, bool useCapture = false);
  // Adds the listener for as long as the returned handle lives. This object must be shared.
  [[nodiscard]] Subscription subscribe(const EventType& type, const Listener& listener, bool useCapture = false,
                                       int priority = 0);
  bool hasEventListener(const EventType& type) const;
  // True when this object or an ancestor has a listener for the type.
  bool willTrigger(const EventType& type) const;
  void removeAllEventListeners();

  // Dispatches the event with this object as its target. An event that has a target already (being
  // re-dispatched) is cloned first. Returns false when a listener called preventDefault.
  bool dispatchEvent(const std::shared_ptr<Event>& event);

  // The next object up for capture and bubbling; none by default.
  virtual std::shared_ptr<EventDispatcher> eventParent() const { return nullptr; }

 protected:
  // Dispatches an event object that the caller sends again and again (one per broadcast): its
  // target and propagation state are reset first, and it holds no target afterwards.
  bool dispatchReused(Event& event);

 private:
  struct Entry {
    Listener listener;
    int priority;
    bool useCapture;
    std::uint64_t order;
    bool removed = false;
  };
  // Finds a live entry by listener and phase without a scan, for types with many listeners (one per
  // entity on a shared dispatcher): open addressing with linear probing, so adding one allocates nothing
  // but the occasional growth.
  class EntryIndex {
   public:
    Entry* find(const Listener& listener, bool useCapture) const;
    void insert(Entry& entry);
    void erase(const Entry& entry);

   private:
    struct Slot {
      std::size_t hash = 0;
      Entry* entry = nullptr;  // null: empty
    };
    static std::size_t hashOf(const Listener& listener, bool useCapture);
    std::size_t home(std::size_t hash) const { return hash >> shift_; }
    void grow();
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
  };
  // Entries stay where they are while a dispatch runs on this object: removals only mark them and
  // additions go to the end, so a dispatch walks the list by index. tidy() catches up afterwards.
  // Outside a dispatch the list is sorted (priority descending, then order); marked entries are
  // swept once they are as many as the live ones, so removing every listener one by one stays linear.
  struct TypeListeners {
    EventType type;
    std::vector<std::unique_ptr<Entry>> entries;
    std::size_t live = 0;              // entries not marked removed
    std::unique_ptr<EntryIndex> index;  // built once the list outgrows a scan
  };

  bool dispatchNow(Event& event);
  // Calls this object's listeners of one phase; the event is at this object.
  void invokeListeners(Event& event, bool capturePhase);
  TypeListeners* find(const EventType& type);
  const TypeListeners* find(const EventType& type) const;
  static Entry* findEntry(TypeListeners& list, const Listener& listener, bool useCapture);
  static void indexEntry(TypeListeners& list, Entry& entry);
  static void sweep(TypeListeners& list);
  void tidy();

  std::vector<TypeListeners> listeners_;  // a few types per object: a scan beats a map
  std::uint64_t nextOrder_ = 0;
  int dispatching_ = 0;  // nested invokeListeners calls running on this object
  bool untidy_ = false;
};

using EventDispatcherPtr = std::shared_ptr<EventDispatcher>;

}  // namespace platform::events
