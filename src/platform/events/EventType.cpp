#include "platform/events/EventType.hpp"

#include <mutex>
#include <set>

namespace platform::events {

namespace {

const std::string* intern(std::string_view name) {
  // Never destroyed: event types outlive every static that holds one. Events are made on worker
  // threads too, hence the lock.
  static auto* names = new std::set<std::string, std::less<>>();
  static auto* lock = new std::mutex();
  std::lock_guard guard(*lock);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  return &*it;
}

}  // namespace

EventType::EventType() : EventType(std::string_view()) {}
EventType::EventType(const char* name) : name_(intern(name ? std::string_view(name) : std::string_view())) {}
EventType::EventType(std::string_view name) : name_(intern(name)) {}
EventType::EventType(const std::string& name) : name_(intern(name)) {}

}  // namespace platform::events
