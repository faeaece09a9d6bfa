#pragma once
// Sets a static (a hook the editor installed, say) for one scope and puts the old value back at its end, also
// when an assertion leaves the test early: installed hooks are not reset between tests.
#include <utility>

namespace testsupport {

template <class T>
class ScopedValue {
 public:
  ScopedValue(T& slot, T value) : slot_(slot), saved_(std::move(slot)) { slot_ = std::move(value); }
  ~ScopedValue() { slot_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& slot_;
  T saved_;
};

}  // namespace testsupport
