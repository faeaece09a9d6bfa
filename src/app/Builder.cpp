/*
 * Drives a run from start-up to shutdown: it loads the configuration and a game, switches between
 * play and build mode, shows the menus and fits the world to the window. Once on the stage,
 * control passes from onConfigLoaded through loadGame, onGameLoaded and the permission and team
 * callbacks to showNativeMenu(false), which makes the first mode switch. Lower packages reach the
 * controller through BuilderPort, which forwards their calls. The mode, live, playOnly and
 * scaleMode settings are shared by almost every step, so their order matters: a switch reads the
 * old mode first, and a resize scales the world before the background is drawn.
 */
#include "app/Builder.hpp"

#include <algorithm>
#include <map>

#include "app/EditorPort.hpp"
#include "base/Config.hpp"
#include "base/buildconfig/BuildConfig.hpp"
#include "base/events/ModeChangedEvent.hpp"
#include "core/Perms.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "game/WorldFit.hpp"
#include "input/ControllerHandler.hpp"
#include "input/KeyHandler.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "logic/logic/CloudStorage.hpp"
#include "model/User.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "render/IRenderSurface.hpp"
#include "server/MultiplayerController.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "util/Metrics.hpp"
#include "util/Profiler.hpp"
#include "widgets/Growl.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/UI.hpp"
#include "widgets/components/Style.hpp"

namespace num = platform::system::num;
using platform::Dynamic;
using platform::display::StageDisplayState;
using platform::display::StageQuality;
using platform::events::Event;
using platform::events::Listener;

// A strong reference, set in build(). The static mouse getters go through it, since they have no
// object of their own.
std::shared_ptr<Builder> Builder::instance;

namespace {
// Clearing the pointer gives up the strong reference that build() stored. Until then the
// controller stays alive even when the caller of create() has dropped its own.
const platform::system::ResetRegistration resetOfBuilder{"Builder", [] { Builder::instance = nullptr; }};
}  // namespace

namespace {

std::string numText(double v) { return num::numberToString(v); }

// Device pixels per window pixel.
double windowScale() {
  // Falls back to 1.0 when no application is running. The value goes into traces and takes no part
  // in the layout.
  auto* app = platform::app::Application::current();
  return app ? app->displayScale() : 1.0;
}

bool isHtml5() { return std::string(Builder::CLIENT_PLATFORM) == "html5"; }

// A run hosted by a page behaves as the web build: online, with the editor offered and the page's keys.
bool webRun() {
  // onConfigLoaded asks this once a game id is known: a false answer makes the run play-only and
  // has it use the packaged answers.
  const std::string platform = Builder::CLIENT_PLATFORM;
  return platform == "web" || isHtml5() || Builder::pageBridgeAvailable();
}

// The installed editor, else one that does nothing (a play-only run).
EditorPort& editor() { return EditorPort::get(); }

// The editor's grid, or none.
std::shared_ptr<platform::display::Sprite> editorGrid() { return editor().grid(); }

// The controller as the packages below it reach it; it holds the controller weakly, so a controller that has
// gone hears nothing.
class BuilderPort final : public IController {
 public:
  explicit BuilderPort(std::weak_ptr<Builder> builder) : builder_(std::move(builder)) {}

  void drawBackground() override {
    // The pointer from lock() owns the controller for the length of the call, so it cannot be
    // destroyed halfway through, even if the call drops the last other owner.
    if (auto b = builder_.lock()) b->drawBg();
  }
  void resizeCanvas() override {
    if (auto b = builder_.lock()) b->resizeCanvas();
  }
  void toggleFullscreen(std::optional<ScaleMode> mode, std::optional<bool> force) override {
    if (auto b = builder_.lock()) b->toggleFullscreen(mode, force);
  }
  void loadFailed(const std::string& file, const std::string& error) override {
    if (auto b = builder_.lock()) b->showLoadFailure(file, error);
  }
  // Only a world shown on that stage: keys sent to it must still reach the stage's own listeners.
  void focusWorld(platform::display::Stage& stage) override {
    // Stages are compared by address. A world that is on no stage gives a null pointer, which
    // never equals the address of a real stage, so the focus then stays where it is.
    if (auto b = builder_.lock(); b && b->world && b->world->findStage().get() == &stage) stage.set_focus(b->world);
  }
  void permsLoaded() override {
    if (auto b = builder_.lock()) b->permissionLoadCallback();
  }
  void teamsLoaded() override {
    if (auto b = builder_.lock()) b->teamsLoadedCallback();
  }

 private:
  std::weak_ptr<Builder> builder_;
};

}  // namespace

bool Builder::pageBridgeAvailable() { return platform::app::PageBridge::available(); }

// --- start-up ---

std::shared_ptr<Builder> Builder::create() {
  // Two steps, because build() calls shared_from_this() and hands out listeners bound to the
  // object. In the constructor no shared pointer owns it yet, and shared_from_this() would throw.
  auto builder = std::make_shared<Builder>();
  builder->build();
  return builder;
}

Builder::Builder() {
  editButton = std::make_shared<platform::display::Sprite>();
  homeButton = std::make_shared<platform::display::Sprite>();
  set_name("builder");
  TRACE("\n\n");
  TRACE("===================");
  TRACE("Zembrix app startup");
  TRACE("===================");
  TRACE(std::string("CLIENT_PLATFORM:") + CLIENT_PLATFORM);
}

Builder::~Builder() = default;

