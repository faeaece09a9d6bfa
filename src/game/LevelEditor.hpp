#pragma once
// What the world, its levels and the loading screen ask of the level editor. The editor installs its side
// once at start-up (editor/shell/Editor); a run without it is play-only, and then every call does nothing:
// no grid follows the levels, a loading screen shows without its editing, no sprite editor is open. Like the
// class registry it is wiring, not state: the resets leave it alone.
#include <cstdint>
#include <memory>

#include "base/Hooks.hpp"

namespace game {

class LoadingScreen;
class LoadingScreenEditing;

class ILevelEditor {
 public:
  virtual ~ILevelEditor() = default;

  // The grid of the level editor: a level starts loading (true) or a loading screen shows (false).
  virtual void editLevel(bool level) { (void)level; }
  virtual void onLevelLoad() {}
  virtual void onLevelUnload() {}
  virtual void hideHint() {}
  virtual void hideTutorial() {}
  // Sets the editing layer, fading the others.
  virtual void setEditingLayer(std::int32_t layer) { (void)layer; }
  // The game's cell size has been set (RunState::setCellSize): the grid's cursor follows it.
  virtual void cellSizeChanged(std::int32_t size) { (void)size; }
  // The editing of a loading screen made with the edit flag, or none: the screen shows without it.
  virtual std::shared_ptr<LoadingScreenEditing> editLoadingScreen(const std::shared_ptr<LoadingScreen>& screen) {
    return (void)screen, nullptr;
  }
};

struct LevelHooks : Hooks<ILevelEditor> {
  // The installed editor, else one that does nothing.
  static ILevelEditor& editor() { return get(); }
};

}  // namespace game
