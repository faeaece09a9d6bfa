#include "game/World.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "assets/SoundLibrary.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/events/ReloadDataEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "base/zscript/Budget.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "game/Level.hpp"
#include "game/LevelEditor.hpp"
#include "game/Library.hpp"
#include "game/LoadingScreen.hpp"
#include "game/WorldFit.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/hud/Label.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/net/Redact.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "sim/NapeSim.hpp"
#include "util/Profiler.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/Growl.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"

namespace game {

namespace num = platform::system::num;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

double World::curTimeSecs = 0;
std::shared_ptr<server::RESTClient> World::restClient;
std::shared_ptr<server::RESTClient> World::pngClient;
std::shared_ptr<server::RESTClient> World::delClient;
std::int32_t World::adminUserId = 0;
std::shared_ptr<World> World::_instance;

namespace {

const platform::system::ResetRegistration resetOfWorld{"game::World", &World::resetInstance};

constexpr double RETURN_WINDOW_W = 200;
constexpr double RETURN_WINDOW_H = 100;

// A flag of a record: true, or a number other than 0.
double numberOr0(const Dynamic& v) { return v.isNumber() ? v.toNumber() : 0; }

bool flagOf(const Dynamic& v) {
  if (v.isBool()) return v.asBool();
  if (v.isNumber()) return v.toNumber() != 0;
  return false;
}

// A record value that would silently break the game is refused where it is read, naming the file and the
// field, and the default takes its place.
std::int32_t refuseField(const std::string& source, const char* field, const Dynamic& value, const std::string& why,
                         std::int32_t fallback) {
  TRACE("ERROR - " + source + ": \"" + field + "\" " + platform::dynamic::Json::stringify(value) + " " + why +
        "; the default " + std::to_string(fallback) + " is used");
  return fallback;
}

// A record's number, absent or null counting as 0 (as the fields read without a check do).
double numberOf(const Dynamic& value) { return value.isNull() ? 0.0 : value.toNumber(); }

// A number within [lowest, highest], cut to an integer: else traced and the fallback.
std::int32_t boundedField(const std::string& source, const Dynamic& record, const char* field, std::int64_t lowest,
                        std::int64_t highest, std::int32_t fallback, const char* limitName = nullptr) {
  const Dynamic value = record.field(field);
  const double n = numberOf(value);
  if (std::isfinite(n) && n >= double(lowest) && n <= double(highest)) return num::toInt(n);
  return refuseField(source, field, value,
                     "is not a number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                         (limitName ? std::string(" (") + limitName + ")" : std::string()),
                     fallback);
}

// A number of cells times the cell size, cut to an integer; a value that is no number counts as 0.
std::int32_t cellsToPixels(const Dynamic& cells) {
  const double n = cells.toNumber();
  if (std::isnan(n)) return 0;
  return num::toInt(RunState::cellSize * n);
}

// Why an entry of the game record's level list cannot be a level; none when it can. A junk entry must never
// be picked: its id would name no level's entities and a NaN ordinal would sort it first.
std::optional<std::string> junkLevel(const Dynamic& entry) {
  if (!entry.isObject()) return "it is not a record";
  const Dynamic idValue = entry.field("id");
  const double levelId = idValue.toNumber();
  const bool numeric = idValue.isNumber() || idValue.isText();
  if (!numeric || !std::isfinite(levelId) || levelId < 1 || levelId > 2147483647.0 || levelId != std::floor(levelId))
    return "its id " + idValue.toText() + " is not a level id";
  if (!std::isfinite(entry.field("ordinal").toNumber()))
    return "its ordinal " + entry.field("ordinal").toText() + " is not a number";
  return std::nullopt;
}

}  // namespace

void World::reportLoadFailure(const std::string& file, const std::string& error) {
  TRACE("Error: the game cannot load: " + file + ": " + error);
  RunHooks::controller().loadFailed(file, error);
}

std::shared_ptr<Level> World::currentLevel() { return _instance ? _instance->get_level() : nullptr; }

std::shared_ptr<World> World::get_instance() {
  if (!_instance) {
    _instance = std::make_shared<World>();
    _instance->build();
  }
  return _instance;
}

void World::resetInstance() {
  if (restClient) restClient->cleanup();
  restClient = nullptr;
  pngClient = nullptr;
  if (delClient) delClient->cleanup();
  delClient = nullptr;
  adminUserId = 0;
  _instance = nullptr;
  frame = 0;
  currentLevelId = 0;
  curTimeSecs = 0;
}

World::World() : library(std::make_shared<Library>()) {
  // Fixed here: later changes of the logic rate do not move it.
  targetFrameDelta = 1.0 / RunState::FPS * 1000.0 - 1.5;
  set_name("gameWorld");
  soundLib = std::make_shared<assets::SoundLibrary>();
}

World::~World() = default;

void World::build() {
  transition = std::make_shared<platform::display::Shape>();
  addChild(transition);
  // The class library of the game is made here once it exists.
  addEventListener(Event::ENTER_FRAME, Listener::method(this, &World::think));
  initWindows();
}

void World::initWindows() {
  growl = ui::Growl::create();
  // The banner's alert plays as a preview of the game's sounds, from the asset base.
  growl->previewSound = [self = std::weak_ptr<World>(std::static_pointer_cast<World>(shared_from_this()))](
                            const std::string& url) {
    if (auto world = self.lock(); world && world->soundLib) world->soundLib->preview(url, assets::SoundType::Legacy);
  };
  returnWindow = ui::hud::HUDWindow::create(nullptr, 0, 0, "");
  returnWindow->set_width(RETURN_WINDOW_W);
  returnWindow->set_height(RETURN_WINDOW_H);
  returnLabel = com::corvix::components::Label::create(returnWindow, 0, 0, "Press ESCAPE to open editor.");
  returnLabel->set_autoSize(true);
  returnWindow->set_visible(false);
  align();
}

void World::loadById(std::int32_t id) {
  TRACE("Loading new world:" + std::to_string(id));
  auto world = get_instance();
  // A request still in flight would fill the world with the game it asked for.
  if (restClient) {
    restClient->cleanup();
    std::erase(world->pending_, restClient);
  }
  world->unload();
  restClient = world->requestTo("game", id, &World::dataLoadComplete);
  restClient->params = Dynamic();  // as invoke("fetch") sets them, for the same address
  world->recordSource_ = restClient->source("fetch");
  // A packaged answer arrives before invoke returns, and its handler drops the client: keep it alive.
  auto client = restClient;
  client->invoke("fetch");
}

std::shared_ptr<server::RESTClient> World::requestTo(const std::string& controller, std::int32_t clientId,
                                                     void (World::*handler)(Event&)) {
  auto client = std::make_shared<server::RESTClient>(controller, clientId);
  client->verbose = true;
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, handler));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, handler));
  pending_.push_back(client);  // alive until it answers, also once a later request takes its slot
  return client;
}

