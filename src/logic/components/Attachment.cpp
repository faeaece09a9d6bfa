/*
 * Creates, announces and removes the entities that this block hangs on its holders, with
 * `entityToAttachment` as the record of who carries one. A signal passes evaluate, which retries a
 * missing class, refuses dead holders and asks mayAttach about networked classes; "on" then runs
 * attachTo, which calls announce to tell the multiplayer session. "off" and the resets drop the
 * map entry and detach the entity, but only "off" fires an output. The map holds weak references,
 * so an entry can outlive its attachment.
 */
#include "logic/components/Attachment.hpp"

#include <vector>

#include "assets/Image.hpp"
#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/components/SpawnBlock.hpp"
#include "platform/display/Tile.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "server/MultiplayerController.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::components {

namespace {
REGISTER_NODE("logic.components.Attachment", Attachment)

std::shared_ptr<server::MultiplayerController> attachmentSession() {
  // Null both without a world and without a running session; callers treat the two alike, as no
  // multiplayer.
  const auto& world = game::World::_instance;
  return world ? world->multiplayer : nullptr;
}
}  // namespace

Attachment::Attachment(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Attacher", .iconName = "attachment.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"on", "off"}, .outputNames = {"out", "out"}, .passIndices = {true, true}}) {
  serializable(record, {"entityClassId", "rotate"});
}

// Returns the id it was given even when it stores another: -3 is stored as 0 but returned as -3.
std::int32_t Attachment::set_entityClassId(std::int32_t id) {
  if (id <= 0) {
    set_status(std::string());
    _entityClassId = 0;
    return id;
  }
  // Stored before the lookup, so the id survives when no class is found and evaluate can try again
  // with it.
  _entityClassId = id;
  attachmentClass = chooseClass(*this, id, "ERROR: no attachment class found");
  return id;
}

EntityPtr Attachment::attachmentOf(const EntityPtr& holder) const {
  // A null holder takes the end iterator, so the map is never searched with a null key.
  const auto found = holder ? entityToAttachment.find(holder) : entityToAttachment.end();
  return found != entityToAttachment.end() ? found->second.lock() : nullptr;
}

void Attachment::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The class may have been missing when the id was set, so each signal retries until one is
  // found. With id 0 the retry finds nothing, and "on" is then refused below.
  if (!attachmentClass) {
    TRACE("Attempt to fixup missing EntityClass Attachment..");
    set_entityClassId(_entityClassId);
    if (attachmentClass) TRACE("Attachment fixup SUCCESS!");
  }
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR: attach signal without a live entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  // Asked for "off" as well as "on": a peer that may not attach to this holder may not detach from
  // it either. Classes without networking skip these rules.
  if (attachmentClass && attachmentClass->networkEnabled && !mayAttach(*entity)) {
    endProfile();
    return;
  }
  const auto held = entityToAttachment.find(entity);
  if (index == 0) {
    // Tests the entry, not the attachment. If a Destroyer has already removed the attachment, "on"
    // is still refused until "off" or a reset drops the entry.
    if (held != entityToAttachment.end()) {
      TRACE("trying to attach an entity that is already attached:" +
            (attachmentClass ? attachmentClass->toString() : std::string("null")));
    } else if (!attachmentClass) {
      TRACE("no entity class to attach");
    } else if (!game::World::currentLevel()) {
      TRACE("ERROR: no level to attach in; skipped");
    } else {
      attachTo(entity, numberOf(num));
      TRACE("...new attachment created ");
      evaluateOutputs(entity, 0, num, str, list);
      return;
    }
    endProfile();
    return;
  }
  if (index == 1) {
    if (held == entityToAttachment.end()) {
      endProfile();
      return;
    }
    // Removed by other means already (a Destroyer): the entry still goes and "off" still fires.
    if (const auto attachment = held->second.lock()) entity->detach(attachment);
    // Erased before the output fires, so an "on" that comes back through the chain finds the
    // holder free, and the iterator is not used after the chain may have changed the map.
    entityToAttachment.erase(held);
    TRACE("attachment removed");
    evaluateOutputs(entity, 1, num, str, list);
    return;
  }
  evaluateOutputs(entity, index, num, str, list);
}

// Picks the one side that creates a networked attachment, so that peers do not each make their
// own. The holder's class must be networked and a session must exist before the policy of the
// attached class is looked at.
bool Attachment::mayAttach(const core::Entity& holder) const {
  const auto& cls = *attachmentClass;
  const auto& holderClass = *holder.entityClass;
  const auto session = attachmentSession();
  if (!holderClass.networkEnabled) {
    TRACE("ERROR - cannot attach networked object (" + cls.toString() + ") to non-networked one:" +
          holderClass.toString());
    return false;
  }
  if (!session) {
    TRACE("ERROR - cannot attach/detach network object " + cls.toString() + " with no MP");
    return false;
  }
  switch (cls.get_replicationPolicy()) {
    case util::NetworkRegistry::POLICY_PAWN:
      if (!holder.get_isPawn()) {
        TRACE("ERROR: " + cls.toString() + " cannot be attached to non-pawn:" + holder.toString());
        return false;
      }
      if (!holder.isMine) {
        TRACE("skip pawn attach - will be handled by owner...");
        return false;
      }
      return true;
    // A pawn holder is left to its owner, whether or not that is the host. A holder of a shared
    // class is left to the host, so a client signalling on its own pawn passes the first test but
    // is refused if the pawn's class is itself shared.
    case util::NetworkRegistry::POLICY_SHARED:
      if (holder.get_isPawn() && !holder.isMine) {
        TRACE("skip shared obj attach - Pawn owner will handle it");
        return false;
      }
      if (holderClass.get_replicationPolicy() == util::NetworkRegistry::POLICY_SHARED && !session->isHost()) {
        TRACE("attaching shared objects, let the Host handle it");
        return false;
      }
      return true;
    default:
      TRACE("ERROR - attempt to attach with unknown ReplicationPolicy:" +
            std::to_string(cls.get_replicationPolicy()));
      return false;
  }
}

