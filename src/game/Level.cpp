#include "game/Level.hpp"

#include <cmath>

#include <algorithm>

#include "assets/Image.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/events/DespawnEvent.hpp"
#include "base/events/LevelSaveEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "core/Perms.hpp"
#include "game/ISpriteEditor.hpp"
#include "game/LevelEditor.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/components/Emitter.hpp"
#include "logic/triggers/InView.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/physics/Limits.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "render/TileRenderSurface.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"
#include "util/MessageRegistry.hpp"
#include "util/NetworkRegistry.hpp"
#include "util/Profiler.hpp"
#include "widgets/BitmapLabel.hpp"

namespace game {

namespace num = platform::system::num;
using platform::Dynamic;

std::vector<std::pair<std::shared_ptr<core::Entity>, std::string>> Level::globals;

namespace {
// Drops the first occurrence: the lists hold an entity once.
void dropFrom(std::vector<std::shared_ptr<core::Entity>>& list, const std::shared_ptr<core::Entity>& entity) {
  if (auto it = std::find(list.begin(), list.end(), entity); it != list.end()) list.erase(it);
}
const platform::system::ResetRegistration resetOfLevelGlobals{"game::Level::globals", &Level::resetGlobals};
}  // namespace

void Level::resetGlobals() { globals.clear(); }

void Level::EntityMap::set(const EntityPtr& entity) {
  if (const auto [it, added] = at_.try_emplace(entity->key, list_.size()); !added) {
    list_[it->second] = entity;
    return;
  }
  list_.push_back(entity);
}

Level::EntityPtr Level::EntityMap::get(const std::string& key) const {
  const auto it = at_.find(key);
  return it == at_.end() ? nullptr : list_[it->second];
}

bool Level::EntityMap::erase(const std::string& key) {
  const auto it = at_.find(key);
  if (it == at_.end()) return false;
  const std::size_t place = it->second;
  at_.erase(it);
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(place));
  for (std::size_t i = place; i < list_.size(); ++i) at_[list_[i]->key] = i;
  return true;
}

std::shared_ptr<Level> Level::create(const Dynamic& record) {
  auto level = std::make_shared<Level>();
  level->readRecord(record);
  // A level without id (a new one, the loading screen) gets its simulator from load, if ever.
  if (level->id > 0) level->simulator = std::make_shared<sim::NapeSim>();
  return level;
}

Level::Level() {
  messageRegistry = std::make_shared<util::MessageRegistry>();
  set_name("gameLevel");
}

Level::~Level() = default;

void Level::readRecord(const Dynamic& record) {
  if (record.isObject()) {
    id = record.field("id").toInt();
    set_name(record.field("name").toText());
    Dynamic bg = record.field("bg_color");
    if (bg.isText() && bg.asText() == "0xFFFFFF") {
      bg = Dynamic(0xFFFFFF);
      record.setField("bg_color", bg);
    }
    const double value = bg.toNumber();
    bgColor = std::isnan(value) ? 0 : num::toInt(value);
    ordinal = num::toInt(record.field("ordinal").toNumber());
  }
  TRACE("new level created:" + get_name());
}

void Level::load() {
  if (loading) {
    TRACE("Level " + toString() + " is already loading!");
    return;
  }
  TRACE("+Use Tile Rendering");
  auto surface = render::TileRenderSurface::create();
  renderSurface = surface;
  _loaded = false;
  loading = true;
  simulator = std::make_shared<sim::NapeSim>();
  bgLayer = std::make_shared<platform::display::Sprite>();
  bgLayer->set_name("background layer");
  uiLayer = std::make_shared<platform::display::Sprite>();
  uiLayer->set_name("UI layer");
  clickLayer = std::make_shared<platform::display::Sprite>();
  clickLayer->set_name("Mouse Click Layer");
  addChild(bgLayer);
  addChild(surface);
  addChild(uiLayer);
  addChild(clickLayer);

  // A packaged answer arrives inside invoke, before the next line runs.
  levelRestClient = std::make_shared<server::RESTClient>("entity", id);
  levelRestClient->addEventListener(server::RESTClientEvent::FAILURE,
                                    platform::events::Listener::method(this, &Level::loadFailure));
  levelRestClient->addEventListener(server::RESTClientEvent::SUCCESS,
                                    platform::events::Listener::method(this, &Level::loadHandler));
  // A big packaged answer is read for a while in one piece: one frame is drawn with the loading screen first, and
  // the level's next frame reads it.
  const auto answerSize = server::RESTClient::packagedAnswerSize("entity", id, "for_level");
  framesToRequest_ = answerSize && *answerSize > BIG_ANSWER_BYTES ? 1 : -1;
  if (framesToRequest_ >= 0) {
    if (auto world = World::_instance) world->showLoadProgress(0, 1);
  } else {
    levelRestClient->invoke("for_level");
  }
  TRACE("level loading started");
  LevelHooks::editor().editLevel(true);
}

