// The tutorial: its shapes, step numbers and walk, the pointers it draws against the parts of the editor, and
// the welcome dialog's "OK".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "base/RunState.hpp"
#include "editor/shell/Circle.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/render/Renderer.hpp"
#include "widgets/components/Component.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/RadioButton.hpp"

namespace {

using platform::display::Graphics;
using platform::system::Clock;
using ui::Tutorial;
namespace cmd = platform::display::gfx;

// Holds what the tests share: a manual clock, parts to point at and the tutorial itself. The tests
// write currentStep straight into the tutorial before an operation, so a case does not depend on
// the step an earlier case ended on.
class TutorialTest : public ::testing::Test {
 protected:
  // With the clock set to manual, a delay passes only when wait() advances it, so the checks just
  // before and just after a delay do not depend on how fast the machine is.
  void SetUp() override { Clock::setManual(true); }
  // screenDensity is static and outlives the fixture. Left at 2, it would shift the target
  // positions that later tests count on.
  void TearDown() override { RunState::screenDensity = 1; }
  // Advancing the clock alone runs nothing; the update afterwards lets tweens and delays notice
  // the new time. The whole wait is one jump followed by one update, not a series of frames.
  static void wait(double ms) {
    Clock::advance(ms);
    platform::tween::Tween::update();
  }
  // A part of the editor at a stage position, kept alive by the test (the tutorial holds parts weakly).
  std::shared_ptr<platform::display::Sprite> partAt(double x, double y) {
    auto part = std::make_shared<platform::display::Sprite>();
    part->set_x(x);
    part->set_y(y);
    parts.push_back(part);
    return part;
  }
  // Released with the fixture after each test, so this list does not keep a registered part alive
  // into the next test.
  std::vector<std::shared_ptr<platform::display::Sprite>> parts;
  // The pointer line drawn last: from the pen's place to its end; none without a line.
  static std::optional<std::pair<platform::geom::Point, platform::geom::Point>> line(const Graphics& g) {
    platform::geom::Point pen;
    std::optional<std::pair<platform::geom::Point, platform::geom::Point>> found;
    for (const auto& c : g.get_commands()) {
      if (const auto* m = std::get_if<cmd::MoveTo>(&c)) pen = {m->x, m->y};
      if (const auto* l = std::get_if<cmd::LineTo>(&c)) found = {{pen, {l->x, l->y}}};
    }
    return found;
  }
  std::shared_ptr<Tutorial> tutorial = Tutorial::get_instance();
};

TEST_F(TutorialTest, ShapesAdmitClicksAsTheyRingThem) {
  // The base shape sits at (5, 5) and measures 10 by 10, yet admits (1000, 1000): it does not look
  // at its bounds. Only the circle filters clicks.
  const ui::PointerShape base(5, 5, 10, 10);
  const ui::Circle circle(0, 0, 10);
  // The circle's rim is outside: at radius 10 the point (10, 0) is refused and (9, 0) admitted.
  // (7, 8) is refused too, as 49 + 64 = 113 is more than 100, although both coordinates are below
  // the radius.
  for (const auto& [shape, x, y, inside] :
       {std::tuple<const ui::PointerShape*, int, int, bool>{&base, 1000, 1000, true}, {&circle, 10, 0, false},
        {&circle, 9, 0, true}, {&circle, 0, -9, true}, {&circle, 7, 8, false}})
    EXPECT_EQ(shape->contains(x, y), inside) << x << "," << y;
  // A circle keeps its radius in w and leaves h at 0, so code that reads both as a size must not
  // expect a square.
  EXPECT_EQ(circle.h, 0);
  EXPECT_EQ(circle.w, 10);
  EXPECT_TRUE(tutorial->isValidClick(5000, -5000)) << "nothing drawn yet: every click";
}

TEST_F(TutorialTest, StepsHaveTheirFixedNumbers) {
  // The numbers are not the order of the walk. From STEP_MENU_BLOCK (8) it can go to 33, then to
  // 31, before coming back to the low numbers, so steps must not be compared to find out which
  // comes first.
  const std::pair<std::int32_t, std::int32_t> steps[] = {
      {Tutorial::STEP_BEGIN, 1},          {Tutorial::STEP_GRAVITY, 2},          {Tutorial::STEP_OPEN_LEVELS, 3},
      {Tutorial::STEP_BG_COLOR, 4},       {Tutorial::STEP_CREATE_BLOCK, 5},     {Tutorial::STEP_EDIT_BLOCK_SPRITE, 6},
      {Tutorial::STEP_BROWSE_BLOCK, 7},   {Tutorial::STEP_MENU_BLOCK, 8},       {Tutorial::STEP_CHOOSE_BLOCK, 9},
      {Tutorial::STEP_SAVE_BLOCK, 10},    {Tutorial::STEP_RENAME_GROUND, 11},   {Tutorial::STEP_CLONE, 12},
      {Tutorial::STEP_CLONE_DONE, 13},    {Tutorial::STEP_CREATE_CHAR, 14},     {Tutorial::STEP_EDIT_PHYS, 15},
      {Tutorial::STEP_PHYS_MOVE, 16},     {Tutorial::STEP_PHYS_BACK, 17},       {Tutorial::STEP_EDIT_CHAR_SPRITE, 18},
      {Tutorial::STEP_BROWSE_CHAR, 19},   {Tutorial::STEP_MENU_CHAR, 20},       {Tutorial::STEP_CHOOSE_CHAR, 21},
      {Tutorial::STEP_OK, 22},            {Tutorial::STEP_EDIT_BEHAVIORS, 23},  {Tutorial::STEP_OPEN_BUNDLES, 24},
      {Tutorial::STEP_ADD_RUN, 25},       {Tutorial::STEP_CLICK_RUN, 26},       {Tutorial::STEP_TEST, 27},
      {Tutorial::STEP_CLOSE_BEH, 28},     {Tutorial::STEP_CLOSE_ENT, 29},       {Tutorial::STEP_TEST2, 30},
      {Tutorial::STEP_OPEN_BLOCKS, 31},   {Tutorial::STEP_OPEN_CHARS, 32},      {Tutorial::STEP_OPEN_ZX_BLOCKS, 33},
      {Tutorial::STEP_OPEN_ZX_CHARS, 34}, {Tutorial::STEP_COMPLETE, 100}};
  for (const auto& [step, value] : steps) EXPECT_EQ(step, value);

  // Tests both ends of the running range, 1 and 34, and values outside it. STEP_COMPLETE is 100
  // and counts as not running, so "greater than 0" would be the wrong test.
  for (const auto& [step, running] : {std::pair{0, false}, std::pair{1, true}, std::pair{34, true},
                                      std::pair{100, false}, std::pair{-1, false}}) {
    // Nothing but the field is set, so get_running has to work out its answer from currentStep.
    tutorial->currentStep = step;
    EXPECT_EQ(tutorial->get_running(), running) << step;
  }
}

TEST_F(TutorialTest, StepsMoveOnOnlyFromTheStepTheyExpect) {
  // One operation called at one step. Where from and to are equal, the operation has to leave the
  // step alone.
  struct Case {
    const char* name;
    std::function<void(Tutorial&)> op;
    std::int32_t from, to;
  };
  // Some operations serve more than one place in the walk: createNewObject leads from 4 to 5 for
  // the block and from 13 to 14 for the character, and does nothing at 0. Others accept a single
  // step here: complete moves on from STEP_TEST2 but not from STEP_TEST.
  const Case cases[] = {
      {"clickedSettings", &Tutorial::clickedSettings, Tutorial::STEP_BEGIN, Tutorial::STEP_GRAVITY},
      {"pleaseOpenLevels", &Tutorial::pleaseOpenLevels, Tutorial::STEP_BEGIN, Tutorial::STEP_BEGIN},
      {"pleaseOpenLevels", &Tutorial::pleaseOpenLevels, Tutorial::STEP_GRAVITY, Tutorial::STEP_OPEN_LEVELS},
      {"createNewObject", &Tutorial::createNewObject, Tutorial::STEP_BG_COLOR, Tutorial::STEP_CREATE_BLOCK},
      {"createNewObject", &Tutorial::createNewObject, Tutorial::STEP_CLONE_DONE, Tutorial::STEP_CREATE_CHAR},
      {"createNewObject", &Tutorial::createNewObject, 0, 0},
      {"editPhysics", &Tutorial::editPhysics, Tutorial::STEP_PHYS_BACK, Tutorial::STEP_EDIT_CHAR_SPRITE},
      {"selectZembrixSprites", &Tutorial::selectZembrixSprites, Tutorial::STEP_MENU_BLOCK, Tutorial::STEP_OPEN_ZX_BLOCKS},
      {"selectSpriteCategory", &Tutorial::selectSpriteCategory, Tutorial::STEP_OPEN_ZX_BLOCKS, Tutorial::STEP_OPEN_BLOCKS},
      {"selectSprite", &Tutorial::selectSprite, Tutorial::STEP_OPEN_CHARS, Tutorial::STEP_CHOOSE_CHAR},
      {"closeDrawWindow", &Tutorial::closeDrawWindow, Tutorial::STEP_CHOOSE_BLOCK, Tutorial::STEP_SAVE_BLOCK},
      {"drawWindowClosed", &Tutorial::drawWindowClosed, Tutorial::STEP_OK, Tutorial::STEP_EDIT_BEHAVIORS},
      {"doneCloning", &Tutorial::doneCloning, Tutorial::STEP_CLONE, Tutorial::STEP_CLONE_DONE},
      {"doneCloning", &Tutorial::doneCloning, Tutorial::STEP_CLONE_DONE, Tutorial::STEP_CLONE_DONE},
      {"complete", &Tutorial::complete, Tutorial::STEP_TEST, Tutorial::STEP_TEST},
      {"complete", &Tutorial::complete, Tutorial::STEP_TEST2, Tutorial::STEP_COMPLETE},
      {"pleaseClickSettings", &Tutorial::pleaseClickSettings, Tutorial::STEP_COMPLETE, Tutorial::STEP_BEGIN},
  };
  for (const auto& c : cases) {
    // Several cases share an operation, so a failure is labelled with the starting step as well as
    // the name.
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.from));
    tutorial->currentStep = c.from;
    c.op(*tutorial);
    EXPECT_EQ(tutorial->currentStep, c.to);
  }

  // Closing the object window: cloneGround, then testGame; only one of them finds its step.
  for (const auto& [from, to] : {std::pair{Tutorial::STEP_RENAME_GROUND, Tutorial::STEP_CLONE},
                                 std::pair{Tutorial::STEP_CLOSE_ENT, Tutorial::STEP_TEST2}}) {
    // From 11, cloneGround moves to 12, and testGame must then leave 12 alone. From 29,
    // cloneGround does nothing and testGame moves to 30. If either accepted the other's step, one
    // close would advance the walk twice.
    tutorial->currentStep = from;
    tutorial->cloneGround();
    tutorial->testGame();
    EXPECT_EQ(tutorial->currentStep, to);
  }

  // The sprite step waits for the window to settle, then decides by the step it finds.
  for (const auto& [from, to] : {std::pair{Tutorial::STEP_CREATE_BLOCK, Tutorial::STEP_EDIT_BLOCK_SPRITE},
                                 std::pair{Tutorial::STEP_CREATE_CHAR, Tutorial::STEP_EDIT_PHYS}, std::pair{3, 3}}) {
    // After 150 ms the step is unchanged, and after 250 ms in total it has moved, so the delay
    // ends between the two. Step 3 belongs to neither branch and stays 3 even once the delay has
    // run out.
    tutorial->currentStep = from;
    tutorial->editSprite();
    wait(150);
    EXPECT_EQ(tutorial->currentStep, from);
    wait(100);
    EXPECT_EQ(tutorial->currentStep, to);
  }

  // Stopped, only the walk's start acts.
  tutorial->currentStep = Tutorial::STEP_CLONE;
  // Stopping resets the step to 0 and empties the hint. Both operations below move on from a step
  // of their own, 12 and 1, so at 0 neither may restart the walk.
  tutorial->stopRunning();
  EXPECT_EQ(tutorial->currentStep, 0);
  EXPECT_EQ(tutorial->hintText->get_text(), "");
  tutorial->doneCloning();
  tutorial->clickedSettings();
  EXPECT_EQ(tutorial->currentStep, 0);
}

