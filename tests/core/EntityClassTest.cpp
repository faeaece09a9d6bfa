// Entity classes: the record and its fallbacks, unique names, the setters' events, the frame rectangle, HUD
// blocks, collision targets, the class tree and the per-frame run of the triggers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/hud/UINode.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace entity_class_test {

using core::EntityClass;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

// Text that does not parse gives an empty Dynamic instead of a failure, so a typo in a record
// shows up as unexpected values in the checks and not as a parse error.
Dynamic parse(const std::string& text) { return platform::dynamic::Json::parse(text).value_or(Dynamic()); }

// Every event type a class sends, in order.
struct EventLog {
  std::vector<std::string> types;
  // The listeners capture this, so the log must stay at its address and outlive every event the
  // class sends. Events sent before the log is built are not recorded, which lets a test do its
  // setup first.
  explicit EventLog(EntityClass& cls) {
    // Only these five types are heard. An empty log therefore says nothing about an event of
    // another type; a new event type has to be added here before a test can see it.
    for (const char* type : {events::EntityClassEvent::BEHAVIORS_ADDED, events::EntityClassEvent::PHYSICS_CHANGED,
                             events::EntityClassEvent::BITMAP_CHANGED, events::EntityClassEvent::GAME_LAYER_REMOVED,
                             events::EntityClassEvent::GAME_LAYER_ADDED})
      cls.addEventListener(type, Listener([this](Event& e) { types.push_back(e.get_type()); }));
  }
};

// Most fallbacks are zero or false, but density, rows and cols fall back to 1. forward and
// persistence stay nullopt, which keeps an absent value apart from an empty string.
TEST(EntityClassRecord, EmptyRecordTakesTheFallbacks) {
  auto cls = EntityClass::create();
  cls->unmarshallFromJSON(parse("{}"));
  EXPECT_EQ(cls->get_id(), 0);
  EXPECT_FALSE(cls->collides);
  EXPECT_FALSE(cls->solid);
  EXPECT_FALSE(cls->get_moves());
  EXPECT_FALSE(cls->gravityEnabled);
  EXPECT_FALSE(cls->get_physicsRotEnabled());
  EXPECT_FALSE(cls->bgGlobalLayer);
  EXPECT_FALSE(cls->uiGlobalLayer);
  EXPECT_FALSE(cls->hasAnimations);
  EXPECT_EQ(cls->friction, 0);
  EXPECT_EQ(cls->restitution, 0);
  EXPECT_EQ(cls->density, 1);
  EXPECT_EQ(cls->linearDamping, 0);
  EXPECT_EQ(cls->get_rows(), 1);
  EXPECT_EQ(cls->get_cols(), 1);
  EXPECT_EQ(cls->get_gameLayer(), 0);
  EXPECT_EQ(cls->get_replicationPolicy(), 0);
  EXPECT_EQ(cls->collisionFilter, 0);
  EXPECT_EQ(cls->parentId, 0);
  EXPECT_EQ(cls->forward, std::nullopt);
  EXPECT_EQ(cls->persistence, std::nullopt);
  EXPECT_FALSE(cls->behaviorComponent);
}

