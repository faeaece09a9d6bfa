/*
 * Turns a signal into one full screen request to the application controller. The input index
 * decides two optional values, the scale mode and the forced state, and an empty one leaves that
 * choice to the controller. The saved ordinal is translated through a fixed map, so an ordinal
 * without an entry yields no mode.
 */
#include "logic/components/FullScreen.hpp"

#include <optional>

#include "base/RunState.hpp"
#include "input/KeyHandler.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.components.FullScreen", logic::components::FullScreen);

namespace logic::components {

const std::map<std::int32_t, ScaleMode> FullScreen::scaleModes = {{SM_ORD_NONE, ScaleMode::None},
                                                                  {SM_ORD_ZOOM, ScaleMode::Zoom},
                                                                  {SM_ORD_LETTERBOX, ScaleMode::Letterbox},
                                                                  {SM_ORD_STRETCH, ScaleMode::Stretch},
                                                                  {SM_ORD_EXPAND, ScaleMode::ExpandView}};

FullScreen::FullScreen(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Full Screen", .iconName = "lcd_tv_image.png", .inputCount = 3, .outputCount = 3,
                     .inputNames = {"on", "off", "toggle"}, .outputNames = {"out", "out", "out"}}) {
  serializable(record, {"smIdx"});
  // The property's setter truncates a fractional saved value (2.0 may arrive as a float); the trace shows both.
  const auto saved = record.isObject() ? record.field("smIdx") : platform::Dynamic();
  // Without a saved value both traces show the same number; a saved 2.7 is traced as decoded 2.7
  // and validated 2.
  TRACE("smIdx decoded:" + (saved.isNull() ? std::to_string(smIdx) : saved.toText()));
  TRACE("smIdx validated:" + std::to_string(smIdx));
}

const NodePropertyTable& FullScreen::properties() const {
  static const NodePropertyTable table =
      PropertyTable<FullScreen>(Node::baseProperties()).member("smIdx", &FullScreen::smIdx).table();
  return table;
}

void FullScreen::evaluate(const EntityPtr&, std::int32_t index, const SignalNum&, const SignalStr&,
                          const SignalList&) {
  // No base step: the block fires nothing and keeps no profile open.
  TRACE("Full screen called");
  // Keys held while the display changes would otherwise stay down.
  ui::KeyHandler::clearLocalKeyStates();
  // An smIdx of 2 finds Letterbox; 7 finds nothing and leaves the mode empty.
  const auto found = scaleModes.find(smIdx);
  const std::optional<ScaleMode> mode =
      found == scaleModes.end() ? std::nullopt : std::optional<ScaleMode>(found->second);
  std::optional<ScaleMode> requested;
  std::optional<bool> force;
  // "on" sends the mode with force true, "off" sends force false and no mode, and "toggle" sends
  // the mode with no force. Another index returns before the controller is called, though the held
  // keys are already cleared.
  switch (index) {
    case 0:
      requested = mode;
      force = true;
      break;
    case 1:
      force = false;
      break;
    case 2:
      requested = mode;
      break;
    default:
      TRACE("ERROR: invalid index when entering FullScreen");
      return;
  }
  RunHooks::controller().toggleFullscreen(requested, force);
}

}  // namespace logic::components
