#pragma once
// The Mouse Click trigger: fires "down", "up", "over" or "out" when the pointer is pressed, released, moved
// onto or off an entity of its class, or, in global mode, pressed or released anywhere on the level and
// moved off or back onto the window. Pointer events only record what happened; the entity's think fires it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class DisplayObject;
class DisplayObjectContainer;
class Stage;
}  // namespace platform::display
namespace game {
class Level;
}

namespace logic::triggers {

class MouseClick : public Node {
 public:
  static constexpr std::int32_t OUT_DOWN = 0;
  static constexpr std::int32_t OUT_UP = 1;
  static constexpr std::int32_t OUT_OVER = 2;
  static constexpr std::int32_t OUT_OUT = 3;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.MouseClick"), which also enters it in the reset
  // registry and, through create(), installs the global listeners when a level exists.
  MouseClick(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  // The block can listen to the level only once it is shared.
  static std::shared_ptr<MouseClick> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~MouseClick() override;

  // Installs the global listeners when they are due; true while an event is pending.
  bool get_active() const override;
  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Rebuilds the linked-output state and the listeners; `flag` (going to the editor) takes them away.
  void reset(bool flag) override;
  // A particle handed back, or a spawned entity cleaned: its listeners and pending event go.
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  void spawnHandler(platform::events::Event& event);
  void despawnHandler(platform::events::Event& event);
  void addListeners(const EntityPtr& entity);
  void removeListeners(const EntityPtr& entity);
  void initGlobalListener();
  void mouseHandler(platform::events::Event& event);
  void mouseHandlerGlobal(platform::events::Event& event);
  void stageLeaveHandler(platform::events::Event& event);
  void mouseMoveHandler(platform::events::Event& event);
  // Sends a click to the peers when the class is replicated as pawns and a session exists; no entity: global.
  void replicateClick(std::int32_t event, const EntityPtr& entity);

  // The output an event type fires, or -1 for a type the block does not know.
  static std::int32_t outputFor(const std::string& type);

  bool multiTouchSupported = false;
  bool global = false;       // saved
  bool rightClick = false;   // saved
  bool skipAlpha = false;    // saved: transparent pixels of the image do not count
  platform::geom::Point gPos;
  bool globalClicksHandled = false;
  bool networkEnabled = false;
  std::vector<bool> activeOutputs;

  // --- shared by every Mouse Click block ---
  static std::string lastGlobalEvent;
  static std::int32_t lastEventFrame;
  static std::map<std::int32_t, std::string> mouseEvents;  // entity id -> the latest event type not yet fired
  // Which entity a mouse target belongs to; both held weakly, entries dropped with the listeners.
  static std::map<std::weak_ptr<platform::display::DisplayObject>, std::weak_ptr<core::Entity>,
                  std::owner_less<std::weak_ptr<platform::display::DisplayObject>>>
      spriteToEntity;
  static std::int32_t netClickEvents;  // peer clicks recorded and not yet fired

  static void resetStatics();

 private:
  bool outputLinked(std::int32_t output) const;
  // Whether the pointer of the event lies on a visible pixel of the entity's mouse-target bitmap.
  bool onOpaquePixel(const core::Entity& entity, platform::events::Event& event);
  void removeGlobalListeners();
  std::shared_ptr<platform::display::DisplayObjectContainer> targetLayer(const core::Entity& entity) const;
  // Entities of this block's class with an event recorded by this block and not fired yet.
  std::set<std::int32_t> pendingIds_;
  std::weak_ptr<game::Level> globalLevel_;  // where the global listeners are
  std::weak_ptr<platform::display::Stage> globalStage_;
  std::uint32_t rearmTimer_ = 0;
};

}  // namespace logic::triggers
