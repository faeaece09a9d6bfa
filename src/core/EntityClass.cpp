/*
 * Holds what the entities of one class share: picture, collision and physics settings, trigger
 * blocks, HUD blocks and a place in a tree of classes. Settings come in through a stored record,
 * and setters that matter to placed entities send class events, which the entities hear through
 * shared relays. Loading has two halves, assets and behaviours, which finish separately and meet
 * in checkLoadStatus; that call builds the tile geometry and announces completion once both are
 * settled, even if one failed. Each frame, think runs the trigger blocks of the ancestors and then
 * the class's own for one entity. Cleanup must run before the names can be used again.
 */
#include "core/EntityClass.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/TagRegistry.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/hud/UINode.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "util/MailboxList.hpp"
#include "widgets/AssetLoader.hpp"

namespace core {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
namespace num = platform::system::num;

// The number for the next default name. It advances with each class made, even if set_name had to
// choose another name.
std::int32_t EntityClass::nameCount = 1;

namespace {
// Default names start from "New Type 1" again after a reset.
const platform::system::ResetRegistration resetOfEntityClass{"core::EntityClass", [] { EntityClass::nameCount = 1; }};

// Record reads: an absent or mistyped value reads as false, 0 or none.
bool recordFlag(const Dynamic& v) {
  // Numbers count as flags too: 1 reads as true and 0 as false. A text such as "true" reads as
  // false.
  if (v.isBool()) return v.asBool();
  if (v.isNumber()) return v.toNumber() != 0;
  return false;
}
double recordNumber(const Dynamic& v) { return v.isNumber() ? v.toNumber() : 0; }
std::int32_t recordInt(const Dynamic& v) { return v.isNumber() ? v.toInt() : 0; }
// Keeps "no text" apart from an empty text, so that an optional setting such as the collider can
// stay unset.
std::optional<std::string> recordText(const Dynamic& v) {
  if (v.isText()) return v.asText();
  return std::nullopt;
}

// May be null, so the callers test it before use.
std::shared_ptr<game::World> world() { return game::World::_instance; }
}  // namespace

// The map value picks the global layer: 0 is the background, 2 the UI, and other values neither.
// The image is made before set_id runs, because set_id also writes the id into the image.
std::shared_ptr<EntityClass> EntityClass::create(std::int32_t id,
                                                 const std::shared_ptr<platform::display::BitmapData>& bitmapData,
                                                 std::int32_t map) {
  auto cls = std::make_shared<EntityClass>();
  const std::int32_t cell = cls->cellSize();
  auto bitmap = bitmapData;
  // Without a picture the default image is used, but only once the game's cell size is known.
  // Before that a blank, transparent bitmap of one default cell stands in.
  if (!bitmap)
    bitmap = RunState::cellSize > 0 ? assets::Image::get_defaultImage()->get_bitmapData()
                                    : std::make_shared<platform::display::BitmapData>(cell, cell, true, 0);
  cls->_image = assets::Image::create(bitmap, std::make_shared<assets::Image::AnimationMap>());
  cls->imageRect = platform::geom::Rectangle(0, 0, cell, cell);
  cls->bgGlobalLayer = map == 0;
  cls->uiGlobalLayer = map == 2;
  cls->set_name("New Type " + std::to_string(nameCount));
  // The sum is made unsigned because signed overflow is undefined; past the largest value the
  // counter wraps to the smallest negative one.
  nameCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(nameCount) + 1u);
  cls->set_id(id);
  cls->graph = logic::Graph::create(cls);
  return cls;
}

// The mailbox list lives as long as the class: cleanup empties it without a null test, so it must
// not be made lazily.
EntityClass::EntityClass()
    : mailboxes(std::make_shared<util::MailboxList>()), collisionType(std::make_shared<platform::physics::CbType>()) {}

EntityClass::~EntityClass() = default;

std::int32_t EntityClass::cellSize() const {
  // A class made before the game's grid is known uses the default cell.
  return RunState::cellSize > 0 ? RunState::cellSize : RunState::GRID_SIZE;
}

// One relay serves the entities of the class. It is built on the first call, and the routes and
// slot of later calls are ignored, so callers must pass the same ones.
const std::shared_ptr<EntityRelay>& EntityClass::entityRelay(std::span<const EntityRelay::Route> routes,
                                                             EntityRelay::Slot slot) {
  if (!entityRelay_) entityRelay_ = EntityRelay::create(*this, routes, slot);
  return entityRelay_;
}

// The relay is kept while it still listens on the given image and is replaced when another image
// comes. The result refers to the member, so a caller that needs the relay for longer must copy
// the pointer.
const std::shared_ptr<EntityRelay>& EntityClass::imageRelay(assets::Image& image,
                                                            std::span<const EntityRelay::Route> routes,
                                                            EntityRelay::Slot slot) {
  if (!imageRelay_ || !imageRelay_->listensOn(image)) imageRelay_ = EntityRelay::create(image, routes, slot);
  return imageRelay_;
}

