/*
 * Lays a visual effect over the level, one of its layers or single objects, and takes it off
 * again. A table describes each kind of effect; set_type() picks the entry, which decides the
 * input ports, the default settings and how addShader() builds the effect. The saved settings and
 * the working copy that signals change are kept apart, and reset() restores the second from the
 * first. trigger() feeds the clock to the effect, and a resize removes and rebuilds it.
 */
#include "logic/properties/Shader.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Port.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/ShaderFilter.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "shaders/Blur.hpp"
#include "shaders/Calibration.hpp"
#include "shaders/DotScreen.hpp"
#include "shaders/FilmShader.hpp"
#include "shaders/Glitch.hpp"
#include "shaders/GrayScale.hpp"
#include "shaders/Hexagonate.hpp"
#include "shaders/Hq2x.hpp"
#include "shaders/HueShift.hpp"
#include "shaders/Invert.hpp"
#include "shaders/Pixelated.hpp"
#include "shaders/Scanline.hpp"
#include "shaders/Shockwave.hpp"
#include "shaders/Threshold.hpp"
#include "shaders/WorldView.hpp"
#include "shaders/Wavy.hpp"

namespace logic::properties {

using platform::Dynamic;
using Effect = platform::display::Shader;
using Settings = std::vector<double>;
using Values = std::vector<std::pair<const char*, std::vector<double>>>;

namespace {

REGISTER_NODE("logic.properties.Shader", Shader)

constexpr double kPi = 3.141592653589793;

// An entry missing from a settings list reads as 0.
double at(const Settings& list, std::size_t i) { return i < list.size() ? list[i] : 0.0; }

// Instantiated for each kind in the table, so that a plain function pointer can tell whether a
// running effect belongs to it.
template <class Kind>
bool isA(const Effect& shader) {
  return dynamic_cast<const Kind*>(&shader) != nullptr;
}

// What one kind is: its ports, its defaults, how its effect is built from the working settings, what the
// settings write into a running effect, and which parameter each value input writes (null: stored only).
struct ShaderKind {
  const char* name;
  // Value inputs come first, and "on" and "off" are the last two; evaluate() finds both by
  // counting from the end.
  std::vector<std::string> inputs;
  bool timed;  // animated by uTime: adding one keeps the block active
  // A function and not a stored list, because the shockwave's defaults depend on the size of the
  // view at the time of the call.
  Settings (*defaults)();
  std::shared_ptr<Effect> (*build)(const Settings& r);
  bool (*isKind)(const Effect& shader);
  Values (*values)(const Settings& s);
  // One entry for each input ahead of "on" and "off", in the same order; its position is also the
  // index of the setting that the input overwrites.
  std::vector<const char*> valueParams;
  double valueScale;  // a value input's number is divided by this
};

const std::vector<ShaderKind>& shaderKinds() {
  // Built once and not changed afterwards, so the pointers that kindNamed() hands out stay valid.
  // The entries are filled by position and must follow the field order of ShaderKind.
  static const std::vector<ShaderKind> kinds = {
      {Shader::SHADER_CRT, {"on", "off"}, true, [] { return Settings{100, 6}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Scanline>(at(r, 0), at(r, 1));
       },
       isA<shaders::Scanline>,
       [](const Settings& s) { return Values{{"scanlines", {at(s, 0)}}, {"curve", {at(s, 1)}}}; },
       {}, 1},
      {Shader::SHADER_GLITCH, {"on", "off"}, true, [] { return Settings{0.03, 0.2, 5, 30, 0.02}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Glitch>(at(r, 0), at(r, 1), at(r, 2), at(r, 3), at(r, 4));
       },
       isA<shaders::Glitch>,
       [](const Settings& s) {
         return Values{{"shake_power", {at(s, 0)}},      {"shake_rate", {at(s, 1)}},
                       {"shake_speed", {at(s, 2)}},      {"shake_block_size", {at(s, 3)}},
                       {"shake_color_rate", {at(s, 4)}}};
       },
       {}, 1},
      {Shader::SHADER_DOT, {"on", "off"}, false, [] { return Settings{3, 4.5}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         // The constructor takes the first setting as it stands, while the value writer further on
         // sends π divided by it: the default 3 is written as about 1.047.
         return std::make_shared<shaders::DotScreen>(at(r, 0), at(r, 1));
       },
       isA<shaders::DotScreen>,
       [](const Settings& s) { return Values{{"scale", {kPi / at(s, 0)}}, {"angle", {at(s, 1)}}}; }, {}, 1},
      {Shader::SHADER_BLUR, {"focus", "on", "off"}, false, [] { return Settings{256}; },
       [](const Settings& r) -> std::shared_ptr<Effect> { return std::make_shared<shaders::Blur>(at(r, 0)); },
       isA<shaders::Blur>, [](const Settings& s) { return Values{{"textureSize", {at(s, 0)}}}; }, {"textureSize"}, 1},
      {Shader::SHADER_SHOCKWAVE, {"xpos", "ypos", "on", "off"}, true,
       [] {
         const auto world = game::World::get_instance();
         // The wave starts at the centre of the view: a view of 800 by 600 gives 400 and 300.
         return Settings{world->get_viewWidth() / 2.0, world->get_viewHeight() / 2.0, 10, 0.8, 1};
       },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Shockwave>(at(r, 0), at(r, 1), at(r, 2), at(r, 3), at(r, 4));
       },
       isA<shaders::Shockwave>,
       [](const Settings& s) {
         // Both coordinates go into a single parameter, so neither can be written alone; that is
         // why the two value inputs of this kind have null parameters and take effect at the next
         // "on".
         return Values{{"center", shaders::Shockwave::centerOf(at(s, 0), at(s, 1))},
                       {"sx", {at(s, 2)}},
                       {"sy", {at(s, 3)}},
                       {"speed", {at(s, 4)}}};
       },
       {nullptr, nullptr}, 1},
      {Shader::SHADER_WAVY, {"on", "off"}, true, [] { return Settings{10, 10, 0.01}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Wavy>(at(r, 0), at(r, 1), at(r, 2));
       },
       isA<shaders::Wavy>,
       [](const Settings& s) {
         return Values{{"speed", {at(s, 0)}}, {"wavy", {at(s, 1)}}, {"depth", {at(s, 2)}}};
       },
       {}, 1},
      {Shader::SHADER_FILM, {"on", "off"}, true, [] { return Settings{0.5, 0.3, 400}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::FilmShader>(at(r, 0), at(r, 1), at(r, 2));
       },
       isA<shaders::FilmShader>,
       [](const Settings& s) {
         return Values{{"nIntensity", {at(s, 0)}}, {"sIntensity", {at(s, 1)}}, {"sCount", {at(s, 2)}}};
       },
       {}, 1},
      {Shader::SHADER_HEX, {"on", "off"}, false, [] { return Settings{5}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Hexagonate>(at(r, 0));
       },
       isA<shaders::Hexagonate>, [](const Settings& s) { return Values{{"scale", {at(s, 0)}}}; }, {}, 1},
      {Shader::SHADER_GRAY, {"on", "off"}, false, [] { return Settings{}; },
       [](const Settings&) -> std::shared_ptr<Effect> { return std::make_shared<shaders::GrayScale>(); },
       isA<shaders::GrayScale>, [](const Settings&) { return Values{}; }, {}, 1},
      {Shader::SHADER_PIXELIZE, {"on", "off"}, false, [] { return Settings{2048}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Pixelated>(at(r, 0));
       },
       isA<shaders::Pixelated>, [](const Settings& s) { return Values{{"pixelization", {at(s, 0)}}}; }, {}, 1},
      {Shader::SHADER_INVERT, {"on", "off"}, false, [] { return Settings{}; },
       [](const Settings&) -> std::shared_ptr<Effect> { return std::make_shared<shaders::Invert>(); },
       isA<shaders::Invert>, [](const Settings&) { return Values{}; }, {}, 1},
      {Shader::SHADER_HUE, {"shift", "on", "off"}, false, [] { return Settings{50}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         // The setting is a percentage and the effect takes a fraction, so 50 becomes 0.5. The
         // constructor, the value writer and the valueScale of 100 must agree, or a signal would
         // give another result than the same number in the settings.
         return std::make_shared<shaders::HueShift>(at(r, 0) / 100);
       },
       isA<shaders::HueShift>, [](const Settings& s) { return Values{{"colorShift", {at(s, 0) / 100}}}; },
       {"colorShift"}, 100},
      {Shader::SHADER_THRESH, {"limit", "on", "off"}, false, [] { return Settings{50}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Threshold>(at(r, 0) / 100);
       },
       isA<shaders::Threshold>, [](const Settings& s) { return Values{{"thresh", {at(s, 0) / 100}}}; },
       {"thresh"}, 100},
      {Shader::SHADER_HQ2X, {"on", "off"}, false, [] { return Settings{}; },
       [](const Settings&) -> std::shared_ptr<Effect> { return std::make_shared<shaders::Hq2x>(); },
       isA<shaders::Hq2x>, [](const Settings&) { return Values{}; }, {}, 1},
      {Shader::SHADER_CALIBRATE, {"brite", "contr", "sat", "on", "off"}, false, [] { return Settings{0.15, 1.2, 1.5}; },
       [](const Settings& r) -> std::shared_ptr<Effect> {
         return std::make_shared<shaders::Calibration>(at(r, 0), at(r, 1), at(r, 2));
       },
       isA<shaders::Calibration>,
       [](const Settings& s) {
         return Values{{"brightness", {at(s, 0)}}, {"contrast", {at(s, 1)}}, {"saturation", {at(s, 2)}}};
       },
       {"brightness", "contrast", "saturation"}, 1},
  };
  return kinds;
}

const ShaderKind* kindNamed(const std::string& name) {
  for (const auto& kind : shaderKinds())
    if (name == kind.name) return &kind;
  return nullptr;
}

void traceUnknownKind(const std::string& type) { TRACE("Error - unknown shader type:" + type + ", abort!"); }

// The range test relies on the layer modes lying between MODE_WORLD and MODE_TEXT; a mode added
// outside that range would be treated as unknown.
bool isLayerMode(std::int32_t mode) {
  return mode >= Shader::MODE_WORLD && mode <= Shader::MODE_TEXT && mode != Shader::MODE_OBJECT;
}

// Used for traces: the settings 100 and 6 come out as [100,6].
std::string listText(const Settings& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i)
    text += (i ? "," : "") + platform::system::num::numberToString(list[i]);
  return text + "]";
}

