#pragma once
// How a container's destructor ends what it holds without recursing without bound (see Release).
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::dynamic {
namespace detail {

struct ReleaseQueue {
  std::vector<Dynamic> values;
  std::vector<Dynamic::Function> functions;
  std::vector<Dynamic::Closure> closures;
};
struct ReleaseState {
  ReleaseQueue* pending = nullptr;  // the queue of the release that took over; null when none has
  int depth = 0;                    // releases nested in place
};

inline constinit thread_local ReleaseState releaseState{};

// A value nested a million deep would end in a million nested destructor calls. Shallow values (almost all)
// end in place, as members would. Past kInlineDepth nested releases, the release there takes over: the
// containers that only it holds go to its queue, and it ends them one by one; each, and each container its end
// frees in turn, hands what it alone holds to that queue instead of ending it.
class Release {
 public:
  static constexpr int kInlineDepth = 64;

  // Called first in a container's destructor. `clear` ends the contents in place; `visit(hand)` calls
  // hand(value) for each value held and hand.function(fn) for each C++ function held.
  template <class Clear, class Visit>
  static void contents(Clear&& clear, Visit&& visit) noexcept {
    ReleaseState& state = releaseState;
    if (!state.pending && state.depth < kInlineDepth) [[likely]] {
      ++state.depth;
      clear();
      --state.depth;
    } else {
      deep(state, visit);
    }
  }

 private:
  template <class Visit>
  [[gnu::noinline]] static void deep(ReleaseState& state, Visit& visit) noexcept {
    if (state.pending) {
      visit(Hand{*state.pending});
      return;
    }
    ReleaseQueue queue;
    state.pending = &queue;
    visit(Hand{queue});
    drain(queue);
    state.pending = nullptr;
  }

  // Takes over the values and functions whose end could reach deeper.
  struct Hand {
    ReleaseQueue& queue;
    void operator()(Dynamic& value) noexcept {
      if (soleContainer(value)) defer(queue.values, value);
    }
    void function(Dynamic::Function& fn) noexcept {
      if (fn) defer(queue.functions, fn);
    }
    void function(Dynamic::Closure& fn) noexcept {
      if (fn) defer(queue.closures, fn);
    }
  };

  template <class T>
  static void defer(std::vector<T>& to, T& item) noexcept {
    try {
      to.push_back(std::move(item));
    } catch (...) {  // no room to defer: it ends in place, as it always could
    }
  }

  // Each ends at the end of its round, and what it alone held joins the queue.
  static void drain(ReleaseQueue& queue) noexcept {
    while (!queue.values.empty() || !queue.functions.empty() || !queue.closures.empty()) {
      if (!queue.values.empty()) {
        Dynamic next = std::move(queue.values.back());
        queue.values.pop_back();
      } else if (!queue.functions.empty()) {
        Dynamic::Function next = std::move(queue.functions.back());
        queue.functions.pop_back();
      } else {
        Dynamic::Closure next = std::move(queue.closures.back());
        queue.closures.pop_back();
      }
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

};

}  // namespace detail
}  // namespace platform::dynamic
