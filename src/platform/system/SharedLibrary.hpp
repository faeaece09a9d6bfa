#pragma once
// A system library opened when it is first needed rather than linked: its load, its own libraries and their
// start-up work are paid only by a run that uses it.
#include <string>
#include <type_traits>

namespace platform::system {

class SharedLibrary {
 public:
  // Opens `file` (a soname); false, with the reason in problem(), when it cannot be. `what` names the library
  // in that reason ("the network library").
  bool open(const char* file, const char* what);
  // Finds `name` and stores it in `fn`; false (and a reason, the first missing one) when the library lacks it.
  template <class Fn>
  bool bind(Fn& fn, const char* name) {
    static_assert(std::is_pointer_v<Fn>);
    fn = reinterpret_cast<Fn>(symbol(name));
    if (!fn && problem_.empty()) problem_ = what_ + " has no " + name;
    return fn != nullptr;
  }
  const std::string& problem() const { return problem_; }

 private:
  void* symbol(const char* name) const;
  void* handle_ = nullptr;
  std::string what_;
  std::string problem_;
};

}  // namespace platform::system
