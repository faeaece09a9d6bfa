// The strip itself: its place under the canvas, the controls it builds, opening and closing, and the row of
// frame thumbnails with the reordering of frames by dragging a thumbnail.
#include "editor/sprite/AnimationPanel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/RunState.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/sprite/AnimationFrame.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

// Shared by all strips and kept in step with the last opening or closing: show writes HEIGHT, hide
// and cleanup write COLLAPSED.
double AnimationPanel::offset = AnimationPanel::COLLAPSED;
// Both backgrounds are made by the first populate that finds frameBg empty and then serve later
// strips too.
std::shared_ptr<platform::display::BitmapData> AnimationPanel::frameBg;
std::shared_ptr<platform::display::BitmapData> AnimationPanel::frameBgPlus;

namespace {
// frameBg must be emptied here along with frameBgPlus, because populate tests frameBg alone before
// making the two.
const platform::system::ResetRegistration resetOfAnimationPanel{"ui::imageeditor::v2::AnimationPanel", [] {
                                                                   AnimationPanel::offset = AnimationPanel::COLLAPSED;
                                                                   AnimationPanel::frameBg = nullptr;
                                                                   AnimationPanel::frameBgPlus = nullptr;
                                                                 }};

// The strip is wider than this before it has room for the frame budget beside its controls.
constexpr double kStripBudgetRoom = 730;
// Thumbnails stand this far apart in the row, the first this far in.
constexpr double kStripTileStep = 90;
// With a step of 90, three frames stand at 10, 100 and 190, and the add-frame tile follows at 280.
constexpr double kStripTileStart = 10;
// The border of the add-frame picture kept in the plain frame background.
constexpr std::int32_t kStripBorder = 10;
constexpr std::uint32_t kStripSpacerColor = 0x171D2A;

// The packaged picture of a tag; none when the loader lacks it (its stand-in is a red square).
std::shared_ptr<platform::display::BitmapData> stripIcon(const std::shared_ptr<util::AssetLoader>& loader,
                                                         const std::string& tag) {
  auto icon = loader ? loader->findBitmapData(tag) : nullptr;
  if (!icon) TRACE("animation strip: no icon \"" + tag + "\"");
  return icon;
}

// A square button of the strip: an icon, no caption, a background.
std::shared_ptr<IconButton> stripButton(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                        const std::shared_ptr<platform::display::BitmapData>& icon, double y,
                                        const Listener& click, std::int32_t iconX, std::int32_t side) {
  // Without an icon the picture stays empty and the button is still made, so the strip keeps its
  // controls when a packaged image is lacking.
  IconButton::Picture picture;
  if (icon) picture = icon;
  auto button = IconButton::create(
      parent, picture, 0, y, "", [click](Event& event) { click(event); }, true, iconX, 16, side, side);
  button->setIconSize(16, 16);
  button->drawLabel = false;
  if (Style::ICON_COLOR_XFORM && button->icon) button->icon->set_colorTransform(*Style::ICON_COLOR_XFORM);
  return button;
}

// Gives the pixel count of one frame for the budget text, for example 1024 for a 32 × 32 canvas,
// and 0 while there is no editor, canvas or picture. The product is taken in double so that it
// cannot overflow an int.
double stripCanvasPixels(const std::shared_ptr<SpriteEdit>& editor) {
  const auto& canvas = editor ? editor->editableBitmap : nullptr;
  const auto picture = canvas ? canvas->get_bitmapData() : nullptr;
  return picture ? static_cast<double>(picture->get_width()) * picture->get_height() : 0;
}
}  // namespace

std::shared_ptr<AnimationPanel> AnimationPanel::create(const std::shared_ptr<SpriteEdit>& editor) {
  auto strip = std::make_shared<AnimationPanel>(editor);
  const auto parent = editor ? editor->get_parent() : nullptr;
  // The strip starts closed, with just its header above the bottom edge. It becomes a sibling of
  // the editor, not its child, and has no parent when the editor is null.
  strip->setupWidget(parent, SpriteTools::WIDTH, RunState::HEIGHT - HEADER_H);
  return strip;
}

// The width is what the tool column and the right panel leave free. The image is taken from the
// editor once, here; the editor itself is locked at each use and may be gone by then, so the
// methods test it.
AnimationPanel::AnimationPanel(const std::shared_ptr<SpriteEdit>& editor_)
    : Panel(RunState::WIDTH - SpriteTools::WIDTH - RightPanel::WIDTH, static_cast<int>(HEIGHT), Style::veryDarkSlices,
            true),
      editor(editor_),
      img(editor_ ? editor_->image : nullptr) {}

