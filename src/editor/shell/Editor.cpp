#include "editor/shell/Editor.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchEditor.hpp"
#include "editor/content/LoadingScreenEditor.hpp"
#include "editor/level/Grid.hpp"
#include "editor/level/GridEditing.hpp"
#include "editor/shell/HomeScreen.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "editor/shell/playgames/PlayGamesScreen.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/ColorPicker.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "game/LevelEditor.hpp"
#include "game/LoadingScreen.hpp"
#include "input/KeyEditor.hpp"
#include "logic/GraphEditor.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {
EditorSession& openSession() { return *EditorSession::current(); }

// Runs `action` (a function of the grid, or one of its members) on the first grid, when there is one.
template <class Action>
void onGrid(Action action) {
  if (const auto& grid = openSession().grid) std::invoke(action, *grid);
}

// The widgets' and the blocks' side: the grid follows pop-ups, HUD drags and the blocks' indicators.
class RunEditorPort final : public IRunEditor {
 public:
  // A pop-up closing on the grid: the tool bar forgets it and releases its buttons, the grid its window.
  void popUpClosing(platform::display::DisplayObjectContainer& parent) override {
    auto* grid = dynamic_cast<Grid*>(&parent);
    if (!grid) return;
    if (const auto toolbar = openSession().toolbar) {
      toolbar->currentPop = nullptr;
      toolbar->activateButton(nullptr);
    }
    grid->currentWindow = nullptr;
  }
  void flashUILayer() override { Grid::flashUILayer(); }
  // A press on a HUD element starts its drag, not a placement: the grid's cursor hides until the release.
  void hudDrag(bool pressed) override {
    onGrid([pressed](Grid& g) {
      g.set_cursorVisible(!pressed);
      if (pressed) g.returningFromUIClick = true;
    });
  }
  void rayCastIndicator(std::int32_t length, std::int32_t angle) override { Grid::rayCastIndicator(length, angle); }
  void setProximitySize(std::int32_t size) override { Grid::set_proximitySize(size); }
};

// The world's, the levels' and the loading screen's side.
class LevelEditorPort final : public game::ILevelEditor {
 public:
  void editLevel(bool level) override {
    onGrid([level](Grid& g) { g.editLevel(level); });
  }
  void onLevelLoad() override { onGrid(&Grid::onLevelLoad); }
  void onLevelUnload() override { onGrid(&Grid::onLevelUnload); }
  void hideHint() override { onGrid(&Grid::hideHint); }
  // The level hides the tutorial of the controller's grid.
  void hideTutorial() override {
    if (const auto& grid = openSession().controllerGrid) grid->hideTutorial();
  }
  void setEditingLayer(std::int32_t layer) override { Grid::set_editingLayer(layer); }
  void cellSizeChanged(std::int32_t size) override { Grid::set_size(size); }
  std::shared_ptr<game::LoadingScreenEditing> editLoadingScreen(
      const std::shared_ptr<game::LoadingScreen>& screen) override {
    return ui::LoadingScreenEditor::create(screen);
  }
};

// The key router's side: the window holding the keys, then the level editor's clipboard.
class KeyEditorPort final : public ui::IKeyEditor {
 public:
  void keyDown(platform::events::KeyboardEvent& event) override {
    if (openSession().keys.down) openSession().keys.down(event);
  }
  void keyUp(platform::events::KeyboardEvent& event) override {
    if (openSession().keys.up) openSession().keys.up(event);
  }
  // The clipboard keys wait while an entity window is open on the grid.
  bool clipboardReady() override { return openSession().grid && !openSession().grid->currentWindow; }
  void deleteSelected() override { onGrid(&Grid::deleteSelected); }
  void copySelection() override { onGrid(&Grid::copySelectionList); }
  void paste() override { onGrid(&Grid::paste); }
  void cutSelection() override {
    onGrid([](Grid& g) {
      g.copySelectionList();
      g.deleteMultiSelectList(false);
    });
  }
};

// The colour choosers keep the grid's current window while their picker is open.
class ColorChooserHost final : public ui::ColorChooserEnhanced::Host {
 public:
  std::shared_ptr<ui::PopUp> makePicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                        int width, int height, PickerCallback callback, std::int32_t color,
                                        bool alphaEnabled) override {
    return ui::imageeditor::ColorPicker::create(parent, width, height, std::move(callback), color, alphaEnabled);
  }
  std::shared_ptr<platform::display::DisplayObject> currentWindow() override {
    return openSession().grid ? openSession().grid->currentWindow : nullptr;
  }
  void setCurrentWindow(const std::shared_ptr<platform::display::DisplayObject>& window) override {
    onGrid([&window](Grid& g) { g.currentWindow = window; });
  }
};
}  // namespace

void Editor::install() {
  auto editor = std::make_shared<Editor>();
  editor->session->level = std::make_shared<GridEditing>();
  EditorPort::install(editor);
  EditHooks::install(std::make_shared<RunEditorPort>());
  game::LevelHooks::install(std::make_shared<LevelEditorPort>());
  ui::KeyHooks::install(std::make_shared<KeyEditorPort>());
  ui::ColorChooserEnhanced::install(std::make_shared<ColorChooserHost>());
  logic::GraphHooks::install(ui::makeGraphEditor(editor->session));
}

