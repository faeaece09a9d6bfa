#pragma once
// The sprite editor's tool column: the thumbnail, the seventeen tool buttons, the settings (colour, size,
// snap, pixel perfect, fill), the "OK" button and the tile-resize controls it shows over the canvas. It holds
// the tool state the rest of the editor reads (the current tool and its canvas action, the colour, the size
// setting, the cursor) and, while the editor is open, the keyboard.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/Point.hpp"
#include "widgets/components/Panel.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
class KeyboardEvent;
}  // namespace platform::events
namespace com::corvix::components {
class CheckBox;
class HUISlider;
class Label;
class VBox;
class VUISlider;
}  // namespace com::corvix::components
namespace ui {
class ColorChooserEnhanced;
class CustomButton;
class IconButton;
}  // namespace ui

namespace ui::imageeditor::v2 {

class EditableBitmap2;
class SpriteEdit;
class TextPanel;

class SpriteTools : public com::corvix::components::Panel {
 public:
  static constexpr std::int32_t WIDTH = 140;
  static constexpr std::int32_t BTN_SIZE = 40;
  static constexpr std::int32_t ZOOM_THRESHOLD = 16;
  // The pixels last copied or cut: shared by every canvas for the life of the program.
  static std::shared_ptr<platform::display::BitmapData> clipBoard;
  // The size setting in image pixels: 1, 2, 4 or 8.
  static std::int32_t gSetting;

  static constexpr const char* PENCIL = "pencil";
  static constexpr const char* BRUSH = "brush";
  static constexpr const char* ERASER = "eraser";
  static constexpr const char* DROPPER = "dropper";
  static constexpr const char* BUCKET = "bucket";
  static constexpr const char* HAND = "hand";
  static constexpr const char* RESIZE = "resize";
  static constexpr const char* SHIFT = "shift";
  static constexpr const char* LINE = "line";
  static constexpr const char* RECT = "rect";
  static constexpr const char* ELLIPSE = "ellipse";
  static constexpr const char* SELECT = "select";
  static constexpr const char* ZOOM = "zoom";
  static constexpr const char* TEXT = "text";

  // The canvas action of a tool: the image pixel under the pointer (stage pixels for the zoom) and the size.
  using Action = std::function<void(std::int32_t x, std::int32_t y, std::int32_t size)>;

  static std::shared_ptr<SpriteTools> create(const std::shared_ptr<SpriteEdit>& editor,
                                             const std::shared_ptr<EditableBitmap2>& editableBitmap);
  SpriteTools();  // use create()
  ~SpriteTools() override;

  // Layout and settings.
  void populate();
  void updateGridSetting(platform::events::Event* event = nullptr);
  void updateGridSliderVals();
  void resetThumb(platform::events::Event* event = nullptr);
  void reset();
  void onSnapClick(platform::events::Event* event = nullptr);
  void onPixelPerfectClick(platform::events::Event* event = nullptr);
  void onPickColor(platform::events::Event& event);
  void pickColor(std::uint32_t color);
  void setColor(std::uint32_t color);
  void hideSettings();

  // Tool state.
  void resetSelection(platform::events::Event* event = nullptr);
  void rebuildCursor(platform::events::Event* event = nullptr);
  void zoomUpdate();

  // Picks.
  void pickPencil(platform::events::Event* event = nullptr);
  void pickLine(platform::events::Event* event = nullptr);
  void pickRect(platform::events::Event* event = nullptr);
  void pickEllipse(platform::events::Event* event = nullptr);
  void pickSelect(platform::events::Event* event = nullptr);
  void pickZoom(platform::events::Event* event = nullptr);
  void pickBrush(platform::events::Event* event = nullptr);
  void pickMove(platform::events::Event* event = nullptr);
  void pickEraser(platform::events::Event* event = nullptr);
  void pickDropper(platform::events::Event* event = nullptr);
  void pickBucket(platform::events::Event* event = nullptr);
  void pickShift(platform::events::Event* event = nullptr);
  void pickResize(platform::events::Event* event = nullptr);
  void pickText(platform::events::Event* event = nullptr);
  void confirmSpriteDelete(platform::events::Event* event = nullptr);
  void pickTrash(platform::events::Event* event = nullptr);

  // Queries.
  const std::string& currentTool() const { return tool; }
  bool isPencil() const { return tool == PENCIL; }
  bool isShift() const { return tool == SHIFT; }
  bool isText() const { return tool == TEXT; }
  bool isHand() const { return tool == HAND; }
  bool isZoom() const { return tool == ZOOM; }
  bool isResize() const { return tool == RESIZE; }
  bool isSnapSelected() const;
  bool isCursorVisible() const { return tool == PENCIL || tool == BUCKET || tool == ERASER; }

  // Shift.
  void commitShift();

  // Tile resize.
  void toggleResizeUI();
  void updateResizeDisplay();
  void resizeTileWrapper(platform::events::Event* event = nullptr);
  void updateSizeLabel();
  // Columns and rows; none takes the sliders' values.
  void resizeTile(const std::optional<platform::geom::Point>& size = std::nullopt);

  // The animation strip: the y the resize labels hang from, the strip's top (0 without a strip).
  double labelsBaseY() const;

  // Keys and closing.
  void addKeyListeners();
  void removeKeyListeners();
  void onKeyDown(platform::events::KeyboardEvent& event);
  void onKeyUp(platform::events::KeyboardEvent& event);
  void onTextPanelClose(platform::events::Event* event = nullptr);
  void onClose(platform::events::Event* event = nullptr);

