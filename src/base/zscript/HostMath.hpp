#pragma once
// The two host objects an expression reaches by name: "Math" and "Std". Their members are fixed and read-only;
// a write throws "Invalid field:" followed by the name and changes nothing.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace zscript {

// A host object whose members are a fixed table built once. Its methods are plain functions over the argument
// array: a script calls them in place (methodNumber/callMethod), a member read wraps the same function.
class FixedHost : public platform::dynamic::HostObject {
 public:
  using Method = platform::Dynamic (*)(const platform::Dynamic* args, std::size_t count);

  std::string typeName() const override { return name_; }
  platform::Dynamic getMember(std::string_view name) const override;
  int methodNumber(std::string_view name) const override;
  platform::Dynamic callMethod(int number, const platform::Dynamic* args, std::size_t count) override;
  // The member names, in table order (tests, diagnostics).
  std::vector<std::string> memberNames() const;

 protected:
  explicit FixedHost(std::string name) : name_(std::move(name)) {}
  void add(std::string name, platform::Dynamic value);
  void add(std::string name, Method method);

 private:
  struct Member {
    std::string name;
    platform::Dynamic value;
    Method method = nullptr;
  };
  std::string name_;
  std::vector<Member> members_;
};

// floor, ceil, round (to integers), ffloor, fceil, fround (to floats), random, sqrt, the trigonometric and
// exponential functions, pow, abs, min, max, isNaN, isFinite, and PI, NaN, POSITIVE_INFINITY, NEGATIVE_INFINITY.
class HostMath final : public FixedHost {
 public:
  HostMath();
  static platform::Dynamic make();
};

// is, instance, string, int, parseInt, parseFloat, random. Scripts reach no classes, so the only types `is`
// and `instance` recognise are host objects: a value is of a host's type when it is a host of the same name.
class HostStd final : public FixedHost {
 public:
  HostStd();
  static platform::Dynamic make();
};

}  // namespace zscript
