/*
 * Holds the group and mask words of a filter and tells the shapes using it when one of them
 * changes. Each setter compares before it stores, and a real change goes through notify to every
 * shape in users_, which then reacts in its own filterChanged. Copying and printing read the six
 * words and leave the user list alone.
 */
#include "platform/physics/InteractionFilter.hpp"

#include <sstream>

#include "platform/physics/Shape.hpp"

namespace platform::physics {

InteractionFilter::InteractionFilter(std::int32_t collisionGroup, std::int32_t collisionMask, std::int32_t sensorGroup,
                                     std::int32_t sensorMask, std::int32_t fluidGroup, std::int32_t fluidMask)
    : collisionGroup_(collisionGroup),
      collisionMask_(collisionMask),
      sensorGroup_(sensorGroup),
      sensorMask_(sensorMask),
      fluidGroup_(fluidGroup),
      fluidMask_(fluidMask) {}

// Writing the value already held skips notify, so the contacts of the using shapes are not
// restarted for nothing. The result is the stored word either way.
#define MOBRA_FILTER_SETTER(name, field)                      \
  std::int32_t InteractionFilter::set_##name(std::int32_t v) { \
    if (field != v) {                                          \
      field = v;                                               \
      notify();                                                \
    }                                                          \
    return field;                                              \
  }
MOBRA_FILTER_SETTER(collisionGroup, collisionGroup_)
MOBRA_FILTER_SETTER(collisionMask, collisionMask_)
MOBRA_FILTER_SETTER(sensorGroup, sensorGroup_)
MOBRA_FILTER_SETTER(sensorMask, sensorMask_)
MOBRA_FILTER_SETTER(fluidGroup, fluidGroup_)
MOBRA_FILTER_SETTER(fluidMask, fluidMask_)
#undef MOBRA_FILTER_SETTER

std::shared_ptr<InteractionFilter> InteractionFilter::copy() const {
  // Only the six words are carried over. The new filter starts with no users, so later changes to
  // either one do not reach the other's shapes.
  return std::make_shared<InteractionFilter>(collisionGroup_, collisionMask_, sensorGroup_, sensorMask_, fluidGroup_,
                                             fluidMask_);
}

std::string InteractionFilter::toString() const {
  std::ostringstream out;
  out << "{ collision: " << collisionGroup_ << "/" << collisionMask_ << " sensor: " << sensorGroup_ << "/"
      << sensorMask_ << " fluid: " << fluidGroup_ << "/" << fluidMask_ << " }";
  return out.str();
}

void InteractionFilter::notify() {
  // A shape's filter decides its contacts when they begin; the shapes start their contacts afresh.
  auto users = users_;
  // The loop walks a copy of the list, so it stays valid even if a shape's reaction alters users_.
  for (Shape* s : users) s->filterChanged();
}

}  // namespace platform::physics
