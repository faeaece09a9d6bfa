#pragma once
// The tagged union a Dynamic keeps its value in: a word and the kind. Null, bools and numbers are copied, moved
// and dropped inline without a dispatch, which std::variant does not manage for a type list with pointers in it.
// The rest are each a Ref, one pointer to a node that starts with its use count (detail::Counted): a copy is
// the word and an increment, a move the word, and only the end of a node's last use goes through a switch.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/dynamic/Ref.hpp"


namespace platform::dynamic::detail {

// The position of T among Ts; -1 when T is not one of them.
template <class T, class... Ts>
constexpr int kIndexOf = [] {
  int i = 0;
  int found = -1;
  ((std::is_same_v<T, Ts> ? (found = i, ++i) : ++i), ...);
  return found;
}();

// Ts starts with the trivially copyable alternatives, Trivial of them, each at most 8 bytes.
template <int Trivial, class... Ts>
class Storage {
  template <std::size_t I>
  using Alt = std::tuple_element_t<I, std::tuple<Ts...>>;
  static constexpr std::size_t kSize = std::max({sizeof(Ts)...});
  static constexpr std::size_t kAlign = std::max({alignof(Ts)...});
  static_assert(kSize == sizeof(std::uint64_t), "every alternative fits the one word copied");

 public:
  Storage() noexcept : bits_(0) {}  // the first alternative, which has no content
  template <class T>
    requires(kIndexOf<std::decay_t<T>, Ts...> >= 0)
  Storage(T&& v) {  // NOLINT: converting, like a variant
    construct<std::decay_t<T>>(std::forward<T>(v));
  }
  [[gnu::always_inline]] Storage(const Storage& o) noexcept {
    copyTrivial(o);
    if (kind() >= Trivial) ++node()->uses_;
  }
  [[gnu::always_inline]] Storage(Storage&& o) noexcept {
    copyTrivial(o);
    if (kind() >= Trivial) o.clearMoved();  // the use is this one's now
  }
  [[gnu::always_inline]] ~Storage() {
    if (kind() >= Trivial) drop();
  }
  [[gnu::always_inline]] Storage& operator=(const Storage& o) {
    if (kind() < Trivial && o.kind() < Trivial) {
      copyTrivial(o);
    } else if (this != &o) {
      Storage copy(o);  // o may live inside what this holds
      *this = std::move(copy);
    }
    return *this;
  }
  [[gnu::always_inline]] Storage& operator=(Storage&& o) noexcept {
    if (kind() < Trivial && o.kind() < Trivial) {
      copyTrivial(o);
    } else if (this != &o) {
      Storage moved(std::move(o));
      if (kind() >= Trivial) drop();
      copyTrivial(moved);
      if (kind() >= Trivial) moved.clearMoved();
    }
    return *this;
  }
  template <class T>
    requires(kIndexOf<std::decay_t<T>, Ts...> >= 0)
  [[gnu::always_inline]] Storage& operator=(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (kIndexOf<D, Ts...> < Trivial) {
      if (kind() >= Trivial) drop();
      construct<D>(std::forward<T>(v));
      return *this;
    } else {
      return *this = Storage(std::forward<T>(v));
    }
  }

  std::size_t index() const noexcept { return kind(); }

  template <class T>
  T* getIf() noexcept {
    static_assert(kIndexOf<T, Ts...> >= 0, "not a kind this storage holds");
    return kind() == kIndexOf<T, Ts...> ? std::launder(reinterpret_cast<T*>(buf_)) : nullptr;
  }
  template <class T>
  const T* getIf() const noexcept {
    static_assert(kIndexOf<T, Ts...> >= 0, "not a kind this storage holds");
    return kind() == kIndexOf<T, Ts...> ? std::launder(reinterpret_cast<const T*>(buf_)) : nullptr;
  }