// The level may be null between levels, so callers test the result before use.
std::shared_ptr<game::Level> currentLevel() { return game::World::get_instance()->get_level(); }

// These ports serve until set_type() replaces them with those of the chosen kind.
NodeSetup shaderSetup() {
  return NodeSetup{.name = "Shader", .iconName = "things_digital.png", .inputCount = 2, .outputCount = 2,
                   .inputNames = {"on", "off"}, .outputNames = {"on", "off"}, .passIndices = {true}};
}

}  // namespace

// This list is separate from the table in shaderKinds(), and a new kind needs an entry in both.
// Their order may differ, since the table is searched by name.
const std::vector<std::string> Shader::shaderNames = {
    SHADER_CRT,  SHADER_GLITCH,   SHADER_DOT,    SHADER_BLUR, SHADER_SHOCKWAVE, SHADER_WAVY,
    SHADER_HEX,  SHADER_FILM,     SHADER_GRAY,   SHADER_PIXELIZE, SHADER_INVERT, SHADER_HUE,
    SHADER_THRESH, SHADER_HQ2X,   SHADER_CALIBRATE};

Shader::Shader(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record, shaderSetup()) {
  // Restoring the type can rebuild the input ports, and rebuildInputPorts() then needs the saved
  // record. The pointer is cleared straight afterwards because the record belongs to the caller
  // and may not outlive the constructor.
  buildRecord_ = &record;
  serializable(record, {"mode", "type", "settings"});
  buildRecord_ = nullptr;
  // setSettingsRecord() lowers this flag only after reading a complete list. Saved settings have
  // to be applied after the type, whose setter overwrites them with defaults.
  if (settingsMissing_) {
    TRACE("NO SHADER SETTINGS.");
    settings.clear();
    resetDefaults();
  } else {
    TRACE("SETTINGS LOADED:");
    for (const double value : settings) TRACE("SETTING:" + platform::system::num::numberToString(value));
  }
  isTrigger = true;
  _active = true;
  // A block made before the application (a tool, a test without a window) has no stage to follow.
  if (auto* app = platform::app::Application::current()) {
    if (const auto& stage = app->stage())
      resizeSub_ = stage->subscribe(platform::events::Event::RESIZE,
                                    platform::events::Listener::method(this, &Shader::resizeHandler));
  }
}

