/*
 * Ties one placed object of a level to its class, image, drawn tile and optional physics body, and
 * carries it through creation, frames, reset and cleanup. create makes the shared object and init
 * wires it to the class; after that think runs logic, riders, rotation and animation, and
 * preRender copies position, scale and turn into the tile. Position goes through get_origin, which
 * reads the body for moving, dynamically rendered or attached entities and the stored placement
 * otherwise. Class logic started from here can clean the entity midway, so the cleaned state is
 * tested again after such calls. Attachments form a tree that think and rotate descend and
 * isInView climbs, under a depth cap.
 */
#include "core/Entity.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "base/math/Bounds.hpp"
#include "core/EntityClass.hpp"
#include "core/EntityRelay.hpp"
#include "core/IPhysics.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/logic/Global.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "render/TileRenderSurface.hpp"
#include "server/RESTClientEvent.hpp"
#include "sim/CollisionListenerRegistry.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/ISim.hpp"
#include "util/MailboxList.hpp"
#include "util/MessageRegistry.hpp"
#include "util/NetworkRegistry.hpp"
#include "util/Profiler.hpp"

namespace core {

namespace num = platform::system::num;
using platform::Dynamic;
using platform::events::Event;
using server::RESTClientEvent;

// Cell offsets that record adds to the grid position while the world's zembrixVersion is below 2.
std::int32_t Entity::legacyOffsetX = 10;
std::int32_t Entity::legacyOffsetY = 5;
// Number for the next default name: the first entity made becomes "Object 1", the second "Object
// 2".
std::int32_t Entity::nameCount = 1;

namespace {

// Repeats the three initial values above, so a change to one has to be made in both places.
const platform::system::ResetRegistration resetOfEntityStatics{"core::Entity", [] {
                                                                   Entity::legacyOffsetX = 10;
                                                                   Entity::legacyOffsetY = 5;
                                                                   Entity::nameCount = 1;
                                                               }};

// Forward angles of the class's facing words: these literal values, not multiples of pi.
constexpr double kEntityDegToRad = 0.01745327778;
// Attachment trees deeper than this are treated as broken (a ring made behind attach's back).
constexpr int kMaxEntityAttachDepth = 64;
// Class trees deeper than this are treated as a ring.
constexpr int kMaxEntityClassDepth = 64;

// Null when there is no world or the world has no level; callers have to test for it.
std::shared_ptr<game::Level> entityLevel() {
  auto world = game::World::_instance;
  return world ? world->get_level() : nullptr;
}

std::shared_ptr<sim::ISim> entitySim() {
  auto level = entityLevel();
  return level ? level->simulator : nullptr;
}

std::shared_ptr<sim::CollisionMerger> entityMerger(const std::shared_ptr<sim::ISim>& sim) {
  return sim ? sim->get_collisionMerger() : nullptr;
}

// Calls fn with each ancestor of a class, parent first and upward, until fn answers false; a ring in the tree
// ends the walk with a trace. Allocates nothing: collisions and messages walk it every frame.
template <class Fn>
void forEachEntityAncestor(const std::shared_ptr<EntityClass>& cls, Fn&& fn) {
  // The depth count catches a ring that does not contain cls itself: with A under B, B under C and
  // C under B, p never equals A again. Up to 64 ancestors are visited, and the 65th ends the walk.
  int depth = 0;
  for (const EntityClass* p = cls ? cls->parent.get() : nullptr; p; p = p->parent.get()) {
    if (++depth > kMaxEntityClassDepth || p == cls.get()) {
      TRACE("ERROR - class tree too deep or circular above:" + cls->toString());
      return;
    }
    if (!fn(*p)) return;
  }
}

// The same walk as an owning list, parent first. The shared pointers keep the classes alive while
// reset runs their triggers, and registerForGlobalUpdates can reverse the list.
std::vector<std::shared_ptr<EntityClass>> entityAncestors(const std::shared_ptr<EntityClass>& cls) {
  std::vector<std::shared_ptr<EntityClass>> out;
  for (auto p = cls ? cls->parent : nullptr; p; p = p->parent) {
    if (static_cast<int>(out.size()) >= kMaxEntityClassDepth || p == cls) {
      TRACE("ERROR - class tree too deep or circular above:" + cls->toString());
      break;
    }
    out.push_back(p);
  }
  return out;
}

// The background flag wins over the UI flag. attach passes false for uiCounts, so a rider of a UI
// class lands in the foreground layer, while the game layer events pass true.
std::int32_t entityLayer(const EntityClass& cls, bool uiCounts) {
  if (cls.bgGlobalLayer) return game::Level::MAP_BG;
  if (uiCounts && cls.uiGlobalLayer) return game::Level::MAP_UI;
  return game::Level::MAP_FG;
}

// Depth of nested think/rotate calls through attachments.
int entityAttachDepth = 0;
// Counts in the constructor and back in the destructor, so early returns leave the counter right.
// think and rotate share the counter: a rotate called from inside a think starts at that think's
// depth. The 65th nested call is the first one found too deep.
struct EntityDepthGuard {
  EntityDepthGuard() { ++entityAttachDepth; }
  ~EntityDepthGuard() { --entityAttachDepth; }
  EntityDepthGuard(const EntityDepthGuard&) = delete;
  EntityDepthGuard& operator=(const EntityDepthGuard&) = delete;
  bool tooDeep() const { return entityAttachDepth > kMaxEntityAttachDepth; }
};

std::string entityVecText(const math::Vector2D& v) {
  return "(" + num::numberToString(v.x) + "," + num::numberToString(v.y) + ")";
}

}  // namespace

// --- construction and identity ---

Entity::EntityPtr Entity::create(const std::shared_ptr<EntityClass>& cls, std::int32_t x, std::int32_t y,
                                 const std::shared_ptr<assets::Image>& image, std::int32_t levelId) {
  // init needs self(), which works only once a shared pointer owns the object, so the wiring
  // cannot move into the constructor.
  auto entity = std::make_shared<Entity>();
  entity->_levelId = levelId;
  entity->init(cls, x, y, image);
  return entity;
}

Entity::Entity() = default;

Entity::~Entity() {
  // Only forgets this entity's places: nothing is sent.
  if (classRelay_) classRelay_->leave(*this);
  // Leaves by reference, since no shared pointer to the entity can be had any more while it is
  // being destroyed.
  if (imageRelay_) imageRelay_->leave(*this);
}

Entity::EntityPtr Entity::self() { return std::static_pointer_cast<Entity>(shared_from_this()); }

void Entity::init(const std::shared_ptr<EntityClass>& cls, std::int32_t x, std::int32_t y,
                  const std::shared_ptr<assets::Image>& image) {
  _world = game::World::_instance;
  entityClass = cls;
  if (!entityClass) {
    // Made in the editor without a class: the class comes from the image, on the layer being edited.
    entityClass = EntityClass::create(0, image ? image->get_bitmapData() : nullptr, RunState::editingLayer);
  }
  // Facing right is just the start value; the class's own facing word takes effect with the first
  // resetRotation.
  forward = math::Vector2D(1, 0);
  forwardRadians = 0;
  // Has to come before set_image, which copies displayPos into the new image.
  setDisplayPos(x, y);
  set_image(image);
  if (_image) _image->entity = self();
  name = "Object " + num::intToString(nameCount);
  nameCount = num::add(nameCount, 1);
  tile = std::make_shared<platform::display::Tile>(entityClass->rectangleIndex);
  tile->set_tileset(entityClass->tileset);
  if (_image) {
    tile->set_originX(_image->boundCenter.x);
    tile->set_originY(_image->boundCenter.y);
  }
  addClassListeners();
  registerForGlobalUpdates(entityClass);
  util::Profiler::entities += 1;
}

namespace {
// What an entity hears of its class and of its class's picture.
constexpr EntityRelay::Route kClassEvents[] = {
    {events::EntityClassEvent::BEHAVIORS_ADDED, &Entity::onBehaviorsAdded},
    {events::EntityClassEvent::GLOBAL_CHANGED, &Entity::onGlobalChanged},
    {events::EntityClassEvent::PHYSICS_CHANGED, &Entity::onPhysicsChanged},
    {events::EntityClassEvent::GAME_LAYER_REMOVED, &Entity::onGameLayerRemoved},
    {events::EntityClassEvent::GAME_LAYER_ADDED, &Entity::onGameLayerAdded},
    {events::EntityClassEvent::BITMAP_CHANGED, &Entity::onBitmapChanged},
};
// A table of its own, because this event is heard through the relay of the class's image and not
// through the class's own relay.
constexpr EntityRelay::Route kImageEvents[] = {
    {events::EntityClassEvent::BITMAP_BOUNDS_CHANGED, &Entity::onBitmapBoundsChanged},
};
}  // namespace

void Entity::addClassListeners() {
  auto me = self();
  classRelay_ = entityClass->entityRelay(kClassEvents, &Entity::classSlot_);
  classRelay_->join(me);
  // A class without an image gives only the first relay, so imageRelay_ can stay null and is
  // tested before each use.
  if (const auto& classImage = entityClass->get_image()) {
    imageRelay_ = entityClass->imageRelay(*classImage, kImageEvents, &Entity::imageSlot_);
    imageRelay_->join(me);
  }
}

void Entity::removeClassListeners() {
  // The class may have been given a new image since: the entity leaves the relay it joined.
  if (classRelay_) classRelay_->leave(*this);
  if (imageRelay_) imageRelay_->leave(*this);
  classRelay_ = nullptr;
  imageRelay_ = nullptr;
}

bool Entity::get_isPawn() const {
  // A cleaned entity has no class left to ask.
  if (get_cleaned()) return false;
  return entityClass->get_replicationPolicy() == util::NetworkRegistry::POLICY_PAWN;
}

// Sets the placement, its grid cell and the image, but not the body or runTimePos. An entity whose
// origin comes from its body therefore stays put until rebuildPhysics builds a new body at
// displayPos.
void Entity::setDisplayPos(std::int32_t x, std::int32_t y) {
  displayPos = math::Vector2D(x, y);
  const std::int32_t cell = RunState::cellSize;
  gridPos = math::Vector2D(num::div(x, cell), num::div(y, cell));
  hash(num::toInt(gridPos.x), num::toInt(gridPos.y));  // made once: the key stays the first cell's
  if (_image) _image->setPos(num::toInt(displayPos.x), num::toInt(displayPos.y));
}

// The coordinates count only on the first call; later calls return the same key whatever they
// pass. The random tail keeps two entities in one cell apart.
const std::string& Entity::hash(std::int32_t x, std::int32_t y) {
  if (!hashed_) {
    key = num::intToString(x) + ":" + num::intToString(y) + "-" + num::numberToString(platform::system::Random::random());
    hashed_ = true;
  }
  return key;
}

void Entity::updateInitialScale(double sx, double sy) {
  initialScale = math::Vector2D(sx, sy);
  currentScale = math::Vector2D(sx, sy);
  if (_image) {
    const double cell = RunState::cellSize;
    // Hands the image the middle of its cell: grid position 3 with a cell size of 32 gives 3 * 32
    // + 16 = 112.
    _image->setScale(sx, sy, num::toInt(gridPos.x * cell + cell / 2), num::toInt(gridPos.y * cell + cell / 2));
    // Asks preRender to rescale the body as well; the mark waits there until the entity has a body
    // and is not attached.
    _image->physicsDirty = true;
  }
  preRender();
}

// The angles follow a y axis that points down: "down" is a quarter turn, whose sine of 1 gives the
// forward vector (0,1). With no facing word, or an unknown one, the previous value stays.
void Entity::initForwardRadians() {
  if (get_cleaned() || !entityClass->forward) return;
  const std::string& f = *entityClass->forward;
  if (f == "right")
    forwardRadians = 0;
  else if (f == "down")
    forwardRadians = 1.570795;
  else if (f == "left")
    forwardRadians = 3.14159;
  else if (f == "up")
    forwardRadians = 4.712385;
}

// The facing has to be read first, because rotate adds forwardRadians when it works out `forward`.
// The turn to 0 is absolute and also reaches the riders that rotate with this entity.
void Entity::resetRotation() {
  initForwardRadians();
  rotate(0, false, false);
}

// In the editor every entity can be reset; in play only those whose class does not persist.
bool Entity::get_canReset() const {
  if (get_cleaned()) return true;
  return RunState::get_editing() || entityClass->persistence == std::string(EntityClass::PERSIST_NONE);
}

void Entity::reset(bool rebuildBody, bool includeAncestors) {
  if (get_cleaned()) {
    TRACE("ERROR! tried to reset cleaned entity!");
    return;
  }
  // Must come before the rebuild, which scales the new body by currentScale.
  currentScale = initialScale;
  if (rebuildBody) {
    // Without a level there is no simulator to build a body in.
    if (auto sim = entitySim()) rebuildPhysics(sim);
  }
  // Also covers a body that was kept because rebuildBody is false: its destroyed mark is lifted
  // and its turn set back.
  if (physics) {
    if (auto nape = std::dynamic_pointer_cast<NapePhysics>(physics)) nape->destroyed = false;
    resetRotation();
  }
  updateNetworking();
  updateBounds();
  // A persistent entity in play stops here. Its scale, body, networking and bounds are renewed,
  // but its triggers are not reset, and its mailboxes, tint and spawned list stay as they are.
  if (!get_canReset()) {
    TRACE("Skipping reset:" + toString());
    return;
  }
  auto me = self();
  const auto triggers = entityClass->triggers;  // a reset may change the list
  for (const auto& trigger : triggers)
    if (trigger) trigger->resetEntity(me);
  if (includeAncestors) {
    // The class's own triggers have gone first, then the parent's and so on upward. If one of them
    // cleaned the entity, entityClass is null and the ancestor list comes back empty.
    for (const auto& ancestor : entityAncestors(entityClass)) {
      const auto inherited = ancestor->triggers;
      for (const auto& trigger : inherited)
        if (trigger) trigger->resetEntity(me);
    }
  }
  if (get_cleaned()) return;  // a block cleaned the entity while resetting
  if (auto level = entityLevel()) {
    if (level->messageRegistry) {
      level->messageRegistry->unregisterAllMailboxes(me);
      level->messageRegistry->registerAllMailboxes(me);
    }
    // The mark is dropped even without a render surface, but with no level at all it waits for a
    // later reset.
    if (displayOrderDirty) {
      displayOrderDirty = false;
      if (level->renderSurface) level->renderSurface->swapRenderLayer(me, entityClass->get_gameLayer());
    }
  }
  if (_image) _image->reset();
  // Without a runTimePos, get_origin falls back to the placement, which puts a bodiless entity
  // back where it was laid out.
  runTimePos.reset();
  clearCollisions();
  lastCollision.reset();
  lastRaycast.reset();
  // think returns at once for a zombie, so this is what lets the entity run again.
  zombie = false;
  tile->set_blendMode(platform::display::BlendMode::NORMAL);
  tile->set_colorTransform(std::nullopt);
  tile->set_scaleX(initialScale.x);
  tile->set_scaleY(initialScale.y);
  if (spawned) spawned->clear();
  lastMessageSource.reset();
}

void Entity::cleanup() {
  if (get_cleaned()) {
    TRACE("ERROR - tried to double-clean entity:" + name);
    return;
  }
  // Keeps the entity alive to the end of the method, even if the calls below drop the last other
  // reference to it.
  auto me = self();
  if (auto merger = entityMerger(entitySim())) merger->remove(me);
  clearCollisions();
  lastCollision.reset();
  lastRaycast.reset();
  // Persistent entities live on into the next level with everything else.
  if (entityClass->persistence != std::string(EntityClass::PERSIST_NONE)) return;
  if (entityClass->networkEnabled) util::NetworkRegistry::get_instance()->unregisterEntity(me);
  if (entityClass->behaviorComponent)
    for (const auto& tag : entityClass->behaviorComponent->globalTags) logic::logic::Global::unregisterEntity(tag, me);
  for (const auto& ancestor : entityAncestors(entityClass))
    if (ancestor->behaviorComponent)
      for (const auto& tag : ancestor->behaviorComponent->globalTags) logic::logic::Global::unregisterEntity(tag, me);
  removeClassListeners();
  detachAll();
  // Only an entity with a negative id tells the nodes. The references are weak, so a node that is
  // already gone is skipped.
  if (_id < 0 && nodeRefs) {
    const auto refs = *nodeRefs;  // a block may drop its reference while told
    for (const auto& ref : refs)
      if (auto node = ref.lock()) node->onDespawn(me);
  }
  nodeRefs.reset();
  if (_image) {
    // The image may be held elsewhere, so its link back is cut before this side lets go.
    _image->entity.reset();
    _image = nullptr;
  }
  // Let go only now: the unregistering above reads the class's flags and tags, and the nodes told
  // of the despawn are handed an entity that still has its class.
  entityClass = nullptr;
  physics = nullptr;
  gridPos = math::Vector2D();
  // A target left in the click layer would still catch the pointer for an entity that is gone.
  if (_mouseTarget) {
    if (auto holder = _mouseTarget->get_parent()) holder->removeChild(_mouseTarget);
  }
  _mouseTarget = nullptr;
  mouseTargetBmap = nullptr;
  // Nor may its network ghost stay on the overlay.
  if (netSprite) {
    if (auto overlay = netSprite->get_parent()) overlay->removeChild(netSprite);
    netSprite = nullptr;
  }
  // Pairs with the increment in init. A persistent entity returned earlier and stays counted.
  util::Profiler::entities -= 1;
}

// Works on a cleaned entity too, since error traces print entities that have lost their class.
std::string Entity::toString() const {
  return "[Entity] " + (entityClass ? entityClass->get_name() : std::string("MISSING CLASS!")) + " name:" + name +
         " id:" + num::intToString(_id) + " grid:" + entityVecText(gridPos) + " dsp" + entityVecText(displayPos);
}

// --- think and render placement ---

void Entity::think(double now) {
  if (zombie || get_cleaned()) return;
  EntityDepthGuard depth;
  if (depth.tooDeep()) {
    TRACE("ERROR - attachments nested too deep, skipping think:" + toString());
    return;
  }
  // Holds the entity through its own logic, which may drop the last outside reference to it.
  auto me = self();
  running = true;
  entityClass->think(me, now);
  running = false;
  if (get_cleaned()) return;  // a trigger cleaned the entity
  auto world = _world.lock();
  const auto& behaviors = entityClass->behaviorComponent;
  // The class's logic has already run by now, even in a paused world. The pause holds back the
  // riders, the turn taken from the body and the animation, unless the class's behavior runs when
  // paused.
  const bool paused = world && world->paused && !(behaviors && behaviors->runWhenPaused);
  if (!paused) {
    // By index, re-reading the list: a rider's think may detach riders.
    for (std::size_t i = 0; i < attachments.size(); ++i) {
      const auto rider = attachments[i];
      if (!rider || rider->get_cleaned()) continue;
      if (rider->physics) {
        // Read again for each rider, because the one before may have moved this entity. The rider
        // is moved before it thinks, so its logic starts from the attacher's present position.
        const math::Vector2D o = get_origin();
        rider->physics->moveTo(o.x, o.y, true);
      }
      rider->think(now);
      if (get_cleaned()) return;
    }
  }
  // The collisions gathered for this frame are dropped once the logic and the riders have had
  // their chance to read them. This stands before the zombie and pause returns, so that they do
  // not pile up in a paused world.
  clearCollisions();
  if (zombie) return;
  if (paused) return;
  if (physics && (!particle.expired() || entityClass->dynamicRender || isAttachment())) {
    if (physics->hasNetworkError()) physics->updateNetworkError();
    if (entityClass->get_physicsRotEnabled()) {
      const double r = physics->get_rot();
      // Turns only on a change, since rotate also recomputes `forward` and walks the riders. Its
      // last argument makes preRender draw the picture turned.
      if (r != _prevRotation) {
        rotate(r, false, true);
        _prevRotation = r;
      }
    }
  }
  const auto animation = _image ? _image->currentAnimation : nullptr;
  if (animation && (animation->running || animation->goToState == assets::Animation::STATE_PENDING)) {
    _image->stepAnimation();
    wasAnimating = true;
  } else {
    wasAnimating = false;
  }
}

void Entity::preRender() {
  if (get_cleaned()) return;
  const auto& cls = *entityClass;
  if (tile->get_id() != cls.rectangleIndex) tile->set_id(cls.rectangleIndex);
  const auto& classImage = cls.get_image();
  // The class's rectangle set above holds for a still picture. With a current animation the frame
  // index replaces it, and the tileset comes from the class's image to match.
  if (_image && _image->currentAnimation) {
    if (classImage) tile->set_tileset(classImage->tileset);
    tile->set_id(_image->currentAnimation->get_currentRectIndex());
  } else {
    tile->set_tileset(cls.tileset);
  }
  const math::Vector2D o = get_origin();
  const bool attached = isAttachment();
  platform::geom::Point c;
  if (attached && _image)
    c = _image->boundCenter;
  else if (!attached && classImage)
    c = classImage->boundCenter;
  // Tile origin and picture centre cancel out when they are equal: origin 100 with both at 16
  // gives x 100. If only the tile's origin moved to 20, the tile would stand at 104.
  tile->set_x(num::toInt(o.x) + tile->get_originX() - num::toInt(c.x));
  tile->set_y(num::toInt(o.y) + tile->get_originY() - num::toInt(c.y));
  // Mirroring is a negative scale on one axis of the tile: a currentScale of 2 becomes -2.
  // currentScale itself stays positive, so the bounds and the body are not mirrored.
  const bool reversed = _image && _image->reversed;
  if (reversed && _image->verticalFlip) {
    tile->set_scaleX(currentScale.x);
    tile->set_scaleY(-currentScale.y);
  } else if (reversed) {
    tile->set_scaleX(-currentScale.x);
    tile->set_scaleY(currentScale.y);
  } else {
    tile->set_scaleX(currentScale.x);
    tile->set_scaleY(currentScale.y);
  }
  const double w = classImage ? classImage->bounds.width * currentScale.x : 0;
  const double h = classImage ? classImage->bounds.height * currentScale.y : 0;
  // The box is centred on the tile and takes no account of rotation: 32 wide at scale 2 gives 64,
  // so a tile at x 100 has its left edge at 68.
  bounds = platform::geom::Rectangle(tile->get_x() - w / 2, tile->get_y() - h / 2, w, h);
  // Drawn turned only while something asks for it: a turn left from an earlier frame is dropped.
  const bool turned = rotateImage || cls.get_physicsRotEnabled() || cls.kinematicRotation;
  tile->set_rotation(turned ? get_rot() : 0);
  if (_image) tile->set_alpha(_image->get_alpha());
  // Without a body, or while attached, the mark is left set for a later frame.
  if (physics && _image && _image->physicsDirty && !attached) {
    updatePhysicsScale();
    _image->physicsDirty = false;
  }
  // Comes last because it copies the position and rotation the tile has just been given.
  if (_mouseTarget) updateMouseTarget();
}

// The same box as in preRender, worked out without moving the tile, so that reset leaves usable
// bounds before the next draw. Here the centre is the class image's, for attachments too.
void Entity::updateBounds() {
  if (get_cleaned()) return;
  const auto& classImage = entityClass->get_image();
  const double w = classImage ? classImage->bounds.width * currentScale.x : 0;
  const double h = classImage ? classImage->bounds.height * currentScale.y : 0;
  const math::Vector2D o = get_origin();
  const double cx = classImage ? num::toInt(classImage->boundCenter.x) : 0;
  const double cy = classImage ? num::toInt(classImage->boundCenter.y) : 0;
  bounds = platform::geom::Rectangle(num::toInt(o.x) + tile->get_originX() - cx - w / 2,
                                     num::toInt(o.y) + tile->get_originY() - cy - h / 2, w, h);
}

bool Entity::isInView(const math::Bounds& view, double margin) const {
  // An attachment is seen where its top attacher is; a ring made behind attach's back ends the walk.
  const Entity* top = this;
  // attachedTo is weak and top is a bare pointer, so this keeps the attacher alive while top
  // points at it.
  std::shared_ptr<Entity> hold;
  for (int depth = 0;; ++depth) {
    auto up = top->attachedTo.lock();
    if (!up) break;
    if (depth >= kMaxEntityAttachDepth) {
      TRACE("ERROR - attachment chain too deep or circular:" + toString());
      return false;
    }
    hold = up;
    top = hold.get();
  }
  // Entities of the UI layer do not follow the level's scroll, so the view says nothing about
  // them.
  if (top->entityClass && top->entityClass->uiGlobalLayer) return true;
  const auto& b = top->bounds;
  // Touching edges count as in view, and the margin widens the view on each side: with a right
  // edge of 800 and a margin of 50, a box at x 850 is seen and one at 851 is not.
  if (b.x > view.get_right() + margin) return false;
  if (b.y > view.get_bottom() + margin) return false;
  if (view.get_left() - margin > b.x + b.width) return false;
  if (view.get_top() - margin > b.y + b.height) return false;
  return true;
}

math::Vector2D Entity::get_origin() {
  // Having a body is not enough: an unmoving collider that is neither attached nor dynamically
  // rendered is still placed by displayPos.
  if (physics && entityClass &&
      (entityClass->get_moves() || entityClass->dynamicRender || isAttachment())) {
    if (physics->hasNetworkError()) {
      const math::Vector2D p = physics->get_pos();
      math::Vector2D e;
      if (auto nape = std::dynamic_pointer_cast<NapePhysics>(physics)) e = nape->networkError;
      // Draws the entity off the body by the error still outstanding: a body at x 100 with an
      // error of 8 gives 92.
      return math::Vector2D(p.x - e.x, p.y - e.y);
    }
    return physics->get_pos();
  }
  // runTimePos is an origin already and is used as it stands. displayPos is a corner, so the
  // picture's centre is added: 64 with a centre of 16 gives 80.
  if (runTimePos) {
    _origin = *runTimePos;
  } else {
    const double bx = _image ? _image->boundCenter.x : 0;
    const double by = _image ? _image->boundCenter.y : 0;
    _origin = math::Vector2D(displayPos.x + bx, displayPos.y + by);
  }
  return _origin;
}

// A shorter way to the position that differs from get_origin: it leaves out the network error and
// runTimePos, and takes the centre from the class's image. Without a class image it returns the
// _origin last worked out.
math::Vector2D Entity::get_fastOrigin() {
  if (physics && entityClass &&
      (entityClass->get_moves() || entityClass->dynamicRender || isAttachment()))
    return physics->get_fastPos();
  if (entityClass && entityClass->get_image()) {
    const auto& c = entityClass->get_image()->boundCenter;
    _origin = math::Vector2D(displayPos.x + c.x, displayPos.y + c.y);
  }
  return _origin;
}

double Entity::rotate(double degrees, bool relative, bool rotateImage_) {
  // An infinite angle has no remainder: it would leave NaN in the rotation and in `forward`.
  if (!std::isfinite(degrees)) return 0;
  EntityDepthGuard depth;
  if (depth.tooDeep()) {
    TRACE("ERROR - attachments nested too deep, skipping rotate:" + toString());
    return get_rot();
  }
  double r = degrees;
  // A relative turn starts from wherever the angle is kept now, the body if there is one and
  // spriteRot otherwise.
  if (relative) r = degrees + (physics ? physics->get_rot() : spriteRot);
  r = std::fmod(r, 360.0);  // keeps the sign: negative rotations stay negative
  // The class's facing is added to the turn: a class facing "up" (4.712385) turned by 90 degrees
  // (1.570795) gives 6.28318, a `forward` of about (1,0), to the right.
  const double a = r * kEntityDegToRad + forwardRadians;
  forward = math::Vector2D(std::cos(a), std::sin(a));
  rotateImage = rotateImage_;
  if (physics)
    physics->set_rot(r);
  else
    spriteRot = r;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const auto rider = attachments[i];
    // Riders get the caller's degrees and not r, so a relative turn adds the same amount to each
    // rider's own angle and an absolute one sets them all to the same angle.
    if (rider && !rider->get_cleaned() && rider->rotateWithAttacher) rider->rotate(degrees, relative, rotateImage_);
  }
  return r;
}

