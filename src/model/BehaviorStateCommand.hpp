#pragma once
// The kinds of undoable edit of a behaviour graph, as stored in an edit record's "command".
#include <cstdint>

namespace model {

enum class BehaviorStateCommand : std::int32_t {
  addNodes = 0,
  delNodes = 1,
  updateNode = 2,
  moveNodes = 3,
  bundleNodes = 4,
  addLinks = 5,
  delLinks = 6,
};

}  // namespace model
