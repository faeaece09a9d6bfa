#pragma once
// A port that a lower layer owns, which a higher one installs: the installed side, else one whose every call
// does nothing, so a caller never checks for null.
#include <memory>
#include <utility>

template <class Interface>
class Hooks {
 public:
  // The installed side, else the silent one.
  static Interface& get() { return installed_ ? *installed_ : silent_; }
  // Null takes it away again. Returns the one installed before.
  static std::shared_ptr<Interface> install(std::shared_ptr<Interface> side) {
    return std::exchange(installed_, std::move(side));
  }
  static bool installed() { return installed_ != nullptr; }

 private:
  inline static std::shared_ptr<Interface> installed_;
  inline static Interface silent_;
};
