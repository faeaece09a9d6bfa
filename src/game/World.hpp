#pragma once
// The one object of the running game: a display container holding the current level and the cover of
// level switches. It loads a game by id from the web API, keeps the game's settings and view size, and
// drives the frame loop through its single "enterFrame" listener.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "widgets/HUDWindow.hpp"

namespace platform::display {
class BitmapData;
class Shape;
class Stage;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace assets {
class SoundLibrary;
}
namespace model {
class User;
}
namespace server {
class MultiplayerController;
class RESTClient;
}  // namespace server
namespace ui {
class Growl;
}
namespace com::corvix::components {
class Label;
}

namespace core {
class EntityClass;
}

namespace game {

class Level;
class Library;
class LoadingScreen;

class World : public platform::display::Sprite {
 public:
  static constexpr std::int32_t SS_WIDTH = 300;
  static constexpr std::int32_t SS_HEIGHT = 300;
  static constexpr double TRANSITION_SECONDS = 0.5;
  // A class whose packaged behaviour answer is bigger than this (some 3,000 blocks) loads it on a later frame
  // than the game record, under the loading screen.
  static constexpr std::uintmax_t BIG_GRAPH_BYTES = 1 << 20;
  // Records of such a graph (blocks, links, the blocks' places) built in one logic frame.
  static constexpr std::size_t GRAPH_RECORDS_PER_FRAME = 2000;

  static inline std::int32_t frame = 0;  // accepted logic frames since start
  // The longest cycle garbage made since the last pass waits when nothing else makes a pass due.
  static constexpr std::int32_t kCycleCollectionFrames = 300;  // ten seconds of logic
  static inline std::int32_t currentLevelId = 0;  // id of the level last made current
  static double curTimeSecs;            // platform time of the latest frame with a level
  static std::shared_ptr<server::RESTClient> restClient;  // the game fetch or a reload in flight
  static std::shared_ptr<server::RESTClient> delClient;   // the level delete
  // The account that may update any game's thumbnail; 0: none.
  static std::int32_t adminUserId;
  static std::shared_ptr<server::RESTClient> pngClient;   // the screenshot upload
  static std::shared_ptr<World> _instance;

  // The singleton, made on the first call.
  static std::shared_ptr<World> get_instance();
  // Forgets the singleton (tests); a later get_instance makes a new one.
  static void resetInstance();
  // The running world's current level; null without a world or a level (never makes the world).
  static std::shared_ptr<Level> currentLevel();

  // Unloads whatever game the world holds and fetches the game from the web API; "complete" follows on
  // the world once the record is read, every entity class has reported and the first level has loaded.
  static void loadById(std::int32_t id);
  // The game cannot load: traced, and shown on screen by the controller (IController::loadFailed) with the file
  // and the error.
  static void reportLoadFailure(const std::string& file, const std::string& error);

  World();  // use get_instance()
  ~World() override;

  std::shared_ptr<model::User> user;
  std::int32_t authorId = 0;
  std::int32_t id = 0;
  std::int32_t zembrixVersion = 0;
  std::int32_t clientVersion = 0;
  std::int32_t clientPlatform = 0;
  std::int32_t gameVersion = 0;
  std::int32_t privacySetting = 0;
  std::int32_t gravityX = 0;
  std::int32_t gravityY = 0;
  bool privateGame = false;
  bool paused = false;
  bool empty = false;
  bool initialLevelLoaded = false;
  std::vector<std::shared_ptr<Level>> levels;
  std::uint32_t loadCount = 0;  // entity classes that have not reported yet
  std::vector<std::shared_ptr<core::EntityClass>> loading;  // the game's classes in record order
  const std::shared_ptr<Library> library;                  // the game's entity classes; emptied by unload
  std::shared_ptr<ui::Growl> growl;
  std::shared_ptr<assets::SoundLibrary> soundLib;  // the game's sounds, emptied by unload
  std::shared_ptr<ui::hud::HUDWindow> returnWindow;
  std::shared_ptr<com::corvix::components::Label> returnLabel;
  std::int32_t returnWindowDelay = 0;
  std::shared_ptr<platform::display::Shape> transition;
  std::shared_ptr<server::RESTClient> versionRestClient;
  std::shared_ptr<server::MultiplayerController> multiplayer;
  double deltaTimeMS = 0;
  double prevTimeSecs = 0;
  double targetFrameDelta = 0;

  std::int32_t get_viewWidth() const { return _viewWidth; }
  std::int32_t set_viewWidth(std::int32_t value);
  std::int32_t get_viewHeight() const { return _viewHeight; }
  std::int32_t set_viewHeight(std::int32_t value);
  std::int32_t get_devTeamId() const { return _devTeamId; }
  std::int32_t set_devTeamId(std::int32_t value) { return _devTeamId = value; }
  std::int32_t get_maxPlayers() const { return _maxPlayers; }
  std::int32_t set_maxPlayers(std::int32_t value);
  bool get_teamEnabled() const;
  std::int32_t get_originX() const;
  std::int32_t get_originY() const;