void World::releaseAnswered(Event& event, void (World::*handler)(Event&),
                            std::shared_ptr<server::RESTClient>& slot) {
  // The fetch and both reloads share one slot, which may already hold a later request.
  auto client = event.targetAs<server::RESTClient>();
  if (!client) return;
  client->removeEventListener(RESTClientEvent::SUCCESS, Listener::method(this, handler));
  client->removeEventListener(RESTClientEvent::FAILURE, Listener::method(this, handler));
  client->cleanup();
  if (slot == client) slot = nullptr;
  std::erase(pending_, client);
}

void World::dataLoadComplete(Event& event) {
  releaseAnswered(event, &World::dataLoadComplete, restClient);
  auto* result = dynamic_cast<RESTClientEvent*>(&event);
  const Dynamic record = result ? result->response.field("game") : Dynamic();
  if (!record.isObject()) {
    TRACE("Error: FAILED TO LOAD GAME DATA");
    const bool failed = !result || result->get_type() == RESTClientEvent::FAILURE;
    const auto client = event.targetAs<server::RESTClient>();
    reportLoadFailure(recordSource_, !failed  ? "the reply holds no \"game\" record"
                                     : client ? client->failureReason(result ? result->response : Dynamic())
                                              : "the request failed");
    return;
  }
  TRACE("game data loaded:" + record.field("name").toText());
  unmarshallProperties(record);

  // Not a level switch: no cover and no unload of a previous level.
  auto screen = LoadingScreen::create(false);
  _currentLevel = screen;
  screen->load();
  addChildAt(screen, 0);
  align();
  RunHooks::controller().resizeCanvas();

  // Entities of games stored before grid positions were centred are shifted by these offsets.
  core::Entity::legacyOffsetX = 10 - num::toInt(std::floor(numberOr0(record.field("width")) / 2 + 0.5));
  core::Entity::legacyOffsetY = 5 - num::toInt(std::floor(numberOr0(record.field("height")) / 2 + 0.5));

  const Dynamic classRecords = record.field("entity_classes");
  TRACE(std::to_string(classRecords.length()) + " entity classes found");
  std::size_t classCount = classRecords.length();
  if (!core::limits::within(core::limits::CLASSES, static_cast<std::int64_t>(classCount),
                            recordSource_ + " entity_classes")) {
    classCount = static_cast<std::size_t>(core::limits::CLASSES.max);
    core::limits::cutList(core::limits::CLASSES, classRecords);
  }
  for (std::size_t i = 0; i < classCount; ++i) {
    const Dynamic classRecord = classRecords.at(i);
    loadCount += 1;
    TRACE("*** found entity class: '" + classRecord.field("name").toText() + "', left to load:" +
          std::to_string(loadCount));
    if (screen) screen->loadMax += 1;
    // A placeholder of its own: the class's PNG is later drawn into this bitmap.
    auto cls = core::EntityClass::create(0, assets::Image::get_defaultImage()->get_bitmapData(), Level::MAP_FG);
    cls->addEventListener(Event::COMPLETE, Listener::method(this, &World::entityClassLoaded));
    cls->unmarshallFromJSON(classRecord);
    loading.push_back(cls);
    if (!cls->persistence) cls->persistence = core::EntityClass::PERSIST_NONE;
    library->insert(cls);
  }
  // Every class exists now, so a parent may come after its child in the records.
  for (const Library::ClassMap* classes : {&library->objects, &library->uiObjects, &library->bgObjects}) {
    for (const auto& [classId, cls] : *classes)
      if (cls && cls->parentId > 0) cls->updateParent(library->byId(cls->parentId));
  }

  TRACE("parse level info..");
  readLevels(record.field("levels"));
  std::stable_sort(levels.begin(), levels.end(), [](const std::shared_ptr<Level>& a, const std::shared_ptr<Level>& b) {
    return a->ordinal < b->ordinal;
  });
  if (!levels.empty()) {
    currentLevelId = levels.front()->id;
    TRACE("Set initial level id:" + std::to_string(currentLevelId));
  } else if (!loading.empty()) {
    // Classes and nothing to put them in: nothing would ever show but the splash.
    reportLoadFailure(recordSource_, "the game has no level to start");
  }

  // A class may complete before loadBehaviors returns (packaged answers): walk a copy.
  const auto classes = loading;
  deferredBehaviors_.clear();
  for (const auto& cls : classes) {
    cls->loadAssets(false);
    // A big behaviour graph is built over frames under the loading screen: its class loads it once the screen
    // has been drawn, one such class at a time.
    const auto graphSize = server::RESTClient::packagedAnswerSize("behavior", cls->get_id(), "for_entity_class");
    if (graphSize && *graphSize > BIG_GRAPH_BYTES)
      deferredBehaviors_.push_back(cls);
    else
      cls->loadBehaviors();
  }
  framesToBehaviors_ = 1;

  // The game starts paused: the controller plays it when it enters play mode.
  pause();
  soundLib->init();
  // Classes answered from the package may all have completed already: only a game without classes is empty.
  if (loading.empty()) {
    TRACE("world was empty, that was easy...");
    empty = true;
    set_level(levels.empty() ? Level::create(Dynamic::record({{"name", "data missing"}})) : levels.front());
    checkComplete();
  } else {
    empty = false;
    LevelHooks::editor().hideHint();
  }
}