// The event carries only its type; listeners read the new state from the class. Setters therefore
// change their fields before they call this.
void EntityClass::dispatchClassEvent(const char* type) { dispatchEvent(std::make_shared<events::EntityClassEvent>(type)); }

// --- record and properties ---

void EntityClass::unmarshallFromJSON(const Dynamic& data) {
  // The id and name come first because describe() puts them into the limit messages further down.
  // Most fields are overwritten even when the record lacks them: they become false, 0 or none.
  set_id(recordInt(data.field("id")));
  set_name(recordText(data.field("name")));
  collides = recordFlag(data.field("collides"));
  solid = recordFlag(data.field("solid"));
  set_moves(recordFlag(data.field("moves")));
  gravityEnabled = recordFlag(data.field("gravity"));
  set_physicsRotEnabled(recordFlag(data.field("physics_rot")));
  friction = recordNumber(data.field("friction"));
  forward = recordText(data.field("forward"));
  collider = recordText(data.field("collider"));
  collisionFilter = recordInt(data.field("collisionFilter"));
  restitution = recordNumber(data.field("restitution"));
  // Damping, density, rows and cols are exceptions: a missing, zero or negative value leaves the
  // present one in place.
  if (const double damping = recordNumber(data.field("linear_damping")); damping > 0) linearDamping = damping;
  if (const double d = recordNumber(data.field("density")); d > 0) density = d;
  bgGlobalLayer = recordFlag(data.field("bg"));
  uiGlobalLayer = recordFlag(data.field("ui"));
  // Each entity fills rows x cols cells of its level's space map: a size beyond the limit is cut.
  if (const std::int32_t rows = recordInt(data.field("rows")); rows > 0)
    _rows = limits::bounded(limits::CLASS_CELLS, rows, describe() + " rows");
  if (const std::int32_t cols = recordInt(data.field("cols")); cols > 0)
    _cols = limits::bounded(limits::CLASS_CELLS, cols, describe() + " cols");
  persistence = recordText(data.field("persistence"));
  set_gameLayer(recordInt(data.field("layer")));
  hasAnimations = recordInt(data.field("assets_count")) > 0;
  version = recordInt(data.field("version"));
  // Policies run from 0 to 2; anything else, such as 3 or -1, becomes 0. A policy other than 0
  // also switches networking on.
  std::int32_t policy = num::toInt(recordNumber(data.field("replication_policy")));
  if (policy < 0 || policy > 2) policy = 0;
  set_replicationPolicy(policy);
  if (_image) _image->version = recordInt(data.field("sprite_version"));
  // An empty component is made here so that loadBehaviors knows there is something to fetch;
  // without one it settles at once and sends no request.
  if (recordInt(data.field("behaviors_count")) > 0 && !behaviorComponent) behaviors();
  if (graph) graph->name = "Workbench - " + _name;
  // Only the id is stored here. The link to the parent object, which the tree walks use, is made
  // by updateParent.
  parentId = recordInt(data.field("parent"));
}

// The image holds a copy of the id, so the id must be changed through this setter to keep the two
// equal.
std::int32_t EntityClass::set_id(std::int32_t value) {
  _id = value;
  if (_image) _image->entityClassId = value;
  return value;
}

// Keeps registered class names unique. The old name is released before the new one is tested, and
// a name already taken is replaced by one from findNewName, so the stored and returned name can
// differ from the one asked for.
std::string EntityClass::set_name(const std::optional<std::string>& value) {
  const std::string name = value.value_or("");
  if (name == _name) return _name;
  auto& registry = *util::TagRegistry::get_instance();
  if (!_name.empty() && registry.isClassRegistered(_name)) registry.unregisterClass(_name);
  _name = name;
  // No name (a record without one) is not a name to keep unique.
  if (_name.empty()) return _name;
  if (registry.isClassRegistered(_name)) _name = util::TagRegistry::findNewName(_name, registry.eClasses);
  registry.registerClass(_name);
  return _name;
}

// An unchanged value sends no event. Turning movement on also turns dynamicRender on, but turning
// it off leaves that flag set, since animations or an ancestor may need it too.
bool EntityClass::set_moves(bool value) {
  if (value == _moves) return value;
  _moves = value;
  if (value) dynamicRender = true;
  dispatchClassEvent(events::EntityClassEvent::PHYSICS_CHANGED);
  return value;
}

// Sends its event each time the value is true, even if it was true before, and none when it is
// false.
bool EntityClass::set_physicsRotEnabled(bool value) {
  _physicsRotEnabled = value;
  if (value) dispatchClassEvent(events::EntityClassEvent::BEHAVIORS_ADDED);
  return value;
}

// Any policy but 0 enables networking. Going back to 0 does not disable it here.
std::int32_t EntityClass::set_replicationPolicy(std::int32_t value) {
  _replicationPolicy = value;
  if (value != 0) networkEnabled = true;
  return value;
}