void Level::loadHandler(platform::events::Event& event) {
  TRACE("Level loading handler...");
  if (!loading) {
    TRACE("Level loading canceled");
    return;
  }
  loading = false;
  // The entities kept from earlier levels come first; insert may rewrite globals, so walk a copy.
  const auto kept = globals;
  for (const auto& [entity, word] : kept) {
    if (!entity) {
      TRACE("NULL GLOBAL ENTITY WTF?" "?!!");
      continue;
    }
    if (entity->get_cleaned()) {
      TRACE("NULL GLOBAL ENTITYCLASS WTF?" "?!!");
      continue;
    }
    TRACE("Check global:" + entity->toString());
    const std::string persistence = entity->entityClass->persistence.value_or("none");
    if (persistence == "global") {
      TRACE("Add global:" + entity->toString());
    } else if (persistence == "local" && entity->get_levelId() == id) {
      TRACE("Add persistent local:" + entity->toString());
    } else {
      continue;  // a local entity of another level stays recorded for its own
    }
    if (entity->zombie) {
      zombies.push_back(entity);
      TRACE("do not reinsert zombie:" + entity->toString());
      continue;
    }
    insert(entity);
    // The last level's registry is gone; the flag still says registered.
    entity->messagesRegistered = false;
    if (messageRegistry) messageRegistry->registerAllMailboxes(entity);
  }
  auto* reply = dynamic_cast<server::RESTClientEvent*>(&event);
  const Dynamic data = reply ? reply->response : Dynamic();
  if (data.isNull()) return;
  if (data.isObject() && data.hasField("errors")) {
    TRACE("ERROR LOADING LEVEL:" + data.field("errors").at(0).toText());
    World::reportLoadFailure(levelSource(), "the answer holds errors: " + data.field("errors").at(0).toText());
    return;
  }
  if (!data.isList()) {
    TRACE("ERROR LOADING LEVEL: not a list of entities:" + data.toText());
    World::reportLoadFailure(levelSource(), "the answer is not a list of entities");
    return;
  }
  // Records beyond the limit are dropped before any entity is made of them.
  if (!core::limits::within(core::limits::LEVEL_ENTITIES, static_cast<std::int64_t>(data.length()),
                            levelSource() + " entities"))
    core::limits::cutList(core::limits::LEVEL_ENTITIES, data);
  entityDataList = data;
  entityRecords = data.length();
  // Looked at once now, while the answer is read: records that stay for many frames would otherwise be walked
  // by the passes of the frames that build them.
  if (entityRecords > static_cast<std::size_t>(MAX_ENTITIES_PER_FRAME)) platform::dynamic::collectCycles();
}

void Level::loadFailure(platform::events::Event& event) {
  TRACE("Level load failure");
  // Without it the level would stay black for ever: the player is told which file failed and why.
  const auto* reply = dynamic_cast<const server::RESTClientEvent*>(&event);
  const auto client = event.targetAs<server::RESTClient>();
  World::reportLoadFailure(levelSource(),
                           client ? client->failureReason(reply ? reply->response : Dynamic()) : "the request failed");
}

std::string Level::levelSource() const {
  return levelRestClient ? levelRestClient->source("for_level") : toString();
}

void Level::unload() {
  if (unloadInBatches()) continueUnload(SIZE_MAX);
}

bool Level::unloadInBatches() {
  // One still under way ends first: this unload then finds the level unloaded, as it would have been.
  if (unloading_) continueUnload(SIZE_MAX);
  TRACE("unloading level:" + toString() + " is loaded:" + (_loaded ? "true" : "false"));
  // A switch still pending ends with the level; a restart of this very level would otherwise hold it for ever.
  nextLevel = nullptr;
  if (!_loaded) return false;
  _loaded = false;
  if (auto stage = mouseStage_.lock()) {
    const auto listener = platform::events::Listener::method(this, &Level::onMouseMove);
    stage->removeEventListener(platform::events::MouseEvent::MOUSE_MOVE, listener);
    stage->removeEventListener(platform::events::MouseEvent::MOUSE_DOWN, listener);
  }
  mouseStage_.reset();
  mouseHandler = false;
  framesToRequest_ = -1;
  if (levelRestClient) {
    levelRestClient->removeEventListener(server::RESTClientEvent::FAILURE,
                                         platform::events::Listener::method(this, &Level::loadFailure));
    levelRestClient->removeEventListener(server::RESTClientEvent::SUCCESS,
                                         platform::events::Listener::method(this, &Level::loadHandler));
    levelRestClient->cleanup();
    levelRestClient = nullptr;
  }
  // The Emitter blocks let go of their entities' emitters first.
  logic::components::Emitter::resetAllNodes(false);
  // Resets the level's emitters, forgets them and releases the particle pool.
  core::ParticleEmitter::releaseForLevel(*this);
  if (auto merger = simulator ? simulator->get_collisionMerger() : nullptr) merger->destroyColliders();
  safeRemoveChild(bgLayer, "bgLayer");
  safeRemoveChild(uiLayer, "uiLayer");
  safeRemoveChild(clickLayer, "clickLayer");
  if (auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(renderSurface))
    safeRemoveChild(surface, "renderSurface");
  if (_debug) safeRemoveChild(simulatorDisplay(), "simulator");
  if (simulator) simulator->cleanup();
  zombies.clear();
  // What the last frame removed is released before the level's own entities go.
  drainDeadList();
  auto& all = teardown_;
  all.clear();
  for (const auto* map : {&entities, &bgEntities, &uiEntities}) all.insert(all.end(), map->begin(), map->end());
  // Riders go with the entity that carries them. They are taken off first: detaching would despawn them,
  // leaving stored riders as zombies of a level that is going away. Persistent carriers keep theirs.
  riders_.clear();
  for (const auto& entity : all) {
    if (!entity || entity->get_cleaned() || entity->entityClass->persistence != std::string("none")) continue;
    riders_.insert(riders_.end(), entity->attachments.begin(), entity->attachments.end());
    entity->attachments.clear();
  }
  teardownTotal_ = all.size();
  // The entities go in continueUnload, the rest of the unload once they have.
  unloading_ = true;
  return true;
}

