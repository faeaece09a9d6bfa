// An entity's identity, placement, reset, clean-up, think, rotation, attachments and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "base/events/SpawnEvent.hpp"
#include "base/math/Bounds.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/components/Mailbox.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Tile.hpp"
#include "support/EntitySupport.hpp"
#include "util/MailboxList.hpp"
#include "util/MessageRegistry.hpp"

namespace {

using platform::system::TraceCapture;
using testsupport::entityOf;

// A block that writes what reaches it to a shared log.
class EntityProbe : public logic::Node {
 public:
  // The log is held by reference, so probes on different classes can write to one list whose order
  // is the order of the calls.
  EntityProbe(const logic::EntityClassPtr& cls, std::string tag, std::vector<std::string>& log)
      : Node(cls, platform::Dynamic(), logic::NodeSetup{.name = "Probe"}), tag_(std::move(tag)), log_(log) {}
  // Being active at all times, a probe that logs nothing was not called by the entity; it did not
  // decline by itself.
  bool get_active() const override { return true; }
  void trigger(const logic::EntityPtr&, double) override { log_.push_back(tag_ + " trigger"); }
  void onDespawn(const logic::EntityPtr& e) override { log_.push_back(tag_ + " despawn " + std::to_string(e->get_id())); }
  void resetEntity(const logic::EntityPtr&) override { log_.push_back(tag_ + " reset"); }

 private:
  std::string tag_;
  std::vector<std::string>& log_;
};

// A mailbox that notes each message it hears, and may clean the entity that hears it.
class EntityEar : public logic::components::Mailbox {
 public:
  EntityEar(const logic::EntityClassPtr& cls, std::string tag, std::vector<std::string>& log, bool cleans = false)
      : Mailbox(cls, platform::Dynamic()), tag_(std::move(tag)), log_(log), cleans_(cleans) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t, const logic::SignalNum& num, const logic::SignalStr&,
                const logic::SignalList&) override {
    // A message without a number is logged as -1, and a number loses its fraction: 5.0 becomes
    // "5".
    log_.push_back(tag_ + " " + std::to_string(static_cast<int>(num.value_or(-1))));
    // Logged first and cleaned second, so the line appears even though the entity loses its class
    // in the middle of its own sendMessage.
    if (cleans_) entity->cleanup();
  }

 private:
  std::string tag_;
  std::vector<std::string>& log_;
  bool cleans_;
};

class EntityTest : public shelltest::ShellTest {
 protected:
  // A world with a current level and 16-pixel cells.
  std::shared_ptr<game::Level> enterLevel() {
    // reset, attach and detach reach the level through the world, so a test that checks
    // registration or a despawn has to make one current first.
    auto world = game::World::get_instance();
    RunState::setCellSize(16);
    auto level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
    world->set_level(level);
    return level;
  }
};

TEST_F(EntityTest, CountedOnceAndReleasedOnce) {
  // The counter is static and other entities may already be counted, so the test compares against
  // its starting value, not against zero.
  const std::int32_t before = util::Profiler::entities;
  auto entity = entityOf(core::EntityClass::create(4), -2);
  entity->name = "spark";
  EXPECT_EQ(entity->get_id(), -2);
  EXPECT_EQ(util::Profiler::entities, before + 1);
  entity->cleanup();
  EXPECT_EQ(util::Profiler::entities, before);
  EXPECT_TRUE(entity->get_cleaned());
  TraceCapture cap;
  // The second call must stop before the counter is lowered again, or the count would drift below
  // the number of live entities. The name is still readable and goes into the trace.
  entity->cleanup();
  EXPECT_TRUE(cap.contains("ERROR - tried to double-clean entity:spark"));
  EXPECT_EQ(util::Profiler::entities, before);
}

