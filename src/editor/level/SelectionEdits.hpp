#pragma once
// The selection's edits on the level and their one request: the multi-selection dragged on the select
// layer moves by whole cells ("move_list"), or, clicked, opens the select menu; a selection deleted leaves
// the level ("destroy_list").
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/geom/Point.hpp"

namespace edits {
class Request;
}
namespace platform::events {
class MouseEvent;
}
class GridSelection;
class GridView;
class LevelClipboard;

class SelectionEdits {
 public:
  SelectionEdits(GridView& view, GridSelection& selection, LevelClipboard& clipboard)
      : view_(view), selection_(selection), clipboard_(clipboard) {}

  // The request the moves and deletes go by; its replies reach the clipboard (a paste's ids may come on it).
  void build();

  void onSelectLayerMouseOver(platform::events::MouseEvent& event);
  void onSelectLayerMouseDown(platform::events::MouseEvent& event);
  void onSelectLayerMouseUp(platform::events::MouseEvent& event);
  // The release of a select-layer drag: every selected entity moves by whole cells, then "move_list".
  void moveSelection();
  // Backspace: the selection deleted, unless a window is open or a band is being drawn.
  void deleteSelected();
  // Takes the selection out of the level (releasing it when `cleanup`) and deletes it on the server.
  void deleteMultiSelectList(bool cleanup);

  // v divided by 32 to the nearest whole number (halves up), times 32.
  static std::int32_t nearest32(double v);

  std::shared_ptr<edits::Request> selectClient;
  std::optional<platform::geom::Point> selectLayerStartDragPos;

 private:
  GridView& view_;
  GridSelection& selection_;
  LevelClipboard& clipboard_;
};