bool Level::continueUnload(std::size_t maxCount) {
  if (!unloading_) return false;
  // Last first: each leaves the end of its map and of its tile list, so a big level goes in linear time.
  for (std::size_t n = 0; n < maxCount && !teardown_.empty(); ++n) {
    const auto entity = std::move(teardown_.back());
    teardown_.pop_back();
    if (!entity || entity->get_cleaned()) continue;
    removeEntity(entity);
    entity->cleanup();
  }
  if (!teardown_.empty()) return true;
  teardown_.shrink_to_fit();
  teardownTotal_ = 0;
  unloading_ = false;
  const auto riders = std::move(riders_);
  riders_ = {};
  for (const auto& rider : riders)
    if (rider && !rider->get_cleaned()) rider->cleanup();
  // The removals above must not reach the next load's first frame: it would take the persistent entities
  // it has just re-inserted off the per-frame lists.
  deadList.clear();
  entities.clear();
  bgEntities.clear();
  uiEntities.clear();
  spaceMap = {};
  LevelHooks::editor().hideTutorial();
  if (renderSurface) renderSurface->cleanup();
  if (messageRegistry) messageRegistry->cleanup();
  smartObjects.clear();
  dynamicObjects.clear();
  if (auto world = World::_instance; world && world->multiplayer) world->multiplayer->resetLevelData();
  // A label font's tile map is shared by every label of the font and may sit in the going level's layers.
  for (const auto& entry : ui::BitmapLabel::fontCache) {
    const auto map = entry.second ? entry.second->tilemap : nullptr;
    if (auto parent = map ? map->get_parent() : nullptr; parent && parent->contains(map)) parent->removeChild(map);
  }
  loading = false;
  return false;
}

void Level::fillBackground() {
  if (!bgLayer) return;
  auto world = World::_instance;
  const double w = world ? world->get_viewWidth() : 0;
  const double h = world ? world->get_viewHeight() : 0;
  auto& g = bgLayer->get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(bgColor) & 0xFFFFFF);
  g.drawRect(0, 0, w, h);
  g.endFill();
}

void Level::buildBG() {
  if (renderSurface) renderSurface->resize();
  fillBackground();
  if (auto stage = findStage())
    stage->set_color(RunState::scaleMode == ScaleMode::ExpandView ? static_cast<std::uint32_t>(bgColor) : 0u);
}

void Level::reset(bool flag) {
  (void)flag;  // closes the grid's open pop-up window once the editor has one
  if (!_loaded) return;
  if (renderSurface) {
    renderSurface->bgDirty();
    renderSurface->set_spriteMode(RunState::mode == RunState::BUILD_MODE);
    renderSurface->setMaskEnabled(RunState::live && RunState::mode == RunState::PLAY_MODE);
  }
  if (clickLayer) {
    clickLayer->set_scaleX(1);
    clickLayer->set_scaleY(1);
    clickLayer->set_x(0);
    clickLayer->set_y(0);
  }
  const auto risen = std::move(zombies);
  zombies = {};
  for (const auto& zombie : risen) {
    if (!zombie || zombie->get_cleaned() || !zombie->get_canReset()) {
      TRACE("NOT resurrecting:" + (zombie ? zombie->toString() : std::string("null")));
      continue;
    }
    TRACE("resurrecting:" + zombie->toString());
    insert(zombie);
    zombie->reset();
  }
  if (auto world = World::_instance; world && world->library) {
    for (const auto& cls : world->library->get_allFG()) cls->reset();
    for (const auto& cls : world->library->get_allBG()) cls->reset();
    for (const auto& cls : world->library->get_allUI()) cls->reset();
  }
  // By index: a reset may add or drop entities.
  for (auto* list : {&smartObjects, &dynamicObjects})
    for (std::size_t i = 0; i < list->size(); ++i)
      if (const auto entity = (*list)[i]; entity && !entity->get_cleaned()) entity->reset();
  core::ParticleEmitter::resetForLevel(*this);
  if (auto nape = std::dynamic_pointer_cast<sim::NapeSim>(simulator))
    nape->collisionMerger->reset(nape->space, simulator);
}