TEST_F(EntityTest, NamesCountAcrossClassesAndPlacementTruncatesTowardZero) {
  RunState::setCellSize(16);
  // The remaining divisions: 40 / 16 = 2.5 gives 2, 33 / 16 = 2.06 gives 2, and -17 / 16 = -1.06
  // gives -1. Cells on both sides of zero therefore share index 0.
  auto a = core::Entity::create(core::EntityClass::create(1), -5, 40, nullptr, 9);
  auto b = core::Entity::create(core::EntityClass::create(2), 33, -17, nullptr, 9);
  EXPECT_EQ(a->name, "Object 1");
  // One count serves all classes, so the first entity of class 2 becomes "Object 2".
  EXPECT_EQ(b->name, "Object 2");
  EXPECT_EQ(a->get_levelId(), 9);
  EXPECT_EQ(a->gridPos.x, 0);  // -5 / 16 toward zero, not -1
  EXPECT_EQ(a->gridPos.y, 2);
  EXPECT_EQ(b->gridPos.x, 2);
  EXPECT_EQ(b->gridPos.y, -1);
}

TEST_F(EntityTest, KeyComesFromTheFirstCellAndStaysUnique) {
  RunState::setCellSize(16);
  auto cls = core::EntityClass::create(1);
  auto image = cls->get_image()->clone();
  auto a = core::Entity::create(cls, 48, 64, image, 1);
  // 50 / 16 = 3.1 and 70 / 16 = 4.4, so this entity starts on the same cell as the first. Only the
  // part after the dash can keep the two keys apart.
  auto b = core::Entity::create(cls, 50, 70, nullptr, 1);
  EXPECT_EQ(a->key.rfind("3:4-", 0), 0u) << a->key;
  EXPECT_EQ(b->key.rfind("3:4-", 0), 0u) << b->key;
  EXPECT_NE(a->key, b->key);
  const std::string key = a->key;
  // 160 / 16 = 10 moves the entity to column 10, yet the key still begins with "3:4-". The key is
  // an identity, not a place, and must not be parsed for the current cell.
  a->setDisplayPos(160, 16);
  EXPECT_EQ(a->key, key);
  EXPECT_EQ(a->gridPos.x, 10);
  // The entity uses the very image it was given, not a copy, and the image refers back through a
  // weak link, so the two do not keep each other alive.
  EXPECT_EQ(image->get_x(), 160);  // the picture follows the placement
  EXPECT_EQ(image->entity.lock(), a);
}

TEST_F(EntityTest, ForwardWordsAreCaseSensitive) {
  auto cls = core::EntityClass::create(1);
  auto entity = entityOf(cls);
  // "Up" does not match "up" and gets the same angle as "down". The angles come from pi cut to
  // 3.14159: half of it is 1.570795 and one and a half times it is 4.712385, so the exact
  // comparison fails if a finer pi is used.
  for (const auto& [word, radians] : std::vector<std::pair<std::string, double>>{
           {"down", 1.570795}, {"Up", 1.570795}, {"left", 3.14159}, {"up", 4.712385}, {"right", 0}}) {
    cls->forward = word;
    entity->initForwardRadians();
    EXPECT_EQ(entity->forwardRadians, radians) << word;
  }
}

TEST_F(EntityTest, RotationKeepsItsSignAndRefusesNaN) {
  auto entity = entityOf(core::EntityClass::create(1));
  // Whole turns are dropped but the sign stays, as with fmod: -370 becomes -10, not 350. Code that
  // reads the rotation has to expect negative degrees.
  for (const auto& [degrees, expected] :
       std::vector<std::pair<double, double>>{{370, 10}, {-370, -10}, {90, 90}, {720, 0}}) {
    EXPECT_DOUBLE_EQ(entity->rotate(degrees, false, true), expected) << degrees;
    EXPECT_DOUBLE_EQ(entity->get_rot(), expected);
  }
  entity->rotate(30, false, true);
  // The second argument makes the turn relative: 30 + 20 = 50. With false, the value replaces the
  // rotation.
  EXPECT_DOUBLE_EQ(entity->rotate(20, true, true), 50);
  // The factor is 3.14159 / 180. With the full value of pi, the cosine at 50 degrees would differ
  // by about 6e-7, far more than the 1e-12 allowed here.
  EXPECT_NEAR(entity->forward.x, std::cos(50 * 0.01745327778), 1e-12);
  // The 0 returned for NaN is not the current rotation, which stays at 50; a caller must not store
  // it as the new angle.
  EXPECT_EQ(entity->rotate(std::numeric_limits<double>::quiet_NaN(), false, false), 0);
  EXPECT_DOUBLE_EQ(entity->get_rot(), 50);
}

