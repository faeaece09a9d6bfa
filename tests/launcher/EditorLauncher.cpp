// The editor on the packaged sample game, started the way a web page hosts it: a run folder beside the
// executable (build/editor-run/) whose configuration names a local game server, that server on 127.0.0.1
// answering from the game's packaged answer files, and a test page bridge, so start-up takes the web road
// (not play-only, online, with the right to save). It starts in play mode; Escape switches to the editor
// and back. What the editor posts is kept in the run folder's saves.log, every request in requests.log.
// The editor's toolbar picks the tools (its strip, V, S, H, Z, Space) and ends clone painting ("Done Cloning");
// F12 prints a line of the grid's state, one per toolbar button and one per button and field of the open pop-up,
// for the smoke tests that drive the launcher. F8 (bringing the graph's top-left corner into view) and F12 are
// conveniences of the tests; the behaviour window opens from a class window's Behaviors. With the
// behaviour window open, F12's line tells the window's state, followed by a line per block, per link and per
// button on screen.
//
//   editor-launcher [--seconds N] [--run DIR] [--home] [--fail-once CONTROLLER/ACTION ...] [--drop FILE ...]
//
// --home starts without a game id, on the editor's home screen: the server takes the session's token for no user
// until the sign-in form is posted, lists the sample game among the published games and makes an empty new game.
// It stops when its window closes, or by itself after N seconds (default 7200). --fail-once has the server
// fail the first request to that action (as in entity/destroy) with status 500, for the editor's alerts.
// --drop names files (up to the next option) that F10 drops on the window, in that order, as a desktop drag does:
// the sprite editor open imports them (one picture, or an animation of several).
// While a connection alert is up, F12's lines end with "alert: ok:x,y,w,h" (its OK button on the stage).
// While an entity-class window is open on the grid, F12 prints its line and its buttons' (see printEntityWindow).
// While the achievement window (the Achievement block's settings open it for a new achievement or an edit) or the
// sprite editor it opens is up, F12 prints their parts (see printAchievementWindow).
// While a sound picker (the Sound block's "Choose Sound" opens it) is open, F12 prints its line and its buttons'
// (see printSoundPicker).
// While the sprite editor is open, F12 prints its line, its buttons and its sprite browser's (see printSpriteEditor),
// then its tool column's buttons by name and its colour field (see printSpriteTools), its right column's
// palette with a line per colour cell (see printSpritePalette), and its import screen's parts while one is open
// (see printImportScreen).
// While a block's settings are open, F12 prints the panel's rows and buttons, and every page function the program
// has called since the last F12 (see printSettingsPanel).
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "app/Builder.hpp"
#include "app/Main.hpp"
#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/content/EntityClassForm.hpp"
#include "editor/forms/FormPanel.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/pickers/AchievementEditWindow.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/sprite/AnimationFrame.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/ImportScreen.hpp"
#include "editor/sprite/PalettePanel.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/Swatch.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "model/DrawHistory.hpp"
#include "editor/content/LevelsWindow.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/content/SettingsWindow.hpp"
#include "editor/pickers/SoundSelect.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/SelectLayerWindow.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EditorRun.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/WindowComponent.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/ListItem.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

// The name of the wheel menu open on the grid, or "none".
std::string openMenu(const Grid& grid) {
  for (const auto& menu : {grid.createMenu, grid.editMenu, grid.selectMenu})
    if (menu && menu->get_visible()) return menu->get_name();
  return "none";
}

void printBehaviorState();

std::string stagePoint(const platform::geom::Point& p) {
  return platform::system::num::numberToString(std::round(p.x)) + "," +
         platform::system::num::numberToString(std::round(p.y));
}

// The anchors of a block's ports on the stage, ";" between them ("-" for none).
std::string portAnchors(const ui::NodeView& view, const std::vector<logic::PortPtr>& ports) {
  std::string out;
  for (const auto& port : ports) {
    if (!out.empty()) out += ";";
    out += stagePoint(view.sprite->localToGlobal({port->offset.x + 6, port->offset.y + 2}));
  }
  return out.empty() ? "-" : out;
}

// The look of each port's pin, "," between them ("-" for no ports): plain, valid, pending, active, text,
// textNumber, list, or the tile's id for another look.
std::string pinLooks(ui::NodeView& view, const std::vector<logic::PortPtr>& ports) {
  using ui::NodeView;
  const std::pair<std::int32_t, const char*> looks[] = {
      {NodeView::rectIdValid, "valid"}, {NodeView::rectIdPending, "pending"}, {NodeView::rectIdActive, "active"},
      {NodeView::rectIdText, "text"},   {NodeView::rectIdTextNumber, "textNumber"}, {NodeView::rectIdList, "list"},
      {NodeView::rectId, "plain"}};
  std::string out;
  for (const auto& port : ports) {
    if (!out.empty()) out += ",";
    const auto* pin = view.pinOf(*port);
    if (!pin || !pin->tile) {
      out += "none";
      continue;
    }
    std::string look = std::to_string(pin->tile->get_id());
    for (const auto& [id, name] : looks)
      if (pin->tile->get_id() == id) {
        look = name;
        break;
      }
    out += look;
  }
  return out.empty() ? "-" : out;
}

// The stage the object is shown on through every parent up to it, or null. Widgets in some containers hold no
// stage reference of their own, so the way up decides.
const platform::display::DisplayObject* shownOnStage(const platform::display::DisplayObject& object) {
  const platform::display::DisplayObject* top = &object;
  for (auto at = &object; at; at = at->get_parent().get()) {
    if (!at->get_visible()) return nullptr;
    top = at;
  }
  return dynamic_cast<const platform::display::Stage*>(top) ? top : nullptr;
}

