#pragma once
// One level of the game: a display container the world shows while the level is current. Built once
// per level record; its content exists between load and unload, and each load builds it afresh.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/math/Bounds.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"

namespace core {
class Entity;
}
namespace platform::display {
class Stage;
}
namespace platform::events {
class Event;
}
namespace render {
class IRenderSurface;
}
namespace server {
class RESTClient;
}
namespace sim {
class ISim;
}
namespace util {
class MessageRegistry;
}
namespace game {

class ISpriteEditor;

class Level : public platform::display::Sprite {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;
  // The entities of one layer by their key, in insertion order; an insert with a key already there
  // replaces that entry in place. Walks yield the entities themselves.
  class EntityMap {
   public:
    void set(const EntityPtr& entity);
    EntityPtr get(const std::string& key) const;
    bool erase(const std::string& key);
    bool empty() const { return list_.empty(); }
    std::size_t size() const { return list_.size(); }
    void clear() {
      list_.clear();
      at_.clear();
    }
    const EntityPtr& back() const { return list_.back(); }
    std::vector<EntityPtr>::const_iterator begin() const { return list_.begin(); }
    std::vector<EntityPtr>::const_iterator end() const { return list_.end(); }
    const std::vector<EntityPtr>& values() const { return list_; }

   private:
    std::vector<EntityPtr> list_;
    std::unordered_map<std::string, std::size_t> at_;  // key -> place in list_: a level loads without scans
  };

  static constexpr const char* LOADED = "loaded";
  static constexpr int MAX_ENTITIES_PER_FRAME = 200;
  // Entities a level switch tears down in one frame: tearing one down costs a fraction of building it.
  static constexpr int MAX_ENTITIES_UNLOADED_PER_FRAME = 2000;
  // A packaged entity answer bigger than this (some 7,000 records) is read on the frame after the load
  // starts, under the loading screen.
  static constexpr std::uintmax_t BIG_ANSWER_BYTES = 1 << 20;
  static constexpr int MAP_BG = 0;
  static constexpr int MAP_FG = 1;
  static constexpr int MAP_UI = 2;

  // A level from a level record ("id", "name", "bg_color", "ordinal"); a null record gives an empty level.
  static std::shared_ptr<Level> create(const platform::Dynamic& record = {});
  Level();  // use create()
  ~Level() override;

  std::int32_t id = 0;
  std::int32_t ordinal = 0;
  std::shared_ptr<util::MessageRegistry> messageRegistry;
  std::vector<std::shared_ptr<core::Entity>> smartObjects;    // entities that think every frame
  std::vector<std::shared_ptr<core::Entity>> dynamicObjects;  // behaviour-less entities moved by physics
  std::shared_ptr<platform::display::Sprite> bgLayer;
  std::shared_ptr<platform::display::Sprite> uiLayer;
  std::shared_ptr<platform::display::Sprite> clickLayer;
  std::int32_t bgColor = 0xFFFFFF;
  bool loading = false;  // the entity records have been asked for and not yet answered
  std::shared_ptr<render::IRenderSurface> renderSurface;
  std::shared_ptr<sim::ISim> simulator;
  EntityMap entities;    // foreground entities
  EntityMap bgEntities;  // background entities
  EntityMap uiEntities;  // interface (HUD) entities
  std::vector<std::shared_ptr<core::Entity>> zombies;  // stored entities despawned until a restart
  // Entities removed during a frame; the next frame takes them off the per-frame lists and releases the
  // transient ones.
  std::vector<std::shared_ptr<core::Entity>> deadList;
  bool mouseHandler = false;  // the stage's pointer listeners are attached
  platform::geom::Point mousePos;
  // The pointer position of this frame only: the frame step forgets it at its end.
  std::optional<platform::geom::Point> newMouse = platform::geom::Point();
  math::Bounds viewBounds;  // the visible part of the level, in level pixels
  // The sprite editor open over the level: stepped once per logic frame while it lives.
  std::weak_ptr<ISpriteEditor> drawWindow;
  std::int32_t switchDelay = 1;
  std::shared_ptr<Level> nextLevel;  // a pending level switch
  platform::Dynamic entityDataList;  // records still to build; null when there are none to wait for
  std::size_t entityRecords = 0;     // records the answer held, for the share built shown while they build
  std::shared_ptr<server::RESTClient> levelRestClient;
  // Per layer: grid column -> grid row -> the entities covering that cell, in insertion order. Cells stay
  // (possibly empty) until unload, so the editing grid reaches a cell's entities without a search.
  using Cells = std::map<std::int32_t, std::map<std::int32_t, std::vector<std::shared_ptr<core::Entity>>>>;
  std::array<Cells, 3> spaceMap;

  // Entities kept across level switches, with their class's persistence word ("global", "local") as it
  // was when recorded, in the order they were recorded.
  static std::vector<std::pair<std::shared_ptr<core::Entity>, std::string>> globals;
  static void resetGlobals();
  // Records or forgets the entity in `globals` by its class's persistence; true when recorded.
  bool updatePersistence(const std::shared_ptr<core::Entity>& entity);

