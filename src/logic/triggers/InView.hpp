#pragma once
// The In View trigger block: fires while its entity is within the visible part of the level.

namespace logic::triggers {

class InView {
 public:
  // Set once any In View block exists; only then does the level work out its view bounds each frame.
  static bool viewInUse;
};

}  // namespace logic::triggers
