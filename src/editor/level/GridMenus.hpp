#pragma once
// The grid's wheel menus and what their picks do: the create menu on an empty cell (Cancel, Create, and
// Paste once something is copied), the edit menu on an entity (Edit, Cancel, Delete, Clone) and the select
// menu on a band's selection (Copy, Cancel, Delete, Cut).
namespace platform::events {
class Event;
}
class ClonePainter;
class EntityDrag;
class GridOwner;
class GridSelection;
class GridView;
class LevelClipboard;
class SelectionEdits;
class WorldPan;

class GridMenus {
 public:
  // What the menus act on.
  struct Parts {
    GridView& view;
    GridSelection& selection;
    LevelClipboard& clipboard;
    SelectionEdits& edits;
    ClonePainter& painter;
    EntityDrag& drag;
    WorldPan& pan;
    GridOwner& owner;
  };

  explicit GridMenus(const Parts& parts) : p_(parts) {}

  void createMenuHandler(platform::events::Event& event);
  void editMenuHandler(platform::events::Event& event);
  void selectMenuHandler(platform::events::Event& event);
  // The create window at the cursor's cell.
  void createNewObject();

 private:
  // A pick on the create or edit menu is this press's whole meaning: the grid's own handlers do not see it,
  // and no drag follows from it.
  void endMenuPick(platform::events::Event& event);

  Parts p_;
};