  // Builds the layers and asks for the level's entities; "loaded" follows once they are built.
  virtual void load();
  // Releases the content; a level that is not loaded only traces.
  virtual void unload();
  // The same unload, its entities and what follows them left for continueUnload: false when the level was not
  // loaded (nothing is left then). A level switch spreads a big level's over frames this way.
  bool unloadInBatches();
  // Tears down up to maxCount more entities of the unload under way, then, with none left, the rest of the
  // unload; true while some are left.
  bool continueUnload(std::size_t maxCount);
  bool get_unloading() const { return unloading_; }
  // Entities of the unload under way, and those of them torn down so far.
  std::size_t unloadTotal() const { return teardownTotal_; }
  std::size_t unloadedCount() const { return teardownTotal_ - teardown_.size(); }
  // Paints the background and sets the stage colour.
  virtual void buildBG();
  // Fills the background layer with the level's colour over the world's view.
  void fillBackground();

  // Restarts a loaded level; `flag` is set when the game does not run inside the editor.
  void reset(bool flag);
  bool get_debug() const { return _debug; }
  bool set_debug(bool value);
  bool get_loaded() const { return _loaded; }
  // One logic frame at the given time in seconds.
  void think(double time);
  // Builds up to maxCount entity records; completes the load when none are left.
  void processEntityList(int maxCount);
  // The reply to the level's entity request: a list of {"entity": record}, or {"errors": [...]}.
  void loadHandler(platform::events::Event& event);
  void loadFailure(platform::events::Event& event);
  // Where the level's entities are read from (answer file or address), for a failure shown to the player.
  std::string levelSource() const;
  // Puts the entity into the level: its tile on its class's layer, its body, its lists.
  // Always true.
  bool insert(const std::shared_ptr<core::Entity>& entity);
  void removeEntity(const std::shared_ptr<core::Entity>& entity);
  void removeBgEntity(const std::shared_ptr<core::Entity>& entity);
  void removeUiEntity(const std::shared_ptr<core::Entity>& entity);
  // Takes the entity out of play: stored ones wait as zombies for a restart, transient ones are cleaned.
  void despawn(const std::shared_ptr<core::Entity>& entity);
  void makeSmartObject(const std::shared_ptr<core::Entity>& entity);
  // Whether the entity must think each frame: attached, or its class or an ancestor class has behaviours
  // or is replicated.
  static bool needsThinking(const core::Entity& entity);
  // Lists the entity in every cell its class covers from its grid position; removal uses the position
  // at the time of the call.
  void insertSpaceMap(const std::shared_ptr<core::Entity>& entity, std::int32_t layer);
  void deleteSpaceMap(const std::shared_ptr<core::Entity>& entity, std::int32_t layer);
  // The first entity of a cell of the grid's editing layer, or null.
  std::shared_ptr<core::Entity> cellContents(std::int32_t x, std::int32_t y) const;
  // Adds the entities of a cell of the editing layer that the list does not hold yet.
  void allCellContents(std::vector<std::shared_ptr<core::Entity>>& list, std::int32_t x, std::int32_t y) const;
  // The entities of a cell of the editing layer, in insertion order, or null for a cell without a record. For a
  // caller that keeps its own membership set: the rubber band over thousands of entities cannot scan its list.
  const std::vector<std::shared_ptr<core::Entity>>* editingCell(std::int32_t x, std::int32_t y) const;
  // Stores the level's settings: "new" for a level without id, else "update". Needs save rights.
  void save();
  // A creation reply adopts the id the server assigned and announces "levelSaved".
  void saveHandler(platform::events::Event& event);
  void saveFailure(platform::events::Event& event);
  void handleDynamic(const std::shared_ptr<core::Entity>& entity);
  // The editor's deletion of an entity from the level; the editor then deletes its stored record.
  void destroyEntity(const std::shared_ptr<core::Entity>& entity);
  // Takes every entity off the dead list, last in first out: off the per-frame lists, and the transient
  // ones released.
  void drainDeadList();
  void safeRemoveChild(const std::shared_ptr<platform::display::DisplayObject>& child, const std::string& name);
  // Follows the pointer on the stage (moves and presses) into mousePos and newMouse.
  void initMouse();
  void onMouseMove(platform::events::Event& event);
  // "[Level 'name' id:12]".
  std::string toString() const;
  // The simulator as a display object (its debug view), or null.
  std::shared_ptr<platform::display::DisplayObject> simulatorDisplay() const;

 protected:
  void readRecord(const platform::Dynamic& record);
  bool _debug = false;
  bool _loaded = false;

 private:
  // The layer's map of the entity's class.
  EntityMap& mapOf(std::int32_t layer);
  void updateViewBounds();
  std::weak_ptr<platform::display::Stage> mouseStage_;  // the stage the pointer listeners are on
  std::vector<EntityPtr> teardown_;  // the unload's entities still to go, the last to go first at the back
  std::vector<EntityPtr> riders_;    // riders of those, cleaned once they have gone
  std::size_t teardownTotal_ = 0;    // entities of the unload under way
  bool unloading_ = false;           // an unload has begun and continueUnload has not ended it
  int framesToRequest_ = -1;         // frames until the entity answer is read; -1: read in load
};

}  // namespace game
