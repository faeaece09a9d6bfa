// The toolbar's one open pop-up and its active button: opening, switching, a second press, a pop-up closing
// on the grid by itself, the flag a closing window reads, and the pop-up re-placed when the stage is resized.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/EditorPort.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/EntityClass.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/content/SettingsWindow.hpp"
#include "editor/content/EntityClassForm.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/display/Sprite.hpp"
#include "widgets/IconButton.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/SelectLayerWindow.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace toolbar_test {

using com::corvix::components::Style;
using platform::geom::Rectangle;
using ui::IconButton;
using ui::PopUp;
using ui::Toolbar;

// A window that notes whether the toolbar was closing all pop-ups as its close began and as it ended.
class NotingPopUp : public PopUp {
 public:
  // The base constructor gets a fixed 200 x 100, so where the window lands depends only on its
  // target and the stage.
  NotingPopUp() : PopUp(200, 100) {}
  // The flag is read on both sides of the base close, so one close adds two entries: {true, true}
  // when the toolbar is closing the window, {false, false} when the window closes on its own.
  void close(platform::events::Event* event) override {
    seen.push_back(closing());
    PopUp::close(event);
    seen.push_back(closing());
  }
  // What a window reads: the session's tool bar.
  static bool closing() { return EditorSession::current()->toolbar->closingAllPopups; }
  // Two entries per close, in call order. A window closed twice would hold four, so comparing the
  // whole vector also checks that the close ran once.
  std::vector<bool> seen;
};

// Uses a bare toolbar whose toggle buttons are put in by hand, without addButtons, so these tests
// cover only the pop-up and active-button bookkeeping. playBtn, the tool strip and the hints are
// not set up here.
class ToolbarTest : public testsupport::WidgetKitTest {
 protected:
  // The order matters: the base set-up provides the theme the toolbar reads when it is made, and
  // the 960 x 640 stage size is in place before the grid and the bar exist.
  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::WIDTH = 960;
    RunState::HEIGHT = 640;
    grid_ = Grid::create(nullptr, 32);
    bar_ = std::make_shared<Toolbar>();  // takes its tints from the theme set above
    // Grid::toolbar() hands out a slot that can be assigned. It has to point at the bar under
    // test, because closing windows look the toolbar up instead of being given it.
    Grid::toolbar() = bar_;
    grid_->addChild(bar_);
    // The loop goes over the addresses of the toolbar's own fields, so each new button lands in
    // the field that the toolbar's code reads. They are toggles because the active state is
    // checked through get_selected.
    for (auto* slot : {&bar_->libraryBtn, &bar_->levelsBtn, &bar_->settingsBtn, &bar_->layersBtn, &bar_->okBtn}) {
      *slot = IconButton::create(bar_, std::make_shared<platform::display::BitmapData>(8, 8));
      (*slot)->set_toggle(true);
    }
  }

  // What a window opener does: activate its button, then open its window on the grid against the button.
  std::shared_ptr<NotingPopUp> open(const std::shared_ptr<IconButton>& button) {
    // Activation comes first because it closes whatever currentPop holds; a new window recorded
    // before it would be the one closed. It answers false when the button was already active, and
    // then no window is made.
    if (!bar_->activateButton(button)) return nullptr;
    auto pop = com::corvix::components::makeWidget<NotingPopUp>(grid_, 0, 0);
    // The window is recorded twice, here for the grid and below in currentPop for the toolbar.
    // Both have to be cleared when it closes, which is why the tests check both.
    grid_->currentWindow = pop;
    pop->set_targetRect(Rectangle(400, 300, 40, 20));
    bar_->currentPop = pop;
    return pop;
  }
  // The active buttons, by name.
  std::vector<std::string> active() const {
    // The result follows the order of the table below, not the order of the buttons on screen. All
    // five buttons must exist, since they are dereferenced without a check.
    std::vector<std::string> names;
    const std::pair<const char*, std::shared_ptr<IconButton>> buttons[] = {
        {"library", bar_->libraryBtn}, {"levels", bar_->levelsBtn}, {"settings", bar_->settingsBtn},
        {"layers", bar_->layersBtn}, {"ok", bar_->okBtn}};
    for (const auto& [name, b] : buttons) {
      // Every call also checks that a button's two marks of being active agree: selected exactly
      // when its tag is 1. EXPECT is used because ASSERT cannot return from a function with a
      // result.
      EXPECT_EQ(b->get_selected(), b->get_tag() == 1) << name;
      if (b->get_tag() == 1) names.emplace_back(name);
    }
    return names;
  }
  // The red offset alone stands for the whole tint: 0 is the plain icon, and the active tints are
  // told apart by their red value.
  static double tint(const IconButton& b) { return b.icon->get_colorTransform().redOffset; }

  std::shared_ptr<Grid> grid_;
  std::shared_ptr<Toolbar> bar_;
};

