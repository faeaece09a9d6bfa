#pragma once
// Index rules shared by the frame lists: reads outside a list give nothing, writes past the end grow
// it, and removal or insertion at a negative position counts from the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace assets::lists {

template <class T>
std::optional<T> at(const std::vector<T>& list, std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(i)];
}

// Grows the list with `fill` when i is at or past the end; negative i writes nothing.
template <class T>
void put(std::vector<T>& list, std::int32_t i, T value, T fill = T{}) {
  if (i < 0) return;
  auto idx = static_cast<std::size_t>(i);
  if (idx >= list.size()) list.resize(idx + 1, fill);
  list[idx] = std::move(value);
}

// The position a removal or insertion at `pos` acts on: negative counts from the end, before the
// start is 0.
template <class T>
std::size_t position(const std::vector<T>& list, std::int32_t pos) {
  std::int64_t p = pos;
  if (p < 0) p += static_cast<std::int64_t>(list.size());
  if (p < 0) p = 0;
  return static_cast<std::size_t>(p);
}

// Removes and returns the entry at pos; nothing at or beyond the end.
template <class T>
std::optional<T> removeAt(std::vector<T>& list, std::int32_t pos) {
  std::size_t p = position(list, pos);
  if (p >= list.size()) return std::nullopt;
  T value = std::move(list[p]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(p));
  return value;
}

// Inserts at pos; past the end appends.
template <class T>
void insertAt(std::vector<T>& list, std::int32_t pos, T value) {
  std::size_t p = position(list, pos);
  if (p > list.size()) p = list.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), std::move(value));
}

}  // namespace assets::lists
