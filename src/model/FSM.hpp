#pragma once
// A small state machine: states are objects of FSMState subclasses, made afresh on every entry, and named
// events move between them along registered transitions. The owner is handed to every state operation.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Trace.hpp"

namespace model {

template <class Owner>
class FSMState {
 public:
  using OwnerType = Owner;
  virtual ~FSMState() = default;
  // `time` is what the owner hands the machine's think (the election passes the seconds since its last step).
  virtual void think(double time, Owner& owner) {
    (void)time;
    (void)owner;
  }
  virtual void enter(Owner& owner) { (void)owner; }
  virtual void exit(Owner& owner) { (void)owner; }
};

// A kind of state: compared by identity (a subclass is another kind), printed as the class's dotted name, and
// able to make a fresh state.
template <class Owner>
struct StateKind {
  const char* name;
  std::shared_ptr<FSMState<Owner>> (*make)();
};

// The kind of state class S, which names itself in S::kName.
template <class S>
const StateKind<typename S::OwnerType>* kindOf() {
  using Owner = typename S::OwnerType;
  static const StateKind<Owner> kind{S::kName, [] { return std::shared_ptr<FSMState<Owner>>(std::make_shared<S>()); }};
  return &kind;
}

// An event is its text.
using StateEvent = std::string;

template <class Owner>
struct StateTransition {
  using Kind = const StateKind<Owner>*;
  StateTransition(std::vector<Kind> from, Kind to) : from(std::move(from)), to(to) {}
  std::vector<Kind> from;  // the kinds in which the event is accepted
  Kind to;
};

template <class Owner>
class FSM {
 public:
  using State = FSMState<Owner>;
  using Kind = const StateKind<Owner>*;

  // The initial state's enter runs before the machine records its kind, so it must not send an event.
  FSM(Kind initial, Owner& owner) : owner_(&owner) {
    state_ = initial->make();
    const std::shared_ptr<State> entered = state_;
    entered->enter(owner);
    stateClass_ = initial;
  }

  // Replaces a transition registered earlier under the same event.
  void addTransition(std::vector<Kind> from, Kind to, const StateEvent& event) {
    transitions_.insert_or_assign(event, StateTransition<Owner>(std::move(from), to));
  }

  // Whether a transition took place. An unregistered event is refused silently, one the current state does not
  // accept with a trace. An enter that sends a further event runs that transition to its end first.
  bool send(const StateEvent& event) {
    const auto it = transitions_.find(event);
    if (it == transitions_.end()) return false;
    const auto& from = it->second.from;
    if (std::find(from.begin(), from.end(), stateClass_) == from.end()) {
      TRACE("Event '" + event + "' invalid while in state '" + kindName(stateClass_) + "'");
      return false;
    }
    const Kind to = it->second.to;  // a state's exit or enter may replace the table's entry
    // The states stay alive until their calls return, even when a nested send replaces them.
    if (const std::shared_ptr<State> left = state_) left->exit(*owner_);
    stateClass_ = to;
    TRACE(std::string("FSM> Transition to new state:") + kindName(to));
    state_ = to->make();
    const std::shared_ptr<State> entered = state_;
    entered->enter(*owner_);
    return true;
  }

  void think(double time) {
    if (const std::shared_ptr<State> current = state_) current->think(time, *owner_);
  }

  bool inState(std::initializer_list<Kind> kinds) const {
    return std::find(kinds.begin(), kinds.end(), stateClass_) != kinds.end();
  }

  // Drops the state without its exit; the transitions and the owner stay.
  void cleanup() {
    state_.reset();
    stateClass_ = nullptr;
  }

  const std::shared_ptr<State>& state() const { return state_; }
  Kind stateClass() const { return stateClass_; }
  const std::map<StateEvent, StateTransition<Owner>>& transitions() const { return transitions_; }
  Owner& owner() const { return *owner_; }

  static const char* kindName(Kind kind) { return kind ? kind->name : "null"; }

 private:
  std::shared_ptr<State> state_;
  Kind stateClass_ = nullptr;
  std::map<StateEvent, StateTransition<Owner>> transitions_;
  Owner* owner_;
};

}  // namespace model