TEST_F(EntityTest, CleaningTellsReferringBlocksOnlyForTransientIds) {
  std::vector<std::string> log;
  auto cls = core::EntityClass::create(1);
  auto block = std::make_shared<EntityProbe>(cls, "b", log);
  // One negative id, zero and one positive id. The block hears only about -2, so an entity that
  // was never given an id is not treated as transient.
  for (const std::int32_t id : {-2, 0, 5}) {
    auto entity = entityOf(cls, id);
    entity->nodeRefs->push_back(block);
    entity->cleanup();
    // The references and the class are dropped for all three ids, including those whose cleaning
    // the block is not told about.
    EXPECT_FALSE(entity->nodeRefs);
    EXPECT_FALSE(entity->entityClass);
  }
  // The probe could still read the id -2, so the blocks are told while the entity is usable.
  EXPECT_EQ(log, (std::vector<std::string>{"b despawn -2"}));
}

TEST_F(EntityTest, PersistentEntityKeepsItsClassThroughCleanup) {
  auto cls = core::EntityClass::create(1);
  cls->persistence = std::string("global");
  auto entity = entityOf(cls, 4);
  auto other = entityOf(cls, 8);
  entity->collide(other, 1);
  TraceCapture cap;
  entity->cleanup();
  // For an ordinary class this second call would trace a double clean. Here the entity stays in
  // use after each cleanup, so repeating it is allowed.
  entity->cleanup();  // only the collision state again, no trace
  // Keeping the class is what lets the entity go on working; an ordinary entity has a null class
  // after cleanup.
  EXPECT_EQ(entity->entityClass, cls);
  EXPECT_FALSE(entity->hasCollisions);
  EXPECT_FALSE(entity->collidedWith(8));
  EXPECT_FALSE(cap.contains("double-clean"));
}

TEST_F(EntityTest, ResetRefusals) {
  auto cls = core::EntityClass::create(1);
  std::vector<std::string> log;
  cls->triggers.push_back(std::make_shared<EntityProbe>(cls, "t", log));
  auto entity = entityOf(cls, 3);
  // The refusal is tested in play mode with a persistence of "local" and a zombie. It has to come
  // before anything is touched: the block is not reset and the zombie flag stays set.
  RunState::mode = RunState::PLAY_MODE;
  cls->persistence = std::string("local");
  entity->zombie = true;
  {
    TraceCapture cap;
    entity->reset();
    EXPECT_TRUE(cap.contains("Skipping reset:[Entity] "));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(entity->zombie);
  }
  // With a persistence of "none", the same zombie in the same mode is reset. The run reaches the
  // class's trigger blocks, revives the entity and drops the position it had taken at run time.
  cls->persistence = std::string("none");
  entity->runTimePos = math::Vector2D(4, 4);
  entity->reset();
  EXPECT_EQ(log, (std::vector<std::string>{"t reset"}));
  EXPECT_FALSE(entity->zombie);
  EXPECT_FALSE(entity->runTimePos);
  entity->cleanup();
  TraceCapture cap;
  // The class pointer is already gone, so the reset has to stop at the cleaned check before it
  // looks for blocks to reset.
  entity->reset();
  EXPECT_TRUE(cap.contains("ERROR! tried to reset cleaned entity!"));
}

TEST_F(EntityTest, ResetAndAttachRegisterWithTheCurrentLevel) {
  auto level = enterLevel();
  auto cls = core::EntityClass::create(8);
  // Indexing with operator[] creates the entry with no mailbox in it. The key alone is enough for
  // entities of this class to be registered for the message.
  cls->mailboxes->boxMap["ping"];  // the class listens for "ping"
  auto holder = entityOf(cls, 1);
  auto rider = entityOf(cls, 2);
  std::vector<std::shared_ptr<core::Entity>> spawned;
  // Added before both calls, yet only the rider is collected in the end: attach announces a spawn,
  // while the holder's reset does not.
  cls->addEventListener(events::SpawnEvent::SPAWNED, platform::events::Listener([&](platform::events::Event& e) {
                          spawned.push_back(dynamic_cast<events::SpawnEvent&>(e).entity);
                        }));

  holder->reset();
  EXPECT_TRUE(holder->messagesRegistered);
  EXPECT_EQ(level->messageRegistry->entityByIdForMsg(1, "ping"), holder);
  // The rider was never reset, so attach itself has to register it with the level. Otherwise
  // messages sent by id would not find it.
  holder->attach(rider);
  EXPECT_TRUE(rider->messagesRegistered);
  EXPECT_EQ(level->messageRegistry->entityByIdForMsg(2, "ping"), rider);
  EXPECT_EQ(spawned, (std::vector<std::shared_ptr<core::Entity>>{rider}));
  EXPECT_EQ(holder->attachments.size(), 1u);
}