bool Level::set_debug(bool value) {
  if (_debug == value) return value;
  _debug = value;
  // The simulator's shapes are shown above the layers while set.
  if (auto display = simulatorDisplay()) {
    if (value && display->get_parent().get() != this)
      addChild(display);
    else if (!value && display->get_parent().get() == this)
      removeChild(display);
  }
  return value;
}

std::shared_ptr<platform::display::DisplayObject> Level::simulatorDisplay() const {
  return std::dynamic_pointer_cast<platform::display::DisplayObject>(simulator);
}

void Level::drainDeadList() {
  while (!deadList.empty()) {
    const auto entity = std::move(deadList.back());
    deadList.pop_back();
    if (!entity) continue;
    // Placed entities were released by their remover or wait as zombies; transient ones end here.
    // A block that removed its own spawn may have cleaned it up already.
    if (entity->get_id() < 0) {
      if (!entity->get_cleaned()) entity->cleanup();
      if (auto particle = entity->particle.lock()) particle->state = core::Particle::STATE_DEAD;
    }
    dropFrom(smartObjects, entity);
    dropFrom(dynamicObjects, entity);
  }
}

void Level::updateViewBounds() {
  auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(renderSurface);
  if (!surface) return;
  const auto& rect = surface->viewRect;
  const auto& scroll = surface->scroll;
  double left = rect.x - scroll.x;
  double top = rect.y - scroll.y;
  double right = rect.x + rect.width - scroll.x;
  double bottom = rect.y + rect.height - scroll.y;
  // A zoomed foreground shows less (or more) of the level about the same centre.
  const double zoom = surface->fgLayer ? surface->fgLayer->get_scaleX() : 1;
  if (zoom != 1) {
    const double w = right - left;
    const double h = bottom - top;
    const double zw = w / zoom;
    const double zh = h / zoom;
    left -= (zw - w) / 2;
    top -= (zh - h) / 2;
    right = left + zw;
    bottom = top + zh;
  }
  viewBounds.update(left, top, right, bottom);
}

void Level::think(double time) {
  util::Profiler::think();
  drainDeadList();
  if (nextLevel) {
    // Frozen while a switch is pending; the switch happens once the delay has run out.
    const std::int32_t before = switchDelay--;
    if (before < 1) {
      TRACE("nextLevel found, and delay hit:" + nextLevel->toString());
      auto target = nextLevel;
      nextLevel = nullptr;
      switchDelay = 1;
      if (auto world = World::_instance) world->set_level(target);
    }
    return;
  }
  if (loading || !_loaded || !RunState::startupComplete) {
    if (framesToRequest_ >= 0) {
      if (framesToRequest_-- > 0) return;
      // Held: a packaged answer arrives inside invoke, and its handlers may let the client go.
      if (const auto client = levelRestClient) client->invoke("for_level");
      return;
    }
    processEntityList(MAX_ENTITIES_PER_FRAME);
    // A level that takes more than one batch shows the loading screen with the share built so far.
    if (!entityDataList.isNull())
      if (auto world = World::_instance) world->showLoadProgress(entityRecords - entityDataList.length(), entityRecords);
    return;
  }
  // Collision callbacks reach entities during the step, before they think.
  auto world = World::_instance;
  const bool paused = world && world->paused;
  if (simulator && !paused) {
    util::Profiler::startPhysics();
    simulator->update();
    util::Profiler::endPhysics();
  }
  if (RunState::live || RunState::mode == RunState::PLAY_MODE) {
    util::Profiler::smart = static_cast<std::int32_t>(smartObjects.size());
    if (logic::triggers::InView::viewInUse) updateViewBounds();
    // Signals queued since the last frame (web replies, finished sounds) go out before entities think.
    logic::Node::evalPending();
    // Walked by index with the length read each time: an entity spawned by a block thinks in this frame.
    // Each is held while it runs, as its think may drop it from the list.
    for (std::size_t i = 0; i < smartObjects.size() && !logic::Node::halted(); ++i)
      if (const auto entity = smartObjects[i]; entity && !entity->get_cleaned()) entity->think(time);
    for (std::size_t i = 0; i < smartObjects.size(); ++i) {
      const auto entity = smartObjects[i];
      if (!entity || entity->get_cleaned()) continue;
      entity->preRender();
      for (std::size_t j = 0; j < entity->attachments.size(); ++j)
        if (const auto rider = entity->attachments[j]; rider && !rider->get_cleaned()) rider->preRender();
    }
    for (std::size_t i = 0; i < dynamicObjects.size(); ++i)
      if (const auto entity = dynamicObjects[i]; entity && !entity->get_cleaned()) entity->preRender();
    if (!paused) core::ParticleEmitter::thinkAll(*this, time);
  }
  // Highlights of the frame's signals age, live links scroll, the level on screen redraws.
  if (RunState::live) logic::LiveMode::think(time);
  if (const auto spriteEditor = drawWindow.lock()) spriteEditor->think();
  if (_debug && simulator) {
    // The shapes follow the camera.
    if (auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(renderSurface)) {
      if (auto display = simulatorDisplay()) {
        display->set_x(surface->scroll.x);
        display->set_y(surface->scroll.y);
      }
    }
    simulator->render();
  }
  if (RunState::mode != RunState::BUILD_MODE && renderSurface) renderSurface->render();
  newMouse.reset();
}