// Layers are kept within 0 to 1000: -5 becomes 0 and 1500 becomes 1000. The return value is the
// layer really stored.
std::int32_t EntityClass::set_gameLayer(std::int32_t value) {
  _gameLayer = value < 1 ? 0 : (value > 1000 ? 1000 : value);
  return _gameLayer;
}

void EntityClass::setTileSize(std::int32_t cols, std::int32_t rows) {
  // The sizes are cut to the limit before they are compared, so a request that ends up at the
  // present size changes nothing and sends no event.
  cols = limits::bounded(limits::CLASS_CELLS, cols, describe() + " cols");
  rows = limits::bounded(limits::CLASS_CELLS, rows, describe() + " rows");
  if (cols == _cols && rows == _rows) return;
  _rows = rows;
  _cols = cols;
  // The geometry comes first, so that entities which react to the physics event find a tile frame
  // of the new size.
  updateGeometry();
  updatePhysics();
}

// The picture is replaced before the event goes out, because listeners fetch it from the class.
void EntityClass::setBitmapData(const std::shared_ptr<platform::display::BitmapData>& bitmapData) {
  if (_image) _image->set_bitmapData(bitmapData);
  dispatchClassEvent(events::EntityClassEvent::BITMAP_CHANGED);
}

void EntityClass::updatePhysics() { dispatchClassEvent(events::EntityClassEvent::PHYSICS_CHANGED); }

void EntityClass::updateGameLayer(std::int32_t layer) {
  // The removal event must go out while the old layer number is still set, so that listeners can
  // leave that layer; the added event then lets them join the new one.
  dispatchClassEvent(events::EntityClassEvent::GAME_LAYER_REMOVED);
  set_gameLayer(layer);
  dispatchClassEvent(events::EntityClassEvent::GAME_LAYER_ADDED);
}

// Brings the tile set into line with the current picture and the size in cells. A class of 2 cols
// and 3 rows with 32-pixel cells gets a frame of 64 by 96 pixels.
void EntityClass::updateGeometry() {
  const auto bitmap = _image ? _image->get_bitmapData() : nullptr;
  if (!tileset)
    tileset = std::make_shared<platform::display::Tileset>(bitmap);
  else
    tileset->set_bitmapData(bitmap);
  const std::int32_t cell = cellSize();
  const platform::geom::Rectangle frame(0, 0, num::mul(_cols, cell), num::mul(_rows, cell));
  // A frame that already has this size keeps its index, so repeated calls do not fill the tile set
  // with equal rectangles. A negative index means that no frame was added yet.
  if (rectangleIndex >= 0) {
    if (auto current = tileset->getRect(rectangleIndex); current && *current == frame) return;
  }
  // A new size gets a new index and the former rectangle stays in the set, so the index must be
  // read again after a size change.
  rectangleIndex = tileset->addRect(frame);
  // Animation frames are cut from the sprite sheet's tile set, which exists once a sheet was built.
  if (_image && _image->tileset) _image->updateAnimationGeometry();
}

std::string EntityClass::describe() const { return "class " + std::to_string(_id) + " '" + _name + "'"; }

std::string EntityClass::toString() const {
  return "[EntityClass] " + _name + " id:" + std::to_string(_id) + " layer:" + std::to_string(_gameLayer);
}

// --- HUD blocks ---

void EntityClass::addUINode(const std::shared_ptr<logic::hud::UINode>& node) {
  if (!node) return;
  // The entry starts as not shown. Its component is made at once if the current level has a UI
  // layer; otherwise it waits for a later refreshUI.
  uiElements.emplace_back(node, false);
  auto level = game::World::currentLevel();
  if (level && level->uiLayer) refreshUI();
}

void EntityClass::removeUINode(const std::shared_ptr<logic::hud::UINode>& node) {
  std::erase_if(uiElements, [&](const auto& entry) { return entry.first == node; });
}

void EntityClass::refreshUI() {
  auto level = game::World::currentLevel();
  auto layer = level ? level->uiLayer : nullptr;
  // A component may add HUD blocks of its own: walk a copy and mark the entries by node.
  const auto entries = uiElements;
  for (const auto& [node, shown] : entries) {
    // Entries already shown are passed over, so this can be called again after each added block
    // without making a component twice.
    if (shown || !node) continue;
    node->createComponent();
    if (layer && node->comp) layer->addChild(node->comp);
    for (auto& entry : uiElements)
      if (entry.first == node) entry.second = true;
  }
}

