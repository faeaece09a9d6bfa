#pragma once
// The Shader block: lays one screen effect over the level, one of its layers, its interface or the tiles of the
// entities that switch it on. "on" builds the effect from the working settings, "off" takes it off its targets;
// value inputs change some settings while it runs, and once per logic frame it writes the seconds since its
// last on or off into the effect's uTime.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::display {
class DisplayObject;
class Shader;
class ShaderFilter;
}  // namespace platform::display
namespace game {
class Level;
}

namespace logic::properties {

class Shader : public Node {
 public:
  static constexpr const char* SHADER_CRT = "retro tv";
  static constexpr const char* SHADER_GLITCH = "glitch";
  static constexpr const char* SHADER_DOT = "dot screen";
  static constexpr const char* SHADER_BLUR = "blur";
  static constexpr const char* SHADER_SHOCKWAVE = "shockwave";
  static constexpr const char* SHADER_WAVY = "wavy";
  static constexpr const char* SHADER_FILM = "film";
  static constexpr const char* SHADER_HEX = "hexagon";
  static constexpr const char* SHADER_GRAY = "grayscale";
  static constexpr const char* SHADER_PIXELIZE = "pixelize";
  static constexpr const char* SHADER_INVERT = "invert";
  static constexpr const char* SHADER_HUE = "color shift";
  static constexpr const char* SHADER_THRESH = "threshold";
  static constexpr const char* SHADER_HQ2X = "hq2x";
  static constexpr const char* SHADER_CALIBRATE = "calibration";
  static constexpr std::int32_t MODE_WORLD = 1;
  static constexpr std::int32_t MODE_FG = 2;
  static constexpr std::int32_t MODE_BG = 3;
  static constexpr std::int32_t MODE_UI = 4;
  static constexpr std::int32_t MODE_OBJECT = 5;
  static constexpr std::int32_t MODE_TEXT = 6;
  // The kinds in the order the settings panel offers them.
  static const std::vector<std::string> shaderNames;

  static constexpr bool resetOnToggleMode = true;
  Shader(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_type() const { return _type; }
  // A new kind gets its defaults and its input ports; a running effect is rebuilt as the new kind.
  std::string set_type(const std::string& type);
  std::int32_t get_mode() const { return _mode; }
  // A running effect moves to the new mode's targets.
  std::int32_t set_mode(std::int32_t mode);

  void resetDefaults();
  // Writes `settings` into the running effect, when it is of the block's kind.
  void applySettings();
  void addShader(const EntityPtr& entity);
  void removeShader(const EntityPtr& entity);
  bool running() const { return shaderFilter != nullptr; }

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void resetEntity(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resizeHandler(platform::events::Event& event);
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  const NodePropertyTable& properties() const override;

  std::vector<double> settings;
  std::vector<double> runtimeSettings;
  std::shared_ptr<platform::display::Shader> shader;
  // By entity id (ids are never reused); the entities themselves are held weakly.
  std::map<std::int32_t, std::weak_ptr<core::Entity>> shadedEntities;
  std::shared_ptr<platform::display::ShaderFilter> shaderFilter;
  double startedAt = 0;

 private:
  // The display objects a layer mode lays the effect on, first the one a resize looks at; empty (traced) with
  // no current level or no tile renderer.
  std::vector<std::shared_ptr<platform::display::DisplayObject>> layerTargets(const std::string& doing) const;
  void setSettingsRecord(const platform::Dynamic& value);
  void rebuildInputPorts();
  void readdAfterResize();

  std::string _type = SHADER_CRT;
  std::int32_t _mode = MODE_WORLD;
  bool settingsMissing_ = false;             // the record's "settings" was null or absent
  const platform::Dynamic* buildRecord_ = nullptr;  // while building: keeps the saved port ids of rebuilt ports
  std::uint32_t pendingReadd_ = 0;           // the time-out that re-adds the effect after a resize
  platform::events::Subscription resizeSub_;  // last: goes first
};

}  // namespace logic::properties