TEST_F(ToolbarTest, OnePopUpAtATimeWithItsButtonActive) {
  const auto library = open(bar_->libraryBtn);
  ASSERT_TRUE(library);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});
  EXPECT_EQ(tint(*bar_->libraryBtn), bar_->blueXform.redOffset);
  // The shift and mask take the red byte out of a 0xRRGGBB colour: 0x123456 >> 16 is 0x12, so the
  // offset would be 18.
  EXPECT_EQ(bar_->blueXform.redOffset, (Style::HIGHLIGHT1 >> 16) & 0xFF);

  // Another button closes the open window first; the window sees the toolbar closing it.
  const auto levels = open(bar_->levelsBtn);
  ASSERT_TRUE(levels);
  EXPECT_FALSE(library->get_parent());
  // True to the end of its close, past the nested release its own close makes.
  EXPECT_EQ(library->seen, (std::vector<bool>{true, true}));
  // The flag has to drop once the switch is over; otherwise the next window to close by itself
  // would take it for the toolbar's doing.
  EXPECT_FALSE(bar_->closingAllPopups);
  EXPECT_EQ(bar_->currentPop, levels);
  EXPECT_EQ(grid_->currentWindow, levels);
  EXPECT_EQ(active(), std::vector<std::string>{"levels"});
  EXPECT_EQ(tint(*bar_->libraryBtn), 0) << "back to the plain icon";

  // The window closes by itself on the grid: nothing stays open or active.
  levels->close(nullptr);
  // Nobody pressed a button this time, so the window must not see the toolbar's flag, although
  // closing still clears the toolbar's own record of it.
  EXPECT_EQ(levels->seen, (std::vector<bool>{false, false}));
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_FALSE(grid_->currentWindow);
  EXPECT_TRUE(active().empty());

  // "Done Cloning" is tinted green; a second press on the active button releases it and opens nothing.
  ASSERT_TRUE(open(bar_->okBtn));
  EXPECT_EQ(tint(*bar_->okBtn), bar_->greenXform.redOffset);
  // Guards the check above: if the theme gave both tints the same red, that check could not tell
  // green from blue.
  EXPECT_NE(bar_->greenXform.redOffset, bar_->blueXform.redOffset);
  // Kept before the second press, which empties currentPop, so that the closed window can still be
  // looked at.
  const auto pop = bar_->currentPop;
  EXPECT_FALSE(open(bar_->okBtn));
  EXPECT_FALSE(pop->get_parent());
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_TRUE(active().empty());
}

TEST_F(ToolbarTest, APopUpElsewhereLeavesTheToolbarAlone) {
  // This window is open on the grid and recorded in both places, so any clearing caused by the
  // other pop-up would show in the checks below.
  const auto library = open(bar_->libraryBtn);
  auto elsewhere = std::make_shared<platform::display::Sprite>();
  // Its parent is a plain sprite, not the grid. Closing it must not run the release that a pop-up
  // closing on the grid causes.
  PopUp::create(elsewhere, 0, 0)->close();
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});
}

TEST_F(ToolbarTest, AResizeReplacesTheOpenPopUpAgainstItsTarget) {
  bar_->activateButton(bar_->settingsBtn);
  // Made 200 x 100, so the side it opens on depends on whether 200 pixels are free next to the
  // target.
  auto pop = PopUp::create(grid_, 0, 0, "", -1, 200, 100);
  // The target ends at x = 940 on a 960-wide stage. The 20 pixels left on its right cannot take a
  // 200-wide window.
  pop->set_targetRect(Rectangle(900, 50, 40, 20));  // near the top right: west of it
  bar_->currentPop = pop;
  EXPECT_EQ(pop->direction, "west");
  RunState::WIDTH = 1400;
  EditorPort::get().layoutToolbar();  // what the controller's resize handler calls
  EXPECT_EQ(pop->direction, "east");
  // With the stage at 1400, 460 pixels are free to the right of the target. The target's right
  // edge is 900 + 40 = 940, and the window starts 24 beyond it, at 964.
  EXPECT_EQ(pop->get_x(), 964);
}