// Changing the kind discards the settings of the old one, since the same position means something
// else in each kind. The new type must be stored before resetDefaults(), which looks the kind up
// by it, and the defaults must be in place before addShader() builds from them.
std::string Shader::set_type(const std::string& type) {
  set_status(type);
  if (type == _type) return type;
  _type = type;
  resetDefaults();
  if (running()) addShader(nullptr);
  const ShaderKind* kind = kindNamed(type);
  const std::size_t before = inputNames.size();
  inputNames = kind ? kind->inputs : std::vector<std::string>{"on", "off"};
  // Ports are rebuilt only when their number changes or does not match the names. Going from two
  // inputs to two others only relabels them; going from "on", "off" to "focus", "on", "off"
  // rebuilds them.
  if (inputNames.size() != before || inputs.size() != inputNames.size()) rebuildInputPorts();
  for (std::size_t i = 0; i < inputs.size() && i < inputNames.size(); ++i) {
    inputs[i]->name = inputNames[i];
    GraphHooks::editor().showPortLabel(*inputs[i], inputNames[i], false);
  }
  return type;
}

void Shader::rebuildInputPorts() {
  if (get_cleaned()) return;
  for (const auto& port : inputs) {
    // The editor hears of each port while it is still intact; afterwards the port's link back to
    // this block is cut, so that a holder of the old port does not reach the block through it.
    GraphHooks::editor().portRemoved(*port);
    port->cleanup();
    port->node = nullptr;
  }
  inputs.clear();
  // Outside the constructor there is no saved record to build from, and an empty value is passed.
  buildPorts(static_cast<std::int32_t>(inputNames.size()), 2, buildRecord_ ? *buildRecord_ : Dynamic());
  redrawFace();
}