TEST_F(TutorialTest, PointersAreDrawnAgainstTheirTargets) {
  // Turns degrees into radians for the expected values. Stage y grows downwards, so a negative
  // angle points up: -55 degrees runs up and to the right.
  const double deg = std::numbers::pi / 180;
  // What one operation should draw. The expected positions are on the stage, with the target's own
  // position already added in.
  struct Case {
    const char* name;
    std::int32_t step;           // the step before the operation
    std::function<void(Tutorial&)> op;
    const char* target;          // registered at (tx, ty) first; none: stage coordinates
    double tx, ty;
    bool circle;
    double cx, cy;               // the circle's centre, or the rectangle's corner, on the stage
    std::optional<std::pair<double, double>> lineFrom;  // none: no line
    double endX, endY;           // the line's end: the hint's anchor
  };
  const double W = RunState::WIDTH, H = RunState::HEIGHT;
  // In the first case the button is at (500, 650) and the ring's centre 50 right and 22 below it,
  // at (550, 672). The line starts on the rim, 32 from the centre, and ends 150 from the centre,
  // not 150 from the rim. A rectangle's line starts at the middle of an edge: 429 + 50 = 479 for
  // the settings window, 214 + 75 = 289 for the entity window.
  const Case cases[] = {
      {"Start here", 0, &Tutorial::pleaseClickSettings, Tutorial::SETTINGS_BUTTON, 500, 650, true, 550, 672,
       std::pair{550 + 32 * std::cos(-55 * deg), 672 + 32 * std::sin(-55 * deg)}, 550 + 150 * std::cos(-55 * deg),
       672 + 150 * std::sin(-55 * deg)},
      {"Set gravity to 48 (rectangle, up: from the top edge)", Tutorial::STEP_BEGIN, &Tutorial::clickedSettings,
       Tutorial::SETTINGS_WINDOW, 300, 100, false, 429, 220, std::pair{479.0, 220.0}, 479 + 150 * std::cos(-55 * deg),
       220 + 150 * std::sin(-55 * deg)},
      {"Edit behaviors (rectangle, down: from the bottom edge, measured from the top)", Tutorial::STEP_OK,
       &Tutorial::drawWindowClosed, Tutorial::ENTITY_WINDOW, 10, 20, false, 214, 59, std::pair{289.0, 99.0},
       289 + 100 * std::cos(60 * deg), 59 + 100 * std::sin(60 * deg)},
      {"Open Sprite Menu (length 1: no line)", Tutorial::STEP_BROWSE_BLOCK, &Tutorial::selectTutorialSprites, nullptr,
       0, 0, false, W - 330, 32, std::nullopt, W - 330 + 85 + std::cos(1 * deg), 32 + std::sin(1 * deg)},
      {"Click to run (stage circle)", Tutorial::STEP_ADD_RUN, &Tutorial::clickToRun, nullptr, 0, 0, true, 20, H - 52,
       std::pair{20.0, H - 52 - 20}, 20, H - 52 - 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered before the operation runs, so the pointer is drawn at once instead of waiting for
    // its target.
    if (c.target) tutorial->setTarget(c.target, partAt(c.tx, c.ty));
    tutorial->currentStep = c.step;
    c.op(*tutorial);
    const auto& g = tutorial->pointer->get_graphics();
    ASSERT_FALSE(g.isEmpty());
    const auto& commands = g.get_commands();
    if (c.circle) {
      // Takes the first circle recorded. The assertion after it guards the dereference, as an end
      // iterator must not be read.
      const auto it = std::find_if(commands.begin(), commands.end(),
                                   [](const auto& k) { return std::holds_alternative<cmd::DrawCircle>(k); });
      ASSERT_NE(it, commands.end());
      EXPECT_DOUBLE_EQ(std::get<cmd::DrawCircle>(*it).x, c.cx);
      EXPECT_DOUBLE_EQ(std::get<cmd::DrawCircle>(*it).y, c.cy);
      // 500 pixels to the side is outside both tested rings, whose radii are 32 and 20, while the
      // centre is inside. So the click filter must be using the ring that was just drawn.
      EXPECT_FALSE(tutorial->isValidClick(static_cast<int>(c.cx) + 500, static_cast<int>(c.cy)));
      EXPECT_TRUE(tutorial->isValidClick(static_cast<int>(c.cx), static_cast<int>(c.cy)));
    } else {
      const auto it = std::find_if(commands.begin(), commands.end(),
                                   [](const auto& k) { return std::holds_alternative<cmd::DrawRoundRect>(k); });
      ASSERT_NE(it, commands.end());
      EXPECT_DOUBLE_EQ(std::get<cmd::DrawRoundRect>(*it).x, c.cx);
      EXPECT_DOUBLE_EQ(std::get<cmd::DrawRoundRect>(*it).y, c.cy);
      EXPECT_DOUBLE_EQ(std::get<cmd::DrawRoundRect>(*it).ellipseWidth, 10);
      EXPECT_TRUE(tutorial->isValidClick(-5000, 5000)) << "a rectangle lets every click through";
    }
    const auto drawn = line(g);
    // Fails both on a missing line and on an unexpected one, such as for the pointer of length 1.
    // It also makes sure that lineFrom holds a value before it is read below.
    ASSERT_EQ(drawn.has_value(), c.lineFrom.has_value());
    if (drawn) {
      // The line's ends come from sines and cosines, so they are compared with a tolerance, while
      // the shape's own position above is a plain sum.
      EXPECT_NEAR(drawn->first.x, c.lineFrom->first, 1e-9);
      EXPECT_NEAR(drawn->first.y, c.lineFrom->second, 1e-9);
      EXPECT_NEAR(drawn->second.x, c.endX, 1e-9);
      EXPECT_NEAR(drawn->second.y, c.endY, 1e-9);
    }
    // Checked for circles and rectangles alike: these steps have a single hint, so the second
    // label has to be off, and the screen layer has the same alpha of 0.3.
    EXPECT_FALSE(tutorial->hintText2->get_visible());
    EXPECT_DOUBLE_EQ(tutorial->screen->get_alpha(), 0.3);
  }
}

TEST_F(TutorialTest, HintTextSitsAboveTheLineEndShiftedByItsOffset) {
  // With the world at (40, 60), the circle's centre (16, 304) lands on the stage at (56, 364), the
  // base of both expected values below.
  tutorial->setTarget(Tutorial::WORLD, partAt(40, 60));
  tutorial->currentStep = Tutorial::STEP_BG_COLOR;
  tutorial->createNewObject();  // circle (16, 304) r 24 of the world, 55 degrees, 60 long, offset (4, 20)
  const double a = 55 * std::numbers::pi / 180;
  EXPECT_EQ(tutorial->hintText->get_text(), "Click and choose 'Create'");
  // The label keeps to whole pixels.
  EXPECT_NEAR(tutorial->hintText->get_x(), 56 + 60 * std::cos(a) + 4 + 4, 1);
  // The label is first placed so that its bottom edge is 12 above the line's end, at about 413.1,
  // and is then moved down by the y offset of 20. Its real height is read back, so the check does
  // not depend on the font's measurements.
  EXPECT_NEAR(tutorial->hintText->get_y(), 364 + 60 * std::sin(a) - (tutorial->hintText->get_height() + 12) + 20, 1);
}

TEST_F(TutorialTest, ScreenDensityScalesTheTargetsStagePosition) {
  // Target positions are divided by the density: (200, 100) becomes (100, 50), and the circle's
  // centre (10, 10) is then added to give (110, 60). The radius stays 20, so x = 129 is inside and
  // x = 130 lies on the rim, which is outside.
  RunState::screenDensity = 2;
  tutorial->setTarget("spot", partAt(200, 100));
  tutorial->setPointer(std::make_shared<ui::Circle>(10, 10, 20), 0, 60, "here", std::nullopt, std::nullopt, "spot");
  // The part was registered above, so this draws the pointer now; without it the pointer would be
  // left pending and the click checks would say nothing about density.
  tutorial->drawOrWait("spot");
  EXPECT_TRUE(tutorial->isValidClick(110, 60));
  EXPECT_TRUE(tutorial->isValidClick(129, 60));
  EXPECT_FALSE(tutorial->isValidClick(130, 60));
}

TEST_F(TutorialTest, APointerWaitsForItsTargetsRegistration) {
  tutorial->currentStep = Tutorial::STEP_OPEN_LEVELS;
  // The step moves on even though the pointer cannot be drawn yet. Only the drawing is put off, so
  // the walk does not depend on which window registers first.
  tutorial->adjustBgColor();  // points into the levels window, not there yet
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_BG_COLOR);
  EXPECT_TRUE(tutorial->pointer->get_graphics().isEmpty());
  ASSERT_TRUE(tutorial->pendingPointer);

  // Registering some other target must neither draw the waiting pointer nor drop it.
  tutorial->setTarget(Tutorial::WORLD, partAt(0, 0));  // not what it waits for
  EXPECT_TRUE(tutorial->pointer->get_graphics().isEmpty());
  ASSERT_TRUE(tutorial->pendingPointer);

  // Registering the awaited target draws the pointer and clears the pending one. The admitted
  // point is 189 right of and 68 below the window's corner; a point 24 lower is already outside
  // the ring.
  tutorial->setTarget(Tutorial::LEVELS_WINDOW, partAt(300, 100));
  EXPECT_FALSE(tutorial->pendingPointer);
  EXPECT_EQ(tutorial->hintText->get_text(), "Choose a background color");
  EXPECT_TRUE(tutorial->isValidClick(489, 168));
  EXPECT_FALSE(tutorial->isValidClick(489, 192));
}