AnimationPanel::~AnimationPanel() = default;

std::shared_ptr<AnimationPanel> AnimationPanel::self() {
  // Works once a shared_ptr owns the strip, so it must not be called from the constructor.
  return std::static_pointer_cast<AnimationPanel>(shared_from_this());
}

void AnimationPanel::addChildren() {
  Panel::addChildren();
  // The base call has to come first, since it is what can supply slicedRect.
  if (slicedRect) slicedRect->makeSquare();
}

void AnimationPanel::populate(const std::shared_ptr<util::AssetLoader>& loader) {
  using namespace com::corvix::components;
  // The header doubles as the mark that the controls exist. A second run would add another set of
  // controls and listeners on top of the first.
  if (header) {
    TRACE("animation strip: populated already");
    return;
  }
  const auto me = self();
  const double width = get_width();
  auto rows = VBox::create(me, 20, 0);
  rows->set_spacing(14);
  header = HBox::create(rows);
  auto secondRow = HBox::create(rows);

  upIcon = stripIcon(loader, "up");
  downIcon = stripIcon(loader, "down");
  IconButton::Picture up;
  if (upIcon) up = upIcon;
  // The click handler holds the strip weakly, as do the other handlers made here, so the strip's
  // own controls do not keep it alive in a cycle.
  toggleBtn = IconButton::create(
      header, up, 0, 4, "Animation Editor",
      [click = Listener::weak(me, &AnimationPanel::toggleAnimationPanel)](Event& event) { click(event); }, false, 6, 16,
      150, 32);
  toggleBtn->setIconSize(16, 16);
  toggleBtn->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));

  auto items = Dynamic::makeList();
  // The entry for a new animation comes first and carries no animation; the named ones follow,
  // each with its animation attached.
  items->push_back(pickerItem(CREATE_NEW, nullptr));
  if (img)
    for (const auto& name : img->get_animationNames()) items->push_back(pickerItem(name, img->animationByName(name)));
  animPicker = ComboBox::create(header, 0, 6, PICK_PROMPT, items, 132, 32);
  // Subscriptions put in subs_ end together in cleanup, so a listener added here needs no removal
  // of its own.
  subs_.add(*animPicker, Event::SELECT, Listener::weak(me, &AnimationPanel::animationSelectHandler));
  // The list opens upwards because the strip lies along the bottom edge of the screen.
  animPicker->set_openPosition(ComboBoxOpenPosition::TOP);

  delayLabel = Label::create(header, 0, 12, "delay:");
  delayLabel->setSize(40, 32);
  animDelay = NumericStepper::create(header, 0, 6, Listener::weak(me, &AnimationPanel::onDelayChange));
  animDelay->set_minimum(0);
  animDelay->set_maximum(100);
  animDelay->setSize(100, 32);

  auto spacer = std::make_shared<platform::display::Shape>();
  spacer->get_graphics().beginFill(kStripSpacerColor);
  spacer->get_graphics().drawRect(0, 0, 8, 1);
  spacer->get_graphics().endFill();
  header->addChild(spacer);

  animDelBtn = stripButton(header, stripIcon(loader, "trash"), 6,
                           Listener::weak(me, &AnimationPanel::confirmAnimationDelete), 7, 32);
  animDelBtn->set_enabled(false);
  onionsBtn = stripButton(header, stripIcon(loader, "onion"), 6, Listener::weak(me, &AnimationPanel::updateOnionSkin),
                          7, 32);
  onionsBtn->set_toggle(true);

  frameStats = Label::create(me, width, 16, "");
  if (const auto& field = frameStats->get_textField())
    field->set_textColor(static_cast<std::uint32_t>(Style::SLIGHT) & 0xFFFFFF);
  frameStats->set_width(180);
  updateFrameStats(stripCanvasPixels(editor.lock()));

  bottomBox = HBox::create(secondRow);
  auto buttons = VBox::create(bottomBox);
  playBtn = stripButton(buttons, stripIcon(loader, "play_anim"), 0, Listener::weak(me, &AnimationPanel::playBtnHandler),
                        10, 36);
  playBtn->set_toggle(true);
  frameDelBtn = stripButton(buttons, stripIcon(loader, "del_frame"), 0,
                            Listener::weak(me, &AnimationPanel::deleteCurrentFrame), 10, 36);
  frameDelBtn->set_enabled(false);
  framesPanel = ScrollPane::create(bottomBox, 0, 0, true);
  // The 50 pixels held back leave room for the column of 36 pixel buttons to the left of the row.
  framesPanel->setSize(width - 50, FRAME_PANEL_H);
  framesPanel->contentHeight = AnimationFrame::BTN_SIZE;
  frameButtons.clear();

  if (!frameBg) {
    const auto addFrame = stripIcon(loader, "addframe");
    // A clone is used so that the loader's own picture is not the one shared here. Without the
    // icon, an empty 80 × 80 picture stands in, and the code below can rely on frameBgPlus being
    // set.
    frameBgPlus = addFrame ? addFrame->clone() : std::make_shared<platform::display::BitmapData>(80, 80, true, 0u);
    frameBg = frameBgPlus->clone();
    // Clears the middle and keeps a 10 pixel rim: an 80 × 80 picture loses the 60 × 60 area at
    // (10, 10). A picture of 20 or less on a side has no middle and is left whole.
    const std::int32_t inW = frameBg->get_width() - 2 * kStripBorder, inH = frameBg->get_height() - 2 * kStripBorder;
    if (inW > 0 && inH > 0) frameBg->fillRect(platform::geom::Rectangle(kStripBorder, kStripBorder, inW, inH), 0);
  }
  minus = stripIcon(loader, "minus");
  shift = stripIcon(loader, "shift_med");

  // This tile is made once and outlives the rebuilding of the row; updateFrameList puts it back
  // behind the last frame each time.
  frameAddBtn = std::make_shared<platform::display::Sprite>();
  auto plus = std::make_shared<platform::display::Bitmap>(frameBgPlus);
  if (frameBgPlus->get_width() > 0 && frameBgPlus->get_height() > 0) {
    plus->set_scaleX(AnimationFrame::BTN_SIZE / frameBgPlus->get_width());
    plus->set_scaleY(AnimationFrame::BTN_SIZE / frameBgPlus->get_height());
  }
  frameAddBtn->addChild(plus);
  frameAddBtn->set_buttonMode(true);
  frameAddBtn->set_useHandCursor(true);
  subs_.add(*frameAddBtn, MouseEvent::CLICK, Listener::weak(me, &AnimationPanel::addAnimationFrameHandler));
  subs_.add(*frameAddBtn, MouseEvent::MOUSE_OVER, Listener::weak(me, &AnimationPanel::onAddFrameOver));
  subs_.add(*frameAddBtn, MouseEvent::MOUSE_OUT, Listener::weak(me, &AnimationPanel::onAddFrameOut));
  if (Style::ICON_COLOR_XFORM) frameAddBtn->set_colorTransform(*Style::ICON_COLOR_XFORM);
  frameAddBtn->set_alpha(AnimationFrame::BTN_ALPHA);

  // The row of frames has a visibility of its own: animUiVisible hides it on closing but does not
  // show it on opening.
  framesPanel->set_visible(false);

  ToolTip::addTip(animDelBtn, "delete animation", TipPos::Top);
  ToolTip::addTip(onionsBtn, "overlay previous frame", TipPos::Top);
  ToolTip::addTip(playBtn, "play & pause animation", TipPos::Top);
  ToolTip::addTip(frameDelBtn, "delete current frame", TipPos::Top);
  ToolTip::addTip(frameAddBtn, "add new frame", TipPos::Top);

  animUiVisible(false);
}

