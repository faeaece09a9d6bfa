#pragma once
// One entity placed in a level or made while the game runs: its class, its own copy of the class sprite, a
// tile in the level's tile renderer, an optional physics body, the collisions of the current frame and the
// entities attached to it. Its behaviour is its class's: each frame the class's trigger blocks run for it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "core/LazyMap.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/geom/Rectangle.hpp"

namespace assets {
class Image;
}
namespace game {
class World;
}
namespace logic {
class Node;
}
namespace ui {
class SimpleSprite;
}
namespace math {
class Bounds;
}
namespace platform::display {
class Bitmap;
class Sprite;
class Tile;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}  // namespace server
namespace sim {
class ISim;
}

namespace core {

class EntityClass;
class EntityRelay;
class IPhysics;
class Particle;

class Entity : public platform::events::EventDispatcher {
 public:
  using EntityPtr = std::shared_ptr<Entity>;

  // Grid offsets of games stored by older versions; the world sets them from the game's size.
  static std::int32_t legacyOffsetX;  // 10 at start
  static std::int32_t legacyOffsetY;  // 5 at start
  static std::int32_t nameCount;      // the number of the next default name, 1 at start

  // An entity of the class at pixel (x, y) with its own image (a clone of the class image). Without a class
  // (editor only) a new class is made from the image on the editing layer. No body, in no level list.
  static EntityPtr create(const std::shared_ptr<EntityClass>& cls, std::int32_t x, std::int32_t y,
                          const std::shared_ptr<assets::Image>& image, std::int32_t levelId);
  Entity();  // use create()
  ~Entity() override;

  // --- identity and placement ---
  std::int32_t get_id() const { return _id; }
  std::int32_t set_id(std::int32_t value) { return _id = value; }
  std::int32_t get_levelId() const { return _levelId; }
  bool get_cleaned() const { return entityClass == nullptr; }
  bool get_isPawn() const;
  void setDisplayPos(std::int32_t x, std::int32_t y);
  // The key text, made once from the first cell and a random tail.
  const std::string& hash(std::int32_t x, std::int32_t y);
  void updateInitialScale(double sx, double sy);
  void initForwardRadians();
  void resetRotation();
  bool get_canReset() const;
  void reset(bool rebuildBody = true, bool includeAncestors = false);
  void cleanup();
  // Stops hearing the class's events. Cleanup leaves them to a persistent entity, which lives on into the next
  // level; a host that drops one for good outside the game's own unload (the fuzz targets' restarts) calls this.
  void releaseClassListeners() { removeClassListeners(); }
  std::string toString() const;

  // --- think and render placement ---
  void think(double now);
  void preRender();
  void updateBounds();
  bool isInView(const math::Bounds& view, double margin = 0) const;
  // May be the entity's own cache or the body's position: read it at once.
  math::Vector2D get_origin();
  math::Vector2D get_fastOrigin();
  double rotate(double degrees, bool relative, bool rotateImage);
  double get_rot() const;
  const std::shared_ptr<assets::Image>& get_image() const { return _image; }
  const std::shared_ptr<assets::Image>& set_image(const std::shared_ptr<assets::Image>& image);
  const std::shared_ptr<platform::display::Sprite>& get_mouseTarget();
  // The mouse target if one was made; never makes one.
  const std::shared_ptr<platform::display::Sprite>& mouseTargetIfMade() const { return _mouseTarget; }
  void updateMouseTarget();
  bool isAttachment() const { return attachedTo.lock() != nullptr; }

  // --- physics, collisions, attachments, messages ---
  bool hasPhysics() const;
  void rebuildPhysics(const std::shared_ptr<sim::ISim>& sim);
  // An attached object turns about the middle of its class picture, not about the centre of its opaque pixels.
  void pivotAtPictureMiddle();
  void updatePhysicsScale();
  void resetPhysics();
  void collide(const EntityPtr& other, std::int32_t ordinal);
  bool collidedWith(std::int32_t id) const;
  EntityPtr collidedWithClass(std::int32_t classId) const;
  void clearCollisions();
  // Refused with a trace: the entity itself, an entity already attached, or one this entity hangs from.
  void attach(const EntityPtr& child);
  void detach(const EntityPtr& child);
  void detachAll();
  // Delivers to the mailboxes of the ancestors, parent first, then to the class's own.
  void sendMessage(const std::string& message, const std::optional<double>& data, const EntityPtr& source);
  void updateNetworking();
  void registerForGlobalUpdates(const std::shared_ptr<EntityClass>& cls);

