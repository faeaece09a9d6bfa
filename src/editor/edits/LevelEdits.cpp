/*
 * Turns the level editor's bulk edits into form posts on one controller. A caller first makes a
 * request with its handlers, then passes it to one of the edit functions, which fills a form and
 * hands it to post(). Lists travel as a single text field, either joined with commas or as JSON.
 */
#include "editor/edits/LevelEdits.hpp"

#include "platform/dynamic/Json.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Num.hpp"
#include "server/PostData.hpp"

namespace edits {

namespace {

const char* const kEntity = "entity";

// Joins with commas and no trailing one: "4", "7", "9" give "4,7,9", and an empty list gives an
// empty text.
std::string joinedIds(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ",";
    out += p;
  }
  return out;
}

// The form carries all the edit's values, so the query parameters are left empty.
void post(Request& request, const char* action, platform::net::URLVariables form) {
  request.send(action, platform::Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

}  // namespace

std::shared_ptr<Request> levelEditsRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create(kEntity, 0, {"GRID SAVE FAIL", "Network Error!"}, std::move(onSuccess),
                         std::move(onFailure));
}

void moveEntities(Request& request, std::int32_t gameId, double cellsX, double cellsY, const std::string& ids) {
  namespace num = platform::system::num;
  platform::net::URLVariables form;
  form.set("game_id", num::intToString(gameId));
  // std::to_string would write a double with six decimals, 2 as "2.000000", so the number helper
  // makes the text.
  form.set("delta_x", num::numberToString(cellsX));
  form.set("delta_y", num::numberToString(cellsY));
  form.set("move_ids", ids);
  post(request, "move_list", std::move(form));
}

void deleteEntities(Request& request, std::int32_t gameId, const std::vector<std::string>& ids) {
  platform::net::URLVariables form;
  form.set("game_id", std::to_string(gameId));
  form.set("del_ids", joinedIds(ids));
  post(request, "destroy_list", std::move(form));
}

void pasteEntities(Request& request, std::int32_t gameId, std::int32_t levelId, const platform::Dynamic& records) {
  platform::net::URLVariables form;
  form.set("game_id", std::to_string(gameId));
  form.set("level_id", std::to_string(levelId));
  form.set("entities", platform::dynamic::Json::stringify(records));
  post(request, "new_list", std::move(form));
}

std::shared_ptr<Request> cloneSaveRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create(kEntity, 0, {"ERROR!! unable to save clones. Server error response.", "Unable to save clones"},
                         std::move(onSuccess), std::move(onFailure));
}

void saveClones(Request& request, const CloneStroke& stroke) {
  platform::net::URLVariables form;
  form.set("game_id", std::to_string(stroke.gameId));
  form.set("level_id", std::to_string(stroke.levelId));
  form.set("entity_class_id", std::to_string(stroke.classId));
  form.set("name_count", std::to_string(stroke.nameCount));
  // The order of the cells must survive the joining, since the reply's ids are matched to them by
  // position: "3/5" and "4/5" go as "3/5,4/5".
  form.set("positions", joinedIds(stroke.cells));
  post(request, "clone", std::move(form));
}

}  // namespace edits