  const std::shared_ptr<Level>& get_level() const { return _currentLevel; }
  // The level switch: leaves the current level, makes this one current and loads it.
  std::shared_ptr<Level> set_level(const std::shared_ptr<Level>& level);

  // Listener of the game fetch: builds the game from the record.
  void dataLoadComplete(platform::events::Event& event);
  // Listener of each entity class's "complete".
  void entityClassLoaded(platform::events::Event& event);
  // Dispatches "complete" once a level has loaded.
  void checkComplete();
  // Applies a game record's properties.
  void unmarshallProperties(const platform::Dynamic& record);
  // {"gridSize":…, "viewHeight":…, "viewWidth":…}.
  std::string toJSON() const;

  void unload();
  void unloadLevel();
  // A level switch whose old level is still tearing its entities down (one frame's batch a logic frame).
  bool get_switchPending() const { return switchPending_; }
  // Ends a switch under way at once: the old level's last entities go and the new level starts loading.
  void finishSwitch();
  // The current level builds its entities over several frames (or tears them down for a switch): the loading
  // screen covers it with the share done on its bar, until the level has loaded or goes.
  void showLoadProgress(std::size_t built, std::size_t total);
  void hideLoadProgress();
  const std::shared_ptr<LoadingScreen>& get_loadCover() const { return loadCover_; }
  void onLevelLoad(platform::events::Event& event);
  void play();
  void pause();
  // Centres the world on the logical stage and places the banner and the return window.
  void align();
  // Renders the current view into a 300 x 300 thumbnail and stores it through the web API.
  void screenShot(const std::shared_ptr<platform::display::Stage>& stage);
  // The current view as the screenshot takes it: the level without its HUD labels, then each label drawn on
  // its own. Needs a current level and a view size checked by the caller.
  std::shared_ptr<platform::display::BitmapData> viewImage();
  void screenShotHandler(platform::events::Event& event);

  // Deletes the level on the server; on success drops it from `levels` and calls back.
  void deleteLevel(const std::shared_ptr<Level>& level, std::function<void()> callback);
  // Drops the level from `levels` and closes the gap in the ordinals.
  void deleteFromLevelsList(const std::shared_ptr<Level>& level);
  // Asks for the stored game version; "VersionCheckComplete" tells whether the loaded game is stale.
  void checkVersion();
  void onVersionCheck(platform::events::Event& event);
  // Fetches the game's properties again; "gameReloadComplete" follows.
  void reloadProperties();
  void onReloadProperties(platform::events::Event& event);
  // Fetches the level list's properties again, dropping levels gone from the server; "levelReloadComplete" follows.
  void reloadLevelProperties();
  void onReloadLevelProperties(platform::events::Event& event);
  void showReturnWindow();
  void updateReturnWindow(platform::events::Event& event);

  // The "enterFrame" listener: at most one logic frame of the current level per logic interval.
  void think(platform::events::Event& event);

 private:
  void build();
  void initWindows();
  void startTransition();
  void endTransition();
  // A client for this controller and id whose replies both go to the handler.
  std::shared_ptr<server::RESTClient> requestTo(const std::string& controller, std::int32_t clientId,
                                                void (World::*handler)(platform::events::Event&));
  // Detaches the handler from the client that answered and cleans it up; clears `slot` when it holds that client.
  void releaseAnswered(platform::events::Event& event, void (World::*handler)(platform::events::Event&),
                       std::shared_ptr<server::RESTClient>& slot);
  // unloadLevel in two halves: up to the level's own unload (true when it has begun and continueUnload must end
  // it), then what follows once the level has gone.
  bool beginUnloadLevel();
  void endUnloadLevel();
  // The rest of set_level once the old level has gone: the new level made current, covered and loaded.
  void enterLevel(const std::shared_ptr<Level>& level);
  // Up to maxCount more of the old level's entities go; with none left the switch goes on.
  void continueSwitch(std::size_t maxCount);
  // Stops listening to the classes still loading, so they no longer count against a newer load.
  void detachLoadingClasses();

  std::int32_t _viewWidth = 0;
  std::int32_t _viewHeight = 0;
  std::int32_t _devTeamId = 0;
  std::int32_t _maxPlayers = 0;
  std::shared_ptr<Level> _currentLevel;
  std::shared_ptr<LoadingScreen> loadCover_;  // over a level still building its entities
  std::vector<std::shared_ptr<core::EntityClass>> deferredBehaviors_;  // classes still to load a big graph
  std::int32_t framesToBehaviors_ = 0;  // logic frames before the first of them loads
  std::shared_ptr<core::EntityClass> buildingBehaviors_;  // the one of them building its graph
  bool switchPending_ = false;                 // the current level is tearing down for a switch to switchTarget_
  std::shared_ptr<Level> switchTarget_;
  bool returnWindowListening_ = false;
  std::vector<std::shared_ptr<server::RESTClient>> pending_;  // requests sent and not yet answered
  std::string recordSource_;  // where the game record is read from (answer file or address), for failures

  // Reads the record's level list into `levels`, skipping junk entries with a trace.
  void readLevels(const platform::Dynamic& levelRecords);
};

}  // namespace game
