#pragma once
// The two host objects an expression reaches by name: "Math" and "Std". Their members are fixed and read-only;
// a write throws "Invalid field:" followed by the name and changes nothing.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace zscript {

// A host object whose members are a fixed table built once.
class FixedHost : public platform::dynamic::HostObject {
 public:
  std::string typeName() const override { return name_; }
  platform::Dynamic getMember(std::string_view name) const override;
  // The member names, in table order (tests, diagnostics).
  std::vector<std::string> memberNames() const;

 protected:
  explicit FixedHost(std::string name) : name_(std::move(name)) {}
  void add(std::string name, platform::Dynamic value) { members_.emplace_back(std::move(name), std::move(value)); }

 private:
  std::string name_;
  std::vector<std::pair<std::string, platform::Dynamic>> members_;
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
