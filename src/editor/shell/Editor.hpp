#pragma once
// The in-application editor as the layers below it reach it: the controller's port (grid, toolbar, tutorial,
// home menu, the page's paste) and the run-time's editor ports (the widgets' and blocks' IRunEditor, the
// levels' and loading screen's game::ILevelEditor, the key router's ui::IKeyEditor, the behaviour graph's and
// live mode's logic::IGraphEditor). The program installs it once before the application starts; a run without
// it is play-only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/EditorPort.hpp"
#include "editor/shell/EditorSession.hpp"

class Grid;

class Editor : public EditorPort {
 public:
  // Installs the editor: every port in one call. Installing again is harmless.
  static void install();
  // Takes all of it away again: what follows runs play-only.
  static void uninstall();
  // Takes the editor's windows down in the order an author closes them, while the application is still there:
  // a held drag let go of, the behaviour window (its pop-ups, live play and bundles first), every level's
  // canvas, the grid's entity window and menus, the tutorial, then the grid. Nothing is saved: no reply could
  // come any more. The program calls it when its loop has ended; no static holds a window of the editor after.
  static void closeAll();

  // What the editor has open; made by install, held for as long as the editor is installed.
  std::shared_ptr<EditorSession> session = EditorSession::current();

  void onStage() override;
  void createGrid(const std::shared_ptr<game::World>& world, std::int32_t cellSize) override;
  std::shared_ptr<platform::display::Sprite> grid() const override;
  void showTutorial() override;
  bool holdsMode() const override;
  bool editingLoadingScreen() const override;
  void attachToolbar() override;
  bool hasToolbar() const override;
  void toggleToolbar(bool editing) override;
  void listenToToolbar(const char* type, const platform::events::Listener& listener) override;
  void setGridEnabled(bool enabled) override;
  void refreshEditingLayer() override;
  void layoutToolbar() override;
  void layoutTutorial() override;
  std::shared_ptr<MenuScreen> createHomeScreen() override;
  std::shared_ptr<MenuScreen> createPlayScreen(bool mine) override;
  std::optional<std::int32_t> pickedGame(const platform::events::Event& event) const override;
  std::optional<std::string> paste(const std::string& text) override;
};