 private:
  template <class T, class A>
  void construct(A&& v) {
    if constexpr (kIndexOf<T, Ts...> < Trivial && std::endian::native == std::endian::little &&
                  (std::is_integral_v<T> || std::is_same_v<T, double>)) {
      // One store of the whole word: a copy that reads the word back right after would otherwise wait for two
      // overlapping stores to drain (a store-forwarding stall in every loop over Ints).
      if constexpr (std::is_same_v<T, double>)
        bits_ = std::bit_cast<std::uint64_t>(static_cast<double>(v));
      else if constexpr (std::is_same_v<T, bool>)
        bits_ = v ? 1 : 0;
      else
        bits_ = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
    } else {
      if constexpr (kIndexOf<T, Ts...> < Trivial) bits_ = 0;  // whole bytes for copyTrivial
      ::new (static_cast<void*>(buf_)) T(std::forward<A>(v));
    }
    index_ = static_cast<Tag>(kIndexOf<T, Ts...>);
    if constexpr (kIndexOf<T, Ts...> >= Trivial)
      if (!at<kIndexOf<T, Ts...>>()->get()) index_ = Tag{};  // a null pointer is the null value
  }
  void clearMoved() noexcept {
    bits_ = 0;
    index_ = Tag{};
  }
  void copyTrivial(const Storage& o) noexcept {
    bits_ = o.bits_;
    index_ = o.index_;
  }
  // Calls f(integral_constant<I>) for the heavy alternative I held: one switch, not a comparison per
  // alternative (in a coverage-traced build each comparison is a call).
  template <class F>
  [[gnu::always_inline]] static void onHeavy(std::size_t index, F&& f) {
    static_assert(sizeof...(Ts) - Trivial <= 8, "onHeavy's switch names eight heavy alternatives");
    switch (index - Trivial) {
      case 0: heavyAt<Trivial + 0>(f); break;
      case 1: heavyAt<Trivial + 1>(f); break;
      case 2: heavyAt<Trivial + 2>(f); break;
      case 3: heavyAt<Trivial + 3>(f); break;
      case 4: heavyAt<Trivial + 4>(f); break;
      case 5: heavyAt<Trivial + 5>(f); break;
      case 6: heavyAt<Trivial + 6>(f); break;
      case 7: heavyAt<Trivial + 7>(f); break;
      default: break;
    }
  }
  template <std::size_t I, class F>
  [[gnu::always_inline]] static void heavyAt(F& f) {
    if constexpr (I < sizeof...(Ts)) f(std::integral_constant<std::size_t, I>{});
  }
  // The node a heavy alternative points at, through its count at the node's start.
  Counted* node() const noexcept { return reinterpret_cast<Counted*>(static_cast<std::uintptr_t>(bits_)); }
  [[gnu::always_inline]] void drop() noexcept {
    if (Counted* n = node(); n->uses_ > 1)
      --n->uses_;
    else
      destroyHeavy();  // the last use: the node's own type ends it
  }
  [[gnu::noinline]] void destroyHeavy() noexcept {
    onHeavy(kind(), [&](auto i) { at<i>()->~Alt<i>(); });
    index_ = Tag{};
  }
  template <std::size_t I>
  Alt<I>* at() noexcept {
    return std::launder(reinterpret_cast<Alt<I>*>(buf_));
  }
  template <std::size_t I>
  const Alt<I>* at() const noexcept {
    return std::launder(reinterpret_cast<const Alt<I>*>(buf_));
  }

  union {
    std::uint64_t bits_;  // the trivial alternatives, copied as one word
    alignas(kAlign) unsigned char buf_[kSize];
  };
  // The kind as an enumeration rather than a uint8_t: a store of a character type may alias any object, so
  // each value written would make the compiler reload whatever else it keeps in registers.
  enum class Tag : std::uint8_t {};
  [[gnu::always_inline]] std::size_t kind() const noexcept { return static_cast<std::size_t>(index_); }
  Tag index_{};
};

template <class T, int N, class... Ts>
T* get_if(Storage<N, Ts...>* s) noexcept {
  return s->template getIf<T>();
}
template <class T, int N, class... Ts>
const T* get_if(const Storage<N, Ts...>* s) noexcept {
  return s->template getIf<T>();
}
// Only where the kind was checked first.
template <class T, int N, class... Ts>
const T& get(const Storage<N, Ts...>& s) noexcept {
  return *s.template getIf<T>();
}

}  // namespace platform::dynamic::detail