// The toolbar as the editor builds it from its pictures: the main row, the tool strip and the hints in the grid.
class ToolbarToolsTest : public ToolbarTest {
 protected:
  // Keeps the base fixture's grid and stage size but swaps its hand-filled bar for one that builds
  // its own buttons.
  void SetUp() override {
    ToolbarTest::SetUp();
    grid_->removeChild(bar_);
    bar_ = Toolbar::create();
    // The slot still holds the bar from the base set-up; without this, closing windows would
    // update a toolbar that is no longer on the grid.
    Grid::toolbar() = bar_;
    grid_->addChild(bar_);
    bar_->addButtons(pictures());
  }
  // Every picture, or all but the missing one.
  static Toolbar::Images pictures(const std::string& missing = "") {
    // The id is captured by value because the returned function outlives this call and its
    // parameter.
    return [missing](const std::string& id) -> Toolbar::BitmapPtr {
      // A null picture is how the toolbar learns that an image is not there.
      if (id == missing) return nullptr;
      // Blank bitmaps are enough, since the tests look at size and state and not at pixels. The
      // tool strip is one wide picture of 104 x 24, the others are 24 x 24.
      return std::make_shared<platform::display::BitmapData>(id == "tools_strip" ? 104 : 24, 24);
    };
  }
  std::vector<std::shared_ptr<ui::AtlasButton>> tools() const {
    return {bar_->pointerBtn, bar_->selectBtn, bar_->handBtn, bar_->zoomBtn};
  }
  // The flags come in the order of tools(): pointer, select, hand, zoom. {true, false, false,
  // false} therefore means that only the pointer is picked.
  std::vector<bool> toolsSelected() const {
    std::vector<bool> out;
    for (const auto& b : tools()) out.push_back(b->get_selected());
    return out;
  }
  // Reads the display list itself, so it shows which buttons are really in the row and in what
  // order, whatever the toolbar's fields hold.
  std::vector<std::shared_ptr<platform::display::DisplayObject>> row() const {
    std::vector<std::shared_ptr<platform::display::DisplayObject>> out;
    for (int i = 0; i < bar_->toolBox->get_numChildren(); ++i) out.push_back(bar_->toolBox->getChildAt(i));
    return out;
  }
  // Holds six buttons although the row shows five: Library and Done Cloning take turns in one
  // place, and the one out of the row still has an enabled state.
  std::vector<std::shared_ptr<IconButton>> mainButtons() const {
    return {bar_->playBtn, bar_->libraryBtn, bar_->levelsBtn, bar_->layersBtn, bar_->settingsBtn, bar_->okBtn};
  }
  // The flags come in the order play, library, levels, layers, settings, ok, so the last one is
  // Done Cloning.
  std::vector<bool> enabled() const {
    std::vector<bool> out;
    for (const auto& b : mainButtons()) out.push_back(b->get_enabled());
    return out;
  }
};

