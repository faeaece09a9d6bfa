/*
 * Each move passes the press point kept by the world pan to the rubber band.
 */
#include "editor/level/SelectTool.hpp"

#include "editor/level/RubberBand.hpp"
#include "editor/level/WorldPan.hpp"

void SelectTool::move(game::Level&) { p_.band.handleSelect(p_.pan.worldStartDragPos); }
