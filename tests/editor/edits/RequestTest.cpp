// The editor's requests on a real local service: each kind's bytes on the wire, what a failure tells before its
// handler, and the views that let their request go in its reply or before it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/edits/Request.hpp"
#include "editor/edits/SplashEdits.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"

namespace edits_request_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using server::RESTClientEvent;

class EditsRequestTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    // One answer serves all paths. Status and body are read when a request arrives, so a test can
    // change them between requests.
    http.fallback([this](const nettest::Request&) { return nettest::Response{status, body, {}, false}; });
    configure(http.url("/api"));
  }

  // Every reply's kind, in order.
  edits::ReplyHandler record(const char* what) {
    // The handler ignores the reply itself and notes the name it was made with, which tells a
    // success from a failure.
    return [this, what](RESTClientEvent&) { heard.push_back(what); };
  }

  int status = 200;
  std::string body = R"({"method":"ok"})";
  std::vector<std::string> heard;
  nettest::TestServer http;
};

TEST_F(EditsRequestTest, EachKindSendsItsBytes) {
  struct Case {
    const char* kind;
    // Making and sending are separate because move, delete and paste use the same kind of request
    // and differ in the call that sends it.
    std::function<std::shared_ptr<edits::Request>()> make;
    std::function<void(edits::Request&)> send;
    std::string target;       // path and query below /api
    std::string contentType;  // empty: a GET
    std::string body;
  };
  edits::SplashSettings shown{-16777216, -16711936, true, 12.5, 40.75, false};
  edits::SplashSettings placed = shown;
  // The copies differ in this flag alone. It makes the logo position go out as whole numbers with
  // the fraction cut, not rounded: 12.5 becomes 12 and 40.75 becomes 40.
  placed.placed = true;
  const auto level = [this] { return edits::levelEditsRequest(record("ok"), record("failed")); };
  const auto splash = [this] { return edits::splashSettingsRequest(42, record("ok"), record("failed")); };
  const std::string form = "application/x-www-form-urlencoded";
  // Values in a form body are percent-encoded, so "4,15" becomes 4%2C15 and "1/2" becomes 1%2F2,
  // while the brackets in query names stay as they are. The image's expected body is given its
  // length of 5, since its last byte is a zero that would otherwise end the string early.
  const Case cases[] = {
      {"move", level, [](edits::Request& r) { edits::moveEntities(r, 7, 1, -2.5, "4,15"); },
       "/entity/move_list?auth_token=null", form, "game_id=7&delta_x=1&delta_y=-2.5&move_ids=4%2C15"},
      {"delete", level, [](edits::Request& r) { edits::deleteEntities(r, 7, {"4", "15"}); },
       "/entity/destroy_list?auth_token=null", form, "game_id=7&del_ids=4%2C15"},
      {"paste", level,
       [](edits::Request& r) {
         edits::pasteEntities(r, 7, 3, Dynamic::list({Dynamic::record({{"n", "Object 4"}, {"x", 0}, {"y", 1}, {"cid", 2}})}));
       },
       "/entity/new_list?auth_token=null", form,
       "game_id=7&level_id=3&entities=%5B%7B%22n%22%3A%22Object%204%22%2C%22x%22%3A0%2C%22y%22%3A1%2C%22cid%22%3A2%7D%5D"},
      {"clone", [this] { return edits::cloneSaveRequest(record("ok"), record("failed")); },
       [](edits::Request& r) { edits::saveClones(r, {7, 3, 2, 9, {"1/2", "3/2"}}); }, "/entity/clone?auth_token=null", form,
       "game_id=7&level_id=3&entity_class_id=2&name_count=9&positions=1%2F2%2C3%2F2"},
      {"splash shown", splash, [&](edits::Request& r) { edits::saveSplashSettings(r, shown); },
       "/game/update_splash/42?game[splash_bg]=-16777216&game[splash_bar]=-16711936&game[splash_logo]=true"
       "&game[splash_logo_x]=12.5&game[splash_logo_y]=40.75&auth_token=null",
       "", ""},
      {"splash placed", splash, [&](edits::Request& r) { edits::saveSplashSettings(r, placed); },
       "/game/update_splash/42?game[splash_bg]=-16777216&game[splash_bar]=-16711936&game[splash_logo]=true"
       "&game[splash_logo_x]=12&game[splash_logo_y]=40&auth_token=null",
       "", ""},
      {"splash reset", splash, [](edits::Request& r) { edits::resetSplashSettings(r); },
       "/game/update_splash/42?game[reset]=true&auth_token=null", "", ""},
      {"splash image", [this] { return edits::splashImageRequest(record("ok"), record("failed")); },
       [](edits::Request& r) { edits::saveSplashImage(r, 42, {0x89, 'P', 'N', 'G', 0}); },
       "/asset_image/update_splash?asset_image[game_id]=42&auth_token=null", "application/octet-stream",
       std::string("\x89PNG\0", 5)},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    heard.clear();
    const auto request = c.make();
    // The request stays held by this loop until its reply has been heard; letting it go sooner
    // would silence the handlers.
    c.send(*request);
    ASSERT_TRUE(nettest::pumpUntil([&] { return !heard.empty(); })) << c.kind;
    EXPECT_EQ(heard, std::vector<std::string>{"ok"}) << c.kind;
    const auto requests = http.requests();
    // The service's list grows across the cases, so the running count shows that each case sent
    // exactly one request.
    ASSERT_EQ(requests.size(), ++sent) << c.kind;
    const auto& got = requests.back();
    EXPECT_EQ(got.method, c.contentType.empty() ? "GET" : "POST") << c.kind;
    EXPECT_EQ(got.target, "/api" + c.target) << c.kind;
    // A GET is expected to have no content type, which the table writes as an empty string.
    EXPECT_EQ(got.header("content-type"), c.contentType) << c.kind;
    EXPECT_EQ(got.body, c.body) << c.kind;
  }
}

