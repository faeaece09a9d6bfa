#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"

namespace platform::events {

// Dispatches events to listeners in three phases. Objects in a hierarchy (display objects) report
// their parent through eventParent(): capture runs from the root down to the parent, then the
// target, then, for bubbling events, back up to the root.
//
// Listeners run by priority (higher first), then in the order they were added. A listener removed
// during a dispatch is not called afterwards, not even by that dispatch; one added during a dispatch
// is first called by the next dispatch.
class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
 public:
  EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  virtual ~EventDispatcher();

  // Adding a listener that is already there (same type, listener and phase) keeps the first one.
  // Our listeners never keep their owner alive, so useWeakReference changes nothing.
  virtual void addEventListener(const std::string& type, const Listener& listener, bool useCapture = false,
                                int priority = 0, bool useWeakReference = false);
  virtual void removeEventListener(const std::string& type, const Listener& listener, bool useCapture = false);
  bool hasEventListener(const std::string& type) const;
  // True when this object or an ancestor has a listener for the type.
  bool willTrigger(const std::string& type) const;
  void removeAllEventListeners();

  // Dispatches the event with this object as its target. An event that has a target already (being
  // re-dispatched) is cloned first. Returns false when a listener called preventDefault.
  bool dispatchEvent(const std::shared_ptr<Event>& event);

  // The next object up for capture and bubbling; none by default.
  virtual std::shared_ptr<EventDispatcher> eventParent() const { return nullptr; }

 private:
  struct Entry {
    Listener listener;
    int priority;
    bool useCapture;
    std::uint64_t order;
    bool removed = false;
  };
  using EntryList = std::vector<std::shared_ptr<Entry>>;

  // Calls this object's listeners of one phase; the event is at this object.
  void invokeListeners(Event& event, bool capturePhase);

  std::map<std::string, EntryList, std::less<>> listeners_;
  std::uint64_t nextOrder_ = 0;
};

using EventDispatcherPtr = std::shared_ptr<EventDispatcher>;

}  // namespace platform::events
