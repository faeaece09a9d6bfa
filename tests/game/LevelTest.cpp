// A level's entities: asked for when it loads, built from the class library in batches, then thinking and
// placing their tiles each frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/Image.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/ISpriteEditor.hpp"
#include "game/LevelEditor.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "logic/triggers/InView.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/physics/Space.hpp"
#include "render/TileRenderSurface.hpp"
#include "sim/NapeSim.hpp"
#include "widgets/BitmapLabel.hpp"

namespace {

using platform::Dynamic;
using platform::system::TraceCapture;

// Builds one record in the shape the entity request is answered with, {"entity": {...}}. The
// position is Dynamic so that tests can pass values that are not numbers, and extra is written
// last, so its fields replace basic ones of the same name.
Dynamic placement(std::int32_t id, std::int32_t classId, const Dynamic& x, const Dynamic& y,
                  Dynamic extra = Dynamic::object()) {
  Dynamic record = Dynamic::record({{"id", id}, {"entity_class_id", classId}, {"grid_pos_x", x}, {"grid_pos_y", y},
                                    {"name", "E" + std::to_string(id)}});
  for (const auto& key : extra.fields()) record.setField(key, extra.field(key));
  return Dynamic::record({{"entity", record}});
}

// A trigger block that counts the frames its entity thinks, paused or not.
class ThinkCounter : public logic::Node {
 public:
  explicit ThinkCounter(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Counter"}) {
    // Keeps the count going in paused frames, which lets a test tell a paused level from a frozen
    // one.
    runWhenPaused = true;
    set_active(true);
  }
  void trigger(const logic::EntityPtr&, double) override {
    ++runs;
    // The callback is taken out of the field before it runs. It may insert another entity of the
    // same class, whose own trigger comes back here in the same frame and must not run it again.
    if (then) std::exchange(then, nullptr)();
  }
  int runs = 0;
  std::function<void()> then;  // runs once, inside the next trigger
};

// Level 3 gets its entities in one of two ways: a test writes entityDataList and calls
// processEntityList() itself, or it packages an answer and lets World::set_level() load it. Frames
// are then driven by calling think() by hand.
class LevelTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    // Version 1 shifts grid positions by the legacy offsets, as the first test shows. With version
    // 2 the grid position is used as it stands, so column 1 is at pixel 32.
    world->zembrixVersion = 2;
    RunState::setCellSize(32);
    cls = core::EntityClass::create(4);
    world->library->insert(cls);
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    RunState::mode = RunState::BUILD_MODE;  // loading does not start the world
    pkg.addConfig("http://127.0.0.1:9/api");
    // An empty list by default, so a test can make the level current without preparing any
    // entities.
    answer("[]");
  }
  // The packaged answer to level 3's entity request.
  void answer(const std::string& json, std::int32_t levelId = 3) {
    pkg.addAnswer("entity", levelId, "for_level", json);
    // Repeated for each added answer, so a test can replace the reply halfway through and have the
    // next load see it.
    pkg.use();
    config.load();
  }
  std::shared_ptr<core::Entity> built(std::int32_t id) const { return builtIn(*level, id); }
  // Returns null when no entity has the id, which is how a test sees that a record was skipped.
  static std::shared_ptr<core::Entity> builtIn(const game::Level& in, std::int32_t id) {
    for (const auto& e : in.entities)
      if (e->get_id() == id) return e;
    return nullptr;
  }
  // Records of the class, ids from `first` on, placed along the top row.
  static std::vector<Dynamic> placements(std::int32_t first, std::int32_t classId, int count) {
    std::vector<Dynamic> records;
    // Forty records fill a row before the next one starts: index 39 is at (39, 0) and index 41 at
    // (1, 1).
    for (int i = 0; i < count; ++i) records.push_back(placement(first + i, classId, i % 40, i / 40));
    return records;
  }
  // A class whose entities think every frame through a counting trigger.
  std::shared_ptr<ThinkCounter> thinking(const std::shared_ptr<core::EntityClass>& thinker) {
    auto block = std::make_shared<ThinkCounter>(thinker);
    // Must be done before entities of the class enter a level, because the level decides at
    // insertion whether they go on the list of thinkers.
    thinker->behaviors()->nodes.insert(block);
    thinker->triggers.push_back(block);
    return block;
  }
  // The level current and playing, with one entity (id 1) that counts its thinks.
  std::shared_ptr<ThinkCounter> playingThinker() {
    auto thinker = core::EntityClass::create(6);
    world->library->insert(thinker);
    auto counter = thinking(thinker);
    // Loads the level with whatever answer is packaged, by default an empty list. The list is
    // replaced on the next line, before any frame has worked on it.
    world->set_level(level);
    level->entityDataList = Dynamic::list({placement(1, 6, 1, 1)});
    level->processEntityList(10);
    // Switched only after the batch has completed the load, since a load that completes in play
    // mode would start the world.
    RunState::mode = RunState::PLAY_MODE;
    RunState::startupComplete = true;
    return counter;
  }
  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<game::Level> level;
  shelltest::Package pkg;
  util::Config config;
};

