/*
 * Writes one entity class to the server and settles the replies. save() applies local changes and
 * passes the class to sendClass(), and the reply comes back through saved() or failed(). A new
 * class's object, image and graph wait until saved() has the class's id, which then calls save()
 * again for edits made in between. The dirty flag is cleared on sending and set again on failure,
 * so unsent work stays marked.
 */
#include "editor/edits/ClassEdits.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/TagRegistry.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/edits/EntityEdits.hpp"
#include "editor/edits/Request.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "util/Metrics.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace edits {

using platform::Dynamic;
using server::RESTClientEvent;

namespace class_edits {

// Class saves and deletes sent and not yet answered; each reply lets its own go.
Unanswered classRequests;

const platform::system::ResetRegistration resetOfClassEdits{"edits::ClassEdits", [] { classRequests.clear(); }};

// An unset text still goes out as a parameter, holding a default Dynamic, so it stays distinct
// from a text that is set but empty.
Dynamic optionalText(const std::optional<std::string>& text) { return text ? Dynamic(*text) : Dynamic(); }

// A whole number of the reply that fits a record id or version; none for anything else ("x", 1e99, NaN).
std::optional<std::int32_t> replyInt(const Dynamic& value) {
  if (value.isInt()) return value.asInt();
  if (!value.isFloat()) return std::nullopt;
  // Truncated before the range check, so 7.9 gives 7 and 2147483647.9 still fits. The check must
  // come before the cast, because converting an out-of-range double to an integer is undefined.
  const double v = std::trunc(value.asFloat());
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// The result points into the level, so it is good only while the level lives. Null means the layer
// has no entity list.
const game::Level::EntityMap* editingList(game::Level& level) {
  switch (RunState::editingLayer) {
    case 0:
      return &level.bgEntities;
    case 1:
      return &level.entities;
    case 2:
      return &level.uiEntities;
    default:
      return nullptr;
  }
}

}  // namespace class_edits

Dynamic classParams(const core::EntityClass& cls, std::int32_t gameId) {
  const auto image = cls.get_image();
  // Without an image the four aabb values come from a default rectangle. sendClass() has the image
  // cache its bounds just before calling this.
  const platform::geom::Rectangle bounds = image ? image->bounds : platform::geom::Rectangle();
  // In this order: record() would put them in its own.
  std::vector<Dynamic::Field> fields{
      {"game_id", gameId},
      {"name", cls.get_name()},
      {"layer", cls.get_gameLayer()},
      {"collisionFilter", cls.collisionFilter},
      {"rows", cls.get_rows()},
      {"cols", cls.get_cols()},
      {"replication_policy", cls.get_replicationPolicy()},
      {"ui", cls.uiGlobalLayer},
      {"bg", cls.bgGlobalLayer},
      {"persistence", class_edits::optionalText(cls.persistence)},
      {"parent", cls.parentId},
      {"forward", class_edits::optionalText(cls.forward)},
      {"aabb_x", bounds.x},
      {"aabb_y", bounds.y},
      {"aabb_w", bounds.width},
      {"aabb_h", bounds.height},
      {"moves", cls.get_moves()},
      {"friction", cls.friction},
      {"restitution", cls.restitution},
      {"density", cls.density},
      {"collides", cls.collides},
      {"solid", cls.solid},
      {"gravity", cls.gravityEnabled},
      {"physics_rot", cls.get_physicsRotEnabled()},
      {"collider", class_edits::optionalText(cls.collider)},
  };
  Dynamic params = Dynamic::object();
  for (auto& field : fields) params.objectPtr()->set(std::move(field));
  return params;
}

std::string refuseClassName(const std::string& name) {
  // The limit counts bytes, so accented or non-Latin letters in UTF-8 use up more than one each.
  if (name.size() > kMaxClassName)
    return "a name of " + std::to_string(name.size()) + " bytes (at most " + std::to_string(kMaxClassName) + ")";
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative, fall
  // below 0x20 and be refused as control characters.
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "a name with control characters";
  return {};
}

ClassEdit::ClassEdit(std::shared_ptr<core::EntityClass> entityClass, std::shared_ptr<core::Entity> entity, bool isNew)
    : entityClass(std::move(entityClass)), entity(std::move(entity)), isNew(isNew) {}

ClassEdit::Saved ClassEdit::save(const std::string& name) {
  const auto world = game::World::get_instance();
  // inserted_ rather than isNew guards this block, since isNew stays true until a "new" succeeds
  // and save() may run several times before that.
  if (isNew && !inserted_ && entity && entityClass) {
    // The first object goes into the level with the first save only, however many saves wait for the id.
    entity->set_image(entityClass->get_image());
    if (const auto& image = entityClass->get_image()) image->entity = entity;
    if (const auto& level = world->get_level()) level->insert(entity);
    util::Metrics::trackEvent("ui", "newObj");
    inserted_ = true;
  }
  if (entity && physicsDirty && entityClass) entityClass->updatePhysics();
  if (!entityClass) return Saved::nothing;
  Saved result = Saved::nothing;
  if (isNew || entityClassDirty) {
    if (!core::Perms::get_canSave()) {
      TRACE("no permission to update entity class, skipping...");
      return Saved::refused;
    }
    if (creating_) {
      // The "new" is on its way: these edits go out as one update once its reply gives the id.
      entityClassDirty = true;
      // Only the latest name is kept: saves with "A" and then "B" during the wait go out as one
      // update named "B".
      pendingName_ = name;
      return Saved::nothing;
    }
    sendClass(name);
    result = Saved::sent;
  }
  // A new class's object and graph wait for the class's id.
  if (isNew) return result;
  if (entityDirty && entity) {
    saveEntity(entity);
    entityDirty = false;
  }
  if (entityClass->behaviorsDirty) {
    TRACE("Save moved UI elements");
    entityClass->saveBehaviors();
    entityClass->behaviorsDirty = false;
  }
  return result;
}

// A refused name does not stop the save; the other fields go out under the name the class already
// has. The waiting name is dropped first, since this call's name replaces it.
void ClassEdit::sendClass(const std::string& name) {
  pendingName_.reset();
  if (const std::string why = refuseClassName(name); !why.empty())
    TRACE("ERROR - class name refused, keeping \"" + entityClass->get_name() + "\": " + why);
  else if (name != entityClass->get_name())
    entityClass->set_name(name);
  // Cleared before sending, so an edit made while the request is out sets the flag again and is
  // not lost when the reply arrives.
  entityClassDirty = false;
  const std::int32_t id = isNew ? -1 : entityClass->get_id();
  if (!isNew && id < 1) {
    TRACE("******* THIS SHOULD NEVER HAPPEN *******");
    TRACE("      attempted to save a zero id");
    TRACE("******* THIS SHOULD NEVER HAPPEN *******");
    entityClassDirty = true;  // nothing is sent: the edits stay to be saved
    return;
  }
  // Both handlers own the edit through this pointer, which keeps it alive after its window closes
  // for as long as the request is held.
  const auto self = shared_from_this();
  auto request = Request::create(
      "entity_class", id, {}, [self](RESTClientEvent& reply) { self->saved(reply); },
      [self](RESTClientEvent& reply) { self->failed(reply); });
  // Kept, and counted below, before it is sent, so the reply handlers find the list and the
  // counters already up to date.
  class_edits::classRequests.keep(request);
  if (const auto& image = entityClass->get_image()) image->cacheBounds();
  creating_ = isNew;
  ++inFlight_;
  request->send(isNew ? "new" : "update", classParams(*entityClass, game::World::get_instance()->id));
}

void ClassEdit::saved(RESTClientEvent& reply) {
  // Releasing the request can drop the last handler that owns this edit; the local pointer keeps
  // the object valid until the method returns.
  const auto keep = shared_from_this();
  class_edits::classRequests.release(reply);
  --inFlight_;
  // Remembered before the flag is cleared. The flag must be down by the time save() is called
  // below, or that save would only wait again.
  const bool wasNew = creating_;
  creating_ = false;
  const Dynamic& data = reply.response;
  const Dynamic idValue = data.isObject() ? data.field("id") : Dynamic();
  const auto id = class_edits::replyInt(idValue);
  // isNew stays as it is too, so a class whose "new" brought no usable id is sent as "new" again
  // by the next save.
  if (!id || *id < 1) {
    // The class keeps its id and version, and its edits wait for the next save.
    TRACE("ERROR - Got invalid entity class id from server:" + idValue.toText());
    entityClassDirty = true;
    return;
  }
  const auto version = data.isObject() ? class_edits::replyInt(data.field("version")) : std::nullopt;
  entityClass->set_id(*id);
  if (version)
    entityClass->version = *version;
  else
    TRACE("ERROR - no class version in the save reply, keeping " + std::to_string(entityClass->version));
  TRACE("entity class saved id:" + std::to_string(entityClass->get_id()) +
        " version:" + std::to_string(entityClass->version));
  // Replies to updates end here; the steps below run once, for the reply that gave the class its
  // id.
  if (!wasNew || !isNew) return;
  // Inserted only after set_id(), because deleteAll() takes the class out of the library by that
  // id.
  game::World::get_instance()->library->insert(entityClass);
  TRACE("created new class, so save new entity");
  // Has to change before the save() below, which would otherwise send a second "new".
  isNew = false;
  if (entity) saveEntity(entity);
  if (const auto& image = entityClass->get_image()) image->save();
  // The object has just been sent; with the flag still set, the save() below would send it a
  // second time.
  entityDirty = false;
  // Edits made while the "new" was on its way.
  if (entityClassDirty || entityClass->behaviorsDirty) save(pendingName_.value_or(entityClass->get_name()));
}

// For a failed "new", isNew stays true and creating_ goes down, so the next save sends "new"
// again. inserted_ is left set, so the object does not enter the level twice.
void ClassEdit::failed(RESTClientEvent& reply) {
  const auto keep = shared_from_this();
  class_edits::classRequests.release(reply);
  --inFlight_;
  creating_ = false;
  ui::ConnectionAlert::create("Unable to save changes!");
  // Nothing is retried, but the next OK sends the edits again.
  entityClassDirty = true;
}

bool ClassEdit::deleteAll() {
  if (!entityClass) return false;
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to delete entity class, skipping...");
    return false;
  }
  const auto world = game::World::get_instance();
  if (const auto& level = world->get_level()) {
    if (const auto* list = class_edits::editingList(*level)) {
      // Works from a copy, because removing entities would change the list while it is being
      // walked.
      const std::vector<std::shared_ptr<core::Entity>> snapshot = list->values();
      for (const auto& e : snapshot)
        if (e && e->entityClass == entityClass) level->removeEntity(e);
    } else {
      TRACE("ERROR - no entity list for editing layer " + std::to_string(RunState::editingLayer));
    }
  }
  const std::int32_t id = entityClass->get_id();
  world->library->remove(id);
  util::TagRegistry::get_instance()->unregisterClass(entityClass->get_name());
  // An id below 1 names no stored record, so only the local removal above takes place, and that
  // still counts as done.
  if (id < 1) {
    TRACE("ERROR - cannot destroy a class that was never stored:" + entityClass->get_name());
    return true;
  }
  // These handlers do not hold the edit, so it may be gone before the answer comes, and inFlight()
  // does not count this request.
  auto request = Request::create(
      "entity_class", id, {nullptr, "Unable to delete this object type!"},
      class_edits::classRequests.releasing(nullptr), class_edits::classRequests.releasing(nullptr));
  class_edits::classRequests.keep(request);
  request->send("destroy");
  return true;
}

}  // namespace edits
