#pragma once
// The wheel menus of a level's canvas and what they do: the selection menu (Bundle, Cancel, Cut, Copy) that
// bundles the chosen blocks, and the menu of a click on the bare canvas (Import, Cancel, Paste) that pastes
// the behaviour clipboard. The workbench owns it; the open menus are the session's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace ui {

class Workbench;

class CanvasMenus {
 public:
  explicit CanvasMenus(Workbench& owner) : owner_(owner) {}
  CanvasMenus(const CanvasMenus&) = delete;
  CanvasMenus& operator=(const CanvasMenus&) = delete;

  // The menu for the blocks the band chose; it takes the last one's place.
  void offerSelectionMenu();
  // The menu of a click on the canvas, Paste only with something on the clipboard.
  void offerCanvasMenu();
  void menuHandler(std::int32_t selectedIndex);
  void pasteHandler(std::int32_t selectedIndex);
  // Moves the blocks into a new bundle on this level; link records crossing the edge land in `linkRecords`.
  logic::NodePtr bundleSelectedNodes(const std::vector<logic::NodePtr>& blocks, platform::Dynamic& linkRecords,
                                     const std::optional<std::string>& bundleId = std::nullopt);
  // Decodes pasted behaviour text into the level: null on success, else "Invalid Behavior Data" with
  // nothing of the text left behind.
  std::optional<std::string> paste(const std::string& text);

 private:
  Workbench& owner_;
};

}  // namespace ui
