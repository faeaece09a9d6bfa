#pragma once
// The editor toolbar: a bar 48 pixels high across the bottom of the stage with Play, Library, Game Levels, Layer
// and Settings ("Done Cloning" stands in Library's place while cloning), the tool strip at the right edge and the
// three layer hints. Its parent is the grid: the strip, the hints and every window it opens go into the grid too.
// The editor makes one for a run that is not play-only (the session holds it); an exported game makes none. It
// keeps at most one pop-up open (currentPop) and marks that pop-up's button as the active one.
#include <functional>
#include <memory>
#include <string>

#include "editor/shell/EditorSession.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "widgets/components/Component.hpp"

enum class EditingTool;

namespace bitmapFont {
class BitmapFont;
class BitmapTextField;
}  // namespace bitmapFont
namespace core {
class EntityClass;
}
namespace platform::display {
class Bitmap;
class BitmapData;
class DisplayObjectContainer;
}  // namespace platform::display
namespace platform::events {
class KeyboardEvent;
}
namespace com::corvix::components {
class HBox;
class VBox;
}  // namespace com::corvix::components
namespace util {
class AssetLoader;
}

namespace ui {

class AtlasButton;
class BitmapLabel;
class IconButton;
class PopUp;

class Toolbar : public com::corvix::components::Component {
 public:
  static constexpr int TBAR_HEIGHT = 48;
  using BitmapPtr = std::shared_ptr<platform::display::BitmapData>;
  // The toolbar's pictures by their name ("play", "library", "sliders", "levels", "bg", "ok", "tools_strip"),
  // none for one that did not come.
  using Images = std::function<BitmapPtr(const std::string&)>;
  // Each picture's name and path, in the order they are asked for.
  struct Image {
    const char* id;
    const char* path;
  };
  static const Image IMAGES[7];

  // The bar at the bottom of the logical stage, its background first; no buttons until addButtons.
  static std::shared_ptr<Toolbar> create(std::shared_ptr<EditorSession> session = EditorSession::current());
  explicit Toolbar(std::shared_ptr<EditorSession> session = EditorSession::current());  // use create()

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  // True while activateButton closes the open pop-up (from the start of its close to its end), so that a
  // window whose closing would re-open itself can tell the toolbar is closing it.
  bool closingAllPopups = false;

  // Asks for the seven pictures; addButtons runs when they have come (or failed).
  void loadImages();
  // The version label, the button row, the tool strip and the hints; without the "ok" picture only the label
  // and the hints. The strip and the hints go into the toolbar's parent, which must exist by then.
  void addButtons(const Images& images);

  // Shows the editing parts and takes the keys (true), or hides them for play and lets the keys go.
  void toggleMode(bool editing);
  // Spans the bottom of the logical stage; the row, the hints, the strip and the open pop-up follow.
  void updateLayout();
  // Closes the open pop-up and makes the button the active one (none releases every button). A press on the
  // active button releases it instead: then false.
  bool activateButton(const std::shared_ptr<IconButton>& button);
  // Shows the button as the active one (none releases every button) and closes nothing: the library coming
  // back marks Library so while it still is active.
  void markActive(const std::shared_ptr<IconButton>& button);

  bool get_editing() const { return editing_; }
  // Play, Library, Game Levels, Settings and Layer follow it; "Done Cloning" and the tools do not.
  bool set_enabled(bool value) override;
  // Play, Library and Layer follow the level's editing.
  void editLevel(bool flag);

  // The window openers of Library, Game Levels, Layer and Settings: each opens its window on the grid against
  // its button, or closes it when its button was the active one.
  void library();
  void levels();
  void layers();
  void settings();
  // The edit window of a class picked in the library, against the Library button; the buttons stay as they are.
  std::shared_ptr<PopUp> showEntityEdit(const std::shared_ptr<core::EntityClass>& cls);
  // Play: "modeChange" from the toolbar; the controller switches modes.
  void play();
  // The main buttons ask the page for the pointer cursor; leaving one gives the automatic cursor back.
  void onIconMouseOver();
  void onIconMouseOut();

  // --- the tools, keys and clone painting (ToolbarTools.cpp) ---
  // The tool strip (pointer, select, hand, zoom; cells of `strip` when given), made in the toolbar's parent;
  // without a parent nothing is made.
  void addTools(const BitmapPtr& strip = nullptr);
  // The three layer hints, made in the toolbar's parent; with a bitmap font, made again in it where they
  // stand, shown or not as they were.
  void addHints(const std::shared_ptr<bitmapFont::BitmapFont>& font = nullptr);
  // Each hint centred on whole pixels, 68 above the bottom of the stage.
  void placeHints();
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
  // Clone painting: "Done Cloning" in Library's place, active, the only main button enabled. A second call
  // while cloning changes nothing.
  void showDoneCloning();
  // Ends clone painting: Library back, no button active, the grid's clone source cleared, the tutorial on.
  // Outside clone painting it only clears the clone source.
  void doneCloning();
  bool get_cloning() const { return cloning_; }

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

  std::shared_ptr<util::AssetLoader> loader;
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
  std::shared_ptr<com::corvix::components::HBox> toolBox;
  std::shared_ptr<AtlasButton> pointerBtn;
  std::shared_ptr<AtlasButton> selectBtn;
  std::shared_ptr<AtlasButton> handBtn;
  std::shared_ptr<AtlasButton> zoomBtn;
  std::shared_ptr<com::corvix::components::VBox> sidebar;
  // Which layer is being edited, shown for a while by the grid; none until addButtons.
  std::shared_ptr<bitmapFont::BitmapTextField> uiLayerHint;
  std::shared_ptr<bitmapFont::BitmapTextField> bgLayerHint;
  std::shared_ptr<bitmapFont::BitmapTextField> fgLayerHint;
  std::shared_ptr<BitmapLabel> version;
  std::shared_ptr<platform::display::Bitmap> bgTex;
  // Icon tints of the active button ("Done Cloning" takes the green one).
  platform::geom::ColorTransform blueXform;
  platform::geom::ColorTransform greenXform;

 private:
  // The tool button's press: the strip shows it, the first grid takes the tool.
  void pickTool(const std::shared_ptr<AtlasButton>& button, EditingTool tool);
  void buildButtons(const Images& images);
  // The shape every opener shares: its button active, the block settings closed, the window on the grid
  // against the button, the grid's current window and currentPop.
  std::shared_ptr<PopUp> openWindow(
      const std::shared_ptr<IconButton>& button, const char* what, bool northOnly,
      const std::function<std::shared_ptr<PopUp>(const std::shared_ptr<platform::display::DisplayObjectContainer>&)>&
          make);
  // Centres the row on whole pixels.
  void centreRow();

  bool editing_ = false;
  bool cloning_ = false;
};

}  // namespace ui