TEST_F(LevelTest, RecordsBecomeEntitiesOfTheirClass) {
  // Turns on the legacy offsets, here two columns and no rows. Row 5 therefore stays at 5 × 32 =
  // 160, while the column is shifted.
  world->zembrixVersion = 1;
  core::Entity::legacyOffsetX = 2;
  core::Entity::legacyOffsetY = 0;
  // Three of the five entries can be built. The fourth names a class that is not in the library,
  // and the last is no record at all.
  level->entityDataList = Dynamic::list({placement(1, 4, 10, 5),
                                         placement(2, 4, 3, 3, Dynamic::record({{"scale_x", 2}})),
                                         placement(3, 4, 3, 3, Dynamic::record({{"scale_x", 2}, {"scale_y", 1}})),
                                         placement(4, 99, 0, 0), Dynamic("junk")});
  TraceCapture cap;
  level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
  EXPECT_TRUE(cap.contains("cowardly refusing to parse this:junk"));
  EXPECT_TRUE(cap.contains("[ERROR] missing entity class for id:99"));
  ASSERT_EQ(level->entities.size(), 3u);
  EXPECT_EQ(level->entities.back(), built(1));  // the first record is built last
  auto first = built(1);
  EXPECT_EQ(first->displayPos.x, 256);  // 32 × (10 − 2)
  EXPECT_EQ(first->displayPos.y, 160);
  EXPECT_EQ(first->name, "E1");
  EXPECT_EQ(first->get_levelId(), 3);
  EXPECT_EQ(first->entityClass, cls);
  EXPECT_NE(first->get_image(), cls->get_image());  // a clone of its own
  EXPECT_EQ(built(2)->initialScale.x, 1);          // scale_x alone keeps the class's scale
  // Both factors are given here, so the record's 2 replaces the scale of the class.
  EXPECT_EQ(built(3)->initialScale.x, 2);
  EXPECT_TRUE(std::static_pointer_cast<render::TileRenderSurface>(level->renderSurface)->holds(first, 1));
  EXPECT_TRUE(level->get_loaded());
  // The list is dropped once it is used up, and null then means that nothing is waiting to be
  // built.
  EXPECT_TRUE(level->entityDataList.isNull());
}

TEST_F(LevelTest, OnlyBuiltEntitiesCountTowardsTheBatch) {
  std::vector<Dynamic> records;
  for (int i = 0; i < 3; ++i) records.push_back(placement(10 + i, 4, i, 0));
  for (int i = 0; i < 4; ++i) records.push_back(placement(20 + i, 77, 0, 0));
  level->entityDataList = Dynamic::list(records);
  int loaded = 0;
  level->addEventListener(game::Level::LOADED, platform::events::Listener([&](platform::events::Event&) { ++loaded; }));
  // Records are taken from the end: the four of unknown class are passed over for free, then ids
  // 12 and 11 fill the batch of two. Id 10 is left for the next call, which completes the load.
  level->processEntityList(2);
  EXPECT_EQ(level->entities.size(), 2u);
  EXPECT_FALSE(level->get_loaded());
  level->processEntityList(2);
  EXPECT_EQ(level->entities.size(), 3u);
  // The event fires once, at the end of the load and not after each batch.
  EXPECT_EQ(loaded, 1);
}