TEST_F(EditsRequestTest, AFailureTracesAndAlertsBeforeItsHandlerAndASuccessTellsNothing) {
  struct Case {
    const char* kind;
    std::function<std::shared_ptr<edits::Request>(edits::ReplyHandler, edits::ReplyHandler)> make;
    std::vector<std::string> told;  // on a failure, before the handler
  };
  const std::string alert = "connection alert without an overlay: ";
  const Case cases[] = {
      {"level edits", edits::levelEditsRequest, {"GRID SAVE FAIL", alert + "Network Error!"}},
      {"clones", edits::cloneSaveRequest,
       {"ERROR!! unable to save clones. Server error response.", alert + "Unable to save clones"}},
      {"splash", [](auto ok, auto failed) { return edits::splashSettingsRequest(42, ok, failed); },
       {alert + "Unable to save settings update"}},
  };
  // Sends the alerts to the trace, where their order relative to the handler can be checked.
  RunState::overlay = nullptr;
  for (const auto& c : cases) {
    // Each kind is tried with both answers, so the lines it tells are shown to belong to the
    // failure and not to sending as such.
    for (const int answer : {200, 500}) {
      status = answer;
      TraceCapture trace;
      std::vector<std::string> told;
      const auto mark = [&](const char* what) {
        // The trace is read while the handler runs, so a line written after the handler was called
        // is recorded as missing. The name is captured by value because mark's parameter is gone
        // by the time the reply comes; the other captures outlive the wait.
        return [&, what](RESTClientEvent&) {
          for (const auto& line : c.told) told.push_back(trace.contains(line) ? line : "missing: " + line);
          heard.push_back(what);
        };
      };
      heard.clear();
      const auto request = c.make(mark("ok"), mark("failed"));
      // The action's name does not matter here, since the service answers any path alike.
      request->send("act", Dynamic(), nullptr);
      ASSERT_TRUE(nettest::pumpUntil([&] { return !heard.empty(); })) << c.kind;
      EXPECT_EQ(heard, std::vector<std::string>{answer == 200 ? "ok" : "failed"}) << c.kind;
      if (answer == 200) {
        // On a success the handler has filled told with "missing:" entries, so the trace itself is
        // checked, after the reply has been handled.
        for (const auto& line : c.told) EXPECT_FALSE(trace.contains(line)) << c.kind << ": " << line;
      } else {
        EXPECT_EQ(told, c.told) << c.kind;
      }
    }
  }
}

TEST_F(EditsRequestTest, AViewMayLetItsRequestGoInTheReplyOrBeforeIt) {
  // In the reply, even one packaged and so answered inside the send: the handler runs to its end.
  RunState::bundled = true;
  package(server::RESTClient::answerFileName(http.url("/api/game/update_splash/42?game[reset]=true&auth_token=null")),
          R"({"ok":true})");
  // Declared ahead of the request because the handler refers to it and empties it from inside the
  // reply.
  std::shared_ptr<edits::Request> held;
  const std::string after = "after the view let go";
  held = edits::splashSettingsRequest(
      42,
      [&, after](RESTClientEvent& reply) {
        // Asked before the reset, while held still points to the request whose reply this is.
        EXPECT_TRUE(held->owns(reply));
        held.reset();
        heard.push_back(after);  // a capture of the handler, read once nothing holds the request but its reply
      },
      nullptr);
  // The packaged answer runs the handler inside this call, so held is emptied while the send is
  // still under way. The request has to survive until the send is done with it.
  edits::resetSplashSettings(*held);
  // Nothing was pumped, so the entry can only have come from within the send. Its text also shows
  // that the handler's own copy of the string was still intact after the reset.
  EXPECT_EQ(heard, std::vector<std::string>{after});
  EXPECT_FALSE(held);
  EXPECT_EQ(http.requests().size(), 0u);

  // Before the reply: the reply that still comes reaches nothing.
  RunState::bundled = false;
  heard.clear();
  auto early = edits::levelEditsRequest(record("ok"), record("failed"));
  edits::deleteEntities(*early, 7, {"4"});
  // Waits until the service has the request. Letting go earlier could mean that nothing was sent,
  // and then there would be no late reply to test.
  ASSERT_TRUE(http.waitForCount("/api/entity/destroy_list", 1));
  early.reset();
  // Gives the late reply time to come in, so the empty list is not just a matter of checking too
  // soon.
  ASSERT_TRUE(nettest::drain(http));
  EXPECT_TRUE(heard.empty());
}

}  // namespace edits_request_test