void EntityClass::removeUI() {
  auto level = game::World::currentLevel();
  auto layer = level ? level->uiLayer : nullptr;
  // Walks a copy for the same reason as refreshUI: destroying a component may change the list.
  const auto entries = uiElements;
  for (const auto& [node, shown] : entries) {
    if (!shown || !node) continue;
    // The current level need not be the one the component was placed in, so the layer is asked
    // before the child is removed.
    if (node->comp && layer && layer->contains(node->comp)) layer->removeChild(node->comp);
    node->destroyComponent();
    // With the mark cleared, a later refreshUI makes the component anew.
    for (auto& entry : uiElements)
      if (entry.first == node) entry.second = false;
  }
}

// --- collision targets ---

void EntityClass::addCollisionTarget(std::int32_t id, bool isEntity) {
  auto& targets = isEntity ? collisionEntityTargets : collisionClassTargets;
  // Counts how often a target was asked for; a new id starts from 0. Two requests for class 7 give
  // it a count of 2.
  targets[id] += 1;
}

void EntityClass::clearCollisionTargets() {
  collisionClassTargets.clear();
  collisionEntityTargets.clear();
}

// True if this class or an ancestor has the entity or its class as a target. Only the entity's
// exact class id is compared: a target naming the parent of that class does not match.
bool EntityClass::collidesWith(const std::shared_ptr<Entity>& entity) {
  const auto counted = [](const std::map<std::int32_t, std::int32_t>& targets, std::int32_t id) {
    auto it = targets.find(id);
    return it != targets.end() && it->second > 0;
  };
  // Class target 0 stands for anything, which is why it is tested before the null check and can be
  // true without an entity.
  if (counted(collisionClassTargets, 0)) return true;
  if (!entity) return false;
  if (counted(collisionEntityTargets, entity->get_id())) return true;
  if (entity->entityClass && counted(collisionClassTargets, entity->entityClass->get_id())) return true;
  // Targets are inherited: a class without any of its own still collides with those of its parent.
  for (auto ancestor = parent; ancestor; ancestor = ancestor->parent)
    if (ancestor->collidesWith(entity)) return true;
  return false;
}

bool EntityClass::canMergeCollider() {
  // An ancestor's disjoin flag is copied into this class when first found, which saves the walk
  // next time. The copy stays even if the ancestor's flag is cleared or the parent changes.
  if (!disjoin) {
    for (auto ancestor = parent; ancestor; ancestor = ancestor->parent)
      if (ancestor->disjoin) {
        disjoin = true;
        break;
      }
  }
  // Only solid, unmoving classes with a rectangle collider qualify; a class with no collider set
  // does not.
  return !disjoin && solid && !_moves && collider == COLLIDER_RECTANGLE;
}

// --- behaviour ---

const std::shared_ptr<model::BehaviorComponent>& EntityClass::behaviors() {
  // Makes the component on first use and sends no event; addNode does that itself. The class must
  // already be owned by a shared_ptr, or shared_from_this throws, so this cannot be called from
  // the constructor.
  if (!behaviorComponent)
    behaviorComponent = std::make_shared<model::BehaviorComponent>(std::static_pointer_cast<EntityClass>(shared_from_this()));
  return behaviorComponent;
}

void EntityClass::addNode(const std::shared_ptr<logic::Node>& node) {
  if (!behaviorComponent) {
    behaviors();
    // Sent only when the first block creates the component. The node is inserted afterwards, so
    // listeners find the component but not yet this node.
    dispatchClassEvent(events::EntityClassEvent::BEHAVIORS_ADDED);
  }
  behaviorComponent->nodes.insert(node);
}

void EntityClass::saveBehaviors() {
  if (behaviorComponent) behaviorComponent->save(_id);
}

// --- class tree and the per-frame run ---

void EntityClass::updateParent(const std::shared_ptr<EntityClass>& wanted) {
  auto self = std::static_pointer_cast<EntityClass>(shared_from_this());
  auto newParent = wanted;
  // A parent that is this class or one of its descendants would close a cycle, which every walk up or down
  // the tree would follow for ever.
  if (newParent && !canInheritFrom(newParent)) {
    TRACE("ERROR - " + describe() + " cannot inherit from " + newParent->describe() +
          ": that would close a cycle in the class tree; the class is kept without that parent");
    newParent = nullptr;
  }
  // The old link is cut even if the wanted parent is refused or is the same as before. For the
  // same parent this also prevents a second entry in its child list.
  if (parent) parent->removeChild(self);
  parent = newParent;
  if (!newParent) {
    parentId = 0;
    return;
  }
  parentId = newParent->get_id();
  newParent->addChild(self);
  // Starts at the root, not at this class, so that a dynamicRender flag set anywhere above is
  // passed down to this class and its descendants.
  findRoot()->updateInheritedProps();
}

std::shared_ptr<EntityClass> EntityClass::findRoot() {
  // A class without a parent is its own root, so the result is never null.
  auto root = std::static_pointer_cast<EntityClass>(shared_from_this());
  // A cycle can only come from a broken tree; the walk stops when it comes back.
  for (auto up = root->parent; up && up.get() != this; up = up->parent) root = up;
  return root;
}

