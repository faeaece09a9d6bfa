#pragma once
// An entity class of the game: the shared definition every entity of the type is made from — identity,
// physics settings, display order and map, persistence, replication, sprite, behaviour graph, parent class,
// trigger blocks, collision targets and HUD blocks. Entities listen to the events it dispatches when these
// settings change.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/IdentitySet.hpp"
#include "core/EntityRelay.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/geom/Rectangle.hpp"

namespace assets {
class Image;
}
namespace logic {
class Graph;
class Node;
}
namespace logic::hud {
class UINode;
}
namespace model {
class BehaviorComponent;
}
namespace platform::display {
class BitmapData;
class Tileset;
}  // namespace platform::display
namespace platform::physics {
class CbType;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
class RESTClientEvent;
}  // namespace server
namespace util {
class AssetLoader;
class MailboxList;
}  // namespace util

namespace core {

class Entity;

class EntityClass : public platform::events::EventDispatcher {
 public:
  static constexpr const char* COLLIDER_CIRCLE = "circle";
  static constexpr const char* COLLIDER_RECTANGLE = "rectangle";
  static constexpr const char* COLLIDER_CAPSULE = "capsule";
  static constexpr const char* COLLIDER_POLYGON = "polygon";
  static constexpr const char* COLLIDER_PLAYER = "player";
  static constexpr const char* PERSIST_NONE = "none";
  static constexpr const char* PERSIST_GLOBAL = "global";
  static constexpr const char* PERSIST_LOCAL = "local";
  static std::int32_t nameCount;  // the counter of default names, 1 at start

  // A class with its image over the bitmap (the placeholder's when none), its default name and the top level
  // of its behaviour graph; `map` 0 background, 1 foreground, 2 UI.
  static std::shared_ptr<EntityClass> create(std::int32_t id = 0,
                                             const std::shared_ptr<platform::display::BitmapData>& bitmapData = nullptr,
                                             std::int32_t map = 1);
  EntityClass();  // use create()
  ~EntityClass() override;

  // --- record and properties ---
  // Reads the class record key by key (absent keys take their fixed fallbacks).
  void unmarshallFromJSON(const platform::Dynamic& data);
  std::int32_t get_id() const { return _id; }
  std::int32_t set_id(std::int32_t value);
  const std::string& get_name() const { return _name; }
  // Unique among the game's classes: a taken name is replaced by a new one.
  std::string set_name(const std::optional<std::string>& value);
  bool get_moves() const { return _moves; }
  bool set_moves(bool value);
  bool get_physicsRotEnabled() const { return _physicsRotEnabled; }
  bool set_physicsRotEnabled(bool value);
  std::int32_t get_replicationPolicy() const { return _replicationPolicy; }
  std::int32_t set_replicationPolicy(std::int32_t value);
  std::int32_t get_gameLayer() const { return _gameLayer; }
  std::int32_t set_gameLayer(std::int32_t value);
  std::int32_t get_cols() const { return _cols; }
  std::int32_t get_rows() const { return _rows; }
  const std::shared_ptr<assets::Image>& get_image() const { return _image; }
  // The editor's entity window gives the class a new sprite; none leaves the class without one, and a level
  // then skips its records.
  const std::shared_ptr<assets::Image>& set_image(std::shared_ptr<assets::Image> image) {
    _image = std::move(image);
    return _image;
  }
  void setTileSize(std::int32_t cols, std::int32_t rows);
  void setBitmapData(const std::shared_ptr<platform::display::BitmapData>& bitmapData);
  void updatePhysics();
  void updateGameLayer(std::int32_t layer);
  void updateGeometry();
  std::string toString() const;
  // "class ID 'NAME'", as traces name it.
  std::string describe() const;

  // --- HUD blocks ---
  void addUINode(const std::shared_ptr<logic::hud::UINode>& node);
  void removeUINode(const std::shared_ptr<logic::hud::UINode>& node);
  void refreshUI();
  void removeUI();

  // --- collision targets ---
  void addCollisionTarget(std::int32_t id, bool isEntity);
  void clearCollisionTargets();
  bool collidesWith(const std::shared_ptr<Entity>& entity);
  bool canMergeCollider();