void World::readLevels(const Dynamic& levelRecords) {
  std::size_t count = levelRecords.length();
  if (!core::limits::within(core::limits::LEVELS, static_cast<std::int64_t>(count), recordSource_ + " levels"))
    count = static_cast<std::size_t>(core::limits::LEVELS.max);
  for (std::size_t i = 0; i < count; ++i) {
    const Dynamic levelRecord = levelRecords.at(i);
    TRACE("level info found:" + platform::dynamic::Json::stringify(levelRecord));
    if (const auto junk = junkLevel(levelRecord)) {
      TRACE("Error: level entry " + std::to_string(i) + " of " + recordSource_ + " skipped: " + *junk);
      continue;
    }
    levels.push_back(Level::create(levelRecord));
  }
}

void World::entityClassLoaded(Event& event) {
  auto cls = std::dynamic_pointer_cast<core::EntityClass>(event.get_target());
  if (cls) cls->removeEventListener(Event::COMPLETE, Listener::method(this, &World::entityClassLoaded));
  if (loadCount == 0) return;  // not a class of the current load
  loadCount -= 1;
  if (auto screen = std::dynamic_pointer_cast<LoadingScreen>(_currentLevel))
    screen->set_loadCount(static_cast<std::int32_t>(loadCount));
  TRACE("load complete:" + (cls ? cls->toString() : std::string("null")) + " ---- remaining:" +
        std::to_string(loadCount) + "(" + std::to_string(loading.size()) + ")");
  if (loadCount == 0) {
    TRACE("WORLD LOAD COMPLETE, load level...");
    if (!levels.empty()) set_level(levels.front());
    checkComplete();
  }
}

void World::checkComplete() {
  if (!initialLevelLoaded) return;
  dispatchEvent(std::make_shared<Event>(Event::COMPLETE));
}

