// Storing a level's own settings: a new level is created and adopts the server's id, a known one is updated.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Config.hpp"
#include "base/events/LevelSaveEvent.hpp"
#include "core/Perms.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"

namespace {

using platform::Dynamic;
using platform::system::TraceCapture;

// Saves run against packaged replies: makeLevel() builds a level whose settings match the request
// that answer() prepares for. The reply has been handled by the time save() returns, so the checks
// can follow it directly.
class LevelSaveTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    world->id = 9;
    // Permissions are static and outlive a single test, so they are set again for each one; the
    // last test then lowers them.
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    pkg.addConfig("http://127.0.0.1:9/api");
  }
  std::shared_ptr<game::Level> makeLevel(std::int32_t id) {
    auto level = game::Level::create(
        Dynamic::record({{"id", id}, {"name", "Caves"}, {"bg_color", -16777216}, {"ordinal", 2}}));
    // Records which level each LEVEL_SAVED event carries, so an empty list means that nothing was
    // announced.
    level->addEventListener(events::LevelSaveEvent::LEVEL_SAVED, platform::events::Listener([&](platform::events::Event& e) {
                              saved.push_back(static_cast<events::LevelSaveEvent&>(e).level);
                            }));
    return level;
  }
  // The packaged reply to exactly the request a level with these settings must send.
  void answer(std::int32_t id, const std::string& action, const std::string& json) {
    // The colour is sent as unsigned decimal text: -16777216 is 0xFF000000, which reads as
    // 4278190080 without a sign.
    pkg.addAnswer("level", id, action, json,
                  Dynamic::record({{"game_id", 9}, {"bg_color", "4278190080"}, {"name", "Caves"}, {"ordinal", 2}}));
    pkg.use();
    config.load();
  }
  std::shared_ptr<game::World> world;
  std::vector<std::shared_ptr<game::Level>> saved;
  shelltest::Package pkg;
  util::Config config;
};

TEST_F(LevelSaveTest, ANewLevelAdoptsTheAssignedIdAndAnnouncesIt) {
  // Id 0 stands for a level not stored yet, so the request is "new" and not "update".
  answer(0, "new", R"({"id": 42})");
  auto level = makeLevel(0);
  level->save();
  EXPECT_EQ(level->id, 42);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], level);
}

TEST_F(LevelSaveTest, CreationRepliesWithoutAUsableIdChangeNothing) {
  // The first three replies lack a usable id: it is zero, absent, or inside a list instead of an
  // object. The last has a good id, but its errors take precedence.
  const struct {
    const char* reply;
    const char* trace;
  } cases[] = {
      {R"({"id": 0})", "bogus response from level save"},
      {R"({"name": "Caves"})", "bogus response from level save"},
      {R"([42])", "bogus response from level save"},
      {R"({"id": 42, "errors": ["name taken"]})", "Error response from server:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    answer(0, "new", c.reply);
    auto level = makeLevel(0);
    TraceCapture cap;
    level->save();
    EXPECT_TRUE(cap.contains(c.trace));
    EXPECT_EQ(level->id, 0);
    EXPECT_TRUE(saved.empty());
  }
}

TEST_F(LevelSaveTest, AnUpdateAnnouncesNothingAndTracesAForeignId) {
  // A reply of 42 matches the level and passes quietly, while 43 is traced. The level keeps its
  // own id in both cases.
  for (const auto& [reply, bad] : {std::pair{R"({"id": 42})", false}, std::pair{R"({"id": 43})", true}}) {
    SCOPED_TRACE(reply);
    answer(42, "update", reply);
    auto level = makeLevel(42);
    TraceCapture cap;
    level->save();
    EXPECT_EQ(cap.contains("got a bad id from server save"), bad);
    EXPECT_FALSE(cap.contains("bogus response"));
    EXPECT_EQ(level->id, 42);
    EXPECT_TRUE(saved.empty());
  }
}

TEST_F(LevelSaveTest, WithoutSaveRightsNothingIsSent) {
  core::Perms::perms = core::Perms::PERM_EDIT;
  // Prepared although no request should be made: if one were sent, the id would turn into 42 and
  // give it away.
  answer(0, "new", R"({"id": 42})");
  auto level = makeLevel(0);
  TraceCapture cap;
  level->save();
  EXPECT_TRUE(cap.contains("no permission to update levels, skipping..."));
  EXPECT_EQ(level->levelRestClient, nullptr);
  EXPECT_EQ(level->id, 0);
}

}  // namespace
