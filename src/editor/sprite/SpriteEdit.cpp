/*
 * Runs the sprite editing window from opening to a usable canvas, in stages that may each wait for
 * an event. create calls open, which either goes straight to buildUI or first has the picture's
 * version checked and, if stale, reloaded. buildUI makes the canvas, the tools and the side panels
 * and starts loading icons; addImage then stacks the drawing layers and fills the panels. The
 * window can be closed during any wait, so the later stages test closed_ before they touch
 * anything. image and container also serve as marks that their stage has already run.
 */
#include "editor/sprite/SpriteEdit.hpp"

#include <array>

#include "app/Builder.hpp"
#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/RunState.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/Grid.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "util/Metrics.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/TitleLabel.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/Style.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

// Both pointers must be set, as buildUI makes a std::string from each. An array declared longer
// than its rows would end in null pairs.
struct SpriteEditIcon {
  // The key the picture is looked up by, which need not match the file name: play_anim is loaded
  // from play.png.
  const char* tag;
  const char* path;
};

// The editor's icons, by the tag the palette, the right column and the strip ask the loader for.
constexpr std::array<SpriteEditIcon, 30> kSpriteEditIcons{{
    {"tile_grid", "/assets/icons/sprite_editor/tile_grid.png"},
    {"pencil", "/assets/icons/sprite_editor/pencil.png"},
    {"eraser", "/assets/icons/sprite_editor/eraser.png"},
    {"zoom", "/assets/icons/sprite_editor/zoom.png"},
    {"resize", "/assets/icons/sprite_editor/resize.png"},
    {"shift", "/assets/icons/sprite_editor/shift.png"},
    {"dropper", "/assets/icons/sprite_editor/dropper.png"},
    {"bucket", "/assets/icons/sprite_editor/bucket.png"},
    {"hand", "/assets/icons/sprite_editor/hand.png"},
    {"line", "/assets/icons/sprite_editor/line.png"},
    {"square", "/assets/icons/sprite_editor/square.png"},
    {"circle", "/assets/icons/sprite_editor/circle.png"},
    {"select", "/assets/icons/sprite_editor/select.png"},
    {"text", "/assets/icons/sprite_editor/text.png"},
    {"rotate_icon", "/assets/icons/sprite_editor/rotate_icon.png"},
    {"flip_h_icon", "/assets/icons/sprite_editor/flip_h_icon.png"},
    {"flip_v_icon", "/assets/icons/sprite_editor/flip_v_icon.png"},
    {"cut", "/assets/icons/sprite_editor/cut.png"},
    {"copy", "/assets/icons/sprite_editor/copy.png"},
    {"paste", "/assets/icons/sprite_editor/paste.png"},
    {"undo", "/assets/icons/sprite_editor/undo.png"},
    {"redo", "/assets/icons/sprite_editor/redo.png"},
    {"up", "/assets/icons/sprite_editor/up.png"},
    {"down", "/assets/icons/sprite_editor/down.png"},
    {"trash", "/assets/icons/sprite_editor/trash.png"},
    {"play_anim", "/assets/icons/sprite_editor/play.png"},
    {"onion", "/assets/icons/sprite_editor/onion.png"},
    {"addframe", "/assets/icons/sprite_editor/addframe.png"},
    {"shift_med", "/assets/icons/sprite_editor/shift_med.png"},
    {"del_frame", "/assets/icons/sprite_editor/del_frame.png"},
}};

}  // namespace

// The session learns of the window before open runs, so code reached from open can already find it
// there. open can also close the window again when there is no picture, so the returned editor is
// not necessarily an open one.
std::shared_ptr<SpriteEdit> SpriteEdit::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               const std::shared_ptr<core::EntityClass>& entityClass,
                                               bool allowResize) {
  auto editor = com::corvix::components::makeWidget<SpriteEdit>(parent, 0, 0, entityClass, allowResize);
  EditorSession::current()->spriteEdit = editor;
  editor->open();
  return editor;
}

// Only sets fields. Anything that needs self() waits for open, because no shared_ptr owns the
// window yet.
SpriteEdit::SpriteEdit(std::shared_ptr<core::EntityClass> entityClass_, bool allowResize_)
    : WindowComponent(std::string("Edit Sprite"), 10, 10),
      paper(std::make_shared<platform::display::Shape>()),
      loader(std::make_shared<util::AssetLoader>()),
      entityClass(std::move(entityClass_)),
      allowResize(allowResize_) {}

SpriteEdit::~SpriteEdit() = default;

std::shared_ptr<SpriteEdit> SpriteEdit::self() { return std::static_pointer_cast<SpriteEdit>(shared_from_this()); }