void Level::processEntityList(int maxCount) {
  if (entityDataList.isNull()) return;
  TRACE("found " + std::to_string(entityDataList.length()) + " sets of entity data");
  auto world = World::_instance;
  int count = 0;
  while (entityDataList.length() > 0) {
    // Built from the end of the list, so the entity of the first record is inserted last.
    auto list = entityDataList.asList();
    const Dynamic wrapper = list->back();
    list->pop_back();
    if (!wrapper.isObject()) {
      TRACE("cowardly refusing to parse this:" + wrapper.toText());
      continue;
    }
    const Dynamic record = wrapper.field("entity");
    const Dynamic classId = record.field("entity_class_id");
    auto cls = world && world->library ? world->library->byId(classId.toInt()) : nullptr;
    if (!cls) {
      TRACE("[ERROR] missing entity class for id:" + classId.toText());
      continue;
    }
    if (!cls->get_image()) {
      TRACE("[ERROR] missing image for entity class:" + cls->toString());
      continue;
    }
    const std::int32_t recordId = record.field("id").toInt();
    if (const auto global = std::find_if(globals.begin(), globals.end(),
                                         [&](const auto& kept) { return kept.first && kept.first->get_id() == recordId; });
        global != globals.end()) {
      // Re-inserted by the reply handler: the placed copy is not built again.
      TRACE("SKIP duplicate insert of global object:" + global->first->toString());
      continue;
    }
    const Dynamic posX = record.field("grid_pos_x");
    const Dynamic posY = record.field("grid_pos_y");
    double gx = posX.toNumber();
    double gy = posY.toNumber();
    // An absent position reads as 0; anything else that is not a finite number cannot be placed.
    if ((!posX.isNull() && !posX.isNumber()) || (!posY.isNull() && !posY.isNumber()) ||
        (posX.isNumber() && !std::isfinite(gx)) || (posY.isNumber() && !std::isfinite(gy))) {
      TRACE("[ERROR] bad grid position in entity record:" + record.toText());
      continue;
    }
    if (posX.isNull()) gx = 0;
    if (posY.isNull()) gy = 0;
    const double cell = RunState::cellSize;
    if (world && world->zembrixVersion < 2) {
      gx -= core::Entity::legacyOffsetX;
      gy -= core::Entity::legacyOffsetY;
    }
    // Skipped, not clamped: a clamped entity would stand at the world's edge, somewhere its author never put
    // it, and several would pile up there.
    if (constexpr double limit = platform::physics::limits::kMaxCoordinate;
        !(std::abs(cell * gx) <= limit && std::abs(cell * gy) <= limit)) {
      TRACE("[ERROR] grid position out of range (beyond " + num::numberToString(limit) + " pixels) of " +
            cls->get_name() + " entity " + record.field("id").toText() + ": " + posX.toText() + "," + posY.toText());
      continue;
    }
    const std::int32_t x = num::toInt(cell * gx);
    const std::int32_t y = num::toInt(cell * gy);
    auto entity = core::Entity::create(cls, x, y, cls->get_image()->clone(), id);
    // The player object of a record is this peer's own; every other client makes a copy of it for this one.
    if (world && world->zembrixVersion >= 2 && cls->get_replicationPolicy() == server::ReplicationPolicy::Pawn) {
      entity->isMine = true;
      if (world->multiplayer)
        world->multiplayer->addPawnSpec({cls, x, y, recordId, id, record.field("name").toText()});
    }
    entity->set_id(recordId);
    entity->name = record.field("name").toText();
    insert(entity);
    const Dynamic sx = record.field("scale_x");
    const Dynamic sy = record.field("scale_y");
    if (record.hasField("scale_x") && record.hasField("scale_y") && (sx.toNumber() != 1 || sy.toNumber() != 1)) {
      // A scale that cannot be drawn or simulated leaves the entity at its built size.
      constexpr double limit = platform::physics::limits::kMaxScale;
      if (std::abs(sx.toNumber()) <= limit && std::abs(sy.toNumber()) <= limit)
        entity->updateInitialScale(sx.toNumber(), sy.toNumber());
      else
        TRACE("[ERROR] scale out of range (beyond " + num::numberToString(limit) + ") of " + entity->toString() + ": " +
              sx.toText() + "," + sy.toText() + ", kept at 1");
    }
    if (cls->networkEnabled) entity->updateNetworking();
    if (++count >= maxCount) {
      TRACE("processed " + std::to_string(count) + " entities without finding the end, bail");
      return;
    }
  }
  if (world && world->multiplayer) world->multiplayer->onLevelLoaded();
  entityDataList = Dynamic();
  _loaded = true;
  if (renderSurface) renderSurface->set_spriteMode(RunState::mode == RunState::BUILD_MODE);
  dispatchEvent(std::make_shared<platform::events::Event>(LOADED));
  if (RunState::mode != RunState::BUILD_MODE) {
    if (auto nape = std::dynamic_pointer_cast<sim::NapeSim>(simulator))
      nape->collisionMerger->buildColliders(nape->space, simulator);
    if (auto w = World::_instance) w->play();
  }
}

