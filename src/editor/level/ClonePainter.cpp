/*
 * Turns a drag over grid cells into new entities of one painted class, then asks the server for
 * their ids. Each painted cell puts an entity into the level at once and records it in cloneList
 * under its cell key. Saving sends those keys in one request and keeps the entities in the reply
 * handler, which gives them the returned ids by position. A failed request or a reply without an
 * id list is passed to the owner through cloningFailed.
 */
#include "editor/level/ClonePainter.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/edits/Request.hpp"
#include "editor/level/GridOwner.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/ServerIds.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace clone_painter {

// The slash keeps cells apart whose digits would run together: column 1, row 23 gives "1/23",
// column 12, row 3 gives "12/3".
std::string cellKey(std::int32_t col, std::int32_t row) { return std::to_string(col) + "/" + std::to_string(row); }

}  // namespace clone_painter

using platform::Dynamic;
using server::RESTClientEvent;
namespace num = platform::system::num;

const ClonePainter::ClassPtr& ClonePainter::set_clone(const ClassPtr& v) {
  _clone = v;
  view_.buildCursor(_clone);
  return _clone;
}

ClonePainter::EntityPtr ClonePainter::buildClone() {
  TRACE("make new clone");
  const auto level = view_.level();
  if (!_clone || !level) {
    TRACE("ERROR - cannot make a clone without a painted class and a level");
    return nullptr;
  }
  // Cell indexes become level coordinates here: with a cell size of 32, column 3 starts at 96.
  const std::int32_t size = RunState::cellSize;
  auto entity = _clone->createEntity(num::mul(view_.cellX, size), num::mul(view_.cellY, size), false);
  if (!entity) return nullptr;
  entity->isMine = true;
  level->insert(entity);
  return entity;
}

void ClonePainter::paintCell() {
  if (!_clone) return;
  if (!cloneList) cloneList.emplace();
  auto key = clone_painter::cellKey(view_.cellX, view_.cellY);
  // A cell already painted is left alone, so moving within it or crossing it again does not stack
  // a second entity there. A cell whose entity could not be built is not recorded and can be tried
  // again.
  for (const auto& [done, entity] : *cloneList)
    if (done == key) return;
  if (auto entity = buildClone()) cloneList->emplace_back(std::move(key), std::move(entity));
}

void ClonePainter::saveClones() {
  if (!cloneList) {
    TRACE("unable to save null cloneList");
    return;
  }
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to add clones, skipping...");
    return;
  }
  // Both vectors are filled in the same order, so keys[i] and entities[i] describe the same clone;
  // the reply handler depends on that.
  std::vector<std::string> keys;
  std::vector<EntityPtr> entities;
  for (const auto& [key, entity] : *cloneList) {
    keys.push_back(key);
    entities.push_back(entity);
  }
  if (entities.empty()) {
    TRACE("no need to save empty clone list");
    return;
  }
  const auto level = view_.level();
  if (!level || !_clone) {
    TRACE("ERROR - cannot save clones without a level and a painted class");
    return;
  }

  // This stroke's reply fills this stroke's entities, then its request is let go.
  const auto self = view_.alongside(this);
  auto request = edits::cloneSaveRequest(edits::whileAlive(self,
                                                           [entities](ClonePainter& painter, RESTClientEvent& reply) {
                                                             painter.saveHandler(reply, entities);
                                                             painter.releaseCloneSave(reply);
                                                           }),
                                         edits::whileAlive(self, [](ClonePainter& painter, RESTClientEvent& reply) {
                                           painter.saveFailedHandler(reply);
                                         }));
  // Stored before sending, so that releaseCloneSave can find the request however early the reply
  // comes.
  cloneSaves_.push_back(request);
  edits::saveClones(*request,
                    {view_.world->id, level->id, _clone->get_id(), core::Entity::nameCount, std::move(keys)});
}

void ClonePainter::saveHandler(RESTClientEvent& event, const std::vector<EntityPtr>& entities) {
  const Dynamic ids = event.response.isObject() ? event.response.field("ids") : Dynamic();
  if (!ids.isList()) {
    TRACE("ERROR!! unable to save clones.");
    ui::ConnectionAlert::create("Unable to save clones");
    owner_.cloningFailed();
    return;
  }
  TRACE("clones saved:" + platform::dynamic::Json::stringify(event.response));
  // Only pairs present on both sides are handled: 3 ids for 5 entities set the first three.
  const std::size_t n = std::min(ids.length(), entities.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto id = serverId(ids.at(i));
    if (!id) {
      TRACE("ERROR - skipping clone id that is no whole number in range:" + platform::dynamic::Json::stringify(ids.at(i)));
      // Skipping still advances i, so later ids stay matched to their own entities.
      continue;
    }
    if (entities[i]) entities[i]->set_id(*id);
  }
}

void ClonePainter::saveFailedHandler(RESTClientEvent& event) {
  releaseCloneSave(event);
  owner_.cloningFailed();
}

void ClonePainter::releaseCloneSave(const platform::events::Event& reply) {
  // Matching by reply drops just the request it belongs to, leaving other strokes' saves pending.
  std::erase_if(cloneSaves_, [&reply](const auto& save) { return save->owns(reply); });
}