// One line per button of the window that is on the screen: "behavior button: label:Once box:x,y,w,h
// enabled:true selected:false". The tool buttons, which show only a picture, go by their part (zoomIn,
// zoomOut, select, play, pause, stop); a label's blanks become underscores.
void printBehaviorButtons(const ui::BehaviorWindow& window, const platform::display::DisplayObjectContainer& root) {
  const std::pair<const platform::display::DisplayObject*, const char*> parts[] = {
      {window.zoomInBtn.get(), "zoomIn"}, {window.zoomOutBtn.get(), "zoomOut"}, {window.selectBtn.get(), "select"},
      {window.playBtn.get(), "play"},     {window.pauseBtn.get(), "pause"},     {window.stopBtn.get(), "stop"}};
  for (int i = 0; i < root.get_numChildren(); ++i) {
    const auto child = root.getChildAt(i);
    if (!child || !child->get_visible()) continue;
    if (const auto button = std::dynamic_pointer_cast<com::corvix::components::PushButton>(child)) {
      const auto* stage = shownOnStage(*button);
      if (!stage) continue;
      std::string label = button->get_label();
      for (const auto& [object, part] : parts)
        if (object == button.get()) label = part;
      std::replace(label.begin(), label.end(), ' ', '_');
      const auto box = button->getBounds(stage);
      std::cout << "behavior button: label:" << (label.empty() ? "-" : label)
                << " box:" << stagePoint({box.x, box.y}) << "," << stagePoint({box.width, box.height})
                << " enabled:" << (button->get_enabled() ? "true" : "false")
                << " selected:" << (button->get_selected() ? "true" : "false") << std::endl;
      continue;
    }
    if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
      printBehaviorButtons(window, *inner);
  }
}

// Ends the grid's line with the behaviour window's state: "behavior:closed", or "behavior:open blocks:41
// links:35 zoom:1 canvas:200,-40 live:false" (canvas: the stage point of the level's origin). While it is open,
// one line per block of the level in focus follows, in stage pixels: "behavior block: id:... name:Velocity
// at:x,y box:x,y,w,h in:x,y;... out:x,y;... pins:plain,valid,pending status:D" (the sprite's origin, the box its
// picture covers, the pins' anchors, the look of each input's pin, the status caption under its face), then one per link: "behavior link: id:3
// from:<block id>/<output> to:<block id>/<input>".
// The caption under a block's face, blanks as underscores ("-" for none).
std::string statusWord(const std::optional<std::string>& status) {
  if (!status || status->empty()) return "-";
  std::string word = *status;
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

void printBehaviorState() {
  const auto window = ui::BehaviorWindow::instance();
  const auto focus = ui::Workbench::get_inFocus();
  const auto graph = focus ? focus->get_graph() : nullptr;
  if (!window || !graph) {
    std::cout << " behavior:closed" << std::endl;
    return;
  }
  // Every link once, from its output side: the level's table fills only as links are drawn.
  std::vector<logic::LinkPtr> links;
  for (const auto& node : graph->nodes.snapshot())
    for (const auto& port : node->outputs)
      for (const auto& link : port->links)
        if (link && !link->get_cleaned() && std::find(links.begin(), links.end(), link) == links.end())
          links.push_back(link);
  std::cout << " behavior:open blocks:" << graph->nodes.snapshot().size() << " links:" << links.size()
            << " zoom:" << platform::system::num::numberToString(focus->get_scaleX())
            << " canvas:" << stagePoint(focus->localToGlobal({0, 0}))
            << " live:" << (Builder::live && Builder::mode == Builder::PLAY_MODE ? "true" : "false") << std::endl;
  for (const auto& node : graph->nodes.snapshot()) {
    const auto view = focus->viewOf(*node);
    if (!view || !view->sprite) continue;
    const auto box = view->sprite->getBounds(view->sprite->get_stage());
    std::cout << "behavior block: id:" << node->get_id() << " name:" << node->name
              << " at:" << stagePoint(view->sprite->localToGlobal({0, 0})) << " box:" << stagePoint({box.x, box.y})
              << "," << stagePoint({box.width, box.height}) << " in:" << portAnchors(*view, node->inputs)
              << " out:" << portAnchors(*view, node->outputs) << " pins:" << pinLooks(*view, node->inputs)
              << " status:" << statusWord(node->get_status()) << std::endl;
  }
  for (const auto& link : links) {
    if (!link->input->node || !link->output->node) continue;
    std::cout << "behavior link: id:" << link->linkId << " from:" << link->output->node->get_id() << "/"
              << link->output->index << " to:" << link->input->node->get_id() << "/" << link->input->index
              << std::endl;
  }
  printBehaviorButtons(*window, *window);
  // The palette's section titles press like buttons: "behavior button: label:Game_Flow box:… enabled:true
  // selected:false" (selected: the section is open).
  if (const auto& pane = window->palette.leftPane)
    for (const auto& section : pane->get_windows()) {
      const auto& bar = section ? section->get_titleBar() : nullptr;
      const auto* stage = bar ? shownOnStage(*bar) : nullptr;
      if (!stage) continue;
      std::string title = section->get_title().value_or("-");
      std::replace(title.begin(), title.end(), ' ', '_');
      const auto box = bar->getBounds(stage);
      std::cout << "behavior button: label:" << title << " box:" << stagePoint({box.x, box.y}) << ","
                << stagePoint({box.width, box.height}) << " enabled:true selected:"
                << (section->get_minimized() ? "false" : "true") << std::endl;
    }
}

// Moves the level in focus so that its blocks' top-left corner sits 40 pixels inside the canvas.
void showGraphCorner() {
  const auto focus = ui::Workbench::get_inFocus();
  if (!focus) return;
  const auto box = focus->getAABB();
  focus->set_x(40 - box.x * focus->get_scaleX());
  focus->set_y(40 - box.y * focus->get_scaleY());
  focus->renderClickMap();
}

// One line of the grid's state, e.g. "grid state: tool:Pointer cell:3/2 at:240,160 width:80 label:3/2
// cursor:true under:81420 selected:1 level:59 awaiting:false clipboard:0 menu:none window:none": the cell under the cursor,
// its top-left corner on the stage and its width there, the id of the entity in it (0: none), the level's entity count
// and whether an entity window is open on the grid.
void printGridState(const Grid& grid) {
  const auto world = game::World::get_instance();
  const auto level = world->get_level();
  const auto corner = grid.localToGlobal({static_cast<double>(grid.selectX), static_cast<double>(grid.selectY)});
  const auto under = level ? level->cellContents(grid.cellX, grid.cellY) : nullptr;
  const std::size_t count = level ? level->entities.values().size() + level->bgEntities.values().size() +
                                        level->uiEntities.values().size()
                                  : 0;
  std::cout << "grid state: tool:" << toString(grid.currentTool) << " cell:" << grid.cellX << "/" << grid.cellY
            << " at:" << platform::system::num::numberToString(corner.x) << "," << platform::system::num::numberToString(corner.y)
            << " width:" << platform::system::num::numberToString(Grid::get_size() * world->get_scaleX())
            << " label:" << (grid.posLabel ? grid.posLabel->get_text() : std::string("none"))
            << " cursor:" << (grid.cursor && grid.cursor->get_visible() ? "true" : "false")
            << " under:" << (under ? under->get_id() : 0) << " selected:" << grid.selectedList.size()
            << " level:" << count << " awaiting:" << (grid.awaitingIds ? "true" : "false")
            << " clipboard:" << grid.clipboard.size() << " menu:" << openMenu(grid)
            << " window:" << (grid.currentWindow ? "open" : "none");
  printBehaviorState();
}

// "toolbar: y:672 width:1280 visible:true window:none layer:1" (the open pop-up's kind, or none; the editing
// layer), while the behaviour window is closed, then one line per
// button on the bar or the strip: "toolbar button: label:Done_Cloning box:x,y,w,h enabled:true selected:true
// green:true" (the tools go by their part: pointer, select, hand, zoom), and "tip: text:... box:x,y,w,h" while a
// tip is shown.
void printToolbar() {
  const auto bar = EditorSession::current()->toolbar;
  if (!bar) {
    std::cout << "toolbar: none" << std::endl;
    return;
  }
  const auto* pop = bar->currentPop.get();
  std::string window = !pop ? "none"
                       : dynamic_cast<const ui::SelectLayerWindow*>(pop) ? "layer"
                       : dynamic_cast<const ui::LibraryWindow*>(pop) ? "library"
                       : dynamic_cast<const ui::LevelsWindow*>(pop) ? "levels"
                       : dynamic_cast<const ui::SettingsWindow*>(pop) ? "settings"
                                                                       : "other";
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(object.get_stage().get());
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };  std::cout << "toolbar: y:" << platform::system::num::numberToString(bar->get_y())
            << " width:" << platform::system::num::numberToString(bar->get_width())
            << " visible:" << (bar->get_visible() ? "true" : "false") << " window:" << window
            << " layer:" << RunState::editingLayer;
  // The layer hint shown, if any: "hint:NOW_EDITING_BACKGROUND_LAYER@x,y,w,h".
  for (const auto& hint : {bar->uiLayerHint, bar->bgLayerHint, bar->fgLayerHint}) {
    if (!hint || !shownOnStage(*hint) || hint->get_alpha() <= 0) continue;
    std::string text = hint->get_text().value_or("");
    std::replace(text.begin(), text.end(), ' ', '_');
    std::cout << " hint:" << text << "@" << box(*hint);
  }
  std::cout << std::endl;

  const std::pair<std::shared_ptr<ui::IconButton>, const char*> buttons[] = {
      {bar->playBtn, "Play"}, {bar->libraryBtn, "Library"}, {bar->okBtn, "Done_Cloning"},
      {bar->levelsBtn, "Game_Levels"}, {bar->layersBtn, "Layer"}, {bar->settingsBtn, "Settings"}};
  for (const auto& [button, label] : buttons) {
    if (!button || !shownOnStage(*button)) continue;
    const bool green = button->icon && button->icon->get_colorTransform().redOffset == bar->greenXform.redOffset &&
                       button->icon->get_colorTransform().greenOffset == bar->greenXform.greenOffset;
    std::cout << "toolbar button: label:" << label << " box:" << box(*button)
              << " enabled:" << (button->get_enabled() ? "true" : "false")
              << " selected:" << (button->get_selected() ? "true" : "false") << " green:" << (green ? "true" : "false")
              << std::endl;
  }
  const std::pair<std::shared_ptr<ui::AtlasButton>, const char*> tools[] = {
      {bar->pointerBtn, "pointer"}, {bar->selectBtn, "select"}, {bar->handBtn, "hand"}, {bar->zoomBtn, "zoom"}};
  for (const auto& [button, label] : tools) {
    if (!button || !shownOnStage(*button)) continue;
    std::cout << "toolbar button: label:" << label << " box:" << box(*button)
              << " enabled:" << (button->get_enabled() ? "true" : "false")
              << " selected:" << (button->get_selected() ? "true" : "false") << " green:false" << std::endl;
  }
  if (const auto& tip = ui::ToolTip::get_tip(); tip->get_visible() && shownOnStage(*tip) && ui::ToolTip::get_field())
    std::cout << "tip: text:" << ui::ToolTip::get_field()->get_text() << " box:" << box(*tip) << std::endl;
}

