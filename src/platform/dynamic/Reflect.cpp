/*
 * Passes the registry and property templates' warnings and errors to TRACE.
 */
#include "platform/dynamic/Reflect.hpp"

#include "platform/system/Trace.hpp"

namespace platform::dynamic::detail {

void traceReflect(const std::string& message) { TRACE(message); }

}  // namespace platform::dynamic::detail