TEST_F(LevelTest, LoadAsksForTheLevelsEntities) {
  answer("[" + platform::dynamic::Json::stringify(placement(8, 4, 1, 2)) + "]");
  world->set_level(level);  // loads it; the packaged answer arrives inside
  EXPECT_FALSE(level->loading);
  EXPECT_TRUE(level->simulator);
  // The answer has only filled the list so far; entities appear when a batch is processed, which a
  // frame would otherwise do.
  level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
  ASSERT_TRUE(built(8));
  EXPECT_EQ(built(8)->displayPos.x, 32);
}

TEST_F(LevelTest, PlayingFramesRunThinkThenPlacement) {
  world->set_level(level);
  level->entityDataList = Dynamic::list({placement(5, 4, 2, 1)});
  level->processEntityList(10);
  auto entity = built(5);
  ASSERT_TRUE(entity);
  // Puts the entity among the thinkers by hand, whatever its class would have led to.
  level->makeSmartObject(entity);
  // Differs from the pixel position of cell (2, 1), which is (64, 32), so the check below can only
  // pass if the frame moved the tile.
  entity->runTimePos = math::Vector2D(100, 50);
  RunState::mode = RunState::PLAY_MODE;
  RunState::startupComplete = true;
  level->think(1);
  const auto& c = cls->get_image()->boundCenter;
  // The tile is placed by its origin, less the picture's centre; the cast drops the fraction of
  // that centre.
  EXPECT_EQ(entity->tile->get_x(), 100 + entity->tile->get_originX() - static_cast<int>(c.x));

  // A despawned transient entity is cleaned after the frame; a stored one waits for a restart.
  auto spark = cls->createEntity(0, 0, false);
  // A negative id makes it transient, so despawning leads to cleaning and not to the zombies.
  spark->set_id(-2);
  level->insert(spark);
  level->despawn(spark);
  level->despawn(entity);
  EXPECT_TRUE(entity->zombie);
  level->think(2);
  EXPECT_TRUE(spark->get_cleaned());
  EXPECT_FALSE(entity->get_cleaned());
  // Brings the zombie back as the same object, not as a copy rebuilt from its record.
  level->reset(true);
  EXPECT_FALSE(entity->zombie);
  EXPECT_EQ(built(5), entity);
}

// Reset hands the run state to the renderer: pictures as sprites while editing, the view mask only for a live
// game in play; a frame draws tiles (applies the scroll) only outside the editor.
TEST_F(LevelTest, ResetSetsTheRenderersModeAndMaskAndOnlyPlayFramesRenderTiles) {
  world->set_level(level);
  level->entityDataList = Dynamic::list({});
  level->processEntityList(10);
  auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  ASSERT_TRUE(surface);
  struct Case {
    std::int32_t mode;
    bool live, sprites, masked;
  };
  // Sprite mode follows the run mode alone, whereas the mask needs play mode and a live game
  // together, so only the last of the four rows has one.
  for (const Case& c : {Case{RunState::BUILD_MODE, false, true, false}, Case{RunState::BUILD_MODE, true, true, false},
                        Case{RunState::PLAY_MODE, false, false, false}, Case{RunState::PLAY_MODE, true, false, true}}) {
    RunState::mode = c.mode;
    RunState::live = c.live;
    // Cleared before each reset, so finding it set afterwards shows that the reset itself asked
    // for the background to be redrawn.
    surface->_bgDirty = false;
    level->reset(false);
    EXPECT_TRUE(surface->_bgDirty) << c.mode << c.live;
    EXPECT_EQ(surface->get_spriteMode(), c.sprites) << c.mode << c.live;
    EXPECT_EQ(surface->get_mask() != nullptr, c.masked) << c.mode << c.live;
  }

  RunState::startupComplete = true;
  // Read before the scroll is applied, because the play frame is expected to shift the layer by
  // -10 from this position.
  const double restX = surface->fgLayer->get_x();
  surface->scroll = math::Vector2D(-10, -20);
  RunState::mode = RunState::BUILD_MODE;
  // The scroll is already waiting, but an editing frame must leave the layer where it rests.
  level->think(1);
  EXPECT_EQ(surface->fgLayer->get_x(), restX);
  RunState::mode = RunState::PLAY_MODE;
  level->think(2);
  EXPECT_EQ(surface->fgLayer->get_x(), restX - 10);
}