// spriteRot is not kept up to date while there is a body, so it must not be read on its own.
double Entity::get_rot() const { return physics ? physics->get_rot() : spriteRot; }

const std::shared_ptr<assets::Image>& Entity::set_image(const std::shared_ptr<assets::Image>& image) {
  _image = image;
  if (_image) _image->setPos(num::toInt(displayPos.x), num::toInt(displayPos.y));
  return _image;
}

const std::shared_ptr<platform::display::Sprite>& Entity::get_mouseTarget() {
  if (!_mouseTarget) {
    _mouseTarget = std::make_shared<platform::display::Sprite>();
    auto data = _image ? _image->get_bitmapData() : nullptr;
    mouseTargetBmap = std::make_shared<platform::display::Bitmap>(data);
    if (data) {
      // Centres the bitmap on the sprite, whose position is the tile's: a picture 40 wide sits at
      // x -20.
      mouseTargetBmap->set_x(-static_cast<double>(data->get_width()) / 2);
      mouseTargetBmap->set_y(-static_cast<double>(data->get_height()) / 2);
    }
    _mouseTarget->addChild(mouseTargetBmap);
    _mouseTarget->set_alpha(0);  // invisible, still hit
  }
  return _mouseTarget;
}

void Entity::updateMouseTarget() {
  if (!_mouseTarget) return;
  // Stays zero for the UI layer and for other render surfaces. Otherwise the scroll turns the
  // tile's place in the level into one on the screen: x 300 with a scroll of -200 gives 100.
  math::Vector2D s;
  if (entityClass && !entityClass->uiGlobalLayer) {
    auto level = entityLevel();
    if (auto surface = level ? std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface) : nullptr)
      s = surface->scroll;
  }
  _mouseTarget->set_x(tile->get_x() + s.x);
  _mouseTarget->set_y(tile->get_y() + s.y);
  _mouseTarget->set_rotation(tile->get_rotation());
  _mouseTarget->set_scaleX(currentScale.x);
  _mouseTarget->set_scaleY(currentScale.y);
}

