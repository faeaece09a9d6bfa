#pragma once
// Entities by address, for the length of one evaluation while a list holds them: open addressing over a
// power-of-two table that keeps its size, so a band over thousands of entities allocates nothing once grown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {
class Entity;
}

class EntitySet {
 public:
  void clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), nullptr);
    count_ = 0;
  }
  // False when null or already held.
  bool insert(const core::Entity* e) {
    if (!e) return false;
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = home(e);
    while (slots_[i]) {
      if (slots_[i] == e) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = e;
    ++count_;
    return true;
  }
  bool contains(const core::Entity* e) const {
    if (!e || count_ == 0) return false;
    for (std::size_t i = home(e); slots_[i]; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == e) return true;
    return false;
  }

 private:
  std::size_t home(const core::Entity* e) const {
    // Fibonacci hashing of the address; the low bits are alignment.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<const core::Entity*> old(std::max<std::size_t>(64, slots_.size() * 2), nullptr);
    old.swap(slots_);
    count_ = 0;
    for (const auto* e : old)
      if (e) insert(e);
  }
  std::vector<const core::Entity*> slots_;
  std::size_t count_ = 0;
};
