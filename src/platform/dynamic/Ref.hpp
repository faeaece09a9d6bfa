#pragma once
// The pointer a value holds its heap part by: one word, with the use count inside the node (detail::Counted,
// mutable, so a pointer to const counts too). Values belong to one thread, so the count is plain: copying a value costs
// an increment, not a locked one.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform::dynamic {
namespace detail {
// What every node a value points at starts with: its use count, first, so that a value is copied or dropped
// with one increment or decrement whatever kind of node it points at. A copy of a node is a new node, unused.
class Counted {
 public:
  mutable std::uint32_t uses_ = 0;  // the Refs that hold it; none for a node held by value

 protected:
  Counted() noexcept = default;
  Counted(const Counted&) noexcept {}
  Counted& operator=(const Counted&) noexcept { return *this; }
  ~Counted() = default;
};
}  // namespace detail

template <class T>
class Ref {
 public:
  using element_type = T;

  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}  // NOLINT: as a shared_ptr converts
  // Takes a node no Ref owns yet, or one already owned (the count goes up either way).
  explicit Ref(T* node) noexcept : node_(node) { retain(); }
  Ref(const Ref& other) noexcept : node_(other.node_) { retain(); }
  Ref(Ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) noexcept : node_(other.get()) {  // NOLINT: as a shared_ptr converts
    retain();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& other) noexcept : node_(other.release()) {}  // NOLINT
  ~Ref() { drop(); }

  Ref& operator=(const Ref& other) noexcept {
    Ref(other).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  T* get() const noexcept { return node_; }
  T& operator*() const noexcept { return *node_; }
  T* operator->() const noexcept { return node_; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  void reset() noexcept { Ref().swap(*this); }
  long use_count() const noexcept { return node_ ? static_cast<long>(node_->uses_) : 0; }
  void swap(Ref& other) noexcept { std::swap(node_, other.node_); }
  // Gives the node up without dropping its count (the caller now owns that count).
  T* release() noexcept { return std::exchange(node_, nullptr); }

  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
    return a.get() == b.get();
  }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a.node_; }
  template <class U>
  friend auto operator<=>(const Ref& a, const Ref<U>& b) noexcept {
    return std::compare_three_way{}(a.get(), b.get());
  }

 private:
  void retain() const noexcept {
    if (node_) ++node_->uses_;
  }
  void drop() noexcept {
    if (node_ && --node_->uses_ == 0) delete node_;
  }
  T* node_ = nullptr;
};

// A new node owned by the Ref returned, as std::make_shared makes one.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform::dynamic

template <class T>
struct std::hash<platform::dynamic::Ref<T>> {
  std::size_t operator()(const platform::dynamic::Ref<T>& r) const noexcept { return std::hash<T*>{}(r.get()); }
};