// The open pop-up's parts, so that a check can click them: "pop-up button: label:Crate box:x,y,w,h enabled:true"
// for each shown push button or captioned button (blanks in captions as "_"), and "pop-up field: text:Search
// box:x,y,w,h" for each shown input field.
void printPopUp(const platform::display::DisplayObjectContainer& root) {
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(object.get_stage().get());
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  const auto blanks = [](std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
  };
  for (int i = 0; i < root.get_numChildren(); ++i) {
    const auto child = root.getChildAt(i);
    if (!child || !child->get_visible() || !shownOnStage(*child)) continue;
    if (const auto button = std::dynamic_pointer_cast<com::corvix::components::PushButton>(child)) {
      std::cout << "pop-up button: label:" << blanks(button->get_label()) << " box:" << box(*button)
                << " enabled:" << (button->get_enabled() ? "true" : "false") << std::endl;
      continue;
    }
    if (const auto field = std::dynamic_pointer_cast<com::corvix::components::InputText>(child)) {
      std::cout << "pop-up field: text:" << blanks(field->get_text()) << " box:" << box(*field) << std::endl;
      continue;
    }
    const auto sprite = std::dynamic_pointer_cast<platform::display::Sprite>(child);
    if (sprite && sprite->get_buttonMode() && sprite->get_numChildren() > 0) {
      if (const auto caption = std::dynamic_pointer_cast<com::corvix::components::Label>(sprite->getChildAt(0))) {
        std::cout << "pop-up button: label:" << blanks(caption->get_text()) << " box:" << box(*sprite)
                  << " enabled:true" << std::endl;
        continue;
      }
    }
    if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
      printPopUp(*inner);
  }
}

