#pragma once
// A set of shared objects by identity, iterated in insertion order. The set holds its members, so the
// address it looks them up by stays valid while they are in it.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace util {

template <class T>
class IdentitySet {
 public:
  using Ptr = std::shared_ptr<T>;

  // False when the object is null or already in the set.
  bool insert(const Ptr& item) {
    if (!item || index_.count(item.get())) return false;
    index_.emplace(item.get(), items_.size());
    items_.push_back(item);
    return true;
  }
  // False when the object is not in the set. Later members keep their order.
  bool erase(const T* item) {
    auto it = index_.find(item);
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t k = at; k < items_.size(); ++k) index_[items_[k].get()] = k;
    return true;
  }
  bool erase(const Ptr& item) { return erase(item.get()); }
  bool contains(const T* item) const { return index_.count(item) > 0; }
  bool contains(const Ptr& item) const { return contains(item.get()); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    index_.clear();
  }
  // Iteration: erase invalidates it; walk snapshot() when members may leave on the way.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::vector<Ptr> snapshot() const { return items_; }

 private:
  std::vector<Ptr> items_;
  std::unordered_map<const T*, std::size_t> index_;
};

}  // namespace util