namespace {
std::int32_t levelLayerOf(const core::EntityClass& cls) {
  if (cls.bgGlobalLayer) return Level::MAP_BG;
  if (cls.uiGlobalLayer) return Level::MAP_UI;
  return Level::MAP_FG;
}
}  // namespace

Level::EntityMap& Level::mapOf(std::int32_t layer) {
  if (layer == MAP_BG) return bgEntities;
  if (layer == MAP_UI) return uiEntities;
  return entities;
}

bool Level::insert(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR - cannot insert a missing or cleaned entity into " + toString());
    return true;
  }
  const auto cls = entity->entityClass;
  const std::int32_t layer = levelLayerOf(*cls);
  if (layer != MAP_BG) updatePersistence(entity);
  mapOf(layer).set(entity);
  insertSpaceMap(entity, layer);
  if (messageRegistry) messageRegistry->registerAllMailboxes(entity);
  if (needsThinking(*entity)) makeSmartObject(entity);
  handleDynamic(entity);
  if (renderSurface) renderSurface->insert(entity, layer, entity->get_id() < 0);
  cls->refreshUI();
  entity->rebuildPhysics(simulator);
  // The tile is placed at once, so an editing level, which runs no behaviour, shows it where it stands.
  if (!entity->get_cleaned()) entity->preRender();
  return true;
}

bool Level::updatePersistence(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) {
    TRACE("Error: cannot check persistence setting of null eclass:" + (entity ? entity->toString() : std::string("null")));
    return false;
  }
  const std::string word = entity->entityClass->persistence.value_or("none");
  const auto held = std::find_if(globals.begin(), globals.end(), [&](const auto& kept) { return kept.first == entity; });
  if (word == "none") {
    if (held != globals.end()) globals.erase(held);
    return false;
  }
  if (held != globals.end())
    held->second = word;
  else
    globals.emplace_back(entity, word);
  return true;
}

bool Level::needsThinking(const core::Entity& entity) {
  if (entity.isAttachment()) return true;
  const auto& cls = entity.entityClass;
  if (!cls) return false;
  if (cls->behaviorComponent || cls->networkEnabled) return true;
  // A class may be its own ancestor in a broken record: the walk stops after as many steps as can be distinct.
  std::vector<const core::EntityClass*> seen{cls.get()};
  for (auto ancestor = cls->parent; ancestor; ancestor = ancestor->parent) {
    if (std::find(seen.begin(), seen.end(), ancestor.get()) != seen.end()) break;
    seen.push_back(ancestor.get());
    if (ancestor->behaviorComponent || ancestor->networkEnabled) return true;
  }
  return false;
}

namespace {
// The integer parts of the entity's grid position, or nothing for a position that is not a number.
bool gridCell(const core::Entity& entity, std::int32_t& x, std::int32_t& y) {
  const double gx = entity.gridPos.x;
  const double gy = entity.gridPos.y;
  if (!std::isfinite(gx) || !std::isfinite(gy)) return false;
  x = num::toInt(std::trunc(gx));
  y = num::toInt(std::trunc(gy));
  return true;
}
bool validLayer(std::int32_t layer) { return layer >= Level::MAP_BG && layer <= Level::MAP_UI; }
}  // namespace

void Level::insertSpaceMap(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (!entity || entity->get_cleaned() || !validLayer(layer) || !gridCell(*entity, x, y)) {
    TRACE("ERROR - cannot insert bogus entity into spacemap");
    return;
  }
  const std::int32_t cols = std::max(1, entity->entityClass->get_cols());
  const std::int32_t rows = std::max(1, entity->entityClass->get_rows());
  auto& map = spaceMap[static_cast<std::size_t>(layer)];
  for (std::int32_t i = 0; i < cols; ++i)
    for (std::int32_t j = 0; j < rows; ++j) {
      auto& cell = map[x + i][y + j];
      // A second insert of the same entity (a restart's zombie) must not list it twice.
      if (std::find(cell.begin(), cell.end(), entity) == cell.end()) cell.push_back(entity);
    }
}

void Level::deleteSpaceMap(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (!entity || entity->get_cleaned() || !gridCell(*entity, x, y)) {
    TRACE("ERROR - cannot delete bogus entity from spacemap");
    return;
  }
  if (!validLayer(layer)) {
    TRACE("ERROR - cannot delete entity from bogus spacemap");
    return;
  }
  auto& map = spaceMap[static_cast<std::size_t>(layer)];
  const auto column = map.find(x);
  if (column == map.end() || column->second.find(y) == column->second.end()) {
    TRACE("ERROR - cannot delete entity from bogus spacemap");
    return;
  }
  const std::int32_t cols = std::max(1, entity->entityClass->get_cols());
  const std::int32_t rows = std::max(1, entity->entityClass->get_rows());
  for (std::int32_t i = 0; i < cols; ++i) {
    const auto col = map.find(x + i);
    if (col == map.end()) continue;
    for (std::int32_t j = 0; j < rows; ++j) {
      const auto cell = col->second.find(y + j);
      if (cell == col->second.end()) continue;
      if (auto it = std::find(cell->second.begin(), cell->second.end(), entity); it != cell->second.end())
        cell->second.erase(it);
    }
  }
}

