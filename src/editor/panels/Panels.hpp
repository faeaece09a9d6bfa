#pragma once
// The panel registry: a block's settings panel by the dotted class path of the block, starting with the
// editor's own panels (and going back to them when the statics are reset).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/panels/PropertyLayout.hpp"

namespace ui::nodeproperties {

using PropertyLayoutFactory = std::function<std::shared_ptr<PropertyLayout>(const logic::NodePtr&)>;

// The editor's own panels.
const std::vector<std::pair<std::string, PropertyLayoutFactory>>& builtInPanels();

// The settings panel of a block: the one registered for its class path, else the base panel. The editor owns
// the table, so the run-time's blocks need not know their panels.
std::shared_ptr<PropertyLayout> getPropertyUI(const logic::NodePtr& node);
// Gives a block class its own panel; an empty factory takes the entry away.
void registerPropertyUI(const std::string& behaviorType, PropertyLayoutFactory factory);

}  // namespace ui::nodeproperties
