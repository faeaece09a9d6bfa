/*
 * Copies the selection as rows of cell and class, and pastes them as new entities shifted so that
 * one anchor row lands on the cursor's cell. A paste puts its entities into the level at once and
 * then sends their records; the reply brings server ids, which are matched to the entities by
 * position. awaitingIds is both the list to match and the lock on pasting: paste sets it, and a
 * usable reply, a bad one or a failed request clears it.
 */
#include "editor/level/LevelClipboard.hpp"

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/edits/Request.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/ServerIds.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace level_clipboard {

using platform::Dynamic;

// A reply that carries nothing: none, or the empty object the client makes of an empty body.
bool emptyReply(const Dynamic& response) {
  if (response.isNull()) return true;
  const auto object = response.asObject();
  return object && object->empty();
}

}  // namespace level_clipboard

using platform::Dynamic;
using server::RESTClientEvent;
namespace num = platform::system::num;

void LevelClipboard::copySelectionList() {
  const auto& selectedList = selection_.selectedList;
  // An empty selection returns before the clear below, so the rows of the previous copy can still
  // be pasted.
  if (selectedList.empty()) {
    TRACE("Nothing to copy, ignore...");
    return;
  }
  view_.updateWheelMenus();
  clipboard.clear();
  for (const auto& entity : selectedList) {
    if (!entity || entity->get_cleaned()) continue;  // nothing of a released entity is left to copy
    clipboard.push_back({num::toInt(entity->gridPos.x), num::toInt(entity->gridPos.y), entity->entityClass});
  }
}

void LevelClipboard::paste() {
  if (view_.currentTool != EditingTool::Pointer) {
    TRACE("Can only paste when using pointer.");
    return;
  }
  if (awaitingIds) {
    TRACE("Pending paste request in flight, ignore!");
    return;
  }
  if (clipboard.empty()) {
    TRACE("don't paste empty clipboard");
    return;
  }
  const auto level = view_.level();
  if (!level) {
    TRACE("ERROR - cannot paste without a level");
    return;
  }
  // The top row's leftmost placement lands under the pointer; the first of equals wins.
  const ClipboardRow* anchor = &clipboard.front();
  for (const auto& row : clipboard)
    if (row.gy < anchor->gy || (row.gy == anchor->gy && row.gx < anchor->gx)) anchor = &row;
  // With rows at (5,3), (2,4) and (4,3) the anchor is (4,3), since the row counts before the
  // column. For a cursor on cell (10,10) the offsets are 6 and 7, and the rows land at (11,10),
  // (8,11) and (10,10).
  const std::int32_t offX = num::sub(view_.cellX, anchor->gx);
  const std::int32_t offY = num::sub(view_.cellY, anchor->gy);
  const std::int32_t size = RunState::cellSize;

  Dynamic::List records;
  // Engaged before the loop, so a paste that ends up creating no entity still holds the lock until
  // its reply.
  awaitingIds.emplace();
  for (const auto& row : clipboard) {
    if (!row.eClass) continue;
    const std::int32_t col = num::add(row.gx, offX);
    const std::int32_t r = num::add(row.gy, offY);
    auto image = row.eClass->get_image() ? row.eClass->get_image()->clone() : nullptr;
    // The entity is made at pixels, the record below is sent in cells: column 11 with 30-pixel
    // cells is x 330 here and 11 there.
    auto entity = core::Entity::create(row.eClass, num::mul(col, size), num::mul(r, size), image, level->id);
    if (!entity) continue;
    level->insert(entity);
    // Both lists grow together, and skipped rows enter neither, so entry i of awaitingIds is the
    // entity of record i. The reply's ids are handed out by that index; adding to one list alone
    // would give entities each other's ids.
    awaitingIds->push_back(entity);
    records.push_back(Dynamic::record({{"n", entity->name}, {"x", col}, {"y", r}, {"cid", row.eClass->get_id()}}));
  }

  // Made on the first paste and reused by later ones. Its success handler passes pasteReply as
  // true, and its failure handler opens the lock, which would otherwise block pasting for good.
  if (!pasteClient_) {
    const auto self = view_.alongside(this);
    pasteClient_ = edits::levelEditsRequest(
        edits::whileAlive(self, [](LevelClipboard& c, RESTClientEvent& reply) { c.saveSelectSuccessHandler(reply, true); }),
        edits::whileAlive(self, [](LevelClipboard& c, RESTClientEvent&) { c.releasePasteLock("paste request failed"); }));
  }
  edits::pasteEntities(*pasteClient_, view_.world->id, level->id, Dynamic::list(std::move(records)));
}

void LevelClipboard::deleteFromClipboard(std::int32_t classId) {
  // Walks from the back, so that an erase shifts only rows already looked at and several rows of
  // the same class all go.
  for (auto i = clipboard.size(); i-- > 0;) {
    if (clipboard[i].eClass && clipboard[i].eClass->get_id() == classId) {
      TRACE("found deleted entity class in clipboard!");
      clipboard.erase(clipboard.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void LevelClipboard::saveSelectSuccessHandler(RESTClientEvent& event, bool pasteReply) {
  if (level_clipboard::emptyReply(event.response)) {
    ui::ConnectionAlert::create("Network Error!");
    // An empty reply to another edit says nothing about a paste still on its way, so only the
    // paste's own reply opens the lock.
    if (pasteReply) releasePasteLock("paste reply without a body");
    return;
  }
  const Dynamic method = event.response.isObject() ? event.response.field("method") : Dynamic();
  // The paste's own reply goes on whatever its method says; a reply to the selection edits goes on
  // only as "new_list".
  if (!pasteReply && method.asText() != "new_list") return;  // "move_list", "destroy_list": nothing to do

  if (!awaitingIds) {
    TRACE("ERROR - new_list reply without a pending paste, ignored");
    return;
  }
  const Dynamic ids = event.response.field("ids");
  const auto& pasted = *awaitingIds;
  // Every id is checked before one is assigned, so a bad reply leaves no paste half renumbered.
  // Three pasted entities and two ids fail on the length alone, and the loop is not entered.
  bool valid = ids.isList() && ids.length() == pasted.size();
  for (std::size_t i = 0; valid && i < pasted.size(); ++i) valid = serverId(ids.at(i)).has_value();
  if (!valid) {
    ui::ConnectionAlert::create("Network Error!");
    releasePasteLock("paste reply ids missing, of the wrong number or out of range: " +
                     platform::dynamic::Json::stringify(ids));
    return;
  }
  for (std::size_t i = 0; i < pasted.size(); ++i)
    if (pasted[i]) pasted[i]->set_id(*serverId(ids.at(i)));
  // Must come last: pasted refers to the list inside awaitingIds, which this destroys.
  awaitingIds.reset();
}

void LevelClipboard::releasePasteLock(const std::string& why) {
  if (!awaitingIds) return;
  // Nothing is rolled back: the pasted entities stay, with the ids they were made with.
  TRACE("Warning: " + why + "; " + std::to_string(awaitingIds->size()) +
        " pasted entities keep their provisional ids, pasting is open again");
  awaitingIds.reset();
}
