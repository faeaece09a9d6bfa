#include "platform/events/EventType.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <set>

namespace platform::events {

namespace {

const std::string* lookUp(std::string_view name) {
  // Never destroyed: event types outlive every static that holds one. Events are made on worker
  // threads too, hence the lock.
  static auto* names = new std::set<std::string, std::less<>>();
  static auto* lock = new std::mutex();
  std::lock_guard guard(*lock);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  return &*it;
}

// Types are named again and again by the same constants: a small table per thread, keyed by where the text
// lies, skips the lock and the tree walk. A slot is only a hint: its entry must still hold the text.
const std::string* intern(std::string_view name) {
  struct Slot {
    const char* data = nullptr;
    const std::string* entry = nullptr;
  };
  constexpr std::size_t kSlots = 256;
  thread_local std::array<Slot, kSlots> recent{};
  const auto at = reinterpret_cast<std::uintptr_t>(name.data());
  Slot& slot = recent[((at >> 3) ^ (at >> 11) ^ name.size()) % kSlots];
  if (slot.entry && slot.data == name.data() && *slot.entry == name) return slot.entry;
  const std::string* entry = lookUp(name);
  slot = {name.data(), entry};
  return entry;
}

}  // namespace

EventType::EventType() : EventType(std::string_view()) {}
EventType::EventType(const char* name) : name_(intern(name ? std::string_view(name) : std::string_view())) {}
EventType::EventType(std::string_view name) : name_(intern(name)) {}
EventType::EventType(const std::string& name) : name_(intern(name)) {}

}  // namespace platform::events
