#pragma once
// The one error type of the physics layer. Its text always begins "Error: ", as the simulator's step handler and
// the collider builders expect of an engine error.
#include <stdexcept>
#include <string>

namespace platform::physics {

class PhysicsError : public std::runtime_error {
 public:
  explicit PhysicsError(const std::string& message)
      : std::runtime_error(message.rfind("Error: ", 0) == 0 ? message : "Error: " + message) {}
};

}  // namespace platform::physics
