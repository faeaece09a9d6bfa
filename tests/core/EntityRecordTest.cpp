// The stored entity record: what a save sends, how the reply gives the entity its id, and the delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/World.hpp"
#include "server/RESTClientEvent.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::Dynamic;
using platform::system::TraceCapture;
using shelltest::Package;

class EntityRecordTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RunState::setCellSize(16);
    // The permissions are static, and one test lowers them to PERM_PLAY, so they are set again
    // before each test.
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    world = game::World::get_instance();
    world->id = 99;
    world->zembrixVersion = 2;
    pkg.addConfig("http://127.0.0.1:9/api");
  }
  // An entity of class 12 on cell (3, 4) of level 5, named "Crate".
  std::shared_ptr<core::Entity> crate() {
    // The position is in pixels: 48 / 16 = 3 and 64 / 16 = 4. The id stays 0 until a reply or a
    // test sets it.
    auto entity = core::Entity::create(core::EntityClass::create(12), 48, 64, nullptr, 5);
    entity->name = "Crate";
    entity->updateInitialScale(2, 1);
    // Counts the successful replies to saves and deletes alike.
    entity->addEventListener(server::RESTClientEvent::SUCCESS,
                             platform::events::Listener([this](platform::events::Event&) { ++replies; }));
    return entity;
  }
  void use() {
    pkg.use();
    config.load();
  }
  // The tests compare this as text, so a missing or additional field fails as well as a wrong
  // value.
  static Dynamic recordAt(std::int32_t x, std::int32_t y) {
    return Dynamic::record({{"entity_class_id", 12},
                            {"game_id", 99},
                            {"grid_pos_x", x},
                            {"grid_pos_y", y},
                            {"level_id", 5},
                            {"name", "Crate"},
                            {"scale_x", 2.0},
                            {"scale_y", 1.0}});
  }
  std::shared_ptr<game::World> world;
  Package pkg;
  util::Config config;
  int replies = 0;
};

TEST_F(EntityRecordTest, FirstSaveIsNewAndTheNextUpdatesTheStoredId) {
  // The answers are keyed by id and action: an entity with id 0 asks for "new", and once it holds
  // 812 it asks for "update". A save that forgot the new id would find no matching second answer.
  pkg.addAnswer("entity", 0, "new", R"({"id":812})", recordAt(3, 4));
  pkg.addAnswer("entity", 812, "update", R"({"id":0})", recordAt(3, 4));
  use();
  auto entity = crate();
  EXPECT_EQ(entity->record().toText(), recordAt(3, 4).toText());
  entity->save();  // answered inside the call
  EXPECT_EQ(entity->get_id(), 812);
  EXPECT_EQ(replies, 1);
  TraceCapture cap;
  entity->save();
  EXPECT_TRUE(cap.contains("REST CACHE HIT:"));
  EXPECT_EQ(replies, 2);
  EXPECT_EQ(entity->get_id(), 812);  // a reply with id 0 changes nothing
}

TEST_F(EntityRecordTest, LegacyGamesStoreCellsWithTheOffsets) {
  world->zembrixVersion = 1;
  // The offsets are static and are added to the cell, not to the pixels: x is 3 + 0 = 3 and y is 4
  // + 3 = 7. With version 2, as in the other tests, the plain cell is sent.
  core::Entity::legacyOffsetX = 0;
  core::Entity::legacyOffsetY = 3;
  auto entity = crate();
  EXPECT_EQ(entity->record().toText(), recordAt(3, 7).toText());
}

TEST_F(EntityRecordTest, RefusedSavesAndDeletesSendNothing) {
  use();
  auto entity = crate();
  {
    TraceCapture cap;
    entity->destroy();  // never stored: a delete would name no record
    EXPECT_TRUE(cap.contains("ERROR - cannot destroy an entity that was never stored:[Entity] "));
    EXPECT_FALSE(cap.contains("Invoke:"));
  }
  core::Perms::perms = core::Perms::PERM_PLAY;
  // A stored id gets the delete past the never-stored check, so the permission is what stops it.
  entity->set_id(5);
  TraceCapture cap;
  entity->save();
  entity->destroy();
  const auto lines = cap.messages();
  // One line comes from save and one from destroy; the delete uses the same wording, "update"
  // included.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[WARN] no permission to update entity, skipping..."), 2);
  EXPECT_FALSE(cap.contains("Invoke:"));
}

TEST_F(EntityRecordTest, DeleteOfAStoredEntityAndAFailedReply) {
  pkg.addAnswer("entity", 40, "destroy", "{}");
  use();
  auto entity = crate();
  entity->set_id(40);
  entity->destroy();
  EXPECT_EQ(replies, 1);

  int failures = 0;
  entity->addEventListener(server::RESTClientEvent::FAILURE,
                           platform::events::Listener([&](platform::events::Event&) { ++failures; }));
  // Built by hand and passed straight to the handler, so the failure path runs without a request.
  // The handler must tell the entity's own listeners and leave the id alone, so that a later save
  // still addresses record 40.
  server::RESTClientEvent failed(server::RESTClientEvent::FAILURE, false, false, Dynamic::record({{"msg", "IO Error"}}));
  TraceCapture cap;
  entity->failureHandler(failed);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(entity->get_id(), 40);
}

}  // namespace