  // --- behaviour ---
  void addNode(const std::shared_ptr<logic::Node>& node);
  // Sends the graph with the component's own client: the run-time's save, after an interface block is
  // dragged in build mode. The behaviour window sends its own.
  void saveBehaviors();
  // The behaviour component, made when the class has none.
  const std::shared_ptr<model::BehaviorComponent>& behaviors();
  // Decodes a behaviour reply or a pasted/library document into blocks and links of this class. `rekey` gives
  // every block a fresh id (pasting, library bundles); the result is null on success, else an error text.
  std::optional<std::string> addBehaviorsFromJSON(const platform::Dynamic& data, bool rekey = false,
                                                  bool isPaste = false);

  // --- class tree and the per-frame run ---
  // Links the class under the parent (none: unlinks it). A parent that would close a cycle is refused with a
  // trace, and the class is left without a parent.
  void updateParent(const std::shared_ptr<EntityClass>& newParent);
  std::shared_ptr<EntityClass> findRoot();
  void addChild(const std::shared_ptr<EntityClass>& child);
  void removeChild(const std::shared_ptr<EntityClass>& child);
  void updateInheritedProps();
  bool canInheritFrom(const std::shared_ptr<EntityClass>& other) const;
  bool inheritsFrom(std::int32_t classId) const;
  void makeDynamic();
  void sortTriggers();
  // Runs the trigger blocks for one entity: the ancestors' first, root first.
  void think(const std::shared_ptr<Entity>& entity, double now);
  std::shared_ptr<Entity> createEntity(std::int32_t x, std::int32_t y, bool centred);
  void reset();

  // --- loading, versions, reload ---
  void loadAssets(bool force = false);
  void animationLoadHandler(server::RESTClientEvent& event);
  void animationLoadFailure(server::RESTClientEvent& event);
  void loadPngs();
  void pngLoadHandler(platform::events::Event& event);
  void loadBehaviors();
  // The same load, its graph then built over calls to continueBehaviorBuild rather than at once.
  void loadBehaviorsInBatches();
  // Builds up to maxRecords more records of that graph (its blocks, then its links, then the blocks' places);
  // the load completes once none are left. True while the load is under way.
  bool continueBehaviorBuild(std::size_t maxRecords);
  // Records of the graph under way built so far, and in all (0 of 0 before it has been read).
  std::pair<std::size_t, std::size_t> behaviorBuildProgress() const;
  void behaviorLoadHandler(server::RESTClientEvent& event);
  void behaviorLoadFailed(server::RESTClientEvent& event);
  // Dispatches "complete" once per loading cycle, when the assets and the behaviours are both settled.
  void checkLoadStatus();
  // "VersionCheckComplete" follows, telling whether the server holds another version of the record.
  void checkVersion();
  void onVersionCheck(server::RESTClientEvent& event);
  // Fetches the record again and reads it; "complete" follows whether it worked or not.
  void reload();
  void onReloadOK(server::RESTClientEvent& event);
  void onReloadFail(server::RESTClientEvent& event);
  void cleanReloadHandlers();
  void cleanup();

  // --- fields, in declaration order ---
  std::shared_ptr<EntityClass> parent;
  std::int32_t parentId = 0;
  std::optional<std::vector<std::weak_ptr<EntityClass>>> children;  // none until the first addChild
  std::vector<std::shared_ptr<logic::Node>> triggers;
  const std::shared_ptr<util::MailboxList> mailboxes;
  bool collides = true;
  bool solid = true;
  bool gravityEnabled = false;
  double linearDamping = 0;
  std::shared_ptr<platform::physics::CbType> collisionType;
  bool kinematicRotation = false;
  double friction = 0.5;
  double restitution = 0;
  double density = 1;
  bool disjoin = false;
  std::int32_t rectangleIndex = -1;
  std::shared_ptr<platform::display::Tileset> tileset;
  platform::geom::Rectangle imageRect;
  std::optional<std::string> forward = std::string("right");
  std::optional<std::string> collider;
  bool networkEnabled = false;
  bool dynamicRender = false;
  std::map<std::int32_t, std::int32_t> collisionClassTargets;
  std::map<std::int32_t, std::int32_t> collisionEntityTargets;
  std::int32_t collisionFilter = 15;
  std::optional<std::string> persistence = std::string(PERSIST_NONE);
  bool bgGlobalLayer = false;
  bool uiGlobalLayer = false;
  std::shared_ptr<util::AssetLoader> loader;
  std::shared_ptr<model::BehaviorComponent> behaviorComponent;
  // HUD blocks and whether each one's component is on screen, in the order they were added.
  std::vector<std::pair<std::shared_ptr<logic::hud::UINode>, bool>> uiElements;
  // The top level of the class's behaviour graph.
  std::shared_ptr<logic::Graph> graph;
  struct LoadInfo {
    bool complete = false;
    bool assets = false;
    bool behaviors = false;
  } loadInfo;
  bool behaviorsDirty = false;
  bool hasAnimations = false;
  std::int32_t version = 0;
  bool focused = false;
  std::shared_ptr<server::RESTClient> assetRestClient;
  std::shared_ptr<server::RESTClient> behaviorRestClient;
  std::shared_ptr<server::RESTClient> versionRestClient;
  std::shared_ptr<server::RESTClient> reloadRestClient;