// "content part: name:gravity box:x,y,w,h" for the parts of the open settings or levels window a smoke test
// clicks: the settings' name field, gravity field and "+", OK, Cancel and the column toggle; the levels' OK, New
// Level, paging, and per row i its name field, order field, "-", "+" and delete (name:row1_minus …). A text
// field's line ends with its text, spaces as "_" (" text:New_Level").
void printContentParts() {
  const auto bar = EditorSession::current()->toolbar;
  const auto pop = bar ? bar->currentPop : nullptr;
  std::vector<std::pair<std::string, std::shared_ptr<platform::display::DisplayObject>>> parts;
  if (const auto settings = std::dynamic_pointer_cast<ui::SettingsWindow>(pop); settings && settings->populated()) {
    parts = {{"name", settings->gameName}, {"gravity", settings->gravityY->get_valueText()},
             {"gravity_plus", settings->gravityY->get_plusButton()}, {"ok", settings->okBtn},
             {"cancel", settings->cancelBtn}, {"toggle", settings->toggleBtn}};
  } else if (const auto levels = std::dynamic_pointer_cast<ui::LevelsWindow>(pop); levels && levels->levelHolder) {
    parts = {{"ok", levels->okBtn}, {"new", levels->newBtn}, {"prev", levels->prev}, {"next", levels->next}};
    for (std::size_t i = 0; i < levels->rows.size(); ++i) {
      const auto& row = levels->rows[i];
      if (!row.built()) continue;
      const std::string n = "row" + std::to_string(i);
      parts.insert(parts.end(), {{n + "_name", row.name}, {n + "_order", row.stepper->get_valueText()},
                                 {n + "_minus", row.stepper->get_minusButton()},
                                 {n + "_plus", row.stepper->get_plusButton()}, {n + "_delete", row.trash}});
    }
  }
  for (const auto& [name, part] : parts) {
    if (!part || !shownOnStage(*part)) continue;
    const auto b = part->getBounds(part->get_stage().get());
    std::cout << "content part: name:" << name << " box:" << stagePoint({b.x, b.y}) << ","
              << stagePoint({b.width, b.height});
    if (const auto* field = dynamic_cast<const com::corvix::components::InputText*>(part.get())) {
      std::string text = field->get_text();
      std::replace(text.begin(), text.end(), ' ', '_');
      std::cout << " text:" << text;
    }
    std::cout << std::endl;
  }
}

// "alert: ok:x,y,w,h" for each connection alert on the overlay: its OK button's box on the stage.
void printAlerts() {
  const auto& overlay = RunState::overlay;
  if (!overlay) return;
  for (int i = 0; i < overlay->get_numChildren(); ++i) {
    const auto alert = std::dynamic_pointer_cast<ui::ConnectionAlert>(overlay->getChildAt(i));
    if (!alert || !alert->okButton || !alert->get_visible()) continue;
    const auto box = alert->okButton->getBounds(alert->get_stage().get());
    std::cout << "alert: ok:" << stagePoint({box.x, box.y}) << "," << stagePoint({box.width, box.height}) << std::endl;
  }
}

// The grid's entity-class window: "entity window: title:Edit_Game_Object visible:true physics:false moves:false
// gravity:false collider:rectangle columns:0" (columns: where the sliding columns stand), then one line per button or check box of it on the stage (the confirmation
// of its Delete All too), "entity window button: label:OK box:x,y,w,h enabled:true selected:false".
void printEntityWindowButtons(const platform::display::DisplayObjectContainer& root) {
  for (int i = 0; i < root.get_numChildren(); ++i) {
    const auto child = root.getChildAt(i);
    if (!child || !child->get_visible()) continue;
    std::string label;
    bool enabled = true, selected = false;
    if (const auto button = std::dynamic_pointer_cast<com::corvix::components::PushButton>(child)) {
      label = button->get_label();
      enabled = button->get_enabled();
      selected = button->get_selected();
    } else if (const auto check = std::dynamic_pointer_cast<com::corvix::components::CheckBox>(child)) {
      label = check->get_label();
      enabled = check->get_enabled();
      selected = check->get_selected();
    } else {
      if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
        printEntityWindowButtons(*inner);
      continue;
    }
    const auto* stage = shownOnStage(*child);
    if (!stage) continue;
    std::replace(label.begin(), label.end(), ' ', '_');
    const auto box = child->getBounds(stage);
    std::cout << "entity window button: label:" << (label.empty() ? "-" : label)
              << " box:" << stagePoint({box.x, box.y}) << "," << stagePoint({box.width, box.height})
              << " enabled:" << (enabled ? "true" : "false") << " selected:" << (selected ? "true" : "false")
              << std::endl;
  }
}

void printEntityWindow(const Grid& grid) {
  const auto window = std::dynamic_pointer_cast<ui::EntityWindow>(grid.currentWindow);
  if (!window || !window->get_parent()) return;
  const auto& form = window->form();
  const auto& cls = window->get_entityClass();
  std::string title = window->get_heading();
  std::replace(title.begin(), title.end(), ' ', '_');
  std::cout << "entity window: title:" << title << " visible:" << (window->get_visible() ? "true" : "false")
            << " physics:" << (form.showingPhysics ? "true" : "false")
            << " columns:" << platform::system::num::numberToString(form.columns ? form.columns->get_x() : 0)
            << " moves:" << (cls->get_moves() ? "true" : "false")
            << " gravity:" << (form.gravity && form.gravity->get_visible() ? "shown" : "hidden")
            << " collider:" << cls->collider.value_or("none") << std::endl;
  printEntityWindowButtons(*window);
  if (const auto& confirm = window->get_confirmPop(); confirm && confirm->get_parent()) printEntityWindowButtons(*confirm);
}

