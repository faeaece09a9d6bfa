/*
 * Builds the game settings form inside a popup and carries its values to the running world, then
 * to the server. create() makes the window first and fills it through populate(): straight away
 * for a solo game, or from the version-check or reload handler for a team game. The controls'
 * handlers write new values through at once, and those that change the saved game also set dirty.
 * confirm() reads that flag to choose between just closing and sending one request, whose reply
 * ends in saveSucceeded() or failHandler(). The closing flag keeps a second confirm() out while
 * that request is pending.
 */
#include "editor/content/SettingsWindow.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "app/Builder.hpp"
#include "base/events/ReloadDataEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Perms.hpp"
#include "editor/edits/GameEdits.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/IRenderSurface.hpp"
#include "server/RESTClientEvent.hpp"
#include "sim/NapeSim.hpp"
#include "util/Metrics.hpp"
#include "util/Profiler.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

namespace cc = com::corvix::components;
using cc::Style;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace num = platform::system::num;

// The label is both the text shown and the key that privacyOf() searches by, so labels must stay
// distinct. The ordinal is what privacyLabelFromOrd() searches by.
const std::array<SettingsWindow::Privacy, 4> SettingsWindow::privacySettings{{
    {"Public", 0, "Listed on Zembrix website"},
    {"Unlisted", 1, "Not listed on Zembrix website"},
    {"Private", 2, "Only visible to developer"},
    {"Unlisted & Locked", 3, "Not listed & editor is disabled"},
}};

// These strings serve both as the picker's items and as the value handed to User::selectSkin().
const std::array<const char*, 3> SettingsWindow::themes{{"zembrix", "dracula", "nordic"}};

namespace {

constexpr double kColumnW = 300;
constexpr double kColumnH = 234;
constexpr double kLabelW = 95;
constexpr double kColumnGap = 64;
// The header spells the offset out as a number. This ties it to the sizes here, -(300 + 64) =
// -364, so a new column width or gap won't build until ADVANCED_X follows.
static_assert(SettingsWindow::ADVANCED_X == -(kColumnW + kColumnGap));

using Container = std::shared_ptr<platform::display::DisplayObjectContainer>;

// A row of a column: its caption 95 x 32 at y 8, then the control the caller adds.
std::shared_ptr<cc::HBox> labelledRow(const Container& column, const std::string& caption) {
  auto row = cc::HBox::create(column);
  auto label = cc::Label::create(row, 0, 8, caption);
  label->setSize(kLabelW, 32);
  return row;
}

// The pointer leads into the static table, so it stays valid for the whole run. It is null when no
// choice has that label.
const SettingsWindow::Privacy* privacyOf(const std::string& label) {
  for (const auto& p : SettingsWindow::privacySettings)
    if (label == p.label) return &p;
  return nullptr;
}

// Cells of the view: a half goes up.
double cells(std::int32_t pixels) { return std::floor(pixels / double(Grid::get_size()) + 0.5); }

std::shared_ptr<game::World> gameWorld() { return game::World::get_instance(); }

}  // namespace

std::shared_ptr<SettingsWindow> SettingsWindow::create(const Container& parent, double xpos, double ypos,
                                                       std::shared_ptr<EditorSession> session) {
  // The form can't be built in the constructor, because populate() calls shared_from_this(), which
  // needs the window to be owned by a shared_ptr already.
  auto window = cc::makeWidget<SettingsWindow>(parent, xpos, ypos, std::move(session));
  const auto w = gameWorld();
  if (w->get_teamEnabled()) {
    TRACE("Team game, check game version");
    // Before the check: a packaged answer comes back inside it.
    window->worldWait_ = w->subscribe(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                                      Listener::method(window.get(), &SettingsWindow::onLoadVersionCheckComplete));
    w->checkVersion();
  } else {
    TRACE("Solo Game: No need to check version");
    window->populate();
  }
  window->set_height(WINDOW_HEIGHT);
  return window;
}

// Only the frame and the session are set here. The controls stay null until populate(), which is
// what populated() tests.
SettingsWindow::SettingsWindow(std::shared_ptr<EditorSession> session_)
    : PopUp(WINDOW_WIDTH, WINDOW_HEIGHT, "Game Settings"), session(std::move(session_)) {}