const std::vector<std::shared_ptr<core::Entity>>* Level::editingCell(std::int32_t x, std::int32_t y) const {
  const std::int32_t layer = RunState::editingLayer;
  if (!validLayer(layer)) return nullptr;
  const auto& map = spaceMap[static_cast<std::size_t>(layer)];
  const auto column = map.find(x);
  if (column == map.end()) return nullptr;
  const auto cell = column->second.find(y);
  return cell == column->second.end() ? nullptr : &cell->second;
}

std::shared_ptr<core::Entity> Level::cellContents(std::int32_t x, std::int32_t y) const {
  const auto* cell = editingCell(x, y);
  return cell && !cell->empty() ? cell->front() : nullptr;
}

void Level::allCellContents(std::vector<std::shared_ptr<core::Entity>>& list, std::int32_t x, std::int32_t y) const {
  if (const auto* cell = editingCell(x, y))
    for (const auto& entity : *cell)
      if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
}

void Level::removeEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR - attempted to removeEntity() on cleaned entity");
    return;
  }
  const auto cls = entity->entityClass;
  // It stays on the per-frame lists until the next frame takes it off the dead list: it may still think
  // in the rest of this one.
  if (cls->bgGlobalLayer) {
    removeBgEntity(entity);
    deadList.push_back(entity);
    return;
  }
  if (cls->uiGlobalLayer) {
    removeUiEntity(entity);
    cls->removeUI();
    deadList.push_back(entity);
    return;
  }
  deleteSpaceMap(entity, MAP_FG);
  if (renderSurface) renderSurface->remove(entity, MAP_FG, entity->get_id() < 0);
  if (messageRegistry) messageRegistry->unregisterAllMailboxes(entity);
  deadList.push_back(entity);
  entity->detachAll();
  entities.erase(entity->key);
  if (simulator && entity->physics) simulator->destroyPhysics(entity->physics);
  if (!entity->get_cleaned()) entity->entityClass->removeUI();
}

namespace {
// Background and interface entities leave the same way, each from its own layer and map.
void removeLayerEntity(Level& level, Level::EntityMap& map, const std::shared_ptr<core::Entity>& entity,
                       std::int32_t layer, const char* kind) {
  TRACE(std::string("removing ") + kind + " entity:" + entity->toString() + " and image:" +
        (entity->get_image() ? "image" : "null"));
  level.deleteSpaceMap(entity, layer);
  if (level.renderSurface) level.renderSurface->remove(entity, layer, false);
  if (level.messageRegistry) level.messageRegistry->unregisterAllMailboxes(entity);
  map.erase(entity->key);
  TRACE(std::string("destroy ") + (layer == Level::MAP_BG ? "bg" : "ui") + " physics:" +
        (entity->physics ? "physics" : "null"));
  if (level.simulator && entity->physics) level.simulator->destroyPhysics(entity->physics);
}
}  // namespace

void Level::removeBgEntity(const std::shared_ptr<core::Entity>& entity) {
  removeLayerEntity(*this, bgEntities, entity, MAP_BG, "background");
}

void Level::removeUiEntity(const std::shared_ptr<core::Entity>& entity) {
  removeLayerEntity(*this, uiEntities, entity, MAP_UI, "UI");
}

namespace {
// The session forgets a networked entity that leaves play; the other clients hear of it from its owner: this
// client for its own pawns, the host for everything else.
void announceDespawn(const std::shared_ptr<core::Entity>& entity) {
  const auto world = World::_instance;
  const auto cls = entity->entityClass;  // a listener may clean the entity
  if (!world || !world->multiplayer || !cls || !cls->networkEnabled) return;
  const auto& session = world->multiplayer;
  session->cleanupNetworking(entity);
  if (cls->get_replicationPolicy() == server::ReplicationPolicy::None) return;
  const bool pawn = entity->get_isPawn();
  if ((pawn && entity->isMine) || (!pawn && session->isHost())) session->onSharedObjectDespawn(entity->get_id());
}
}  // namespace

void Level::despawn(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) return;
  removeEntity(entity);
  if (entity->get_id() > 0) {
    if (std::find(zombies.begin(), zombies.end(), entity) == zombies.end()) zombies.push_back(entity);
    entity->zombie = true;
  }
  entity->detachAll();
  if (entity->entityClass) entity->entityClass->dispatchEvent(std::make_shared<events::DespawnEvent>(entity));
  announceDespawn(entity);
  entity->running = false;
}

void Level::makeSmartObject(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) return;
  dropFrom(dynamicObjects, entity);
  if (std::find(smartObjects.begin(), smartObjects.end(), entity) == smartObjects.end()) smartObjects.push_back(entity);
}

