#pragma once
// The level's clipboard: the cells and classes of the copied selection, pasted with its top row's leftmost
// placement under the cursor; the pasted entities wait for their server ids, and no further paste is sent
// meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace edits {
class Request;
}
namespace server {
class RESTClientEvent;
}
class GridSelection;
class GridView;

class LevelClipboard {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;

  // One copied placement: the cell and the class, nothing else of the entity.
  struct ClipboardRow {
    std::int32_t gx = 0;
    std::int32_t gy = 0;
    std::shared_ptr<core::EntityClass> eClass;
  };

  LevelClipboard(GridView& view, GridSelection& selection) : view_(view), selection_(selection) {}

  void copySelectionList();
  void paste();
  // A deleted class leaves no rows behind.
  void deleteFromClipboard(std::int32_t classId);
  // A reply to the selection edits, or (pasteReply) to the paste: a "new_list" one gives the pasted entities
  // their ids.
  void saveSelectSuccessHandler(server::RESTClientEvent& event, bool pasteReply);
  // Pasting opens again, the pasted entities keeping their provisional ids.
  void releasePasteLock(const std::string& why);

  std::vector<ClipboardRow> clipboard;
  // The pasted entities waiting for their server ids; while set, no further paste is sent.
  std::optional<std::vector<EntityPtr>> awaitingIds;

 private:
  GridView& view_;
  GridSelection& selection_;
  // The paste's own request, so that a later move or delete on the select request cannot drop the reply a
  // paste waits for.
  std::shared_ptr<edits::Request> pasteClient_;
};