  bool toolActive = false;
  std::shared_ptr<platform::display::Bitmap> cursor;
  std::optional<math::Vector2D> lastMousePos;
  std::shared_ptr<EditableBitmap2> editableBitmap;
  std::shared_ptr<platform::display::Sprite> thumbHolder;
  std::shared_ptr<IconButton> tile;
  std::shared_ptr<com::corvix::components::VBox> settingsBox;
  std::string tool = PENCIL;
  std::optional<std::string> prevTool;
  Action action;
  std::shared_ptr<IconButton> resizeBtn, shiftBtn, pencilBtn, lineBtn, rectBtn, ellipseBtn, zoomBtn, eraserBtn,
      selectBtn, rotateBtn, flipHButton, flipVButton, handBtn, pickerBtn, paintcanBtn, textBtn, trashBtn;
  std::uint32_t currentColor = 0;
  std::shared_ptr<ColorChooserEnhanced> colorChooser;
  std::shared_ptr<CustomButton> OK;
  std::shared_ptr<com::corvix::components::HUISlider> gSize;
  std::shared_ptr<com::corvix::components::CheckBox> snap;
  std::shared_ptr<com::corvix::components::CheckBox> pixelPerfect;
  std::shared_ptr<com::corvix::components::CheckBox> fill;
  std::shared_ptr<platform::display::BitmapData> shiftBuffer;
  std::optional<platform::geom::Point> translateBegin;
  platform::geom::Point translatePrev{0, 0};
  platform::geom::Point translateCurr{0, 0};
  std::shared_ptr<com::corvix::components::HUISlider> tilesW;
  std::shared_ptr<com::corvix::components::VUISlider> tilesH;
  std::shared_ptr<com::corvix::components::Label> oldSize, currSize, sizeWarn;
  // The owning window: it holds the palette.
  std::weak_ptr<SpriteEdit> editor;
  std::shared_ptr<TextPanel> textPanel;

  // The settings a tool shows, as flags.
  enum Setting : std::uint8_t { SHOW_SIZE = 1, SHOW_SNAP = 2, SHOW_PIXEL_PERFECT = 4, SHOW_FILL = 8 };
  // One row of the tool column: a tool (identifier set) or a one-shot command (none). The grid rows 1-6 in
  // their order; the brush has no button. `makeAction` none keeps the installed action. The shift, resize
  // and text picks are their own (below); their rows give the button only.
  struct ToolRow {
    const char* tool;
    std::shared_ptr<IconButton> SpriteTools::*button;
    const char* icon;
    std::int32_t gridRow;
    const char* tip;
    std::uint8_t settings;
    std::int32_t iconX;
    void (*click)(SpriteTools& tools);
    Action (*makeAction)(const std::weak_ptr<SpriteTools>& tools);
    // A tool's own last step of its pick, or none.
    void (*after)(SpriteTools& tools);
  };
  static const std::vector<ToolRow>& toolTable();
  // The row of a tool identifier, or none.
  static const ToolRow* toolRow(const std::string& id);
  // The brush's stamp: a size-by-size square in the drawing colour, remade on every colour or size change.
  std::shared_ptr<platform::display::Bitmap> brushStamp;

 private:
  // The steps every pick of the table runs.
  void pickTool(const ToolRow& row);
  void buildToolGrid(const std::shared_ptr<com::corvix::components::VBox>& outer);
  void buildSettings(const std::shared_ptr<com::corvix::components::VBox>& outer);
  void buildResizeControls();
  std::shared_ptr<SpriteTools> self();

 public:

  // Shift, tile resize, keys
  // The shift tool's canvas action: the image pixel under the pointer; the size is not used.
  void shiftAction(std::int32_t x, std::int32_t y, std::int32_t size);
  // The target cleared, then the whole source copied in with its top-left at (dx, dy), replacing pixels;
  // what falls outside the target is dropped.
  static void shiftPixels(const platform::display::BitmapData& source, platform::display::BitmapData& target,
                          std::int32_t dx, std::int32_t dy);
  // An offset snapped to the size grid: the nearest multiple of step, halves up.
  static double snapOffset(double value, std::int32_t step);
  // A new transparent width x height picture with the source copied in at (0, 0).
  static std::shared_ptr<platform::display::BitmapData> resizedCopy(const platform::display::BitmapData& source,
                                                                    std::int32_t width, std::int32_t height);
  // The most cells a side the sliders offer: 1024 / Grid.size, and never past a class's limit.
  static double maxTiles(std::int32_t gridSize);
  // A size in cells cut into the sliders' range (1 to maxTiles), traced when cut; none when it is no number.
  static std::optional<platform::geom::Point> boundTileSize(const platform::geom::Point& size,
                                                            std::int32_t gridSize);
  // Whether the resize controls are shown: leaving the resize tool applies the sliders, nothing else does.
  bool resizeShown = false;
  // The key holders before the palette took them: given back when it lets go.
  std::function<void(platform::events::KeyboardEvent&)> keysDownBefore, keysUpBefore;

  // Text tool
  // Closes the open text panel (which commits its text) and gives the stage the keys.
  void closeTextPanel();
  // The palette's "close" listener on the open text panel.
  platform::events::Subscription textPanelSub_;
};

}  // namespace ui::imageeditor::v2
