/*
 * Shows the welcome dialog and draws the pointers that lead a new user through the editor.
 * setPointer() stores what to show, and drawPointer() turns it into a ring or rounded rectangle, a
 * line and a hint, placed relative to a target found by name. When the target is absent,
 * drawOrWait() marks the pointer as pending and setTarget() draws it on registration.
 * currentPointer keeps positions relative to the target, so updateLayout() can repeat the drawing
 * after something has moved. Creation takes two stages, because the labels need a tutorial that is
 * already shared.
 */
#include "editor/shell/Tutorial.hpp"

#include <cmath>
#include <numbers>

#include "base/RunState.hpp"
#include "editor/shell/Circle.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/World.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::HBox;
using com::corvix::components::Label;
using com::corvix::components::RadioButton;
using com::corvix::components::VBox;
using platform::display::DisplayObject;
using platform::display::Sprite;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {
constexpr std::uint32_t kPointerColor = 0xE8A500;
constexpr const char* kThumb = "assets/tutorial-thumb.png";

std::shared_ptr<Label> hintLabel(const std::shared_ptr<Tutorial>& parent) {
  auto label = Label::create(parent, 0, 0, "");
  if (const auto& field = label->get_textField()) field->set_textColor(kPointerColor);
  label->set_scaleX(2);
  label->set_scaleY(2);
  return label;
}
}  // namespace

// The session owns the tutorial. buildLayers() runs after make_shared because it calls
// shared_from_this(), which works only once a shared pointer owns the object.
std::shared_ptr<Tutorial> Tutorial::get_instance() {
  auto& tutorial = EditorSession::current()->tutorial;
  if (!tutorial) {
    tutorial = std::make_shared<Tutorial>();
    tutorial->buildLayers();
  }
  return tutorial;
}

// Only the session's pointer is dropped. The next get_instance() starts afresh at step 0, without
// the registered targets.
void Tutorial::reset() { EditorSession::current()->tutorial = nullptr; }

Tutorial::Tutorial() {
  set_name("tutorial");
  shadowFilter = std::make_shared<platform::display::DropShadowFilter>(3, 90, 0x000014, 0.3, 4, 4, 1, 2);
  pointerShape = std::make_shared<PointerShape>(0, 0, 0);
  screen = std::make_shared<Sprite>();
  pointer = std::make_shared<Sprite>();
  // Neither layer takes the mouse, so clicks can reach the controls that the drawing covers.
  screen->set_mouseEnabled(false);
  pointer->set_mouseEnabled(false);
  addChild(screen);
  addChild(pointer);
}

void Tutorial::buildLayers() {
  const auto self = std::static_pointer_cast<Tutorial>(shared_from_this());
  hintText = hintLabel(self);
  addChild(hintText);
  hintText->setSize(400, 32);
  pointer->set_filters({shadowFilter});
  hintText2 = hintLabel(self);
  addChild(hintText2);
}

// --- pointers ---

void Tutorial::setPointer(std::shared_ptr<PointerShape> shape, std::int32_t angle, std::int32_t length, std::string text,
                          std::optional<platform::geom::Point> textOffset,
                          std::optional<std::vector<platform::geom::Rectangle>> rects,
                          std::optional<std::string> target) {
  // Only stores the data; nothing appears until drawPointer() or drawOrWait() is called.
  currentPointer = PointerData{std::move(shape), angle, length, std::move(text), textOffset, std::move(rects),
                               std::move(target)};
}

// A live registration wins over the toolbar. One whose object has gone fails to lock and falls
// through to the toolbar's buttons.
std::shared_ptr<DisplayObject> Tutorial::findTarget(const std::string& name) const {
  if (const auto it = targets.find(name); it != targets.end())
    if (auto target = it->second.lock()) return target;
  // The toolbar's buttons stand in for their names until registered.
  const auto& toolbar = EditorSession::current()->toolbar;
  if (!toolbar) return nullptr;
  const std::pair<const char*, const std::shared_ptr<IconButton>*> buttons[] = {{SETTINGS_BUTTON, &toolbar->settingsBtn},
                                                                              {LEVELS_BUTTON, &toolbar->levelsBtn},
                                                                              {CLONE_BUTTON, &toolbar->okBtn},
                                                                              {PLAY_BUTTON, &toolbar->playBtn}};
  for (const auto& [buttonName, button] : buttons)
    if (name == buttonName && *button) return *button;
  return nullptr;
}

