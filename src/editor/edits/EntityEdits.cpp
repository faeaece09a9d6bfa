#include "editor/edits/EntityEdits.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/Perms.hpp"
#include "editor/edits/Request.hpp"
#include "game/Level.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace edits {

namespace {

using server::RESTClientEvent;

// The requests sent and not yet answered; a reply lets its own go once the entity has heard it.
Unanswered unanswered;

const platform::system::ResetRegistration resetOfEntityEdits{"edits::EntityEdits", [] { unanswered.clear(); }};

// The entity's handler, while the entity lives; the request goes after it either way.
ReplyHandler toEntity(const std::shared_ptr<core::Entity>& entity, void (core::Entity::*handler)(RESTClientEvent&)) {
  return [weak = std::weak_ptr<core::Entity>(entity), handler](RESTClientEvent& reply) {
    if (const auto e = weak.lock()) (e.get()->*handler)(reply);
    unanswered.release(reply);
  };
}

void send(const std::shared_ptr<core::Entity>& entity, const std::string& action, const platform::Dynamic& params) {
  auto request = Request::create("entity", entity->get_id(), {nullptr, "Cannot Update Object - Network Error!"},
                                 toEntity(entity, &core::Entity::saveHandler),
                                 toEntity(entity, &core::Entity::failureHandler));
  unanswered.keep(request);
  request->send(action, params);
}

bool maySave() {
  if (core::Perms::get_canSave()) return true;
  TRACE("[WARN] no permission to update entity, skipping...");
  return false;
}

}  // namespace

void saveEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || !maySave()) return;
  if (entity->get_cleaned()) {
    TRACE("ERROR - cannot save a cleaned entity:" + entity->name);
    return;
  }
  send(entity, entity->get_id() < 1 ? "new" : "update", entity->record());
}

void deleteEntity(game::Level& level, const std::shared_ptr<core::Entity>& entity) {
  const bool live = entity && !entity->get_cleaned();
  // Named as it stood: the clean-up takes its class and cell.
  const std::string unstored = live && entity->get_id() < 1 ? entity->toString() : std::string();
  level.destroyEntity(entity);
  if (!live || !maySave()) return;
  if (!unstored.empty()) {
    TRACE("ERROR - cannot destroy an entity that was never stored:" + unstored);
    return;
  }
  send(entity, "destroy", platform::Dynamic());
}

}  // namespace edits