void Level::handleDynamic(const std::shared_ptr<core::Entity>& entity) {
  if (!entity || entity->get_cleaned()) return;
  const auto& cls = *entity->entityClass;
  if (cls.behaviorComponent) {
    makeSmartObject(entity);
    return;
  }
  // A thinking entity places itself each frame; listing it here too would place it twice.
  if (std::find(smartObjects.begin(), smartObjects.end(), entity) != smartObjects.end()) return;
  dropFrom(dynamicObjects, entity);
  if (cls.get_moves() || cls.get_physicsRotEnabled() || cls.dynamicRender) dynamicObjects.push_back(entity);
}

void Level::destroyEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) {
    TRACE("Error: cannot remove null entity");
    return;
  }
  TRACE("destroyEntity:" + entity->toString() + " from server");
  if (entity->get_cleaned()) {
    removeEntity(entity);  // traced there
    return;
  }
  removeEntity(entity);
  entity->cleanup();
}

void Level::safeRemoveChild(const std::shared_ptr<platform::display::DisplayObject>& child, const std::string& name) {
  if (child && contains(child) && child.get() != this) {
    if (auto parent = child->get_parent()) parent->removeChild(child);
  } else {
    TRACE("Error: unable to remove child:" + name);
  }
}

void Level::initMouse() {
  auto stage = findStage();
  if (!stage) {
    TRACE("Error: cannot init mouse with no stage");
    return;
  }
  if (mouseHandler) return;
  const auto listener = platform::events::Listener::method(this, &Level::onMouseMove);
  stage->addEventListener(platform::events::MouseEvent::MOUSE_MOVE, listener);
  stage->addEventListener(platform::events::MouseEvent::MOUSE_DOWN, listener);
  mouseStage_ = stage;
  mouseHandler = true;
}

void Level::onMouseMove(platform::events::Event& event) {
  auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  mousePos = platform::geom::Point(mouse->get_stageX(), mouse->get_stageY());
  // Level coordinates are the world's.
  if (auto world = World::_instance) mousePos = world->globalToLocal(mousePos);
  newMouse = mousePos;
  auto& registry = *util::NetworkRegistry::get_instance();
  if (registry.replicateMouseMove)
    registry.setNetMouseOut(platform::system::num::toInt(mousePos.x), platform::system::num::toInt(mousePos.y));
}

void Level::save() {
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update levels, skipping...");
    dispatchEvent(std::make_shared<platform::events::Event>(events::LevelSaveEvent::LEVEL_SAVE_FAILED));
    return;
  }
  const std::string action = id > 0 ? "update" : "new";
  if (levelRestClient) levelRestClient->cleanup();
  levelRestClient = std::make_shared<server::RESTClient>("level", id);
  levelRestClient->addEventListener(server::RESTClientEvent::FAILURE,
                                    platform::events::Listener::method(this, &Level::saveFailure));
  levelRestClient->addEventListener(server::RESTClientEvent::SUCCESS,
                                    platform::events::Listener::method(this, &Level::saveHandler));
  auto world = World::_instance;
  // The colour goes as its unsigned value: 0xFF000000 is stored negative but sent as 4278190080.
  const Dynamic params = Dynamic::record({{"game_id", world ? world->id : 0},
                                          {"bg_color", std::to_string(static_cast<std::uint32_t>(bgColor))},
                                          {"name", get_name()},
                                          {"ordinal", ordinal}});
  levelRestClient->invoke(action, params);
}

void Level::saveHandler(platform::events::Event& event) {
  auto* reply = dynamic_cast<server::RESTClientEvent*>(&event);
  const Dynamic data = reply ? reply->response : Dynamic();
  // A reply without an id cannot name the level: taking it would announce a save of a level still without id.
  if (!data.isObject() || !data.hasField("id") || data.field("id").toInt() < 1) {
    TRACE("bogus response from level save");
    dispatchEvent(std::make_shared<platform::events::Event>(events::LevelSaveEvent::LEVEL_SAVE_FAILED));
    return;
  }
  const std::int32_t newId = data.field("id").toInt();
  if (id > 0) {
    if (newId != id) TRACE("got a bad id from server save");
    return;
  }
  if (data.hasField("errors")) {
    TRACE("Error response from server:" + data.field("errors").toText());
    dispatchEvent(std::make_shared<platform::events::Event>(events::LevelSaveEvent::LEVEL_SAVE_FAILED));
    return;
  }
  TRACE("got a new level id assigned:" + std::to_string(newId));
  id = newId;
  auto self = std::static_pointer_cast<Level>(weak_from_this().lock());
  dispatchEvent(std::make_shared<events::LevelSaveEvent>(self));
}

void Level::saveFailure(platform::events::Event&) {
  TRACE("Unable to save level update!");
  dispatchEvent(std::make_shared<platform::events::Event>(events::LevelSaveEvent::LEVEL_SAVE_FAILED));
}

std::string Level::toString() const { return "[Level '" + get_name() + "' id:" + std::to_string(id) + "]"; }

}  // namespace game