// Adapts a method taking an event pointer to a listener, which receives a reference. The window is
// held weakly, so a subscription made this way neither keeps it alive nor calls it once it is
// gone.
Listener SpriteEdit::handler(void (SpriteEdit::*fn)(Event*)) {
  const std::weak_ptr<SpriteEdit> weak = self();
  return Listener([weak, fn](Event& event) {
    if (const auto held = weak.lock()) ((*held).*fn)(&event);
  });
}

void SpriteEdit::open() {
  history = std::make_shared<model::DrawHistory>(self());
  set_draggable(false);
  // Id -1 marks a picture supplied without a stored class. It skips the version check here and the
  // animation panel in buildUI.
  if (entityClass && entityClass->get_id() == -1) {
    TRACE("Sprite Editor open with imageEditOnlyMode: true");
    imageEditOnlyMode = true;
  }
  lastMousePos = math::Vector2D();
  const auto world = game::World::_instance;
  const auto classImage = entityClass ? entityClass->get_image() : nullptr;
  // A picture handed in by its opener has no server copy to be stale against: reloading class -1 would
  // replace it.
  if (world && world->get_teamEnabled() && !imageEditOnlyMode && classImage) {
    TRACE("Team game, check sprite version");
    // Subscribed before the check starts, so an answer that arrives inside checkVersion is still
    // heard.
    openCheckSub_ = classImage->subscribe(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                                          Listener::method(this, &SpriteEdit::onLoadVersionCheckComplete));
    classImage->checkVersion();
  } else {
    TRACE("No need to check sprite version");
    buildUI();
  }
  // buildUI may already have closed the window for lack of a picture. Going on would subscribe a
  // closed window to mode changes and hide the world behind nothing.
  if (closed_) return;
  if (Builder::instance)
    modeSub_ = Builder::instance->subscribe("modeChanged", Listener::method(this, &SpriteEdit::onClose));
  // Happens even while a version check is still pending, so the world disappears before the
  // editor's controls are built.
  if (world) world->set_visible(false);
}

// Takes one answer and then either builds at once or reloads first, in which case onSpriteReload
// does the building.
void SpriteEdit::onLoadVersionCheckComplete(Event& event) {
  openCheckSub_.cancel();
  if (closed_) return;
  // An event of another type yields null here and is treated as no update needed.
  const auto* check = dynamic_cast<events::VersionCheckEvent*>(&event);
  if (check && check->needsUpdate) {
    TRACE("ERROR: Sprite was updated since last loaded, needs refresh!");
    // Listens before loadAssets is called, for the same reason as with the version check: the
    // completion could come inside the call.
    reloadSub_ = entityClass->subscribe(Event::COMPLETE, handler(&SpriteEdit::onSpriteReload));
    entityClass->loadAssets(true);
    return;
  }
  buildUI();
}

void SpriteEdit::onSpriteReload(Event*) {
  TRACE("fresh sprite loaded, carry on...");
  reloadSub_.cancel();
  // The fresh copy is the version the check was answered with.
  if (entityClass)
    if (const auto& fresh = entityClass->get_image(); fresh && fresh->checkedVersion) fresh->version = *fresh->checkedVersion;
  if (!closed_) buildUI();
}

