/*
 * Builds the sprite editor's tool column and carries changes of its settings to the canvas and the
 * window. create hands over canvas, window and colour before setupWidget; populate then lays out
 * the widgets from top to bottom and ends by picking the pencil. The size slider goes through
 * updateGridSetting into the shared gSetting and on to the window's grid, and a colour event goes
 * through onPickColor to setColor and the cursor. The window is held weakly and locked where it is
 * needed, so these paths also handle its absence.
 */
#include "editor/sprite/SpriteTools.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "app/Builder.hpp"
#include "base/RunState.hpp"
#include "base/events/BuilderEvent.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/VUISlider.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::CheckBox;
using com::corvix::components::HBox;
using com::corvix::components::HUISlider;
using com::corvix::components::Label;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using com::corvix::components::VUISlider;
using platform::events::Event;
using platform::events::Listener;

std::shared_ptr<platform::display::BitmapData> SpriteTools::clipBoard;
std::int32_t SpriteTools::gSetting = 2;

namespace {
// Puts both statics back to their starting values; the 2 has to stay equal to the initialiser
// above.
const platform::system::ResetRegistration resetOfSpriteTools{"ui::imageeditor::v2::SpriteTools", [] {
                                                                SpriteTools::clipBoard.reset();
                                                                SpriteTools::gSetting = 2;
                                                              }};

constexpr std::int32_t kToolsThumbW = SpriteTools::WIDTH;
constexpr std::int32_t kToolsThumbH = 128;
constexpr std::uint32_t kToolsLabelColor = 0x8697BD;
// The size slider's position to the size in image pixels; position 0 keeps the size and hides the grid.
constexpr std::array<std::int32_t, 5> kToolsSizeOfPosition{0, 1, 2, 4, 8};

// The packaged icon of a tag; none when the loader lacks it (the button then shows no picture).
IconButton::Picture toolsIcon(const std::shared_ptr<SpriteEdit>& edit, const std::string& tag) {
  // Not the loader's stand-in for a missing tag, a red square.
  auto icon = edit && edit->loader ? edit->loader->findBitmapData(tag) : nullptr;
  // Traced and answered with an empty picture, so a missing icon does not stop the column from
  // being built.
  if (!icon) {
    TRACE("sprite tools: no icon \"" + tag + "\"");
    return std::monostate{};
  }
  return icon;
}

// A tile-count slider: 1 to the most, whole steps, no decimals, its caption 36 × 16.
void toolsTileSlider(com::corvix::components::UISlider& slider, double maximum, double value, double w, double h) {
  slider.set_tick(1);
  slider.setSliderParams(1, maximum, 1);
  slider.set_labelPrecision(0);
  slider.set_value(value);
  slider.setSize(w, h);
  slider.get_captionLabel()->setSize(36, 16);
}
}  // namespace

// Works only once a shared_ptr owns the object, so it must not be called from the constructor.
// create meets this by using make_shared.
std::shared_ptr<SpriteTools> SpriteTools::self() {
  return std::static_pointer_cast<SpriteTools>(shared_from_this());
}

// The members are filled in before setupWidget because populate and the methods it calls read
// them. The colour starts from the chooser's last one, so it carries over from one palette to the
// next.
std::shared_ptr<SpriteTools> SpriteTools::create(const std::shared_ptr<SpriteEdit>& editor_,
                                                 const std::shared_ptr<EditableBitmap2>& editableBitmap_) {
  auto tools = std::make_shared<SpriteTools>();
  tools->editableBitmap = editableBitmap_;
  tools->editor = editor_;
  tools->currentColor = ColorChooserEnhanced::lastColor;
  tools->setupWidget(editor_, 0, 0);
  if (tools->slicedRect) tools->slicedRect->makeSquare();
  // The world, its background and the level grid go out of sight behind the editor.
  if (Builder::instance) Builder::instance->setVisible(false);
  return tools;
}

SpriteTools::SpriteTools() : Panel(WIDTH, RunState::HEIGHT, Style::darkSlices, true) {}

SpriteTools::~SpriteTools() = default;