TEST_F(TutorialTest, WelcomeOkWithTheTutorialRingsSettingsThenPointsIntoTheSettingsWindow) {
  tutorial->welcome();
  ASSERT_TRUE(tutorial->popUp);
  // The dialog is held twice: as the current hint and as popUp. Dismissing it clears hint but
  // keeps popUp, which is why its missing parent can still be checked below.
  EXPECT_EQ(tutorial->hint, tutorial->popUp);
  EXPECT_EQ(tutorial->popUp->get_parent().get(), tutorial.get());
  EXPECT_EQ(tutorial->popUp->get_title(), "Welcome to Zembrix");
  // The two formulas centre a box of 356 by 265 on the stage.
  EXPECT_EQ(tutorial->popUp->get_x(), (RunState::WIDTH - 356) / 2);
  EXPECT_EQ(tutorial->popUp->get_y(), (RunState::HEIGHT - 265) / 2);
  // The tutorial is chosen beforehand, so pressing "OK" without touching the choices starts it.
  EXPECT_TRUE(tutorial->tutGame->get_selected());
  EXPECT_FALSE(tutorial->get_running()) << "the dialog starts nothing";

  // In spite of its name this is the path of the "OK" button: it removes the dialog, then acts on
  // the selected choice. With tutGame selected the walk begins at STEP_BEGIN.
  tutorial->cancelWelcome();
  EXPECT_FALSE(tutorial->hint);
  EXPECT_FALSE(tutorial->popUp->get_parent());
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_BEGIN);
  EXPECT_TRUE(tutorial->pendingPointer) << "no settings button yet";

  // The waiting pointer is drawn now, with its centre at (600 + 50, 650 + 22) = (650, 672).
  tutorial->setTarget(Tutorial::SETTINGS_BUTTON, partAt(600, 650));
  EXPECT_EQ(tutorial->hintText->get_text(), "Start here");
  EXPECT_TRUE(tutorial->isValidClick(650, 672));

  // Opening the window does not move the walk at once: after 50 ms the step is still STEP_BEGIN,
  // and by 110 ms it is STEP_GRAVITY.
  tutorial->settingsWindowOpened(partAt(300, 200));
  wait(50);
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_BEGIN);
  wait(60);
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_GRAVITY);
  EXPECT_EQ(tutorial->hintText->get_text(), "Set gravity to 48");
  const auto& screen = tutorial->screen->get_graphics().get_commands();
  // Searches from the end, since the extra rectangle is expected to be the last one drawn on the
  // screen layer. With the window at (300, 200), the expected (424, 519) is 124 right of and 319
  // below its corner.
  const auto extra = std::find_if(screen.rbegin(), screen.rend(),
                                  [](const auto& k) { return std::holds_alternative<cmd::DrawRoundRect>(k); });
  ASSERT_NE(extra, screen.rend());
  EXPECT_DOUBLE_EQ(std::get<cmd::DrawRoundRect>(*extra).x, 424) << "the extra rectangle, relative to the window";
  EXPECT_DOUBLE_EQ(std::get<cmd::DrawRoundRect>(*extra).y, 519);
}

