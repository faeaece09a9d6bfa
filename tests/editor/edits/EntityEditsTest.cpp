// The editor's save and delete of one entity on a real local service: what they send, how the reply gives the
// entity its id, what a refusal and a failure tell, and a request that outlives its caller and its entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/edits/EntityEdits.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/system/Trace.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"

namespace entity_edits_test {

using platform::Dynamic;
using platform::system::TraceCapture;

class EntityEditsTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    // With cells of 16, the pixel position (48, 64) used below becomes cell (3, 4).
    RunState::setCellSize(16);
    RunState::overlay = nullptr;  // the alert is traced in place of shown
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    world = game::World::get_instance();
    world->id = 99;
    // From the tests here, version 2 stores plain cells, while version 1 adds the legacy offsets.
    world->zembrixVersion = 2;
    // Answers are looked up by the text after the last slash: /api/entity/update/812 finds
    // answers["812"]. A path with no entry gets 200 with an empty object, which carries no id.
    http.fallback([this](const nettest::Request& r) {
      const auto it = answers.find(r.path.substr(r.path.find_last_of('/') + 1));
      return it == answers.end() ? nettest::Response{200, "{}", {}, false} : it->second;
    });
    configure(http.url("/api"));
    level = game::Level::create(Dynamic::record({{"id", 5}, {"name", "L"}}));
  }
  // An entity of class 12 on cell (3, 4) of level 5, named "Crate", whose replies are counted.
  std::shared_ptr<core::Entity> crate() {
    auto entity = core::Entity::create(core::EntityClass::create(12), 48, 64, nullptr, 5);
    entity->name = "Crate";
    entity->updateInitialScale(2, 1);
    // Attached to the entity itself, so what is counted are the replies passed on to the entity,
    // not those the client merely received.
    replies.attach(*entity);
    return entity;
  }
  // Every request the service got, as "METHOD target".
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& r : http.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // The count runs on through a test, so a second reply is awaited with heard(2). The wait accepts
  // more than n; a test that cares about the exact number checks it separately.
  bool heard(std::size_t n) { return nettest::pumpUntil([&] { return replies.size() >= n; }); }

  // The record as it appears in the query: fields in alphabetical order, brackets unescaped, whole
  // scales without a decimal point, and the token last.
  static constexpr const char* kRecordQuery =
      "entity[entity_class_id]=12&entity[game_id]=99&entity[grid_pos_x]=3&entity[grid_pos_y]=4&entity[level_id]=5"
      "&entity[name]=Crate&entity[scale_x]=2&entity[scale_y]=1&auth_token=null";

  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::map<std::string, nettest::Response> answers;  // by the path's last part
  servertest::Results replies;
  nettest::TestServer http;
};

TEST_F(EntityEditsTest, FirstSaveIsNewAndTheNextUpdatesTheStoredId) {
  // The first save ends in /new and gets id 812; the second then ends in /812 and gets the reply
  // with id 0.
  answers["new"] = {200, R"({"id":812})", {}, false};
  answers["812"] = {200, R"({"id":0})", {}, false};
  auto entity = crate();
  edits::saveEntity(entity);  // nothing but the edit holds the request
  ASSERT_TRUE(heard(1));
  EXPECT_EQ(entity->get_id(), 812);
  edits::saveEntity(entity);
  ASSERT_TRUE(heard(2));
  EXPECT_EQ(entity->get_id(), 812);  // a reply with id 0 changes nothing
  EXPECT_EQ(replies.types, (std::vector<std::string>{server::RESTClientEvent::SUCCESS, server::RESTClientEvent::SUCCESS}));
  // The two requests differ in their path alone: the update sends the full record again, not just
  // what changed.
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /api/entity/new?" + std::string(kRecordQuery),
                                              "GET /api/entity/update/812?" + std::string(kRecordQuery)}));
}

TEST_F(EntityEditsTest, LegacyGamesStoreCellsWithTheOffsets) {
  world->zembrixVersion = 1;
  core::Entity::legacyOffsetX = 0;
  core::Entity::legacyOffsetY = 3;
  // The offsets are added to the cell: x is 3 + 0 = 3 and y is 4 + 3 = 7.
  EXPECT_EQ(crate()->record().toText(), Dynamic::record({{"entity_class_id", 12},
                                                         {"game_id", 99},
                                                         {"grid_pos_x", 3},
                                                         {"grid_pos_y", 7},
                                                         {"level_id", 5},
                                                         {"name", "Crate"},
                                                         {"scale_x", 2.0},
                                                         {"scale_y", 1.0}})
                                            .toText());
}