void World::unmarshallProperties(const Dynamic& record) {
  // In this order: the view size is converted with the game's own cell size.
  RunState::setCellSize(boundedField(recordSource_, record, "gridSize", 1, core::limits::CELL_SIZE.max,
                                   RunState::GRID_SIZE, core::limits::CELL_SIZE.name));
  LevelHooks::editor().cellSizeChanged(RunState::cellSize);
  id = record.field("id").toInt();
  set_name(record.field("name").asText());
  const std::int64_t gravity = core::limits::GRAVITY.max;
  gravityX = boundedField(recordSource_, record, "gravityX", -gravity, gravity, 0, core::limits::GRAVITY.name);
  gravityY = boundedField(recordSource_, record, "gravityY", -gravity, gravity, 0, core::limits::GRAVITY.name);
  // A negative view leaves nothing to see; 0 is the width the controller makes 12 cells.
  const auto viewCells = [&](const char* field) {
    const Dynamic value = record.field(field);
    const double n = numberOf(value);
    return !(n < 0) && !std::isinf(n) ? value : Dynamic(refuseField(recordSource_, field, value, "is not a size", 0));
  };
  set_viewHeight(cellsToPixels(viewCells("height")));
  set_viewWidth(cellsToPixels(viewCells("width")));
  // Absent or null leaves the drag as it was; a value reaches the current level's simulator at once.
  if (const Dynamic drag = record.field("drag"); !drag.isNull()) sim::NapeSim::set_drag(drag.toNumber());
  authorId = record.field("user_id").toInt();
  zembrixVersion = record.field("zembrix_version").toInt();
  if (zembrixVersion < 1) zembrixVersion = 2;
  privateGame = flagOf(record.field("private_game"));
  gameVersion = record.field("version").toInt();
  set_devTeamId(record.field("dev_team_id").toInt());
  set_maxPlayers(record.field("max_players").toInt());
  clientVersion = record.field("client_version").toInt();
  clientPlatform = record.field("client_platform").toInt();
}

std::string World::toJSON() const {
  // Fields in the order they are set, not in the hash order of built records.
  Dynamic view = Dynamic::object();
  view.setField("gridSize", RunState::cellSize);
  view.setField("viewHeight", _viewHeight);
  view.setField("viewWidth", _viewWidth);
  return platform::dynamic::Json::stringify(view);
}

std::int32_t World::set_viewWidth(std::int32_t value) {
  _viewWidth = value;
  if (_currentLevel) _currentLevel->buildBG();
  return value;
}

std::int32_t World::set_viewHeight(std::int32_t value) {
  _viewHeight = value;
  if (_currentLevel) _currentLevel->buildBG();
  return value;
}

std::int32_t World::set_maxPlayers(std::int32_t value) {
  _maxPlayers = value;
  // A multiplayer game would start its session here; the desktop build has none to start.
  return _maxPlayers;
}

bool World::get_teamEnabled() const { return _instance && _instance->_devTeamId > 0; }

std::int32_t World::get_originX() const {
  if (!_currentLevel || !_currentLevel->bgLayer) return 0;
  return num::toInt(_currentLevel->bgLayer->get_x());
}

std::int32_t World::get_originY() const {
  if (!_currentLevel || !_currentLevel->bgLayer) return 0;
  return num::toInt(_currentLevel->bgLayer->get_y());
}

std::shared_ptr<Level> World::set_level(const std::shared_ptr<Level>& level) {
  // A switch still tearing its level down ends first, as it would have before this one began.
  finishSwitch();
  TRACE("==============================");
  TRACE("switching to new level:" + (level ? level->toString() : std::string("null")));
  TRACE("==============================");
  if (multiplayer && _currentLevel) multiplayer->leaveLevel(_currentLevel->id);
  // A big level goes over the next frames, under the loading screen; the switch goes on once it has gone.
  if (beginUnloadLevel() && _currentLevel->continueUnload(Level::MAX_ENTITIES_UNLOADED_PER_FRAME)) {
    switchPending_ = true;
    switchTarget_ = level;
    showLoadProgress(_currentLevel->unloadedCount(), _currentLevel->unloadTotal());
    return level;
  }
  endUnloadLevel();
  enterLevel(level);
  return level;
}

void World::enterLevel(const std::shared_ptr<Level>& level) {
  currentLevelId = level ? level->id : 0;
  _currentLevel = level;
  startTransition();
  if (level) {
    addChildAt(level, 0);
    if (level->get_loaded()) level->unload();
    level->addEventListener(Level::LOADED, Listener::method(this, &World::onLevelLoad));
    level->load();
    level->buildBG();
  }
}

void World::continueSwitch(std::size_t maxCount) {
  if (!switchPending_) return;
  if (_currentLevel && _currentLevel->continueUnload(maxCount)) {
    showLoadProgress(_currentLevel->unloadedCount(), _currentLevel->unloadTotal());
    return;
  }
  switchPending_ = false;
  const auto target = std::move(switchTarget_);
  switchTarget_ = nullptr;
  hideLoadProgress();
  endUnloadLevel();
  enterLevel(target);
}

void World::finishSwitch() { continueSwitch(SIZE_MAX); }

void World::showLoadProgress(std::size_t built, std::size_t total) {
  if (!loadCover_) {
    loadCover_ = LoadingScreen::create(false);
    addChild(loadCover_);  // above the level and the switch's cover
    loadCover_->loadOver();
  }
  loadCover_->showProgress(built, total);
}

