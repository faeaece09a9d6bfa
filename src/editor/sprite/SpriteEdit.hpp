#pragma once
// The sprite and animation editor window over an entity class's image: the hub that owns the canvas, the tool
// column, the right column, the animation strip and the drawing history. It opens over the editor (the game
// world hidden, the grid locked), takes pointer input over its drawing area and hands it to the current tool;
// closing it is how the edit is stored: the frames are joined back into one atlas, the class's image takes the
// picture and, for a real class, it is saved (after a version check in a team game). "close" follows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "game/ISpriteEditor.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/Point.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace assets {
class Image;
}
namespace core {
class EntityClass;
}
namespace math {
class Size;
}
namespace model {
class DrawHistory;
}
namespace platform::display {
class Bitmap;
class BitmapData;
class Shape;
class Sprite;
}  // namespace platform::display
namespace platform::geom {
class Matrix;
}
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events
namespace com::corvix::components {
class Label;
}
namespace game {
class Level;
}
namespace events {
class VersionCheckEvent;
}
namespace util {
class AssetLoader;
}
namespace ui {
class ConfirmWindow;
class TitleLabel;
class ConflictAlert;
class SpriteBrowserNew;
}  // namespace ui

namespace ui::imageeditor::v2 {

class AnimationPanel;
class EditableBitmap2;
class ImportScreen;
class RightPanel;
class SpriteTools;

class SpriteEdit : public com::corvix::components::WindowComponent, public game::ISpriteEditor {
 public:
  // In the parent (the overlay); `allowResize` false keeps the picture's size (an achievement's icon).
  static std::shared_ptr<SpriteEdit> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            const std::shared_ptr<core::EntityClass>& entityClass,
                                            bool allowResize = true);
  SpriteEdit(std::shared_ptr<core::EntityClass> entityClass, bool allowResize);  // use create()
  ~SpriteEdit() override;

  // Window.
  void buildUI();
  void onLoadVersionCheckComplete(platform::events::Event& event);
  void onSpriteReload(platform::events::Event* event = nullptr);
  void addImage(platform::events::Event* event = nullptr);
  void drawPaper();
  void loadComplete(platform::events::Event* event = nullptr);
  void resetImage(platform::events::Event* event = nullptr);
  void think() override;
  void close(platform::events::Event* event = nullptr);

  // Canvas input and cursors.
  void mouseDown(platform::events::MouseEvent& event);
  void mouseMove(platform::events::MouseEvent& event);
  void mouseUp(platform::events::MouseEvent& event);
  void mouseOver(platform::events::MouseEvent& event);
  void mouseOut(platform::events::MouseEvent& event);
  void onMouseWheel(platform::events::MouseEvent& event);
  void mouseEventToPixels(platform::events::MouseEvent& event);
  bool isMouseOverBitmap(const platform::events::MouseEvent& event) const;
  bool isMouseOverSelection(const platform::events::MouseEvent& event) const;
  void updateCursorPos(const platform::events::MouseEvent& event);
  void setCursor(platform::events::Event* event = nullptr);
  void forceCursor(const std::string& name, platform::events::Event* event = nullptr);
  void revertCursor(platform::events::Event* event = nullptr);
  void zoomIn(platform::events::Event* event = nullptr);
  void zoomOut(platform::events::Event* event = nullptr);
  void updateDisplayBuffer();
  void updateOnionSkin(const std::shared_ptr<platform::display::BitmapData>& data);
  void updateDrawHistory();
  void undo(platform::events::Event* event = nullptr);
  void redo(platform::events::Event* event = nullptr);

  // Transforms, sprite size, browser and import.
  void prepareForTransform();
  void rotate(platform::events::Event* event = nullptr);
  void flipH(platform::events::Event* event = nullptr);
  void flipV(platform::events::Event* event = nullptr);
  void setNewSprite(const std::shared_ptr<platform::display::BitmapData>& bitmap,
                    const std::optional<platform::geom::Matrix>& matrix, const std::optional<math::Size>& size);
  void newBitmapSelected(platform::events::Event* event = nullptr);
  void toggleSpriteBrowser(bool show);
  void importImage(const std::vector<std::shared_ptr<platform::display::BitmapData>>& frames);
  void importClose(platform::events::Event* event = nullptr);
  void resizeGrid(platform::events::Event* event = nullptr);
  void updateFrame();
  void updateFrameStats(platform::events::Event* event = nullptr);
  void updateStats() {}