TEST(EntityClassRecord, ValuesAreReadAndClamped) {
  struct Case {
    const char* record;
    std::int32_t rows, layer, policy;
    double density, damping;
  };
  // Out-of-range values are treated differently by field. A layer is clamped to 0..1000, so 5000
  // gives 1000 and -3 gives 0. A policy outside 0..2 falls back to 0 and is not clamped, so 3
  // gives 0, while 2.9 is cut to 2. Zero rows or density become 1, negative damping becomes 0, and
  // rows given as the string "4" is not converted but falls back to 1.
  for (const Case& c : {
           Case{R"({"rows":0,"density":0,"linear_damping":-0.5})", 1, 0, 0, 1, 0},
           Case{R"({"rows":3,"density":2.5,"linear_damping":0.25,"layer":5000})", 3, 1000, 0, 2.5, 0.25},
           Case{R"({"layer":-3,"replication_policy":2.9})", 1, 0, 2, 1, 0},
           Case{R"({"layer":7,"replication_policy":3})", 1, 7, 0, 1, 0},
           Case{R"({"replication_policy":-1,"rows":"4"})", 1, 0, 0, 1, 0},
       }) {
    auto cls = EntityClass::create();
    cls->unmarshallFromJSON(parse(c.record));
    // The record is appended to each check because all cases share these lines, and a failure
    // would otherwise not tell which case it was.
    EXPECT_EQ(cls->get_rows(), c.rows) << c.record;
    EXPECT_EQ(cls->get_gameLayer(), c.layer) << c.record;
    EXPECT_EQ(cls->get_replicationPolicy(), c.policy) << c.record;
    EXPECT_EQ(cls->density, c.density) << c.record;
    EXPECT_EQ(cls->linearDamping, c.damping) << c.record;
  }

  auto cls = EntityClass::create();
  // The record mixes direct and derived values: the number 1 counts as true for solid, an
  // assets_count of 3 turns hasAnimations on, and a behaviors_count of 2 makes the behavior
  // component exist. The id and sprite_version also reach the class's image.
  cls->unmarshallFromJSON(parse(R"({"id":12,"name":"Crate","collides":true,"solid":1,"moves":true,"gravity":true,
      "friction":0.2,"forward":"up","collider":"rectangle","collisionFilter":5,"bg":true,"cols":2,
      "persistence":"global","assets_count":3,"version":4,"replication_policy":1,"sprite_version":6,
      "behaviors_count":2,"parent":9})"));
  EXPECT_EQ(cls->get_id(), 12);
  EXPECT_EQ(cls->get_image()->entityClassId, 12);
  EXPECT_EQ(cls->get_name(), "Crate");
  EXPECT_TRUE(cls->collides && cls->solid && cls->get_moves() && cls->gravityEnabled && cls->bgGlobalLayer);
  EXPECT_TRUE(cls->dynamicRender);  // a moving class renders as dynamic
  EXPECT_EQ(cls->friction, 0.2);
  EXPECT_EQ(cls->forward, "up");
  EXPECT_EQ(cls->collider, "rectangle");
  EXPECT_EQ(cls->collisionFilter, 5);
  EXPECT_EQ(cls->get_cols(), 2);
  EXPECT_EQ(cls->persistence, "global");
  EXPECT_TRUE(cls->hasAnimations);
  EXPECT_EQ(cls->version, 4);
  EXPECT_EQ(cls->get_image()->version, 6);
  EXPECT_TRUE(cls->behaviorComponent);
  EXPECT_EQ(cls->graph->name, "Workbench - Crate");
  EXPECT_EQ(cls->parentId, 9);
  // A policy once on keeps the class networked.
  EXPECT_TRUE(cls->networkEnabled);
  cls->unmarshallFromJSON(parse(R"({"replication_policy":0})"));
  EXPECT_TRUE(cls->networkEnabled);
}

TEST(EntityClassRecord, NamesStayUnique) {
  auto first = EntityClass::create();
  auto second = EntityClass::create();
  // These exact numbers require that default names of classes made by earlier tests are no longer
  // taken at this point.
  EXPECT_EQ(first->get_name(), "New Type 1");
  EXPECT_EQ(second->get_name(), "New Type 2");

  first->unmarshallFromJSON(parse(R"({"name":"Player"})"));
  second->unmarshallFromJSON(parse(R"({"name":"Player"})"));
  EXPECT_EQ(first->get_name(), "Player");
  // Loading a record with a taken name does not fail; the class gets some other name. The test
  // leaves the form of that name open.
  EXPECT_NE(second->get_name(), "Player");
  EXPECT_EQ(first->set_name(std::string("Player")), "Player");  // its own name is no clash

  // A renamed class frees its old name.
  first->set_name(std::string("Hero"));
  auto third = EntityClass::create();
  EXPECT_EQ(third->set_name(std::string("Player")), "Player");
}

TEST(EntityClassProperties, SettersSendTheirEventsOnlyOnChange) {
  auto cls = EntityClass::create(3);
  EventLog log(*cls);
  // Both values equal the ones a new class already has, so neither call may send an event or turn
  // dynamicRender on.
  cls->set_moves(false);
  cls->set_physicsRotEnabled(false);
  EXPECT_TRUE(log.types.empty());
  EXPECT_FALSE(cls->dynamicRender);

  cls->set_moves(true);
  EXPECT_TRUE(cls->dynamicRender);
  cls->set_physicsRotEnabled(true);
  cls->updateGameLayer(4);
  cls->setBitmapData(std::make_shared<platform::display::BitmapData>(8, 8));
  // The whole list is compared, so a repeated or reordered event fails too. Four changing calls
  // give five events, because a layer change is sent as a pair, with the removal before the
  // addition.
  EXPECT_EQ(log.types, (std::vector<std::string>{"physicsChanged", "addBehaviors", "gameLayerRemoved", "gameLayerAdded",
                                                 "bitmapChanged"}));
  EXPECT_EQ(cls->get_gameLayer(), 4);
  EXPECT_EQ(cls->get_image()->get_bitmapData()->get_width(), 8);
}

