#pragma once
// How a container's destructor ends what it holds without recursing (see Release).
#include <type_traits>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::dynamic {
namespace detail {
// A value nested a million deep would end in a million nested destructor calls. So while one container's
// release is under way on this thread, every container it frees hands the containers that only it holds to
// the outermost release, which ends them one by one; each hands on its own in turn.
class Release {
 public:
  Release() noexcept : outermost_(pending == nullptr) {
    if (outermost_) pending = &queue_;
  }
  ~Release() {
    if (!outermost_) return;
    while (!queue_.values.empty() || !queue_.functions.empty() || !queue_.closures.empty()) {
      // Each ends at the end of its round, and what it alone held joins the queue.
      if (!queue_.values.empty()) {
        Dynamic next = std::move(queue_.values.back());
        queue_.values.pop_back();
      } else if (!queue_.functions.empty()) {
        Dynamic::Function next = std::move(queue_.functions.back());
        queue_.functions.pop_back();
      } else {
        Dynamic::Closure next = std::move(queue_.closures.back());
        queue_.closures.pop_back();
      }
    }
    pending = nullptr;
  }
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;

  // Takes the value over when its end could reach deeper.
  void operator()(Dynamic& value) noexcept {
    if (soleContainer(value)) defer(pending->values, value);
  }
  // A C++ function may hold values in what it captured: it ends now, inside this release, when this is the
  // outermost one, and later otherwise.
  template <class F>
  void function(F& fn) noexcept {
    if (!fn) return;
    if (outermost_) {
      F ending = std::move(fn);
      return;
    }
    if constexpr (std::is_same_v<F, Dynamic::Function>)
      defer(pending->functions, fn);
    else
      defer(pending->closures, fn);
  }

 private:
  struct Queue {
    std::vector<Dynamic> values;
    std::vector<Dynamic::Function> functions;
    std::vector<Dynamic::Closure> closures;
  };

  template <class T>
  static void defer(std::vector<T>& to, T& item) noexcept {
    try {
      to.push_back(std::move(item));
    } catch (...) {  // no room to defer: it ends in place, as it always could
    }
  }

  static bool soleContainer(const Dynamic& value) noexcept {
    const auto& v = value.value_;
    if (value.kind() < Dynamic::Kind::List) return false;
    if (auto* p = detail::get_if<Dynamic::ListPtr>(&v)) return p->use_count() == 1;
    if (auto* p = detail::get_if<Dynamic::ObjectPtr>(&v)) return p->use_count() == 1;
    if (auto* p = detail::get_if<Dynamic::MapPtr>(&v)) return p->use_count() == 1;
    if (auto* p = detail::get_if<Dynamic::FunctionPtr>(&v)) return p->use_count() == 1;
    if (auto* p = detail::get_if<Dynamic::EnumPtr>(&v)) return p->use_count() == 1;
    return false;
  }

  // The queue of the outermost release under way on this thread; null when none is.
  static inline constinit thread_local Queue* pending = nullptr;
  Queue queue_;
  bool outermost_;
};

}  // namespace detail
}  // namespace platform::dynamic