// Does nothing if the window is closed or image is already set, so the paths that lead here can't
// build twice.
void SpriteEdit::buildUI() {
  if (closed_ || image) return;
  image = entityClass ? entityClass->get_image() : nullptr;
  if (!image || !image->get_bitmapData()) {
    TRACE("ERROR - the sprite editor has no picture to edit");
    // Put back to null because image may be set but lack pixel data; think and the guard above
    // both read it as the picture in use.
    image = nullptr;
    close();
    return;
  }
  const auto me = self();
  setSize(RunState::WIDTH, RunState::HEIGHT);
  canvas = std::make_shared<platform::display::Sprite>();
  canvas->set_x(SpriteTools::WIDTH);
  canvas->set_y(20);
  const auto parent = get_parent();
  // Has to precede the next step, which takes the canvas's parent as the place for the editable
  // bitmap. Without a parent that step receives null.
  if (parent) parent->addChild(canvas);
  editableBitmap = EditableBitmap2::create(canvas->get_parent(), image->get_bitmapData());
  spriteTools = SpriteTools::create(me, editableBitmap);
  if (spriteTools) toolsSub_ = spriteTools->subscribe(Event::CHANGE, handler(&SpriteEdit::setCursor));
  loader = std::make_shared<util::AssetLoader>();
  // Queues the pictures only; nothing is fetched until load is called at the end.
  for (const auto& icon : kSpriteEditIcons) loader->enqueue(std::string(icon.path), std::string(icon.tag), true);
  if (spriteTools) spriteTools->set_height(get_height());
  const auto world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  // The level steps the window through drawWindow, and level_ notes which level was given it. With
  // no level the editor is still built.
  if (level) {
    level->drawWindow = me;
    level_ = level;
  } else {
    TRACE("no level on screen: the sprite editor is not stepped by one");
  }
  util::Metrics::trackEvent("ui", "drawWinOpen");
  stats = com::corvix::components::Label::create(me, 0, 0, "");
  if (const auto& field = stats->get_textField()) field->set_textColor(static_cast<std::uint32_t>(Style::SMED));
  if (const auto& grid = EditorSession::current()->grid)
    grid->set_modalLock(true);
  else
    TRACE("no level editor grid to lock while the sprite editor is open");
  // The sheet is split into its frames before the animation panel is created.
  if (const auto& sheet = image->get_spriteSheet()) sheet->split(*image);
  if (!imageEditOnlyMode) animationPanel = AnimationPanel::create(me);
  // The column's callback outlives this function, so it keeps the tools weakly and ignores a
  // colour picked after they are gone.
  std::weak_ptr<SpriteTools> tools = spriteTools;
  rightPanel = RightPanel::create(me, [tools](std::uint32_t color) {
    if (const auto held = tools.lock()) held->pickColor(color);
  });
  // addImage may run inside load, before buildUI returns. The canvas, the tools and both panels
  // must therefore exist by this point, and the subscription must come before the load.
  loaderSub_ = loader->subscribe(util::AssetLoader::LOAD_COMPLETE, handler(&SpriteEdit::addImage));
  // Kept: a loader that finishes inside load() lets go of nothing we still need.
  const auto icons = loader;
  icons->load();
}

// Runs once per window: the subscription is cancelled first, and an existing container stops a
// second pass that would stack the layers again.
void SpriteEdit::addImage(Event*) {
  loaderSub_.cancel();
  if (closed_ || !editableBitmap || container) return;
  frame = std::make_shared<platform::display::Shape>();
  container = std::make_shared<platform::display::Sprite>();
  gridDisplay = std::make_shared<platform::display::Shape>();
  gridDisplay->set_alpha(0.6);
  // Later children are drawn over earlier ones, so the order of these calls is the layer order:
  // grid, picture, frame, dragger, then onion skin on top.
  container->addChild(gridDisplay);
  container->addChild(editableBitmap);
  container->addChild(frame);
  // Carries the buffer and the selection outline as one, so moving it moves both. The right column
  // also reads its position to decide where a paste lands.
  dragger = std::make_shared<platform::display::Sprite>();
  container->addChild(dragger);
  displayBuffer = std::make_shared<platform::display::Bitmap>(editableBitmap->bufferData);
  dragger->addChild(displayBuffer);
  dragger->addChild(editableBitmap->selection);
  container->addChild(editableBitmap->onionSkin);
  drawPaper();
  canvasSubs_.add(*canvas, MouseEvent::MOUSE_DOWN, Listener::method(this, &SpriteEdit::mouseDown));
  canvasSubs_.add(*canvas, MouseEvent::MOUSE_UP, Listener::method(this, &SpriteEdit::mouseUp));
  canvasSubs_.add(*canvas, MouseEvent::MOUSE_MOVE, Listener::method(this, &SpriteEdit::mouseMove));
  canvasSubs_.add(*canvas, MouseEvent::ROLL_OVER, Listener::method(this, &SpriteEdit::mouseOver));
  canvasSubs_.add(*canvas, MouseEvent::ROLL_OUT, Listener::method(this, &SpriteEdit::mouseOut));
  // The wheel is heard on the stage, not on the canvas, and is left out if the canvas is not on
  // one.
  if (const auto stage = canvas->findStage())
    wheelSub_ = stage->subscribe(MouseEvent::MOUSE_WHEEL, Listener::method(this, &SpriteEdit::onMouseWheel));
  listenForDrops();
  canvas->addChild(paper);
  canvas->addChild(container);
  // These come on top of the mouseOver and mouseOut listeners above, so each roll event has two
  // receivers.
  canvasSubs_.add(*canvas, MouseEvent::ROLL_OVER, handler(&SpriteEdit::setCursor));
  canvasSubs_.add(*canvas, MouseEvent::ROLL_OUT, handler(&SpriteEdit::revertCursor));
  const auto mask = std::make_shared<platform::display::Shape>();
  auto& g = mask->get_graphics();
  g.beginFill(0xFF0000);
  // Measured after the paper and the container were added, because the canvas takes its size from
  // what it holds. Before that the mask would have been empty and hidden the whole drawing.
  g.drawRect(0, 0, canvas->get_width(), canvas->get_height());
  g.endFill();
  container->set_mask(mask);
  canvas->addChild(mask);
  // The panels are filled only now because their buttons look up icons in the loader, which has
  // just finished.
  if (spriteTools) spriteTools->populate();
  if (rightPanel) rightPanel->populate(loader);
  if (animationPanel) animationPanel->populate(loader);
  loadComplete();
  updateFrame();
  // Puts the picture into the history before the first edit, as the starting point for undo.
  updateDrawHistory();
  // Cleared last, so whatever the set-up calls did to the flag is dropped.
  unhandledFrameChange = false;
}