// --- physics ---

bool Entity::hasPhysics() const {
  // A rider needs a body even if its class neither moves nor collides, because think carries it
  // along by moving that body.
  if (isAttachment()) return true;
  return entityClass && (entityClass->get_moves() || entityClass->collides);
}

void Entity::pivotAtPictureMiddle() {
  if (!entityClass) return;
  const auto& rect = entityClass->imageRect;
  const platform::geom::Point pivot(rect.width / 2, rect.height / 2);
  // The image's centre and the tile's origin have to change together: get_origin adds the first to
  // displayPos, and preRender places the tile with the second. A picture of 48 by 32 gives (24,16)
  // for both.
  if (_image) _image->boundCenter = pivot;
  if (tile) {
    tile->set_originX(pivot.x);
    tile->set_originY(pivot.y);
  }
}

void Entity::rebuildPhysics(const std::shared_ptr<sim::ISim>& sim) {
  if (get_cleaned()) {
    TRACE("ERROR - cannot rebuild the body of a cleaned entity:" + name);
    return;
  }
  if (_image && _image->currentAnimation && _image->currentAnimation->running) {
    _image->currentAnimation->reset();
    _image->revert();
  }
  if (physics) {
    if (sim) sim->destroyPhysics(physics);
    physics->cleanup();
    physics = nullptr;
  }
  // The old body is gone by this point, so a call without a simulator leaves the entity with none.
  if (!sim) {
    TRACE("ERROR - no simulator to build a body in:" + toString());
    return;
  }
  auto me = self();
  auto merger = sim->get_collisionMerger();
  if (!hasPhysics()) {
    // An earlier rebuild may have entered the entity here, when it still wanted a body.
    if (merger) merger->remove(me);
    resetRotation();
    return;
  }
  auto& cls = *entityClass;
  if (!cls.disjoin) {
    for (const auto& ancestor : entityAncestors(entityClass))
      if (ancestor->disjoin) {
        // Written into the class itself, so it holds for all its entities from now on, and the
        // next rebuild skips the walk.
        cls.disjoin = true;
        break;
      }
  }
  const bool rectangle = cls.collider && *cls.collider == EntityClass::COLLIDER_RECTANGLE;
  // Only a solid, unmoving rectangle with an id of at least 1 is joined with others, and the
  // blacklist or disjoin keeps it out. Such an entity leaves with physics null; a circle or a
  // moving entity gets its own body below.
  if (merger && !cls.disjoin && cls.solid && !cls.get_moves() && rectangle &&
      !sim::CollisionMerger::blacklistedEntityIds.contains(_id) && _id >= 1) {
    merger->entities[me] = false;  // the merger builds the joined body once the level has loaded
    return;
  }
  if (merger) merger->remove(me);
  auto nape = std::make_shared<NapePhysics>(num::toInt(displayPos.x), num::toInt(displayPos.y));
  if (cls.collider && *cls.collider == EntityClass::COLLIDER_CAPSULE) nape->compoundShape = true;
  // addBody is handed only the entity, so the new holder has to hang on it before the call.
  physics = nape;
  // A rider's body neither collides nor is solid, whatever its class says.
  if (isAttachment())
    sim->addBody(me, false, false);
  else
    sim->addBody(me, cls.collides, cls.solid);
  if (get_cleaned()) return;
  if (currentScale.x != 1 || currentScale.y != 1) updatePhysicsScale();
  const auto& listeners = sim::CollisionListenerRegistry::get_instance();
  // The collision type sits on the body, so each new body needs the type registered for this id
  // added again.
  if (listeners->hasPendingRegistration(_id) && nape->body) {
    if (auto type = listeners->collisionTypeForEntityId(_id)) nape->body->get_cbTypes().add(type);
  }
  resetRotation();
  tile->set_rotation(0);
}