TEST_F(TutorialTest, WelcomeOkWithTheEmptyProjectStartsNothing) {
  tutorial->welcome();
  // A click on the picture has to work like a click on its radio button, and selecting one choice
  // must release the other.
  tutorial->emptyPicture->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_TRUE(tutorial->emptyGame->get_selected());
  EXPECT_FALSE(tutorial->tutGame->get_selected());
  // The same "OK" path as for the tutorial, but with the other choice selected: the dialog goes
  // away and the step stays 0.
  tutorial->cancelWelcome();
  EXPECT_FALSE(tutorial->hint);
  EXPECT_EQ(tutorial->currentStep, 0);
}

TEST_F(TutorialTest, AWalkStartedAfterAFinishedOneShowsItsPointerAndHints) {
  tutorial->setTarget(Tutorial::PLAY_BUTTON, partAt(100, 650));
  tutorial->currentStep = Tutorial::STEP_CLOSE_ENT;
  // Moves from 29 to STEP_TEST2, the step from which complete() finishes the walk; without this
  // call complete() would leave everything as it was.
  tutorial->testGame();
  tutorial->complete();
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_COMPLETE);
  // Finishing hides the three layers themselves instead of just emptying them, so a later walk has
  // to switch each of them on again.
  EXPECT_FALSE(tutorial->pointer->get_visible());
  EXPECT_FALSE(tutorial->hintText->get_visible());
  EXPECT_FALSE(tutorial->screen->get_visible());

  tutorial->setTarget(Tutorial::SETTINGS_BUTTON, partAt(600, 650));
  // The hint's text alone would not show a problem, as a hidden label can carry the right text.
  // Hence the visible flags are checked separately.
  tutorial->pleaseClickSettings();
  EXPECT_EQ(tutorial->hintText->get_text(), "Start here");
  EXPECT_TRUE(tutorial->pointer->get_visible());
  EXPECT_TRUE(tutorial->hintText->get_visible());
  EXPECT_TRUE(tutorial->screen->get_visible());
}