void Builder::build() {
  background = std::make_shared<platform::display::Shape>();
  background->set_name("mainBackground");
  user = std::make_shared<model::User>();
  // An empty skin name means that none was saved, and the default style is used. The style is set
  // before any background tile is taken from it in fillBackground().
  if (!model::User::skin.empty()) {
    TRACE("apply saved skin:" + model::User::skin);
    com::corvix::components::Style::setStyle(model::User::skin);
  } else {
    TRACE("apply default skin.");
    com::corvix::components::Style::setStyle("zembrix");
  }
  addChildAt(background, 0);
  // Hidden until showBackground(true). While it is hidden, drawBg() only notes the area and puts
  // off the tiles.
  background->set_visible(false);
  mode = 2;
  addEventListener(Event::ADDED_TO_STAGE, Listener::method(this, &Builder::onAddedToStage));
  // Must come before the port is installed on the next line: the port makes its weak pointer from
  // this one, and from an empty instance it would forward nothing.
  instance = std::static_pointer_cast<Builder>(shared_from_this());
  RunHooks::install(std::make_shared<BuilderPort>(instance));
  // Touch input arrives as mouse events on this platform: there is no separate touch mode to select.
}

void Builder::onAddedToStage(Event&) {
  auto stage = get_stage();
  TRACE("added to stage, winscale:" + numText(windowScale()));
  // What the editor prepares serves only a run that can open it; the colour picker builds its own
  // gradients when it is first shown.
  if (pageBridgeAvailable()) editor().onStage();
  if (stage) stage->set_frameRate(RENDER_FPS);
  auto* app = platform::app::Application::current();
  const double dpi = app ? app->screenDPI() : 72.0;
  // A density of 1 below 200 dpi and 2 from there on: the fallback of 72 gives 1, 199 gives 1 and
  // 200 gives 2. No values lie in between.
  screenDensity = dpi < 200 ? 1.0 : 2.0;
  // The whole controller is drawn at double size on a dense screen. resizeHandler() converts the
  // stage size by the same density, so WIDTH and HEIGHT are in the units of the children, not of
  // the stage.
  if (screenDensity > 1.0) {
    set_scaleX(2.0);
    set_scaleY(2.0);
  }
  TRACE("dpi:" + numText(dpi) + " screenDensity:" + numText(screenDensity) + " scale:" + numText(get_scaleX()));
  // Needs screenDensity, so it follows the lines that set it.
  resizeHandler();
  if (stage) stage->addEventListener(Event::RESIZE, Listener::method(this, &Builder::onResizeEvent));
  // Start-up must run once: without this, taking the controller off the stage and adding it again
  // would load the configuration a second time.
  removeEventListener(Event::ADDED_TO_STAGE, Listener::method(this, &Builder::onAddedToStage));
  // Comes last because the load is synchronous: onConfigLoaded, and the game load it may start,
  // run before this call returns, and they rely on the density and size set above.
  loadConfig();
}

void Builder::onResizeEvent(Event&) { resizeHandler(); }

void Builder::loadConfig() {
  TRACE("load config...");
  config = std::make_shared<util::Config>();
  // Added before load(), which sends COMPLETE from within the call; a listener added afterwards
  // would miss it and start-up would stop here.
  config->addEventListener(Event::COMPLETE, Listener::method(this, &Builder::onConfigLoaded));
  // Synchronous: onConfigLoaded has run when load returns, also when the file is missing.
  config->load();
}

void Builder::showLoadFailure(const std::string& file, const std::string& error) {
  // Without a stage there is nowhere to show the text, and the failure is neither displayed nor
  // traced. loadFailureText stays null, so a later failure can still be the first one shown.
  auto stage = get_stage();
  if (!stage) return;
  // Start-up reads the manifest, then the configuration, the game record and a level, each through the one
  // before: a later failure follows from the first one shown and is no cause of its own.
  if (loadFailureText) {
    TRACE("load failure after the one shown, not listed: " + file + ": " + error);
    return;
  }
  TRACE("show load failure: " + file + ": " + error);
  loadFailureText = std::make_shared<platform::text::TextField>();
  loadFailureText->set_name("loadFailure");
  loadFailureText->set_selectable(false);
  loadFailureText->set_multiline(true);
  loadFailureText->set_wordWrap(true);
  loadFailureText->set_background(true);
  loadFailureText->set_backgroundColor(0x000000);
  loadFailureText->set_textColor(0xFFFFFF);
  loadFailureText->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
  loadFailureText->set_text("The game cannot load.\n" + file + ": " + error);
  // The text must follow the window size, because its font size, margin and width all derive from
  // it.
  stage->addEventListener(Event::RESIZE, Listener::method(this, &Builder::layoutLoadFailure));
  // On top of the splash and of anything added since.
  stage->addChild(loadFailureText);
  // The first layout is done by hand, as no resize need follow. The handler ignores its event, so
  // an undispatched one will do.
  Event resized(Event::RESIZE);
  layoutLoadFailure(resized);
}

void Builder::layoutLoadFailure(Event&) {
  auto stage = get_stage();
  if (!stage || !loadFailureText) return;
  // The text sits on the stage itself, not in the scaled game: sized to the window, 30 px at 1280 × 720.
  const double size = std::clamp(stage->get_stageHeight() / 24.0, 14.0, 64.0);
  // The margin equals the text size: at 1280 × 720 both are 30, so the text starts at 30, 30 and
  // is 1220 wide. A height of 240 would give 10 and is raised to 14; 2160 would give 90 and is
  // lowered to 64.
  const double margin = size;
  loadFailureText->setTextFormat(platform::text::TextFormat(std::nullopt, size));
  loadFailureText->set_x(margin);
  loadFailureText->set_y(margin);
  // Keeps the width positive in a very narrow window: 40 wide with a margin of 30 would come to
  // -20 and becomes 1.
  loadFailureText->set_width(std::max(1.0, stage->get_stageWidth() - 2 * margin));
}