std::int32_t Shader::set_mode(std::int32_t mode) {
  if (mode == _mode) return mode;
  const bool wasRunning = running();
  if (wasRunning) {
    // The removal must come before the new mode is stored, because removeShader() chooses what to
    // clear by the current mode; otherwise the old layer would keep the effect.
    removeShader(nullptr);
    shaderFilter = nullptr;
  }
  _mode = mode;
  if (wasRunning) addShader(nullptr);
  return mode;
}

void Shader::resetDefaults() {
  const ShaderKind* kind = kindNamed(_type);
  if (!kind) {
    traceUnknownKind(_type);
    return;
  }
  // Both lists are set, so numbers received through value inputs are lost as well. An unknown type
  // has returned before this point and keeps its old lists.
  settings = kind->defaults();
  runtimeSettings = settings;
  TRACE("Shader reset to default settings, type:" + _type + " settings:" + listText(settings));
}

void Shader::applySettings() {
  const ShaderKind* kind = kindNamed(_type);
  if (!kind) {
    traceUnknownKind(_type);
    return;
  }
  // The type can change while no effect runs, which leaves an effect of the former kind in shader;
  // its parameters do not fit the new settings, so it is skipped.
  if (!shader || !kind->isKind(*shader)) return;
  auto& data = shader->get_data();
  for (const auto& [name, value] : kind->values(settings)) data.setValue(name, value);
}

