/*
 * Checks sizes and counts against named limits in three ways: within refuses, bounded lowers the
 * value, and cutList shortens a list. The first two trace through traceRefusal, while cutList
 * works silently.
 */
#include "base/Limits.hpp"

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"

namespace core::limits {

namespace {
void traceRefusal(const Limit& limit, std::int64_t value, const std::string& where, const char* outcome) {
  TRACE("ERROR - " + where + ": " + std::to_string(value) + " " + limit.what + " is over the limit " + limit.name +
        " (" + std::to_string(limit.max) + "); " + outcome);
}
}  // namespace

bool within(const Limit& limit, std::int64_t value, const std::string& where) {
  if (value >= 0 && value <= limit.max) return true;
  traceRefusal(limit, value, where, "refused");
  return false;
}

void cutList(const Limit& limit, const platform::dynamic::Dynamic& list) {
  const auto items = list.asList();
  if (!items || items->size() <= static_cast<std::size_t>(limit.max)) return;
  items->resize(static_cast<std::size_t>(limit.max));
  // Shrinking alone would leave the list's old capacity allocated, so this asks for the memory
  // back.
  items->shrink_to_fit();
}

// Only the upper side is cut: with CELL_SIZE, 5000 becomes 1024, but -3 passes through as -3.
std::int32_t bounded(const Limit& limit, std::int64_t value, const std::string& where) {
  if (value > limit.max) {
    traceRefusal(limit, value, where, ("cut to " + std::to_string(limit.max)).c_str());
    return static_cast<std::int32_t>(limit.max);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace core::limits