TEST_F(EntityTest, AttachmentRingsAreRefused) {
  auto cls = core::EntityClass::create(1);
  auto a = entityOf(cls, 1);
  auto b = entityOf(cls, 2);
  auto c = entityOf(cls, 3);
  a->attach(b);
  b->attach(c);
  // The upward links are set by hand so that the ring check has the path from c through b to a.
  b->attachedTo = a;
  c->attachedTo = b;
  TraceCapture cap;
  // Three of these four calls would close a ring, of length one, three and two. The last call only
  // repeats an existing link and gets a message of its own, which is why the count below is 3.
  a->attach(a);
  c->attach(a);  // a carries c through b
  b->attach(a);
  a->attach(b);  // already there
  const auto refusals = cap.messages();
  EXPECT_EQ(std::count_if(refusals.begin(), refusals.end(),
                          [](const std::string& m) { return m.find("refused to attach an entity to itself") != std::string::npos; }),
            3);
  EXPECT_TRUE(cap.contains("ERROR - entity already attached"));
  EXPECT_EQ(a->attachments.size(), 1u);
  EXPECT_TRUE(c->attachments.empty());
  // The chain still thinks and rotates without going round.
  c->rotateWithAttacher = b->rotateWithAttacher = true;
  // The turn has to pass through b to reach c. Both carry rotateWithAttacher, and with absolute 45
  // degrees at the top the end of the chain also reads 45.
  a->rotate(45, false, true);
  EXPECT_DOUBLE_EQ(c->get_rot(), 45);
  // Thinking goes down the attachments too, so an accepted ring would keep this call from
  // returning.
  a->think(1);
}

TEST_F(EntityTest, DetachingAStrangerDespawnsItAndKeepsTheList) {
  auto level = enterLevel();
  auto cls = core::EntityClass::create(1);
  auto holder = entityOf(cls, 1);
  auto rider = entityOf(cls, 2);
  auto stranger = entityOf(cls, 7);
  holder->attach(rider);
  // The stranger is not in the list, so the search finds nothing to erase and the rider must stay.
  // The stranger is despawned all the same, and with the positive id 7 it becomes a zombie.
  holder->detach(stranger);
  EXPECT_TRUE(stranger->zombie);  // a stored entity waits for a restart
  EXPECT_EQ(holder->attachments, (std::vector<std::shared_ptr<core::Entity>>{rider}));
  holder->detach(rider);
  EXPECT_TRUE(holder->attachments.empty());
}

TEST_F(EntityTest, ViewFollowsTheAttacherAndUIEntitiesAreAlwaysSeen) {
  auto cls = core::EntityClass::create(1);
  auto holder = entityOf(cls, 1);
  auto rider = entityOf(cls, 2);
  // The rider's own bounds lie inside the view and the holder's far outside, so the result shows
  // whose bounds are used.
  holder->bounds = platform::geom::Rectangle(500, 500, 10, 10);
  rider->bounds = platform::geom::Rectangle(0, 0, 10, 10);
  rider->attachedTo = holder;
  const math::Bounds view(0, 0, 100, 100);
  EXPECT_FALSE(rider->isInView(view));
  // The margin moves the right edge of the view from 100 to 500, exactly where the holder begins.
  // Touching the edge counts as being seen.
  EXPECT_TRUE(rider->isInView(view, 400));
  rider->attachedTo.reset();
  EXPECT_TRUE(rider->isInView(view));
  holder->attachedTo = rider;  // a ring set behind attach's back ends the walk
  rider->attachedTo = holder;
  TraceCapture cap;
  // Once the walk gives up, the entity counts as out of view, although both sets of bounds were
  // never compared with success.
  EXPECT_FALSE(rider->isInView(view));
  EXPECT_TRUE(cap.contains("attachment chain too deep or circular"));
  // A class made with 2 as the third argument skips the comparison: a box at (900, 900) is far
  // outside the 100 by 100 view, and no margin is given.
  auto ui = entityOf(core::EntityClass::create(2, nullptr, 2));
  ui->bounds = platform::geom::Rectangle(900, 900, 1, 1);
  EXPECT_TRUE(ui->isInView(view));
}