void Editor::uninstall() {
  EditorPort::install(nullptr);
  EditHooks::install(nullptr);
  game::LevelHooks::install(nullptr);
  ui::KeyHooks::install(nullptr);
  ui::ColorChooserEnhanced::install(nullptr);
  logic::GraphHooks::install(nullptr);
}

namespace {
// The grid as leaving the editor leaves it, then off the display list.
void closeGrid(const std::shared_ptr<Grid>& grid) {
  // An entity still held by the pointer is let go of where it is, unsaved.
  if (const auto held = std::exchange(grid->draggingTile, std::nullopt); held && held->sprite) {
    held->sprite->stopDrag();
    if (const auto parent = held->sprite->get_parent()) parent->removeChild(held->sprite);
  }
  grid->tileStartDragPos.reset();
  if (const auto window = std::dynamic_pointer_cast<ui::PopUp>(grid->currentWindow)) window->close();
  grid->currentWindow = nullptr;
  for (const auto& menu : {grid->createMenu, grid->editMenu, grid->selectMenu})
    if (menu) menu->hide();
  grid->hideTutorial();
  grid->tutorial = nullptr;
  grid->set_enabled(false);
  grid->selectedList.clear();
  grid->prevSelectedList.clear();
  if (const auto parent = grid->get_parent()) parent->removeChild(grid);
}
}  // namespace

void Editor::closeAll() {
  TRACE("editor: closing its windows");
  auto& open = openSession();
  if (const auto window = open.behaviorWindow) {
    window->skipSave = true;
    window->close();
  }
  open.behaviorWindow = nullptr;
  if (const auto sprite = open.spriteEdit.lock()) {
    sprite->skipSave = true;
    sprite->close();
  }
  open.spriteEdit.reset();
  open.spriteEditsAwaiting.clear();
  open.runningEntityLabel = nullptr;
  ui::ColorChooserEnhanced::cancelPopup();
  ui::Workbench::closeAll();
  if (open.controllerGrid) closeGrid(open.controllerGrid);
  if (open.grid && open.grid != open.controllerGrid) closeGrid(open.grid);
  if (open.toolbar)
    if (const auto parent = open.toolbar->get_parent()) parent->removeChild(open.toolbar);
  ui::ToolTip::clearTips();
  ui::Tutorial::reset();
  open.controllerGrid = nullptr;
  open.grid = nullptr;
  open.toolbar = nullptr;
}

void Editor::onStage() { ui::imageeditor::ColorPicker::buildGradients(); }

void Editor::createGrid(const std::shared_ptr<game::World>& world, std::int32_t cellSize) {
  session->controllerGrid = Grid::create(world, cellSize);
}

std::shared_ptr<platform::display::Sprite> Editor::grid() const { return session->controllerGrid; }

void Editor::showTutorial() {
  if (session->controllerGrid) session->controllerGrid->showTutorial();
}

bool Editor::holdsMode() const { return session->behaviorWindow != nullptr; }

bool Editor::editingLoadingScreen() const { return game::LoadingScreen::isEditing; }

void Editor::attachToolbar() {
  if (session->toolbar || !session->controllerGrid) return;
  // On the grid before its pictures come: the strip and the hints go into the toolbar's parent.
  auto bar = ui::Toolbar::create(session);
  session->controllerGrid->addChild(bar);
  session->toolbar = bar;
  bar->loadImages();
}

bool Editor::hasToolbar() const { return session->toolbar != nullptr; }

void Editor::toggleToolbar(bool editing) {
  if (session->toolbar) session->toolbar->toggleMode(editing);
}

void Editor::listenToToolbar(const char* type, const platform::events::Listener& listener) {
  if (session->toolbar) session->toolbar->addEventListener(type, listener);
}

void Editor::setGridEnabled(bool enabled) {
  if (session->controllerGrid) session->controllerGrid->set_enabled(enabled);
}

void Editor::refreshEditingLayer() { Grid::set_editingLayer(Grid::get_editingLayer()); }

void Editor::layoutToolbar() {
  if (!session->toolbar) return;
  session->toolbar->updateLayout();
  if (session->controllerGrid) session->controllerGrid->buildGrid();
}

void Editor::layoutTutorial() { ui::Tutorial::get_instance()->updateLayout(); }

std::shared_ptr<MenuScreen> Editor::createHomeScreen() { return HomeScreen::create(); }

std::shared_ptr<MenuScreen> Editor::createPlayScreen(bool mine) { return ui::playgames::PlayGamesScreen::create(mine); }

std::optional<std::string> Editor::paste(const std::string& text) { return ui::Workbench::pasteFromPage(text); }

std::optional<std::int32_t> Editor::pickedGame(const platform::events::Event& event) const {
  if (const auto* picked = dynamic_cast<const ui::playgames::LoadGameEvent*>(&event)) return picked->gameId;
  return std::nullopt;
}