  // --- class events ---
  void onBehaviorsAdded(platform::events::Event& event);
  void onGlobalChanged(platform::events::Event& event);
  void onPhysicsChanged(platform::events::Event& event);
  void onGameLayerRemoved(platform::events::Event& event);
  void onGameLayerAdded(platform::events::Event& event);
  void onBitmapChanged(platform::events::Event& event);
  void onBitmapBoundsChanged(platform::events::Event& event);

  // --- stored record ---
  // The record as saved: entity_class_id, game_id, grid_pos_x, grid_pos_y, level_id, name, scale_x, scale_y.
  platform::Dynamic record() const;
  // The replies to a save or delete of the record: an id in a success reply is the stored one from now on
  // (0 keeps the old); either reply then goes on to the entity's own listeners.
  void saveHandler(server::RESTClientEvent& event);
  void failureHandler(server::RESTClientEvent& event);

  // --- fields, in declaration order ---
  std::shared_ptr<EntityClass> entityClass;  // null once cleaned
  std::shared_ptr<ui::SimpleSprite> imageWrapper;  // holds _image for the renderer's sprite mode
  std::int32_t halfWDiff = 0;
  std::int32_t halfHDiff = 0;
  math::Vector2D initialScale{1, 1};
  math::Vector2D currentScale{1, 1};
  std::shared_ptr<platform::display::Tile> tile;
  bool netStateDirty = false;
  std::shared_ptr<platform::display::Bitmap> netSprite;
  bool isMine = false;
  std::optional<std::string> peerId;
  std::shared_ptr<platform::display::Bitmap> mouseTargetBmap;
  bool messagesRegistered = false;  // written only by the message registry
  std::weak_ptr<Entity> lastMessageSource;
  std::shared_ptr<std::vector<EntityPtr>> spawned;  // made by spawning blocks
  bool running = false;
  bool displayOrderDirty = false;
  bool wasAnimating = false;
  std::shared_ptr<IPhysics> physics;
  math::Vector2D gridPos;  // in grid cells
  math::Vector2D displayPos;
  std::optional<math::Vector2D> runTimePos;
  math::Vector2D forward{1, 0};
  double forwardRadians = 0;
  LazyMap<std::int32_t, EntityPtr> entityCollisions;
  LazyMap<std::int32_t, std::int32_t> collisionOrdinals;
  LazyMap<std::int32_t, EntityPtr> classCollisions;
  bool hasCollisions = false;
  std::weak_ptr<Entity> lastCollision;
  std::weak_ptr<Entity> lastRaycast;
  // Blocks that refer to this entity; none once cleaned.
  std::optional<std::vector<std::weak_ptr<logic::Node>>> nodeRefs{std::in_place};
  std::weak_ptr<Particle> particle;  // weak: the particle owns its entity
  std::string key;
  bool rotateImage = true;
  double spriteRot = 0;
  bool revertAnimation = false;
  bool zombie = false;  // despawned by the level; a restart brings it back
  std::weak_ptr<Entity> attachedTo;
  bool rotateWithAttacher = false;
  std::vector<EntityPtr> attachments;
  std::string name;
  double startValue = 0;
  std::shared_ptr<std::map<std::string, platform::Dynamic>> customProps;  // made by the custom-property block
  std::weak_ptr<game::World> _world;
  double _prevRotation = 0;
  platform::geom::Rectangle bounds{0, 0, 0, 0};

 private:
  void init(const std::shared_ptr<EntityClass>& cls, std::int32_t x, std::int32_t y,
            const std::shared_ptr<assets::Image>& image);
  EntityPtr self();
  // Whether `other` is this entity or hangs, directly or further down, from it.
  bool holds(const Entity& other) const;
  void addClassListeners();
  void removeClassListeners();

  std::shared_ptr<assets::Image> _image;
  std::shared_ptr<platform::display::Sprite> _mouseTarget;
  math::Vector2D _origin;
  std::int32_t _id = 0;
  bool hashed_ = false;  // `key` holds the key text
  std::int32_t _levelId = 0;
  // What passes the class's events and its picture's bounds changes on to this entity, and the places in them.
  std::shared_ptr<EntityRelay> classRelay_;
  std::shared_ptr<EntityRelay> imageRelay_;
  std::uint32_t classSlot_ = 0xFFFFFFFFu;
  std::uint32_t imageSlot_ = 0xFFFFFFFFu;
};

}  // namespace core