void Builder::onConfigLoaded(Event&) {
  util::Metrics::trackEvent("loading", "init");
  // Start-up goes on, but what cannot be read is said on screen: the game would otherwise stay black.
  if (const std::string problem = platform::assets::Assets::problem(); !problem.empty())
    showLoadFailure(platform::assets::Assets::MANIFEST, problem);
  if (!util::Config::problem.empty()) showLoadFailure(util::Config::CONFIG_ASSET, util::Config::problem);
  // A page-hosted run offers the editor (its permissions may still take it away) and asks the web API
  // rather than the packaged answers.
  playOnly = !pageBridgeAvailable();
  if (pageBridgeAvailable()) bundled = false;
  if (auto stage = get_stage()) stage->set_stageFocusRect(false);

  // The start-up parameters: a host page would fill them; here only the configuration file can.
  std::map<std::string, std::string> params;
  // Tells a missing parameter from an empty one: the first comes back as nullopt. Each caller
  // below picks its own default for it.
  const auto param = [&params](const std::string& name) -> std::optional<std::string> {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
  };
  if (auto m = util::Config::getKey(util::Config::MODE)) {
    params["mode"] = *m;
    TRACE("mode override in config file.");
  }
  // When the parameter is missing, the nullopt equals neither "play" nor "embed", so mode keeps
  // the value that build() gave it.
  const auto modeParam = param("mode");
  if (modeParam == "play" || modeParam == "embed") mode = BUILD_MODE;  // the first switch flips it to play
  if (modeParam == "embed") embedded = true;
  isChrome = param("chrome") == "true";
  // A text that names no scale mode falls back to None here, unlike the build constant below,
  // which then leaves the choice alone.
  if (auto sm = param("scale_mode")) scaleMode = scaleModeFromSetting(*sm).value_or(ScaleMode::None);
  TRACE("mode param:" + modeParam.value_or("null") + " mode setting:" + std::to_string(mode) +
        " chrome:" + std::string(num::boolToString(isChrome)));

  splashBg = buildconfig::BuildConfig::splashBg;
  splashBar = buildconfig::BuildConfig::splashBar;
  splashLogo = buildconfig::BuildConfig::splashLogo;
  splashLogoX = buildconfig::BuildConfig::splashLogoX;
  splashLogoY = buildconfig::BuildConfig::splashLogoY;

  user->authToken = param("auth_token");  // never traced
  model::User::last_client_version = num::parseIntOr0(param("last_client_version").value_or(""));
  const auto uid = param("uid");
  // A missing, empty or unreadable id becomes 0, the value that checkForEditorUpdate() treats as a
  // guest.
  model::User::id = (!uid || uid->empty()) ? 0 : num::parseIntOr0(*uid);
  model::User::username = param("uname").value_or("");
  model::User::assetRoot = buildconfig::BuildConfig::assetRoot;

  world = game::World::get_instance();
  cellSize = GRID_SIZE;  // directly: the half size waits for the game's own cell size
  editor().createGrid(world, GRID_SIZE);
  world->user = user;
  gameId = num::parseIntOr0(param("game").value_or(""));
  world->privacySetting = num::parseIntOr0(param("privacy").value_or(""));

  gameId = buildconfig::BuildConfig::gameId;
  TRACE("game id in build config:" + std::to_string(gameId));
  // The build constant wins over a page's "scale_mode"; an unknown text keeps what was chosen.
  if (auto sm = scaleModeFromSetting(buildconfig::BuildConfig::scaleMode)) scaleMode = *sm;
  TRACE("scale mode in build config:" + scaleModeName(scaleMode));
  // The configuration file has the last word over the build constant. A text that is not a number
  // gives 0, so the run then ends up at the menu instead of loading a game.
  if (auto id = util::Config::getKey(util::Config::GAME_ID)) {
    gameId = num::parseIntOr0(*id);
    params["game"] = std::to_string(gameId);
    TRACE("game id override in config");
  }
  TRACE("game id:" + std::to_string(gameId) + " user id:" + std::to_string(model::User::id));

  if (gameId > 0) {
    // Outside a web run a known game is only played. The mode is set to BUILD_MODE all the same,
    // because the first switch leaves the current mode and so lands in play.
    if (!webRun()) {
      playOnly = true;
      bundled = true;
      mode = BUILD_MODE;
    }
    loadGame(gameId);
  } else {
    showNativeMenu(true);
  }
}

void Builder::loadGame(std::int32_t id) {
  // The world goes in before showNativeMenu(false) adds the grid, the banner and the buttons,
  // which therefore lie above it.
  addChild(world);
  gameId = id;
  // Registered before the load starts, so that an answer arriving within loadById() is not missed.
  world->addEventListener(Event::COMPLETE, Listener::method(this, &Builder::onGameLoaded));
  game::World::loadById(gameId);
}

void Builder::onGameLoaded(Event&) {
  // loadGame() adds this listener for every game. Taking it off here keeps a later COMPLETE of the
  // world from running the permission steps again.
  world->removeEventListener(Event::COMPLETE, Listener::method(this, &Builder::onGameLoaded));
  TRACE("** Game Loaded **");
  core::Perms::init(gameId);
  // The permissions answered at once, so the mode switch has already run here.
  if (!playOnly) showBackground(true);
}