void AnimationPanel::onAddFrameOver(Event*) {
  if (frameAddBtn) frameAddBtn->set_alpha(0.8);
}

void AnimationPanel::onAddFrameOut(Event*) {
  if (frameAddBtn) frameAddBtn->set_alpha(AnimationFrame::BTN_ALPHA);
}

void AnimationPanel::hide() {
  // Moves down until the header alone is left on screen, so the toggle button stays within reach.
  set_y(RunState::HEIGHT - HEADER_H);
  offset = COLLAPSED;
  animUiVisible(false);
  if (toggleBtn && upIcon) toggleBtn->setIconData(upIcon);
  const auto ed = editor.lock();
  // The strip's own state is already closed at this point, so closing works without an editor too;
  // what follows concerns the editor alone.
  if (!ed) return;
  ed->updateOnionSkin(nullptr);
  // A shift still in progress is committed now, before toggleAnimationPanel goes on to drop the
  // animation and replace the canvas picture.
  if (ed->spriteTools && ed->spriteTools->isShift()) ed->spriteTools->commitShift();
}

void AnimationPanel::show() {
  set_y(RunState::HEIGHT - HEIGHT);
  offset = HEIGHT;
  animUiVisible(true);
  if (toggleBtn && downIcon) toggleBtn->setIconData(downIcon);
  // Counted again on each opening, as the canvas may have another size than when the controls were
  // built.
  updateFrameStats(stripCanvasPixels(editor.lock()));
}

