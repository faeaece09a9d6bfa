#pragma once
// The level editor's canvas over the running world. The two values a run needs from it, the game's cell
// size and the current editing layer, live in the run state (RunState::cellSize, RunState::editingLayer):
// the grid reads and writes them there.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace core {
class Entity;
}
namespace game {
class World;
}
namespace ui {
class Toolbar;
class Tutorial;
}  // namespace ui

enum class EditingTool { Pointer = 0, Move = 1, Select = 2, Zoom = 3 };
enum class ZoomDragDir { Vertical = 0, Horizontal = 1, Pending = 2 };

class Grid : public platform::display::Sprite {
 public:
  static const double DRAG_THRESHOLD;  // pixels, from the start-up density (1.0)
  static std::shared_ptr<ui::Toolbar> toolbar;
  static std::shared_ptr<Grid> instance;  // the first grid built

  // The grid over the world with the given cell size (which becomes the run's cell size, its half left as
  // it is); the first one becomes `instance`.
  static std::shared_ptr<Grid> create(const std::shared_ptr<game::World>& world, std::int32_t size);
  Grid();  // use create()

  static std::int32_t get_editingLayer();
  // Fades the layers that are not edited; without a level whose renderer has sprite layers it changes
  // nothing.
  static std::int32_t set_editingLayer(std::int32_t v);
  // v divided by 32 to the nearest whole number (halves up), times 32.
  static std::int32_t nearest32(double v);
  // Statics back to their start values (tests).
  static void resetStatics();

  std::shared_ptr<game::World> world;
  EditingTool currentTool = EditingTool::Pointer;
  bool editing = true;
  std::shared_ptr<ui::Tutorial> tutorial;
  std::shared_ptr<platform::display::Sprite> cursor;
  std::shared_ptr<platform::display::Sprite> scrollDisplay;
  std::shared_ptr<platform::display::Sprite> selectLayer;
  std::shared_ptr<platform::display::Sprite> selectIndicator;
  bool worldDragging = false;
  bool returningFromUIClick = false;
  std::int32_t dragOffsetX = 0;
  std::int32_t dragOffsetY = 0;

  bool get_enabled() const { return _enabled; }
  bool set_enabled(bool v);
  bool get_modalLock() const { return _modalLock; }
  bool set_modalLock(bool v);
  bool set_cursorVisible(bool v);
  // Side of the proximity outline the proximity blocks' settings show; below 1 there is none (0).
  std::int32_t get_proximitySize() const { return _proximitySize; }
  std::int32_t set_proximitySize(std::int32_t size);

  void editLevel(bool flag);
  void onLevelLoad();
  void onLevelUnload();
  void showTutorial();
  void hideTutorial();
  void hideHint() {}
  // Has the controller redraw the editor background, which follows the cell size.
  void buildGrid();

  // --- selection and clipboard (the editor's keys) ---
  // The entity window open on the grid; it keeps the clipboard keys while it is open.
  std::shared_ptr<platform::display::DisplayObject> currentWindow;
  // The selected entities, held weakly: a selection never keeps a removed entity.
  std::vector<std::weak_ptr<core::Entity>> multiSelectList;
  // The records of the copied entities.
  std::vector<platform::Dynamic> clipboard;
  // Deletes the selection from the level and the stored game.
  void deleteSelected();
  // The same; `flag` is kept for the editor's callers, which pass false from the cut key.
  void deleteMultiSelectList(bool flag);
  void copySelectionList();
  // Placing copies needs the editor's placement cursor, which is not built: traced and skipped.
  void paste();

 private:
  void build(const std::shared_ptr<game::World>& world, std::int32_t size);

  bool _enabled = false;
  bool _modalLock = false;
  std::int32_t _proximitySize = 0;
};