void EntityClass::addChild(const std::shared_ptr<EntityClass>& child) {
  // The list holds weak pointers, so a parent does not keep its children alive. Duplicates are not
  // looked for; updateParent avoids them by removing the class first.
  if (!children) children.emplace();
  children->push_back(child);
}

void EntityClass::removeChild(const std::shared_ptr<EntityClass>& child) {
  if (!children) {
    TRACE("ERROR - cannot remove child from null list");
    return;
  }
  auto& list = *children;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // An expired entry locks to null and so does not match a living child. The loop ends right
    // after the erase, which makes the iterator invalid.
    if (it->lock() == child) {
      list.erase(it);
      return;
    }
  }
}

void EntityClass::updateInheritedProps() {
  // A class without its own component still runs its ancestors' blocks in think, so its entities
  // are told that behaviours were added.
  if (!behaviorComponent) dispatchClassEvent(events::EntityClassEvent::BEHAVIORS_ADDED);
  if (!children) return;
  // Listeners of the event sent for each child may change the tree, so the walk uses a copy of the
  // list.
  const auto list = *children;
  for (const auto& weak : list) {
    auto child = weak.lock();
    if (!child || child.get() == this) continue;
    // The flag is only ever passed down as true; a parent that is not dynamic does not clear it in
    // a child.
    if (dynamicRender) child->dynamicRender = true;
    child->updateInheritedProps();
  }
}

// Walks up from the other class; meeting this class on the way means the other is a descendant.
// With C below B below A, A may not inherit from C, but C may inherit from A.
bool EntityClass::canInheritFrom(const std::shared_ptr<EntityClass>& other) const {
  if (!other || other.get() == this) return false;
  for (auto up = other->parent; up && up != other; up = up->parent)
    if (up.get() == this) return false;
  return true;
}

// Follows the parent objects, not parentId, so it is false until updateParent has linked the
// class. The class's own id does not count.
bool EntityClass::inheritsFrom(std::int32_t classId) const {
  for (auto up = parent; up && up.get() != this; up = up->parent)
    if (up->get_id() == classId) return true;
  return false;
}

void EntityClass::makeDynamic() {
  dynamicRender = true;
  updateInheritedProps();
}

void EntityClass::sortTriggers() {
  if (behaviorComponent) behaviorComponent->sortTriggers(*this);
}

void EntityClass::think(const std::shared_ptr<Entity>& entity, double now) {
  if (!entity) return;
  // Recursion puts the root's blocks first and this class's last, so a child's blocks see what its
  // ancestors' blocks did to the entity in the same frame.
  if (parent) parent->think(entity, now);
  const auto w = world();
  const bool paused = w && w->paused;
  const bool classRunsPaused = behaviorComponent && behaviorComponent->runWhenPaused;
  // A block may add or remove triggers while it runs: walk a copy, reusing one buffer per nesting depth.
  if (thinkBuffers_.size() <= thinkDepth_) thinkBuffers_.resize(thinkDepth_ + 1);
  auto& blocks = thinkBuffers_[thinkDepth_];
  // Blocks added during the run wait for the next call. Blocks that were cleaned or switched off
  // meanwhile are still in the copy, so the loop tests each one just before it runs.
  blocks.assign(triggers.begin(), triggers.end());
  // Raised before any block runs: a block that leads to think for another entity of this class
  // then gets the next buffer and leaves this one intact.
  ++thinkDepth_;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& node = blocks[i];
    if (!node || node->get_cleaned() || !node->get_active()) continue;
    // Tested before every block: a trigger may stop or clean its entity.
    if (!entity->running || !entity->entityClass || logic::Node::halted()) break;
    // In a paused world a block runs if it, or the whole class, is marked to run when paused. This
    // skips one block only, while the test above ends the loop.
    if (paused && !node->runWhenPaused && !classRunsPaused) continue;
    node->trigger(entity, now);
  }
  --thinkDepth_;
  // Drops the entries but keeps the buffer's storage for the next frame. The depth was lowered
  // first, so it again names the buffer used here.
  thinkBuffers_[thinkDepth_].clear();
}

std::shared_ptr<Entity> EntityClass::createEntity(std::int32_t x, std::int32_t y, bool centred) {
  // The entity gets its own clone, so changes to its image do not touch the class picture.
  auto image = _image ? _image->clone() : nullptr;
  std::int32_t px = x, py = y;
  if (centred && image) {
    const auto& b = image->bounds;
    // Puts the middle of the image's bounds at (x, y), rounded to the nearest pixel. For x = 100,
    // width 20 and a left offset of 4 this is floor(100 - 10 - 4 + 0.5) = 86, and 86 + 4 + 10
    // gives 100 again. Floor with the added half also rounds negative positions evenly.
    px = num::toInt(std::floor(x - b.width / 2 - b.x + 0.5));
    py = num::toInt(std::floor(y - b.height / 2 - b.y + 0.5));
  }
  auto level = game::World::currentLevel();
  return Entity::create(std::static_pointer_cast<EntityClass>(shared_from_this()), px, py, image,
                        level ? level->id : 0);
}