TEST(EntityClassProperties, TileSizeAddsOneFrameRectanglePerSize) {
  auto cls = EntityClass::create(3);
  cls->updateGeometry();
  ASSERT_TRUE(cls->tileset);
  // The index is kept because a second updateGeometry with the same size must reuse this rectangle
  // and not add another.
  const int first = cls->rectangleIndex;
  EXPECT_EQ(cls->tileset->getRect(first), platform::geom::Rectangle(0, 0, 32, 32));
  cls->updateGeometry();
  EXPECT_EQ(cls->rectangleIndex, first);

  EventLog log(*cls);
  // 1 by 1 is the size the class already has: no event is sent, and the tileset still holds the
  // single rectangle after three calls.
  cls->setTileSize(1, 1);
  EXPECT_TRUE(log.types.empty());
  EXPECT_EQ(cls->tileset->get_numRects(), 1);

  cls->setTileSize(3, 2);
  EXPECT_EQ(log.types, std::vector<std::string>{"physicsChanged"});
  EXPECT_NE(cls->rectangleIndex, first);
  // A tile is 32 pixels wide and high, so 3 columns by 2 rows give 3 * 32 = 96 by 2 * 32 = 64.
  EXPECT_EQ(cls->tileset->getRect(cls->rectangleIndex), platform::geom::Rectangle(0, 0, 96, 64));
}

// A HUD block counting the components it makes.
class Hud : public logic::hud::UINode {
 public:
  Hud(const logic::EntityClassPtr& cls, const Dynamic& record) : UINode(cls, record, logic::NodeSetup{.name = "Hud"}) {}
  // An override has to fill comp itself; the counter shows how often the class asks for a
  // component.
  void createComponent() override {
    ++created;
    comp = std::make_shared<platform::display::Sprite>();
  }
  // The base call must stay: this override only counts, and the test expects comp to be empty
  // afterwards.
  void destroyComponent() override {
    ++destroyed;
    UINode::destroyComponent();
  }
  int created = 0;
  int destroyed = 0;
};

TEST(EntityClassHud, ComponentsAreMadeOncePerClassAndLeaveWithTheBlock) {
  auto cls = EntityClass::create(3);
  auto hud = logic::hud::UINode::create<Hud>(cls, Dynamic());
  // Creating the block already lists it with its class, but the second half of the entry stays
  // empty until refreshUI makes the component.
  ASSERT_EQ(cls->uiElements.size(), 1u);
  EXPECT_FALSE(cls->uiElements[0].second);

  cls->refreshUI();
  cls->refreshUI();
  EXPECT_EQ(hud->created, 1);
  EXPECT_TRUE(cls->uiElements[0].second);
  // The first call destroys the component but keeps the block listed, so a later refreshUI can
  // make a new one. The second call finds no component and must not count another destruction.
  cls->removeUI();
  cls->removeUI();
  EXPECT_EQ(hud->destroyed, 1);
  EXPECT_FALSE(hud->comp);
  cls->refreshUI();
  EXPECT_EQ(hud->created, 2);

  // A null block is ignored and adds no entry.
  cls->addUINode(nullptr);
  EXPECT_EQ(cls->uiElements.size(), 1u);
  // Unlike removeUI, cleanup takes the block itself off the class's list.
  hud->cleanup();
  EXPECT_TRUE(cls->uiElements.empty());
}

// The entity gets a clone of the class's image, so the two do not share one. running is set
// because think runs no further triggers once it is false.
std::shared_ptr<core::Entity> entityOf(const std::shared_ptr<EntityClass>& cls, std::int32_t id = 0) {
  auto entity = core::Entity::create(cls, 0, 0, cls->get_image()->clone(), 0);
  entity->set_id(id);
  entity->running = true;
  return entity;
}