void World::hideLoadProgress() {
  if (!loadCover_) return;
  const auto cover = std::move(loadCover_);
  cover->unload();
  if (getChildIndex(cover) >= 0) removeChild(cover);
}

void World::unloadLevel() {
  finishSwitch();
  if (beginUnloadLevel()) _currentLevel->continueUnload(SIZE_MAX);
  endUnloadLevel();
}

bool World::beginUnloadLevel() {
  hideLoadProgress();
  if (!_currentLevel) {
    TRACE("no level yet, nothing to unload.");
    return false;
  }
  TRACE("unload level:" + _currentLevel->toString());
  LevelHooks::editor().onLevelUnload();
  return _currentLevel->unloadInBatches();
}

void World::endUnloadLevel() {
  if (!_currentLevel) return;
  // Values the old level's scripts made into cycles are garbage now.
  platform::dynamic::collectCycles();
  if (getChildIndex(_currentLevel) >= 0)
    removeChild(_currentLevel);
  else
    TRACE("Error: unable to remove level");
}

void World::onLevelLoad(Event&) {
  hideLoadProgress();
  logic::Node::resetAll(RunState::mode == RunState::BUILD_MODE && RunState::startupComplete);
  if (_currentLevel) _currentLevel->removeEventListener(Level::LOADED, Listener::method(this, &World::onLevelLoad));
  if (multiplayer) multiplayer->notifyInLevel(currentLevelId);
  if (RunState::mode == RunState::BUILD_MODE) {
    if (RunState::startupComplete) LevelHooks::editor().setEditingLayer(RunState::LAYER_FG);
    LevelHooks::editor().onLevelLoad();
  }
  initialLevelLoaded = true;
  if (util::Profiler::enabled && !RunState::isEditing()) {
    // Rebuilt above the new level.
    const auto& profiler = util::Profiler::get_instance();
    profiler->hide();
    profiler->show();
  }
  endTransition();
  checkComplete();
}

void World::startTransition() {
  TRACE("[startTransition]");
  if (std::dynamic_pointer_cast<LoadingScreen>(_currentLevel)) {
    TRACE("[startTransition] - ignore for loading screen");
    return;
  }
  if (RunState::mode == RunState::PLAY_MODE || !initialLevelLoaded) {
    TRACE("[startTransition] - start for play mode");
    auto& g = transition->get_graphics();
    g.clear();
    g.beginFill(0x000000, 1);
    g.drawRect(0, 0, RunState::WIDTH, RunState::HEIGHT);
    g.endFill();
    transition->set_visible(true);
    transition->set_alpha(1);
  }
}

void World::endTransition() {
  TRACE("[endTransition]");
  platform::tween::Tween::to(transition, TRANSITION_SECONDS, {{"alpha", 0.0}}).autoVisible(true);
}

void World::detachLoadingClasses() {
  for (const auto& cls : loading)
    if (cls) cls->removeEventListener(Event::COMPLETE, Listener::method(this, &World::entityClassLoaded));
}

void World::unload() {
  // A switch under way ends as it would have, before the world lets its levels go.
  finishSwitch();
  TRACE("Unloading world:" + std::to_string(id));
  // Classes of a load still under way would count down the next load.
  detachLoadingClasses();
  deferredBehaviors_.clear();
  buildingBehaviors_ = nullptr;
  loadCount = 0;
  // A game without levels still shows its stand-in level.
  if (levels.empty() && loading.empty() && !_currentLevel) {
    TRACE("No world loaded, nothing to unload.");
    return;
  }
  if (_currentLevel) _currentLevel->removeEventListener(Level::LOADED, Listener::method(this, &World::onLevelLoad));
  unloadLevel();
  _currentLevel = nullptr;
  Level::resetGlobals();
  levels.clear();
  library->removeAll();
  loading.clear();
  soundLib->unloadAll();
  logic::Node::cleanupAll();
  logic::NodeGroupLibrary::cleanup();
  // An alert about the unloaded game's art would show over the next one.
  util::AssetLoader::cancelAlerts();
  loadCount = 0;
}

void World::play() {
  paused = false;
  soundLib->resume();
}

void World::pause() {
  paused = true;
  soundLib->pause();
}