// "achievement window: box:x,y,w,h" and its parts ("achievement part: name:icon box:x,y,w,h", then name, info,
// ok, cancel); the sprite editor open over it prints its own (printSpriteEditor).
void printAchievementWindow() {
  const auto& overlay = RunState::overlay;
  if (!overlay) return;
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(object.get_stage().get());
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  for (int i = 0; i < overlay->get_numChildren(); ++i) {
    const auto child = overlay->getChildAt(i);
    if (const auto window = std::dynamic_pointer_cast<ui::AchievementEditWindow>(child); window && shownOnStage(*window)) {
      std::cout << "achievement window: box:" << box(*window) << std::endl;
      const std::pair<const char*, std::shared_ptr<platform::display::DisplayObject>> parts[] = {
          {"icon", window->iconBtn}, {"name", window->newName}, {"info", window->newInfo}, {"ok", window->ok}};
      for (const auto& [name, part] : parts)
        if (part && shownOnStage(*part)) std::cout << "achievement part: name:" << name << " box:" << box(*part) << std::endl;
    }
  }
}

// The sound picker open on the overlay (the last one put there), if any.
std::shared_ptr<ui::SoundSelect> openSoundPicker() {
  if (!RunState::overlay) return nullptr;
  for (int i = RunState::overlay->get_numChildren() - 1; i >= 0; --i)
    if (auto picker = std::dynamic_pointer_cast<ui::SoundSelect>(RunState::overlay->getChildAt(i))) return picker;
  return nullptr;
}

// "sound picker: shown:true folder:effects page:0/1 selected:None", then per picture button of the level
// shown "sound picker button: name:N label:L box:x,y,w,h enabled:true" (spaces as "_"; a delete button's label
// is "-"), then BACK, paging and OK as "sound picker control: label:BACK ...", and the delete question's buttons.
void printSoundPicker() {
  const auto picker = openSoundPicker();
  if (!picker) return;
  const auto blanks = [](std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text.empty() ? std::string("-") : text;
  };
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(object.get_stage().get());
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  std::cout << "sound picker: shown:" << (picker->get_visible() ? "true" : "false")
            << " folder:" << (picker->crumbs.empty() ? "-" : blanks(picker->crumbs.back()))
            << " page:" << picker->get_page() << "/" << picker->totalPages
            << " selected:" << (picker->selectIndicator ? blanks(picker->selectIndicator->get_text()) : "-")
            << std::endl;
  if (!picker->get_visible() || !picker->pages) return;
  std::function<void(const platform::display::DisplayObjectContainer&)> walk =
      [&](const platform::display::DisplayObjectContainer& root) {
        for (int i = 0; i < root.get_numChildren(); ++i) {
          const auto child = root.getChildAt(i);
          if (!child || !child->get_visible() || !shownOnStage(*child)) continue;
          if (const auto button = std::dynamic_pointer_cast<ui::IconButton>(child)) {
            std::cout << "sound picker button: name:" << blanks(button->get_name())
                      << " label:" << blanks(button->get_label()) << " box:" << box(*button)
                      << " enabled:" << (button->get_enabled() ? "true" : "false") << std::endl;
          } else if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child)) {
            walk(*inner);
          }
        }
      };
  walk(*picker->pages);
  for (const auto& control : {picker->up, picker->prev, picker->next, picker->OK})
    if (control)
      std::cout << "sound picker control: label:" << blanks(control->get_label()) << " box:" << box(*control)
                << " enabled:" << (control->get_enabled() ? "true" : "false") << std::endl;
  if (picker->confirmPop && picker->confirmPop->get_parent()) printPopUp(*picker->confirmPop);
}


// F8 (119) shows the graph's corner, F10 (121) drops the --drop files, F12 (123) prints the state.
// The open sprite editor: "sprite editor: canvas:x,y,w,h browser:true tool:pencil zoom:17 picture:x,y,w,h
// history:1" (the drawing area's and the picture's boxes on the stage), the buttons of the window (with its tool
// column) and of its right column as the pop-up's ("pop-up button: label:OK box:…"), then while its sprite
// browser shows:
// "sprite browser: box:x,y,w,h menu:false thumbs:12 spinner:false", a line per category title, entry button and
// thumbnail inside the panel's box ("sprite browser category: title:My_Sprites box:…", "sprite browser entry:
// label:Crate box:…", "sprite browser thumb: index:0 box:…").
// "sprite palette: chosen:Meadow items:3 cells:8", then "sprite palette cell: index:0 color:87ceeb box:x,y,w,h".
void printSpritePalette(const ui::imageeditor::v2::RightPanel& column) {
  if (!column.palettePicker || !column.palettePanel) return;
  const auto chosen = column.palettePicker->get_selectedItem();
  std::vector<std::shared_ptr<ui::imageeditor::Swatch>> cells;
  if (const auto& rows = column.palettePanel->rows)
    for (int i = 0; i < rows->get_numChildren(); ++i)
      if (const auto row = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(rows->getChildAt(i)))
        for (int j = 0; j < row->get_numChildren(); ++j)
          if (auto cell = std::dynamic_pointer_cast<ui::imageeditor::Swatch>(row->getChildAt(j))) cells.push_back(cell);
  const auto items = column.palettePicker->get_items();
  std::cout << "sprite palette: chosen:" << (chosen.isText() ? chosen.asText() : "none")
            << " items:" << (items ? items->size() : column.palettePicker->get_pendingItems().size())
            << " cells:" << cells.size() << std::endl;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto b = cells[i]->getBounds(cells[i]->get_stage().get());
    char color[8];
    std::snprintf(color, sizeof color, "%06x", static_cast<unsigned>(cells[i]->get_color()) & 0xFFFFFFu);
    std::cout << "sprite palette cell: index:" << i << " color:" << color << " box:" << stagePoint({b.x, b.y}) << ","
              << stagePoint({b.width, b.height}) << std::endl;
  }
}