TEST_F(EntityTest, ZombiesNeitherThinkNorForgetTheirCollisions) {
  std::vector<std::string> log;
  auto parent = core::EntityClass::create(1);
  auto cls = core::EntityClass::create(2);
  cls->parent = parent;
  parent->triggers.push_back(std::make_shared<EntityProbe>(parent, "P", log));
  cls->triggers.push_back(std::make_shared<EntityProbe>(cls, "C", log));
  auto entity = entityOf(cls, 1);
  auto other = entityOf(parent, 2);
  entity->collide(other, 0);
  entity->zombie = true;
  // A zombie returns before its triggers run and before its collisions are cleared, so the hit is
  // still there when it thinks again after revival.
  entity->think(1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(entity->collidedWith(2));
  entity->zombie = false;
  entity->think(1);
  // Triggers run from the ancestor down to the entity's own class. The hits are cleared in the
  // same think, so a block that needs them has to read them during that call.
  EXPECT_EQ(log, (std::vector<std::string>{"P trigger", "C trigger"}));
  EXPECT_FALSE(entity->collidedWith(2));
  EXPECT_FALSE(entity->running);
}

TEST_F(EntityTest, ParentMailboxHearsFirstAndACleaningMailboxStopsDelivery) {
  std::vector<std::string> log;
  auto parent = core::EntityClass::create(1);
  auto cls = core::EntityClass::create(2);
  cls->parent = parent;
  cls->mailboxes->boxMap["go"].push_back(std::make_shared<EntityEar>(cls, "own", log));
  parent->mailboxes->boxMap["go"].push_back(std::make_shared<EntityEar>(parent, "parent", log));
  auto entity = entityOf(cls, 1);
  auto sender = entityOf(cls, 2);
  entity->sendMessage("go", 5.0, sender);
  // The class's own mailbox was added first, so the order comes from the class chain and not from
  // when each box was added.
  EXPECT_EQ(log, (std::vector<std::string>{"parent 5", "own 5"}));
  EXPECT_EQ(entity->lastMessageSource.lock(), sender);

  // The first of two parent mailboxes cleans the entity: neither the second nor the class's own hears.
  log.clear();
  auto& parentBoxes = parent->mailboxes->boxMap["go"];
  // Put in front, this box makes the order cleaner, parent, own. Delivery has to look at the
  // cleaned state after each box, not only between classes, because cleanup takes away the class
  // pointer it works from.
  parentBoxes.insert(parentBoxes.begin(), std::make_shared<EntityEar>(parent, "cleaner", log, true));
  entity->sendMessage("go", std::nullopt, sender);
  EXPECT_EQ(log, (std::vector<std::string>{"cleaner -1"}));
  TraceCapture cap;
  // The trace says MISSING CLASS! because cleanup already dropped the class, so describing the
  // entity must work without one.
  entity->sendMessage("go", 1.0, sender);
  EXPECT_TRUE(cap.contains("ERROR - cannot send message to cleaned object:[Entity] MISSING CLASS!"));
  EXPECT_EQ(log.size(), 1u);
}

// The tile follows the entity each frame: its frame, scale mirrored by the image's flags, alpha, and a turn
// only while something asks for one (a tile left turned after rotateImage is dropped would be drawn wrong).
TEST_F(EntityTest, PreRenderPlacesTheTileFromTheEntityAndItsImage) {
  auto cls = core::EntityClass::create(1, std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFFFF0000));
  cls->updateGeometry();
  auto entity = core::Entity::create(cls, 0, 0, cls->get_image()->clone(), 0);
  const auto& image = entity->get_image();
  ASSERT_TRUE(image);
  entity->currentScale = math::Vector2D(2, 3);
  struct Flip {
    bool reversed, vertical;
    double scaleX, scaleY;
  };
  // reversed alone mirrors x, and together with verticalFlip it mirrors y instead; verticalFlip
  // alone does nothing. The rows run on one entity, so the sign has to be worked out anew from
  // currentScale each time: the third row expects 2 right after a frame that drew -2.
  for (const Flip& f : {Flip{false, false, 2, 3}, Flip{true, false, -2, 3}, Flip{true, true, 2, -3},
                        Flip{false, true, 2, 3}}) {
    image->reversed = f.reversed;
    image->verticalFlip = f.vertical;
    entity->preRender();
    EXPECT_EQ(entity->tile->get_scaleX(), f.scaleX) << f.reversed << f.vertical;
    EXPECT_EQ(entity->tile->get_scaleY(), f.scaleY) << f.reversed << f.vertical;
  }
  EXPECT_EQ(entity->tile->get_id(), cls->rectangleIndex);
  EXPECT_EQ(entity->tile->get_tileset(), cls->tileset);
  image->set_alpha(0.25);
  entity->preRender();
  EXPECT_EQ(entity->tile->get_alpha(), 0.25);

  // With true as the third argument the picture turns along with the entity, so the tile shows 30.
  entity->rotate(30, false, true);
  entity->preRender();
  EXPECT_EQ(entity->tile->get_rotation(), 30);
  // With false, the entity's rotation becomes 45 but the tile is not to show it. preRender has to
  // write 0 here; merely skipping the write would leave the old 30 on the tile.
  entity->rotate(45, false, false);
  entity->preRender();
  EXPECT_EQ(entity->tile->get_rotation(), 0);
  // The flag on the class makes the tile follow the entity's rotation again, with no new call to
  // rotate.
  cls->kinematicRotation = true;
  entity->preRender();
  EXPECT_EQ(entity->tile->get_rotation(), 45);
}