// The name only decides whether to draw now. drawPointer() and setTarget() go by
// currentPointer.target, so setPointer() must have been given the same name.
void Tutorial::drawOrWait(const std::string& targetName) {
  if (findTarget(targetName))
    drawPointer();
  else
    pendingPointer = currentPointer;
}

void Tutorial::setTarget(const std::string& name, const std::shared_ptr<DisplayObject>& target) {
  if (!target) {
    TRACE("Tutorial: no object to register as " + name);
    return;
  }
  // Held weakly, so registering a window does not keep it alive after it closes.
  targets[name] = target;
  // pendingPointer serves as a flag here: what gets drawn is currentPointer, so a pointer set in
  // the meantime is the one that shows.
  if (pendingPointer && currentPointer.target == name) {
    drawPointer();
    pendingPointer.reset();
  }
}

// Rebuilds the whole drawing from currentPointer, so it can be called again at any time. Without a
// target the shape's coordinates count from the stage's origin.
void Tutorial::drawPointer() {
  const auto& p = currentPointer;
  if (!p.shape) return;  // nothing set yet
  const auto& shape = *p.shape;
  const double w = shape.w;
  const auto target = p.target ? findTarget(*p.target) : nullptr;
  platform::geom::Point t(0, 0);
  if (target) t = target->localToGlobal({0, 0});
  // Brings the target's global position back to layout units: at a density of 2, (400, 300)
  // becomes (200, 150).
  if (RunState::screenDensity > 1) {
    t.x /= RunState::screenDensity;
    t.y /= RunState::screenDensity;
  }
  const platform::geom::Point c(t.x + shape.x, t.y + shape.y);
  moveToTop();
  // The circle is copied at its stage position because isValidClick() compares stage coordinates.
  // currentPointer keeps the relative one, so a redraw does not add the target's offset twice.
  if (shape.isCircle())
    pointerShape = std::make_shared<Circle>(platform::system::num::toInt(c.x),
                                            platform::system::num::toInt(c.y), shape.w);
  else
    pointerShape = p.shape;

  auto& g = pointer->get_graphics();
  auto& s = screen->get_graphics();
  g.clear();
  s.clear();
  // The screen layer carries the outlines without paint: no fill is ever begun on it.
  s.drawRect(0, 0, RunState::WIDTH, RunState::HEIGHT);
  if (shape.isCircle())
    s.drawCircle(c.x, c.y, w);
  else
    s.drawRoundRect(c.x, c.y, shape.w, shape.h, 10);
  if (p.rects)
    for (const auto& r : *p.rects) s.drawRoundRect(t.x + r.x, t.y + r.y, r.width, r.height, 10);
  s.endFill();

  g.lineStyle(4, kPointerColor);
  // Degrees become a direction with y pointing down, so -90 points up. For a circle of radius 30
  // and a length of 80, that line runs from 30 to 80 above the centre.
  const double a = std::numbers::pi / 180 * p.angle;
  const platform::geom::Point d(std::cos(a), std::sin(a));
  platform::geom::Point p2;
  if (shape.isCircle()) {
    g.drawCircle(c.x, c.y, w);
    g.moveTo(c.x, c.y);
    p2 = {c.x + p.length * d.x, c.y + p.length * d.y};
    g.moveTo(c.x + w * d.x, c.y + w * d.y);
    g.lineTo(p2.x, p2.y);
  } else {
    g.drawRoundRect(c.x, c.y, shape.w, shape.h, 10);
    const double mid = c.x + shape.w / 2.0;
    // A negative angle leaves from the top edge, any other from the bottom. With the top at 100, a
    // height of 40, an angle of 90 and a length of 90, the line runs from 140 to 190.
    const platform::geom::Point p1(mid, p.angle < 0 ? c.y : c.y + shape.h);
    // Measured from the top edge either way.
    p2 = {mid + p.length * d.x, c.y + p.length * d.y};
    // A length of 0 or 1 draws no line, but the hint is still placed from p2.
    if (p.length > 1) {
      g.moveTo(p1.x, p1.y);
      g.lineTo(p2.x, p2.y);
    }
  }
  // The text is set before the height is read, since the hint sits 12 above the line's end by that
  // height.
  hintText->set_text(p.text);
  hintText->set_x(p2.x + 4);
  hintText->set_y(p2.y - (hintText->get_height() + 12));
  screen->set_alpha(0.3);
  hintText2->set_visible(false);
  // The offset is added to the position just worked out; it does not replace it.
  if (p.textOffset) {
    hintText->set_x(hintText->get_x() + p.textOffset->x);
    hintText->set_y(hintText->get_y() + p.textOffset->y);
  }
}

