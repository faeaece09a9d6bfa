#include "editor/panels/GameFlowProperties.hpp"

#include <optional>
#include <string>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/gameflow/Link.hpp"
#include "logic/gameflow/NextLevel.hpp"
#include "logic/gameflow/Pause.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using logic::gameflow::NextLevel;
using platform::Dynamic;

namespace game_flow_properties {

constexpr int kPickerW = 180, kPickerH = 32;
constexpr std::size_t kTraced = 200;

// The relative choices, each with the level id it stands for, in the picker's order.
struct Relative {
  const char* label;
  std::int32_t id;
};
constexpr Relative kRelative[] = {{NextLevelProperties::RESTART_LABEL, NextLevelProperties::RESTART_ID},
                                  {NextLevelProperties::NEXT_LEVEL, NextLevelProperties::NEXT_ID},
                                  {NextLevelProperties::PREVIOUS_LEVEL, NextLevelProperties::PREVIOUS_ID}};

// The running game's levels, in the world's order; none before a game is loaded.
const std::vector<std::shared_ptr<game::Level>>& levels() {
  static const std::vector<std::shared_ptr<game::Level>> none;
  const auto& world = game::World::_instance;
  return world ? world->levels : none;
}

std::string levelIdText(const Dynamic& id) {
  return id.isNull() ? std::string("null") : platform::system::traceClip(id.toText(), kTraced);
}

// The saved choice: a relative id first, then the first level whose id matches, else whose name matches. A
// saved "Restart Current" name stands only until something else matches.
std::optional<std::string> savedChoice(const NextLevel& block) {
  const Dynamic& id = block.levelId;
  if (!id.isNull() && !id.isNumber())
    TRACE("ERROR: " + block.toString() + ": levelId " + platform::system::traceClip(platform::dynamic::Json::stringify(id), kTraced) +
          " is no level id; the picker goes by the level's name alone");
  std::optional<std::string> chosen;
  bool found = false;
  if (block.levelName == NextLevelProperties::RESTART_LABEL) chosen = NextLevelProperties::RESTART_LABEL;
  for (const auto& relative : kRelative)
    if (id.isNumber() && id.toNumber() == relative.id) {
      chosen = relative.label;
      found = true;
    }
  for (const auto& level : levels()) {
    if (!level || found) continue;
    const std::string name = level->get_name();
    if (id.isNumber() && id.toNumber() == level->id) {
      chosen = name;
      found = true;
    } else if (block.levelName && name == *block.levelName) {
      chosen = name;
      found = true;
    }
  }
  return chosen;
}

// The picker as a row: the relative choices and the game's level names, the saved choice shown, and the
// choice written only at commit (by its label: a level named like a relative choice is that choice, and of two
// levels of one name the later one's id wins).
forms::CustomRow pickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    auto items = Dynamic::makeList();
    for (const auto& relative : kRelative) items->push_back(Dynamic(relative.label));
    for (const auto& level : levels())
      if (level) items->push_back(Dynamic(level->get_name()));
    return ComboBox::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()), 0, 0,
                            "Pick Level", items, kPickerW, kPickerH);
  };
  row.populate = [](forms::FormPanel& panel, Component& widget) {
    const auto block = std::dynamic_pointer_cast<NextLevel>(panel.node.lock());
    if (!block) return;
    auto& picker = static_cast<ComboBox&>(widget);
    if (const auto chosen = savedChoice(*block)) picker.set_selectedItem(Dynamic(*chosen));
    picker.setLabelButtonLabel();
  };
  row.describe = [](const Component& widget) {
    const Dynamic selected = static_cast<const ComboBox&>(widget).get_selectedItem();
    return selected.isNull() ? std::string("none") : selected.toText();
  };
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    auto& picker = static_cast<ComboBox&>(widget);
    const auto block = std::dynamic_pointer_cast<NextLevel>(panel.node.lock());
    if (block && !block->get_cleaned()) {
      if (const Dynamic selected = picker.get_selectedItem(); !selected.isNull()) {
        const std::string label = selected.toText();
        bool relative = false;
        for (const auto& each : kRelative)
          if (label == each.label) {
            block->levelId = Dynamic(each.id);
            relative = true;
            break;
          }
        if (!relative)
          for (const auto& level : levels())
            if (level && level->get_name() == label) block->levelId = Dynamic(level->id);
        block->set_status(label);
      }
    }
    picker.removeList();
    if (block) TRACE("Level ID selected:" + levelIdText(block->levelId));
  };
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// Open URL keeps what is typed, with "http://" before an address that does not begin with a lower-case "h".
std::string linkShown(const logic::gameflow::Link& block) { return block.url.value_or(LinkProperties::NO_URL); }
void linkTyped(logic::gameflow::Link& block, const std::string& text) {
  block.url = text.rfind('h', 0) == 0 ? text : "http://" + text;
}

}  // namespace game_flow_properties

const forms::Table& NextLevelProperties::form() {
  static const forms::Table table =
      forms::Form<NextLevel>("LoadLevel").custom("picker", game_flow_properties::pickerRow()).table();
  return table;
}

std::shared_ptr<PropertyLayout> NextLevelProperties::create(const logic::NodePtr& node) {
  return make<NextLevelProperties>(node, form());
}

const forms::Table& PauseProperties::form() {
  using logic::gameflow::Pause;
  static const forms::Table table = forms::Form<Pause>("PauseGame")
                                        .check("rwp", "Don't pause this object", 180)
                                        .accessors(&Pause::get_rwp, &Pause::set_rwp)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> PauseProperties::create(const logic::NodePtr& node) {
  return make<PauseProperties>(node, form());
}

const forms::Table& LinkProperties::form() {
  static const forms::Table table = forms::Form<logic::gameflow::Link>("OpenURL")
                                        .text("urlValue", 180, 32)
                                        .accessors(&game_flow_properties::linkShown, &game_flow_properties::linkTyped)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> LinkProperties::create(const logic::NodePtr& node) {
  return make<LinkProperties>(node, form());
}

}  // namespace ui::nodeproperties
