#pragma once
// Named references that a body carries for its owners (the "entity" of a body). Values are held weakly, so a body
// never keeps its entity alive and no cycle forms through entity → physics object → body → entity; a value
// whose object has died reads as absent.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace platform::physics {

class UserData {
 public:
  template <class T>
  void set(std::string_view key, const std::shared_ptr<T>& value) {
    for (auto& e : entries_)
      if (e.key == key) {
        e.value = value;
        e.type = typeid(T);
        return;
      }
    entries_.push_back({std::string(key), value, typeid(T)});
  }
  // The value stored under key, if it is still alive and was stored as a T; else null.
  template <class T>
  std::shared_ptr<T> get(std::string_view key) const {
    for (const auto& e : entries_)
      if (e.key == key) return e.type == typeid(T) ? std::static_pointer_cast<T>(e.value.lock()) : nullptr;
    return nullptr;
  }
  bool has(std::string_view key) const {
    for (const auto& e : entries_)
      if (e.key == key) return !e.value.expired();
    return false;
  }
  void remove(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->key == key) {
        entries_.erase(it);
        return;
      }
  }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string key;
    std::weak_ptr<void> value;
    std::type_index type;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform::physics
