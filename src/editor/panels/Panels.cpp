#include "editor/panels/Panels.hpp"

#include "editor/panels/LogicStateProperties.hpp"
#include "editor/panels/StoredValueProperties.hpp"

namespace ui::nodeproperties {

const std::vector<std::pair<std::string, PropertyLayoutFactory>>& builtInPanels() {
  static const std::vector<std::pair<std::string, PropertyLayoutFactory>> panels = {
      {"logic.logic.Value", &ValueProperties::create},
      {"logic.logic.Switch", &SwitchProperties::create},
      {"logic.logic.FlipFlop", &FlipFlopProperties::create},
      {"logic.logic.Storage", &StorageProperties::create},
      {"logic.logic.CloudStorage", &CloudStorageProperties::create},
  };
  return panels;
}

}  // namespace ui::nodeproperties
