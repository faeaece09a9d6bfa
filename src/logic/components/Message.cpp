/*
 * Sends a named message, with the signal's number, to entities picked by the block's route.
 * evaluate closes the profile, then either takes recipients from what the sending entity remembers
 * or, for SendToSelected, asks the level's message registry. All deliveries end in sendTo, which
 * ignores a null recipient. Since a recipient's blocks run during delivery and may change the
 * lists involved, groups are served from copies. Loading accepts both the route name and older
 * flag fields, and saving writes the route name.
 */
#include "logic/components/Message.hpp"

#include <utility>

#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "util/MessageRegistry.hpp"

REGISTER_NODE("logic.components.Message", logic::components::Message)

namespace logic::components {

namespace {

NodeSetup messageSetup() {
  return NodeSetup{.name = "Message", .iconName = "mail_go.png", .inputCount = 1, .outputCount = 0,
                   .inputNames = {"send"}};
}

// A saved flag of the older records: true, or a non-zero number.
bool messageLegacyFlag(const platform::Dynamic& value) {
  // Text does not count: a saved "1" is no flag, while the number 1 is.
  return (value.isBool() && value.asBool()) || (value.isNumber() && value.toNumber() != 0);
}

}  // namespace

Message::Message(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, messageSetup()) {
  serializable(record, {"msg", "targetEntityId", "targetClassId", "route"});
  set_status(msg);
}

void Message::syncState() { set_status(msg); }

void Message::setRouteByName(const platform::Dynamic& name) {
  std::optional<MessageRoute> found;
  // The old name "S" is tested before the general lookup; a value that is not text finds nothing
  // and takes the error path.
  if (name.isText()) found = *name.textPtr() == "S" ? MessageRoute::SendToSelected : messageRouteByName(*name.textPtr());
  if (!found) {
    TRACE("ERROR: unknown message route " + platform::dynamic::Json::stringify(name) + " for " + toString() +
          "; keeping " + get_routeName());
    return;
  }
  route = *found;
}

void Message::serializable(const platform::Dynamic& record, const std::vector<std::string>&) {
  // Anything but an object leaves the member defaults: message "Hello" and route SendToSelf. An
  // object record starts from SendToSelected instead.
  if (!record.isObject()) return;
  TRACE("Message props");
  TRACE("data:" + platform::dynamic::Json::stringify(record));
  targetEntityId = record.field("targetEntityId").toInt();
  targetClassId = record.field("targetClassId").toInt();
  const auto savedMsg = record.field("msg");
  // A null name clears the default "Hello" to none rather than keeping it.
  msg = savedMsg.isNull() ? std::nullopt : std::optional<std::string>(savedMsg.toText());
  // A positive entity id selects delivery to that one entity in sendToSelected; otherwise the flag
  // is left alone.
  if (targetEntityId > 0) sendToEntity = true;
  route = MessageRoute::SendToSelected;
  const auto savedRoute = record.field("route");
  if (!savedRoute.isNull()) {
    setRouteByName(savedRoute);
    TRACE("found updated prop:" + get_routeName());
  }
  static constexpr std::pair<const char*, MessageRoute> legacy[] = {
      {"sendToLastContacted", MessageRoute::SendToLastContacted},
      {"sendToSelf", MessageRoute::SendToSelf},
      {"sendToAttached", MessageRoute::SendToAttached},
      {"sendReply", MessageRoute::SendReply},
      {"sendToEntity", MessageRoute::SendToSelected},
  };
  // There is no break, so the last set flag in table order wins: with sendToSelf and sendReply
  // both true, the route ends as SendReply. The sendToEntity key changes only the route here, not
  // the member of that name.
  for (const auto& [key, old] : legacy) {
    if (!messageLegacyFlag(record.field(key))) continue;
    route = old;
    TRACE(std::string("found old '") + key + "' - convert to route:" + get_routeName());
  }
  TRACE("message route:" + get_routeName());
}

// With no message name set, an empty name is sent.
void Message::sendTo(const EntityPtr& recipient, const SignalNum& num, const EntityPtr& sender) const {
  if (recipient) recipient->sendMessage(msg.value_or(std::string()), num, sender);
}

void Message::sendToAll(const std::vector<EntityPtr>& recipients, const SignalNum& num, const EntityPtr& sender) const {
  for (const auto& recipient : recipients) sendTo(recipient, num, sender);
}

// The sender is dereferenced for the trace, so it must not be null; evaluate has checked it before
// calling.
void Message::sendToRemembered(const EntityPtr& recipient, const char* how, const char* what, const SignalNum& num,
                               const EntityPtr& sender) const {
  if (!recipient) {
    TRACE(std::string("MISSING: no last ") + what + " for message");
    return;
  }
  TRACE(std::string("[Message (") + how + ")] " + sender->toString() + " send '" + msg.value_or(std::string()) +
        "' to " + recipient->toString());
  sendTo(recipient, num, sender);
}

void Message::sendToSelected(const SignalNum& num, const EntityPtr& sender) {
  const auto level = game::World::get_instance()->get_level();
  // Without a level or a registry the signal ends here, with no trace.
  const auto registry = level ? level->messageRegistry : nullptr;
  if (!registry) return;
  const std::string name = msg.value_or(std::string());
  // The flag takes precedence over targetClassId: the class is consulted only when it is false.
  if (sendToEntity) {
    sendTo(registry->entityByIdForMsg(targetEntityId, name), num, sender);
    return;
  }
  // The count, not the buffer's size, says how many entries are valid: a result of 3 takes
  // elements 0 to 2. The buffer must hold at least that many.
  const std::int32_t n = registry->entitiesByClassIdForMsg(targetClassId, name, entityList);
  if (n <= 0) return;
  // Served from a copy: a recipient's graph may send through this block again and refill the buffer.
  std::vector<EntityPtr> recipients(entityList.begin(), entityList.begin() + n);
  entityList.clear();
  sendToAll(recipients, num, sender);
}

void Message::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // No output closes the measurement, and a recipient's blocks open their own.
  endProfile();
  if (!entity) {
    TRACE("ERROR: message signal without an entity at " + toString() + "; skipped");
    return;
  }
  // Each case returns, so the trace after the switch is reached only by a route value that has no
  // case.
  switch (route) {
    case MessageRoute::SendToSelf:
      sendTo(entity, num, entity);
      return;
    case MessageRoute::SendToAttached: {
      // A copy: a recipient may detach itself or others while its graph runs.
      const auto riders = entity->attachments;
      sendToAll(riders, num, entity);
      return;
    }
    case MessageRoute::SendToLastSpawned:
      TRACE("SEND TO LAST SPAWNED");
      if (entity->spawned && !entity->spawned->empty()) {
        TRACE("FOUND IT");
        // Copied out of the list, because the recipient's graph may change the sender's spawned
        // entities while the message is handled.
        const auto last = entity->spawned->back();
        sendTo(last, num, entity);
      }
      return;
    case MessageRoute::SendToAllSpawned:
      if (entity->spawned && !entity->spawned->empty()) {
        // Entities spawned while this delivery runs are not in the copy, so this signal does not
        // reach them.
        const auto all = *entity->spawned;
        sendToAll(all, num, entity);
      }
      return;
    case MessageRoute::SendReply:
      // If the source is gone, lock() gives null and sendTo does nothing; unlike the contact and
      // raycast routes, this is not traced.
      sendTo(entity->lastMessageSource.lock(), num, entity);
      return;
    case MessageRoute::SendToLastContacted:
      sendToRemembered(entity->lastCollision.lock(), "contact", "collision", num, entity);
      return;
    case MessageRoute::SendToLastRaycast:
      sendToRemembered(entity->lastRaycast.lock(), "raycast", "raycast", num, entity);
      return;
    case MessageRoute::SendToSelected:
      sendToSelected(num, entity);
      return;
  }
  TRACE("ERROR! unable to route message via:" + get_routeName());
}

// Adds this block's fields to the base record. A missing message name is written as null, which
// loads back as none, and a target id is written only when positive: ids 5 and 0 store the entity
// and omit the class.
platform::Dynamic Message::data(platform::Dynamic record) {
  record = Node::data(std::move(record));
  record.setField("msg", msg ? platform::Dynamic(*msg) : platform::Dynamic());
  record.setField("route", get_routeName());
  if (targetEntityId > 0) record.setField("targetEntityId", targetEntityId);
  if (targetClassId > 0) record.setField("targetClassId", targetClassId);
  return record;
}

// Writing "route" goes through setRouteByName, so an unknown name keeps the current route. Writing
// "targetEntityId" sets the id alone, unlike loading a record; "sendToEntity" is a property of its
// own.
const NodePropertyTable& Message::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Message>(Node::baseProperties())
          .member("msg", &Message::msg)
          .member("targetEntityId", &Message::targetEntityId)
          .member("targetClassId", &Message::targetClassId)
          .accessor("route", &Message::get_routeName,
                    [](Message& block, const std::string& name) { block.setRouteByName(name); })
          .flag("sendToEntity", &Message::sendToEntity);
  return table;
}

}  // namespace logic::components
