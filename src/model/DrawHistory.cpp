#include "model/DrawHistory.hpp"

namespace model {

std::int32_t DrawHistory::MAX_HISTORY = 16;

}  // namespace model