void SettingsWindow::onLoadVersionCheckComplete(Event& event) {
  // The one subscription member serves both waits, so the version check is let go before the
  // reload may take its place.
  worldWait_.cancel();
  // Only a VersionCheckEvent with needsUpdate set leads to a reload; any other event goes on to
  // build the form from the world as it stands.
  const auto* check = dynamic_cast<events::VersionCheckEvent*>(&event);
  if (check && check->needsUpdate) {
    TRACE("ERROR: World data was updated since last loaded, needs refresh!");
    const auto w = gameWorld();
    // Subscribed before the reload starts, so that a completion raised during reloadProperties()
    // is still heard.
    worldWait_ = w->subscribe(events::ReloadDataEvent::GAME_RELOAD_COMPLETE,
                              Listener::method(this, &SettingsWindow::onWorldDataReload));
    w->reloadProperties();
    return;
  }
  TRACE("Game data is up-to-date");
  populate();
}

void SettingsWindow::onWorldDataReload(Event&) {
  TRACE("fresh world data loaded, carry on...");
  worldWait_.cancel();
  populate();
}

void SettingsWindow::populate() {
  // gameName is set below, so a second call finds the form built and adds no second set of
  // controls.
  if (populated()) return;
  const auto w = gameWorld();
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto outer = cc::VBox::create(self, 32, 16);
  outer->set_spacing(16);
  BitmapLabel::create(outer, 0, 0, "GAME SETTINGS")->set_color(static_cast<std::uint32_t>(Style::BUTTON_HL));

  // The panel is exactly one column in size, while the row inside it holds two. Sliding that row
  // is what brings the other column into view, and the 64 gap keeps the neighbour's edge out of
  // sight.
  auto clip = cc::Panel::create(outer, 0, 0, int(kColumnW), int(kColumnH), nullptr, false);
  clip->set_shadow(false);
  columns = cc::HBox::create(clip);
  columns->set_spacing(kColumnGap);
  auto basic = cc::VBox::create(columns);
  auto advanced = cc::VBox::create(columns);
  for (const auto& column : {basic, advanced}) {
    column->set_spacing(16);
    column->setSize(kColumnW, kColumnH);
  }

  auto row = labelledRow(basic, "Name");
  gameName = cc::InputText::create(row, 0, 0, w->get_name(), Listener::method(this, &SettingsWindow::updateName));
  gameName->setSize(168, 32);

  row = labelledRow(basic, "Gravity");
  gravityY = cc::NumericStepper::create(row, 0, 0);
  gravityY->setSize(100, 32);
  gravityY->set_value(w->gravityY);
  gravityY->set_maximum(MAX_GRAVITY);
  gravityY->set_minimum(-MAX_GRAVITY);
  // The listener is added after the value and bounds are set, so filling in the form can't reach
  // updateGravity() and mark the game as changed.
  gravityY->addEventListener(Event::CHANGE, Listener::method(this, &SettingsWindow::updateGravity));

  // Makes a size slider counted in grid cells, from 4 up to the given maximum. The initial value
  // is only a placeholder, replaced below by the world's current view size.
  const auto slider = [&](const char* caption, double maximum, double initial, double pixels) {
    auto s = cc::HUISlider::create(basic, 0, 0, caption);
    s->setSize(kColumnW, 32);
    s->set_minimum(4);
    s->set_maximum(maximum);
    s->set_value(initial);
    s->set_tick(1);
    s->set_labelPrecision(0);
    s->get_captionLabel()->setSize(kLabelW, 32);
    s->get_captionLabel()->set_y(8);
    s->get_valueLabel()->set_y(8);
    // The view size is kept in pixels, so it is turned into the nearest whole cell. With a grid
    // size of 16, for example, 264 pixels are 16.5 cells and show as 17, while 263 show as 16.
    s->set_value(cells(std::int32_t(pixels)));
    // This must come last: updateSize() reads both sliders, and gameHeight is still null while the
    // width slider is being made.
    s->addEventListener(Event::CHANGE, Listener::method(this, &SettingsWindow::updateSize));
    return s;
  };
  gameWidth = slider("Width", MAX_GRID_WIDE, 10, w->get_viewWidth());
  gameHeight = slider("Height", MAX_GRID_TALL, 12, w->get_viewHeight());

  showProfiler = cc::CheckBox::create(basic, 0, 0, "Display performance metrics",
                                      Listener::method(this, &SettingsWindow::updateProfiler));
  showProfiler->get_labelWidget()->setSize(200, 18);
  showProfiler->set_selected(util::Profiler::enabled);

  buildAdvanced(advanced);
  // Sized again now that the rows are in, because ADVANCED_X counts on each column being kColumnW
  // wide.
  for (const auto& column : {basic, advanced}) column->setSize(kColumnW, kColumnH);

  auto buttons = cc::HBox::create(outer);
  // Cancel goes straight to close(), past confirm() and its save request.
  cancelBtn = CustomButton::create(buttons, 0, 0, "Cancel", Listener([this](Event&) { close(); }), 86, 32,
                                   Style::medSlices);
  okBtn = CustomButton::create(buttons, 0, 0, "OK", Listener::method(this, &SettingsWindow::confirm), 86, 32);
  toggleBtn = CustomButton::create(buttons, 0, 0, "Advanced >", Listener::method(this, &SettingsWindow::toggleSettings),
                                   86, 32, Style::darkSlices);
  toggleBtn->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  util::Metrics::trackEvent("ui", "settingsWin");
}