// What a class and its picture tell their entities reaches the live ones in the order they were made: those
// cleaned or dropped meanwhile hear nothing, even once most have gone, one made later hears the next event, and
// a new class picture's bounds reach only the entities made after it came.
TEST_F(EntityTest, ClassEventsReachTheLiveEntitiesInTheOrderTheyWereMade) {
  auto level = enterLevel();
  auto cls = core::EntityClass::create(1, std::make_shared<platform::display::BitmapData>(16, 16, true, 0xFFFF0000));
  std::vector<std::shared_ptr<core::Entity>> made;
  for (int id = 1; id <= 9; ++id) {
    made.push_back(core::Entity::create(cls, 0, 0, cls->get_image()->clone(), 0));
    made.back()->set_id(id);
  }
  // Ids count from 1 and the list from 0, hence the shift by one. After this 2, 5 and 9 are left.
  for (int id : {1, 3, 4, 6, 7, 8}) made[static_cast<std::size_t>(id - 1)]->cleanup();
  // This was the last reference held here. If the class kept its entities alive, 9 would still
  // answer the event; only 2 and 5 should remain from the loop.
  made[8].reset();  // dropped without a clean-up
  auto later = core::Entity::create(cls, 0, 0, cls->get_image()->clone(), 0);
  later->set_id(10);
  cls->set_physicsRotEnabled(true);  // "addBehaviors": each entity asks to think
  std::vector<std::int32_t> heard;
  // smartObjects keeps the order in which the entities asked to think, so it shows both who heard
  // the event and in what order.
  for (const auto& e : level->smartObjects) heard.push_back(e->get_id());
  EXPECT_EQ(heard, (std::vector<std::int32_t>{2, 5, 10}));

  cls->get_image()->cacheBounds();
  // The origin is half the picture: 16 / 2 = 8. The event comes from the class's picture, although
  // each entity draws a clone of its own.
  EXPECT_EQ(made[1]->tile->get_originX(), 8);
  EXPECT_EQ(later->tile->get_originY(), 8);
  EXPECT_EQ(made[0]->tile->get_originX(), 0) << "a cleaned entity heard the bounds";
  // Entities listen to the picture their class had when they were made. This replacement is 32
  // wide, so only the newest entity gets an origin of 16, while the earlier one stays at 8.
  cls->set_image(assets::Image::create(std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF00FF00), nullptr));
  auto newest = core::Entity::create(cls, 0, 0, cls->get_image()->clone(), 0);
  cls->get_image()->cacheBounds();
  EXPECT_EQ(newest->tile->get_originX(), 16);
  EXPECT_EQ(later->tile->get_originX(), 8) << "the old picture's entity heard the new picture";
}

}  // namespace