// The order matters: the tile button exists before resetThumb asks whether it is selected, the
// tool buttons before the pencil is marked, and the cursor before rebuildCursor.
void SpriteTools::populate() {
  auto edit = editor.lock();
  auto me = self();
  auto outer = VBox::create(nullptr, 5, 0);
  outer->set_spacing(12);
  addChild(outer);
  thumbHolder = std::make_shared<platform::display::Sprite>();
  outer->addChild(thumbHolder);
  // The 24 pixel button sits at y = 128 - 24 - 8 = 96, which leaves 8 pixels below it in the
  // thumbnail. Toggling it redraws the thumbnail as a repeated pattern or as a single picture.
  tile = IconButton::create(thumbHolder, toolsIcon(edit, "tile_grid"), 4, kToolsThumbH - 24 - 8, "",
                            Listener::weak(me, &SpriteTools::resetThumb), true, 4, IconButton::kDefaultPlaceholder, 24,
                            24);
  tile->set_toggle(true);
  tile->set_alpha(0.6);
  resetThumb();

  buildToolGrid(outer);
  buildSettings(outer);

  // One transparent pixel holds the place until rebuildCursor runs below. It starts hidden, at the
  // canvas's top-left corner.
  cursor = std::make_shared<platform::display::Bitmap>(std::make_shared<platform::display::BitmapData>(1, 1, true, 0));
  if (editableBitmap) {
    cursor->set_x(editableBitmap->get_x());
    cursor->set_y(editableBitmap->get_y());
  }
  cursor->set_visible(false);

  buildResizeControls();

  // Measured from the bottom: 55 pixels up with a height of 30 leaves 25 below the button.
  OK = CustomButton::create(nullptr, 5, get_height() - 55, "OK", Listener::weak(me, &SpriteTools::onClose), 130, 30);
  addChild(OK);

  rebuildCursor();
  // buildToolGrid has filled the button members by now. Marking the button and picking the tool
  // are separate steps, and both are needed for the pencil to be the starting tool.
  if (pencilBtn) pencilBtn->set_selected(true);
  pickPencil();
  addKeyListeners();
}

// Makes one button for each table entry that names a button member. The table gives icon, tip, row
// and click, so a new button is mostly a new table entry and a member to hold it.
void SpriteTools::buildToolGrid(const std::shared_ptr<VBox>& outer) {
  auto edit = editor.lock();
  std::weak_ptr<SpriteTools> weak = self();
  auto grid = VBox::create(outer, 0, 0);
  grid->set_height(200);
  std::shared_ptr<HBox> row;
  std::int32_t rowNumber = 0;
  for (const auto& entry : toolTable()) {
    if (!entry.button) continue;  // the brush
    // A new row opens whenever the number differs from the entry before, so entries of one row
    // must stand next to each other: 1, 1, 2 gives two rows, but 1, 2, 1 would give three.
    if (!row || entry.gridRow != rowNumber) {
      row = HBox::create(grid, 0, 0);
      rowNumber = entry.gridRow;
    }
    // Copied out so that the callback holds the function itself and no reference to the table
    // entry. The palette is captured weakly because it owns the button, and a strong pointer would
    // keep both alive for good.
    auto click = entry.click;
    auto button = IconButton::create(
        row, toolsIcon(edit, entry.icon), 0, 0, "",
        [weak, click](Event&) {
          if (auto t = weak.lock()) click(*t);
        },
        true, entry.iconX, IconButton::kDefaultPlaceholder, BTN_SIZE, BTN_SIZE);
    button->setIconSize(16, 16);
    // Only a tool stays pressed; a one-shot command such as a mirror has no identifier and remains
    // a plain button.
    if (entry.tool) button->set_toggle(true);
    button->drawLabel = false;
    if (Style::ICON_COLOR_XFORM && button->icon) button->icon->set_colorTransform(*Style::ICON_COLOR_XFORM);
    ToolTip::addTip(button, entry.tip, TipPos::Right);
    // Writes through the entry's pointer to member, which is how named members such as pencilBtn
    // get their button.
    this->*entry.button = button;
  }
  // Follows the same flag that SpriteEdit::placeTile tests, and is disabled too when the window is
  // gone.
  if (resizeBtn) resizeBtn->set_enabled(edit && edit->allowResize);
}