void SettingsWindow::buildAdvanced(const std::shared_ptr<cc::VBox>& column) {
  const auto w = gameWorld();
  auto row = labelledRow(column, "Physics Drag");
  drag = cc::NumericStepper::create(row, 0, 0);
  drag->setSize(100, 32);
  // Drag is a static setting of the simulator, not a property of the world, so it is read from
  // there here and again in confirm().
  drag->set_value(sim::NapeSim::get_drag());
  drag->addEventListener(Event::CHANGE, Listener::method(this, &SettingsWindow::updateDrag));

  row = labelledRow(column, "Max Players");
  maxPlayers = cc::NumericStepper::create(row, 0, 0);
  maxPlayers->setSize(100, 32);
  maxPlayers->set_value(w->get_maxPlayers());
  maxPlayers->set_minimum(1);
  maxPlayers->set_maximum(1000);
  maxPlayers->addEventListener(Event::CHANGE, Listener::method(this, &SettingsWindow::updateMaxPlayers));

  buildTeamRow(column, labelledRow(column, "Team Editing"));

  // Builds a captioned combo box of texts, with the current choice selected before the listener is
  // added so that the selection made here doesn't run the handler. The names may be any range of C
  // strings, which lets the theme array and the label vector share it.
  const auto picker = [&](const char* caption, const char* defaultLabel, auto&& names, const std::string& selected,
                          void (SettingsWindow::*handler)()) {
    auto items = Dynamic::list();
    for (const auto& name : names) items.push(Dynamic(std::string(name)));
    auto box = cc::ComboBox::create(labelledRow(column, caption), 0, 0, defaultLabel, items.asList(), 160, 32);
    box->set_numVisibleItems(6);
    box->set_selectedItem(Dynamic(selected));
    box->addEventListener(Event::SELECT, Listener::method(this, handler));
    return box;
  };
  skinPicker = picker("Editor Theme", "zembrix", themes, model::User::skin, &SettingsWindow::handleSkinSelect);
  std::vector<const char*> labels;
  for (const auto& p : privacySettings) labels.push_back(p.label);
  // An ordinal outside the table selects "Invalid", which is not among the items;
  // updatePrivacyTip() then finds no entry and adds no tip.
  privacyPicker = picker("Privacy", "Public", labels, privacyLabelFromOrd(w->privacySetting),
                         &SettingsWindow::handlePrivacySelect);
  // Called after the assignment above, since it reads the selection through privacyPicker.
  updatePrivacyTip();
}

