#include "game/Level.hpp"

#include <cmath>

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "server/RESTClient.hpp"
#include "util/MessageRegistry.hpp"
#include "util/Profiler.hpp"

namespace game {

namespace num = platform::system::num;
using platform::Dynamic;

std::shared_ptr<Level> Level::create(const Dynamic& record) {
  auto level = std::make_shared<Level>();
  level->readRecord(record);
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
  // The level's physics simulator is made here once physics exists.
  TRACE("new level created:" + get_name());
}

void Level::load() {
  if (loading) {
    TRACE("Level " + toString() + " is already loading!");
    return;
  }
  _loaded = false;
  loading = true;
  bgLayer = std::make_shared<platform::display::Sprite>();
  bgLayer->set_name("background layer");
  uiLayer = std::make_shared<platform::display::Sprite>();
  uiLayer->set_name("UI layer");
  clickLayer = std::make_shared<platform::display::Sprite>();
  clickLayer->set_name("Mouse Click Layer");
  // The tile renderer goes between the background and the interface layer once it exists.
  addChild(bgLayer);
  addChild(uiLayer);
  addChild(clickLayer);

  // The level's entity records ("entity", "for_level") are asked for here once entities can be built
  // from them; until then the answer is that there are none.
  loading = false;
  entityDataList = Dynamic::list();
  TRACE("level loading started");
  if (Grid::instance) Grid::instance->editLevel(true);
}

void Level::unload() {
  TRACE("unloading level:" + toString() + " is loaded:" + (_loaded ? "true" : "false"));
  if (!_loaded) return;
  _loaded = false;
  if (levelRestClient) {
    levelRestClient->cleanup();
    levelRestClient = nullptr;
  }
  safeRemoveChild(bgLayer, "bgLayer");
  safeRemoveChild(uiLayer, "uiLayer");
  safeRemoveChild(clickLayer, "clickLayer");
  if (RunState::grid) RunState::grid->hideTutorial();
  if (messageRegistry) messageRegistry->cleanup();
  smartObjects.clear();
  dynamicObjects.clear();
  loading = false;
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
  (void)flag;  // closes the grid's open entity window once the editor has one
  if (!_loaded) return;
  if (clickLayer) {
    clickLayer->set_scaleX(1);
    clickLayer->set_scaleY(1);
    clickLayer->set_x(0);
    clickLayer->set_y(0);
  }
  // Zombies, entity classes, entities, emitters and colliders are reset here once they exist.
}

bool Level::set_debug(bool value) {
  // The simulator's shapes are shown above the layers while set, once levels have simulators.
  _debug = value;
  return value;
}

void Level::think(double time) {
  (void)time;  // handed to entities, emitters and live highlighting once they exist
  util::Profiler::think();
  // Entities released during the last frame are taken off here once entities exist.
  if (nextLevel) {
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
    processEntityList(MAX_ENTITIES_PER_FRAME);
    return;
  }
  // The physics step comes first once levels have simulators; collision callbacks reach entities there.
  if (RunState::live || RunState::mode == RunState::PLAY_MODE) {
    util::Profiler::smart = static_cast<std::int32_t>(smartObjects.size());
    // Signals queued since the last frame (web replies, finished sounds) go out before entities think.
    logic::Node::evalPending();
    // Entity think, render placement and live highlighting follow here once entities think.
  }
}

void Level::processEntityList(int maxCount) {
  if (entityDataList.isNull()) return;
  TRACE("found " + std::to_string(entityDataList.length()) + " sets of entity data");
  // Only built entities count towards maxCount; skipped records do not.
  (void)maxCount;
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
    // Entities are built from their class in the world's library; the library fills once entity
    // classes load, so until then every record's class is missing.
    TRACE("[ERROR] missing entity class for id:" + record.field("entity_class_id").toText());
  }
  entityDataList = Dynamic();
  _loaded = true;
  dispatchEvent(std::make_shared<platform::events::Event>(LOADED));
  if (RunState::mode != RunState::BUILD_MODE) {
    if (auto world = World::_instance) world->play();
  }
}

void Level::safeRemoveChild(const std::shared_ptr<platform::display::DisplayObject>& child, const std::string& name) {
  if (child && contains(child) && child.get() != this) {
    if (auto parent = child->get_parent()) parent->removeChild(child);
  } else {
    TRACE("Error: unable to remove child:" + name);
  }
}

std::string Level::toString() const { return "[Level '" + get_name() + "' id:" + std::to_string(id) + "]"; }

}  // namespace game