void Builder::permissionLoadCallback() {
  TRACE("** Perms Loaded **");
  // Without the right to edit, the run becomes play-only. As with a packaged game, BUILD_MODE is
  // only the starting point from which the first switch goes to play.
  if (!core::Perms::get_canEdit()) {
    mode = BUILD_MODE;
    playOnly = true;
  }
  // Both ways lead to teamsLoadedCallback(): directly for other users, or through the port's
  // teamsLoaded() once the author's teams are there. A guest has id 0, so a world whose authorId
  // is 0 takes the first way too.
  if (world && world->authorId == model::User::id) {
    model::User::loadTeams();
  } else {
    teamsLoadedCallback();
  }
}

void Builder::teamsLoadedCallback() {
  auto stage = get_stage();
  // The key handler and the toolbar must exist before showNativeMenu(false) below, which adds
  // listeners to both and then makes the first mode switch.
  keyhandler = ui::KeyHandler::create(stage);
  ui::ControllerHandler::get_instance();
  if (stage) stage->set_quality(StageQuality::Low);
  if (!playOnly) editor().attachToolbar();
  showNativeMenu(false);
  if (world && world->empty && !playOnly) editor().showTutorial();
  resizeHandler();
  if (pageBridgeAvailable()) {
    using platform::app::PageBridge;
    // The page may call them at any time after; they hold the controller weakly.
    std::weak_ptr<Builder> self = std::static_pointer_cast<Builder>(shared_from_this());
    PageBridge::addCallback("openEditor", [self](const PageBridge::Args&) {
      if (auto b = self.lock()) b->toggleMode();
      return Dynamic();
    });
    PageBridge::addCallback("takeScreenshot", [self](const PageBridge::Args&) {
      if (auto b = self.lock()) b->takeScreenshot();
      return Dynamic();
    });
    PageBridge::addCallback("handlePaste", [self](const PageBridge::Args& args) {
      // A call without arguments is handed on as an empty paste.
      if (auto b = self.lock()) b->handlePaste(args.empty() ? std::string() : args.front().toText());
      return Dynamic();
    });
  }
}

// --- run modes and home menu ---

void Builder::toggleMode() {
  auto& e = editor();
  // Without an editor only the way out of play is barred. The switch from build to play still goes
  // through, and a play-only run needs it to start.
  if (mode == PLAY_MODE && !EditorPort::installed()) {
    TRACE("no editor in this run: staying in play mode");
    return;
  }
  // Taken before mode changes below. The toolbar and the background are turned to the opposite of
  // this value, and of the two buttons exactly one is shown.
  const bool wasEditing = get_editing();
  if (e.hasToolbar()) {
    e.toggleToolbar(!wasEditing);
    showBackground(!wasEditing);
  }
  editButton->set_visible(wasEditing);
  homeButton->set_visible(!wasEditing);
  logic::LiveMode::reset();

  auto stage = get_stage();
  // The test is on the mode being left: BUILD_MODE here means that play begins.
  if (mode == BUILD_MODE) {
    if (stage) stage->set_quality(StageQuality::Low);
    if (world && world->growl) world->growl->set_visible(false);
    TRACE(" =============================== PLAY MODE =================================");
    if (util::Profiler::enabled) util::Profiler::get_instance()->show();
    if (pageBridgeAvailable()) platform::app::PageBridge::call("resetSplash");
    auto level = world ? world->get_level() : nullptr;
    mode = PLAY_MODE;
    // Live play switches the grid off but leaves it visible; full play hides it as well.
    if (auto grid = editorGrid()) {
      e.setGridEnabled(false);
      if (!live) grid->set_visible(false);
    }
    if (level && level->uiLayer) level->uiLayer->set_alpha(1.0);
    // Live play remembers where the world stood in the editor, so that the switch back can restore
    // it. Full play stores 0, 0, which is not read on the way back unless live has been set
    // meanwhile.
    if (live && world)
      worldReturnPos.reset(world->get_x(), world->get_y());
    else
      worldReturnPos.reset(0, 0);
    // Runs after mode has become PLAY_MODE, because the banner's visibility in resizeHandler()
    // depends on the mode.
    resizeHandler();
    if (level) level->reset(!live);
    // startupComplete is set at the end of a switch, so the first switch of the run leaves the
    // nodes as they were loaded and later ones reset them.
    if (startupComplete) logic::Node::resetAll(false);
    if (world) world->play();
    resizeCanvas();
    startupComplete = true;
  } else if (mode == PLAY_MODE) {
    if (stage) stage->set_quality(StageQuality::Low);
    TRACE("enable editor");
    if (util::Profiler::enabled) util::Profiler::get_instance()->hide();
    // The background must be drawn again after the world moves, since its tiles are aligned to the
    // world's position.
    if (live && world) {
      world->set_x(worldReturnPos.x);
      world->set_y(worldReturnPos.y);
      drawBg();
    }
    showEditor();
  } else {
    TRACE("invalid ap mode:" + std::to_string(mode));
  }
  // Sent once mode has its new value, so listeners that read it see the mode just entered. A
  // switch refused at the top sends nothing.
  dispatchEvent(std::make_shared<events::ModeChangedEvent>());
}