void Entity::updatePhysicsScale() {
  if (!physics || get_cleaned()) return;
  const auto& collider = entityClass->collider;
  // Circles and capsules take the larger scale on both axes, since an uneven stretch would make
  // them another shape: 2 by 1.5 becomes 2 by 2.
  if (collider && (*collider == EntityClass::COLLIDER_CIRCLE || *collider == EntityClass::COLLIDER_CAPSULE)) {
    const double m = std::max(currentScale.x, currentScale.y);
    physics->scale(m, m);
  } else {
    physics->scale(currentScale.x, currentScale.y);
  }
}

// Undoes turn and scale on the body that is there, without rebuilding or moving it.
void Entity::resetPhysics() {
  resetRotation();
  currentScale = initialScale;
  updatePhysicsScale();
}

// --- collisions ---

void Entity::collide(const EntityPtr& other, std::int32_t ordinal) {
  if (!other || other->get_cleaned()) return;
  const std::int32_t otherId = other->get_id();
  entityCollisions[otherId] = other;
  collisionOrdinals[otherId] = ordinal;
  // Holds one entity per class id, and the latest hit wins. The ancestors are filled in as well:
  // touching an entity of class 7 whose parent is class 3 makes collidedWithClass answer for both
  // 7 and 3.
  classCollisions[other->entityClass->get_id()] = other;
  forEachEntityAncestor(other->entityClass, [&](const EntityClass& ancestor) {
    classCollisions[ancestor.get_id()] = other;
    return true;
  });
  // Outlives clearCollisions, which runs each think; reset and cleanup drop it.
  lastCollision = other;
  hasCollisions = true;
}

