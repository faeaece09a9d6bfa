#pragma once
// The level editor's edits on the web API's "entity" controller: moves, deletes and pastes of a selection, and
// the clones of a painting stroke. Each request is a form POST whose fields go in the order given here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/edits/Request.hpp"

namespace edits {

// The request the grid's selection edits and pastes go by: a failure is traced as the grid's save failing and
// shows the network alert.
std::shared_ptr<Request> levelEditsRequest(ReplyHandler onSuccess, ReplyHandler onFailure);

// "move_list": the entities of these ids moved by whole cells (ids joined with ",").
void moveEntities(Request& request, std::int32_t gameId, double cellsX, double cellsY, const std::string& ids);
// "destroy_list": the entities of these ids deleted.
void deleteEntities(Request& request, std::int32_t gameId, const std::vector<std::string>& ids);
// "new_list": new entities in the level, their records ({"n", "x", "y", "cid"}) as one JSON list.
void pasteEntities(Request& request, std::int32_t gameId, std::int32_t levelId, const platform::Dynamic& records);

// A painting stroke's clones of one class, placed on cells "column/row".
struct CloneStroke {
  std::int32_t gameId = 0;
  std::int32_t levelId = 0;
  std::int32_t classId = 0;
  std::int32_t nameCount = 0;  // the next free number for entity names
  std::vector<std::string> cells;
};
// The request of one stroke's save: a failure is traced and shows the clones alert.
std::shared_ptr<Request> cloneSaveRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
// "clone": the stroke's entities made on the server; the reply holds their ids in the cells' order.
void saveClones(Request& request, const CloneStroke& stroke);

}  // namespace edits