void SpriteTools::buildSettings(const std::shared_ptr<VBox>& outer) {
  auto me = self();
  auto holder = HBox::create(outer, 0, 0);
  settingsBox = VBox::create(holder, 0, 0);

  colorChooser = ColorChooserEnhanced::create(settingsBox, true);
  // A lambda of its own because onPickColor takes the event by reference and reads the colour from
  // it. It holds the palette weakly, as the chooser is one of its members.
  colorChooser->addEventListener(ColorChooserEnhanced::COLOR, Listener([weak = std::weak_ptr<SpriteTools>(me)](Event& e) {
                                   if (auto t = weak.lock()) t->onPickColor(e);
                                 }));
  colorChooser->swatchSize = 32;
  colorChooser->swatchY = 0;
  // The cast keeps the 32 bits, so an opaque colour becomes a negative number: 0xFFFF0000 turns
  // into -65536. onPickColor accepts that form on the way back.
  colorChooser->set_value(static_cast<std::int32_t>(currentColor));
  colorChooser->invalidate();

  gSize = HUISlider::create(settingsBox, 0, 0, "size", Listener::weak(me, &SpriteTools::updateGridSetting));
  gSize->set_tick(1);
  // The slider holds a position from 0 to 4, not a size in pixels; updateGridSliderVals translates
  // it.
  gSize->setSliderParams(0, 4, 2);
  gSize->setSize(160, 32);
  gSize->get_captionLabel()->setSize(22, 32);
  gSize->get_captionLabel()->set_y(8);
  gSize->get_valueLabel()->set_y(8);
  gSize->set_labelPrecision(0);
  gSize->set_value(2);
  // Position 2 stands for size 2, so building the settings sets gSetting to 2, whatever an earlier
  // palette left there.
  updateGridSliderVals();

  snap = CheckBox::create(settingsBox, 0, 0, "snap to grid", Listener::weak(me, &SpriteTools::onSnapClick));
  snap->set_selected(true);
  pixelPerfect =
      CheckBox::create(settingsBox, 0, 0, "pixel perfect", Listener::weak(me, &SpriteTools::onPixelPerfectClick));
  // Taken from the canvas, so the box shows the state it already has; onPixelPerfectClick writes
  // changes back.
  pixelPerfect->set_selected(editableBitmap && editableBitmap->pixelPerfect);
  fill = CheckBox::create(settingsBox, 0, 0, "color fill");
  fill->set_selected(false);
}