TEST_F(LevelTest, UnloadCleansTheLevelsEntitiesAndTheirRidersButNotPersistentOnes) {
  world->set_level(level);
  auto keeper = core::EntityClass::create(5);
  // This setting is what lets entity 2 outlive the level; entity 1 has an ordinary class and is
  // cleaned.
  keeper->persistence = std::string("global");
  world->library->insert(keeper);
  level->entityDataList = Dynamic::list({placement(1, 4, 0, 0), placement(2, 5, 1, 0)});
  level->processEntityList(10);
  auto holder = built(1);
  auto kept = built(2);
  ASSERT_TRUE(holder && kept);
  auto rider = cls->createEntity(0, 0, false);
  rider->set_id(6);  // stored: despawning it would only make it a zombie
  // The rider is never inserted into the level, so unloading can reach it only through its holder.
  holder->attach(rider);

  auto next = game::Level::create(Dynamic::record({{"id", 4}, {"name", "N"}}));
  // Packaged before the switch, since set_level() requests the new level's entities at once.
  pkg.addAnswer("entity", 4, "for_level", "[]");
  world->set_level(next);  // leaves and unloads the first level
  EXPECT_TRUE(holder->get_cleaned());
  EXPECT_TRUE(rider->get_cleaned());
  EXPECT_FALSE(kept->get_cleaned());
  EXPECT_TRUE(next->zombies.empty());
  // The old level lets go of the persistent entity too, even though that one is not cleaned.
  EXPECT_TRUE(level->entities.empty());
}

// Label fonts share one tile map per font; unloading takes each off whatever holds it, wherever that is.
TEST_F(LevelTest, UnloadDetachesTheLabelFontsTileMaps) {
  world->set_level(level);
  level->entityDataList = Dynamic::list({});
  level->processEntityList(10);
  ASSERT_TRUE(level->get_loaded());
  const auto page = std::make_shared<platform::display::BitmapData>(8, 8, true, 0);
  const auto inLevel = bitmapFont::BitmapFont::create("inLevel", page);
  const auto elsewhere = bitmapFont::BitmapFont::create("elsewhere", page);
  const auto loose = bitmapFont::BitmapFont::create("loose", page);
  const auto disposed = bitmapFont::BitmapFont::create("disposed", page);
  disposed->dispose();  // no tile map left
  // One entry for each situation: a tile map in this level, one in an unrelated sprite, one
  // without a parent, a font whose tile map is gone, and a null font. Unloading has to get past
  // the last two.
  ui::BitmapLabel::fontCache = {
      {"inLevel", inLevel}, {"elsewhere", elsewhere}, {"loose", loose}, {"disposed", disposed}, {"missing", nullptr}};
  level->uiLayer->addChild(inLevel->tilemap);
  auto holder = std::make_shared<platform::display::Sprite>();
  holder->addChild(elsewhere->tilemap);

  pkg.addAnswer("entity", 4, "for_level", "[]");
  world->set_level(game::Level::create(Dynamic::record({{"id", 4}, {"name", "N"}})));  // unloads `level`
  EXPECT_FALSE(level->uiLayer->contains(inLevel->tilemap));
  EXPECT_FALSE(holder->contains(elsewhere->tilemap));
  // The disposed and missing fonts have no tile map to ask; for them the check is that unloading
  // got this far.
  for (const auto& font : {inLevel, elsewhere, loose}) EXPECT_FALSE(font->tilemap->get_parent()) << font->fontName;
}

