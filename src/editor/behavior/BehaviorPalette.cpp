#include "editor/behavior/BehaviorPalette.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

#include "base/RunState.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Tutorial.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/Port.hpp"
#include "logic/hud/Alert.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "util/Metrics.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace ui {

namespace {
constexpr const char* kPaletteIconPath = "/assets/icons/behaviors/16px/";
constexpr const char* kPaletteBundlesTitle = "Behavior Bundles";
constexpr std::int32_t kPaletteButtonW = 120;
constexpr std::int32_t kPaletteRowH = BehaviorWindow::BTN_H + 2;  // a button and the box's spacing
constexpr std::size_t kPaletteBundleLabelMax = 12;
constexpr std::size_t kPaletteBundleTraceChars = 4096;
constexpr std::int32_t kPaletteBlockWidth = 120;

// Labels that place a block without a palette button of their own.
struct BehaviorPaletteExtraLabel {
  const char* label;
  const char* blockClass;
};
constexpr BehaviorPaletteExtraLabel behaviorPaletteExtraLabels[] = {
    {"New Bundle", "logic.NodeGroup"},        {"New Input", "logic.NodeGroupInput"},
    {"New Output", "logic.NodeGroupOutput"},  {"Function", "logic.logic.Function"},
    {"Shake", "logic.triggers.Shake"},
};

// The built-in bundles are told by their ids: counting listed entries would take saved bundles for
// built-ins wherever the layer filter leaves the built-ins out.
bool paletteBuiltInBundle(const std::string& id) { return id == "-1" || id == "-2" || id == "-3"; }

bool paletteBundleListed(const core::EntityClass& cls, const logic::NodeGroupLibraryEntry& entry) {
  if (cls.uiGlobalLayer && !entry.uiLayer) return false;
  if (cls.bgGlobalLayer && !entry.bgLayer) return false;
  if (!cls.uiGlobalLayer && !cls.bgGlobalLayer && (entry.uiLayer || entry.bgLayer)) return false;
  return true;
}

// A bundle id as a button tag; an id that is no whole number leaves the tag at its default.
std::optional<std::int32_t> paletteBundleTag(const std::string& id) {
  if (id.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(id.c_str(), &end, 10);
  if (errno != 0 || end == id.c_str() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}


// The outer bundle block of a library text: a bundle at the top level.
bool paletteOuterBundle(const platform::Dynamic& record) {
  if (record.field("behaviorType").asText() != "logic.NodeGroup") return false;
  const platform::Dynamic group = record.field("group");
  if (group.isNumber()) return group.toNumber() == 0;
  if (const std::string* text = group.textPtr()) return *text == "0";
  return false;
}

}  // namespace

// --- the palette's entries ---

const std::vector<PaletteSection>& BehaviorPalette::paletteSections() {
  static const std::vector<PaletteSection> sections = {
      {"Triggers",
       {
           {"Once", "lightning", "Activates once", "logic.triggers.Once"},
           {"Always", "battery", "Activates every frame", "logic.triggers.Always"},
           {"Timer", "clock", "Activates after a delay", "logic.triggers.Timer"},
           {"MouseClick", "mouse", "Activates when a mouse button is clicked", "logic.triggers.MouseClick"},
           {"MouseMove", "cursor", "Activates when the mouse moves", "logic.triggers.MouseMove"},
           {"Keyboard", "key", "Activates when a keyboard key is pressed", "logic.triggers.Keyboard"},
           {"Controller", "controller", "Activates when a game controller updates", "logic.triggers.Controller"},
           {"Collision", "collide", "Activates when this object collides with another", "logic.triggers.Collision"},
           {"Mailbox", "mailbox", "Activates when this object gets a message", "logic.components.Mailbox"},
           {"In View", "monitor_lightning", "Activates upon entering or leaving the screen", "logic.triggers.InView"},
       },
       {7, 9},
       {7, 9}},
      {"Logic & Math",
       {
           {"Number", "number", "Contains a number value", "logic.logic.Value"},
           {"Expression", "calculator", "Arithmetic expression to evaluate", "logic.logic.Expression"},
           {"Global", "world", "A value accessible to all objects in the game", "logic.logic.Global"},
           {"Object Value", "tag_green", "A named value unique to this object", "logic.properties.CustomProperty"},
           {"Ease", "draw_wave", "Generates eased values from start to end", "logic.logic.Ease2"},
           {"Random", "dice", "Generates a random number", "logic.logic.Random"},
           {"Repeater", "arrow_repeat", "Activates multiple times", "logic.logic.Repeater"},
           {"Filter", "filter", "Make a selection based on input", "logic.logic.Filter"},
           {"Switch", "switch", "An on/off switch", "logic.logic.Switch"},
           {"Toggle Switch", "toggle", "Toggle between two outputs", "logic.logic.FlipFlop"},
           {"Router", "routing_turn_arround_right", "Select between the outputs", "logic.logic.Router"},
           {"Logic Gate", "bios", "Boolean logic", "logic.logic.Gate"},
       },
       {},
       {}},
      {"Components",
       {
           {"Sound", "speaker", "Play a sound effect or music", "logic.components.SoundEffect"},
           {"Emit", "emitter", "Emit a new moving object", "logic.components.Emitter"},
           {"Spawn", "magic_wand_2", "Create an object and add it to the level", "logic.components.Spawn2"},
           {"Attacher", "attachment", "Attach an object to this one", "logic.components.Attachment"},
           {"Proximity", "proximity", "Check for objects close to this one", "logic.components.Prox2"},
           {"Push Motor", "gears", "Add a force to this object over time", "logic.components.Motor"},
           {"Spin Motor", "tire", "Add a rotation force to this object", "logic.components.SpinMotor"},
           {"Impulse", "spring", "Add a force to this object once", "logic.components.Impulse"},
           {"PointAt", "hand_point", "Rotate this object towards a point", "logic.components.PointAt"},
           {"Destroyer", "cross", "Destroy this object", "logic.components.Destroyer"},
           {"Camera", "video", "Scroll game to follow this object", "logic.components.View"},
           {"Message", "email_go", "Send a message to an object", "logic.components.Message"},
           {"RayCast", "arrow_out", "Send an invisible ray to check for objects", "logic.components.RayCast"},
           {"Calendar", "calendar", "Get the current date", "logic.components.Calendar"},
           {"Clock", "clock", "Get the current time", "logic.components.Clock"},
       },
       {1, 3, 4, 5, 6, 9, 11},
       {0, 1, 3, 4, 5, 6, 9, 11}},
      {"Properties",
       {
           {"Position", "transform_move", "Move this object to a new position", "logic.properties.Position"},
           {"Rotation", "rotation", "Set the rotation of this object", "logic.properties.Rotation"},
           {"Alpha", "alpha", "Set this object's transparency", "logic.properties.Alpha"},
           {"Size", "transform_scale", "Grow or shrink this object", "logic.properties.Scale"},
           {"Enabled", "enabled", "Turn this object's physics on or off", "logic.properties.Enabled"},
           {"Animation", "film", "Play an animation", "logic.properties.Animation"},
           {"Velocity", "speedometer", "Speed and direction", "logic.properties.Physics"},
           {"Spin", "cd", "Set object's spin speed", "logic.properties.Spin"},
           {"Material", "soil_layers", "Set object's physics material", "logic.properties.Material"},
           {"Flip", "flip", "Flip sprite back and forth", "logic.properties.Flip"},
           {"Extractor", "external", "Extract a property from an object", "logic.properties.Extractor"},
           {"Display Order", "layer_stack_arrange", "Change the object's rendering order",
            "logic.properties.DisplayOrder"},
           {"Shader", "things_digital", "Rendering effects", "logic.properties.Shader"},
           {"Blending", "spectrum_absorption", "Blend with the background", "logic.properties.Blending"},
           {"Colors", "color_swatch", "Modify this object's colors", "logic.properties.Colors"},
       },
       {4, 6, 7},
       {4, 6, 7}},
      {"Text & Lists",
       {
           {"Text", "label", "A text value", "logic.data.TextBlock"},
           {"Text Case", "label", "uppercase or lowercase a text value", "logic.data.TextCase"},
           {"Text Length", "label", "how long is a text value", "logic.data.TextLength"},
           {"To Number", "label", "convert text into a number", "logic.data.ToNumber"},
           {"Text Compare", "label", "check if two text values match", "logic.data.TextCompare"},
           {"Text Sanitize", "label", "remove non-displayable characters", "logic.data.TextSanitize"},
           {"Text List", "category", "a list of text values", "logic.data.TextList"},
           {"Number List", "category", "a list of number values", "logic.data.NumberList"},
           {"List Modify", "category", "update values in a list", "logic.data.ListModify"},
           {"List Order", "category", "sort or randomize a list", "logic.data.ListOrder"},
           {"List Each", "category", "process each element in a list", "logic.data.ListEach"},
           {"List Count", "category", "count the elements in a list", "logic.data.ListCount"},
       },
       {},
       {}},
      {"GUI",
       {
           {"Alert", "title_window", "A simple popup message", "logic.hud.Alert"},
           {"Bar", "progressbar", "A simple progress bar ", "logic.hud.Bar"},
           {"Label", "font", "Display text in the game", "logic.hud.Label"},
           {"Cursor", "cursor", "hide or show the mouse pointer", "logic.hud.Cursor"},
       },
       {},
       {}},
      {"Game Flow",
       {
           {"Pause Game", "pause", "Pause the entire game", "logic.gameflow.Pause"},
           {"Load Level", "next_level", "Change or reload game level", "logic.gameflow.NextLevel"},
           {"Restart Game", "control_start_blue", "Restart game from beginning", "logic.gameflow.RestartGame"},
           {"Open URL", "link", "Open a web page", "logic.gameflow.Link"},
           {"Save", "disk", "Store or read value on the player's device", "logic.logic.Storage"},
           {"Leaderboard", "crown_gold", "Score leaderboard", "logic.gameflow.Leaderboard"},
           {"Achievement", "award", "Grant achievements", "logic.gameflow.Achievement"},
           {"Frame Rate", "hourglass", "Speed up or slow down the game's physics", "logic.gameflow.FrameRate"},
           {"User Info", "user_pilot", "Name of logged in player", "logic.gameflow.UserInfo"},
           {"Clipboard", "clipboard_invoice", "Copy data to player's clipboard", "logic.data.ClipboardCopy"},
           {"Full Screen", "lcd_tv_image", "Toggle full screen", "logic.components.FullScreen"},
           {"Cloud", "upload_for_cloud", "Upload or download data from the cloud", "logic.logic.CloudStorage"},
       },
       {},
       {}},
      {"Mobile Device",
       {
           {"Ad", "wtf", "Display an AdMob ad", "logic.components.Ad"},
           {"iOS GameCenter", "game_center", "iOS GameCenter", "logic.components.GameCenter"},
           {"Device Check", "nokia_s60", "Check what device game is running on", "logic.logic.DeviceCheck"},
           {"Exit Game", "cancel", "Exit game (PC & Mac apps only)", "logic.components.ExitGame"},
       },
       {},
       {}},
      {"Multiplayer",
       {
           {"Shared", "update", "A value shared between all players", "logic.multiplayer.SharedValue"},
           {"Player Count", "users_3", "Number of connected players", "logic.multiplayer.PlayerCount"},
           {"Player Check", "sitemap_image", "Whether a 'player' object is local or remote",
            "logic.multiplayer.PlayerCheck"},
       },
       {},
       {}},
  };
  return sections;
}

std::string BehaviorPalette::blockClassFor(const std::string& label) {
  for (const auto& section : paletteSections())
    for (const auto& entry : section.entries)
      if (label == entry.label) return entry.blockClass;
  for (const auto& extra : behaviorPaletteExtraLabels)
    if (label == extra.label) return extra.blockClass;
  return {};
}

std::string BehaviorPalette::helpNameFor(const std::string& label) {
  std::string name;
  for (const char c : label)
    if (c != ' ') name += c;
  if (name == "ExitGame") return "Exit";
  if (name == "ToggleSwitch") return "Toggle";
  if (name == "PlayerCheck" || name == "PlayerCount" || name == "Shared") return {};
  return name;
}

// --- the palette in the window's left column ---

void BehaviorPalette::build(const std::shared_ptr<com::corvix::components::VBox>& leftColumn) {
  leftPane = com::corvix::components::Accordion::create(leftColumn);
  leftPane->categoryH = 24;
}

void BehaviorPalette::fill(const std::shared_ptr<core::EntityClass>& cls) {
  // The sections, then the bundles.
  int index = 0;
  for (const auto& section : paletteSections()) {
    const std::string title = section.title;
    // A background class has no interface, flow, device or network blocks.
    if (cls && cls->bgGlobalLayer &&
        (title == "GUI" || title == "Game Flow" || title == "Mobile Device" || title == "Multiplayer"))
      continue;
    auto box = addWindowToPane(title, index, static_cast<int>(section.entries.size()));
    for (std::size_t p = 0; p < section.entries.size(); ++p) {
      const auto hidden = [p](const std::vector<int>& list) {
        return std::find(list.begin(), list.end(), static_cast<int>(p)) != list.end();
      };
      if (cls && cls->uiGlobalLayer && hidden(section.hideOnUiLayer)) continue;
      if (cls && cls->bgGlobalLayer && hidden(section.hideOnBgLayer)) continue;
      const auto& entry = section.entries[p];
      addButton(box, entry.label, entry.icon, nullptr, entry.tip, false);
    }
    ++index;
  }
  groupBox = addWindowToPane(kPaletteBundlesTitle, index, 4);

  // The tutorial waits for the bundles to be opened.
  if (auto bundles = leftPane->getWindowAt(index))
    bundles->addEventListener(com::corvix::components::WindowComponent::SELECT,
                              platform::events::Listener([](platform::events::Event&) {
                                Tutorial::get_instance()->addControls();
                              }));

  // Triggers open, the bundle buttons filled.
  if (auto first = leftPane->getWindowAt(0)) first->set_minimized(false);
  resetNodeGroupButtons();
}

void BehaviorPalette::fit(double height) {
  leftPane->setSize(BehaviorWindow::LEFT_PANE_W, height);
  // Each section scrolls within an open section's body, below its title bar.
  for (const auto& pane : scrollPanes) {
    pane->set_height(std::max(0, leftPane->getWindowHeight() - 20));
    pane->update();
  }
}

std::weak_ptr<BehaviorWindow> BehaviorPalette::windowHandle() const {
  return std::static_pointer_cast<BehaviorWindow>(window.shared_from_this());
}

// --- the palette's entries ---

std::shared_ptr<com::corvix::components::VBox> BehaviorPalette::addWindowToPane(const std::string& title, int index,
                                                                              int count) {
  if (!leftPane) {
    TRACE("ERROR: no palette to add the section '" + title + "' to");
    return nullptr;
  }
  leftPane->addWindowAt(title, index);
  auto section = leftPane->getWindowAt(index);
  if (!section) return nullptr;
  section->set_title(title);
  auto pane = com::corvix::components::ScrollPane::create(section, 0, 0);
  // Hidden entries keep their room.
  pane->contentHeight = kPaletteRowH * std::max(0, count);
  scrollPanes.push_back(pane);
  if (title == kPaletteBundlesTitle) groupScroller = pane;
  pane->set_width(BehaviorWindow::LEFT_PANE_W);
  auto box = com::corvix::components::VBox::create(pane->content, 4, 0);
  box->set_spacing(2);
  return box;
}

std::shared_ptr<IconButton> BehaviorPalette::addButton(const std::shared_ptr<com::corvix::components::VBox>& box,
                                                      const std::string& label, const std::string& icon,
                                                      std::function<void()> handler, const std::string& tip,
                                                      bool noHelp) {
  if (!box) return nullptr;
  IconButton::Handler click;
  if (handler) {
    click = [handler = std::move(handler)](platform::events::Event&) { handler(); };
  } else {
    click = [weak = windowHandle(), label](platform::events::Event&) {
      if (auto shown = weak.lock()) shown->palette.addNode(label);
    };
  }
  auto button = IconButton::create(box, kPaletteIconPath + icon + ".png", 0, 0, label, std::move(click), true, 20, 16);
  button->setSize(kPaletteButtonW, BehaviorWindow::BTN_H);
  if (!tip.empty())
    ToolTip::addTip(button, tip, TipPos::Right, false,
                    noHelp ? std::nullopt : std::optional<std::string>(helpNameFor(label)));
  return button;
}

// --- placing ---

void BehaviorPalette::addNode(const std::string& label) {
  const auto cls = window.entityClass.lock();
  if (!cls) return;
  const std::string path = blockClassFor(label);
  if (path.empty()) {
    TRACE("ERROR: no block answers to the label '" + label + "', nothing added");
    return;
  }
  const logic::NodePtr node = logic::Node::create(path, cls, platform::Dynamic());
  if (!node) {
    TRACE("ERROR: unable to make a " + path + " block, nothing added");
    return;
  }

  if (path == "logic.triggers.Timer" || path == "logic.logic.Expression" || path == "logic.logic.Global" ||
      path == "logic.properties.Extractor" || path == "logic.hud.Label")
    node->properties().set(*node, "version", platform::Dynamic(2));
  if (path == "logic.hud.Label") logic::Node::setPortTypes(1, {node->outputAt(0)});
  if (auto alert = std::dynamic_pointer_cast<logic::hud::Alert>(node); alert && alert->comp)
    alert->comp->set_visible(true);
  if (auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node)) bundle->initGroup();

  if (node->isTrigger) {
    cls->triggers.push_back(node);
    cls->sortTriggers();
  }
  node->behaviorType = path;
  cls->addNode(node);

  node->addToGraph(false);
  if (const auto level = node->get_graph()) {
    const auto view = Workbench::of(level)->viewFor(node);
    view->makeRenderable();
    view->centerAndFocus();
    view->pointer.snap();
  }

  cls->behaviors()->addUpdate(platform::Dynamic::record({
      {"command", static_cast<std::int32_t>(model::BehaviorStateCommand::addNodes)},
      {"nodes", platform::Dynamic::list({node->data()})},
      {"props", platform::Dynamic()},
      {"prev", platform::Dynamic()},
      {"links", platform::Dynamic()},
  }));
}

void BehaviorPalette::addGroup(const std::string& id) {
  const auto text = logic::NodeGroupLibrary::jsonData(id);
  if (!text) {
    TRACE("ERROR: no JSON found in library for id:" + id);
    return;
  }
  const auto cls = window.entityClass.lock();
  if (!cls) return;
  if (id == "-1") Tutorial::get_instance()->clickToRun();

  const std::string wrapped = "{ \"data\": " + *text + "}";
  TRACE("Add Bundle (" + id + "):" + platform::system::traceClip(wrapped, kPaletteBundleTraceChars));
  std::string error;
  const auto document = platform::dynamic::Json::parse(wrapped, &error);
  if (!document) {
    TRACE("ERROR: bundle " + id + " is no JSON (" + error + "), nothing added");
    return;
  }
  const platform::Dynamic nodes = document->field("data").field("behavior").field("nodes");
  if (!nodes.isList()) {
    TRACE("ERROR: bundle " + id + " has no list of blocks, nothing added");
    return;
  }

  // The block width is known before any block has been built.
  const std::int32_t blockWidth = logic::Node::FULL_WIDTH > 0 ? logic::Node::FULL_WIDTH : kPaletteBlockWidth;
  const auto focus = window.session->inFocus();
  const double wbX = focus ? focus->get_x() : 0;
  const double wbY = focus ? focus->get_y() : 0;
  for (std::size_t i = 0; i < nodes.length(); ++i) {
    const platform::Dynamic record = nodes.at(i);
    if (!record.isObject() || !paletteOuterBundle(record)) continue;
    record.setField("x", std::trunc((Workbench::state().widthDisplay - blockWidth) / 2.0) - wbX);
    record.setField("y", std::trunc((Workbench::state().heightDisplay - 40) / 2.0) - wbY);
  }

  std::optional<std::string> failure;
  try {
    failure = cls->addBehaviorsFromJSON(*document, true);
  } catch (const std::exception& e) {
    failure = std::string(e.what());
  }
  if (failure) TRACE("ERROR: bundle " + id + " was not placed whole: " + *failure);
  if (const auto shown = window.session->inFocus()) shown->onDisplay();
  window.groupDisplay();
}

// --- bundle buttons ---

void BehaviorPalette::resetNodeGroupButtons() {
  if (!groupBox) return;
  const auto cls = window.entityClass.lock();
  while (groupBox->get_numChildren() > 0) groupBox->removeChildAt(0);
  std::int32_t rows = 1;

  addButton(groupBox, "New Bundle", "add", nullptr, "Add a bundle container for behaviors", false);
  const auto focus = window.session->inFocus();
  const auto level = focus ? focus->get_graph() : nullptr;
  if (level && !level->groupId.empty()) {
    addButton(groupBox, "New Input", "arrow_down", nullptr, "Add an input to this bundle", false);
    addButton(groupBox, "New Output", "arrow_up", nullptr, "Add an output to this bundle", false);
    rows += 2;
  }

  const std::weak_ptr<BehaviorWindow> weakSelf = windowHandle();
  // The table is ordered by plain text comparison: "-1" … "-3" first, "1000" before "999".
  for (const auto& [bundleId, entry] : logic::NodeGroupLibrary::groupData()) {
    const std::string id = bundleId;  // a copy the handlers can hold
    if (cls && !paletteBundleListed(*cls, entry)) continue;
    const bool custom = !paletteBuiltInBundle(id);
    auto button = addButton(
        groupBox, entry.name, "chart_organisation",
        [weakSelf, id] {
          if (auto shown = weakSelf.lock()) shown->palette.addGroup(id);
        },
        custom ? "Custom bundle, click and hold to remove from list" : "Built-in bundle", true);
    if (!button) continue;
    if (const auto tag = paletteBundleTag(id)) button->set_tag(*tag);
    if (platform::system::Utf8::length(entry.name) > kPaletteBundleLabelMax)
      button->set_label(platform::system::Utf8::sub(entry.name, 0, kPaletteBundleLabelMax) + "...");
    ++rows;
    if (!custom) continue;
    groupButtonsById[id] = button;
    using platform::events::MouseEvent;
    button->addEventListener(MouseEvent::MOUSE_DOWN, platform::events::Listener([weakSelf, id](platform::events::Event&) {
                               if (auto shown = weakSelf.lock()) shown->palette.onGroupDown(id);
                             }));
    const platform::events::Listener release([weakSelf](platform::events::Event&) {
      if (auto shown = weakSelf.lock()) shown->palette.onGroupUp();
    });
    button->addEventListener(MouseEvent::MOUSE_UP, release);
    button->addEventListener(MouseEvent::MOUSE_OUT, release);
  }

  if (groupScroller) {
    groupScroller->contentHeight = rows * kPaletteRowH;
    groupScroller->update();
  }
}

void BehaviorPalette::onGroupDown(const std::string& id) {
  cleanGroupDeleteTimer();
  const std::weak_ptr<BehaviorWindow> weakSelf = windowHandle();
  groupDeleteTimer = platform::app::setTimeout(
      [weakSelf] {
        if (auto shown = weakSelf.lock()) shown->palette.showGroupDeleteMenu();
      },
      BehaviorWindow::GROUP_DELETE_DELAY);
  groupToDelete = id;
}

void BehaviorPalette::onGroupUp() { cleanGroupDeleteTimer(); }

void BehaviorPalette::cleanGroupDeleteTimer() {
  if (groupDeleteTimer == 0) return;
  platform::app::clearTimeout(groupDeleteTimer);
  groupDeleteTimer = 0;
}

void BehaviorPalette::showGroupDeleteMenu() {
  groupDeleteTimer = 0;  // it has fired
  if (groupDeleteMenu) {
    if (auto parent = groupDeleteMenu->get_parent()) parent->removeChild(groupDeleteMenu);
  }
  const auto weakWindow = windowHandle();
  groupDeleteMenu = com::corvix::components::WheelMenu::create(
      weakWindow.lock(), 2, 80, 44, 10, platform::events::Listener([weakWindow](platform::events::Event& event) {
        if (auto shown = weakWindow.lock()) shown->palette.deleteGroupHandler(event);
      }));
  groupDeleteMenu->setItem(0, std::string("Cancel"));
  groupDeleteMenu->setItem(1, std::string("Delete"));
  if (RunState::overlay) RunState::overlay->addChild(groupDeleteMenu);
  groupDeleteMenu->show();
}

void BehaviorPalette::deleteGroupHandler(platform::events::Event& event) {
  auto menu = std::dynamic_pointer_cast<com::corvix::components::WheelMenu>(event.get_currentTarget());
  if (!menu) menu = groupDeleteMenu;
  if (!menu) return;
  const std::int32_t choice = menu->get_selectedIndex();
  if (choice == 0) {
    const auto it = groupButtonsById.find(groupToDelete);
    if (it != groupButtonsById.end() && it->second) it->second->set_selected(false);
    groupToDelete.clear();
  } else if (choice == 1) {
    const std::string id = groupToDelete;
    if (id.empty()) {
      TRACE("ERROR: no bundle held to delete");
      return;
    }
    TRACE("DELETE:" + id);
    logic::NodeGroupLibrary::remove(id);
    if (logic::NodeGroup::exists(id))
      if (auto bundle = logic::NodeGroup::byId(id)) bundle->isMenuItem = false;
    resetNodeGroupButtons();
    groupToDelete.clear();
  }
}

}  // namespace ui
