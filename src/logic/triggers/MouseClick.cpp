/*
 * Turns pointer events into node signals in two steps: listeners record what happened, and the
 * entity's think later fires it through trigger(). In entity mode mouseHandler finds the entity by
 * its mouse target, stores the event type under the entity id in the shared mouseEvents map and
 * notes the id in pendingIds_, so each block knows which entries it wrote. In global mode one
 * shared event type and frame number take the place of that map. reset() must run before entities
 * are listened to, because it works out which outputs are linked and addListeners subscribes only
 * for those. Clicks of the local peer are also broadcast for pawn classes, and trigger() plays the
 * clicks received from other peers on their own pawns.
 */
#include "logic/triggers/MouseClick.hpp"

#include <algorithm>

#include "base/events/DespawnEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/Port.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::triggers {

namespace num = platform::system::num;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

std::string MouseClick::lastGlobalEvent;
std::int32_t MouseClick::lastEventFrame = 0;
std::map<std::int32_t, std::string> MouseClick::mouseEvents;
// Keys are compared by ownership, not by address, so an entry keeps its place in the order and can
// still be found and erased after its target has expired.
std::map<std::weak_ptr<platform::display::DisplayObject>, std::weak_ptr<core::Entity>,
         std::owner_less<std::weak_ptr<platform::display::DisplayObject>>>
    MouseClick::spriteToEntity;
std::int32_t MouseClick::netClickEvents = 0;

// Clears only what the blocks share. A block's own pendingIds_ and _active survive; trigger() then
// finds no entry in mouseEvents for such an id and drops the id there.
void MouseClick::resetStatics() {
  lastGlobalEvent.clear();
  lastEventFrame = 0;
  mouseEvents.clear();
  spriteToEntity.clear();
  netClickEvents = 0;
}

namespace {

const platform::system::ResetRegistration resetOfMouseClick{"logic::triggers::MouseClick", &MouseClick::resetStatics};

REGISTER_NODE("logic.triggers.MouseClick", MouseClick)

// The press and release types the block listens for.
struct ButtonTypes {
  const char* down;
  const char* up;
};
// Touch is tested first and overrides the right button: (true, true) still gives the touch pair.
ButtonTypes buttonTypes(bool touch, bool right) {
  if (touch) return {"touchBegin", "touchEnd"};
  if (right) return {MouseEvent::RIGHT_MOUSE_DOWN, MouseEvent::RIGHT_MOUSE_UP};
  return {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP};
}

// Every button and roll type, whichever pair is in use, so that removal also catches listeners
// installed before rightClick was changed.
const char* const kLevelTypes[] = {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::RIGHT_MOUSE_DOWN,
                                   MouseEvent::RIGHT_MOUSE_UP, "touchBegin", "touchEnd",
                                   MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT};


}  // namespace

// The order of the output names must match OUT_DOWN to OUT_OUT (0 to 3), since outputFor() returns
// these numbers and they are used directly as output indices.
MouseClick::MouseClick(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "MouseClick", .iconName = "mouse.png", .inputCount = 0, .outputCount = 4,
                     .outputNames = {"down", "up", "over", "out"}}) {
  // This platform reports a mouse, never touch points.
  TRACE("Force mouse CLICK events on Windows.");
  multiTouchSupported = false;
  TRACE("Init MouseClick - multitouch enabled:" + std::string(num::boolToString(multiTouchSupported)));
  isTrigger = true;
  runWhenPaused = true;
  // These names are bound to their members in properties(); a new saved field needs an entry in
  // both places.
  serializable(record, {"global", "rightClick", "skipAlpha"});
}

std::shared_ptr<MouseClick> MouseClick::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto block = std::make_shared<MouseClick>(entityClass, record);
  // With no level yet this only traces; the global listeners come with the first get_active after one.
  block->initGlobalListener();
  return block;
}

MouseClick::~MouseClick() {
  // 0 stands for no timer waiting, here and wherever rearmTimer_ is tested.
  if (rearmTimer_) platform::app::clearTimeout(rearmTimer_);
}

// Maps several event types to one output, so left, right and touch presses all give 0. The stage's
// leave event counts as "out", which is how global mode reports the pointer leaving the window.
std::int32_t MouseClick::outputFor(const std::string& type) {
  static const std::map<std::string, std::int32_t, std::less<>> eventMap = {
      {MouseEvent::MOUSE_DOWN, OUT_DOWN}, {MouseEvent::RIGHT_MOUSE_DOWN, OUT_DOWN}, {"touchBegin", OUT_DOWN},
      {MouseEvent::MOUSE_UP, OUT_UP},     {MouseEvent::RIGHT_MOUSE_UP, OUT_UP},     {"touchEnd", OUT_UP},
      {MouseEvent::ROLL_OVER, OUT_OVER},  {"touchRollOver", OUT_OVER},              {MouseEvent::ROLL_OUT, OUT_OUT},
      {"touchRollOut", OUT_OUT},          {Event::MOUSE_LEAVE, OUT_OUT}};
  auto it = eventMap.find(type);
  return it == eventMap.end() ? -1 : it->second;
}

