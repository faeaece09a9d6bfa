/*
 * Builds the listeners that carry game handlers and keeps each space's list of them in calling
 * order. Constructors check the event and handler, so a listener that exists can be called; it
 * takes effect once ListenerList::add puts it in a space. The list and the listener's space_
 * pointer are changed together, and every change to the list raises version_ and has the world
 * refresh its listeners. Changing a precedence goes through the same remove and add.
 */
#include "platform/physics/Listener.hpp"

#include <algorithm>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

const char* eventName(CbEvent e) {
  switch (e) {
    case CbEvent::BEGIN: return "BEGIN";
    case CbEvent::ONGOING: return "ONGOING";
    case CbEvent::END: return "END";
    case CbEvent::SLEEP: return "SLEEP";
    case CbEvent::WAKE: return "WAKE";
    case CbEvent::PRE: return "PRE";
  }
  // Reached only by a value outside the enumerators, since every one of them returns above.
  return "?";
}

const char* typeName(InteractionType t) {
  switch (t) {
    case InteractionType::COLLISION: return "COLLISION";
    case InteractionType::SENSOR: return "SENSOR";
    case InteractionType::FLUID: return "FLUID";
    case InteractionType::ANY: return "ANY";
  }
  return "?";
}

}  // namespace

Listener::Listener(ListenerType type, CbEvent event, int precedence)
    : type_(type), event_(event), precedence_(precedence), id_(detail::nextId()) {}

int Listener::set_precedence(int value) {
  if (value != precedence_) {
    precedence_ = value;
    if (space_) {
      // Keep the space's list in precedence order.
      auto self = shared_from_this();
      // The list may hold the last reference to this listener, so self keeps it alive between the
      // two calls. The space is held in a local because remove sets space_ to null. That reset is
      // also needed by add, which returns early for a listener that still points at its space. The
      // new precedence must already be stored, as add reads it to find the place; among equals the
      // listener now comes last.
      Space* space = space_;
      space->get_listeners().remove(self);
      space->get_listeners().add(self);
    }
  }
  return precedence_;
}

// Null when the listener is in no list, and also when the space is no longer held by any
// shared_ptr.
std::shared_ptr<Space> Listener::get_space() const { return space_ ? space_->weak_from_this().lock() : nullptr; }

std::string Listener::toString() const { return std::string("Listener#") + std::to_string(id_) + " " + eventName(event_); }

InteractionListener::InteractionListener(CbEvent event, InteractionType interactionType, OptionType options1,
                                         OptionType options2, Handler handler, int precedence)
    : Listener(ListenerType::INTERACTION, event, precedence),
      interactionType_(interactionType),
      options1_(std::move(options1)),
      options2_(std::move(options2)),
      handler_(std::move(handler)) {
  // The base class takes any CbEvent, so each derived constructor narrows it to the events its
  // kind stands for.
  if (event != CbEvent::BEGIN && event != CbEvent::ONGOING && event != CbEvent::END)
    throw PhysicsError("Error: InteractionListener event must be BEGIN, ONGOING or END");
  if (!handler_) throw PhysicsError("Error: InteractionListener::handler cannot be null");
}

std::string InteractionListener::toString() const {
  return "InteractionListener#" + std::to_string(get_id()) + " " + eventName(get_event()) + " " +
         typeName(interactionType_) + " " + options1_.toString() + " " + options2_.toString();
}

PreListener::PreListener(InteractionType interactionType, OptionType options1, OptionType options2, Handler handler,
                         int precedence, bool pure)
    : Listener(ListenerType::PRE, CbEvent::PRE, precedence),
      interactionType_(interactionType),
      options1_(std::move(options1)),
      options2_(std::move(options2)),
      handler_(std::move(handler)),
      pure_(pure) {
  // No event check is needed here: the constructor takes no event and always passes PRE to the
  // base.
  if (!handler_) throw PhysicsError("Error: PreListener::handler cannot be null");
}

std::string PreListener::toString() const {
  return "PreListener#" + std::to_string(get_id()) + " " + typeName(interactionType_) + " " + options1_.toString() +
         " " + options2_.toString();
}

BodyListener::BodyListener(CbEvent event, OptionType options, Handler handler, int precedence)
    : Listener(ListenerType::BODY, event, precedence), options_(std::move(options)), handler_(std::move(handler)) {
  if (event != CbEvent::SLEEP && event != CbEvent::WAKE)
    throw PhysicsError("Error: BodyListener event must be SLEEP or WAKE");
  if (!handler_) throw PhysicsError("Error: BodyListener::handler cannot be null");
}

std::string BodyListener::toString() const {
  return "BodyListener#" + std::to_string(get_id()) + " " + eventName(get_event()) + " " + options_.toString();
}

bool ListenerList::add(const std::shared_ptr<Listener>& listener) {
  if (!listener) throw PhysicsError("Error: Cannot add null to a ListenerList");
  // A listener already in this list keeps its place, and neither version_ nor the world is
  // touched.
  if (listener->space_ == &owner_) return false;
  // A listener belongs to one space at a time, so it leaves the old list first, which also
  // refreshes the old space's world.
  if (listener->space_) listener->space_->get_listeners().remove(listener);
  // Finds the first entry of strictly lower precedence, so equals stay in order of addition.
  // Adding a 3 to 5, 3, 3, 1 puts it just before the 1; with no lower entry it goes to the end.
  auto at = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const auto& l) { return l->precedence_ < listener->precedence_; });
  listeners_.insert(at, listener);
  listener->space_ = &owner_;
  ++version_;
  owner_.world_->refreshListeners();
  return true;
}

bool ListenerList::remove(const std::shared_ptr<Listener>& listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  // A null or a listener from another space is simply not found, and nothing changes.
  if (it == listeners_.end()) return false;
  (*it)->space_ = nullptr;
  listeners_.erase(it);
  ++version_;
  owner_.world_->refreshListeners();
  return true;
}

bool ListenerList::has(const std::shared_ptr<Listener>& listener) const {
  // Answers from the back pointer without a search, which holds as long as add, remove and clear
  // keep space_ in step with the list.
  return listener && listener->space_ == &owner_;
}

void ListenerList::clear() {
  // The back pointers go first: a listener still held elsewhere would otherwise claim to be in
  // this space, and add would then refuse to take it back.
  for (auto& l : listeners_) l->space_ = nullptr;
  listeners_.clear();
  ++version_;
  owner_.world_->refreshListeners();
}

}  // namespace platform::physics