void World::align() {
  const double sx = get_scaleX(), sy = get_scaleY();
  const auto centre = [&] {
    set_x(WorldFit::centred(RunState::WIDTH, _viewWidth, sx));
    set_y(WorldFit::centred(RunState::HEIGHT, _viewHeight, sy));
  };
  const auto placeBackground = [&](const std::shared_ptr<Level>& level, bool expand) {
    if (!level || !level->bgLayer) return;
    // Expanded, the background starts at the stage's top-left corner, so the margins show more of the level.
    level->bgLayer->set_x(expand && sx != 0 ? -(get_x() / sx) : 0);
    level->bgLayer->set_y(expand && sy != 0 ? -(get_y() / sy) : 0);
    level->buildBG();
  };
  const bool expand = RunState::scaleMode == ScaleMode::ExpandView;
  if (expand) centre();
  placeBackground(_currentLevel, expand);
  placeBackground(loadCover_, expand);
  if (!expand) centre();
  if (growl) {
    growl->set_x(RunState::WIDTH - growl->get_width() - 10);
    growl->set_y(RunState::HEIGHT - growl->get_height() - 10);
  }
  if (returnWindow) {
    returnWindow->set_x(RunState::WIDTH / 2.0 - returnWindow->get_width() / 2);
    returnWindow->set_y(RunState::HEIGHT / 2.0 - returnWindow->get_height() / 2);
    if (returnLabel) {
      // The label is measured now: its auto-size settles when it draws.
      returnLabel->drawNow();
      const double bar = returnWindow->get_titleBar() ? returnWindow->get_titleBar()->get_height() : 0;
      returnLabel->move(returnWindow->get_width() / 2 - returnLabel->get_width() / 2,
                        returnWindow->get_height() / 2 - returnLabel->get_height() / 2 - bar / 2);
    }
  }
}

void World::deleteLevel(const std::shared_ptr<Level>& level, std::function<void()> callback) {
  TRACE("Delete level:" + (level ? level->toString() : std::string("null")));
  if (!level) return;
  if (delClient) delClient->cleanup();
  delClient = std::make_shared<server::RESTClient>("level", level->id);
  delClient->verbose = true;
  auto answered = [this, level, callback = std::move(callback)](Event& event) {
    auto client = event.targetAs<server::RESTClient>();
    if (client) client->cleanup();
    if (client && client == delClient) delClient = nullptr;
    if (event.get_type() != RESTClientEvent::SUCCESS) {
      TRACE("Error: failed to delete level:" + level->toString());
      return;
    }
    deleteFromLevelsList(level);
    if (callback) callback();
  };
  delClient->addEventListener(RESTClientEvent::SUCCESS, Listener(answered));
  delClient->addEventListener(RESTClientEvent::FAILURE, Listener(answered));
  auto client = delClient;  // a packaged answer arrives inside invoke
  client->invoke("delete");
}

void World::deleteFromLevelsList(const std::shared_ptr<Level>& level) {
  const auto found = std::find(levels.begin(), levels.end(), level);
  if (found == levels.end()) {
    TRACE("Can't find level to delete:-1");
    return;
  }
  TRACE("Found level index:" + std::to_string(found - levels.begin()));
  const std::int32_t removed = (*found)->ordinal;
  levels.erase(found);
  for (const auto& other : levels)
    if (other->ordinal >= removed && other->ordinal > 0) other->ordinal -= 1;
}

void World::checkVersion() {
  TRACE("Checking world to see if version is stale:" + std::to_string(gameVersion));
  if (versionRestClient) versionRestClient->cleanup();
  versionRestClient = requestTo("game", id, &World::onVersionCheck);
  auto client = versionRestClient;
  client->invoke("version");
}

void World::onVersionCheck(Event& event) {
  releaseAnswered(event, &World::onVersionCheck, versionRestClient);
  auto* result = dynamic_cast<RESTClientEvent*>(&event);
  bool stale = false;
  if (!result || event.get_type() != RESTClientEvent::SUCCESS) {
    TRACE("Error: world version check failed");
  } else if (const double reply = result->response.toNumber(); !std::isfinite(reply)) {
    TRACE("Error: world version check answered no number:" + platform::dynamic::Json::stringify(result->response));
  } else {
    const double latest = std::trunc(reply);
    TRACE("World version check complete. old: " + std::to_string(gameVersion) + " new:" + num::numberToString(latest));
    stale = gameVersion < latest;
  }
  dispatchEvent(std::make_shared<events::VersionCheckEvent>(stale));
}

void World::reloadProperties() {
  TRACE("Reloading game properties");
  restClient = requestTo("game", id, &World::onReloadProperties);
  auto client = restClient;
  client->invoke("properties");
}

void World::onReloadProperties(Event& event) {
  releaseAnswered(event, &World::onReloadProperties, restClient);
  auto* result = dynamic_cast<RESTClientEvent*>(&event);
  const Dynamic record = result && event.get_type() == RESTClientEvent::SUCCESS ? result->response.field("game")
                                                                                 : Dynamic();
  if (record.isObject()) {
    unmarshallProperties(record);
    TRACE("Game props reloaded");
  } else {
    TRACE("Error: game props reload failed");
  }
  dispatchEvent(std::make_shared<events::ReloadDataEvent>(events::ReloadDataEvent::GAME_RELOAD_COMPLETE));
}

void World::reloadLevelProperties() {
  TRACE("Reloading level properties");
  restClient = requestTo("level", id, &World::onReloadLevelProperties);
  auto client = restClient;
  client->invoke("reload");
}

