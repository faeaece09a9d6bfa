#pragma once
// What a level needs of the editor's sprite editor while it is open over the level: one step per logic
// frame. The editor's window implements it and puts itself in the level's drawWindow while it is open; the
// level never names the editor.

namespace game {

class ISpriteEditor {
 public:
  virtual ~ISpriteEditor() = default;
  // One frame of the open editor.
  virtual void think() = 0;
};

}  // namespace game