TEST(EntityClassCollisions, TargetsOfTheClassAndItsAncestorsCount) {
  auto parent = EntityClass::create(1);
  auto cls = EntityClass::create(2);
  auto other = EntityClass::create(3);
  cls->updateParent(parent);
  const auto stranger = entityOf(other, 5);
  const auto watched = entityOf(other, 6);

  EXPECT_FALSE(cls->collidesWith(stranger));
  // The flag tells what the number means: true for an entity id, false for a class id. Here 6
  // matches only the watched entity, although the stranger belongs to the same class.
  cls->addCollisionTarget(6, true);
  EXPECT_TRUE(cls->collidesWith(watched));
  EXPECT_FALSE(cls->collidesWith(stranger));
  parent->addCollisionTarget(3, false);  // the ancestor watches the stranger's class
  EXPECT_TRUE(cls->collidesWith(stranger));
  // Watching works in one direction: being a target of another class gives this class no targets
  // of its own.
  EXPECT_FALSE(other->collidesWith(watched));
  other->addCollisionTarget(0, false);  // any class
  EXPECT_TRUE(other->collidesWith(watched));

  // Adding the same target again raises its count to 2 instead of being ignored.
  cls->addCollisionTarget(6, true);
  EXPECT_EQ(cls->collisionEntityTargets.at(6), 2);
  // Both classes are reset because the stranger matched through the parent's target, not through
  // one of the class's own.
  parent->reset();
  cls->reset();
  EXPECT_TRUE(cls->collisionEntityTargets.empty());
  EXPECT_FALSE(cls->collidesWith(stranger));
}

TEST(EntityClassCollisions, OnlySolidStillRectanglesMergeAndDisjoinIsInherited) {
  auto root = EntityClass::create(1);
  auto cls = EntityClass::create(2);
  cls->collider = EntityClass::COLLIDER_RECTANGLE;
  EXPECT_TRUE(cls->canMergeCollider());
  cls->set_moves(true);
  EXPECT_FALSE(cls->canMergeCollider());
  cls->set_moves(false);
  cls->collider = EntityClass::COLLIDER_CIRCLE;
  EXPECT_FALSE(cls->canMergeCollider());
  cls->collider = EntityClass::COLLIDER_RECTANGLE;
  cls->updateParent(root);
  // The flag is set after the link was made, so canMergeCollider has to look up the tree to find
  // it. The query comes before the check of disjoin because setting the root's flag does not by
  // itself touch the class.
  root->disjoin = true;
  EXPECT_FALSE(cls->canMergeCollider());
  EXPECT_TRUE(cls->disjoin);
}

TEST(EntityClassTree, AParentThatWouldCloseACycleIsRefusedAndLeavesTheClassWithoutOne) {
  // A chain 1 <- 2 <- ... <- n; linking its root under any of its members (itself included) closes a cycle.
  for (const int length : {1, 2, 3, 5}) {
    std::vector<std::shared_ptr<EntityClass>> chain;
    for (int i = 1; i <= length; ++i) {
      chain.push_back(EntityClass::create(i));
      // Class i sits at index i - 1, so its parent is at i - 2: class 3 is linked under chain[1],
      // which is class 2.
      if (i > 1) chain.back()->updateParent(chain[static_cast<std::size_t>(i - 2)]);
    }
    auto other = EntityClass::create(99);
    chain.front()->updateParent(other);  // a parent it had is dropped too
    platform::system::TraceCapture cap;
    // With length 3 this asks to put class 1 under class 3, whose ancestors are 2 and then 1
    // again. The refusal is traced, and the root ends with no parent at all, not with the one it
    // had before.
    chain.front()->updateParent(chain.back());
    EXPECT_TRUE(cap.contains("class 1 'New Type") && cap.contains("would close a cycle")) << length;
    EXPECT_EQ(chain.front()->parent, nullptr) << length;
    EXPECT_EQ(chain.front()->parentId, 0) << length;
    // The child list may be null or empty; both mean that the old parent has let go of the class.
    EXPECT_FALSE(other->children && !other->children->empty()) << length;
    // Every walk of the tree ends.
    EXPECT_EQ(chain.back()->findRoot(), chain.front()) << length;
    chain.front()->makeDynamic();
    EXPECT_TRUE(chain.back()->dynamicRender) << length;
  }
}