bool Entity::collidedWith(std::int32_t id) const {
  auto it = entityCollisions.find(id);
  return it != entityCollisions.end() && it->second != nullptr;
}

Entity::EntityPtr Entity::collidedWithClass(std::int32_t classId) const {
  auto it = classCollisions.find(classId);
  return it == classCollisions.end() ? nullptr : it->second;
}

void Entity::clearCollisions() {
  // The flag spares quiet frames the clearing of three maps. Clearing also frees the entities held
  // in them, as two that recorded each other would otherwise keep one another alive.
  if (hasCollisions) {
    entityCollisions.clear();
    collisionOrdinals.clear();
    classCollisions.clear();
  }
  hasCollisions = false;
}

// --- attachments ---

bool Entity::holds(const Entity& other) const {
  if (&other == this) return true;
  // Walks the tree below; attach keeps it free of rings, the depth cap guards against one made behind its back.
  std::vector<std::pair<const Entity*, int>> stack{{this, 0}};
  while (!stack.empty()) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    // Too deep counts as holding, so attach refuses the entity and a broken tree does not grow.
    if (depth > kMaxEntityAttachDepth) return true;
    for (const auto& rider : e->attachments) {
      if (!rider) continue;
      if (rider.get() == &other) return true;
      stack.emplace_back(rider.get(), depth + 1);
    }
  }
  return false;
}

