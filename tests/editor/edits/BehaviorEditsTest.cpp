// The behaviour window's requests on a real local service: its save sends what the class's own save sends and
// stays listed until its reply, and the version check tells a stored version from ours, or fails aloud.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/Perms.hpp"
#include "editor/edits/BehaviorEdits.hpp"
#include "logic/support/TestBlocks.hpp"
#include "model/BehaviorComponent.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"

namespace behavior_edits_test {

using platform::system::TraceCapture;

// With no overlay set, an alert lands in the trace behind this prefix, so the tests find one by
// searching for the prefix plus its text.
const std::string kAlert = "connection alert without an overlay: ";

// Class graph records 17 (stored at `stored`) and 18 (its server down); saves answer version 5 unless `saveStatus`
// says otherwise.
class BehaviorEditsTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    // The handler reads saveStatus when a request arrives, so a test can change the status after
    // SetUp. The body carries version 5 even with a failing status.
    for (const char* path : {"/api/behavior/new", "/api/behavior/update/17"})
      http.route(path, [this](const nettest::Request&) {
        return nettest::Response{saveStatus, R"({"version":5})", {}, false};
      });
    http.route("/api/behavior/version/17", [this](const nettest::Request&) {
      return nettest::Response{200, storedBody, {}, false};
    });
    http.route("/api/behavior/version/18", [](const nettest::Request&) {
      return nettest::Response{500, "down", {}, false};
    });
    configure(http.url("/api"));
    RunState::overlay = nullptr;
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    // The graph's class keeps this component too, so both references have to go before it can
    // expire.
    component = graph.cls->behaviors();
  }

  nettest::TestServer http;
  int saveStatus = 200;
  std::string storedBody = "4";
  testblocks::Graph graph;
  std::shared_ptr<model::BehaviorComponent> component;
  edits::Unanswered pending;
};

TEST_F(BehaviorEditsTest, TheWindowsSaveSendsAndTracesWhatTheClassesOwnSaveDoes) {
  const auto a = graph.recorder();
  const auto b = graph.recorder();
  testblocks::Graph::link(a, 0, b, 1);
  // The two ids take different routes: 0 has to reach /new and 17 /update/17, since version 5
  // comes from those two alone.
  for (const std::int32_t id : {0, 17}) {
    SCOPED_TRACE(id);
    component->id = id;
    struct Sent {
      std::vector<std::string> traced;
      nettest::Request request;
    };
    const auto sent = [&](bool byTheWindow) {
      // Both runs start from version 1, so the wait for 5 below cannot be met by the reply to the
      // earlier run.
      component->version = 1;
      TraceCapture trace;
      if (byTheWindow) {
        edits::saveBehaviors(component, 44, pending);
        // Nothing has been pumped yet, so the request is still waiting for its reply and must be
        // listed.
        EXPECT_EQ(pending.size(), 1u);
      } else {
        EXPECT_EQ(component->save(44), 2);
      }
      EXPECT_TRUE(nettest::pumpUntil([&] { return component->version == 5; }));
      EXPECT_TRUE(pending.empty());
      return Sent{trace.messages(), http.requests().back()};
    };
    const Sent own = sent(false);
    const Sent window = sent(true);
    EXPECT_EQ(window.traced, own.traced);
    EXPECT_EQ(window.request.method, "POST");
    EXPECT_EQ(window.request.target, own.request.target);
    EXPECT_EQ(window.request.header("content-type"), own.request.header("content-type"));
    EXPECT_EQ(window.request.body, own.request.body);
  }
}