void printSpriteEditor() {
  const auto editor = EditorSession::current()->openSpriteEdit();
  if (!editor || !shownOnStage(*editor)) return;
  const auto* stage = shownOnStage(*editor);
  const auto boxOf = [stage](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(stage);
    return platform::geom::Rectangle(b.x, b.y, b.width, b.height);
  };
  const auto text = [](const platform::geom::Rectangle& b) {
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  const auto blanks = [](std::string label) {
    std::replace(label.begin(), label.end(), ' ', '_');
    return label;
  };
  if (!editor->canvas) return;
  const auto& browser = editor->spriteBrowser;
  std::cout << "sprite editor: canvas:" << text(boxOf(*editor->canvas)) << " browser:" << (browser ? "true" : "false");
  if (editor->spriteTools) std::cout << " tool:" << editor->spriteTools->tool;
  if (editor->editableBitmap)
    std::cout << " zoom:" << platform::system::num::numberToString(editor->editableBitmap->get_zoom())
              << " picture:" << text(boxOf(*editor->editableBitmap));
  if (editor->history) std::cout << " history:" << editor->history->history.size();
  std::cout << std::endl;
  // The animation strip: "sprite strip: open:true animation:spin frame:0 frames:2 playing:false box:…", its
  // shown controls by name and its frame tiles, so that a check can click them.
  if (const auto& strip = editor->animationPanel; strip && shownOnStage(*strip)) {
    const auto& current = editor->image ? editor->image->currentAnimation : nullptr;
    std::cout << "sprite strip: open:" << (strip->open ? "true" : "false")
              << " animation:" << (current ? blanks(current->get_name()) : std::string("none"))
              << " frame:" << (current ? current->get_currentFrame() : -1)
              << " frames:" << (current && current->data ? current->data->frameOffsets.size() : 0)
              << " playing:" << (current && current->running ? "true" : "false") << " box:" << text(boxOf(*strip))
              << std::endl;
    const std::pair<const char*, std::shared_ptr<platform::display::DisplayObject>> parts[] = {
        {"toggle", strip->toggleBtn}, {"picker", strip->animPicker},  {"delay", strip->animDelay},
        {"trash", strip->animDelBtn}, {"onion", strip->onionsBtn},    {"play", strip->playBtn},
        {"delframe", strip->frameDelBtn}, {"addframe", strip->frameAddBtn}, {"budget", strip->frameStats}};
    for (const auto& [name, part] : parts)
      if (part && part->get_visible() && shownOnStage(*part))
        std::cout << "sprite strip part: name:" << name << " box:" << text(boxOf(*part)) << std::endl;
    for (const auto& tile : strip->frameButtons)
      if (tile && shownOnStage(*tile))
        std::cout << "sprite strip tile: index:" << tile->index << " box:" << text(boxOf(*tile))
                  << " active:" << (tile->get_active() ? "true" : "false") << std::endl;
  }
  printPopUp(*editor);
  if (editor->rightPanel && shownOnStage(*editor->rightPanel)) printPopUp(*editor->rightPanel);
  if (editor->rightPanel && shownOnStage(*editor->rightPanel)) printSpritePalette(*editor->rightPanel);
  if (!browser || !shownOnStage(*browser)) return;
  const auto panel = boxOf(*browser);
  // The panel clips its columns: only what lies inside its box is on the screen.
  const auto inside = [&](const platform::geom::Rectangle& b) {
    return b.x >= panel.x - 1 && b.y >= panel.y - 1 && b.x + b.width <= panel.x + panel.width + 1 &&
           b.y + b.height <= panel.y + panel.height + 1;
  };
  std::cout << "sprite browser: box:" << text(panel) << " menu:" << (browser->showingMenu ? "true" : "false")
            << " thumbs:" << browser->buttonsOnScreen.size()
            << " spinner:" << (browser->spinner && browser->spinner->get_parent() ? "true" : "false") << std::endl;
  for (const auto& section : browser->menu->get_windows()) {
    if (!section->get_titleBar() || !shownOnStage(*section->get_titleBar())) continue;
    const auto bar = boxOf(*section->get_titleBar());
    if (inside(bar))
      std::cout << "sprite browser category: title:" << blanks(section->get_title().value_or("")) << " box:" << text(bar)
                << std::endl;
    std::vector<std::shared_ptr<ui::CustomButton>> buttons;
    std::function<void(const platform::display::DisplayObjectContainer&)> collect =
        [&](const platform::display::DisplayObjectContainer& root) {
          for (int i = 0; i < root.get_numChildren(); ++i) {
            const auto child = root.getChildAt(i);
            if (const auto button = std::dynamic_pointer_cast<ui::CustomButton>(child))
              buttons.push_back(button);
            else if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
              collect(*inner);
          }
        };
    collect(*section);
    for (const auto& button : buttons) {
      if (!shownOnStage(*button) || !inside(boxOf(*button))) continue;
      std::cout << "sprite browser entry: label:" << blanks(button->get_label()) << " box:" << text(boxOf(*button))
                << std::endl;
    }
  }
  for (std::size_t i = 0; i < browser->buttonsOnScreen.size(); ++i) {
    const auto& thumb = browser->buttonsOnScreen[i];
    if (!thumb.attached || !shownOnStage(*thumb.sprite) || !inside(boxOf(*thumb.sprite))) continue;
    std::cout << "sprite browser thumb: index:" << i << " box:" << text(boxOf(*thumb.sprite)) << std::endl;
  }
}

// The open sprite editor's tool column by name, for a check to click a tool or type a colour: "sprite tool:
// name:rotate box:x,y,w,h enabled:true selected:false" for each of its seventeen buttons on the screen, then
// "sprite tool color: text:639BFF box:x,y,w,h" for the colour chooser's field.
void printSpriteTools() {
  const auto editor = EditorSession::current()->openSpriteEdit();
  const auto tools = editor ? editor->spriteTools : nullptr;
  if (!tools || !shownOnStage(*tools)) return;
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(shownOnStage(object));
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  const std::pair<const char*, std::shared_ptr<ui::IconButton>> buttons[] = {
      {"pencil", tools->pencilBtn}, {"eraser", tools->eraserBtn},  {"bucket", tools->paintcanBtn},
      {"line", tools->lineBtn},     {"rect", tools->rectBtn},      {"ellipse", tools->ellipseBtn},
      {"hand", tools->handBtn},     {"shift", tools->shiftBtn},    {"select", tools->selectBtn},
      {"rotate", tools->rotateBtn}, {"flip_h", tools->flipHButton}, {"flip_v", tools->flipVButton},
      {"zoom", tools->zoomBtn},     {"resize", tools->resizeBtn},  {"text", tools->textBtn},
      {"trash", tools->trashBtn},   {"dropper", tools->pickerBtn}};
  for (const auto& [name, button] : buttons)
    if (button && button->get_visible() && shownOnStage(*button))
      std::cout << "sprite tool: name:" << name << " box:" << box(*button)
                << " enabled:" << (button->get_enabled() ? "true" : "false")
                << " selected:" << (button->get_selected() ? "true" : "false") << std::endl;
  if (const auto& chooser = tools->colorChooser; chooser && chooser->get_input() && shownOnStage(*chooser->get_input()))
    std::cout << "sprite tool color: text:" << chooser->get_input()->get_text() << " box:" << box(*chooser->get_input())
              << std::endl;
}

// The open sprite editor's import screen: "import screen: mode:animation sprite:64x64 image:x,y,w,h
// handle:x,y,w,h" (the picture's and the resize handle's boxes on the stage), then its buttons as the pop-up's.
void printImportScreen() {
  const auto editor = EditorSession::current()->openSpriteEdit();
  const auto screen = editor ? editor->importScreen : nullptr;
  if (!screen || !shownOnStage(*screen) || !screen->imported) return;
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(shownOnStage(object));
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  std::cout << "import screen: mode:" << (screen->animationMode ? "animation" : "normal")
            << " sprite:" << screen->spriteSizePx.get_w() << "x" << screen->spriteSizePx.get_h()
            << " image:" << box(*screen->imported) << " handle:" << box(*screen->rsHandle) << std::endl;
  printPopUp(*screen);
}

// What the animation road clicks and reads beyond the strip's own line, while the sprite editor is open:
// "sprite strip controls: onion:true delay:6" (the onion skin button's state, the delay shown), the open
// animation picker's rows ("sprite strip item: label:spin box:x,y,w,h"), the "New Animation" pop-up ("sprite new
// animation: box:…", then its field and buttons as the pop-up's), the right column's icon buttons by name
// ("sprite column part: name:undo box:… enabled:true"), and the text tool's panel ("sprite text panel: text:HI
// box:… field:x,y,w,h", then its buttons as the pop-up's).
void printSpriteRoadParts() {
  const auto editor = EditorSession::current()->openSpriteEdit();
  if (!editor || !shownOnStage(*editor)) return;
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto b = object.getBounds(shownOnStage(object));
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  const auto blanks = [](std::string text) {
    if (text.empty()) return std::string("-");
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), '\n', '_');
    return text;
  };
  if (const auto& strip = editor->animationPanel; strip && shownOnStage(*strip)) {
    std::cout << "sprite strip controls: onion:" << (strip->onionsBtn && strip->onionsBtn->get_selected() ? "true" : "false")
              << " delay:" << (strip->animDelay ? platform::system::num::numberToString(strip->animDelay->get_value()) : "-")
              << std::endl;
    if (const auto& picker = strip->animPicker; picker && picker->get_isOpen() && picker->get_list())
      if (const auto& rows = picker->get_list()->get_itemHolder())
        for (int i = 0; i < rows->get_numChildren(); ++i) {
          const auto row = std::dynamic_pointer_cast<com::corvix::components::ListItem>(rows->getChildAt(i));
          if (!row || !row->get_visible() || !shownOnStage(*row)) continue;
          const auto label = row->get_data().field("label");
          std::cout << "sprite strip item: label:" << blanks(label.isText() ? label.asText() : "") << " box:" << box(*row)
                    << std::endl;
        }
    if (const auto& pop = strip->newAnimationWindow; pop && shownOnStage(*pop)) {
      std::cout << "sprite new animation: box:" << box(*pop) << std::endl;
      printPopUp(*pop);
    }
  }
  if (const auto& column = editor->rightPanel; column && shownOnStage(*column)) {
    const std::pair<const char*, std::shared_ptr<ui::IconButton>> parts[] = {
        {"undo", column->undoBtn}, {"redo", column->redoBtn}, {"cut", column->cutBtn},
        {"copy", column->copyBtn}, {"paste", column->pasteBtn}};
    for (const auto& [name, part] : parts)
      if (part && part->get_visible() && shownOnStage(*part))
        std::cout << "sprite column part: name:" << name << " box:" << box(*part)
                  << " enabled:" << (part->get_enabled() ? "true" : "false") << std::endl;
  }
  const auto& panel = editor->spriteTools ? editor->spriteTools->textPanel : nullptr;
  if (panel && shownOnStage(*panel) && panel->labelValue) {
    std::cout << "sprite text panel: text:" << blanks(panel->labelValue->get_text()) << " box:" << box(*panel)
              << " field:" << box(*panel->labelValue) << std::endl;
    printPopUp(*panel);
  }
}