bool MouseClick::outputLinked(std::int32_t output) const {
  // The sign is tested before the cast, because -1 from outputFor() would turn into a huge index.
  // Before the first reset() activeOutputs is empty and no output counts as linked.
  return output >= 0 && static_cast<std::size_t>(output) < activeOutputs.size() && activeOutputs[output];
}

// Null while no level exists; callers must test for it. Adding and removing a target both ask
// here, so they agree on the layer as long as uiGlobalLayer does not change in between.
std::shared_ptr<platform::display::DisplayObjectContainer> MouseClick::targetLayer(const core::Entity& entity) const {
  auto level = game::World::currentLevel();
  if (!level) return nullptr;
  const bool ui = entity.entityClass && entity.entityClass->uiGlobalLayer;
  return ui ? level->uiLayer : level->clickLayer;
}

// --- reset and per-entity listening ---

void MouseClick::reset(bool flag) {
  if (get_cleaned()) return;
  auto cls = get_entityClass();
  networkEnabled = cls && cls->get_replicationPolicy() == util::NetworkRegistry::POLICY_PAWN;
  // Has to be filled before the addListeners calls below, which read it through outputLinked(). A
  // link added later brings no listener until the next reset.
  activeOutputs.assign(outputs.size(), false);
  for (std::size_t i = 0; i < outputs.size(); ++i) activeOutputs[i] = outputs[i] && !outputs[i]->links.empty();
  removeGlobalListeners();
  // Entries of targets that are gone are of no use to anyone.
  std::erase_if(spriteToEntity, [](const auto& entry) { return entry.first.expired() || entry.second.expired(); });
  // A global block needs no listeners on entities. Its level listeners were just removed and come
  // back with the next get_active().
  if (global) return;
  if (auto level = game::World::currentLevel(); level && cls) {
    for (const auto* map : {&level->entities, &level->uiEntities}) {
      // Listening may insert the target into a layer, never into these maps: a copy is not needed.
      for (const auto& entity : *map) {
        if (!entity || !entity->entityClass) continue;
        // Entities of derived classes count as well as those of the class itself.
        if (entity->entityClass != cls && !entity->entityClass->inheritsFrom(cls->get_id())) continue;
        if (flag)
          removeListeners(entity);
        else
          addListeners(entity);
      }
    }
  }
  if (cls) {
    const auto spawned = Listener::method(this, &MouseClick::spawnHandler);
    const auto despawned = Listener::method(this, &MouseClick::despawnHandler);
    // Removed before being added, so that repeated resets leave one subscription instead of piling
    // them up.
    cls->removeEventListener(events::SpawnEvent::SPAWNED, spawned);
    cls->removeEventListener(events::DespawnEvent::DESPAWNED, despawned);
    cls->addEventListener(events::SpawnEvent::SPAWNED, spawned);
    cls->addEventListener(events::DespawnEvent::DESPAWNED, despawned);
  }
}

void MouseClick::spawnHandler(platform::events::Event& event) {
  if (auto* spawn = dynamic_cast<events::SpawnEvent*>(&event)) addListeners(spawn->entity);
}

void MouseClick::despawnHandler(platform::events::Event& event) {
  if (auto* despawn = dynamic_cast<events::DespawnEvent*>(&event)) removeListeners(despawn->entity);
}

void MouseClick::addListeners(const EntityPtr& entity) {
  if (!entity || entity->get_cleaned()) return;
  const auto& target = entity->get_mouseTarget();
  target->set_mouseEnabled(true);
  const auto listener = Listener::method(this, &MouseClick::mouseHandler);
  const auto buttons = buttonTypes(multiTouchSupported, rightClick);
  // Only linked outputs get a listener, so an event nobody uses is neither recorded nor sent to
  // peers.
  for (const char* type : {buttons.down, buttons.up, MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT})
    if (outputLinked(outputFor(type))) target->addEventListener(type, listener);
  if (auto layer = targetLayer(*entity)) layer->addChild(target);
  spriteToEntity[target] = entity;
  // A spawned entity tells its blocks when it is cleaned; placed ones leave through the despawn event.
  joinNodeRefs(entity);
}