void EntityClass::reset() { clearCollisionTargets(); }

// --- loading, versions, reload ---

namespace {
using server::RESTClient;
using server::RESTClientEvent;

// A client of the controller for this class; the reply may come before invoke returns, so the caller adds
// its listeners to the client first.
std::shared_ptr<RESTClient> classClient(const char* controller, std::int32_t id) {
  return std::make_shared<RESTClient>(controller, id);
}

std::string flagText(bool v) { return v ? "true" : "false"; }
}  // namespace

void EntityClass::loadAssets(bool force) {
  loadInfo.assets = false;
  loadInfo.complete = false;
  // Animations are fetched before the picture because pngLoadHandler keeps the whole sprite sheet
  // only if the image already has animation names. The animation handler goes on to loadPngs
  // itself.
  if (hasAnimations || force) {
    auto client = classClient("asset_image", _id);
    assetRestClient = client;
    client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::animationLoadHandler));
    client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::animationLoadFailure));
    client->invoke("animations_for_entity_class");
  } else {
    loadPngs();
  }
}

void EntityClass::animationLoadHandler(RESTClientEvent& event) {
  const Dynamic list = event.response.field("animations");
  TRACE("LOADED ANIMATIONS:" + list.toText());
  if (_image) {
    // Each animation counts at least one frame: frames past the limit, and animations with them, are dropped.
    std::int64_t frames = 0;
    // An animation without offsets still counts as one frame, so a long list of empty animations
    // is limited too.
    for (std::size_t i = 0; i < list.length(); ++i)
      frames += std::max<std::int64_t>(1, static_cast<std::int64_t>(list.at(i).field("offsets").length()));
    std::int64_t budget = limits::within(limits::ANIMATION_FRAMES, frames, describe() + " animations")
                              ? frames
                              : limits::ANIMATION_FRAMES.max;
    // With a limit of 10 and animations of 6, 3 and 4 frames, the budget falls from 10 to 4 to 1;
    // the third keeps one frame and a fourth would be dropped. Within the limit the budget equals
    // the total and nothing is cut.
    for (std::size_t i = 0; i < list.length() && budget > 0; ++i) {
      const Dynamic entry = list.at(i);
      const Dynamic delay = entry.field("delay");
      auto animation = delay.isNumber() ? std::make_shared<assets::Animation>(entry.field("name").asText(), delay.toInt())
                                        : std::make_shared<assets::Animation>(entry.field("name").asText());
      const Dynamic offsets = entry.field("offsets");
      const std::size_t count = std::min(offsets.length(), static_cast<std::size_t>(budget));
      budget -= std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
      for (std::size_t k = 0; k < count; ++k) {
        const Dynamic offset = offsets.at(k);
        animation->data->frameOffsets.emplace_back(recordNumber(offset.field("x")), recordNumber(offset.field("y")));
      }
      _image->insertAnimation(animation);
    }
  }
  // The picture is loaded even if the class has no image or the reply held no animations, since it
  // is pngLoadHandler that settles the assets.
  loadPngs();
}

void EntityClass::animationLoadFailure(RESTClientEvent&) {
  TRACE("Error: unable to load animations for [" + std::to_string(_id) + "] " + _name);
  // Means settled, not loaded. The PNG is not requested in this case, and the class completes with
  // the picture it has.
  loadInfo.assets = true;
  checkLoadStatus();
}

void EntityClass::loadPngs() {
  TRACE("load png asset for (new)" + toString());
  auto assetLoader = std::make_shared<util::AssetLoader>();
  // Stored before load() is called, because the handler takes the loader from this member and may
  // run inside that call.
  loader = assetLoader;
  const auto w = world();
  TRACE("set asset version");
  assetLoader->assetVersion = w ? w->gameVersion : 0;
  TRACE("set asset auth id");
  const std::int32_t authorId = w ? w->authorId : 0;
  const std::int32_t gameId = w ? w->id : 0;
  TRACE("equeue....");
  TRACE("author id:" + std::to_string(authorId));
  TRACE("world id:" + std::to_string(gameId));
  const std::string url = model::User::assetPath(authorId, gameId) + "img_asset_" + std::to_string(_id) + ".png";
  // The handler looks the picture up under this same name, so the two must be changed together.
  assetLoader->enqueue(url, std::string("png_asset"), false, false);
  TRACE("add listener");
  assetLoader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &EntityClass::pngLoadHandler));
  TRACE("load...");
  assetLoader->load();
  TRACE("enqueued:" + url + " png_asset");
}