void AnimationPanel::animUiVisible(bool visible) {
  // Each control is tested for null, so the call is harmless before populate has made them.
  for (const std::shared_ptr<platform::display::DisplayObject>& control :
       {std::static_pointer_cast<platform::display::DisplayObject>(delayLabel),
        std::static_pointer_cast<platform::display::DisplayObject>(animDelay),
        std::static_pointer_cast<platform::display::DisplayObject>(animPicker),
        std::static_pointer_cast<platform::display::DisplayObject>(animDelBtn),
        std::static_pointer_cast<platform::display::DisplayObject>(onionsBtn),
        std::static_pointer_cast<platform::display::DisplayObject>(bottomBox)})
    if (control) control->set_visible(visible);
  // The budget text needs more than 730 pixels of width; at exactly 730 it stays hidden even in an
  // open strip.
  if (frameStats) frameStats->set_visible(visible && get_width() > kStripBudgetRoom);
  if (!visible && framesPanel) framesPanel->set_visible(false);
}

void AnimationPanel::ensureSpriteSheet() {
  // An existing sheet is kept, so its frames survive repeated opening and closing.
  if (!img || img->get_spriteSheet()) return;
  img->generateSpriteSheet();
  const auto& sheet = img->get_spriteSheet();
  const auto ed = editor.lock();
  const auto cls = ed ? ed->entityClass : nullptr;
  const auto world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  if (!level) {
    TRACE("no current level: the new sprite sheet is handed to no entity");
    return;
  }
  // Entities of the edited class in the current level get this same sheet, not copies, so what is
  // changed in it reaches them as well. Without an editor or class, none is touched.
  for (const auto& entity : level->entities) {
    if (!entity || !cls || entity->entityClass != cls) continue;
    if (const auto& own = entity->get_image()) own->set_spriteSheet(sheet);
  }
}

void AnimationPanel::toggleAnimationPanel(Event*) {
  const auto ed = editor.lock();
  const auto canvas = ed ? ed->editableBitmap : nullptr;
  // Until it is flipped near the end, open holds the state before the click, so false here means
  // the strip is about to open.
  if (!open) {
    show();
    // Must come before the next step, which hands the canvas picture to the sheet as its default
    // frame and is skipped when there is no sheet.
    ensureSpriteSheet();
    if (img && img->get_spriteSheet() && canvas) img->get_spriteSheet()->updateDefaultFrame(canvas->get_bitmapData());
  } else {
    // Runs first because it can commit a shift, which has to happen while the animation is still
    // selected and the canvas still holds its picture.
    hide();
    if (img && img->currentAnimation) {
      img->currentAnimation->reset();
      TRACE("...deselect current animation");
      img->selectAnimation(std::nullopt, 0, false, nullptr);
      if (animPicker) animPicker->set_selectedItem(Dynamic());
      if (playBtn) playBtn->set_selected(false);
      // With no animation selected any more, this empties the row and stops before adding tiles.
      updateFrameList();
    }
    if (img) {
      // The canvas is given the image's bitmap after the revert, so that editing goes on with the
      // still image and not the last frame shown.
      img->revert();
      if (canvas && img->get_bitmapData()) canvas->set_bitmapData(img->get_bitmapData());
    }
    if (ed && ed->spriteTools) ed->spriteTools->resetThumb();
  }
  open = !open;
  // The editor is refreshed after the flip, so that code it runs sees the new state of the strip.
  if (ed) ed->resetImage();
}