// Can run more than once for the same entity, through the despawn event, onDespawn and
// resetEntity; a repeated call finds nothing left to remove.
void MouseClick::removeListeners(const EntityPtr& entity) {
  if (!entity) return;
  const auto id = entity->get_id();
  // mouseEvents is shared by all blocks, so the entry is erased only if this block recorded an
  // event for the entity. This comes before the target test, so the event goes even when the
  // entity has no target.
  if (pendingIds_.erase(id) > 0) mouseEvents.erase(id);
  _active = !pendingIds_.empty() && !global;
  const auto& target = entity->mouseTargetIfMade();
  if (!target) return;
  // The parent is checked because the target may have been moved to another container, which must
  // keep it.
  if (auto layer = targetLayer(*entity); layer && target->get_parent() == layer) layer->removeChild(target);
  const auto listener = Listener::method(this, &MouseClick::mouseHandler);
  const char* const touchTypes[] = {"touchBegin", "touchEnd"};
  const char* const mouseTypes[] = {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::RIGHT_MOUSE_DOWN,
                                    MouseEvent::RIGHT_MOUSE_UP};
  if (multiTouchSupported) {
    for (const char* type : touchTypes) target->removeEventListener(type, listener);
  } else {
    // Both buttons are removed whatever rightClick says now, as it may have changed since the
    // listeners were added.
    for (const char* type : mouseTypes) target->removeEventListener(type, listener);
  }
  target->removeEventListener(MouseEvent::ROLL_OVER, listener);
  target->removeEventListener(MouseEvent::ROLL_OUT, listener);
  spriteToEntity.erase(target);
}

void MouseClick::resetEntity(const EntityPtr& entity) { removeListeners(entity); }

void MouseClick::onDespawn(const EntityPtr& entity) { removeListeners(entity); }

// --- recording ---

bool MouseClick::onOpaquePixel(const core::Entity& entity, platform::events::Event& event) {
  // Without a bitmap there is no alpha to test, and the whole target counts as hit.
  const auto& bitmap = entity.mouseTargetBmap;
  if (!bitmap) return true;
  if (auto* mouse = dynamic_cast<MouseEvent*>(&event)) gPos = platform::geom::Point(mouse->get_stageX(), mouse->get_stageY());
  if (event.get_type() == MouseEvent::ROLL_OVER) {
    // The roll-over arrives with the pointer a pixel into the target.
    if (gPos.x > 2) gPos.x -= 1;
    // The limit of 2 keeps the shift from leaving the stage at its edge: 3 becomes 2, while 2 and
    // 1 stay as they are.
    if (gPos.y > 2) gPos.y -= 1;
  }
  const auto& data = bitmap->get_bitmapData();
  const platform::geom::Point local = bitmap->globalToLocal(gPos);
  // Outside the picture there is no pixel to read: the pointer is not on the image.
  if (!data || !(local.x >= 0 && local.y >= 0 && local.x < data->get_width() && local.y < data->get_height()))
    return false;
  // The top byte is the alpha, and any value above zero counts: 0x01000000 gives 1 and is a hit,
  // 0x00FFFFFF gives 0 and is not.
  return (data->getPixel32(num::toInt(local.x), num::toInt(local.y)) >> 24) >= 1;
}

void MouseClick::mouseHandler(platform::events::Event& event) {
  if (global) return;
  auto target = std::dynamic_pointer_cast<platform::display::Sprite>(event.get_target());
  if (!target) {
    TRACE("ERROR: invalid " + event.get_type() + " passed to mouse handler");
    return;
  }
  auto found = spriteToEntity.find(std::weak_ptr<platform::display::DisplayObject>(target));
  auto entity = found == spriteToEntity.end() ? nullptr : found->second.lock();
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR: invalid target passed to mouse handler " + target->get_name());
    return;
  }
  const std::string& type = event.get_type();
  // Roll-out skips the pixel test because the pointer has already left the image; testing it would
  // swallow the "out" event.
  if (skipAlpha && type != MouseEvent::ROLL_OUT && !onOpaquePixel(*entity, event)) return;
  const auto id = entity->get_id();
  mouseEvents[id] = type;  // a newer event of the same entity replaces the older one
  pendingIds_.insert(id);
  lastEventFrame = game::World::frame;
  _active = true;
  // Only this peer's own pawns are announced. The output number is sent rather than the event
  // type, and the receiving side can evaluate it directly.
  if (entity->get_isPawn() && entity->isMine) replicateClick(outputFor(type), entity);
}

// --- global mode ---