// The casts cut to whole pixels: a stage 801 wide gives 222.5 and the dialog goes to 222.
void Tutorial::updateLayout() {
  if (popUp) {
    popUp->set_x(static_cast<std::int32_t>((RunState::WIDTH - WELCOME_W) / 2.0));
    popUp->set_y(static_cast<std::int32_t>((RunState::HEIGHT - WELCOME_H) / 2.0));
  }
  if (get_running()) drawPointer();
}

// Takes the last child index, so that siblings added since the last drawing do not cover the
// pointer.
void Tutorial::moveToTop() {
  if (const auto parent = get_parent()) parent->setChildIndex(std::static_pointer_cast<DisplayObject>(shared_from_this()), parent->get_numChildren() - 1);
}

void Tutorial::showHint(const std::shared_ptr<DisplayObject>& next) {
  if (hint) {
    hint->set_visible(false);
    // Checked first because the hint may have left this parent by other means, and only a child
    // can be removed.
    if (hint->get_parent().get() == this) removeChild(hint);
  }
  if (next) {
    next->set_visible(true);
    addChild(next);
  }
  hint = next;
}

// Registers the window at once, so a pointer already waiting for it is drawn before the delay. The
// callback holds the tutorial weakly and does nothing if it has been dropped by then.
void Tutorial::afterWindowOpened(const char* name, const std::shared_ptr<DisplayObject>& window,
                                 void (Tutorial::*step)()) {
  setTarget(name, window);
  // The window lays itself out first; the step is decided when the wait ends.
  const std::weak_ptr<Tutorial> weak = std::static_pointer_cast<Tutorial>(shared_from_this());
  platform::tween::Tween::delayedCall(0.1, [weak, step] {
    if (const auto self = weak.lock()) {
      ((*self).*step)();
      // Draws again after the step, now that the window has had time to settle in its place.
      self->updateLayout();
    }
  });
}

void Tutorial::settingsWindowOpened(const std::shared_ptr<DisplayObject>& window) {
  afterWindowOpened(SETTINGS_WINDOW, window, &Tutorial::clickedSettings);
}

void Tutorial::levelsWindowOpened(const std::shared_ptr<DisplayObject>& window) {
  afterWindowOpened(LEVELS_WINDOW, window, &Tutorial::adjustBgColor);
}

// --- the welcome dialog ---