void World::onReloadLevelProperties(Event& event) {
  releaseAnswered(event, &World::onReloadLevelProperties, restClient);
  auto* result = dynamic_cast<RESTClientEvent*>(&event);
  const Dynamic items = result && event.get_type() == RESTClientEvent::SUCCESS ? result->response : Dynamic();
  if (!items.isList()) {
    TRACE("Error: level reload failed");
    dispatchEvent(std::make_shared<events::ReloadDataEvent>(events::ReloadDataEvent::LEVEL_RELOAD_COMPLETE));
    return;
  }
  std::vector<std::int32_t> seen;
  for (std::size_t i = 0; i < items.length(); ++i) {
    const Dynamic record = items.at(i).field("level");
    const std::int32_t levelId = record.field("id").toInt();
    TRACE("level data name:" + record.field("name").toText() + " id:" + std::to_string(levelId) +
          " bgColor:" + record.field("bg_color").toText() + " ord:" + record.field("ordinal").toText());
    seen.push_back(levelId);
    const auto found = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l->id == levelId; });
    if (found != levels.end()) {
      const auto& level = *found;
      TRACE("Found existing level to update:" + level->get_name());
      level->set_name(record.field("name").asText());
      level->ordinal = record.field("ordinal").toInt();
      const double bg = record.field("bg_color").toNumber();
      level->bgColor = std::isnan(bg) ? 0 : num::toInt(bg);
    } else {
      TRACE("Level not found! must have been created:" + record.field("name").toText());
      TRACE("Unsupported for now!");
    }
    if (_currentLevel) _currentLevel->buildBG();
  }
  // A copy: each removal shifts the list, and neighbours must not be skipped.
  const auto before = levels;
  for (const auto& level : before) {
    if (std::find(seen.begin(), seen.end(), level->id) != seen.end()) continue;
    TRACE("level was deleted on server:" + level->toString());
    deleteFromLevelsList(level);
    if (level == _currentLevel) {
      TRACE("The level we're editing got deleted! We have to switch");
      if (!levels.empty()) set_level(levels.front());
    }
  }
  TRACE("Game levels reloaded");
  dispatchEvent(std::make_shared<events::ReloadDataEvent>(events::ReloadDataEvent::LEVEL_RELOAD_COMPLETE));
}

void World::screenShot(const std::shared_ptr<platform::display::Stage>& stage) {
  using platform::display::BitmapData;
  TRACE("[SNAP]");
  if (!core::Perms::get_canSave() && !(adminUserId > 0 && model::User::id == adminUserId)) {
    TRACE("no permission to update screenshot, skipping...");
    return;
  }
  if (RunState::mode == RunState::BUILD_MODE) {
    TRACE("cannot grab screenshot in build mode");
    return;
  }
  if (!_currentLevel || !stage) {
    TRACE("can't take screen shot without stage && level");
    return;
  }
  if (_viewWidth <= 0 || _viewHeight <= 0) {
    TRACE("can't take screen shot of an empty view");
    return;
  }
  // The view size comes from the game record.
  if (!core::limits::within(core::limits::BITMAP_PIXELS, std::int64_t{_viewWidth} * _viewHeight,
                            "screen shot of the view"))
    return;
  auto view = viewImage();

  const double s = std::max(double(SS_WIDTH) / _viewWidth, double(SS_HEIGHT) / _viewHeight);
  auto thumb = std::make_shared<BitmapData>(SS_WIDTH, SS_HEIGHT, false, 0xFFFFFFFF);
  platform::geom::Matrix scale;
  scale.scale(s, s);
  thumb->draw(view, scale, std::nullopt, platform::display::BlendMode::NORMAL, std::nullopt, true);

  pngClient = std::make_shared<server::RESTClient>("game", id);
  pngClient->verbose = false;
  pngClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &World::screenShotHandler));
  pngClient->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &World::screenShotHandler));
  auto client = pngClient;  // a packaged answer arrives inside invoke
  client->invoke("update_screenshot", Dynamic(), server::PostData::fromBytes(thumb->encode(thumb->get_rect())));
  view->dispose();
  thumb->dispose();
}