TEST_F(BehaviorEditsTest, ASaveLeavesTheListWithItsReplyEvenOneAnsweredInsideTheSend) {
  // Failed: the user is told, the version stays.
  component->id = 17;
  component->version = 1;
  // The 500 still carries {"version":5}, so the version staying at 1 shows that the body of a
  // failed reply is not applied.
  saveStatus = 500;
  {
    TraceCapture trace;
    edits::saveBehaviors(component, 44, pending);
    ASSERT_TRUE(nettest::pumpUntil([&] { return pending.empty(); }));
    EXPECT_TRUE(trace.contains(kAlert + "Unable to save behaviors!"));
    EXPECT_EQ(component->version, 1);
  }

  // Packaged: the answer comes before the send returns.
  RunState::bundled = true;
  package(server::RESTClient::answerFileName(http.url("/api/behavior/update/17?auth_token=null")), R"({"version":9})");
  // Nothing is pumped between this call and the checks. A request put on the list only after its
  // send returned would stay there, its answer having already come.
  edits::saveBehaviors(component, 44, pending);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(component->version, 9);
  // Put back before the refused save: a packaged answer bypasses the service, so the count at the
  // end would prove nothing about that save.
  RunState::bundled = false;

  // Without the right to save nothing goes out.
  core::Perms::perms = core::Perms::PERM_EDIT;
  TraceCapture trace;
  edits::saveBehaviors(component, 44, pending);
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(trace.contains("no permission to update class, skipping..."));
  ASSERT_TRUE(nettest::drain(http));
  // The one request is the failed save at the top; neither the packaged nor the refused save
  // reached the service.
  EXPECT_EQ(http.count("/api/behavior/update/17"), 1);
}

TEST_F(BehaviorEditsTest, TheVersionCheckTellsAStoredVersionFromOursOrFailsAloud) {
  struct Case {
    const char* what;
    std::int32_t id;
    std::string stored;
    std::optional<bool> needsUpdate;  // none: the check failed
    const char* traced;
  };
  // Any difference calls for an update, not just a higher stored version: against our 4, both 6
  // and 2 give true. The quoted "four" arrives with status 200 and still counts as a failure.
  const Case cases[] = {
      {"same", 17, "4", false, "Behavior version check complete. old: 4 new:4"},
      {"higher", 17, "6", true, "Behavior version check complete. old: 4 new:6"},
      {"lower", 17, "2", true, "Behavior version check complete. old: 4 new:2"},
      {"no number", 17, R"("four")", std::nullopt, R"(ERROR: behavior version reply is no number: "four")"},
      {"server down", 18, "", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    component->id = c.id;
    component->version = 4;
    storedBody = c.stored;
    TraceCapture trace;
    std::vector<std::optional<bool>> heard;
    // Both callbacks write to one list, a failure as an empty optional, so the comparison below
    // also catches a second call or one of the wrong kind.
    auto request = edits::checkBehaviorVersion(
        component, [&](bool needsUpdate) { heard.emplace_back(needsUpdate); }, [&] { heard.emplace_back(); });
    EXPECT_TRUE(trace.contains("Checking behavior " + std::to_string(c.id) + " to see if version is stale:4"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::optional<bool>>{c.needsUpdate});
    // The alert must appear exactly when the check failed, whether through an unreadable reply or
    // a 500.
    EXPECT_EQ(trace.contains(kAlert + "Unable to verify behavior version!"), !c.needsUpdate.has_value());
    if (c.traced) {
      EXPECT_TRUE(trace.contains(c.traced));
    }
    // The check compares and reports; it does not take over the stored version.
    EXPECT_EQ(component->version, 4);
  }

  // Once the component is gone, its answer reaches nobody.
  component->id = 17;
  storedBody = "6";
  std::vector<bool> heard;
  // Here the failure handler pushes as well, so an empty list means that neither handler ran.
  auto request = edits::checkBehaviorVersion(
      component, [&](bool needsUpdate) { heard.push_back(needsUpdate); }, [&] { heard.push_back(false); });
  ASSERT_TRUE(http.waitForCount("/api/behavior/version/17", 4));
  const std::weak_ptr<model::BehaviorComponent> gone = component;
  graph.cls->behaviorComponent = nullptr;
  component = nullptr;
  // Expiry proves that the open request does not keep the component alive.
  ASSERT_TRUE(gone.expired());
  // The request is still held while its reply comes in, so the silence is due to the missing
  // component and not to a dropped request.
  ASSERT_TRUE(nettest::drain(http));
  EXPECT_TRUE(heard.empty());
}

}  // namespace behavior_edits_test
