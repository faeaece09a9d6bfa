/*
 * Feeds a pointer position into the node graph, x first and then y, both cut to whole numbers.
 * get_active gates the work for the whole block, while evaluate picks the source for each entity:
 * the peer registry for a pawn that is not this machine's own, the level's newMouse for everything
 * else. The initialized flag, cleared by reset, limits the initMouse request to the first
 * get_active call after it.
 */
#include "logic/triggers/MouseMove.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "render/TileRenderSurface.hpp"
#include "util/NetMouseInfo.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::triggers {

namespace num = platform::system::num;

REGISTER_NODE("logic.triggers.MouseMove", MouseMove)

MouseMove::MouseMove(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "MouseMove", .iconName = "cursor.png", .inputCount = 0, .outputCount = 2,
                     .outputNames = {"x", "y"}}) {
  // Pawns' pointers travel to the peers.
  if (entityClass && entityClass->get_replicationPolicy() == util::NetworkRegistry::POLICY_PAWN)
    util::NetworkRegistry::get_instance()->replicateMouseMove = true;
  isTrigger = true;
  serializable(record, {"gameCoords"});
}

bool MouseMove::get_active() const {
  auto level = game::World::currentLevel();
  if (!initialized) {
    if (level) level->initMouse();
    initialized = true;
  }
  if (level && level->newMouse) return true;
  return util::NetworkRegistry::get_instance()->isNetMouseInDirty();
}

void MouseMove::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, 0, 1.0, std::nullopt, nullptr);
}

void MouseMove::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) return;
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (entity->get_isPawn() && !entity->isMine) {
    const std::string peer = entity->peerId.value_or("");
    auto& registry = *util::NetworkRegistry::get_instance();
    // get_active may be true because of another peer or the local pointer, so this peer is asked
    // about by itself. The check must come before the fetch, which moves the easing on.
    if (!registry.isPeerNetMouseInDirty(peer)) return;
    auto info = registry.getNetMouseIn(peer);  // one easing step
    x = num::toInt(info->x);
    y = num::toInt(info->y);
    if (gameCoords) {
      x = num::sub(x, info->sx);
      y = num::sub(y, info->sy);
    }
  } else {
    auto level = game::World::currentLevel();
    if (!level || !level->newMouse) return;
    double px = level->newMouse->x;
    double py = level->newMouse->y;
    if (gameCoords) {
      // Subtracted before truncating, unlike a peer's pointer, which arrives in whole numbers.
      if (auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface)) {
        // With a pointer at 100.6 and a scroll of 10.9 this gives 89.7, sent as 89; cutting both
        // first would give 100 - 10 = 90. On another kind of surface the position stays
        // unscrolled.
        px -= surface->scroll.x;
        py -= surface->scroll.y;
      }
    }
    x = num::toInt(px);
    y = num::toInt(py);
  }
  // Both values are fixed before the first send, so a chain started by x cannot change the y that
  // follows.
  evaluateOutputs(entity, 0, static_cast<double>(x), std::nullopt, nullptr);
  evaluateOutputs(entity, 1, static_cast<double>(y), std::nullopt, nullptr);
}

void MouseMove::reset(bool flag) {
  (void)flag;
  initialized = false;
}

const NodePropertyTable& MouseMove::properties() const {
  static const NodePropertyTable table =
      PropertyTable<MouseMove>(Node::baseProperties()).member("gameCoords", &MouseMove::gameCoords);
  return table;
}

}  // namespace logic::triggers
