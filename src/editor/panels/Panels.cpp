/*
 * Maps a block's class path to the function that makes its settings panel. A fixed list of
 * built-in pairs is copied into a changeable table on first use, and both lookup and registration
 * work on that table. A reset replaces the table's content with a fresh copy of the list, which
 * drops added entries and brings back replaced or removed ones. A block without a usable entry
 * still gets a panel, the base PropertyLayout.
 */
#include "editor/panels/Panels.hpp"

#include <map>

#include "editor/panels/AchievementProperties.hpp"
#include "editor/panels/AdProperties.hpp"
#include "editor/panels/AnimationProperties.hpp"
#include "editor/panels/BundleProperties.hpp"
#include "editor/panels/CameraProperties.hpp"
#include "editor/panels/CollisionProperties.hpp"
#include "editor/panels/ComponentProperties.hpp"
#include "editor/panels/EaseProperties.hpp"
#include "editor/panels/ExpressionProperties.hpp"
#include "editor/panels/ExtractorProperties.hpp"
#include "editor/panels/GameFlowProperties.hpp"
#include "editor/panels/GateProperties.hpp"
#include "editor/panels/GlobalProperties.hpp"
#include "editor/panels/HudProperties.hpp"
#include "editor/panels/KeyboardProperties.hpp"
#include "editor/panels/LabelProperties.hpp"
#include "editor/panels/LeaderboardProperties.hpp"
#include "editor/panels/ListProperties.hpp"
#include "editor/panels/LogicStateProperties.hpp"
#include "editor/panels/MessageProperties.hpp"
#include "editor/panels/MouseProperties.hpp"
#include "editor/panels/MultiplayerProperties.hpp"
#include "editor/panels/ObjectValueProperties.hpp"
#include "editor/panels/PropertyPanels.hpp"
#include "editor/panels/ProximityProperties.hpp"
#include "editor/panels/ShaderProperties.hpp"
#include "editor/panels/SoundProperties.hpp"
#include "editor/panels/SpawnProperties.hpp"
#include "editor/panels/StoredValueProperties.hpp"
#include "editor/panels/TextProperties.hpp"
#include "editor/panels/TimingProperties.hpp"
#include "logic/Node.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui::nodeproperties {

// The keys must equal the behaviorType of the blocks letter for letter. The compiler can't check
// them: a mistyped path builds without complaint, and its block then opens with the base panel. A
// new panel needs its header included above and a pair in this list.
const std::vector<std::pair<std::string, PropertyLayoutFactory>>& builtInPanels() {
  static const std::vector<std::pair<std::string, PropertyLayoutFactory>> panels = {
      {"logic.logic.Value", &ValueProperties::create},
      {"logic.logic.Switch", &SwitchProperties::create},
      {"logic.logic.FlipFlop", &FlipFlopProperties::create},
      {"logic.logic.Storage", &StorageProperties::create},
      {"logic.logic.CloudStorage", &CloudStorageProperties::create},
      {"logic.logic.Gate", &GateProperties::create},
      {"logic.logic.Filter", &FilterProperties::create},
      {"logic.logic.Router", &RouterProperties::create},
      {"logic.logic.Repeater", &RepeaterProperties::create},
      {"logic.logic.Random", &RandomProperties::create},
      {"logic.logic.Function", &FunctionProperties::create},
      {"logic.logic.Expression", &ExpressionProperties::create},
      {"logic.data.TextBlock", &TextBlockProperties::create},
      {"logic.data.TextCase", &TextCaseProperties::create},
      {"logic.data.TextCompare", &TextCompareProperties::create},
      {"logic.logic.Global", &GlobalProperties::create},
      {"logic.data.TextList", &TextListProperties::create},
      {"logic.data.NumberList", &NumberListProperties::create},
      {"logic.data.ListEach", &ListEachProperties::create},
      {"logic.data.ListModify", &ListModifyProperties::create},
      {"logic.data.ListOrder", &ListOrderProperties::create},
      {"logic.gameflow.NextLevel", &NextLevelProperties::create},
      {"logic.gameflow.Pause", &PauseProperties::create},
      {"logic.gameflow.Link", &LinkProperties::create},
      {"logic.NodeGroup", &NodeGroupProperties::create},
      {"logic.NodeGroupInput", &NodeGroupInputProperties::create},
      {"logic.NodeGroupOutput", &NodeGroupOutputProperties::create},
      {"logic.multiplayer.SharedValue", &SharedValueProperties::create},
      {"logic.multiplayer.PlayerCount", &PlayerCountProperties::create},
      {"logic.multiplayer.PlayerCheck", &PlayerCheckProperties::create},
      {"logic.logic.Ease", &EaseProperties::create},
      {"logic.logic.Ease2", &Ease2Properties::create},
      {"logic.gameflow.Leaderboard", &LeaderboardProperties::create},
      {"logic.gameflow.Achievement", &AchievementProperties::create},
      {"logic.hud.Label", &LabelProperties::create},
      {"logic.hud.Bar", &BarProperties::create},
      {"logic.hud.Cursor", &CursorProperties::create},
      {"logic.hud.Alert", &AlertProperties::create},
      {"logic.properties.Animation", &AnimationProperties::create},
      {"logic.properties.Shader", &ShaderProperties::create},
      {"logic.properties.Position", &PositionProperties::create},
      {"logic.properties.Rotation", &RotationProperties::create},
      {"logic.properties.Flip", &FlipProperties::create},
      {"logic.properties.Blending", &BlendingProperties::create},
      {"logic.components.SoundEffect", &SoundEffectProperties::create},
      {"logic.components.PointAt", &PointAtProperties::create},
      {"logic.components.Impulse", &ImpulseProperties::create},
      {"logic.components.Clock", &ClockProperties::create},
      {"logic.components.Calendar", &CalendarProperties::create},
      {"logic.components.FullScreen", &FullScreenProperties::create},
      {"logic.components.RayCast", &RayCastProperties::create},
      {"logic.properties.CustomProperty", &CustomPropertyProperties::create},
      {"logic.triggers.Timer", &TimerProperties::create},
      {"logic.triggers.Once", &OnceProperties::create},
      {"logic.triggers.InView", &InViewProperties::create},
      {"logic.triggers.Shake", &ShakeProperties::create},
      {"logic.components.Message", &MessageProperties::create},
      {"logic.components.Mailbox", &MailboxProperties::create},
      {"logic.triggers.ProximityNape", &ProximityNapeProperties::create},
      {"logic.triggers.Proximity", &ProximityProperties::create},
      {"logic.components.Prox2", &Prox2Properties::create},
      {"logic.components.View", &ViewProperties::create},
      {"logic.triggers.Keyboard", &KeyboardProperties::create},
      {"logic.triggers.MouseClick", &MouseClickProperties::create},
      {"logic.triggers.MouseMove", &MouseMoveProperties::create},
      {"logic.triggers.Controller", &ControllerProperties::create},
      {"logic.triggers.Collision", &CollisionProperties::create},
      {"logic.properties.Extractor", &ExtractorProperties::create},
      {"logic.components.Ad", &AdProperties::create},
      {"logic.components.GameCenter", &GameCenterProperties::create},
      {"logic.components.Spawn", &SpawnProperties::create},
      {"logic.components.Spawn2", &Spawn2Properties::create},
      {"logic.components.Emitter", &EmitterProperties::create},
      {"logic.components.Attachment", &AttachmentProperties::create},
  };
  return panels;
}

