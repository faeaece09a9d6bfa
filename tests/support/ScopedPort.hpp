#pragma once
// Installs a port for the scope of a test, then puts back the one installed before (the editor's, which the
// test runner installs once).
#include <memory>
#include <utility>

namespace testsupport {

template <class Access>
class ScopedPort {
 public:
  using Ptr = decltype(Access::install(nullptr));
  explicit ScopedPort(Ptr port) : previous_(Access::install(std::move(port))) {}
  ~ScopedPort() { Access::install(std::move(previous_)); }
  ScopedPort(const ScopedPort&) = delete;
  ScopedPort& operator=(const ScopedPort&) = delete;

 private:
  Ptr previous_;
};

}  // namespace testsupport