// The test page the run hosts the program on, for F12 to tell what the program asked of it.
pagetest::TestPageBridge* launcherPage = nullptr;
std::size_t launcherPageCallsShown = 0;

// The open block settings: "settings panel: help:Number block:<id> name:Number box:x,y,w,h", then a line per row
// of a table panel, top to bottom ("settings row: kind:stepper field:stepper caption:- value:3.5 enabled:true
// visible:true box:x,y,w,h"; a radio button is a row of its own, its label the caption; blanks become
// underscores, an empty text "-"), the header's and the pop-up's buttons ("settings button: label:Help box:…"),
// and the notes area ("settings notes: visible:false"). Last, the page functions called since the last F12
// ("page call: showSnippet Number").
void printSettingsPanel() {
  const auto blanks = [](std::string text) {
    if (text.empty()) return std::string("-");
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), '\n', '_');
    return text;
  };
  const auto box = [](const platform::display::DisplayObject& object) {
    const auto* stage = shownOnStage(object);
    if (!stage) return std::string("-");
    const auto b = object.getBounds(stage);
    return stagePoint({b.x, b.y}) + "," + stagePoint({b.width, b.height});
  };
  const auto& props = ui::Workbench::state().nodeProps;
  if (props && props->isOpen() && props->layout) {
    const auto& panel = *props->layout;
    std::cout << "settings panel: help:" << blanks(panel.helpLink.value_or("")) << " block:"
              << (props->node ? props->node->get_id() : std::string("-"))
              << " name:" << blanks(props->node ? props->node->name : std::string()) << " box:" << box(*props)
              << std::endl;
    if (const auto* form = dynamic_cast<const ui::forms::FormPanel*>(&panel))
      for (const auto& row : form->rowStates())
        std::cout << "settings row: kind:" << row.kind << " field:" << row.field << " caption:" << blanks(row.caption)
                  << " value:" << blanks(row.value) << " enabled:" << (row.enabled ? "true" : "false")
                  << " visible:" << (row.visible ? "true" : "false")
                  << " box:" << (row.widget ? box(*row.widget) : std::string("-")) << std::endl;
    const std::pair<const platform::display::DisplayObject*, std::string> buttons[] = {
        {panel.helpButton.get(), "Help"}, {panel.noteButton.get(), "Note"}, {props->okBtn.get(), "OK"},
        {props->deleteBtn.get(), "Delete"}};
    for (const auto& [button, label] : buttons)
      if (button) std::cout << "settings button: label:" << label << " box:" << box(*button) << std::endl;
    if (panel.notes)
      std::cout << "settings notes: visible:" << (shownOnStage(*panel.notes) ? "true" : "false") << std::endl;
  }
  if (!launcherPage) return;
  for (; launcherPageCallsShown < launcherPage->calls.size(); ++launcherPageCallsShown) {
    const auto& call = launcherPage->calls[launcherPageCallsShown];
    std::cout << "page call: " << call.name;
    for (const auto& arg : call.args) std::cout << " " << blanks(arg.toText());
    std::cout << std::endl;
  }
}

