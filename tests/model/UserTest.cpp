/*
 * Exercises the mostly static state of model::User: the stored skin, asset paths, settings,
 * authorship and the list of teams. Because that state outlives a single User object, the tests
 * set the statics they depend on and, for the skin, imitate a second run by resetting the statics
 * and dropping the stores held in memory. The teams test goes through a packaged answer and a
 * controller installed in RunHooks, so it needs no server.
 */
#include <gtest/gtest.h>

#include "base/Controller.hpp"
#include "model/User.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/ServerTestSupport.hpp"

using model::User;
using platform::Dynamic;
using platform::storage::SharedObject;
using platform::system::TraceCapture;

namespace {

const std::string kBase = "http://svc.test/api";

class UserTest : public servertest::WebClientTest {};

TEST_F(UserTest, SkinIsKeptBetweenRuns) {
  {
    TraceCapture cap;
    User user;
    EXPECT_EQ(User::skin, "zembrix");
    EXPECT_EQ(cap.messages(), std::vector<std::string>{"User skin:zembrix"});
  }
  User::selectSkin("zembrix");  // the current one: nothing is stored
  // Without this the check could see a store held in memory instead of what reached the disk.
  SharedObject::forgetAll();
  EXPECT_FALSE(SharedObject::getLocal(User::SETTINGS_SO_NAME)->get_data().hasField(User::SKIN_PROP));

  User::selectSkin("dracula");
  // A new run: statics back to their start values, stores read again from disk.
  User::resetStatics();
  SharedObject::forgetAll();
  TraceCapture cap;
  User user;
  EXPECT_EQ(User::skin, "dracula");
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Saved skin found:dracula", "User skin:dracula"}));
}

TEST_F(UserTest, AssetKeysAndPaths) {
  // The key is the first two characters of the value's text, and shorter text gets a "1" in front:
  // 53211 gives "53", 7 gives "17", and empty text gives just "1". The minus sign counts as a
  // character, so -5 stays as it is.
  const std::pair<Dynamic, std::string> keys[] = {
      {7, "17"}, {53211, "53"}, {10, "10"}, {Dynamic(), "[error]"}, {"", "1"}, {-5, "-5"}};
  for (const auto& [key, expected] : keys) EXPECT_EQ(User::assetKey(key), expected) << key.toText();

  User::assetRoot = "assets";
  EXPECT_EQ(User::assetPath(4321, 77), "/assets/users/43/user_4321/game_77/");
  EXPECT_EQ(User::assetPath(7, 1), "/assets/users/17/user_7/game_1/");
  User::assetRoot = "";
  EXPECT_EQ(User::assetPath(4321, 77), "//users/43/user_4321/game_77/");
}

TEST_F(UserTest, SettingsAreNeverStoredAndValuesNeverTraced) {
  TraceCapture cap;
  EXPECT_FALSE(User::writeSetting("pass", "hunter2"));
  EXPECT_TRUE(User::readSetting("pass").isNull());
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"write setting:pass", "read setting:pass"}));
}

TEST_F(UserTest, AuthorIsTheWorldsAuthor) {
  User::id = 9;
  game::World::get_instance()->authorId = 9;
  EXPECT_TRUE(User::isAuthor());
  game::World::get_instance()->authorId = 10;
  EXPECT_FALSE(User::isAuthor());
}

TEST_F(UserTest, TeamsComeFromThePackagedAnswerAndTheControllerAlwaysHears) {
  configure(kBase);
  RunState::bundled = true;
  // The file name is made from the request's URL, so the query, with its token of null, has to
  // match what loadTeams asks for.
  const std::string file = server::RESTClient::answerFileName(kBase + "/dev_teams/mine?auth_token=null");
  struct Controller : IController {
    int calls = 0;
    void teamsLoaded() override { ++calls; }
  };
  const auto controller = std::make_shared<Controller>();
  RunHooks::install(controller);
  const int& calls = controller->calls;

  package(file, R"({"teams":[{"id":1,"name":"A"}]})");
  User::loadTeams();
  EXPECT_EQ(calls, 1);  // answered before loadTeams returned
  EXPECT_EQ(User::teams.length(), 1u);
  EXPECT_EQ(User::teams.at(0).field("name").asText(), "A");

  package(file, R"({"other":1})");
  User::loadTeams();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(User::teams.isNull());

  package(file, "{");  // a failure carries "msg", not "teams"
  // Teams are null after the previous step, so a list is put in first; otherwise the null check
  // could not show that the failed load cleared it.
  User::teams = Dynamic::list();
  User::loadTeams();
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(User::teams.isNull());
}

}  // namespace