void Builder::showEditor() {
  scaleMode = ScaleMode::None;  // takes effect at the next resize
  // Only the text is set here; resizeHandler() decides whether the banner shows.
  if (!core::Perms::get_canSave() && world && world->growl) world->growl->set_msg("saving is locked");
  mode = BUILD_MODE;
  auto& e = editor();
  e.refreshEditingLayer();
  util::UI::toggleCursor(true);
  auto level = world ? world->get_level() : nullptr;
  TRACE(" =============================== BUILD MODE =================================");
  if (world) TRACE(world->toJSON());
  if (world) world->pause();
  if (level) level->reset(!live);
  if (startupComplete) logic::Node::resetAll(true);
  if (auto grid = editorGrid()) {
    e.setGridEnabled(true);
    grid->set_visible(true);
  }
  // Undoes resizeCanvas(), which brings this window up during full play.
  if (world && world->returnWindow) world->returnWindow->set_visible(false);
  if (world && world->multiplayer) world->multiplayer->disconnect();
  if (world && world->authorId != model::User::id) {
    logic::logic::CloudStorage::disconnect();
    logic::gameflow::Leaderboard::disconnect();
    logic::gameflow::Achievement::disconnect();
  }
  startupComplete = true;
  checkForEditorUpdate();
}

void Builder::toggleModeLive() {
  TRACE(">>> toggle mode live - mode:" + std::to_string(mode));
  // Stays set after the switch: resizeCanvas(), toggleFullscreen() and the way back to the editor
  // all read it, until toggleModeFull() clears it.
  live = true;
  toggleMode();
}

void Builder::toggleModeFull() {
  TRACE(">>> toggle mode full - mode:" + std::to_string(mode));
  auto& e = editor();
  // Both refusals come before live is cleared, so a refused switch leaves a live run as it was.
  if (e.holdsMode()) return;
  if (e.editingLoadingScreen()) {
    TRACE("Ignore mode changes while editing loader");
    return;
  }
  live = false;
  toggleMode();
}

void Builder::setVisible(bool visible) {
  if (auto grid = editorGrid()) grid->set_visible(visible);
  if (world) world->set_visible(visible);
  showBackground(visible);
}

void Builder::showNativeMenu(bool show) {
  // Common to both directions: a game browser that is still open goes first. Its listeners are
  // cleared before its cleanup, so nothing it sends while closing can reach the controller.
  if (playScreen && getChildIndex(playScreen) >= 0) {
    playScreenListeners_.clear();
    playScreen->cleanup();
    removeChild(playScreen);
    playScreen = nullptr;
  }
  // Goes through the child's own parent, because these objects do not all hang directly under the
  // controller: the tooltip, for one, is added to the overlay.
  const auto removeFromParent = [](const std::shared_ptr<platform::display::DisplayObject>& child) {
    if (!child) return;
    if (auto parent = child->get_parent()) parent->removeChild(child);
  };
  if (show) {
    // The world is unloaded as well as taken off the display; a game picked later puts it back
    // through loadGame().
    if (world) {
      world->unload();
      if (getChildIndex(world) >= 0) removeChild(world);
    }
    if (auto grid = editorGrid(); isHtml5() && grid && getChildIndex(grid) >= 0) removeChild(grid);
    if (world) {
      removeFromParent(world->growl);
      removeFromParent(world->returnWindow);
    }
    removeFromParent(ui::ToolTip::get_tip());
    removeFromParent(editButton);
    removeFromParent(homeButton);
    // A play-only run gets no home screen, and neither does a run whose editor returns none. The
    // display is then left without a menu.
    if (auto screen = playOnly ? nullptr : editor().createHomeScreen()) {
      homeScreen = std::move(screen);
      // Kept in homeScreenListeners_ so that cleanupNativeMenu() can drop all three at once.
      homeScreenListeners_.add(*homeScreen, MenuScreen::MAKE, Listener::method(this, &Builder::newGame));
      homeScreenListeners_.add(*homeScreen, MenuScreen::PLAY, Listener::method(this, &Builder::showPlayScreen));
      homeScreenListeners_.add(*homeScreen, MenuScreen::MINE, Listener::method(this, &Builder::showMyGames));
      addChild(homeScreen);
    }
    return;
  }

  cleanupNativeMenu();
  // Bottom to top: background, world, grid, banner, return window, edit placeholder, home placeholder.
  if (auto grid = editorGrid()) addChild(grid);
  if (world && world->growl) addChild(world->growl);
  if (world && world->returnWindow) addChild(world->returnWindow);
  if (overlay) overlay->addChild(ui::ToolTip::get_tip());
  addChild(editButton);
  addChild(homeButton);
  if (auto stage = get_stage()) stage->set_focus(nullptr);  // the stage itself takes the keys
  if (world) {
    // A view without a size gets a default one, cellSize times DEFAULT_VIEW_CELLS. Otherwise the
    // resize in the mode switch below would skip the fit. Width and height are checked separately,
    // so a valid one is kept.
    if (world->get_viewWidth() < 1) world->set_viewWidth(num::mul(cellSize, DEFAULT_VIEW_CELLS));
    if (world->get_viewHeight() < 1) world->set_viewHeight(num::mul(cellSize, DEFAULT_VIEW_CELLS));
  }
  // An embedded run gets none of these keys, so its viewer cannot switch modes with them.
  if (!embedded && (isHtml5() || pageBridgeAvailable()) && keyhandler) {
    keyhandler->addEventListener(ui::KeyHandler::MODE_CHANGE, Listener::method(this, &Builder::toggleModeFull));
    if (auto& e = editor(); e.hasToolbar())
      e.listenToToolbar(ui::KeyHandler::MODE_CHANGE, Listener::method(this, &Builder::toggleModeFull));
    keyhandler->addEventListener(ui::KeyHandler::DEBUG_MODE, Listener::method(this, &Builder::debugMode));
    keyhandler->addEventListener(ui::KeyHandler::PING, Listener::method(this, &Builder::onPing));
    keyhandler->addEventListener(ui::KeyHandler::SCREEN_SHOT, Listener::method(this, &Builder::onScreenShotKey));
  }
  toggleModeFull();  // the first mode switch of the run
}