// The files --drop named, posted by F10 as the window system posts a drop: begin, a file each, complete. The event
// loop hands them to the stage on its next frame and frees the paths.
std::vector<std::string> launcherDrop;

void postDrop() {
  if (launcherDrop.empty()) {
    std::cout << "drop: no files (start with --drop FILE ...)" << std::endl;
    return;
  }
  const auto post = [](Uint32 type, const char* file) {
    SDL_Event event{};
    event.type = type;
    event.drop.file = file ? SDL_strdup(file) : nullptr;
    if (SDL_PushEvent(&event) < 0 && event.drop.file) SDL_free(event.drop.file);
  };
  post(SDL_DROPBEGIN, nullptr);
  for (const auto& file : launcherDrop) post(SDL_DROPFILE, file.c_str());
  post(SDL_DROPCOMPLETE, nullptr);
  std::cout << "drop: " << launcherDrop.size() << " files posted" << std::endl;
}

void listenForTestKeys(platform::display::Stage& stage) {
  stage.addEventListener(platform::events::KeyboardEvent::KEY_DOWN, platform::events::Listener([](platform::events::Event& e) {
    const auto code = static_cast<std::int32_t>(static_cast<platform::events::KeyboardEvent&>(e).get_keyCode());
    if (code == 119) showGraphCorner();
    if (code == 121) postDrop();
    if (!Grid::instance()) return;
    if (code == 123) {
      printGridState(*Grid::instance());
      printEntityWindow(*Grid::instance());
      // Under the behaviour window the toolbar is covered; its lines would come between the window's.
      if (!ui::BehaviorWindow::instance()) {
        printToolbar();
        if (const auto bar = EditorSession::current()->toolbar; bar && bar->currentPop) printPopUp(*bar->currentPop);
        printContentParts();
      }
      printAchievementWindow();
      printSpriteEditor();
      printSpriteTools();
      printImportScreen();
      printSpriteRoadParts();
      printSoundPicker();
      printSettingsPanel();
      printAlerts();
    }
  }));
}

int usage() {
  std::cerr << "usage: editor-launcher [--seconds N] [--run DIR] [--home] [--fail-once CONTROLLER/ACTION ...] "
               "[--drop FILE ...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 7200;
  const std::string gameDir = platform::assets::Assets::executableDir();
  std::string runDir = gameDir + "/editor-run";
  std::vector<std::string> failing;
  bool home = false;  // no game id: the editor's home screen
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = platform::system::num::parseFloat(argv[++i]);
      if (!(seconds > 0)) return usage();
    } else if (arg == "--run" && i + 1 < argc) {
      runDir = argv[++i];
    } else if (arg == "--home") {
      home = true;
    } else if (arg == "--fail-once" && i + 1 < argc) {
      failing.emplace_back(argv[++i]);
    } else if (arg == "--drop" && i + 1 < argc) {
      // Relative to where the launcher was started, as a desktop drop names them.
      for (; i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0; ++i)
        launcherDrop.push_back(std::filesystem::absolute(argv[i + 1]).string());
    } else {
      return usage();
    }
  }
  try {
    editorrun::EditorRun run(gameDir, runDir, home);
    for (const auto& action : failing) run.server().failNext(action);
    launcherPage = &run.page();
    std::cout << "editor run folder: " << run.runDir() << "\ngame server: " << run.server().servicesURL()
              << "\nstops by itself after " << seconds << " s" << std::endl;
    // As src/main.cpp starts the program, on the run folder's packaged library.
    Editor::install();
    platform::app::Application app;
    platform::assets::Assets::init(run.runDir());
    Main::launch(app.stage());
    listenForTestKeys(*app.stage());
    platform::app::setTimeout(
        [&app] {
          TRACE("editor launcher: time is up");
          app.exit(0);
        },
        seconds * 1000);
    const int code = app.run();
    launcherPage = nullptr;
    // As src/main.cpp ends it.
    Editor::closeAll();
    std::cout << "requests: " << run.server().requests().size() << ", unanswered: " << run.server().notFound()
              << "\nrequests log: " << run.server().requestsLog() << "\nsaves log: " << run.server().savesLog()
              << std::endl;
    return code;
  } catch (const std::exception& e) {
    platform::app::Application::reportFatalError(e.what(), false);
  } catch (...) {
    platform::app::Application::reportFatalError("unknown error", false);
  }
  return 1;
}
