/*
 * Registers a reset that installs a null editor in GraphHooks, which removes the one installed
 * before.
 */
#include "logic/GraphEditor.hpp"

#include "platform/system/Resets.hpp"

namespace logic {

namespace {
const platform::system::ResetRegistration resetOfGraphHooks{"logic::GraphHooks",
                                                            [] { GraphHooks::install(nullptr); }};
}  // namespace

}  // namespace logic
