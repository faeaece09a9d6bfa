#pragma once
// The editor's own settings panels, by the dotted class path of the block each serves: the table the panel
// registry starts with (and goes back to when the statics are reset).
#include <string>
#include <utility>
#include <vector>

#include "editor/panels/PropertyLayout.hpp"

namespace ui::nodeproperties {

const std::vector<std::pair<std::string, PropertyLayoutFactory>>& builtInPanels();

}  // namespace ui::nodeproperties