TEST(EntityClassTree, LinkingQueriesAndInheritedProperties) {
  auto grand = EntityClass::create(1);
  auto parent = EntityClass::create(2);
  auto cls = EntityClass::create(3);
  auto unrelated = EntityClass::create(4);
  parent->updateParent(grand);
  cls->updateParent(parent);
  EXPECT_EQ(cls->parentId, 2);
  EXPECT_EQ(cls->findRoot(), grand);
  EXPECT_EQ(grand->findRoot(), grand);

  // A class cannot inherit from itself, from a descendant at any depth, or from null. Its present
  // parent remains an allowed choice.
  EXPECT_FALSE(grand->canInheritFrom(grand));
  EXPECT_FALSE(grand->canInheritFrom(parent));
  EXPECT_FALSE(grand->canInheritFrom(cls));
  EXPECT_FALSE(grand->canInheritFrom(nullptr));
  EXPECT_TRUE(grand->canInheritFrom(unrelated));
  EXPECT_TRUE(cls->canInheritFrom(parent));

  EXPECT_TRUE(cls->inheritsFrom(1));
  EXPECT_TRUE(cls->inheritsFrom(2));
  // The search starts at the parent, so a class does not count as inheriting from its own id.
  EXPECT_FALSE(cls->inheritsFrom(3));
  unrelated->set_id(3);
  // This link also puts the fourth class into the subtree that makeDynamic has to reach below.
  unrelated->updateParent(cls);
  EXPECT_TRUE(unrelated->inheritsFrom(3));  // an ancestor with the same id

  // makeDynamic passes down the whole subtree; every class without a component hears "addBehaviors".
  grand->behaviors();
  EventLog grandLog(*grand), parentLog(*parent), childLog(*cls);
  grand->makeDynamic();
  EXPECT_TRUE(parent->dynamicRender && cls->dynamicRender && unrelated->dynamicRender);
  EXPECT_TRUE(grandLog.types.empty());
  EXPECT_EQ(parentLog.types, std::vector<std::string>{"addBehaviors"});
  EXPECT_EQ(childLog.types, std::vector<std::string>{"addBehaviors"});

  // Unlinking keeps what was inherited.
  cls->updateParent(nullptr);
  EXPECT_EQ(cls->parentId, 0);
  EXPECT_TRUE(cls->dynamicRender);
  EXPECT_TRUE(parent->children->empty());
  EXPECT_FALSE(cls->inheritsFrom(1));

  platform::system::TraceCapture trace;
  // This class has had no child, so it has no list to remove from; the call must report that and
  // return.
  unrelated->removeChild(cls);
  EXPECT_TRUE(trace.contains("ERROR - cannot remove child from null list"));
}

// A trigger block that logs its runs; it may stop its entity.
class Probe : public logic::Node {
 public:
  // The log is held by reference and must outlive the block. The position is what sortTriggers
  // orders by, and the block is made active because think passes over inactive ones.
  Probe(const logic::EntityClassPtr& cls, std::vector<std::string>& log, std::string label, double x, double y)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Probe"}), log_(log), label_(std::move(label)) {
    evalPos = math::Vector2D(x, y);
    set_active(true);
  }
  void trigger(const logic::EntityPtr& entity, double) override {
    // The label is logged before the entity is stopped or the hook runs, so a block that stops its
    // entity still appears in the log.
    log_.push_back(label_);
    if (stops) entity->running = false;
    if (then) then();
  }
  bool stops = false;
  std::function<void()> then;

 private:
  std::vector<std::string>& log_;
  std::string label_;
};

class ThinkTest : public ::testing::Test {
 protected:
  // The triggers are only appended, so they run in the order of the calls until a test calls
  // sortTriggers. Calling behaviors also gives the class the component whose runWhenPaused the
  // pause test sets.
  std::shared_ptr<Probe> probe(const std::shared_ptr<EntityClass>& cls, const std::string& label, double x, double y) {
    auto block = std::make_shared<Probe>(cls, log, label, x, y);
    cls->behaviors()->nodes.insert(block);
    cls->triggers.push_back(block);
    return block;
  }

  // The log is declared before the classes, so it is destroyed after them and the probes they hold
  // do not outlast the log they refer to.
  std::vector<std::string> log;
  std::shared_ptr<EntityClass> grand = EntityClass::create(1);
  std::shared_ptr<EntityClass> parent = EntityClass::create(2);
  std::shared_ptr<EntityClass> cls = EntityClass::create(3);
};

