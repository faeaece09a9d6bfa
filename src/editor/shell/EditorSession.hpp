#pragma once
// What the editor has open: the level editor, the tool bar, the tutorial, the behaviour window and the stack of
// levels it shows with what they share, the window holding the keys, the behaviour clipboard. Editor::install
// makes the one session and owns it; windows get it when they are built and reach each other through it, never
// through each other's statics. The session only holds; taking the windows down is Editor::closeAll's.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/edits/Request.hpp"
#include "editor/shell/LevelEditing.hpp"

class Grid;
namespace assets {
class SoundList;
}
namespace platform::events {
class KeyboardEvent;
}
namespace edits {
struct SpriteBrowserReplies;
}
namespace ui::imageeditor::v2 {
class SpriteEdit;
}
namespace ui {
class BehaviorSession;
class BitmapLabel;
class BehaviorWindow;
class Toolbar;
class Tutorial;
class Workbench;
}  // namespace ui

class EditorSession {
 public:
  // The session of this run: the installed editor's, or, for a window built with no editor installed, the same
  // one made on first asking. The reset between tests empties it and keeps it.
  static const std::shared_ptr<EditorSession>& current();

  // The level on screen in the behaviour window (the top of the stack), or none.
  std::shared_ptr<ui::Workbench> inFocus() const { return workbenches.empty() ? nullptr : workbenches.back(); }
  // Lets go of everything it holds.
  void clear();

  // The level editor: the first grid built.
  std::shared_ptr<Grid> grid;
  // The grid the controller made at start-up, or none (a test may build others first).
  std::shared_ptr<Grid> controllerGrid;
  // What the tool bar and the tutorial ask of a grid; never null (the editor's install puts the grid's in).
  std::shared_ptr<LevelEditing> level = std::make_shared<LevelEditing>();
  // Attached by nothing in an exported game.
  std::shared_ptr<ui::Toolbar> toolbar;
  // Made on first asking (ui::Tutorial::get_instance).
  std::shared_ptr<ui::Tutorial> tutorial;
  // The open behaviour window, if any.
  std::shared_ptr<ui::BehaviorWindow> behaviorWindow;
  // One still waiting for its opening check: not the open one yet, but the next window replaces it all the same.
  std::weak_ptr<ui::BehaviorWindow> behaviorWindowOpening;
  // Closed ones still waiting for a version answer or for the user's choice in the conflict dialog: nothing
  // else holds them once they are off the display.
  std::vector<std::shared_ptr<ui::BehaviorWindow>> behaviorWindowsAwaiting;
  // Behaviour saves sent and not yet answered: they outlive the window that sent them.
  edits::Unanswered behaviorSaves;
  // Achievement icons sent and not yet answered: an upload goes on after its window has closed.
  edits::Unanswered achievementUploads;
  // The levels of the graph the behaviour window went into, the one shown last.
  std::vector<std::shared_ptr<ui::Workbench>> workbenches;
  // What those levels share (ui::BehaviorSession::of makes it).
  std::shared_ptr<ui::BehaviorSession> behavior;
  // The blocks last copied in the behaviour window, as behaviour text.
  std::optional<std::string> behaviorClipboard;
  // What the behaviour window views while it plays live, or the last undo's message; made with the window's
  // content and dropped with the editor's windows.
  std::shared_ptr<ui::BitmapLabel> runningEntityLabel;
  // The sound picker's list of the run: made by the first picker, which fetches the uploads into it once.
  std::shared_ptr<assets::SoundList> soundList;
  // A class was renamed, made or deleted since the library was built: it is built again when it comes back.
  bool libraryDirty = false;
  // The sprite browser's lists as the server first gave them (made by the first browser): every later browser
  // of the run builds its menu from them.
  std::shared_ptr<edits::SpriteBrowserReplies> spriteBrowserReplies;
  // The sprite editor made last: the open one while it is on a display list (openSpriteEdit).
  std::weak_ptr<ui::imageeditor::v2::SpriteEdit> spriteEdit;
  std::shared_ptr<ui::imageeditor::v2::SpriteEdit> openSpriteEdit() const;
  // Closed sprite editors whose save waits for a version answer or the conflict dialog's choice.
  std::vector<std::shared_ptr<ui::imageeditor::v2::SpriteEdit>> spriteEditsAwaiting;

  // The window that holds the keys now (the tool bar, or the behaviour window while it is open) takes each key
  // event before the key router goes on. One holder at a time: the last to take them has them.
  struct Keys {
    std::function<void(platform::events::KeyboardEvent&)> down;
    std::function<void(platform::events::KeyboardEvent&)> up;
  };
  Keys keys;
};