TEST_F(ToolbarToolsTest, TheStripAndTheHintsLiveInTheGrid) {
  ASSERT_TRUE(bar_->sidebar);
  EXPECT_EQ(bar_->sidebar->get_parent(), grid_);
  EXPECT_DOUBLE_EQ(bar_->sidebar->get_alpha(), 0.4);
  for (const auto& b : tools()) EXPECT_EQ(b->get_parent(), bar_->sidebar);
  EXPECT_EQ(toolsSelected(), (std::vector<bool>{true, false, false, false}));
  for (const auto& hint : {bar_->uiLayerHint, bar_->bgLayerHint, bar_->fgLayerHint}) {
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->get_parent(), grid_);
    EXPECT_FALSE(hint->get_visible());
    // 572 on a 640-high stage. With the 48-pixel bar at the bottom, the hint's top is 20 pixels
    // above the bar.
    EXPECT_EQ(hint->get_y(), 640 - 68);
  }

  // A resize keeps the hints centred above the bottom and the strip at the right edge.
  RunState::WIDTH = 1280;
  RunState::HEIGHT = 720;
  bar_->updateLayout();
  EXPECT_EQ(bar_->fgLayerHint->get_y(), 652);
  // Adding 0.5 and taking the floor rounds to a whole pixel: a text 101 wide gives 640 - 50.5 =
  // 589.5, and so x = 590.
  EXPECT_EQ(bar_->fgLayerHint->get_x(), std::floor(640 - bar_->fgLayerHint->textWidth() / 2 + 0.5));
  EXPECT_EQ(bar_->sidebar->get_x(), 1230);
  // The strip is centred in the full stage height, without taking off the bar at the bottom. Half
  // pixels are possible here, unlike for the hints.
  EXPECT_DOUBLE_EQ(bar_->sidebar->get_y(), (720 - bar_->sidebar->get_height()) / 2);
  // True is editing and false is play, so a hint shown while editing must go when play starts.
  bar_->toggleMode(true);
  EXPECT_TRUE(bar_->bgLayerHint->get_visible());
  bar_->toggleMode(false);
  EXPECT_FALSE(bar_->bgLayerHint->get_visible());

  // A press picks its tool and releases the others; resetTool goes back to the pointer.
  using platform::events::MouseEvent;
  const auto mouse = [](const char* type) { return std::make_shared<MouseEvent>(type); };
  // Two tools are now selected, pointer and zoom, so the press below has to release more than one.
  bar_->zoomBtn->set_selected(true);
  // Only the mouse-down is sent, without the click that would follow from a real mouse. The
  // pressed button therefore stays unselected, and the release of the others is seen on its own.
  bar_->selectBtn->dispatchEvent(mouse(MouseEvent::MOUSE_DOWN));
  EXPECT_EQ(toolsSelected(), (std::vector<bool>{false, false, false, false})) << "the click toggles its own";
  bar_->resetTool();
  EXPECT_EQ(toolsSelected(), (std::vector<bool>{true, false, false, false}));

  // Over the strip the placement cursor hides; leaving shows it only under the pointer tool.
  grid_->set_cursorVisible(true);
  bar_->handBtn->dispatchEvent(mouse(MouseEvent::MOUSE_OVER));
  EXPECT_FALSE(grid_->cursor->get_visible());
  // The pointer pass runs first and leaves the cursor shown. The zoom pass thus proves that
  // leaving the strip hides the cursor, not just that it keeps what was there.
  for (const auto& [tool, visible] : {std::pair{EditingTool::Pointer, true}, std::pair{EditingTool::Zoom, false}}) {
    grid_->currentTool = tool;
    bar_->handBtn->dispatchEvent(mouse(MouseEvent::MOUSE_OUT));
    EXPECT_EQ(grid_->cursor->get_visible(), visible);
  }
}

TEST_F(ToolbarToolsTest, EnabledStateAndLevelEditingLeaveCloningAndToolsAlone) {
  bar_->set_enabled(false);
  EXPECT_FALSE(bar_->get_enabled());
  // Only the last flag, Done Cloning, stays true: cloning has to be endable while the rest of the
  // bar is off.
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false, true}));
  for (const auto& b : tools()) EXPECT_TRUE(b->get_enabled());
  // Everything is enabled again first, so that the flags after editLevel(false) come from that
  // call alone.
  bar_->set_enabled(true);
  bar_->editLevel(false);
  // Without a level to edit, play, library and layers go off, while levels stays on as the way to
  // get to one.
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false, true, true})) << "levels and settings stay";
  bar_->editLevel(true);
  EXPECT_EQ(enabled(), (std::vector<bool>(6, true)));
}