void AnimationPanel::updateFrameList() {
  // The place of the active tile is carried over to the new row; with none active, the first frame
  // is marked. If the new row is shorter than that place, no tile is marked.
  std::int32_t remembered = 0;
  for (const auto& tile : frameButtons) {
    if (tile->get_active()) remembered = tile->index;
    // Old tiles are unhooked before they are dropped, because one may still be alive in its own
    // mouse handler and must not report to the strip again.
    tile->removeEventListener(events::SpriteEditorEvent::FRAME_CHANGE, Listener::method(this, &AnimationPanel::onFrameMouseUp));
    tile->cleanup();
  }
  // This also takes out the add-frame tile, which is why it is added again further down.
  if (framesPanel) framesPanel->content->removeChildren();
  frameButtons.clear();
  if (!img || !img->currentAnimation || !framesPanel) return;
  double x = kStripTileStart;
  if (const auto& sheet = img->get_spriteSheet()) {
    const auto found = sheet->animationFrames.find(img->currentAnimation->get_name());
    if (found != sheet->animationFrames.end()) {
      // The tiles belong to the strip, so a strong pointer in their callbacks would form a cycle
      // and keep both alive.
      std::weak_ptr<AnimationPanel> weak = self();
      std::int32_t i = 0;
      for (const auto& picture : found->second) {
        auto tile = AnimationFrame::create(picture, frameBg, minus, shift, i, [weak](std::int32_t frame) {
          if (const auto held = weak.lock()) held->setAnimationFrame(frame);
        });
        frameButtons.push_back(tile);
        tile->set_x(x);
        tile->set_y(0);
        framesPanel->addChild(tile);
        tile->addEventListener(events::SpriteEditorEvent::FRAME_CHANGE, Listener::method(this, &AnimationPanel::onFrameMouseUp));
        tile->set_active(i == remembered);
        x += kStripTileStep;
        ++i;
      }
    }
  }
  if (frameAddBtn) {
    frameAddBtn->set_x(x);
    frameAddBtn->set_y(0);
    framesPanel->addChild(frameAddBtn);
  }
  // The content has changed in width, so the pane is updated after the last child is in place.
  framesPanel->update();
}

void AnimationPanel::highlightCurrentFrame() {
  if (!img || !img->currentAnimation) return;
  const auto current = img->currentAnimation->get_currentFrame();
  // Sets every tile, so the former one loses its mark in the same pass; tiles whose state is
  // unchanged return at once.
  for (const auto& tile : frameButtons) tile->set_active(tile->index == current);
}

void AnimationPanel::onFrameMouseUp(Event& event) {
  const auto* change = dynamic_cast<events::SpriteEditorEvent*>(&event);
  if (!change) return;
  // The row is rebuilt below, the tile that sent this among it.
  const auto keep = self();
  const std::int32_t from = change->value1;
  // A drag beyond the left end arrives as a negative place and means the first one. With 4 frames,
  // a move from 1 to 7 is cut to 3 below, and one from 3 to 5 becomes 3 to 3, which moves nothing.
  std::int32_t to = std::max(0, change->value2);
  if (from != to && img && img->currentAnimation) {
    const auto& name = img->currentAnimation->get_name();
    if (const auto& sheet = img->get_spriteSheet()) {
      // Past the last place is the last place: the frame made current is the one that moved.
      const auto found = sheet->animationFrames.find(name);
      if (found != sheet->animationFrames.end() && !found->second.empty())
        to = std::min(to, static_cast<std::int32_t>(found->second.size()) - 1);
      if (from != to) sheet->moveFrame(name, from, to);
      // The drawing history is reordered with the same pair as the sheet; otherwise the undo steps
      // would belong to the wrong frames.
      if (const auto ed = editor.lock(); ed && ed->history && from != to) ed->history->moveFrameHistory(img->currentAnimation, from, to);
    }
    setAnimationFrame(to);
  }
  // Runs for a click as well, which arrives as 0 and 0. Rebuilding the row also puts a tile that
  // was dragged too short a way back in its place.
  editCurrentFrame();
  updateFrameList();
  // Focus goes back to the stage, so that key presses are not left with a control of the strip.
  if (const auto stage = get_stage()) stage->set_focus(stage);
}

void AnimationPanel::cleanup() {
  offset = COLLAPSED;
  // An open strip is closed the normal way first, while its controls, parent and subscriptions are
  // still there: that commits a shift, deselects the animation and restores the still image.
  if (open) toggleAnimationPanel();
  if (const auto parent = get_parent()) parent->removeChild(self());
  // The add-frame tile's, the picker's and the confirmation's listeners.
  subs_.clear();
  confirmDeleteSub_.cancel();
  for (const auto& tile : frameButtons) {
    // These listeners hold a plain pointer to the strip and are not in subs_, so they must be
    // removed by hand before the strip goes.
    tile->removeEventListener(events::SpriteEditorEvent::FRAME_CHANGE, Listener::method(this, &AnimationPanel::onFrameMouseUp));
    tile->cleanup();
  }
}

}  // namespace ui::imageeditor::v2