// Makes the two tile sliders and the three size labels, which lie outside the column, over the
// canvas. They are built once and hidden, so showing them later needs no new widgets.
void SpriteTools::buildResizeControls() {
  auto edit = editor.lock();
  auto me = self();
  // Over the canvas: the canvas sits in the window's parent, so the controls go there after it.
  std::shared_ptr<platform::display::DisplayObjectContainer> parent;
  // A window that is on no display list becomes the parent itself. Without a window the pointer
  // stays null and the controls are made without a parent.
  if (edit) parent = edit->get_parent() ? edit->get_parent() : std::static_pointer_cast<platform::display::DisplayObjectContainer>(edit);
  std::int32_t cell = Grid::get_size();
  // The slider's maximum comes from a division by the cell size, so a value below 1 must not get
  // through.
  if (cell < 1) {
    TRACE("sprite tools: no cell size, the resize sliders take " + std::to_string(RunState::GRID_SIZE));
    cell = RunState::GRID_SIZE;
  }
  // 1024 / cell, never past a class's cells.
  const double maximum = maxTiles(cell);
  // Without an entity class both sliders start at one tile.
  const auto cols = edit && edit->entityClass ? edit->entityClass->get_cols() : 1;
  const auto rows = edit && edit->entityClass ? edit->entityClass->get_rows() : 1;

  tilesW = HUISlider::create(parent, WIDTH, 32, "width", Listener::weak(me, &SpriteTools::resizeTileWrapper));
  toolsTileSlider(*tilesW, maximum, cols, 250, 16);
  // The position passed to create is provisional: centring needs the final width, so it follows
  // the sizing. The height slider below is treated the same way.
  tilesW->set_x((RunState::WIDTH - tilesW->get_width()) / 2);
  tilesH = VUISlider::create(parent, WIDTH + 10, 58, "height", Listener::weak(me, &SpriteTools::resizeTileWrapper));
  toolsTileSlider(*tilesH, maximum, rows, 16, 180);
  tilesH->set_y((RunState::HEIGHT - tilesH->get_height()) / 2);

  // This is 0 while there is no animation strip, which puts the labels above the top edge; reset
  // places them again from the strip's position.
  const double base = labelsBaseY();
  auto label = [&parent](double x, double y, const char* text, double w, double h, std::uint32_t color) {
    auto made = Label::create(parent, x, y, text);
    made->setSize(w, h);
    // Text colours are plain RGB, so the alpha byte is masked off: 0xFF8697BD would become
    // 0x8697BD.
    if (made->get_textField()) made->get_textField()->set_textColor(color & 0xFFFFFF);
    return made;
  };
  oldSize = label(WIDTH + 10, base - 50, "old size: 32 x 32 pixels", 200, 32, kToolsLabelColor);
  currSize = label(WIDTH + 10, base - 30, "size: 32 x 32 pixels", 200, 32, kToolsLabelColor);
  sizeWarn = label(0, base - 30, "Warning: All animations will be resized - pixels may be lost!", 320, Label::HEIGHT,
                   static_cast<std::uint32_t>(Style::LINK_DELETE));
  sizeWarn->set_x((RunState::WIDTH - sizeWarn->get_width()) / 2);
  // Idle until the resize tool shows them.
  for (const auto& control : std::initializer_list<std::shared_ptr<platform::display::DisplayObject>>{
           tilesW, tilesH, oldSize, currSize, sizeWarn})
    control->set_visible(false);
}

// Position 0 leaves gSetting alone but still calls resizeGrid, which clears the lines and stops
// there. Moving from 4 to 0 therefore hides the grid and keeps size 8 for the tools.
void SpriteTools::updateGridSetting(Event*) {
  if (!gSize) return;
  if (static_cast<std::int32_t>(gSize->get_value()) >= 1) updateGridSliderVals();
  if (auto edit = editor.lock()) edit->resizeGrid();
}

void SpriteTools::updateGridSliderVals() {
  if (!gSize) return;
  const double value = gSize->get_value();
  // The clamp keeps the index inside the five-entry table, and a value that is not finite counts
  // as 0, because casting it to an integer would be undefined. Fractions are cut: 3.7 becomes
  // position 3, size 4.
  const auto p = std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(value, 0.0, 4.0)) : 0;
  if (p >= 1) gSetting = kToolsSizeOfPosition[static_cast<std::size_t>(p)];
}