// Fills the space between the two side columns. The texture is scaled by the zoom, so a 16-pixel
// tile covers 64 at zoom 4. The old drawing is cleared first, which allows repeated calls. On a
// stage of 800 by 600 with tools 60 wide, the rectangle would be 800 - 60 - 152 = 588 by 580.
void SpriteEdit::drawPaper() {
  bgBitmapData = Style::get_paperTex();
  const double zoom = editableBitmap ? editableBitmap->get_zoom() : 1;
  platform::geom::Matrix scale;
  scale.scale(zoom, zoom);
  auto& g = paper->get_graphics();
  g.clear();
  if (bgBitmapData)
    g.beginBitmapFill(bgBitmapData, scale, true);
  else
    g.beginFill(static_cast<std::uint32_t>(Style::BACKGROUND));
  g.drawRect(0, 0, RunState::WIDTH - SpriteTools::WIDTH - RightPanel::WIDTH, RunState::HEIGHT - 20);
  g.endFill();
}

// Uses editableBitmap unchecked, so it may be called only once there is a canvas, as addImage
// makes sure. The tool cursor is added to the container last and so lies above the other layers.
void SpriteEdit::loadComplete(Event*) {
  if (spriteTools) {
    spriteTools->resetThumb();
    if (spriteTools->cursor && container) container->addChild(spriteTools->cursor);
  }
  resizeGrid();
  editableBitmap->recenter();
  zoomIn();
}

// Recentres like loadComplete but leaves the zoom alone and resets the tools. Without a canvas it
// does nothing.
void SpriteEdit::resetImage(Event*) {
  if (!editableBitmap) return;
  editableBitmap->recenter();
  redrawAround();
  if (spriteTools) spriteTools->reset();
}

// One step of the window's time: the animation advances only while it is running, and an existing
// sprite browser gets its own step.
void SpriteEdit::think() {
  if (image && image->currentAnimation && image->currentAnimation->running) image->stepAnimation();
  if (spriteBrowser) spriteBrowser->think();
}

// Both ways end in onClose, which takes a reference. A call without an event therefore makes a
// CLOSE event of its own.
void SpriteEdit::close(Event* event) {
  if (event) {
    onClose(*event);
    return;
  }
  Event closing(CLOSE);
  onClose(closing);
}

// The window's own chrome: a plain bar with the title, a clear body, no close button shown.
void SpriteEdit::addChildren() {
  _titleBar = com::corvix::components::Panel::create();
  _titleBar->set_filters({});
  _titleBar->set_buttonMode(true);
  _titleBar->set_useHandCursor(true);
  // The cast gives the object the same class as the member pointer, WindowComponent, which the
  // listener needs to pair them.
  _titleBar->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(static_cast<WindowComponent*>(this), &WindowComponent::onMouseGoDown));
  _titleBar->set_height(titleBarH);
  _titleBar->set_color(Style::BACKGROUND);
  _color = Style::BACKGROUND;
  addRawChild(_titleBar);
  _grips = std::make_shared<platform::display::Shape>();
  _titleBar->addChild(_grips);
  titleText_ = TitleLabel::create(_titleBar->content, 5, 1, _title.value_or(""));
  _panel = ClearPanel::create(nullptr, 0, titleBarH, 0.2);
  // Follows the stored state, so a window already minimised gets a hidden body.
  _panel->set_visible(!_minimized);
  addRawChild(_panel);
  // This button and the close button are created but not added to a parent here, so the members
  // are set while neither is displayed.
  _minimizeButton = std::make_shared<platform::display::Sprite>();
  _closeButton = CustomButton::create(nullptr, 86, 6, "", Listener::method(static_cast<WindowComponent*>(this), &WindowComponent::onClose));
  set_filters({std::make_shared<platform::display::DropShadowFilter>(4)});
}

}  // namespace ui::imageeditor::v2