// Finds the display objects that the current layer mode covers. An empty result means there is
// nothing to work on, for which the reason is traced using the words in doing; callers loop over
// the result and need no check of their own.
std::vector<std::shared_ptr<platform::display::DisplayObject>> Shader::layerTargets(const std::string& doing) const {
  std::vector<std::shared_ptr<platform::display::DisplayObject>> targets;
  const auto level = currentLevel();
  if (!level) {
    TRACE("Shader: no current level to " + doing + ", skipped");
    return targets;
  }
  if (_mode == MODE_WORLD) {
    targets.push_back(level);
    return targets;
  }
  const auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  // Text sits on the level's own UI layer, so that mode can do without the tile renderer; the tile
  // layers cannot.
  if (!surface && _mode != MODE_TEXT) {
    TRACE("Shader: the level has no tile renderer to " + doing + ", skipped");
    return targets;
  }
  switch (_mode) {
    case MODE_FG:
      targets.push_back(surface->tilemapFG);
      break;
    case MODE_BG:
      targets.push_back(surface->tilemapBG);
      break;
    case MODE_UI:
      // This mode covers two objects, and the tile layer has to come first: if it is missing the
      // whole mode is skipped, whereas a missing uiLayer is merely dropped. resizeHandler() also
      // reads the first target to learn whether the effect is on.
      targets.push_back(surface->tilemapUI);
      targets.push_back(level->uiLayer);
      break;
    case MODE_TEXT:
      targets.push_back(level->uiLayer);
      break;
    default:
      break;
  }
  // A layer the level has not made yet takes nothing; the first target stays first.
  if (!targets.empty() && !targets.front()) {
    TRACE("Shader: the level has no layer to " + doing + ", skipped");
    targets.clear();
  }
  std::erase(targets, nullptr);
  return targets;
}

void Shader::addShader(const EntityPtr& entity) {
  const ShaderKind* kind = kindNamed(_type);
  if (!kind) {
    traceUnknownKind(_type);
    return;
  }
  // Built from the working settings, so numbers that arrived through value inputs while the effect
  // was off count from the start.
  shader = kind->build(runtimeSettings);
  if (kind->timed) _active = true;
  // The old effect goes first. In object mode only the given entity is cleared, but without an
  // entity every shaded object is, and the new effect then waits for a signal that brings one.
  if (running()) removeShader(entity);
  shaderFilter = std::make_shared<platform::display::ShaderFilter>(shader);
  if (isLayerMode(_mode)) {
    // The target's filter list is replaced as a whole, so of two blocks covering the same layer
    // the later one wins.
    for (const auto& target : layerTargets("lay the effect on")) target->set_filters({shaderFilter});
    return;
  }
  if (_mode != MODE_OBJECT) {
    TRACE("Error - unknown shader mode:" + std::to_string(_mode) + ", abort!");
    return;
  }
  if (!entity) {
    TRACE("Warning - unable to shade an object: no object sent the signal");
    return;
  }
  if (entity->get_cleaned() || !entity->tile) {
    TRACE("Warning - unable to shade " + entity->toString() + ": it has no tile");
    return;
  }
  entity->tile->set_shader(shader);
  // Keyed by id, so shading the same entity again replaces its entry; the pointer held is weak and
  // does not keep the entity alive.
  shadedEntities[entity->get_id()] = entity;
  // A spawned entity tells the blocks it used when it is cleaned up.
  joinNodeRefs(entity);
}

void Shader::removeShader(const EntityPtr& entity) {
  if (isLayerMode(_mode)) {
    for (const auto& target : layerTargets("take the effect off")) target->set_filters({});
    return;
  }
  if (_mode != MODE_OBJECT) {
    TRACE("Error - unknown shader mode:" + std::to_string(_mode) + ", in remove filter abort!");
    return;
  }
  if (!entity) {
    // No entity means all of them. Those already gone, or without a tile, are passed over, and the
    // map is emptied after the walk.
    for (const auto& [id, weak] : shadedEntities) {
      const auto shaded = weak.lock();
      if (shaded && shaded->tile) shaded->tile->set_shader(nullptr);
    }
    shadedEntities.clear();
    return;
  }
  if (entity->tile) entity->tile->set_shader(nullptr);
  shadedEntities.erase(entity->get_id());
}