TEST_F(ToolbarToolsTest, CloningSwapsLibraryForDoneCloningAndBack) {
  // Taken before cloning starts, so that the end of the test can check the row comes back with the
  // same buttons in the same order.
  const auto before = row();
  grid_->set_clone(core::EntityClass::create(4));
  auto tutorial = ui::Tutorial::get_instance();
  // Puts the tutorial on the step that waits for cloning to end; doneCloning is then expected to
  // move it on.
  tutorial->currentStep = ui::Tutorial::STEP_CLONE_DONE;
  // A dimmed bar, so that the check for alpha 1 below shows that showDoneCloning restores it.
  bar_->set_alpha(0.3);

  bar_->showDoneCloning();
  // Done Cloning takes the library button's place, second from the left, and the other four keep
  // theirs.
  EXPECT_EQ(row(), (std::vector<std::shared_ptr<platform::display::DisplayObject>>{
                       bar_->playBtn, bar_->okBtn, bar_->levelsBtn, bar_->layersBtn, bar_->settingsBtn}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(active(), std::vector<std::string>{"ok"});
  EXPECT_EQ(tint(*bar_->okBtn), bar_->greenXform.redOffset);
  EXPECT_DOUBLE_EQ(bar_->get_alpha(), 1);

  bar_->doneCloning();
  EXPECT_EQ(row(), before);
  EXPECT_EQ(enabled(), (std::vector<bool>(6, true)));
  EXPECT_TRUE(active().empty());
  EXPECT_FALSE(grid_->get_clone());
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CREATE_CHAR) << "the tutorial goes on";
}

TEST_F(ToolbarToolsTest, AtTheStageSizeTheBarSpansTheBottomWithItsRowCentredOnWholePixels) {
  RunState::WIDTH = 1280;
  RunState::HEIGHT = 720;
  bar_->updateLayout();
  // 720 less the bar's 48 pixels.
  EXPECT_EQ(bar_->get_y(), 672);
  EXPECT_EQ(bar_->get_width(), 1280);
  EXPECT_EQ(bar_->get_height(), Toolbar::TBAR_HEIGHT);
  EXPECT_EQ(bar_->bgTex->get_width(), 1280);
  // The same rounding as for the hints. A row at a fraction of a pixel would put every button in
  // it on a fraction too.
  EXPECT_EQ(bar_->toolBox->get_x(), std::floor(640 - bar_->toolBox->get_width() / 2 + 0.5));
  for (const auto& b : {bar_->playBtn, bar_->libraryBtn, bar_->levelsBtn, bar_->layersBtn, bar_->settingsBtn}) {
    // Measured on the stage, because a button's place adds up the offsets of the bar, the row and
    // the button; a whole local x alone would prove nothing.
    const auto at = b->localToGlobal({0, 0});
    EXPECT_EQ(at.x, std::floor(at.x)) << b->get_label();
    EXPECT_EQ(at.y, 672) << b->get_label();
    EXPECT_EQ(b->get_height(), 48);
    EXPECT_TRUE(b->suppressToggleHighlight);
  }
  EXPECT_EQ(row(), (std::vector<std::shared_ptr<platform::display::DisplayObject>>{
                       bar_->playBtn, bar_->libraryBtn, bar_->levelsBtn, bar_->layersBtn, bar_->settingsBtn}));
  // Play is a plain button, so a press cannot leave it selected; the window buttons are toggles
  // because they show which window is open.
  EXPECT_FALSE(bar_->playBtn->get_toggle());
  EXPECT_TRUE(bar_->libraryBtn->get_toggle());
  EXPECT_EQ(bar_->sidebar->get_x(), 1230);
  EXPECT_EQ(bar_->fgLayerHint->get_y(), 652);
  // Once the label's bitmap font is there, the hints are laid out in it, centred.
  com::corvix::components::Component::drawAll();
  EXPECT_GT(bar_->fgLayerHint->textWidth(), 100);
  // Worked out again from the new text width: a hint still placed by its width from before the
  // draw would be off centre.
  EXPECT_EQ(bar_->fgLayerHint->get_x(), std::floor(640 - bar_->fgLayerHint->textWidth() / 2 + 0.5));
  EXPECT_EQ(bar_->fgLayerHint->get_y(), 652);
  EXPECT_EQ(bar_->version->get_text(), "v0.1.3904");
  EXPECT_EQ(bar_->version->get_x(), 5);
  EXPECT_EQ(bar_->version->get_y(), 30);
  EXPECT_DOUBLE_EQ(bar_->version->get_alpha(), 0.4);
  // Kept tips: above the main buttons, left of the tools.
  const std::pair<std::shared_ptr<platform::display::DisplayObject>, const char*> tips[] = {
      {bar_->playBtn, "play test this game"}, {bar_->libraryBtn, "all game objects"},
      {bar_->okBtn, "stop cloning object"},   {bar_->levelsBtn, "add, edit, and switch between levels"},
      {bar_->layersBtn, "edit a different layer"}, {bar_->settingsBtn, "global game settings"},
      {bar_->pointerBtn, "pointer tool (v)"}, {bar_->zoomBtn, "adjust zoom (z)"}};
  for (const auto& [button, text] : tips) {
    // Checked before the next line dereferences it, so a button without a tip fails by name and
    // does not crash the run. Done Cloning has its tip even though it is not in the row.
    ASSERT_TRUE(ui::ToolTip::messageOf(*button)) << text;
    EXPECT_EQ(*ui::ToolTip::messageOf(*button), text);
  }
  EXPECT_EQ(ui::ToolTip::positionOf(*bar_->libraryBtn), ui::TipPos::Top);
  EXPECT_EQ(ui::ToolTip::positionOf(*bar_->pointerBtn), ui::TipPos::Left);
  // Clears the tips as a closing window would; those of the toolbar have to outlast it, as its
  // buttons stay on screen.
  ui::ToolTip::clearTips();
  EXPECT_TRUE(ui::ToolTip::messageOf(*bar_->libraryBtn)) << "kept when windows clear theirs";
}

TEST_F(ToolbarToolsTest, TheOpenersOpenOneWindowAgainstTheirButtonAndASecondPressClosesIt) {
  bar_->library();
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::LibraryWindow>(bar_->currentPop));
  // Held here because the next opener replaces currentPop, and the closed window is still to be
  // checked.
  const auto library = bar_->currentPop;
  EXPECT_EQ(library->get_parent(), grid_);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_TRUE(library->northOnly);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});

  // No window is closed by hand: switching openers has to take the library off the grid on its
  // own.
  bar_->levels();
  EXPECT_FALSE(library->get_parent());
  const auto levels = std::dynamic_pointer_cast<ui::LevelsWindow>(bar_->currentPop);
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->get_width(), 466);
  EXPECT_EQ(grid_->currentWindow, levels);
  EXPECT_EQ(active(), std::vector<std::string>{"levels"});
  // The button is already active, so the opener closes its window and makes no new one.
  bar_->levels();
  EXPECT_FALSE(levels->get_parent());
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_FALSE(grid_->currentWindow);
  EXPECT_TRUE(active().empty());

  bar_->settings();
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::SettingsWindow>(bar_->currentPop));
  EXPECT_EQ(bar_->currentPop->get_width(), 331);
  bar_->settings();
  EXPECT_TRUE(active().empty());

  // Play is no window: one mode change, and it never shows as active.
  int changes = 0;
  // Counts the events, so a press that switched the mode twice would be caught as well.
  bar_->addEventListener("modeChange", platform::events::Listener([&changes](platform::events::Event&) { ++changes; }));
  bar_->play();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(bar_->playBtn->get_selected());
}