void Builder::onPing() {}

void Builder::onScreenShotKey() {
  if (world) world->screenShot(get_stage());
}

void Builder::cleanupNativeMenu() {
  // Does nothing when no home screen is up, so both the game start and the game browser can call
  // it without checking.
  if (!homeScreen) return;
  removeChild(homeScreen);
  homeScreenListeners_.clear();
  homeScreen = nullptr;
}

void Builder::goHome() {
  // Besides marking the run as not editing, this keeps a pending release notes timer from opening
  // them over the menu, since it checks for PLAY_MODE.
  mode = PLAY_MODE;
  showNativeMenu(true);
}

void Builder::setupGameScreen(bool mine) {
  cleanupNativeMenu();
  auto screen = editor().createPlayScreen(mine);
  if (!screen) return;  // the browser comes with the editor
  playScreen = std::move(screen);
  // The listener is in place and the screen is on display before setup() runs, so a choice
  // reported from within setup() would still arrive.
  playScreenListeners_.add(*playScreen, MenuScreen::LOAD_GAME, Listener::method(this, &Builder::gameSelected));
  addChild(playScreen);
  addChild(homeButton);
  playScreen->setup();
}

void Builder::showMyGames() { setupGameScreen(true); }

void Builder::showPlayScreen() { setupGameScreen(false); }

void Builder::gameSelected(Event& event) {
  TRACE("load game (builder)");
  // An event that carries no picked game gives an empty result, and the browser stays as it is.
  if (auto id = editor().pickedGame(event)) loadGame(*id);
}

void Builder::newGame() {
  newGameClient = std::make_shared<server::RESTClient>("game");
  // Both listeners go on before invoke(), because the answer may arrive inside that call.
  newGameClient->addEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &Builder::newGameFailed));
  newGameClient->addEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &Builder::newGameCreated));
  newGameClient->verbose = true;
  // A packaged answer arrives inside invoke and drops the client: keep it alive for the call.
  auto client = newGameClient;
  client->invoke("new", Dynamic::record({{"client_platform", CLIENT_PLATFORM},
                                         {"client_version", CLIENT_VERSION},
                                         {"zembrix_version", ZEMBRIX_VERSION}}));
}

void Builder::newGameCreated(Event& event) {
  auto* result = dynamic_cast<server::RESTClientEvent*>(&event);
  // An event of another type yields an empty reply, and a reply that is not a number counts as id
  // 0. Both end in the error trace, as does a zero or negative id.
  const Dynamic reply = result ? result->response : Dynamic();
  const std::int32_t id = reply.isNumber() ? num::toInt(reply.toNumber()) : 0;
  if (id > 0) {
    TRACE("New game created:" + std::to_string(id));
    loadGame(id);
  } else {
    TRACE("Error creating game");
  }
  cleanNewGameClient();
}

void Builder::newGameFailed(Event&) {
  TRACE("Unable to create new game.");
  cleanNewGameClient();
}

void Builder::cleanNewGameClient() {
  // Makes a second call harmless: the pointer is null once the client has been cleaned.
  if (!newGameClient) return;
  // Its listeners go with it: they hold this builder weakly, and a cleaned client sends nothing more.
  newGameClient->cleanup();
  newGameClient = nullptr;
}

void Builder::checkForEditorUpdate() {
  if (releaseNotesShown) return;
  // Set before the checks below, so the whole question is settled once per run, whatever its
  // outcome. Notes held back because play had begun are not offered again later.
  releaseNotesShown = true;
  if (model::User::id < 1) {
    TRACE("Skip release notes for guest users");
    return;
  }
  TRACE("check editor version: " + std::to_string(EDITOR_VERSION));
  TRACE("check user version: " + std::to_string(model::User::last_client_version));
  // An absent version was read as 0, so such a user counts as out of date whenever EDITOR_VERSION
  // is above 0.
  if (model::User::last_client_version >= EDITOR_VERSION) {
    TRACE("check version OK");
    return;
  }
  TRACE("check version out of date, display release notes");
  // The callback captures nothing: mode is static, so the timer neither keeps the controller alive
  // nor needs it to be there.
  platform::app::setTimeout(
      [] {
        // Read when it runs, not when the check was made.
        if (mode == PLAY_MODE) {
          TRACE("Don't open while playing");
          return;
        }
        if (pageBridgeAvailable()) platform::app::PageBridge::call("showUpdated", EDITOR_VERSION);
      },
      UPDATE_CHECK_DELAY_MS);
}

void Builder::takeScreenshot() {
  if (world) world->screenShot(get_stage());
}

void Builder::handlePaste(const std::string& text) {
  // Clipped so that a large paste does not flood the trace; the editor still receives the full
  // text.
  TRACE("Got paste:" + platform::system::traceClip(text, 256));
  if (const auto refused = editor().paste(text)) TRACE("Paste refused: " + *refused);
}

void Builder::debugMode() {
  if (!world) return;
  if (auto level = world->get_level()) level->set_debug(!level->get_debug());
}

// --- scaling, resize and full screen ---

