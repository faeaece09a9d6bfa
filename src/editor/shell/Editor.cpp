#include "editor/shell/Editor.hpp"

#include <optional>
#include <utility>

#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/Workbench.hpp"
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
#include "game/LoadingScreen.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/WheelMenu.hpp"

std::shared_ptr<Grid> Editor::controllerGrid;

namespace {
const platform::system::ResetRegistration resetOfEditor{"Editor", [] { Editor::controllerGrid = nullptr; }};

EditorSession& openSession() { return *EditorSession::current(); }

// Runs `action` on the first grid, when there is one.
template <class Action>
void onGrid(Action action) {
  if (const auto& grid = openSession().grid) action(*grid);
}
}  // namespace

void Editor::install() {
  auto editor = std::make_shared<Editor>();
  editor->session->level = std::make_shared<GridEditing>();
  EditorPort::install(editor);

  EditHooks::editLevel = [](bool flag) { onGrid([flag](Grid& g) { g.editLevel(flag); }); };
  EditHooks::onLevelLoad = [] { onGrid([](Grid& g) { g.onLevelLoad(); }); };
  EditHooks::onLevelUnload = [] { onGrid([](Grid& g) { g.onLevelUnload(); }); };
  EditHooks::hideHint = [] { onGrid([](Grid& g) { g.hideHint(); }); };
  // The level hides the tutorial of the controller's grid.
  EditHooks::hideTutorial = [] {
    if (controllerGrid) controllerGrid->hideTutorial();
  };
  EditHooks::setEditingLayer = [](std::int32_t layer) { Grid::set_editingLayer(layer); };
  EditHooks::setProximitySize = [](std::int32_t size) { Grid::set_proximitySize(size); };
  EditHooks::rayCastIndicator = [](std::int32_t length, std::int32_t angle) { Grid::rayCastIndicator(length, angle); };
  EditHooks::cellSizeChanged = [](std::int32_t size) { Grid::set_size(size); };
  EditHooks::flashUILayer = [] { Grid::flashUILayer(); };
  // The clipboard keys wait while an entity window is open on the grid.
  EditHooks::clipboardReady = [] { return openSession().grid && !openSession().grid->currentWindow; };
  // A pop-up closing on the grid: the tool bar forgets it and releases its buttons, the grid its window.
  EditHooks::popUpClosing = [](platform::display::DisplayObjectContainer& parent) {
    auto* grid = dynamic_cast<Grid*>(&parent);
    if (!grid) return;
    if (const auto toolbar = openSession().toolbar) {
      toolbar->currentPop = nullptr;
      toolbar->activateButton(nullptr);
    }
    grid->currentWindow = nullptr;
  };
  // A press on a HUD element starts its drag, not a placement: the grid's cursor hides until the release.
  EditHooks::hudDrag = [](bool pressed) {
    onGrid([pressed](Grid& g) {
      g.set_cursorVisible(!pressed);
      if (pressed) g.returningFromUIClick = true;
    });
  };
  EditHooks::deleteSelected = [] { onGrid([](Grid& g) { g.deleteSelected(); }); };
  EditHooks::copySelection = [] { onGrid([](Grid& g) { g.copySelectionList(); }); };
  EditHooks::paste = [] { onGrid([](Grid& g) { g.paste(); }); };
  EditHooks::cutSelection = [] {
    onGrid([](Grid& g) {
      g.copySelectionList();
      g.deleteMultiSelectList(false);
    });
  };

  game::LoadingScreen::makeEditing = [](const std::shared_ptr<game::LoadingScreen>& screen) {
    return std::static_pointer_cast<game::LoadingScreenEditing>(ui::LoadingScreenEditor::create(screen));
  };
  // The colour choosers keep the grid's current window while their picker is open.
  ui::ColorChooserEnhanced::Hooks::currentWindow = []() -> std::shared_ptr<platform::display::DisplayObject> {
    return openSession().grid ? openSession().grid->currentWindow : nullptr;
  };
  ui::ColorChooserEnhanced::Hooks::setCurrentWindow = [](const std::shared_ptr<platform::display::DisplayObject>& win) {
    onGrid([&win](Grid& g) { g.currentWindow = win; });
  };
  ui::ColorChooserEnhanced::Hooks::makePicker =
      [](const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, int width, int height,
         ui::ColorChooserEnhanced::Hooks::PickerCallback callback, std::int32_t color,
         bool alphaEnabled) -> std::shared_ptr<ui::PopUp> {
    return ui::imageeditor::ColorPicker::create(parent, width, height, std::move(callback), color, alphaEnabled);
  };
}

void Editor::uninstall() {
  EditorPort::install(nullptr);
  EditHooks::clear();
  game::LoadingScreen::makeEditing = nullptr;
  ui::ColorChooserEnhanced::Hooks::currentWindow = nullptr;
  ui::ColorChooserEnhanced::Hooks::setCurrentWindow = nullptr;
  ui::ColorChooserEnhanced::Hooks::makePicker = nullptr;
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
  ui::BehaviorWindow::_runningEntityLabel = nullptr;
  ui::ColorChooserEnhanced::cancelPopup();
  ui::Workbench::closeAll();
  if (controllerGrid) closeGrid(controllerGrid);
  if (open.grid && open.grid != controllerGrid) closeGrid(open.grid);
  if (open.toolbar)
    if (const auto parent = open.toolbar->get_parent()) parent->removeChild(open.toolbar);
  ui::ToolTip::clearTips();
  ui::Tutorial::reset();
  controllerGrid = nullptr;
  open.grid = nullptr;
  open.toolbar = nullptr;
}

void Editor::onStage() { ui::imageeditor::ColorPicker::buildGradients(); }

void Editor::createGrid(const std::shared_ptr<game::World>& world, std::int32_t cellSize) {
  controllerGrid = Grid::create(world, cellSize);
}

std::shared_ptr<platform::display::Sprite> Editor::grid() const { return controllerGrid; }

void Editor::showTutorial() {
  if (controllerGrid) controllerGrid->showTutorial();
}

bool Editor::holdsMode() const { return session->behaviorWindow != nullptr; }

bool Editor::editingLoadingScreen() const { return game::LoadingScreen::isEditing; }

bool Editor::hasToolbar() const { return session->toolbar != nullptr; }

void Editor::toggleToolbar(bool editing) {
  if (session->toolbar) session->toolbar->toggleMode(editing);
}

void Editor::listenToToolbar(const char* type, const platform::events::Listener& listener) {
  if (session->toolbar) session->toolbar->addEventListener(type, listener);
}

void Editor::setGridEnabled(bool enabled) {
  if (controllerGrid) controllerGrid->set_enabled(enabled);
}

void Editor::refreshEditingLayer() { Grid::set_editingLayer(Grid::get_editingLayer()); }

void Editor::layoutToolbar() {
  if (!session->toolbar) return;
  session->toolbar->updateLayout();
  if (controllerGrid) controllerGrid->buildGrid();
}

void Editor::layoutTutorial() { ui::Tutorial::get_instance()->updateLayout(); }

std::shared_ptr<MenuScreen> Editor::createHomeScreen() { return HomeScreen::create(); }

std::shared_ptr<MenuScreen> Editor::createPlayScreen(bool mine) { return ui::playgames::PlayGamesScreen::create(mine); }

std::optional<std::int32_t> Editor::pickedGame(const platform::events::Event& event) const {
  if (const auto* picked = dynamic_cast<const ui::playgames::LoadGameEvent*>(&event)) return picked->gameId;
  return std::nullopt;
}