TEST_F(ToolbarToolsTest, TheLayerWindowShowsTheEditedLayerDisabledAndAChoiceClosesIt) {
  // Set before the window opens, since the window shows the edited layer's button as disabled, and
  // before the trace capture starts, which would otherwise record this change too.
  Grid::set_editingLayer(RunState::LAYER_FG);
  bar_->layers();
  auto window = std::dynamic_pointer_cast<ui::SelectLayerWindow>(bar_->currentPop);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->northOnly);
  EXPECT_EQ(window->get_width(), 164);
  EXPECT_EQ(window->get_height(), 182);
  EXPECT_FALSE(window->fg->get_enabled()) << "Game World is the layer being edited";
  EXPECT_TRUE(window->bg->get_enabled());
  EXPECT_TRUE(window->uiBtn->get_enabled());
  EXPECT_EQ(active(), std::vector<std::string>{"layers"});
  // Starts only once the window is open, so the exact comparison below holds just what the choice
  // itself writes.
  platform::system::TraceCapture trace;
  window->bg->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"set editing layer:0"}) << "the grid is asked for layer 0";
  EXPECT_FALSE(window->get_parent());
  EXPECT_FALSE(grid_->currentWindow);
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_TRUE(active().empty());

  // Closed without a choice: the layer stays, the grid forgets the window.
  trace.clear();
  // The earlier messages were cleared above; any layer message found after this would come from
  // opening or closing the window.
  bar_->layers();
  bar_->currentPop->close();
  EXPECT_FALSE(trace.contains("set editing layer"));
  EXPECT_FALSE(grid_->currentWindow);
}