TEST_F(LevelTest, RecordsAreBuiltAtMostTwoHundredAFrameAndSkippedOnesDoNotCount) {
  struct Case {
    const char* name;
    int valid;
    // These sit at the end of the list and are met first, so if they counted, the first batch
    // would stop at 190 entities instead of 200.
    int unknown;                    // records of a class not in the library, taken first
    std::vector<std::size_t> built;  // entities after each frame's batch
  };
  const Case cases[] = {
      {"450 records", 450, 0, {200, 400, 450}},
      {"exactly one batch: a second call completes", 200, 0, {200, 200}},
      {"10 unknown-class records then 200 valid ones", 200, 10, {200, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a level of its own, so that the entity count starts at zero and nothing is
    // loaded yet.
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    auto records = placements(1000, 4, c.valid);
    const auto unknown = placements(5000, 77, c.unknown);
    records.insert(records.end(), unknown.begin(), unknown.end());  // the end of the list is built first
    level->entityDataList = Dynamic::list(records);
    for (std::size_t frame = 0; frame < c.built.size(); ++frame) {
      // A full batch ends the call even when nothing is left over. With exactly 200 records the
      // first call builds them all but does not report the level as loaded; the second finds the
      // list empty and does.
      EXPECT_FALSE(level->get_loaded()) << "frame " << frame;
      level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
      EXPECT_EQ(level->entities.size(), c.built[frame]) << "frame " << frame;
    }
    EXPECT_TRUE(level->get_loaded());
  }
}

TEST_F(LevelTest, BadRecordsAreTracedAndSkippedAndTheRestLoads) {
  // Only records 1 and 4 can be built. 2 and 3 have positions that are not numbers, 5 names an
  // unknown class, 6 a class without a picture, and the last two entries are not records.
  level->entityDataList = Dynamic::list({
      placement(1, 4, 1, 1),
      placement(2, 4, Dynamic("left"), 1),
      placement(3, 4, 1, Dynamic::list({1})),
      placement(4, 4, 2, 2),
      placement(5, 99, 0, 0),
      placement(6, 8, 0, 0),
      Dynamic(12),
      Dynamic(),
  });
  auto imageless = core::EntityClass::create(8);
  imageless->set_image(nullptr);
  // Adding the class after the list was written is soon enough, because classes are looked up
  // while the batch is processed.
  world->library->insert(imageless);
  TraceCapture cap;
  level->processEntityList(game::Level::MAX_ENTITIES_PER_FRAME);
  EXPECT_TRUE(cap.contains("cowardly refusing to parse this:12"));
  EXPECT_TRUE(cap.contains("[ERROR] missing entity class for id:99"));
  EXPECT_TRUE(cap.contains("[ERROR] missing image for entity class:" + imageless->toString()));
  EXPECT_TRUE(cap.contains("[ERROR] bad grid position in entity record:"));
  EXPECT_EQ(level->entities.size(), 2u);
  EXPECT_TRUE(built(1) && built(4));
  // Skipped records must not hold the load back, or one bad entry would keep the level from ever
  // starting.
  EXPECT_TRUE(level->get_loaded());
}

TEST_F(LevelTest, AnAnswerThatIsNeitherAListNorErrorsIsTracedAndLeavesTheLevelLoading) {
  // Three well-formed values that are not a list, and an object that carries errors; all four take
  // the same path.
  for (const char* json : {R"({"entity": {"id": 1}})", "5", R"("text")", R"({"errors": ["gone"]})"}) {
    SCOPED_TRACE(json);
    answer(json);
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    TraceCapture cap;
    world->set_level(level);
    EXPECT_TRUE(cap.contains("ERROR LOADING LEVEL:"));
    // Null is not the same as an empty list: a frame that finds an empty list completes the load,
    // but after a failed answer the level must go on counting as not loaded.
    EXPECT_TRUE(level->entityDataList.isNull());
    level->think(0);
    EXPECT_FALSE(level->get_loaded());
  }
}

TEST_F(LevelTest, APausedFrameThinksButStepsNoPhysicsAndNoEmitters) {
  auto counter = playingThinker();
  auto space = std::dynamic_pointer_cast<sim::NapeSim>(level->simulator)->space;
  auto emitter = core::ParticleEmitter::create(4);
  emitter->livelist.push_back(std::make_shared<core::Particle>());  // traced each time the emitter thinks

  struct Frame {
    bool paused;
    int runs;
    unsigned steps;
    bool emitterThought;
  };
  // The counts add up over both rows, so their order matters. The paused frame brings the thinker
  // to 1 with no physics step; the running frame brings it to 2 and makes the first step.
  for (const Frame f : {Frame{true, 1, 0, false}, Frame{false, 2, 1, true}}) {
    SCOPED_TRACE(f.paused ? "paused" : "playing");
    world->paused = f.paused;
    TraceCapture cap;
    level->think(1);
    EXPECT_EQ(counter->runs, f.runs);
    EXPECT_EQ(space->get_timeStamp(), f.steps);
    EXPECT_EQ(cap.contains("Particle has no entity!"), f.emitterThought);
    EXPECT_FALSE(level->newMouse.has_value());
  }
}

TEST_F(LevelTest, AnOpenSpriteEditorStepsOncePerFrame) {
  world->set_level(level);
  RunState::startupComplete = true;
  level->think(0);  // builds the (empty) entity list
  ASSERT_TRUE(level->get_loaded());
  struct CountingEditor : game::ISpriteEditor {
    int frames = 0;
    void think() override { ++frames; }
  };
  auto editor = std::make_shared<CountingEditor>();
  // Runs before the editor is attached, so it must not show up in the count.
  level->think(1);
  // The level holds only a weak reference, so the test's own pointer keeps the editor alive and
  // resetting it later makes the window go away.
  level->drawWindow = editor;
  for (const bool paused : {true, false}) {
    world->paused = paused;
    level->think(1);
  }
  // One step for the paused frame and one for the running frame: pausing the world does not stop
  // the editor.
  EXPECT_EQ(editor->frames, 2);
  // A window that went away is not stepped.
  editor.reset();
  level->think(1);
  EXPECT_TRUE(level->drawWindow.expired());
}

TEST_F(LevelTest, AnEntitySpawnedWhileEntitiesThinkThinksInTheSameFrame) {
  auto counter = playingThinker();
  // Runs inside the first entity's trigger, so the insertion happens while the level is going
  // through its thinkers.
  counter->then = [&] {
    auto spawned = built(1)->entityClass->createEntity(64, 0, false);
    spawned->set_id(-9);
    level->insert(spawned);
  };
  level->think(1);
  // One run comes from the first entity and one from the spawned entity, which shares its class
  // and so the same counter.
  EXPECT_EQ(counter->runs, 2);
}

TEST_F(LevelTest, APendingSwitchFreezesOneFrameAndSwitchesInTheNext) {
  auto counter = playingThinker();
  auto space = std::dynamic_pointer_cast<sim::NapeSim>(level->simulator)->space;
  world->paused = false;
  auto next = game::Level::create(Dynamic::record({{"id", 4}, {"name", "N"}}));
  pkg.addAnswer("entity", 4, "for_level", "[]");

  level->nextLevel = next;
  // Left pending on purpose: a completed frame would clear it, so finding it afterwards shows that
  // the frame stopped early.
  level->newMouse = platform::geom::Point(3, 4);
  // This frame only brings switchDelay to 0. Nothing thinks, no physics step is made, and the old
  // level stays current.
  level->think(1);
  EXPECT_EQ(counter->runs, 0);
  EXPECT_EQ(space->get_timeStamp(), 0u);
  EXPECT_EQ(level->switchDelay, 0);
  EXPECT_EQ(world->get_level(), level);
  EXPECT_TRUE(level->newMouse.has_value());  // a frozen frame is not a completed one

  // With the delay used up, the switch is made at last: the pending level is cleared and the delay
  // goes back to 1. The old level's entity has still not run.
  level->think(2);
  EXPECT_EQ(world->get_level(), next);
  EXPECT_EQ(level->switchDelay, 1);
  EXPECT_FALSE(level->nextLevel);
  EXPECT_EQ(counter->runs, 0);
}

TEST_F(LevelTest, AGlobalEntityTravelsWithThePlayerAndIsNotBuiltTwice) {
  auto keeper = core::EntityClass::create(5);
  keeper->persistence = std::string("global");
  world->library->insert(keeper);
  // Makes the global entity a thinker, so the last check has an entry to find on the smart list.
  thinking(keeper);
  RunState::mode = RunState::PLAY_MODE;
  RunState::startupComplete = true;
  // Both levels are answered with these same records: id 7 is of the global class and id 8 of an
  // ordinary one.
  const std::string records = "[" + platform::dynamic::Json::stringify(placement(7, 5, 1, 1)) + "," +
                              platform::dynamic::Json::stringify(placement(8, 4, 2, 1)) + "]";
  answer(records);
  world->set_level(level);
  level->think(0);
  auto kept = built(7);
  ASSERT_TRUE(kept && level->get_loaded());

  // Another level whose records hold the same entity again.
  auto next = game::Level::create(Dynamic::record({{"id", 4}, {"name", "N"}}));
  answer(records, 4);
  TraceCapture cap;
  // Carries the global entity over before the new level's own records are built. Its record for id
  // 7 is therefore met as a duplicate and skipped, while id 8 is built anew, which makes two
  // entities.
  world->set_level(next);
  next->think(0);
  ASSERT_TRUE(next->get_loaded());
  EXPECT_TRUE(cap.contains("SKIP duplicate insert of global object:" + kept->toString()));
  EXPECT_EQ(builtIn(*next, 7), kept);
  EXPECT_EQ(next->entities.size(), 2u);

  // Back to the first level: its own earlier unload must not take the global entity off the thinkers.
  world->set_level(level);
  level->think(0);
  ASSERT_TRUE(level->get_loaded());
  // One more frame after the load, so that a removal still pending from the earlier unload would
  // take effect now and be noticed.
  level->think(1);
  EXPECT_EQ(built(7), kept);
  // Exactly one entry: the round trip must neither lose the entity nor list it twice.
  EXPECT_EQ(std::count(level->smartObjects.begin(), level->smartObjects.end(), kept), 1);
}

TEST_F(LevelTest, ViewBoundsFollowTheScrollAndZoomOnlyWhileAnInViewBlockExists) {
  world->set_level(level);
  RunState::mode = RunState::PLAY_MODE;
  RunState::startupComplete = true;
  level->think(0);  // completes the empty load
  ASSERT_TRUE(level->get_loaded());
  auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  surface->viewRect = platform::geom::Rectangle(0, 0, 200, 100);
  surface->scroll = math::Vector2D(-40, 10);
  // The view of 200 by 100 is centred on (140, 40) once scrolled. At double zoom only 100 by 50 of
  // it is visible, giving 90 to 190 across and 15 to 65 down.
  surface->fgLayer->set_scaleX(2);
  // Arbitrary values that the calculation would not produce for this view, so finding them
  // unchanged shows that it was skipped.
  level->viewBounds = math::Bounds(1, 2, 3, 4);
  level->think(1);
  EXPECT_EQ(level->viewBounds.toString(), math::Bounds(1, 2, 3, 4).toString());  // kept without the block

  // The flag is static and says that such a block exists, so no block has to be built here.
  logic::triggers::InView::viewInUse = true;
  level->think(2);
  // Unzoomed (40, -10)-(240, 90); twice the zoom shows half of it about the same centre.
  EXPECT_EQ(level->viewBounds.toString(), math::Bounds(90, 15, 190, 65).toString());
}

TEST_F(LevelTest, ThePointerIsFollowedOnTheStageForOneFrameUntilUnload) {
  TraceCapture cap;
  // Without a stage the call only traces and leaves no handler behind, so it can be made again
  // once a stage is there.
  level->initMouse();
  EXPECT_TRUE(cap.contains("Error: cannot init mouse with no stage"));
  EXPECT_FALSE(level->mouseHandler);

  auto& app = startApp();
  // The world has to be on the stage before initMouse(), which attaches its handler there.
  app.stage()->addChild(world);
  world->set_level(level);
  RunState::mode = RunState::PLAY_MODE;
  RunState::startupComplete = true;
  level->think(0);  // completes the empty load
  level->initMouse();
  level->initMouse();  // attached once
  // Moves the world so that stage and world coordinates differ: a pointer at (50, 30) on the stage
  // is at (40, 10) in the world.
  world->set_x(10);
  world->set_y(20);
  const auto moveTo = [&](double x, double y) {
    auto event = std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_MOVE);
    event->set_stageX(x);
    event->set_stageY(y);
    app.stage()->dispatchEvent(event);
  };
  moveTo(50, 30);
  ASSERT_TRUE(level->newMouse.has_value());
  EXPECT_EQ(level->newMouse->x, 40);  // in the world's coordinates
  EXPECT_EQ(level->newMouse->y, 10);
  // A completed frame takes over the position into mousePos and clears newMouse, so each move
  // counts as new for one frame.
  level->think(1);
  EXPECT_FALSE(level->newMouse.has_value());
  EXPECT_EQ(level->mousePos.x, 40);

  level->unload();
  EXPECT_FALSE(level->mouseHandler);
  // With the handler gone this move goes unnoticed; followed, it would have been at 80 in the
  // world's coordinates.
  moveTo(90, 90);
  EXPECT_EQ(level->mousePos.x, 40);
}

}  // namespace