TEST_F(TutorialTest, CloningPointsAtTheBottomRowAndTheDoneButton) {
  tutorial->setTarget(Tutorial::CLONE_BUTTON, partAt(100, 200));
  tutorial->currentStep = Tutorial::STEP_CLONE;
  tutorial->doneCloning();
  EXPECT_EQ(tutorial->hintText->get_text(), "2. Click here when finished");
  // The ring's centre is at (100 + 50, 200 + 22) = (150, 222) and its radius is 32. 31 to the
  // right is inside; 32 to the right, and 32 above at y = 190, lie on the rim and are refused.
  for (const auto& [x, y, valid] : {std::tuple{150, 222, true}, std::tuple{181, 222, true}, std::tuple{182, 222, false},
                                    std::tuple{150, 190, false}})
    EXPECT_EQ(tutorial->isValidClick(x, y), valid) << x << "," << y;
  // While cloning, the screen layer is switched off. The next step has to switch it on again, or
  // the rest of the walk would go without it.
  EXPECT_FALSE(tutorial->screen->get_visible());
  tutorial->createNewObject();
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_CREATE_CHAR);
  EXPECT_TRUE(tutorial->screen->get_visible());
}

// Renders real pixels, where the other tests read recorded drawing commands. It therefore needs an
// application and a renderer.
TEST_F(TutorialTest, TheRingIsPaintedAroundTheSettingsButton) {
  auto config = platform::app::Application::headlessConfig();
  config.width = 960;
  config.height = 640;
  platform::app::Application app(config);
  auto stage = std::make_shared<platform::display::Sprite>();
  app.stage()->addChild(stage);
  stage->addChild(tutorial);
  tutorial->setTarget(Tutorial::SETTINGS_BUTTON, partAt(600, 580));
  tutorial->pleaseClickSettings();  // circle (650, 602) r 32, line up and right, "Start here"
  // No frame loop runs in this test, so the components are made to draw themselves before the
  // picture is taken.
  com::corvix::components::Component::drawAll();
  auto* renderer = platform::render::Renderer::current();
  // A machine without OpenGL skips the pixel checks rather than failing them.
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  // The ground is white, whose blue channel is 0xFF, so a spot where nothing was painted cannot
  // pass for orange.
  const auto bd = renderer->renderToNewBitmap(*stage, 960, 640, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  // Writes the picture to the path in this variable, for looking at it by eye. The checks below do
  // not depend on it.
  if (const char* out = std::getenv("TUTORIAL_RENDER_PNG")) {
    const auto png = bd->encode(platform::geom::Rectangle(0, 0, 960, 640));
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // Reads the pixel as ARGB: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7. The
  // limits are ranges rather than one exact colour, so a blended edge pixel can still match.
  const auto orange = [&](int x, int y) {
    const auto c = bd->getPixel32(x, y);
    return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0x80 && (c & 0xFF) < 0x60;
  };
  // Left and below are chosen because the line leaves the ring up and to the right, so these two
  // pixels can only come from the ring.
  EXPECT_TRUE(orange(650 - 32, 602)) << "the rim, left";
  EXPECT_TRUE(orange(650, 602 + 32)) << "the rim, below";
  EXPECT_FALSE(orange(650, 602)) << "the button itself is not covered";
  // 100 from the centre lies between the rim at 32 and the line's end at 150. The point is about
  // (707.4, 520.1), cut to the whole pixel (707, 520) by the int parameters.
  EXPECT_TRUE(orange(650 + 100 * std::cos(-55 * std::numbers::pi / 180), 602 + 100 * std::sin(-55 * std::numbers::pi / 180)))
      << "the line";
}

}  // namespace
