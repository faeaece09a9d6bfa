#pragma once
#include <string>
#include <string_view>

namespace platform::events {

// An event type name, interned once: equal names share one entry, so two types compare by pointer and a
// dispatch never compares or hashes strings. Names convert implicitly, so callers keep passing text.
class EventType {
 public:
  EventType();  // the empty name
  EventType(const char* name);         // NOLINT: implicit on purpose
  EventType(std::string_view name);    // NOLINT
  EventType(const std::string& name);  // NOLINT

  const std::string& name() const { return *name_; }
  bool operator==(const EventType& other) const { return name_ == other.name_; }

 private:
  const std::string* name_;  // the interned entry, which lives as long as the program
};

}  // namespace platform::events
