/*
 * Refuses reference conversion by throwing Error, whatever object or Convert it receives.
 */
#include "zbits/Serializer.hpp"

namespace zbits {

void Serializer::convertRef(const std::shared_ptr<Serializable>&, const Convert&) {
  throw Error("Schema conversion is not available");
}

}  // namespace zbits