void Entity::attach(const EntityPtr& child) {
  if (!child || child->get_cleaned() || get_cleaned()) {
    TRACE("ERROR - cannot attach a missing or cleaned entity to:" + toString());
    return;
  }
  if (child.get() == this || child->holds(*this)) {
    // Itself, or an entity it hangs from: think, rotate and isInView would go round for ever.
    TRACE("ERROR - refused to attach an entity to itself or to one it hangs from:" + child->toString());
    return;
  }
  if (std::find(attachments.begin(), attachments.end(), child) != attachments.end()) {
    TRACE("ERROR - entity already attached:" + child->toString());
    return;
  }
  auto level = entityLevel();
  if (level && level->renderSurface)
    level->renderSurface->insert(child, entityLayer(*child->entityClass, false), true);
  // Listed before the spawn event goes out, so a listener already finds the child among the
  // attachments.
  attachments.push_back(child);
  // Kept in hand because a listener may clean the child, which would null child->entityClass
  // before refreshUI.
  auto cls = child->entityClass;
  cls->dispatchEvent(std::make_shared<events::SpawnEvent>(child));
  cls->refreshUI();
  if (level && level->messageRegistry) level->messageRegistry->registerAllMailboxes(child);
}

void Entity::detach(const EntityPtr& child) {
  // Detaching also takes the child out of the level. The search comes afterwards because the
  // despawn may itself change the list.
  if (auto level = entityLevel(); level && child) level->despawn(child);
  auto it = std::find(attachments.begin(), attachments.end(), child);
  if (it != attachments.end()) attachments.erase(it);
}