TEST_F(EntityEditsTest, RefusedSavesAndDeletesSendNothingAndTheDeleteStillTakesTheEntityOut) {
  struct Case {
    const char* what;
    bool allowed;
    std::int32_t id;
    bool cleaned;
    bool remove;
    std::string told;  // empty: the entity's description as it stood before its clean-up
  };
  // Each row meets one obstacle: a missing right, an entity already cleaned, or id 0, which stands
  // for one never stored. The first two use id 5, so that the id cannot be the reason for the
  // refusal.
  const Case cases[] = {
      {"save without the right", false, 5, false, false, "[WARN] no permission to update entity, skipping..."},
      {"delete without the right", false, 5, false, true, "[WARN] no permission to update entity, skipping..."},
      {"save of a cleaned entity", true, 5, true, false, "ERROR - cannot save a cleaned entity:Crate"},
      {"delete of one never stored", true, 0, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    core::Perms::perms = c.allowed ? core::Perms::PERM_SAVE : core::Perms::PERM_PLAY;
    auto entity = crate();
    entity->set_id(c.id);
    if (c.cleaned) entity->cleanup();
    // Built before the edit, because deleteEntity cleans the entity up and its description could
    // no longer be relied on to match the traced one.
    const std::string told = c.told.empty() ? "ERROR - cannot destroy an entity that was never stored:" + entity->toString()
                                            : c.told;
    // Starts after the preparation, so a clean-up done there cannot supply the lines looked for.
    TraceCapture cap;
    if (c.remove) {
      edits::deleteEntity(*level, entity);
      // Holds for both delete rows: being refused the request does not keep the entity in place.
      EXPECT_TRUE(entity->get_cleaned());
    } else {
      edits::saveEntity(entity);
    }
    EXPECT_TRUE(cap.contains(told)) << told;
    // A client call traces a line beginning with "Invoke:", as the delete test below shows with
    // "Invoke:destroy", so its absence means that no call was started.
    EXPECT_FALSE(cap.contains("Invoke:"));
  }
  ASSERT_TRUE(nettest::drain(http));
  // The single request is the one drain itself makes. Having it arrive gives any stray earlier
  // request time to show up in the list.
  EXPECT_EQ(sent(), std::vector<std::string>{"GET /drained"});
  EXPECT_EQ(replies.size(), 0u);
}

TEST_F(EntityEditsTest, ADeleteTakesTheEntityOutThenDeletesItsRecordAndTheReplyStillReachesIt) {
  auto entity = crate();
  entity->set_id(40);
  TraceCapture cap;
  edits::deleteEntity(*level, entity);
  // Checked before anything is pumped: the entity is out at once, without waiting for the
  // service's reply.
  EXPECT_TRUE(entity->get_cleaned());
  ASSERT_TRUE(heard(1));
  EXPECT_EQ(replies.types, std::vector<std::string>{server::RESTClientEvent::SUCCESS});
  EXPECT_EQ(sent(), std::vector<std::string>{"GET /api/entity/destroy/40?auth_token=null"});
  const auto lines = cap.messages();
  const auto at = [&](const std::string& prefix) {
    // Matches lines by their beginning. A line that is not found gives the end of the list, so a
    // missing "destroyEntity" line fails the comparison below.
    return std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_LT(at("destroyEntity:[Entity] "), at("Invoke:destroy"));

  // One already cleaned up only leaves the level.
  cap.clear();
  // The entity still has id 40 and the right to save is still granted, so its cleaned state is
  // what stops a second destroy request.
  edits::deleteEntity(*level, entity);
  EXPECT_FALSE(cap.contains("Invoke:"));
}

TEST_F(EntityEditsTest, AFailureAlertsAndReachesTheEntityAndAnEntityGoneFirstHearsNothing) {
  // Keyed by 7 because the update path for this entity ends in its id.
  answers["7"] = {500, R"({"msg":"down"})", {}, false};
  auto entity = crate();
  entity->set_id(7);
  TraceCapture cap;
  edits::saveEntity(entity);
  ASSERT_TRUE(heard(1));
  EXPECT_EQ(replies.types, std::vector<std::string>{server::RESTClientEvent::FAILURE});
  EXPECT_TRUE(cap.contains("connection alert without an overlay: Cannot Update Object - Network Error!"));
  EXPECT_EQ(entity->get_id(), 7);

  // The request goes on without its entity; its reply is heard by the client and reaches no one else.
  answers["7"] = {200, R"({"id":9})", {}, false};
  cap.clear();
  edits::saveEntity(entity);
  // Dropped before anything is pumped, so the reply carrying id 9 finds no entity to give it to.
  entity.reset();
  // The entity's listener can no longer signal the reply, so the client's own trace line is what
  // the test waits for.
  ASSERT_TRUE(nettest::pumpUntil([&] { return cap.contains("[RESTClient.responseHandler] SUCCESS"); }));
  // Still the one failure from before; the two requests counted next show that the second save did
  // go out.
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_EQ(http.requests().size(), 2u);
}

}  // namespace entity_edits_test
