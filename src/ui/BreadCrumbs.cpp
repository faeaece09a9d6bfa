/*
 * Tells whether a stack of workbenches is deep enough for a trail.
 */
#include "ui/BreadCrumbs.hpp"

namespace ui {

BreadCrumbs::BreadCrumbs() = default;

bool BreadCrumbs::update(const std::vector<std::shared_ptr<Workbench>>& stack) { return stack.size() >= 2; }

}  // namespace ui