  // The frame budget for a frame of this many pixels (the tile-resize preview counts its new size).
  void updateFrameStats(double pixels);

  // Saving on close.
  void onClose(platform::events::Event& event) override;
  void onSaveVersionCheckComplete(platform::events::Event& event);
  void onConflictOverwrite(platform::events::Event* event = nullptr);
  void onConflictRevert(platform::events::Event* event = nullptr);

  std::shared_ptr<SpriteTools> spriteTools;
  std::shared_ptr<RightPanel> rightPanel;
  std::shared_ptr<SpriteBrowserNew> spriteBrowser;
  std::shared_ptr<model::DrawHistory> history;
  bool pendingHistory = false;
  bool unhandledFrameChange = true;
  std::shared_ptr<platform::display::Sprite> container;
  std::shared_ptr<platform::display::Shape> gridDisplay;
  std::shared_ptr<platform::display::Shape> frame;
  std::shared_ptr<platform::display::Sprite> canvas;
  std::shared_ptr<platform::display::Shape> paper;
  std::shared_ptr<AnimationPanel> animationPanel;
  std::shared_ptr<platform::display::BitmapData> bgBitmapData;
  std::shared_ptr<ConfirmWindow> confirmPop;
  std::shared_ptr<EditableBitmap2> editableBitmap;
  std::shared_ptr<platform::display::Sprite> dragger;
  std::shared_ptr<platform::display::Bitmap> displayBuffer;
  std::shared_ptr<util::AssetLoader> loader;
  bool dirty = true;
  std::shared_ptr<ImportScreen> importScreen;
  std::shared_ptr<assets::Image> image;
  std::shared_ptr<com::corvix::components::Label> stats;
  std::shared_ptr<core::EntityClass> entityClass;
  std::shared_ptr<ConflictAlert> conflictAlert;
  math::Vector2D lastMousePos;
  platform::geom::Point pointCache{0, 0};
  std::optional<math::Vector2D> draggingSelection;
  std::optional<math::Vector2D> draggingText;
  std::string prevCursor;
  bool imageEditOnlyMode = false;
  bool allowResize = true;
  // Set when the program takes the editor down on its way out: the picture still reaches the class, but nothing
  // is sent that could not be answered any more.
  bool skipSave = false;

  // Import of picture files dropped on the window while it is open: each file read and decoded, then
  // importImage; the frames of an animation import handed to the animation the strip made for them.
  void listenForDrops();
  void onFilesDropped(platform::events::Event& event);
  void takeImportedFrames(const std::vector<std::shared_ptr<platform::display::BitmapData>>& frames);

 protected:
  void addChildren() override;

 private:
  std::shared_ptr<SpriteEdit> self();
  // A listener that hands the event to one of this window's handlers while the window lives.
  platform::events::Listener handler(void (SpriteEdit::*fn)(platform::events::Event*));
  // The construction steps that need the window held (create runs them once it is).
  void open();
  // The window left before its interface was built: it takes everything of its own down and says "close".
  void closeUnbuilt();
  // The steps of closing that every path takes: the world back, the grid unlocked, the level and the
  // session let go, the mode listener removed.
  void releaseEditor();
  void stopListening();
  void placeTile(std::int32_t cols, std::int32_t rows, const char* what);
  // The edit buffer cleared, the thumbnail redrawn, one history entry: the end of every turn.
  void finishTransform();
  void mirror(bool horizontal);
  // What follows every zoom step: the cursor, then redrawAround.
  void afterZoom();
  // The grid, the outline, the overlays and the paper, after the picture moved, scaled or changed size.
  void redrawAround();
  // Keeps a closed window alive while its save waits for a version answer or the conflict dialog.
  void keepUntilSaved(bool keep);

  bool closed_ = false;
  std::shared_ptr<TitleLabel> titleText_;
  std::weak_ptr<game::Level> level_;
  platform::events::Subscription openCheckSub_, reloadSub_, modeSub_, loaderSub_, toolsSub_, browserSub_,
      wheelSub_, saveCheckSub_, overwriteSub_, revertSub_;
  // The drawing area's pointer listeners.
  platform::events::Subscriptions canvasSubs_;

  // Import: the stage's file drops, and "close" of the import screen.
  platform::events::Subscription dropSub_, importSub_;
};

}  // namespace ui::imageeditor::v2
