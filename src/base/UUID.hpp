#pragma once
#include <cstdint>
#include <string>

namespace util {

// Identifiers handed out at run time: 16-digit texts for blocks and shared values, negative ids for objects
// created while the game runs.
class UUID {
 public:
  // The last transient id handed out; -1 at start and never reset.
  static std::int32_t id;

  // 8 hexadecimal digits of the millisecond clock, then 8 random ones (the seventh always "4"), lower case.
  static std::string uuid();
  // The same, for a given clock reading in milliseconds since 1970.
  static std::string uuidAt(double millis);

  // -2, -3, … for the run.
  static std::int32_t nextTransientId();
};

}  // namespace util
