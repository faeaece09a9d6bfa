// The permission level on the loaded game.
#include <gtest/gtest.h>

#include "base/Controller.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/Shape.hpp"
#include "server/RESTClientEvent.hpp"
#include "support/TestPageBridge.hpp"
#include "widgets/Growl.hpp"

namespace {

using namespace shelltest;
using platform::system::TraceCapture;

// Checks how a permission level reaches the static state of core::Perms and which rights it then
// grants. Levels arrive in two ways: reply() hands a made-up answer straight to handlePerms(),
// while init() runs the start-up step, which answers at once or, when a page hosts the game, asks
// the web API first. The counting controller shows when start-up is told to go on. Because the
// state is static, tests that try several levels reset it between them.
class PermsTest : public ShellTest {
 protected:
  // The controller that start-up's permission step tells, counting.
  struct Controller : IController {
    int calls = 0;
    void permsLoaded() override { ++calls; }
  };
  // Installs a counting controller; its count.
  int& countCalls() {
    const auto controller = std::make_shared<Controller>();
    RunHooks::install(controller);
    return controller->calls;
  }
  void reply(std::int32_t level) {
    server::RESTClientEvent event(server::RESTClientEvent::SUCCESS, false, false,
                                  platform::Dynamic::record({{"perms", level}}));
    core::Perms::handlePerms(event);
  }
};

TEST_F(PermsTest, InitAnswersAtOnceAndLeavesEveryRightUnset) {
  int& calls = countCalls();
  TraceCapture cap;
  core::Perms::init(5318807);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(core::Perms::gid, 5318807);
  EXPECT_TRUE(cap.contains("No need to check perms on mobile"));
  core::Perms::perms = 3;  // whatever the level holds, an unset check answers false
  EXPECT_FALSE(core::Perms::get_canPlay());
  EXPECT_FALSE(core::Perms::get_canEdit());
  EXPECT_FALSE(core::Perms::get_canSave());
}

// Hosted by a page, the level comes from the web API; the callback waits for it. A failed request leaves
// every right unset, and start-up still goes on.
TEST_F(PermsTest, HostedByAPageTheLevelIsAskedOfTheWebApi) {
  struct Case {
    int status;
    const char* body;
    bool edit, save;
  };
  for (const Case& c : {Case{200, "{\"perms\":3}", true, true}, Case{200, "{\"perms\":1}", false, false},
                        Case{500, "oops", false, false}}) {
    SCOPED_TRACE(c.body);
    // Clears the level of the pass before, which could otherwise answer for a request that failed.
    core::Perms::reset();
    pagetest::TestPageBridge::install();
    nettest::TestServer server;
    server.route("/api/game/perms/5318807",
                 [&](const nettest::Request&) { return nettest::Response{c.status, c.body, {}, false}; });
    Package pkg;
    // Points the game's API address at the local server; the config has to be loaded before init()
    // builds its request.
    pkg.addConfig(server.url("/api"));
    pkg.use();
    util::Config config;
    config.load();

    int& calls = countCalls();
    TraceCapture cap;
    core::Perms::init(5318807);
    // Nothing has pumped the reply yet, so the controller must not have been told.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(cap.contains("No need to check perms on mobile"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(server.count("/api/game/perms/5318807"), 1);
    EXPECT_EQ(server.requests().at(0).target, "/api/game/perms/5318807?auth_token=null");
    EXPECT_EQ(core::Perms::get_canEdit(), c.edit);
    EXPECT_EQ(core::Perms::get_canSave(), c.save);
    // Compares two truths: the failure is traced for status 500 and must not be traced for the two
    // 200 replies.
    EXPECT_EQ(cap.contains("the permission request failed"), c.status != 200);
    util::Config::reset();
  }
}

TEST_F(PermsTest, ReplyLevelsGrantRights) {
  struct Case {
    std::int32_t level;
    bool play, edit, save;
  };
  // Level 2 allows editing but not saving; saving needs 3.
  for (const Case& c : {Case{0, false, false, false}, Case{2, true, true, false}, Case{3, true, true, true}}) {
    SCOPED_TRACE(c.level);
    core::Perms::reset();
    reply(c.level);
    EXPECT_EQ(core::Perms::get_canPlay(), c.play);
    EXPECT_EQ(core::Perms::get_canEdit(), c.edit);
    EXPECT_EQ(core::Perms::get_canSave(), c.save);
  }
}

TEST_F(PermsTest, RefusedSaveInBuildModeFlashesTheBanner) {
  startApp();
  auto world = game::World::get_instance();
  reply(2);
  TraceCapture cap;
  // In play mode the refusal is silent. The same getter in build mode also traces and flashes the
  // banner, so asking for the right has a side effect there.
  Builder::mode = Builder::PLAY_MODE;
  EXPECT_FALSE(core::Perms::get_canSave());
  EXPECT_FALSE(cap.contains("Cannot save, no permission"));
  Builder::mode = Builder::BUILD_MODE;
  EXPECT_FALSE(core::Perms::get_canSave());
  EXPECT_TRUE(cap.contains("Cannot save, no permission"));
  app_->runFrames(2);
  EXPECT_TRUE(world->growl->body()->get_visible());  // flashing
  app_->runFrames(60);
  EXPECT_FALSE(world->growl->body()->get_visible());  // hidden again when the flash ends
}

}  // namespace
