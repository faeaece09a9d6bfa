/*
 * A move does nothing beyond the inherited pointer following; the level goes unused.
 */
#include "editor/level/HandTool.hpp"

void HandTool::move(game::Level&) { followPointer(); }