TEST_F(ToolbarToolsTest, AClassPickedInTheLibraryOpensItsWindowAndTheLibraryComesBackWhenItCloses) {
  const auto world = game::World::get_instance();
  auto crate = core::EntityClass::create(7);
  crate->set_name("Crate");
  // The class goes in before the window opens, so that the window has a button for it.
  world->library->insert(crate);
  bar_->library();
  const auto library = std::dynamic_pointer_cast<ui::LibraryWindow>(bar_->currentPop);
  ASSERT_TRUE(library);
  ASSERT_EQ(library->classButtons.size(), 1u);
  // 230 x 142: two columns of 104 pixels plus 22, although classButtons has a single entry.
  EXPECT_EQ(library->get_width(), 2 * 104 + 22);
  EXPECT_EQ(library->get_height(), 64 + 78);
  library->classButtons[0]->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  const auto edit = std::dynamic_pointer_cast<ui::EntityWindow>(bar_->currentPop);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->get_entityClass(), crate);
  EXPECT_FALSE(edit->closeOnGridClick);
  // The library is only hidden and not closed, which is what lets it come back with its state when
  // the class window closes.
  EXPECT_FALSE(library->get_visible());
  EXPECT_EQ(grid_->currentWindow, edit);
  EXPECT_EQ(active(), std::vector<std::string>{"library"}) << "Library stays active";

  edit->onOK();
  EXPECT_TRUE(library->get_visible());
  // Both records go back to the library, so it again counts as the open window for the toolbar and
  // the grid alike.
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});

  // Cloning from the class window: "Done Cloning" takes over and the hidden library leaves the grid.
  library->classButtons[0]->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  std::dynamic_pointer_cast<ui::EntityWindow>(bar_->currentPop)->clone();
  EXPECT_EQ(grid_->get_clone(), crate);
  EXPECT_TRUE(bar_->get_cloning());
  EXPECT_EQ(active(), std::vector<std::string>{"ok"});
  // Taken off the grid this time, not just hidden: cloning does not return to the library, and a
  // hidden window left behind would stay a child of the grid.
  EXPECT_FALSE(library->get_parent());
  EXPECT_FALSE(bar_->currentPop);
}

// The class window's picture opens the sprite editor on the overlay in its place; the editor's Done brings the
// window back and hands the keys to the toolbar again.
TEST_F(ToolbarToolsTest, TheSpriteEditorFromTheClassWindowGivesTheKeysBackToTheToolbar) {
  auto overlay = std::make_shared<platform::display::Sprite>();
  // Set before the picture is clicked, since the sprite editor is put on this overlay and not on
  // the grid.
  RunState::overlay = overlay;
  auto crate = core::EntityClass::create(7);
  crate->set_name("Crate");
  game::World::get_instance()->library->insert(crate);
  bar_->library();
  const auto library = std::dynamic_pointer_cast<ui::LibraryWindow>(bar_->currentPop);
  ASSERT_TRUE(library && !library->classButtons.empty());
  library->classButtons[0]->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  const auto edit = std::dynamic_pointer_cast<ui::EntityWindow>(bar_->currentPop);
  ASSERT_TRUE(edit);
  // With both callbacks empty, the check after the editor closes can only pass if they were given
  // back.
  EditorSession::current()->keys = {};  // as a window that took the keys leaves them
  edit->form().imageBtn->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  // The class window holds on to the editor it opened, and the test reaches the editor through it.
  const auto drawing = edit->get_drawingWindow();
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->get_parent(), overlay);
  EXPECT_FALSE(edit->get_visible());
  drawing->close();
  EXPECT_TRUE(edit->get_visible());
  EXPECT_TRUE(EditorSession::current()->keys.down && EditorSession::current()->keys.up);
  edit->close();
}