void EntityClass::pngLoadHandler(Event&) {
  // The loader may finish before load() returns; keep it for the length of the handler.
  const auto assetLoader = loader;
  const auto loaded = assetLoader && assetLoader->hasBitmapData("png_asset") ? assetLoader->getBitmapData("png_asset")
                                                                              : nullptr;
  if (!loaded || !_image) {
    TRACE("Error: unable to find loaded PNG data!");
  } else {
    TRACE("png load OK, get image rect");
    const std::int32_t cell = cellSize();
    // Worked out again because the record may have changed rows and cols since create, which set a
    // single cell.
    imageRect = platform::geom::Rectangle(0, 0, num::mul(_cols, cell), num::mul(_rows, cell));
    auto bitmap = _image->get_bitmapData();
    // The bitmap is replaced only when it is missing or too small; a larger one is kept.
    if (!bitmap || imageRect.width > bitmap->get_width() || imageRect.height > bitmap->get_height()) {
      const std::int32_t w = num::toInt(imageRect.width);
      const std::int32_t h = num::toInt(imageRect.height);
      // A bitmap beyond the limit is not made: the class keeps the picture it has.
      if (limits::within(limits::BITMAP_PIXELS, std::int64_t{w} * h, describe() + " frame bitmap")) {
        // The alpha part of the colour is 0, so the parts that the loaded picture does not cover
        // stay transparent.
        bitmap = std::make_shared<platform::display::BitmapData>(w, h, true, 0xFFFFFF);
        _image->set_bitmapData(bitmap);
      }
    }
    // Copies only the top left part that fits: from a sheet of 128 by 32 pixels, a 32 by 32 bitmap
    // gets the first 32 columns. The other frames are reached through the sprite sheet set below.
    if (bitmap)
      bitmap->copyPixels(loaded, platform::geom::Rectangle(0, 0, bitmap->get_width(), bitmap->get_height()),
                         platform::geom::Point(0, 0));
    if (const auto names = _image->get_animationNames(); !names.empty()) {
      TRACE("this one has " + std::to_string(names.size()) + " animations, keep entire sprite sheet");
      _image->set_spriteSheet(assets::SpriteSheet::fromLoadedData(*_image, loaded));
      dynamicRender = true;
    }
    TRACE("cache bounds");
    // The bounds depend on the pixels, so they are taken after the copy; createEntity uses them
    // for centring.
    _image->cacheBounds();
  }
  TRACE("cleanup loader");
  // The loader is cleaned only now, after the last use of the bitmap it supplied.
  if (assetLoader) {
    assetLoader->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &EntityClass::pngLoadHandler));
    assetLoader->cleanup();
  }
  TRACE("null loader");
  loader = nullptr;
  TRACE("set assets");
  // Set whether or not the picture was found, so that a missing PNG cannot hold up completion.
  loadInfo.assets = true;
  TRACE("check load status");
  checkLoadStatus();
  TRACE("cleaned png loader");
}

void EntityClass::loadBehaviors() {
  TRACE("load behaviors for:" + toString());
  // No component means that there are no behaviours to fetch, so this half of the loading settles
  // at once.
  if (!behaviorComponent) {
    loadInfo.behaviors = true;
    checkLoadStatus();
    return;
  }
  loadInfo.behaviors = false;
  loadInfo.complete = false;
  // A build left over from an earlier load is dropped, so that its remaining records are not added
  // to the new answer.
  behaviorBuild_ = nullptr;
  auto client = classClient("behavior", _id);
  behaviorRestClient = client;
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::behaviorLoadHandler));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::behaviorLoadFailed));
  client->invoke("for_entity_class");
}

void EntityClass::behaviorLoadHandler(RESTClientEvent& event) {
  // The request for batches holds for one answer only: it is read and cleared in one step,
  // whatever the answer contains.
  const bool batched = std::exchange(buildInBatches_, false);
  if (event.response.isNull()) {
    // Settled as a failure: the world waits for every class to complete.
    TRACE("Error: loaded null behavior");
  } else {
    TRACE("loaded behavior for [" + toString() + "]:" + event.response.field("behavior").toText());
    // Once a build has started, the behaviours stay unsettled and continueBehaviorBuild finishes
    // the work. If none starts, the whole answer is decoded at once below.
    if (batched && startBehaviorBuild(event.response)) return;
    addBehaviorsFromJSON(event.response, false);
  }
  loadInfo.behaviors = true;
  checkLoadStatus();
}

void EntityClass::loadBehaviorsInBatches() {
  // Set before the request, because the answer may arrive inside loadBehaviors and its handler
  // reads the flag.
  buildInBatches_ = true;
  loadBehaviors();
  // A class without a component, or one whose answer failed, has settled already.
  if (loadInfo.behaviors) buildInBatches_ = false;
}