void Shader::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const double v = numberOf(num);
  const ShaderKind* kind = kindNamed(_type);
  // An unknown type has no value inputs, so its two ports are still read as "on" and "off".
  const std::size_t valueInputs = kind ? kind->valueParams.size() : 0;
  if (index >= 0 && static_cast<std::size_t>(index) < valueInputs) {
    const auto at = static_cast<std::size_t>(index);
    // Saved settings may be shorter than the kind expects; the gap is filled with zeros, matching
    // what at() reads for a missing entry.
    if (runtimeSettings.size() <= at) runtimeSettings.resize(at + 1, 0.0);
    runtimeSettings[at] = v;
    const char* param = kind->valueParams[at];
    if (running() && param && shader) {
      if (_type == SHADER_CALIBRATE) shaderFilter->invalidate();
      // The working setting keeps the raw number while the effect gets the scaled one: 75 for the
      // hue is stored as 75 and written as 0.75. A null parameter stops at the stored number.
      shader->get_data().setValue(param, {v / kind->valueScale});
    }
    endProfile();
    return;
  }
  // Index -1 is no port but the clock tick from trigger(), and it sends nothing on.
  if (index == -1) {
    if (running()) shaderFilter->invalidate();
    // The effect sees the seconds since its start: begun at 12.5, a tick at 14 writes 1.5. The
    // caller's time must therefore run on the same clock, in seconds, as startedAt.
    if (shader) shader->get_data().setValue("uTime", {v - startedAt});
    endProfile();
    return;
  }
  startedAt = platform::system::Clock::getTimer() / 1000.0;
  const auto count = static_cast<std::int32_t>(inputs.size());
  // The position depends on the kind: calibration has three value inputs, so "on" is 3 and "off"
  // is 4, while a kind without any has them at 0 and 1. The outputs stay 0 and 1 in either case.
  if (index == count - 2) {
    addShader(entity);
    evaluateOutputs(entity, 0, num, std::nullopt, nullptr);
  } else if (index == count - 1) {
    removeShader(entity);
    evaluateOutputs(entity, 1, num, std::nullopt, nullptr);
  } else {
    endProfile();
  }
}

void Shader::trigger(const EntityPtr& entity, double now) {
  evaluate(entity, -1, now, std::nullopt, nullptr);
  // The level is marked for redrawing, so the animation goes on when nothing else in the scene
  // changes.
  if (const auto level = currentLevel()) level->invalidate();
}

void Shader::onDespawn(const EntityPtr& entity) {
  // Only the record is dropped here; the tile keeps whatever effect it has.
  if (entity) shadedEntities.erase(entity->get_id());
}

void Shader::resetEntity(const EntityPtr& entity) {
  if (entity) shadedEntities.erase(entity->get_id());
}

void Shader::reset(bool flag) {
  // A re-add still waiting from a resize belongs to the level being left.
  if (pendingReadd_) platform::app::clearTimeout(std::exchange(pendingReadd_, 0));
  const auto level = currentLevel();
  // The level's own filters are cleared whatever the mode, and so are the shaded objects below;
  // removeShader() then handles the layer of the current mode.
  if (level) {
    level->set_filters({});
  } else {
    TRACE("Shader reset with no current level: no layer to take the effect off");
  }
  for (const auto& [id, weak] : shadedEntities) {
    const auto shaded = weak.lock();
    if (shaded && shaded->tile) shaded->tile->set_shader(nullptr);
  }
  shadedEntities.clear();
  if (level) removeShader(nullptr);
  shaderFilter = nullptr;
  // Numbers that signals wrote during the run are dropped in favour of the saved settings.
  runtimeSettings = settings;
  Node::reset(flag);
}