TEST_F(ToolbarToolsTest, CloningTwiceOrEndingItOutsideCloningLeavesTheRowRight) {
  grid_->set_clone(core::EntityClass::create(4));
  bar_->showDoneCloning();
  // The second call must leave things as they are. Treated as a second press on an active button,
  // it would release Done Cloning in the middle of cloning.
  bar_->showDoneCloning();  // once used to release "Done Cloning" while cloning went on
  EXPECT_EQ(active(), std::vector<std::string>{"ok"});
  EXPECT_TRUE(bar_->okBtn->get_enabled());
  EXPECT_EQ(row()[1], bar_->okBtn);

  // A pop-up closing on the grid releases every button; ending cloning then must not make "ok" active.
  auto pop = PopUp::create(grid_, 0, 0);
  // Done Cloning is now released while cloning still goes on, so ending it cannot work by simply
  // toggling the button.
  pop->close();
  bar_->doneCloning();
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(row()[1], bar_->libraryBtn);

  // Outside cloning it only clears the clone source.
  grid_->set_clone(core::EntityClass::create(5));
  // The row already shows Library here, so doneCloning must not swap buttons a second time.
  bar_->doneCloning();
  EXPECT_FALSE(grid_->get_clone());
  EXPECT_TRUE(active().empty()) << "the hidden button stays released";
  EXPECT_EQ(row()[1], bar_->libraryBtn);
  EXPECT_EQ(enabled(), (std::vector<bool>(6, true)));
}

TEST_F(ToolbarToolsTest, WithoutTheOkPictureOnlyTheLabelAndHintsAreMadeAndEveryOperationSkipsTheRest) {
  // The bar from the set-up has all its pictures, so a new one is built here with one picture left
  // out.
  grid_->removeChild(bar_);
  bar_ = Toolbar::create();
  Grid::toolbar() = bar_;
  grid_->addChild(bar_);
  platform::system::TraceCapture trace;
  // One missing picture is enough to leave out all the buttons and tools, not just its own.
  bar_->addButtons(pictures("ok"));
  EXPECT_TRUE(trace.contains("toolbar: no \"ok\" picture, so no buttons and no tools"));
  EXPECT_TRUE(bar_->version);
  EXPECT_TRUE(bar_->fgLayerHint);
  // One expectation covers four fields: it fails if any of them was made.
  EXPECT_FALSE(bar_->libraryBtn || bar_->okBtn || bar_->sidebar || bar_->pointerBtn);
  bar_->updateLayout();
  bar_->toggleMode(true);
  bar_->toggleMode(false);
  bar_->editLevel(false);
  bar_->set_enabled(false);
  bar_->set_enabled(true);
  // With no button there is nothing to toggle, and the answer is still true. The window openers
  // therefore need a check of their own, which the trace below shows.
  EXPECT_TRUE(bar_->activateButton(nullptr));
  // Runs the four openers through member pointers; each has to return without opening a window.
  for (auto open : {&Toolbar::library, &Toolbar::levels, &Toolbar::layers, &Toolbar::settings}) ((*bar_).*open)();
  EXPECT_TRUE(trace.contains("toolbar: no button for the library window"));
  EXPECT_FALSE(bar_->currentPop);
  bar_->showDoneCloning();
  EXPECT_TRUE(trace.contains("toolbar: no Done Cloning button"));
  bar_->doneCloning();
  bar_->resetTool();
  bar_->play();
  // The class window does not depend on a toolbar button, so it still opens and has a parent.
  EXPECT_FALSE(bar_->showEntityEdit(core::EntityClass::create(9))->get_parent() == nullptr);
}

TEST_F(ToolbarToolsTest, PlayTakesOnlyTheToolbarsOwnKeysAway) {
  // A reference to the session's own record, so the later checks see the changes made by
  // toggleMode without fetching it again.
  const auto& keys = EditorSession::current()->keys;
  bar_->toggleMode(true);
  ASSERT_TRUE(keys.down && keys.up);
  bar_->toggleMode(false);
  EXPECT_FALSE(keys.down || keys.up);
  // Another holder's keys (the behaviour window's, while live play switches modes under it) stay.
  bar_->toggleMode(true);
  int heard = 0;
  // Only the key-down callback is replaced; key-up still belongs to the toolbar. Leaving edit mode
  // must judge the two one by one.
  EditorSession::current()->keys.down = [&heard](platform::events::KeyboardEvent&) { ++heard; };
  bar_->toggleMode(false);
  ASSERT_TRUE(keys.down);
  EXPECT_FALSE(keys.up) << "the toolbar's own release callback goes";
  platform::events::KeyboardEvent key(platform::events::KeyboardEvent::KEY_DOWN);
  // Calls the callback that is left, to prove that it is the one set above and not merely that
  // something is set.
  keys.down(key);
  EXPECT_EQ(heard, 1);
}

}  // namespace toolbar_test