namespace {
// Returns a new map at each call, so the start and the reset both begin from the untouched list
// and not from a table that registrations have changed.
std::map<std::string, PropertyLayoutFactory> propertyLayoutBuiltIns() {
  std::map<std::string, PropertyLayoutFactory> table;
  // Assigning through the index means that a path listed twice would keep the later factory,
  // without any message.
  for (const auto& [path, factory] : builtInPanels()) table[path] = factory;
  return table;
}
// The one way to the live table: lookup, registration and reset all go through this reference, so
// a change made by one is seen by the others at their next call.
std::map<std::string, PropertyLayoutFactory>& propertyLayoutFactories() {
  // Created on the first call, so a registration made while other statics are being initialised
  // finds a filled table whatever the order. It is allocated and never deleted, so it also stays
  // usable while statics are destroyed at exit.
  static auto& table = *new std::map<std::string, PropertyLayoutFactory>(propertyLayoutBuiltIns());
  return table;
}
// Back to the editor's own panels: a test's registrations go, the built-in ones stay.
const platform::system::ResetRegistration resetOfPropertyLayoutFactories{
    "ui::nodeproperties::PropertyLayout factories", [] { propertyLayoutFactories() = propertyLayoutBuiltIns(); }};
}  // namespace

// Tries the registered factory first and falls back to the base panel, so a null result for a
// block can come only from the base create. Without a block there is nothing to set and the result
// is null.
std::shared_ptr<PropertyLayout> getPropertyUI(const logic::NodePtr& node) {
  if (!node) return nullptr;
  const auto& table = propertyLayoutFactories();
  // Uses find because indexing would add an empty entry for each unknown path. The factory is
  // tested too, since calling an empty std::function throws.
  if (const auto it = table.find(node->behaviorType); it != table.end() && it->second) {
    if (auto panel = it->second(node)) return panel;
    // Reached only when a factory ran and returned null. A path with no entry takes the same
    // fallback without a trace, as having no panel of its own is a normal case.
    TRACE("no settings panel made for " + node->behaviorType + "; the base one stands in");
  }
  // An empty override becomes nullopt, not an empty link, because PropertyLayout replaces its
  // helpLink whenever it is given a value, even an empty one.
  return PropertyLayout::create(node, node->helpLinkOverride.empty() ? std::nullopt
                                                                     : std::optional<std::string>(node->helpLinkOverride));
}

// Changes what later lookups find. Registering for "logic.logic.Gate" replaces the built-in gate
// panel; an empty factory for that path then removes the entry, so gates get the base panel and
// not the built-in one until a reset. Removing a path that has no entry does nothing.
void registerPropertyUI(const std::string& behaviorType, PropertyLayoutFactory factory) {
  auto& table = propertyLayoutFactories();
  if (factory)
    table[behaviorType] = std::move(factory);
  else
    table.erase(behaviorType);
}

}  // namespace ui::nodeproperties