TEST_F(ThinkTest, AncestorsRunFirstEachInCanvasOrder) {
  parent->updateParent(grand);
  cls->updateParent(parent);
  probe(cls, "C2", 100, 50);
  probe(cls, "C1", 100, 20);
  probe(cls, "C0", 40, 300);
  probe(parent, "P", 0, 0);
  probe(grand, "G", 500, 500);
  // Blocks are ordered by x and then by y: C0 at x 40 comes first despite its y of 300, and C1 at
  // (100, 20) precedes C2 at (100, 50). Each class sorts only its own list, so G at (500, 500)
  // still runs first as the topmost ancestor's block.
  for (const auto& c : {grand, parent, cls}) c->sortTriggers();

  auto entity = entityOf(cls);
  cls->think(entity, 1.0);
  EXPECT_EQ(log, (std::vector<std::string>{"G", "P", "C0", "C1", "C2"}));

  // Inactive blocks are passed over.
  log.clear();
  // After sorting, the front of the list is C0 and not C2, which was added first.
  cls->triggers.front()->set_active(false);
  cls->think(entity, 2.0);
  EXPECT_EQ(log, (std::vector<std::string>{"G", "P", "C1", "C2"}));
}

TEST_F(ThinkTest, PausedBlocksFollowTheirOwnClassComponent) {
  cls->updateParent(parent);
  probe(parent, "P", 0, 0);
  probe(cls, "C", 0, 0);
  auto ownFlag = probe(cls, "C-own", 10, 0);
  ownFlag->runWhenPaused = true;
  cls->behaviors()->runWhenPaused = false;
  parent->behaviors()->runWhenPaused = true;
  game::World::get_instance()->paused = true;

  auto entity = entityOf(cls);
  cls->think(entity, 1.0);
  // In a paused world a block runs if its own flag or that of its own class's component is set. P
  // runs by the parent's component, C is held back by its class's, and C-own runs by its own flag.
  // The ancestor's setting does not pass down to C.
  EXPECT_EQ(log, (std::vector<std::string>{"P", "C-own"}));

  log.clear();
  cls->behaviors()->runWhenPaused = true;
  parent->behaviors()->runWhenPaused = false;
  cls->think(entity, 2.0);
  // With the two component flags swapped, P stops and C runs, while C-own is unaffected.
  EXPECT_EQ(log, (std::vector<std::string>{"C", "C-own"}));
}

TEST_F(ThinkTest, AStoppedEntityRunsNothingFurtherThatFrame) {
  cls->updateParent(parent);
  // P1 stops the entity, which must hold back both P2 in the same class and C in the class below,
  // so running has to be checked between blocks and between classes.
  probe(parent, "P1", 0, 0)->stops = true;
  probe(parent, "P2", 10, 0);
  probe(cls, "C", 0, 0);
  auto entity = entityOf(cls);
  cls->think(entity, 1.0);
  EXPECT_EQ(log, std::vector<std::string>{"P1"});
}

TEST_F(ThinkTest, ATriggerMayChangeTheListWhileItRuns) {
  // Clearing the list during the run would break a loop over the live vector, and B would be lost;
  // the run has to go over its own copy.
  probe(cls, "A", 0, 0)->then = [this] { cls->triggers.clear(); };
  probe(cls, "B", 10, 0);
  auto entity = entityOf(cls);
  // The frame runs what was listed when it began.
  cls->think(entity, 1.0);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
  log.clear();
  cls->think(entity, 2.0);
  EXPECT_TRUE(log.empty());
}

TEST(EntityClassEntities, CentredEntityIsPlacedByTheImageBounds) {
  auto cls = EntityClass::create(3);
  cls->get_image()->bounds = platform::geom::Rectangle(2, 4, 31, 20);
  auto centred = cls->createEntity(100, 60, true);
  ASSERT_TRUE(centred);
  EXPECT_EQ(centred->entityClass, cls);
  auto plain = cls->createEntity(100, 60, false);
  EXPECT_NE(centred->get_image(), cls->get_image());
  // The image's offset and half its size are taken off the given point. For x, 100 - 2 - 31 / 2 is
  // 82.5 and the expected place is the whole 83; for y, 60 - 4 - 20 / 2 = 46. Without centring the
  // bounds play no part and the point is used as given.
  EXPECT_EQ(centred->displayPos.x, 83);
  EXPECT_EQ(centred->displayPos.y, 46);
  EXPECT_EQ(plain->displayPos.x, 100);
  EXPECT_EQ(plain->displayPos.y, 60);
}

}  // namespace entity_class_test
