#pragma once
// The editor toolbar. Nothing in an exported game attaches one (the session holds none); the
// controller and the grid call these when one is attached. It keeps at most one pop-up open (currentPop)
// and marks the button of that pop-up as the active one. Its tool strip and layer hints live in its parent
// (the grid); the tool buttons tell the first grid which tool is active.
#include <memory>

#include "editor/shell/EditorSession.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/geom/ColorTransform.hpp"

enum class EditingTool;

namespace bitmapFont {
class BitmapTextField;
}
namespace platform::display {
class BitmapData;
}
namespace platform::events {
class KeyboardEvent;
}
namespace com::corvix::components {
class VBox;
}

namespace ui {

class AtlasButton;
class IconButton;
class PopUp;

class Toolbar : public platform::display::Sprite {
 public:
  explicit Toolbar(std::shared_ptr<EditorSession> session = EditorSession::current());

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  // True while activateButton closes the open pop-up, so that a window whose closing would re-open itself
  // can tell the toolbar is closing it.
  bool closingAllPopups = false;

  // Shows the editing parts (true) or hides them for play.
  void toggleMode(bool editing);
  // Spans the top of the logical stage and re-places the open pop-up against its button.
  void updateLayout();
  // Closes the open pop-up and makes the button the active one (none releases every button). A press on the
  // active button releases it instead: then false.
  bool activateButton(const std::shared_ptr<IconButton>& button);

  bool get_editing() const { return editing_; }

  // The tool strip (pointer, select, hand, zoom; cells of `strip` when given) and the three layer hints,
  // made in the toolbar's parent; without a parent nothing is made.
  void addTools(const std::shared_ptr<platform::display::BitmapData>& strip = nullptr);
  bool get_enabled() const { return enabled_; }
  // Play, Library, Game Levels, Settings and Layer follow it; "Done Cloning" and the tools do not.
  bool set_enabled(bool value);
  // Play, Library and Layer follow the level's editing.
  void editLevel(bool flag);
  // The pointer tool again (nothing before the strip exists).
  void resetTool();
  // Releases the tool buttons other than `button`.
  void setSelection(const std::shared_ptr<AtlasButton>& button);
  void selectPointer();
  void selectSelector();
  void selectHand();
  void selectZoom();
  // The pointer over the strip hides the grid's placement cursor; leaving shows it under the pointer tool.
  void onAtlasBtnOver();
  void onAtlasBtnOut();
  // Clone painting: "Done Cloning" in Library's place, active, the only main button enabled.
  void showDoneCloning();
  // Ends clone painting: Library back, no button active, the grid's clone source cleared, the tutorial on.
  void doneCloning();

  // The toolbar's tool keys become the key router's callbacks (an editor window that had them hands them
  // back), or leave it.
  void addKeyListeners();
  void removeKeyListeners();
  // V, S, H and Z pick the pointer, select, hand and zoom tools; Space holds the hand until it is let go.
  // Ignored while a text field has the keys or with Control held.
  void onKeyDown(platform::events::KeyboardEvent& event);
  void onKeyUp(platform::events::KeyboardEvent& event);
  // The tool that the space bar's release goes back to, or none.
  std::shared_ptr<AtlasButton> selectReturn;

  // The open pop-up, or none; a pop-up closing on the grid clears it.
  std::shared_ptr<PopUp> currentPop;
  // The buttons activateButton selects and releases; none until built.
  std::shared_ptr<IconButton> libraryBtn;
  std::shared_ptr<IconButton> settingsBtn;
  std::shared_ptr<IconButton> levelsBtn;
  std::shared_ptr<IconButton> layersBtn;
  std::shared_ptr<IconButton> okBtn;  // "Done Cloning", a toggle
  std::shared_ptr<IconButton> playBtn;
  // The row of main buttons; its second child is Library, or "Done Cloning" while cloning.
  std::shared_ptr<platform::display::Sprite> toolBox;
  std::shared_ptr<AtlasButton> pointerBtn;
  std::shared_ptr<AtlasButton> selectBtn;
  std::shared_ptr<AtlasButton> handBtn;
  std::shared_ptr<AtlasButton> zoomBtn;
  std::shared_ptr<com::corvix::components::VBox> sidebar;
  // Which layer is being edited, shown for a while by the grid; none until addTools.
  std::shared_ptr<bitmapFont::BitmapTextField> uiLayerHint;
  std::shared_ptr<bitmapFont::BitmapTextField> bgLayerHint;
  std::shared_ptr<bitmapFont::BitmapTextField> fgLayerHint;
  // Icon tints of the active button ("Done Cloning" takes the green one).
  platform::geom::ColorTransform blueXform;
  platform::geom::ColorTransform greenXform;

 private:
  // The tool button's press: the strip shows it, the first grid takes the tool.
  void pickTool(const std::shared_ptr<AtlasButton>& button, EditingTool tool);

  bool editing_ = false;
  bool enabled_ = true;
};

}  // namespace ui