// Redraws the thumbnail in two layers, first the background pattern or black, then the picture.
// The picture is either repeated over the whole area or shown once, shrunk to fit and centred.
void SpriteTools::resetThumb(Event*) {
  if (!thumbHolder) return;
  auto edit = editor.lock();
  auto& g = thumbHolder->get_graphics();
  g.clear();
  if (edit && edit->bgBitmapData) {
    g.beginBitmapFill(edit->bgBitmapData, std::nullopt, true, false);
  } else {
    g.beginFill(0, 1);
  }
  g.drawRect(0, 0, kToolsThumbW, kToolsThumbH);
  g.endFill();
  auto data = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  // With no picture or an empty one the background stays alone, and the divisions below never meet
  // a zero.
  if (!data || data->get_width() < 1 || data->get_height() < 1) return;
  if (tile && tile->get_selected()) {
    g.beginBitmapFill(data, std::nullopt, true, false);
    g.drawRect(0, 0, kToolsThumbW, kToolsThumbH);
    g.endFill();
    return;
  }
  const double bw = data->get_width();
  const double bh = data->get_height();
  // Each factor is capped at 1, so small pictures are not enlarged, and the smaller one keeps the
  // proportions. A 280 x 64 picture gets sx = 0.5 and sy = 1, hence s = 0.5, ox = 70 - 70 = 0 and
  // oy = 64 - 16 = 48.
  const double sx = kToolsThumbW / bw < 1 ? kToolsThumbW / bw : 1;
  const double sy = kToolsThumbH / bh < 1 ? kToolsThumbH / bh : 1;
  const double s = std::min(sx, sy);
  const auto ox = static_cast<double>(kToolsThumbW / 2 - static_cast<std::int32_t>(bw * s / 2));
  const auto oy = static_cast<double>(kToolsThumbH / 2 - static_cast<std::int32_t>(bh * s / 2));
  platform::geom::Matrix m;
  // Scaling comes before the move, so the offset itself is not scaled. The fill then starts
  // exactly at the corner of the rectangle drawn below; otherwise the repeating pattern would
  // appear shifted in it.
  m.scale(s, s);
  m.translate(ox, oy);
  g.beginBitmapFill(data, m, true, false);
  g.drawRect(ox, oy, static_cast<std::int32_t>(bw * s), static_cast<std::int32_t>(bh * s));
  g.endFill();
}

double SpriteTools::labelsBaseY() const {
  const auto edit = editor.lock();
  return edit && edit->animationPanel ? edit->animationPanel->get_y() : 0;
}

// Moves the controls that depend on the animation strip's top. With the strip at 500 and a slider
// 180 high, the slider goes to 160 and the labels to 450 and 470. Horizontal positions depend only
// on the window's width and stay.
void SpriteTools::reset() {
  const double base = labelsBaseY();
  if (tilesH) tilesH->set_y((base - tilesH->get_height()) / 2);
  if (oldSize) oldSize->set_y(base - 50);
  if (currSize) currSize->set_y(base - 30);
  if (sizeWarn) sizeWarn->set_y(base - 30);
}

void SpriteTools::onSnapClick(Event*) {
  if (snap && editableBitmap) editableBitmap->snap = snap->get_selected();
}

void SpriteTools::onPixelPerfectClick(Event*) {
  if (pixelPerfect && editableBitmap) editableBitmap->pixelPerfect = pixelPerfect->get_selected();
}

void SpriteTools::onPickColor(Event& event) {
  auto* picked = dynamic_cast<events::BuilderEvent*>(&event);
  // An event of another type gives null from the cast, and one without a number is dropped as
  // well, so the current colour stays.
  if (!picked || !picked->data.isNumber()) {
    TRACE("sprite tools: a colour event without a colour, ignored");
    return;
  }
  const double value = picked->data.toNumber();
  // The range runs from the lowest signed to the highest unsigned 32-bit value, so both ways of
  // writing an ARGB colour pass.
  if (!std::isfinite(value) || value < -2147483648.0 || value > 4294967295.0) {
    TRACE("sprite tools: colour out of range, ignored");
    return;
  }
  // Goes through a 64-bit integer because casting a negative double straight to an unsigned type
  // is undefined. From there it wraps: -65536 becomes 0xFFFF0000.
  pickColor(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

void SpriteTools::pickColor(std::uint32_t color) { setColor(color); }

void SpriteTools::setColor(std::uint32_t color) {
  // Besides saving work this ends a possible loop: the colour is stored before the chooser is set,
  // so if the chooser reports the same colour back, the call returns here.
  if (color == currentColor) return;
  currentColor = color;
  if (colorChooser) colorChooser->set_value(static_cast<std::int32_t>(color));
  rebuildCursor();
}

void SpriteTools::hideSettings() {
  // The colour chooser is not in the list and stays visible. The list's base type lets sliders and
  // check boxes share one loop.
  for (const auto& widget :
       std::initializer_list<std::shared_ptr<platform::display::DisplayObject>>{gSize, snap, pixelPerfect, fill})
    if (widget) widget->set_visible(false);
}

// False as long as buildSettings has not made the box.
bool SpriteTools::isSnapSelected() const { return snap && snap->get_selected(); }

}  // namespace ui::imageeditor::v2