// Decodes a further portion and returns true while the caller must call again. That includes the
// time before the answer has come, when there is no build yet and nothing is done.
bool EntityClass::continueBehaviorBuild(std::size_t maxRecords) {
  if (behaviorBuild_ && !continueBehaviorDecode(*behaviorBuild_, maxRecords)) {
    // Dropped before checkLoadStatus, so that listeners of the completion event find no build in
    // progress.
    behaviorBuild_ = nullptr;
    loadInfo.behaviors = true;
    checkLoadStatus();
  }
  return !loadInfo.behaviors;
}

void EntityClass::behaviorLoadFailed(RESTClientEvent&) {
  TRACE("Error: unable to load behaviors for [" + std::to_string(_id) + "]");
  buildInBatches_ = false;
  loadInfo.behaviors = true;
  checkLoadStatus();
}

void EntityClass::checkLoadStatus() {
  TRACE("LOADING > name:" + _name + " assets:" + flagText(loadInfo.assets) + " behaviors:" +
        flagText(loadInfo.behaviors));
  // Completion is announced once per load. loadAssets clears the flag, as does loadBehaviors when
  // it sends a request, so a later load announces it again.
  if (loadInfo.complete) return;
  if (loadInfo.assets && loadInfo.behaviors) {
    // The geometry is built before the event, so listeners can use the tile set and its index at
    // once.
    updateGeometry();
    loadInfo.complete = true;
    dispatchEvent(std::make_shared<Event>(Event::COMPLETE));
  }
}

void EntityClass::checkVersion() {
  TRACE("Checking entity class " + std::to_string(_id) + " to see if version is stale:" + std::to_string(version));
  auto client = classClient("entity_class", _id);
  versionRestClient = client;
  // Success and failure go to the same handler, so whoever waits for the check gets an answer
  // either way.
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::onVersionCheck));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::onVersionCheck));
  client->invoke("version");
}

void EntityClass::onVersionCheck(RESTClientEvent& event) {
  if (versionRestClient) {
    versionRestClient->removeEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::onVersionCheck));
    versionRestClient->removeEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::onVersionCheck));
  }
  // A reply that is not a number reads as 0, so a class at version 3 is then reported as changed.
  const std::int32_t current = event.response.isNumber() ? event.response.toInt() : 0;
  TRACE("Version check complete. old: " + std::to_string(version) + " new:" + std::to_string(current));
  dispatchEvent(std::make_shared<events::VersionCheckEvent>(version != current));
  versionRestClient = nullptr;
}

// Fetches only the class's record; pictures and behaviours are not loaded again here.
void EntityClass::reload() {
  TRACE("reload stale entity class - " + _name);
  auto client = classClient("entity_class", _id);
  reloadRestClient = client;
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::onReloadOK));
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::onReloadFail));
  client->invoke("fetch");
}

void EntityClass::onReloadOK(RESTClientEvent& event) {
  // The record is applied before cleanReloadHandlers sends the completion event, so listeners see
  // the new values.
  unmarshallFromJSON(event.response.field("entity_class"));
  cleanReloadHandlers();
  TRACE("Reload complete:" + toString());
}

void EntityClass::onReloadFail(RESTClientEvent&) {
  cleanReloadHandlers();
  TRACE("ERROR! Unable to reload stale entity class!!");
}

void EntityClass::cleanReloadHandlers() {
  // The local copy keeps the client alive until its listeners are removed and it is cleaned.
  if (const auto client = reloadRestClient) {
    client->removeEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::onReloadOK));
    client->removeEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::onReloadFail));
    client->cleanup();
  }
  reloadRestClient = nullptr;
  // Sent after success and failure alike, and of the same type as the event that ends loading, so
  // a listener cannot tell these cases apart by the event.
  dispatchEvent(std::make_shared<Event>(Event::COMPLETE));
}

void EntityClass::cleanup() {
  TRACE("cleanup class:" + _name);
  if (behaviorComponent) behaviorComponent->cleanup();
  if (assetRestClient) assetRestClient->cleanup();
  if (_image) _image->cleanup();
  triggers.clear();
  // Only the contents go; the list object itself stays, so pointers to it remain valid.
  mailboxes->boxMap.clear();
  if (graph) graph->cleanup();
  graph = nullptr;
  clearCollisionTargets();
  // The listeners are removed before the client is cleaned, so a late answer cannot start adding
  // behaviours to a cleaned class.
  if (const auto client = behaviorRestClient) {
    client->removeEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &EntityClass::behaviorLoadHandler));
    client->removeEventListener(RESTClientEvent::FAILURE, Listener::method(this, &EntityClass::behaviorLoadFailed));
    client->cleanup();
  }
  behaviorRestClient = nullptr;
  behaviorBuild_ = nullptr;  // it holds the class
  buildInBatches_ = false;
  // The name and animation names are free again: a reloaded game's classes keep their own names.
  auto& registry = *util::TagRegistry::get_instance();
  // The name is released in the registry but kept in the field. Animations are released by class
  // id, so the id must not change before this point.
  if (!_name.empty()) registry.unregisterClass(_name);
  registry.unregisterAnimations(_id);
}

}  // namespace core