void Builder::resizeHandler() {
  TRACE("========= RESIZE =========");
  auto stage = get_stage();
  if (stage) {
    stage->set_align(platform::display::StageAlign::TopLeft);
    auto* app = platform::app::Application::current();
    // The window size is only traced. The layout below works from the stage size.
    const int ww = app ? app->windowWidth() : stage->get_stageWidth();
    const int wh = app ? app->windowHeight() : stage->get_stageHeight();
    TRACE("window dims:  " + std::to_string(ww) + "," + std::to_string(wh));
    TRACE("window scale: " + numText(windowScale()));
    TRACE("stage dims:   " + std::to_string(stage->get_stageWidth()) + "," + std::to_string(stage->get_stageHeight()));
    TRACE("stage scale:  " + numText(stage->get_scaleX()) + "," + numText(stage->get_scaleY()) + " / " +
          numText(stage->get_contentsScaleFactor()));
    TRACE("fullscreen OK:true");
    // Read afresh from the stage each time, so the density conversion below starts from the
    // unconverted size and does not build up over repeated resizes.
    WIDTH = stage->get_stageWidth();
    HEIGHT = stage->get_stageHeight();
  }
  TRACE("resizeHandler:" + std::to_string(WIDTH) + "," + std::to_string(HEIGHT));
  if (screenDensity > 1.0) {
    WIDTH = WorldFit::logicalSize(WIDTH, screenDensity);
    HEIGHT = WorldFit::logicalSize(HEIGHT, screenDensity);
    TRACE("scale screen dimensions for pixel density:" + std::to_string(WIDTH) + "/" + std::to_string(HEIGHT));
  }

  // A view with no width or no height cannot be fitted: the ratios would be unbounded.
  if (world && world->get_viewWidth() > 0 && world->get_viewHeight() > 0) {
    TRACE("width: " + std::to_string(WIDTH) + "-" + std::to_string(world->get_viewWidth()));
    TRACE("height:" + std::to_string(HEIGHT) + "-" + std::to_string(world->get_viewHeight()));
    // The scale is set before align() places the world, and drawBg() further down reads both the
    // scale and the position. Another order would draw the tiles for the previous layout.
    scaleWorld();
    world->align();
    if (auto level = world->get_level(); level && level->renderSurface) level->renderSurface->resize();
    TRACE("world [resize] w.x=" + numText(world->get_x()) + " w.y=" + numText(world->get_y()) +
          " WIDTH=" + std::to_string(WIDTH) + " HEIGHT=" + std::to_string(HEIGHT) +
          " vw=" + std::to_string(world->get_viewWidth()) + " vh=" + std::to_string(world->get_viewHeight()));
  } else {
    TRACE("skip screen setup! world:" + (world ? world->get_name() : std::string("null")) +
          " viewWidth:" + std::to_string(world ? world->get_viewWidth() : 0) +
          " viewHeight:" + std::to_string(world ? world->get_viewHeight() : 0));
  }

  drawBg();
  auto& e = editor();
  if (e.hasToolbar()) e.layoutToolbar();
  if (homeScreen) homeScreen->updateLayout();
  e.layoutTutorial();
  // 10 at density 1 and 20 at density 2. With HEIGHT 720, a button 40 high and density 1, the
  // button's y is 720 - 40 - 10 = 670.
  const double margin = 10 * screenDensity;
  editButton->set_x(margin);
  editButton->set_y(HEIGHT - editButton->get_height() - margin);
  // The two buttons share one place, which works because toggleMode() shows one and hides the
  // other.
  homeButton->set_x(editButton->get_x());
  homeButton->set_y(editButton->get_y());
  // The banner needs all three: a width above 685 (at exactly 685 it is hidden), a user who cannot
  // save, and build mode.
  if (world && world->growl)
    world->growl->set_visible(WIDTH > 685 && !core::Perms::get_canSave() && mode == BUILD_MODE);
  TRACE("^^^^^^^^^^^^^^^^^^^^^^^^^^");
}

void Builder::scaleWorld() {
  if (!world) return;
  const std::int32_t vw = world->get_viewWidth(), vh = world->get_viewHeight();
  TRACE("************* SCALE SETUP *************");
  TRACE("scale mode:" + scaleModeName(scaleMode));
  TRACE("stage (logical) W:" + std::to_string(WIDTH) + " stage H:" + std::to_string(HEIGHT));
  TRACE("vw:" + std::to_string(vw) + " vh:" + std::to_string(vh) + " ww:" + numText(world->get_width()) +
        " wh:" + numText(world->get_height()));
  // Checked here as well as in resizeHandler(), because the fit divides by these sizes.
  if (vw <= 0 || vh <= 0) {
    // Defined result for an empty view: the scale stays as it is.
    TRACE("skip scaling, empty view");
    return;
  }
  const WorldFit fit = WorldFit::fit(scaleMode, WIDTH, HEIGHT, vw, vh);
  TRACE("xPercent:" + numText(fit.xRatio));
  TRACE("yPercent:" + numText(fit.yRatio));
  TRACE("- Scale Mode: " + scaleModeName(scaleMode) + " -");
  world->set_scaleX(fit.scaleX);
  world->set_scaleY(fit.scaleY);
  // The scale has already been applied; returning here only skips the traces.
  if (scaleMode == ScaleMode::None) return;
  if (scaleMode == ScaleMode::Stretch)
    TRACE("scaleX:" + numText(world->get_scaleX()) + " scaleY:" + numText(world->get_scaleY()));
  else
    TRACE("scale:" + numText(world->get_scaleX()));
  TRACE("scaled world dims - ww:" + numText(world->get_width()) + " wh:" + numText(world->get_height()));
}