std::shared_ptr<platform::display::BitmapData> World::viewImage() {
  using platform::display::BitmapData;
  const auto bg = _currentLevel->bgLayer;
  const double bgX = bg ? bg->get_x() : 0;
  const double bgY = bg ? bg->get_y() : 0;
  // The HUD labels come off the interface layer and are drawn on their own, one colour pass for the border
  // tiles and one for the glyphs. Only labels on this level's interface layer are taken: putting any other
  // back there would show it where it was not.
  TRACE("hide labels...");
  const auto ui = _currentLevel->uiLayer;
  std::vector<std::shared_ptr<ui::BitmapLabel>> kept;
  for (const auto& label : logic::hud::Label::bmLabelCache) {
    if (!label || !ui || label->get_parent().get() != ui.get()) continue;
    TRACE("remove label " + label->toString());
    ui->removeChild(label);
    kept.push_back(label);
  }

  auto view = std::make_shared<BitmapData>(_viewWidth, _viewHeight, true, 0x00000000);
  platform::geom::Matrix m;
  m.translate(-bgX, -bgY);
  view->draw(std::static_pointer_cast<platform::display::DisplayObject>(_currentLevel), m, std::nullopt,
             platform::display::BlendMode::NORMAL, platform::geom::Rectangle(0, 0, _viewWidth, _viewHeight), true);

  TRACE("render labels...");
  for (const auto& label : kept) {
    platform::geom::Matrix at;
    at.translate(-bgX, -bgY);
    at.translate(label->get_x(), label->get_y());
    for (const auto& other : kept) other->set_visible(other == label);
    const auto field = label->bmTextField;
    if (field && field->glyphTileContainer && field->borderTileContainer) {
      const auto draw = [&](const std::optional<platform::geom::ColorTransform>& colours) {
        view->draw(std::static_pointer_cast<platform::display::DisplayObject>(label), at, colours,
                   platform::display::BlendMode::NORMAL, std::nullopt, false);
      };
      field->glyphTileContainer->set_visible(false);
      draw(field->borderColorXform);
      field->glyphTileContainer->set_visible(true);
      field->borderTileContainer->set_visible(false);
      draw(field->textColorXform);
      field->borderTileContainer->set_visible(true);
    }
    for (const auto& other : kept) other->set_visible(true);
  }
  for (const auto& label : kept) ui->addChild(label);
  return view;
}

void World::screenShotHandler(Event& event) {
  TRACE("screenshot uploaded");
  dispatchEvent(event.clone());
}

void World::showReturnWindow() {
  returnWindowDelay = 16;
  returnWindow->set_visible(true);
  returnWindow->set_alpha(0.9);
  if (!returnWindowListening_) {
    addEventListener(Event::ENTER_FRAME, Listener::method(this, &World::updateReturnWindow));
    returnWindowListening_ = true;
  }
}

void World::updateReturnWindow(Event&) {
  if (!returnWindow->get_visible()) return;
  const std::int32_t before = returnWindowDelay--;
  if (before < 1) {
    returnWindow->set_alpha(returnWindow->get_alpha() - 0.02);
    if (returnWindow->get_alpha() < 0.1) {
      returnWindow->set_visible(false);
      removeEventListener(Event::ENTER_FRAME, Listener::method(this, &World::updateReturnWindow));
      returnWindowListening_ = false;
    }
  }
}

void World::think(Event&) {
  // Widgets redraw at the stage rate, also on frames without a level or logic.
  com::corvix::components::Component::drawAll();
  if (!_currentLevel) return;
  curTimeSecs = platform::system::Clock::getTimer() / 1000.0;
  deltaTimeMS = (curTimeSecs - prevTimeSecs) * 1000.0;
  if (targetFrameDelta > deltaTimeMS) return;
  prevTimeSecs = curTimeSecs;
  frame = num::add(frame, 1);
  // A switch tearing a big level down goes on instead of the level's frame: the level has gone from play.
  if (switchPending_) {
    continueSwitch(Level::MAX_ENTITIES_UNLOADED_PER_FRAME);
    if (auto session = multiplayer) session->think();
    return;
  }
  if (const auto cls = buildingBehaviors_) {
    const bool left = cls->continueBehaviorBuild(GRAPH_RECORDS_PER_FRAME);
    if (buildingBehaviors_ == cls && !left) buildingBehaviors_ = nullptr;
    if (const auto screen = std::dynamic_pointer_cast<LoadingScreen>(_currentLevel); screen && left) {
      const auto [built, total] = cls->behaviorBuildProgress();
      screen->set_partLoaded(total ? static_cast<double>(built) / static_cast<double>(total) : 0.0);
    }
  } else if (!deferredBehaviors_.empty() && framesToBehaviors_-- <= 0) {
    // The answer is read on this frame and built over the next ones.
    buildingBehaviors_ = deferredBehaviors_.front();
    deferredBehaviors_.erase(deferredBehaviors_.begin());
    buildingBehaviors_->loadBehaviorsInBatches();
  }
  // The level may switch levels inside its think: keep it alive for the call.
  auto level = _currentLevel;
  zscript::FrameBudget::begin();  // the scripts of this frame share one budget
  level->think(curTimeSecs);
  zscript::FrameBudget::end();
  // Scripts can build self-referring lists every frame; between frames nothing holds a bare reference into
  // them, so the garbage is reclaimed here: as soon as the live values have doubled (a loop making cycles is
  // cut off within a frame or two) or a script stopped at a limit, and in any case now and then. Mostly only
  // the values made since the last pass are looked at, so the pause follows what scripts made, not all that
  // lives.
  const bool asked = platform::dynamic::takeCollectionRequest() || frame % kCycleCollectionFrames == 0;
  platform::dynamic::collectCyclesWhenDue(asked);
  // Held for the call: the session may be dropped from inside its own step.
  if (auto session = multiplayer) session->think();
}

}  // namespace game
