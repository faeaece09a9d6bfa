#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Trace.hpp"

namespace util {

// A ring buffer of fixed capacity that keeps the most recent values: a push into a full ring drops the oldest.
// Values come off either end or are removed by value (== : values by value, shared pointers by identity).
// A capacity below 1 is refused (traced): such a ring holds nothing and drops every push.
template <class T>
class Ring {
 public:
  explicit Ring(std::int32_t capacity) {
    if (capacity < 1) {
      TRACE("ERROR - ring capacity must be at least 1, got " + std::to_string(capacity));
      capacity = 0;
    }
    a.resize(static_cast<std::size_t>(capacity));
    reset();
  }

  void reset() {
    i = 0;
    start = 0;
    left = 0;
  }

  std::int32_t get_cap() const { return static_cast<std::int32_t>(a.size()); }
  std::int32_t length() const { return get_cap(); }
  std::int32_t get_len() const { return i + left - start; }

  void push(const T& v) {
    const std::int32_t cap = get_cap();
    if (cap == 0) return;
    if (i == cap) {
      if (left > 0 && start == i) start = 0;
      i = 0;
      left = cap;
    }
    if (get_len() == cap) ++start;
    a[static_cast<std::size_t>(i)] = v;
    ++i;
  }

  // The newest value, removed; none when empty.
  std::optional<T> pop() {
    if (get_len() == 0) return std::nullopt;
    if (i == 0) {
      i = get_cap();
      left = 0;
    }
    --i;
    return a[static_cast<std::size_t>(i)];
  }

  // The oldest value, removed; none when empty.
  std::optional<T> shift() {
    if (get_len() == 0) return std::nullopt;
    if (start == get_cap()) {
      start = 0;
      left = 0;
    }
    return a[static_cast<std::size_t>(start++)];
  }

  // Removes the first value, oldest first, equal to v.
  void remove(const T& v) {
    const std::int32_t cap = get_cap();
    const std::int32_t len = get_len();
    for (std::int32_t k = 0; k < len; ++k) {
      std::int32_t slot = (k + start) % cap;
      if (!(a[static_cast<std::size_t>(slot)] == v)) continue;
      if (slot == start) {
        ++start;
      } else {
        if (i == 0) {
          i = cap;
          left = 0;
        }
        for (std::int32_t j = k; j < len - 1; ++j)
          a[static_cast<std::size_t>((j + start) % cap)] = a[static_cast<std::size_t>((j + start + 1) % cap)];
        --i;
      }
      return;
    }
  }

  std::string toString() const {
    return "[i: " + std::to_string(i) + ", start: " + std::to_string(start) + ", len: " + std::to_string(get_len()) +
           ", left: " + std::to_string(left) + "]";
  }

  std::vector<T> a;
  std::int32_t i = 0;      // next slot to write
  std::int32_t start = 0;  // slot of the oldest value
  std::int32_t left = 0;   // the capacity once writing has wrapped, else 0
};

}  // namespace util
