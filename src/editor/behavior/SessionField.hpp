#pragma once
// One field of the current behaviour session under a name that reads and writes like the field itself, for the
// call sites that knew it as a class's static.
#include <type_traits>
#include <utility>

#include "editor/behavior/BehaviorSession.hpp"

namespace ui {

template <auto Field>
class SessionField {
 public:
  using Value = std::remove_reference_t<decltype(std::declval<BehaviorSession&>().*Field)>;

  Value& get() const { return BehaviorSession::current().*Field; }
  operator Value&() const { return get(); }
  const SessionField& operator=(Value value) const {
    get() = std::move(value);
    return *this;
  }
  // For pointer fields.
  auto operator->() const { return get().operator->(); }
  explicit operator bool() const
    requires(!std::is_same_v<Value, bool>)
  {
    return static_cast<bool>(get());
  }
  friend bool operator==(const SessionField& field, const Value& value) { return field.get() == value; }
};

}  // namespace ui