// Needs a class and a current level, both checked by evaluate, because it uses them without
// testing.
void Attachment::attachTo(const EntityPtr& holder, double value) {
  using platform::system::num::toInt;
  const auto origin = holder->get_fastOrigin();
  // The same whole coordinates go to createEntity and announce, so the session is told the place
  // where the entity was made.
  const std::int32_t x = toInt(origin.x), y = toInt(origin.y);
  auto attachment = attachmentClass->createEntity(x, y, true);
  entityToAttachment[holder] = attachment;
  // Id, start value and holder are set before announce, which hands the attachment to the session.
  attachment->set_id(util::UUID::nextTransientId());
  attachment->startValue = value;
  attachment->attachedTo = holder;
  attachment->rotateWithAttacher = rotate;
  announce(holder, attachment, x, y);
  const auto level = game::World::currentLevel();
  attachment->rebuildPhysics(level->simulator);
  attachment->pivotAtPictureMiddle();
  holder->attach(attachment);
  // The holder's present angle is copied once here, so an attachment made on a holder already
  // turned starts out aligned with it. A reversed holder picture is mirrored too, but only when
  // both entities have an image.
  if (attachment->rotateWithAttacher) {
    attachment->rotate(holder->get_rot(), false, true);
    const auto& holderImage = holder->get_image();
    const auto& image = attachment->get_image();
    if (holderImage && image && holderImage->reversed) {
      image->verticalFlip = holderImage->verticalFlip;
      image->flip(true);
    }
  }
}

void Attachment::announce(const EntityPtr& holder, const EntityPtr& attachment, std::int32_t x, std::int32_t y) {
  const auto session = attachmentSession();
  // Without networking or a session the attachment stays local and the rest of attachTo goes on as
  // usual.
  if (!attachmentClass->networkEnabled || !session) return;
  if (holder->get_isPawn() && holder->isMine) {
    // An attachment on the local pawn belongs to this side too, and is marked so before the
    // session gets it.
    attachment->isMine = true;
    TRACE("Attachment for local pawn OK");
    session->dynamicPawnSpawn(attachment, x, y, holder->get_id());
    return;
  }
  TRACE("Spawning shared object from host");
  std::int32_t holderId = holder->get_id();
  // Another peer's pawn is known to the others by the id it has on its owner's side.
  if (holder->get_isPawn() && holder->peerId) {
    const auto peer = session->netIdMap.find(*holder->peerId);
    if (peer != session->netIdMap.end())
      for (const auto& [theirs, ours] : peer->second)
        if (ours == holderId) {
          holderId = theirs;
          break;
        }
  }
  session->onSharedObjectSpawn(attachment, holderId);
  attachment->updateNetworking();
}

void Attachment::reset(bool flag) {
  (void)flag;
  // The keys are copied first because resetEntity erases entries, which would disturb a loop over
  // the map itself. The copies are weak, so the list keeps no holder alive.
  std::vector<std::weak_ptr<core::Entity>> holders;
  holders.reserve(entityToAttachment.size());
  for (const auto& entry : entityToAttachment) holders.push_back(entry.first);
  for (const auto& ref : holders) {
    if (const auto holder = ref.lock())
      resetEntity(holder);
    else
      entityToAttachment.erase(ref);  // a holder that is gone took its attachments with it
  }
}

void Attachment::resetEntity(const EntityPtr& holder) {
  const auto held = holder ? entityToAttachment.find(holder) : entityToAttachment.end();
  // A holder that may not be reset keeps both its attachment and its entry.
  if (held == entityToAttachment.end() || !holder->get_canReset()) return;
  const auto attachment = held->second.lock();
  entityToAttachment.erase(held);
  // The entry is gone by now, so an attachment that no longer lives needs no further work and "on"
  // works again for this holder.
  if (!attachment || attachment->get_cleaned()) return;
  const auto level = game::World::currentLevel();
  if (level && level->renderSurface)
    level->renderSurface->remove(attachment, attachment->entityClass->bgGlobalLayer ? 0 : 1, true);
  holder->detach(attachment);
}

const NodePropertyTable& Attachment::properties() const {
  // Restoring "entityClassId" goes through the setter, so the class is looked up along with it;
  // "rotate" is a plain flag.
  static const NodePropertyTable table =
      PropertyTable<Attachment>(Node::baseProperties())
          .accessor("entityClassId", &Attachment::get_entityClassId, &Attachment::set_entityClassId)
          .flag("rotate", &Attachment::rotate);
  return table;
}

}  // namespace logic::components