void MouseClick::initGlobalListener() {
  // The flag is set only at the very end, so a call made without a level leaves it false and a
  // later get_active() tries again.
  if (globalClicksHandled) return;
  auto level = game::World::currentLevel();
  if (!level) {
    auto cls = get_entityClass();
    TRACE("Error: Unable to add global click handler (level is null)! for " + (cls ? cls->get_name() : std::string("null")));
    return;
  }
  const auto buttons = buttonTypes(multiTouchSupported, rightClick);
  const auto listener = Listener::method(this, &MouseClick::mouseHandlerGlobal);
  level->addEventListener(buttons.down, listener);
  level->addEventListener(buttons.up, listener);
  globalLevel_ = level;
  std::shared_ptr<platform::display::Stage> stage = level->findStage();
  if (!stage && platform::app::Application::current()) stage = platform::app::Application::current()->stage();
  if (stage) {
    stage->addEventListener(Event::MOUSE_LEAVE, Listener::method(this, &MouseClick::stageLeaveHandler));
    globalStage_ = stage;
  }
  globalClicksHandled = true;
}

void MouseClick::removeGlobalListeners() {
  const auto listener = Listener::method(this, &MouseClick::mouseHandlerGlobal);
  // The level that received the listeners may no longer be the current one, so both are cleared.
  // If they are the same, the second pass finds nothing.
  for (const auto& level : {globalLevel_.lock(), game::World::currentLevel()})
    if (level)
      for (const char* type : kLevelTypes) level->removeEventListener(type, listener);
  if (auto stage = globalStage_.lock()) {
    stage->removeEventListener(Event::MOUSE_LEAVE, Listener::method(this, &MouseClick::stageLeaveHandler));
    stage->removeEventListener(MouseEvent::MOUSE_MOVE, Listener::method(this, &MouseClick::mouseMoveHandler));
  }
  if (rearmTimer_) platform::app::clearTimeout(rearmTimer_);
  rearmTimer_ = 0;
  globalLevel_.reset();
  globalStage_.reset();
  globalClicksHandled = false;
}

void MouseClick::mouseHandlerGlobal(platform::events::Event& event) {
  // create() installs these listeners on every block once a level exists, global or not, so a
  // block in entity mode has to ignore the event here.
  if (!global) return;
  const std::string& type = event.get_type();
  const auto output = outputFor(type);
  if (!outputLinked(output)) return;
  TRACE("[*CLICK*] store global mouse event [" + type + "] at frame:" + num::intToString(game::World::frame));
  lastEventFrame = game::World::frame;
  lastGlobalEvent = type;
  _active = true;
  replicateClick(output, nullptr);
}

void MouseClick::stageLeaveHandler(platform::events::Event& event) {
  // Coming back is a pointer move on the stage, listened for a little later.
  std::weak_ptr<Node> weak = weak_from_this();
  // Leaving again before the delay has passed replaces the waiting timer, so one at most is
  // pending.
  if (rearmTimer_) platform::app::clearTimeout(rearmTimer_);
  rearmTimer_ = platform::app::setTimeout(
      [weak] {
        auto node = std::static_pointer_cast<MouseClick>(weak.lock());
        if (!node) return;
        node->rearmTimer_ = 0;
        if (auto stage = node->globalStage_.lock())
          stage->addEventListener(MouseEvent::MOUSE_MOVE, Listener::method(node.get(), &MouseClick::mouseMoveHandler));
      },
      250);
  // The timer is set before this call because the call returns early when "out" is not linked;
  // "over" must still work on its own.
  mouseHandlerGlobal(event);
}

void MouseClick::mouseMoveHandler(platform::events::Event& event) {
  (void)event;
  // Removed on the first move, so one return to the window gives one "over" and not one for each
  // move.
  if (auto stage = globalStage_.lock())
    stage->removeEventListener(MouseEvent::MOUSE_MOVE, Listener::method(this, &MouseClick::mouseMoveHandler));
  // No roll-over arrives from the stage here, so one is made up and sent the usual way, with the
  // same link check, frame stamp and replication.
  MouseEvent over(MouseEvent::ROLL_OVER);
  mouseHandlerGlobal(over);
}

// --- firing ---

bool MouseClick::get_active() const {
  if (global && !globalClicksHandled) {
    // Installing listeners changes no observable state of the block's signals.
    const_cast<MouseClick&>(*this).initGlobalListener();
  }
  return _active || netClickEvents > 0;
}