// Fills the team row in one of three ways. The game's author gets a picker, another user who may
// save gets a notice that access is enabled, and everyone else gets a disabled box.
void SettingsWindow::buildTeamRow(const std::shared_ptr<cc::VBox>& column, const std::shared_ptr<cc::HBox>& row) {
  const auto w = gameWorld();
  if (model::User::id == w->authorId) {
    auto items = Dynamic::list();
    const Dynamic& teams = model::User::teams;
    // A teams value that is no list counts as no teams.
    const std::size_t n = teams.isList() ? teams.length() : 0;
    if (n > 0) {
      // Id 0 stands for no team and is offered only when there is a team to choose instead. An
      // author with two teams sees three items; one with none gets an empty, disabled picker.
      items.push(Dynamic::record({{"label", "No Team Access"}, {"id", 0}}));
      for (std::size_t i = 0; i < n; ++i) {
        const Dynamic team = teams.at(i);
        items.push(Dynamic::record({{"label", team.field("name").toText()}, {"id", team.field("id").toInt()}}));
      }
    }
    devTeamPicker = cc::ComboBox::create(row, 0, 0, "No Team Access", items.asList(), 160, 32);
    devTeamPicker->set_numVisibleItems(6);
    devTeamPicker->set_enabled(n > 0);
    devTeamPicker->addEventListener(Event::SELECT, Listener::method(this, &SettingsWindow::handleTeamSelect));
    // Looks for the game's current team by id. Without a match nothing is selected and the picker
    // keeps its default label.
    for (std::size_t i = 0; i < items.length(); ++i) {
      const Dynamic item = items.at(i);
      if (item.field("id").toInt() != w->get_devTeamId()) continue;
      devTeamPicker->set_selectedItem(item);
      devTeamPicker->setLabelButtonLabel(item.field("label").toText());
      break;
    }
  } else if (core::Perms::get_canSave()) {
    BitmapLabel::create(column, 0, 0, "Team Access Enabled")->set_color(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  } else {
    teamDisabledBox = cc::ComboBox::create(row, 0, 0, "Team Editing Disabled", nullptr, 160, 25);
    teamDisabledBox->set_enabled(false);
  }
}

// The target comes from the flag before it flips and the caption from the flag after. From the
// basic column the row slides to -364 in 0.3 seconds and the button then reads "< Basic". Before
// populate() there are no columns, and the call does nothing.
void SettingsWindow::toggleSettings() {
  if (!columns) return;
  const double target = showingAdvanced ? 0 : ADVANCED_X;
  platform::tween::Tween::to(columns, 0.3, {{"x", target}}).ease(platform::tween::Quad::easeOut);
  showingAdvanced = !showingAdvanced;
  toggleBtn->set_label(showingAdvanced ? "< Basic" : "Advanced >");
}

void SettingsWindow::handleTeamSelect() {
  const Dynamic item = devTeamPicker ? devTeamPicker->get_selectedItem() : Dynamic();
  if (item.isNull()) return;
  const std::int32_t id = item.field("id").toInt();
  TRACE("New team selected:" + std::to_string(id));
  const auto w = gameWorld();
  // Choosing the current team again leaves dirty alone, so it causes no save.
  if (w->get_devTeamId() == id) return;
  dirty = true;
  w->set_devTeamId(id);
}

void SettingsWindow::handleSkinSelect() {
  const Dynamic item = skinPicker ? skinPicker->get_selectedItem() : Dynamic();
  if (!item.isText()) return;
  TRACE("New skin selected:" + item.asText());
  // The theme belongs to the user, not the game, so dirty is not set and confirm() sends nothing
  // for it.
  model::User::selectSkin(item.asText());
}

void SettingsWindow::updatePrivacyTip() {
  const Dynamic item = privacyPicker ? privacyPicker->get_selectedItem() : Dynamic();
  // Does nothing without a picker, a text selection or a matching table entry, so an earlier tip
  // would stay as it was.
  if (const auto* p = item.isText() ? privacyOf(item.asText()) : nullptr) ToolTip::addTip(privacyPicker, p->tip);
}

std::string SettingsWindow::privacyLabelFromOrd(std::int32_t ordinal) {
  for (const auto& p : privacySettings)
    if (p.ordinal == ordinal) return p.label;
  TRACE("ERROR: invalid privacy setting found for:" + std::to_string(ordinal));
  return "Invalid";
}

void SettingsWindow::handlePrivacySelect() {
  const Dynamic item = privacyPicker ? privacyPicker->get_selectedItem() : Dynamic();
  if (!item.isText()) return;
  // Turns the selected label back into its ordinal, so "Private" stores 2. An unknown label
  // returns before the world or dirty is touched.
  const auto* p = privacyOf(item.asText());
  if (!p) {
    TRACE("ERROR: no privacy setting is called:" + item.asText());
    return;
  }
  gameWorld()->privacySetting = p->ordinal;
  dirty = true;
  updatePrivacyTip();
  TRACE("New privacyOpt selected:" + item.asText() + " -> " + std::to_string(p->ordinal));
}

void SettingsWindow::updateGravity() {
  const double value = gravityY->get_value();
  const auto w = gameWorld();
  // Gravity set here is vertical only, so any horizontal part is cleared.
  w->gravityX = 0;
  w->gravityY = num::toInt(value);
  dirty = true;
  const auto level = w->get_level();
  // The live space is updated only when a level is loaded and its simulator is a NapeSim with a
  // space. Otherwise the world's property alone changes. The space gets the stepper's value scaled
  // by GRAVITY_FACTOR, the world the unscaled integer.
  if (const auto nape = level ? std::dynamic_pointer_cast<sim::NapeSim>(level->simulator) : nullptr)
    if (nape->space) nape->space->set_gravity({0, value * sim::NapeSim::GRAVITY_FACTOR});
}

void SettingsWindow::updateDrag() {
  sim::NapeSim::set_drag(num::toInt(drag->get_value()));
  dirty = true;
}

void SettingsWindow::updateMaxPlayers() {
  gameWorld()->set_maxPlayers(num::toInt(maxPlayers->get_value()));
  dirty = true;
}

// Serves both sliders and writes both dimensions whichever one moved. Cells become pixels again:
// 10 cells at a grid size of 16 make 160.
void SettingsWindow::updateSize() {
  const auto w = gameWorld();
  w->set_viewWidth(num::toInt(gameWidth->get_value() * Grid::get_size()));
  w->set_viewHeight(num::toInt(gameHeight->get_value() * Grid::get_size()));
  if (Builder::instance) Builder::instance->resizeHandler();
  dirty = true;
  // The level's render surface is not resized on each slider step; confirm() does that once,
  // guided by this flag.
  sizeDirty = true;
}

void SettingsWindow::updateName() {
  gameWorld()->set_name(gameName->get_text());
  dirty = true;
}

// A switch for the running editor only: dirty stays as it was, so this alone causes no save.
void SettingsWindow::updateProfiler() { util::Profiler::enabled = showProfiler->get_selected(); }

void SettingsWindow::onClose(Event&) { confirm(); }

void SettingsWindow::confirm() {
  TRACE("confirm settings");
  // Stays set while a save is pending, so another press of OK or the close control can't send a
  // second request. failHandler() clears it.
  if (closing) {
    TRACE("already closing settings, return");
    return;
  }
  if (!populated()) {
    // Still waiting for a team game's check: nothing shown, nothing to take.
    close();
    return;
  }
  closing = true;
  Tutorial::get_instance()->pleaseOpenLevels();
  const auto w = gameWorld();
  const std::string name = gameName->get_text();
  // The name field is read again here, so the world and the page title get the text as it stands
  // at OK.
  w->set_name(name);
  if (sizeDirty) {
    TRACE("size was adjusted, handle in render surface");
    if (const auto& level = w->get_level(); level && level->renderSurface) level->renderSurface->resize();
    sizeDirty = false;
  }
  if (platform::app::PageBridge::available()) platform::app::PageBridge::call("updateTitle", name);
  if (!dirty) {
    TRACE("Nothings to save, skip");
    close();
    return;
  }
  TRACE("Saving game settings...");
  // Without the right to save, the window still closes and the changes stay in the running world
  // without being sent.
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update game, skipping...");
    close();
    return;
  }
  // Cleared before the send, so that a failure reply can set it again even if it arrives during
  // the call.
  dirty = false;
  const auto self = std::static_pointer_cast<SettingsWindow>(shared_from_this());
  // Stored in the member before anything is sent, because the reply handlers reset it and must
  // find it already in place.
  saveRequest = edits::gameSettingsRequest(
      w->id, edits::whileAlive(self, [](SettingsWindow& window, server::RESTClientEvent&) { window.saveSucceeded(); }),
      edits::whileAlive(self, [](SettingsWindow& window, server::RESTClientEvent& e) { window.failHandler(e); }));
  edits::GameSettings settings;
  settings.gravityY = gravityY->get_value();
  settings.privacy = w->privacySetting;
  // Width and height go out in grid cells, as the sliders count them, not in the pixels the world
  // holds.
  settings.width = gameWidth->get_value();
  settings.height = gameHeight->get_value();
  // Team, privacy, drag and player limit are read back from where their handlers put them, so this
  // also works when the user has no team picker.
  settings.devTeamId = w->get_devTeamId();
  settings.drag = sim::NapeSim::get_drag();
  settings.name = name;
  settings.maxPlayers = w->get_maxPlayers();
  edits::saveGameSettings(*saveRequest, settings);
}

void SettingsWindow::saveSucceeded() {
  // The request is dropped before closing. closing stays true, so a late confirm() does nothing.
  saveRequest = nullptr;
  close();
}

// The alert has told the user; OK may send the changes again.
void SettingsWindow::failHandler(server::RESTClientEvent&) {
  saveRequest = nullptr;
  dirty = true;
  closing = false;
}

}  // namespace ui