void Entity::detachAll() {
  if (attachments.empty()) return;
  // The list is emptied before the first despawn, so anything that leads back to this entity finds
  // no riders and does not disturb the loop.
  const auto riders = std::move(attachments);
  attachments = {};
  auto level = entityLevel();
  for (const auto& rider : riders)
    if (level && rider) level->despawn(rider);
}

// --- messages, networking, globals ---

void Entity::sendMessage(const std::string& message, const std::optional<double>& data, const EntityPtr& source) {
  if (get_cleaned()) {
    TRACE("ERROR - cannot send message to cleaned object:" + toString());
    return;
  }
  // Set before delivery, so a mailbox can ask who sent the message; it stays until the next
  // message or reset.
  lastMessageSource = source;
  auto me = self();
  // Answers false once the entity is cleaned: nothing more reaches it.
  auto deliverFrom = [&](const EntityClass& cls) {
    if (!cls.mailboxes) return true;
    auto found = cls.mailboxes->boxMap.find(message);
    if (found == cls.mailboxes->boxMap.end()) return true;
    const auto& boxes = found->second;
    // By index, re-reading the list: a mailbox may add or remove mailboxes while it runs.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // A copy of the pointer, so the mailbox survives its own removal from the list while it
      // runs.
      const auto box = boxes[i];
      if (box) logic::Node::deliver(*box, me, 0, data, std::nullopt, nullptr);
      if (get_cleaned()) return false;
    }
    return true;
  };
  // Holds the class through delivery: a mailbox that cleans the entity nulls entityClass while the
  // class's list is still being read.
  const auto cls = entityClass;
  bool live = true;
  // Inherited mailboxes hear the message first, from the parent upward, and the entity's own class
  // last: with C under B under A the order is B, A, C. Once live is false the walk stops and C is
  // skipped.
  forEachEntityAncestor(cls, [&](const EntityClass& ancestor) { return live = deliverFrom(ancestor); });
  if (live) deliverFrom(*cls);
}