void Tutorial::welcome() {
  // Made without a parent; showHint() adds it to the tutorial once its contents are complete.
  popUp = PopUp::create(nullptr, 0, 0, "Welcome to Zembrix", -1, WELCOME_W, WELCOME_H);
  updateLayout();
  const auto box = VBox::create(popUp, 0, 0);
  Label::create(box, 20, 0, "Please select a game project to start with:")->setSize(300, 32);
  const auto row = HBox::create(box);
  const auto left = VBox::create(row);
  const auto right = VBox::create(row);

  emptyPicture = std::make_shared<Sprite>();
  auto& g = emptyPicture->get_graphics();
  g.beginFill(0xFFFFFF);
  g.drawRect(0, 0, 133, 100);
  g.endFill();
  emptyPicture->set_alpha(0.9);
  // Draws a grey plus sign, 40 long each way around (66, 50), about the middle of the 133 by 100
  // card.
  g.lineStyle(4, 0xCCCCCC);
  g.moveTo(66, 30);
  g.lineTo(66, 70);
  g.moveTo(46, 50);
  g.lineTo(86, 50);
  emptyPicture->set_buttonMode(true);
  left->addChild(emptyPicture);
  emptyGame = RadioButton::create(left, 0, 0, "Empty Project", false, Listener::method(this, &Tutorial::selectGameType));

  tutorialPicture = std::make_shared<Sprite>();
  auto& tg = tutorialPicture->get_graphics();
  tg.beginFill(0xFFFFFF);
  tg.drawRect(0, 0, 133, 100);
  tg.endFill();
  if (const auto thumb = platform::assets::Assets::exists(kThumb) ? platform::assets::Assets::getBitmapData(kThumb)
                                                                  : nullptr)
    tutorialPicture->addChild(std::make_shared<platform::display::Bitmap>(thumb));
  else
    TRACE(std::string("Tutorial: the picture ") + kThumb + " is missing; its frame stays white");
  tutorialPicture->set_buttonMode(true);
  right->addChild(tutorialPicture);
  // Selected from the start, so pressing OK straight away begins the walk.
  tutGame = RadioButton::create(right, 0, 0, "Zembrix Tutorial", true, Listener::method(this, &Tutorial::selectGameType));

  // Makes a click on a picture act like its radio button. It is used only after both buttons
  // exist, because it captures the one to select. Setting forkId to 0 lets cancelWelcome() pass
  // its fork test.
  const auto pick = [this](const std::shared_ptr<RadioButton>& choice) {
    return Listener([this, weak = std::weak_ptr(choice)](platform::events::Event&) {
      forkId = 0;
      if (const auto button = weak.lock()) button->set_selected(true);
    });
  };
  emptyPicture->addEventListener(MouseEvent::CLICK, pick(emptyGame));
  tutorialPicture->addEventListener(MouseEvent::CLICK, pick(tutGame));

  const auto ok = CustomButton::create(popUp, 128, 202, "OK", Listener::method(this, &Tutorial::cancelWelcome));
  ok->set_height(32);

  box->move(10, 16);
  row->set_x(20);
  box->set_spacing(28);
  row->set_spacing(28);
  emptyGame->set_x(16);
  tutGame->set_x(10);

  showHint(popUp);
  // Locks the grid while the dialog is up; cancelWelcome() has to release it again.
  if (auto lockedGrid = grid.lock()) EditorSession::current()->level->set_modalLock(*lockedGrid, true);
  if (game::World::_instance) setTarget(WORLD, game::World::_instance);
}

// Handles the OK button. An empty project just closes the dialog and unlocks the grid, while the
// tutorial choice goes on to the first step.
void Tutorial::cancelWelcome() {
  if (forking) return;
  if (forkId > 0) {
    // Nothing offers a game to fork from yet.
    TRACE("Tutorial: forking game " + std::to_string(forkId) + " is not offered; the dialog stays");
    return;
  }
  showHint(nullptr);
  if (auto lockedGrid = grid.lock()) EditorSession::current()->level->set_modalLock(*lockedGrid, false);
  if (tutGame && tutGame->get_selected()) pleaseClickSettings();
}

// Step 0 makes get_running() false, so updateLayout() no longer redraws. Dropping the pending
// pointer keeps a later setTarget() from bringing it back.
void Tutorial::stopRunning() {
  currentStep = 0;
  pointer->get_graphics().clear();
  screen->get_graphics().clear();
  hintText->set_text("");
  pendingPointer.reset();
}

}  // namespace ui