// Called from the think of one entity. Another peer's pawn takes only clicks received from that
// peer; any other entity takes only local events.
void MouseClick::trigger(const EntityPtr& entity, double now) {
  (void)now;
  if (!entity || (!_active && netClickEvents <= 0)) return;
  if (entity->get_isPawn() && !entity->isMine) {
    if (_active) {
      // Local events never fire on another peer's pawn. One recorded on it would keep the block active for
      // good and hold back that peer's own clicks: it goes; those of this peer's entities stay.
      TRACE("ignore local click vs remote pawn");
      const auto id = entity->get_id();
      if (pendingIds_.erase(id) > 0) mouseEvents.erase(id);
      if (!global) _active = !pendingIds_.empty();
      if (_active || netClickEvents <= 0) return;
    }
    const std::string peer = entity->peerId.value_or("");
    auto& clicks = util::NetworkRegistry::get_instance()->netMouseClicks;
    auto click = clicks.find(peer);
    if (click == clicks.end()) {
      TRACE("ERROR! peer click null for peer:" + peer);
      return;
    }
    // A click meant for another entity of this peer stays in place until that entity thinks. A
    // global one is used up by the first of the peer's pawns to get here.
    if (click->second.entityId == entity->get_id() || click->second.global) {
      // Copied out first, since erase() invalidates the iterator. The click is also counted off
      // before evaluate(), so whatever that sets in motion finds it already spent.
      const auto event = click->second.event;
      clicks.erase(click);
      netClickEvents = num::sub(netClickEvents, 1);
      evaluate(entity, event, 1.0, std::nullopt, nullptr);
    }
    return;
  }
  // Reached with _active false when only a peer's click is waiting; that is not for this entity.
  if (!_active) return;
  if (global) {
    // An event recorded at frame 10 passes at frames 10 and 11; at 12 the test 11 < 12 holds and
    // the block goes inactive.
    if (lastEventFrame + 1 < game::World::frame) {
      _active = false;
      return;
    }
    TRACE("fire global mouse event '" + lastGlobalEvent + "' for " + entity->toString());
    // Stays active: every entity of the class fires in the frame after the event.
    evaluate(entity, outputFor(lastGlobalEvent), 1.0, std::nullopt, nullptr);
    return;
  }
  const auto id = entity->get_id();
  auto pending = mouseEvents.find(id);
  if (pending == mouseEvents.end()) {
    // Another block on the entity's classes may have fired it.
    if (pendingIds_.erase(id) > 0) _active = !pendingIds_.empty();
    TRACE("no mouse event found for id:" + num::intToString(id));
    return;
  }
  // A copy, not a reference: the erase below destroys the stored string, and the type is still
  // needed for the trace and the output.
  const std::string type = pending->second;
  mouseEvents.erase(pending);
  pendingIds_.erase(id);
  TRACE("fire mouse event type:" + type + " for entity:" + entity->toString() + " (id:" + num::intToString(id) + ")");
  // Other entities clicked in the same frame still fire in this frame's think.
  _active = !pendingIds_.empty();
  evaluate(entity, outputFor(type), 1.0, std::nullopt, nullptr);
}

// The block has no inputs, so index is the output to fire and is passed on unchanged.
void MouseClick::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  TRACE("eval mouse click for entity:" + (entity ? entity->toString() : std::string("null")));
  Node::evaluate(entity, index, num, str, list);
  evaluateOutputs(entity, index, num, str, list);
}

void MouseClick::replicateClick(std::int32_t event, const EntityPtr& entity) {
  auto world = game::World::_instance;
  // networkEnabled is worked out in reset(), so nothing is sent before the first one or for
  // classes that are not replicated as pawns.
  if (!networkEnabled || !world || !world->multiplayer) return;
  const bool isGlobal = !entity;
  // 0 is only a filler for global clicks; the isGlobal flag sent along tells the two kinds apart.
  const std::int32_t target = isGlobal ? 0 : entity->get_id();
  TRACE("replicate CLICK type:" + num::intToString(event) + " global:" + std::string(num::boolToString(isGlobal)) +
        " target:" + num::intToString(target));
  // The envelope first, so that it takes the earlier uid; the session's serializer encodes the payload.
  const server::PeerMsg msg(server::PeerMsg::MOUSE_CLICK);
  world->multiplayer->broadcast(msg, true, std::make_shared<server::PeerMsgMouseClick>(event, isGlobal, target));
}

const NodePropertyTable& MouseClick::properties() const {
  // Built once on first use, starting from the base node's properties, and shared by all blocks of
  // this type.
  static const NodePropertyTable table = PropertyTable<MouseClick>(Node::baseProperties())
                                             .member("global", &MouseClick::global)
                                             .member("rightClick", &MouseClick::rightClick)
                                             .member("skipAlpha", &MouseClick::skipAlpha);
  return table;
}

}  // namespace logic::triggers
