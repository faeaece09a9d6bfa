// The tutorial's walk: which operation moves from which step, and the pointer each step shows.
#include <cmath>

#include "base/RunState.hpp"
#include "editor/shell/Circle.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/World.hpp"
#include "platform/tween/Tween.hpp"
#include "util/Metrics.hpp"
#include "widgets/components/Label.hpp"

namespace ui {

namespace {

// A coordinate from the stage's origin, or back from its width (x) or height (y).
struct Coord {
  std::int32_t off;
  bool fromEnd = false;
};
constexpr Coord fromEnd(std::int32_t off) { return {off, true}; }

struct Offset {
  double x, y;
};
struct Rect {
  double x, y, w, h;
};

// One row says where a step points and with which words. An empty textOffset or rect reaches
// setPointer as nullopt.
struct StepPointer {
  std::int32_t step;
  const char* target;  // none: stage coordinates, drawn at once
  Coord x, y;
  std::int32_t w, h;  // h 0: a circle of radius w
  std::int32_t angle, length;
  const char* text;
  std::optional<Offset> textOffset = std::nullopt;
  std::optional<Rect> rect = std::nullopt;
};

using T = Tutorial;
// pointAtStep takes the first row whose step matches, so a second row for the same step would be
// ignored. A bare {} before a Rect keeps textOffset empty and the Rect in its own field.
const StepPointer kPointers[] = {
    {T::STEP_BEGIN, T::SETTINGS_BUTTON, {50}, {22}, 32, 0, -55, 150, "Start here"},
    {T::STEP_GRAVITY, T::SETTINGS_WINDOW, {129}, {120}, 100, 32, -55, 150, "Set gravity to 48", {}, Rect{124, 319, 86, 32}},
    {T::STEP_OPEN_LEVELS, T::LEVELS_BUTTON, {48}, {22}, 32, 0, -55, 100, "Open levels"},
    {T::STEP_BG_COLOR, T::LEVELS_WINDOW, {189}, {68}, 24, 0, 45, 150, "Choose a background color", Offset{4, 10},
     Rect{251, 281, 60, 32}},
    {T::STEP_CREATE_BLOCK, T::WORLD, {16}, {304}, 24, 0, 55, 60, "Click and choose 'Create'", Offset{4, 20}},
    {T::STEP_EDIT_BLOCK_SPRITE, T::ENTITY_WINDOW, {95}, {75}, 40, 0, 55, 100, "Click to change sprite"},
    {T::STEP_BROWSE_BLOCK, nullptr, fromEnd(-142), fromEnd(-210), 132, 32, -135, 150, "Click to browse sprites",
     Offset{-270, 14}},
    {T::STEP_BROWSE_CHAR, nullptr, fromEnd(-142), fromEnd(-210), 132, 32, -135, 150, "Click to browse sprites",
     Offset{-270, 14}},
    {T::STEP_MENU_BLOCK, nullptr, fromEnd(-330), {32}, 170, 32, 1, 1, "Open Sprite Menu", Offset{-320, 28}},
    {T::STEP_MENU_CHAR, nullptr, fromEnd(-330), {32}, 170, 32, 1, 1, "Open Sprite Menu", Offset{-320, 28}},
    {T::STEP_OPEN_ZX_BLOCKS, nullptr, fromEnd(-335), {100}, 180, 40, -155, 120, "Open Zembrix Sprites", Offset{-270, 0}},
    {T::STEP_OPEN_ZX_CHARS, nullptr, fromEnd(-335), {100}, 180, 40, -155, 120, "Open Zembrix Sprites", Offset{-270, 0}},
    {T::STEP_OPEN_BLOCKS, nullptr, fromEnd(-335), {143}, 180, 40, -145, 140, "Select Block Sprites", Offset{-250, -10}},
    {T::STEP_OPEN_CHARS, nullptr, fromEnd(-335), {184}, 180, 40, -160, 80, "Select Character Sprites", Offset{-250, 0}},
    {T::STEP_CHOOSE_BLOCK, nullptr, fromEnd(-313), {91}, 28, 0, -145, 80, "Choose block sprite", Offset{-200, 0}},
    {T::STEP_CHOOSE_CHAR, nullptr, fromEnd(-313), {91}, 28, 0, -145, 80, "Choose player sprite", Offset{-200, 0}},
    {T::STEP_SAVE_BLOCK, nullptr, {3}, fromEnd(-36), 132, 32, -55, 150, "Click OK to save changes", Offset{4, 10}},
    {T::STEP_OK, nullptr, {3}, fromEnd(-36), 132, 32, -55, 150, "Click OK to save changes", Offset{4, 10}},
    {T::STEP_RENAME_GROUND, T::ENTITY_WINDOW, {19}, {186}, 150, 32, -55, 90, "Rename to 'Ground' & click 'OK'", {},
     Rect{19, 394, 152, 40}},
    {T::STEP_CLONE, T::WORLD, {16}, {304}, 24, 0, 55, 60, "Click and choose 'Clone'", Offset{0, 10}},
    {T::STEP_CLONE_DONE, T::CLONE_BUTTON, {50}, {22}, 32, 0, -45, 60, "2. Click here when finished"},
    {T::STEP_CREATE_CHAR, T::WORLD, {112}, {208}, 24, 0, 55, 60, "Click and choose 'Create'", Offset{4, 20}},
    {T::STEP_EDIT_PHYS, T::ENTITY_WINDOW, {277}, {415}, 32, 0, -45, 40, "Edit object's physics"},
    {T::STEP_PHYS_MOVE, T::ENTITY_WINDOW, {51}, {52}, 20, 0, -45, 40, "Make this object movable"},
    {T::STEP_PHYS_BACK, T::ENTITY_WINDOW, {277}, {415}, 32, 0, -45, 40, "Back"},
    {T::STEP_EDIT_CHAR_SPRITE, T::ENTITY_WINDOW, {95}, {75}, 40, 0, 55, 60, "Click to change sprite"},
    {T::STEP_EDIT_BEHAVIORS, T::ENTITY_WINDOW, {204}, {39}, 150, 40, 60, 100, "Edit behaviors", Offset{4, 10}},
    {T::STEP_OPEN_BUNDLES, nullptr, {3}, fromEnd(-142), 132, 31, -45, 150, "Open Behavior Bundles"},
    {T::STEP_ADD_RUN, nullptr, {3}, {268}, 132, 32, 60, 100, "Click to add a default 'Run & Jump' logic bundle",
     Offset{4, 10}},
    {T::STEP_CLICK_RUN, nullptr, {20}, fromEnd(-52), 20, 0, -90, 100, "Click to run", Offset{-10, -4}},
    {T::STEP_TEST, nullptr, {108}, fromEnd(-52), 20, 0, 30, 60, "Arrow keys to move and jump, click here when done",
     Offset{4, 10}},
    {T::STEP_CLOSE_BEH, nullptr, {82}, fromEnd(-18), 26, 0, 0, 60, "Click OK to close window", Offset{4, 10}},
    {T::STEP_CLOSE_ENT, T::ENTITY_WINDOW, {97}, {413}, 26, 0, 0, 60, "Click OK", Offset{4, 10}},
    {T::STEP_TEST2, T::PLAY_BUTTON, {50}, {22}, 32, 0, -55, 100, "This tutorial is complete, Click here to test."},
};

// With an end of 800, {50} gives 50 and fromEnd(-142) gives 658; an offset from the end is
// negative to land inside the stage.
std::int32_t place(Coord c, std::int32_t end) { return c.fromEnd ? end + c.off : c.off; }

}  // namespace

// Moves at most one step per call: the first pair that starts at the current step is taken and the
// search ends, so a chain of pairs does not run through in one go. With no match nothing changes
// and false comes back, which lets callers tie side effects to a real move.
bool Tutorial::advance(std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs) {
  for (const auto& [from, to] : pairs)
    if (currentStep == from) {
      currentStep = to;
      pointAtStep();
      return true;
    }
  return false;
}

// Finds the row by currentStep, which must be set before the call. A step without a row leaves the
// earlier pointer as it was, so a new step needs a row as well as a pair.
void Tutorial::pointAtStep() {
  for (const auto& row : kPointers) {
    if (row.step != currentStep) continue;
    const std::int32_t x = place(row.x, RunState::WIDTH);
    const std::int32_t y = place(row.y, RunState::HEIGHT);
    auto shape = row.h == 0 ? std::make_shared<Circle>(x, y, row.w) : std::make_shared<PointerShape>(x, y, row.w, row.h);
    std::optional<platform::geom::Point> offset;
    if (row.textOffset) offset = platform::geom::Point(row.textOffset->x, row.textOffset->y);
    std::optional<std::vector<platform::geom::Rectangle>> rects;
    if (row.rect) rects = std::vector{platform::geom::Rectangle(row.rect->x, row.rect->y, row.rect->w, row.rect->h)};
    // A null target is passed as nullopt, because building a std::string from a null pointer is
    // undefined.
    setPointer(std::move(shape), row.angle, row.length, row.text, offset, std::move(rects),
               row.target ? std::optional<std::string>(row.target) : std::nullopt);
    if (row.target)
      drawOrWait(row.target);
    else
      drawPointer();
    return;
  }
}

// Does nothing on a null parent. home_ is written when the parent really changes, and a move back
// overwrites it too, so it means the last place left and not a fixed home.
void Tutorial::moveTo(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent) {
  if (!parent) return;
  const auto from = get_parent();
  if (from && from != parent) {
    home_ = from;
    from->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  }
  parent->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

void Tutorial::pleaseClickSettings() {
  // A walk started again after a finished one shows its pointer and hints again.
  screen->set_visible(true);
  pointer->set_visible(true);
  hintText->set_visible(true);
  currentStep = STEP_BEGIN;
  pointAtStep();
  util::Metrics::logEvent("beginTutorial");
}

// An operation that doesn't fit the current step finds no pair and is ignored: a second call at
// STEP_GRAVITY changes nothing.
void Tutorial::clickedSettings() { advance({{STEP_BEGIN, STEP_GRAVITY}}); }
void Tutorial::pleaseOpenLevels() { advance({{STEP_GRAVITY, STEP_OPEN_LEVELS}}); }
void Tutorial::adjustBgColor() { advance({{STEP_OPEN_LEVELS, STEP_BG_COLOR}}); }

void Tutorial::createNewObject() {
  // Tested before advance, which overwrites currentStep. doneCloning hid the screen, and the
  // character's round needs it back.
  if (currentStep == STEP_CLONE_DONE) screen->set_visible(true);
  advance({{STEP_BG_COLOR, STEP_CREATE_BLOCK}, {STEP_CLONE_DONE, STEP_CREATE_CHAR}});
}

// Both rounds come through here but part ways: the block goes straight to its sprite, while the
// character goes to physics first and reaches its sprite step from editPhysics.
void Tutorial::editSprite() {
  // The window lays itself out first; the step is decided when the wait ends.
  const std::weak_ptr<Tutorial> weak = std::static_pointer_cast<Tutorial>(shared_from_this());
  platform::tween::Tween::delayedCall(0.2, [weak] {
    if (const auto self = weak.lock())
      self->advance({{STEP_CREATE_BLOCK, STEP_EDIT_BLOCK_SPRITE}, {STEP_CREATE_CHAR, STEP_EDIT_PHYS}});
  });
}

// Takes three calls to walk through: the first leads to STEP_PHYS_MOVE, the second to
// STEP_PHYS_BACK, the third to STEP_EDIT_CHAR_SPRITE.
void Tutorial::editPhysics() {
  advance({{STEP_EDIT_PHYS, STEP_PHYS_MOVE}, {STEP_PHYS_MOVE, STEP_PHYS_BACK}, {STEP_PHYS_BACK, STEP_EDIT_CHAR_SPRITE}});
}

// The move depends on a step being taken, so browsing sprites at other steps leaves the tutorial
// where it is. It also records the old parent in home_ for drawWindowClosed.
void Tutorial::browseSprites() {
  // Above the sprite editor.
  if (advance({{STEP_EDIT_BLOCK_SPRITE, STEP_BROWSE_BLOCK}, {STEP_EDIT_CHAR_SPRITE, STEP_BROWSE_CHAR}}))
    moveTo(RunState::overlay);
}

// From here to closeDrawWindow the block and the character pass the same operations on separate
// steps. That tells drawWindowClosed which round has ended, and lets the rounds point at different
// places, such as y 143 and 184 for the category.
void Tutorial::selectTutorialSprites() {
  advance({{STEP_BROWSE_BLOCK, STEP_MENU_BLOCK}, {STEP_BROWSE_CHAR, STEP_MENU_CHAR}});
}
void Tutorial::selectZembrixSprites() {
  advance({{STEP_MENU_BLOCK, STEP_OPEN_ZX_BLOCKS}, {STEP_MENU_CHAR, STEP_OPEN_ZX_CHARS}});
}
void Tutorial::selectSpriteCategory() {
  advance({{STEP_OPEN_ZX_BLOCKS, STEP_OPEN_BLOCKS}, {STEP_OPEN_ZX_CHARS, STEP_OPEN_CHARS}});
}
void Tutorial::selectSprite() { advance({{STEP_OPEN_BLOCKS, STEP_CHOOSE_BLOCK}, {STEP_OPEN_CHARS, STEP_CHOOSE_CHAR}}); }
void Tutorial::closeDrawWindow() { advance({{STEP_CHOOSE_BLOCK, STEP_SAVE_BLOCK}, {STEP_CHOOSE_CHAR, STEP_OK}}); }

// The block's round goes on to renaming, the character's to behaviors. If the old parent no longer
// exists, lock() gives null and moveTo leaves the tutorial on the overlay.
void Tutorial::drawWindowClosed() {
  if (!advance({{STEP_SAVE_BLOCK, STEP_RENAME_GROUND}, {STEP_OK, STEP_EDIT_BEHAVIORS}})) return;
  moveTo(home_.lock());  // back on the grid
}

void Tutorial::cloneGround() { advance({{STEP_RENAME_GROUND, STEP_CLONE}}); }

// Without a world the step still moves on; the outline and the second hint are left out.
void Tutorial::doneCloning() {
  if (!advance({{STEP_CLONE, STEP_CLONE_DONE}})) return;
  // The bottom row of the level to fill, its hint to the right of it.
  if (const auto& world = game::World::_instance) {
    const double x = world->get_x(), y = world->get_y();
    const double vw = world->get_viewWidth(), vh = world->get_viewHeight();
    auto& g = pointer->get_graphics();
    // For a world at (100, 50) with a view of 640 by 480, the line runs from 740 to 780 at y 514,
    // the box is 640 by 32 with its top at 498, and the hint stands at (790, 494).
    g.moveTo(x + vw, y + vh - 16);
    g.lineTo(x + vw + 40, y + vh - 16);
    g.drawRect(x, y + vh - 32, vw, 32);
    hintText2->set_x(x + vw + 50);
    hintText2->set_y(y + vh - 36);
    hintText2->set_text("1. Fill in some ground tiles");
    hintText2->setSize(400, 32);
    hintText2->set_visible(true);
  }
  screen->set_visible(false);
}

void Tutorial::openPrefabs() {
  // Above the behaviour window.
  if (advance({{STEP_EDIT_BEHAVIORS, STEP_OPEN_BUNDLES}})) moveTo(RunState::overlay);
}

void Tutorial::addControls() { advance({{STEP_OPEN_BUNDLES, STEP_ADD_RUN}}); }

// The screen stays hidden through STEP_CLICK_RUN and STEP_TEST; closeBehaviors shows it again.
void Tutorial::clickToRun() {
  if (advance({{STEP_ADD_RUN, STEP_CLICK_RUN}})) screen->set_visible(false);
}

void Tutorial::clickToStop() { advance({{STEP_CLICK_RUN, STEP_TEST}}); }

void Tutorial::closeBehaviors() {
  if (advance({{STEP_TEST, STEP_CLOSE_BEH}})) screen->set_visible(true);
}

void Tutorial::closeEntityWin() { advance({{STEP_CLOSE_BEH, STEP_CLOSE_ENT}}); }

// The check logs the event once per walk, since a repeated call no longer finds STEP_CLOSE_ENT.
void Tutorial::testGame() {
  if (advance({{STEP_CLOSE_ENT, STEP_TEST2}})) util::Metrics::logEvent("completeTutorial");
}

// Changes the step by hand, as STEP_COMPLETE has no row to point at. No pair starts from it
// either, so later operations are ignored until pleaseClickSettings begins a new walk.
void Tutorial::complete() {
  if (currentStep != STEP_TEST2) return;
  screen->set_visible(false);
  hintText->set_visible(false);
  pointer->set_visible(false);
  currentStep = STEP_COMPLETE;
}

}  // namespace ui