void Shader::resizeHandler(platform::events::Event&) {
  TRACE("--- resize shader ---");
  if (!running()) {
    TRACE("no shader running, ignore...");
    return;
  }
  if (_mode == MODE_OBJECT) {
    // The entities are gathered first because removeShader() erases from the map and addShader()
    // inserts into it, which would upset a walk over the map itself. The strong pointers also keep
    // each entity alive during the rebuild.
    std::vector<EntityPtr> shaded;
    for (const auto& [id, weak] : shadedEntities)
      if (auto entity = weak.lock()) shaded.push_back(std::move(entity));
    for (const auto& entity : shaded) {
      removeShader(entity);
      addShader(entity);
    }
    return;
  }
  if (!isLayerMode(_mode)) {
    TRACE("Error - unknown shader mode:" + std::to_string(_mode) + ", in remove filter abort!");
    return;
  }
  const auto targets = layerTargets("rebuild the effect for the new size");
  // removeShader() leaves shaderFilter in place, so its presence does not show that the effect is
  // on; the first target's filter list does. An effect switched off by signal is thus not brought
  // back by a resize.
  if (targets.empty() || targets.front()->get_filters().empty()) return;
  TRACE("add and remove global shader");
  removeShader(nullptr);
  // A further resize during the wait normally finds no filter and returns above, leaving the
  // waiting call in place. This line matters when an "on" signal has restored the effect
  // meanwhile: the earlier call gives way to the new one.
  if (pendingReadd_) platform::app::clearTimeout(pendingReadd_);
  // The timer holds the block weakly, so a block destroyed during the wait is neither kept alive
  // nor called.
  const std::weak_ptr<Node> self = weak_from_this();
  pendingReadd_ = platform::app::setTimeout(
      [self] {
        if (const auto block = std::static_pointer_cast<Shader>(self.lock())) block->readdAfterResize();
      },
      2);
}

void Shader::readdAfterResize() {
  // Zero marks that no call is waiting, which keeps reset() and cleanup() from cancelling a timer
  // that has already fired.
  pendingReadd_ = 0;
  if (get_cleaned()) return;
  if (!currentLevel()) {
    TRACE("Shader: no current level to lay the effect on after the resize, skipped");
    return;
  }
  addShader(nullptr);
}

void Shader::cleanup(const Dynamic& nodeList, const Dynamic& linkList) {
  // The subscription calls back on this block, so it ends before the base class takes the block
  // apart; the waiting re-add is cancelled for the same reason.
  resizeSub_.cancel();
  if (pendingReadd_) platform::app::clearTimeout(std::exchange(pendingReadd_, 0));
  Node::cleanup(nodeList, linkList);
}

void Shader::setSettingsRecord(const Dynamic& value) {
  // Missing or refused settings give the kind's defaults.
  settingsMissing_ = true;
  if (value.isNull()) return;
  const auto refuse = [&] {
    throw std::invalid_argument("settings must be a list of numbers, not " + platform::dynamic::Json::stringify(value));
  };
  if (!value.isList()) refuse();
  // Entries are collected apart from settings, so a list refused halfway, at a text or an infinite
  // number for instance, leaves the current settings whole.
  Settings read;
  for (std::size_t i = 0; i < value.length(); ++i) {
    const Dynamic entry = value.at(i);
    if (!entry.isNumber() || !std::isfinite(entry.asFloat())) refuse();
    read.push_back(entry.asFloat());
  }
  // The working copy is not touched here; reset() carries the new list over to it.
  settings = std::move(read);
  settingsMissing_ = false;
}

const NodePropertyTable& Shader::properties() const {
  static const NodePropertyTable table = [] {
    NodePropertyTable t = PropertyTable<Shader>(Node::baseProperties())
                              .accessor("mode", &Shader::get_mode, &Shader::set_mode)
                              .accessor("type", &Shader::get_type, &Shader::set_type)
                              .table();
    // The list of numbers has to be converted both ways, so this property is added by hand. "mode"
    // and "type" go through their setters, which keeps the ports and a running effect in step with
    // an edit.
    t.add(
        "settings",
        [](const Node& n) {
          Dynamic list = Dynamic::list();
          for (const double value : static_cast<const Shader&>(n).settings) list.push(value);
          return list;
        },
        [](Node& n, const Dynamic& v) { static_cast<Shader&>(n).setSettingsRecord(v); });
    return t;
  }();
  return table;
}

}  // namespace logic::properties
