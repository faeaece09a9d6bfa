#include "editor/panels/Panels.hpp"

#include <map>

#include "editor/panels/HudProperties.hpp"
#include "editor/panels/LabelProperties.hpp"
#include "editor/panels/LogicStateProperties.hpp"
#include "editor/panels/StoredValueProperties.hpp"
#include "logic/Node.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui::nodeproperties {

const std::vector<std::pair<std::string, PropertyLayoutFactory>>& builtInPanels() {
  static const std::vector<std::pair<std::string, PropertyLayoutFactory>> panels = {
      {"logic.logic.Value", &ValueProperties::create},
      {"logic.logic.Switch", &SwitchProperties::create},
      {"logic.logic.FlipFlop", &FlipFlopProperties::create},
      {"logic.logic.Storage", &StorageProperties::create},
      {"logic.logic.CloudStorage", &CloudStorageProperties::create},
      {"logic.hud.Label", &LabelProperties::create},
      {"logic.hud.Bar", &BarProperties::create},
      {"logic.hud.Cursor", &CursorProperties::create},
      {"logic.hud.Alert", &AlertProperties::create},
  };
  return panels;
}

namespace {
std::map<std::string, PropertyLayoutFactory> propertyLayoutBuiltIns() {
  std::map<std::string, PropertyLayoutFactory> table;
  for (const auto& [path, factory] : builtInPanels()) table[path] = factory;
  return table;
}
std::map<std::string, PropertyLayoutFactory>& propertyLayoutFactories() {
  static auto& table = *new std::map<std::string, PropertyLayoutFactory>(propertyLayoutBuiltIns());
  return table;
}
// Back to the editor's own panels: a test's registrations go, the built-in ones stay.
const platform::system::ResetRegistration resetOfPropertyLayoutFactories{
    "ui::nodeproperties::PropertyLayout factories", [] { propertyLayoutFactories() = propertyLayoutBuiltIns(); }};
}  // namespace

std::shared_ptr<PropertyLayout> getPropertyUI(const logic::NodePtr& node) {
  if (!node) return nullptr;
  const auto& table = propertyLayoutFactories();
  if (const auto it = table.find(node->behaviorType); it != table.end() && it->second) {
    if (auto panel = it->second(node)) return panel;
    TRACE("no settings panel made for " + node->behaviorType + "; the base one stands in");
  }
  return PropertyLayout::create(node, node->helpLinkOverride.empty() ? std::nullopt
                                                                     : std::optional<std::string>(node->helpLinkOverride));
}

void registerPropertyUI(const std::string& behaviorType, PropertyLayoutFactory factory) {
  auto& table = propertyLayoutFactories();
  if (factory)
    table[behaviorType] = std::move(factory);
  else
    table.erase(behaviorType);
}

}  // namespace ui::nodeproperties
