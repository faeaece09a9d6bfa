#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/system/Trace.hpp"

namespace util {

// Reusable objects of one kind: released objects are handed out again (the last released first) before the
// allocator makes new ones.
template <class T>
class Pool {
 public:
  using Allocator = std::function<T()>;

  explicit Pool(Allocator allocator, std::int32_t count = 0) : len(count), _allocator(std::move(allocator)) {
    if (count >= 1 && _allocator) {
      objects.reserve(static_cast<std::size_t>(count));
      for (std::int32_t k = 0; k < count; ++k) objects.push_back(_allocator());
    }
  }

  // A released object, or a new one; after destroy (no allocator) an empty value, traced.
  T getObject() {
    if (objects.empty()) {
      if (!_allocator) {
        TRACE("ERROR - pool used after destroy");
        return T{};
      }
      ++totalAllocated;
      return _allocator();
    }
    T obj = std::move(objects.back());
    objects.pop_back();
    return obj;
  }

  void releaseObject(T obj) { objects.push_back(std::move(obj)); }

  void destroy() {
    _allocator = nullptr;
    objects.clear();
    objects.shrink_to_fit();
  }

  std::vector<T> objects;
  std::int32_t len = 0;             // made at construction
  std::int32_t totalAllocated = 0;  // made since, because the list was empty
  Allocator _allocator;
};

}  // namespace util