  // The one relay that passes this class's events on to its entities, and the one for its current picture's;
  // each made on the first call, a new picture's relay when the picture has changed.
  const std::shared_ptr<EntityRelay>& entityRelay(std::span<const EntityRelay::Route> routes, EntityRelay::Slot slot);
  const std::shared_ptr<EntityRelay>& imageRelay(assets::Image& image, std::span<const EntityRelay::Route> routes,
                                                 EntityRelay::Slot slot);

 private:
  std::shared_ptr<assets::Image> _image;
  std::shared_ptr<EntityRelay> entityRelay_;
  std::shared_ptr<EntityRelay> imageRelay_;
  std::string _name;
  std::int32_t _gameLayer = 1;
  bool _moves = false;
  bool _physicsRotEnabled = false;
  std::int32_t _cols = 1;
  std::int32_t _rows = 1;
  std::int32_t _replicationPolicy = 0;
  std::int32_t _id = 0;
  // Trigger lists copied for think, one per nesting depth, kept so a frame does not allocate.
  std::vector<std::vector<std::shared_ptr<logic::Node>>> thinkBuffers_;
  std::size_t thinkDepth_ = 0;

  void dispatchClassEvent(const char* type);
  std::int32_t cellSize() const;

  // The steps of addBehaviorsFromJSON, in order; one decode carries what a step leaves for the next.
  struct BehaviorDecode;
  // A decode is begun (the document read, the component ready), then goes on for up to `budget` records a
  // call; the block and link steps resume where the last call left them, false once they are done.
  std::optional<std::string> beginBehaviorDecode(BehaviorDecode& decode, const platform::Dynamic& data, bool rekey,
                                                 bool isPaste);
  bool continueBehaviorDecode(BehaviorDecode& decode, std::size_t budget);
  // A batched load's answer begun as the build under way: false when there is nothing to build.
  bool startBehaviorBuild(const platform::Dynamic& data);
  bool readBehaviorGraph(BehaviorDecode& decode, const platform::Dynamic& data);
  bool skipEmptyBehaviors(const BehaviorDecode& decode);
  void prepareBehaviorComponent(BehaviorDecode& decode, const platform::Dynamic& data);
  void upgradeLegacyBehaviors(BehaviorDecode& decode);
  bool decodeBlocks(BehaviorDecode& decode, std::size_t& budget);
  void regroupRekeyedBlocks(BehaviorDecode& decode);
  bool decodeLinks(BehaviorDecode& decode, std::size_t& budget);
  // Where the graph being decoded comes from, for traces: its answer file or address, else the class.
  std::string graphSource() const;
  bool placeDecodedBlocks(BehaviorDecode& decode, std::size_t& budget);
  void dropRefusedBlocks(BehaviorDecode& decode);
  void recordDecodedEdit(const BehaviorDecode& decode);
  bool releaseDecode(BehaviorDecode& decode, std::size_t& budget);
  bool buildInBatches_ = false;                  // the behaviour load under way builds over calls
  std::shared_ptr<BehaviorDecode> behaviorBuild_;  // its graph, once read and until built
};

}  // namespace core
