#pragma once
// Where the time of a logic frame goes: static measuring hooks for the hot paths (one flag test while off),
// and one instance that shows the results in an overlay at the top-left of the world.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bitmapFont {
class BitmapTextField;
}
namespace platform::display {
class BitmapData;
class Shape;
class Sprite;
class Tile;
class Tilemap;
class Tileset;
}  // namespace platform::display
namespace platform::events {
class Event;
}

namespace util {

// One row of the slowest blocks: milliseconds per logic frame.
struct ProfileResult {
  std::string name;
  double time = 0;
};

class Profiler : public std::enable_shared_from_this<Profiler> {
 public:
  static constexpr const char* TILEMAP_PATH = "/assets/tilemaps/";
  static constexpr std::int32_t FRAMES_TO_SUM = 60;
  static constexpr std::int32_t MAX_RESULTS = 10;
  static constexpr std::int32_t WIDTH = 300;
  static constexpr std::int32_t HEIGHT = 600;
  static constexpr std::int32_t SHORT = 76;
  static constexpr std::int32_t MAXIMIZED = 160;
  static constexpr std::int32_t MARGIN = 5;
  static constexpr std::int32_t LINE_H = 20;
  static constexpr std::int32_t COLOR_FPS = 0x2FE262;
  static constexpr std::int32_t COLOR_PHYSICS = 0xFEE440;
  static constexpr std::int32_t COLOR_BEHAVIORS = 0x00BBF9;
  static constexpr std::int32_t COLOR_OK = 0xFFFFFF;
  static constexpr std::int32_t COLOR_WARN = 0xFEAB40;
  static constexpr std::int32_t COLOR_DANGER = 0xFE4540;
  static constexpr double WARN_CUTOFF = 2.5;
  static constexpr double DANGER_CUTOFF = 5.0;
  static constexpr std::int32_t CHART_MIN = 1;
  static constexpr std::int32_t CIRCLE_SIZE = 20;
  static constexpr std::int32_t DOT_COUNT = 12;
  // Width of the panel.
  static constexpr std::int32_t PANEL_WIDTH = 143;

  // --- measuring (times in seconds unless named otherwise) ---
  static bool enabled;
  static std::int32_t frame;
  static std::map<std::string, double> behaviorStats;  // block name → seconds since the last gathering
  static std::vector<ProfileResult> behaviorResults;   // slowest first, at most MAX_RESULTS
  static bool resultsReady;
  static double behaviorsTotal;  // ms per frame
  static double physicsResults;  // ms per frame
  static std::optional<std::string> profiling;
  static double startTime;
  static double physicsStart;
  static double physicsElapsed;
  static std::int32_t entities;
  static std::int32_t smart;

  static const std::shared_ptr<Profiler>& get_instance();
  // Tests: forget the overlay and put every static back to its start value.
  static void resetInstance();
  static void resetStatics();

  // Once per logic frame: every FRAMES_TO_SUM frames the results are gathered.
  static void think() {
    if (enabled) countFrame();
  }
  static void startPhysics();
  static void endPhysics();
  static void startBehavior(const std::string& name) {
    if (enabled) beginBehavior(name);
  }
  static void endBehavior(const std::string& name) {
    if (enabled && profiling) finishBehavior(name);
  }
  static void gatherResults();
  // The current time in seconds, to hand to markEnd.
  static double markStart();
  // Traces label + " in " + elapsed milliseconds + "ms", whether enabled or not.
  static void markEnd(double start, const std::string& label);

  // --- the overlay ---
  Profiler();
  ~Profiler();
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  void show();
  void hide();
  void reset();
  void onTilemapReady(platform::events::Event* event = nullptr);
  void onClick(platform::events::Event& event);
  void onEnterFrame(platform::events::Event& event);
  void drawBG(std::int32_t height);
  // Angles in degrees: the physics share and physics plus behaviours.
  void drawGraph(double physicsAngle, double totalAngle);
  void colorPerThreshold(bitmapFont::BitmapTextField& label, double time);

  std::shared_ptr<platform::display::Sprite> display;
  std::shared_ptr<platform::display::Sprite> toggle;
  std::shared_ptr<platform::display::Sprite> charts;
  std::shared_ptr<platform::display::Shape> bg;
  std::shared_ptr<platform::display::Tile> headerTile;
  std::shared_ptr<platform::display::Tile> behaviorTile;
  std::shared_ptr<platform::display::Tile> plus;
  std::shared_ptr<platform::display::Tile> minus;
  std::vector<std::shared_ptr<platform::display::Tile>> dots1;  // physics
  std::vector<std::shared_ptr<platform::display::Tile>> dots2;  // behaviours
  std::vector<std::shared_ptr<platform::display::Tile>> dots3;  // empty
  bool visible = false;
  bool minimized = false;
  // The labels draw their glyphs into `textMap`, one tile map on the theme's bitmap font for all of them. They
  // stay null when that font is not loaded; the rest of the overlay works without them.
  std::shared_ptr<platform::display::Tilemap> textMap;
  std::shared_ptr<bitmapFont::BitmapTextField> fpsLabel;
  std::shared_ptr<bitmapFont::BitmapTextField> entitiesLabel;
  std::shared_ptr<bitmapFont::BitmapTextField> viewLabel;
  std::shared_ptr<bitmapFont::BitmapTextField> physicsLabel;
  std::vector<std::shared_ptr<bitmapFont::BitmapTextField>> behaviorLabels;
  std::vector<std::shared_ptr<platform::display::Tile>> bangs;
  std::shared_ptr<bitmapFont::BitmapTextField> behaviorTotalLabel;
  std::int32_t fpsStartTime = 0;
  std::int32_t frames = 0;
  std::int32_t fps = 0;
  std::int32_t topLine = 64;
  // The smart-object count the view label shows; -1 when it shows something else. Checked every frame, so
  // the label's text is only built when the count changes.
  std::int32_t shownSmart = -1;
  // The atlas the tiles are cut from, made on the first show and kept for the next ones.
  std::shared_ptr<platform::display::BitmapData> atlas;

 private:
  // Builds the labels into `textMap`; false (traced) when the theme's font is not loaded.
  bool makeLabels();
  // Sets a label's text when there is a label.
  static void setLabel(const std::shared_ptr<bitmapFont::BitmapTextField>& label, const std::string& text);
  static void countFrame();
  static void beginBehavior(const std::string& name);
  static void finishBehavior(const std::string& name);
  static double now();

  static std::shared_ptr<Profiler> _instance;
};

}  // namespace util