void Entity::updateNetworking() {
  if (get_cleaned() || !entityClass->networkEnabled) return;
  auto me = self();
  const auto& registry = util::NetworkRegistry::get_instance();
  // Registered afresh on each reset, so the policy set below follows the class as it is now. A
  // policy that is neither shared nor pawn gets no further mark.
  registry->unregisterEntity(me);
  registry->registerEntity(me);
  const std::int32_t policy = entityClass->get_replicationPolicy();
  if (policy == util::NetworkRegistry::POLICY_SHARED)
    registry->setShared(me);
  else if (policy == util::NetworkRegistry::POLICY_PAWN)
    registry->setPawn(me);
}

void Entity::registerForGlobalUpdates(const std::shared_ptr<EntityClass>& cls) {
  if (!cls) return;
  // Comes parent first; reversed and with the class added, C under B under A registers its tags in
  // the order A, B, C.
  auto chain = entityAncestors(cls);
  std::reverse(chain.begin(), chain.end());  // the root's tags first
  chain.push_back(cls);
  auto me = self();
  for (const auto& c : chain)
    if (c->behaviorComponent)
      for (const auto& tag : c->behaviorComponent->globalTags) logic::logic::Global::registerEntity(tag, me);
}

// --- class events ---

void Entity::onBehaviorsAdded(Event&) {
  if (auto level = entityLevel()) level->makeSmartObject(self());
}

// Goes through the ancestors' tags again as well as the class's own. A cleaned entity has no
// class, and the call then returns at once.
void Entity::onGlobalChanged(Event&) { registerForGlobalUpdates(entityClass); }

void Entity::onPhysicsChanged(Event&) {
  if (get_cleaned()) return;
  auto level = entityLevel();
  if (!level) return;
  level->handleDynamic(self());
  // A null simulator may be passed on: rebuildPhysics then drops the old body and leaves a trace.
  rebuildPhysics(level->simulator);
}

void Entity::onGameLayerRemoved(Event&) {
  if (get_cleaned()) return;
  auto level = entityLevel();
  // The layer is read from the class's flags at this moment, so the event has to come while they
  // still name the old layer, and the one for adding after they name the new one.
  if (level && level->renderSurface) level->renderSurface->remove(self(), entityLayer(*entityClass, true), false);
}

void Entity::onGameLayerAdded(Event&) {
  if (get_cleaned()) return;
  auto level = entityLevel();
  if (level && level->renderSurface) level->renderSurface->insert(self(), entityLayer(*entityClass, true), false);
}

void Entity::onBitmapChanged(Event&) {
  if (get_cleaned() || !_image || !entityClass->get_image()) return;
  // Swaps the picture only; the tile's pivot follows through onBitmapBoundsChanged.
  _image->set_bitmapData(entityClass->get_image()->get_bitmapData());
}

void Entity::onBitmapBoundsChanged(Event&) {
  if (get_cleaned() || !entityClass->get_image()) return;
  const auto& c = entityClass->get_image()->boundCenter;
  tile->set_originX(c.x);
  tile->set_originY(c.y);
  // The tile's origin is part of its position, so it is placed again at once.
  preRender();
}

// --- stored record ---

Dynamic Entity::record() const {
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  auto world = _world.lock();
  // For such a world grid position (4,4) is stored as (14,9). Without a world there is no offset
  // and game_id is 0.
  if (world && world->zembrixVersion < 2) {
    offsetX = legacyOffsetX;
    offsetY = legacyOffsetY;
  }
  // Stores the scale the entity was laid out with and not currentScale, which may have changed
  // during play.
  return Dynamic::record({
      {"entity_class_id", entityClass ? entityClass->get_id() : 0},
      {"game_id", world ? world->id : 0},
      {"grid_pos_x", num::add(num::toInt(gridPos.x), offsetX)},
      {"grid_pos_y", num::add(num::toInt(gridPos.y), offsetY)},
      {"level_id", _levelId},
      {"name", name},
      {"scale_x", initialScale.x},
      {"scale_y", initialScale.y},
  });
}

void Entity::saveHandler(RESTClientEvent& event) {
  const Dynamic id = event.response.isObject() ? event.response.field("id") : Dynamic();
  // The id is taken over only when the answer carries one that is not zero; otherwise the old one
  // stays. Listeners are told either way.
  if (!id.isNull() && id.toInt() != 0) _id = id.toInt();
  dispatchEvent(event.clone());
}

void Entity::failureHandler(RESTClientEvent& event) { dispatchEvent(event.clone()); }

}  // namespace core