void Builder::drawBg() {
  // resizeHandler() first runs before the configuration has created the world, so a missing world
  // is normal at start-up.
  if (!background || !world) {
    TRACE("Can't draw BG: null refs");
    return;
  }
  m.identity();
  const double sx = world->get_scaleX(), sy = world->get_scaleY();
  // The controller's own scale already enlarges the background on a dense screen, so it is divided
  // out. With a world scale of 1.5 and a density of 2, the tiles get 0.75, which the controller
  // doubles to 1.5 again.
  if (screenDensity != 1.0)
    m.scale(sx / screenDensity, sy / screenDensity);
  else
    m.scale(sx, sy);
  // Shifts the tiles by half a cell, in scaled units: a cell of 32 at scale 1.5 moves them 16 ×
  // 1.5 = 24 beyond the world's corner. Dividing by 2.0 keeps the half of an odd cell size.
  const double half = cellSize / 2.0;
  m.translate(world->get_x() + half * sx, world->get_y() + half * sy);
  // Reaches 100 above the top and 100 below the bottom: with HEIGHT 720 it runs from -100 to 820.
  backgroundArea_ = platform::geom::Rectangle(0, -100, WIDTH, HEIGHT + 200);
  // The tile is drawn on the GPU at its first use, and a play-only run never shows the background: a hidden
  // one keeps the same area with a plain fill and gets its tiles when shown.
  if (background->get_visible()) {
    fillBackground();
    return;
  }
  backgroundPending_ = true;
  auto& g = background->get_graphics();
  g.clear();
  g.beginFill(0);
  g.drawRect(backgroundArea_.x, backgroundArea_.y, backgroundArea_.width, backgroundArea_.height);
  g.endFill();
}

void Builder::fillBackground() {
  // Uses the area and the tile transform that the last drawBg() left behind, so it must not run
  // before one. Its two callers see to that: drawBg() itself, and showBackground() only when a
  // fill is pending.
  backgroundPending_ = false;
  auto& g = background->get_graphics();
  g.clear();
  g.beginBitmapFill(com::corvix::components::Style::get_background(), m, true, false);
  g.drawRect(backgroundArea_.x, backgroundArea_.y, backgroundArea_.width, backgroundArea_.height);
  g.endFill();
}

void Builder::showBackground(bool visible) {
  background->set_visible(visible);
  // The pending flag is set only by a drawBg() that found the background hidden. One that already
  // has its tiles is not drawn again.
  if (visible && backgroundPending_) fillBackground();
}

void Builder::resizeCanvas() {
  // The return window leads back to the editor, so it is offered only in full play on a hosting
  // page, to a user who may edit, and not in an embedded run.
  if (pageBridgeAvailable() && !live && !embedded && core::Perms::get_canEdit() && world) world->showReturnWindow();
}

double Builder::get_mousePosX() {
  // Gives 0 when there is no controller or it is on no stage, which a caller cannot tell from a
  // real position of 0.
  auto stage = instance ? instance->get_stage() : nullptr;
  if (!stage) return 0;
  // Converts stage units into the controller's own, the units of WIDTH: a stage x of 600 at
  // density 2 becomes 300.
  return screenDensity <= 1.0 ? stage->get_mouseX() : stage->get_mouseX() / screenDensity;
}

double Builder::get_mousePosY() {
  auto stage = instance ? instance->get_stage() : nullptr;
  if (!stage) return 0;
  return screenDensity <= 1.0 ? stage->get_mouseY() : stage->get_mouseY() / screenDensity;
}

void Builder::toggleFullscreen(std::optional<ScaleMode> requested, std::optional<bool> force) {
  TRACE("==== TOGGLE FULLSCREEN ==== mode:" + (requested ? scaleModeName(*requested) : std::string("null")));
  if (live) {
    TRACE("No fullscreen mode in editor.");
    return;
  }
  auto stage = get_stage();
  // Without a stage the state counts as normal, so an unforced call then takes the switch-on
  // branch.
  const StageDisplayState state = stage ? stage->get_displayState() : StageDisplayState::Normal;
  TRACE("current state:" + platform::display::displayStateName(state) +
        " force:" + (force ? std::string(num::boolToString(*force)) : std::string("null")));
  // Without force the state flips; with it the wanted state is applied even if it is already the
  // current one.
  const bool on = force ? *force : state != StageDisplayState::FullScreenInteractive;
  auto* app = platform::app::Application::current();
  if (on) {
    TRACE("fullscreen ON");
    // A requested mode wins. Otherwise the mode remembered from the last full screen comes back,
    // but only if none has been chosen since.
    if (requested) {
      scaleMode = *requested;
    } else if (fullScreenScaleMode_ && scaleMode == ScaleMode::None) {
      scaleMode = *fullScreenScaleMode_;
      TRACE("scale mode restored:" + scaleModeName(scaleMode));
    }
    // Forgotten whether it was used or not, so an old mode cannot return at some later switch.
    fullScreenScaleMode_.reset();
    if (app) app->setResizable(true);
    if (stage) stage->set_displayState(StageDisplayState::FullScreenInteractive);
  } else {
    // Remembered only when full screen is really being left. Switching off twice would otherwise
    // store the None set below over the mode saved by the first call.
    if (state == StageDisplayState::FullScreenInteractive) fullScreenScaleMode_ = scaleMode;
    // Set before the display state changes, so that a resize caused by the change already fits the
    // world without scaling.
    scaleMode = ScaleMode::None;
    TRACE("fullscreen OFF");
    if (stage) stage->set_displayState(StageDisplayState::Normal);
    // Fixed only after full screen has been left, mirroring the way in, where the window becomes
    // resizable first.
    if (app) app->setResizable(false);
  }
}
