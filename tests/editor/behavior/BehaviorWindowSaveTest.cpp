// The behaviour window's save on closing and the version checks of team games, against a local server that
// records what the window sends.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/Workbench.hpp"
#include "game/World.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/net/Network.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Trace.hpp"
#include "server/ServerTestSupport.hpp"
#include "support/TestServer.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/components/Label.hpp"

namespace behavior_window_save_test {

using platform::Dynamic;
using platform::system::TraceCapture;
using ui::BehaviorWindow;

// The numbers in these paths tie the routes to the fixture: 17 is the id given to the component in
// SetUp and 44 the id of the entity class. Change one side alone and the requests miss their
// routes, while the checks that expect a count of 0 would still pass.
constexpr const char* kVersionPath = "/api/behavior/version/17";
constexpr const char* kUpdatePath = "/api/behavior/update/17";
constexpr const char* kReloadPath = "/api/behavior/for_entity_class/44";

// A minimal node with one input and one output. The tests follow it by its id, to see whether a
// save carried it, and by its cleaned flag, to see whether a reload threw it away.
struct Block : logic::Node {
  Block(const logic::EntityClassPtr& cls, const std::string& name)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = name, .inputCount = 1, .outputCount = 1}) {}
};

// Class 44 with a stored graph (record 17, version 4) of one block; the server stores `stored`, or answers
// the version request with `versionBody` / `versionStatus` when those are set.
class BehaviorWindowSaveTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    // Every save is answered with version 5 whatever was posted, and `stored` does not move with
    // it. A test that saves and then opens another window has to set the component's version back
    // to 4 to match the server again.
    server.route(kUpdatePath, [](const nettest::Request&) { return nettest::Response{200, R"({"version":5})", {}, false}; });
    // The settings are read when a request arrives, so a test can change the answer between two
    // checks of the same window. The status goes first: with 500 the body is "down" and
    // `textVersion` has no effect. Otherwise the body is a bare number such as 4, or the quoted
    // JSON string "four".
    server.route(kVersionPath, [this](const nettest::Request&) {
      if (versionStatus != 200) return nettest::Response{versionStatus.load(), "down", {}, false};
      return nettest::Response{200, textVersion ? R"("four")" : std::to_string(stored.load()), {}, false};
    });
    server.route(kReloadPath, [](const nettest::Request&) {
      // The reloaded graph holds one node whose fixed id differs from the local block's, which is
      // how the tests tell the server's graph from the local one. Its version is 7 whatever
      // `stored` says.
      const std::string node = R"({"inputCount":0,"outputCount":1,"name":"Once","behaviorType":"logic.triggers.Once",)"
                               R"("x":0,"y":0,"group":"","id":"5e55c0de00f1e901","notes":null,"n_o":0})";
      return nettest::Response{
          200, R"({"id":17,"version":7,"data":{"behavior":{"v":"2","nodes":[)" + node + R"(],"links":[]}}})", {}, false};
    });
    configure(server.url("/api"));
    core::Perms::initialized = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    cls->set_name("Player");
    cls->loadInfo.assets = true;
    component = cls->behaviors();
    component->id = 17;
    component->version = 4;
    mine = std::make_shared<Block>(cls, "Velocity");
    // The block goes into both the class's graph and the component's node set, and the conflict
    // test does the same when it puts a new block in place.
    cls->graph->addNode(mine);
    component->nodes.insert(mine);
  }

  // The world is a shared instance that outlasts a test, so each test sets the team state first
  // instead of relying on what the previous one left.
  static void team(bool on) { game::World::get_instance()->set_devTeamId(on ? 3 : 0); }

  // Delivers web replies until `done` holds, for at most about five seconds.
  static bool pumpUntil(const std::function<bool()>& done) {
    // 250 rounds of at most 20 ms give the five seconds. `done` runs up to twice a round and once
    // more at the end, so it must be a plain query without side effects.
    for (int rounds = 0; rounds < 250 && !done(); ++rounds) {
      platform::net::pump();
      if (!done()) platform::net::waitForEvents(20);
    }
    return done();
  }
  // The trace keeps its lines until it is cleared, so a line from an earlier step satisfies this
  // at once. Tests that loop over cases clear the trace before they wait for the same line again.
  bool heard(const char* line) { return pumpUntil([&] { return trace.contains(line); }); }
  // Lets every reply that is on its way arrive.
  void settle() {
    // Needed before checking that something did not happen: without it a count could be read while
    // an unwanted request or reply is still under way.
    server.waitUntilIdle();
    for (int i = 0; i < 5; ++i) {
      platform::net::pump();
      platform::net::waitForEvents(5);
    }
  }
  // The block ids of the graph in the body of the last save.
  std::vector<std::string> savedIds() const {
    std::vector<std::string> ids;
    for (const auto& r : server.requests()) {
      if (r.path != kUpdatePath) continue;
      // Each save starts the list afresh, so the last one wins. If its data cannot be parsed the
      // result is empty, not the ids of an earlier save.
      ids.clear();
      const platform::net::URLVariables form(r.body);
      const auto doc = platform::dynamic::Json::parse(form.get("data").value_or(""));
      if (!doc) continue;
      const Dynamic nodes = doc->field("behavior").field("nodes");
      for (std::size_t i = 0; i < nodes.length(); ++i) ids.push_back(nodes.at(i).field("id").asText());
    }
    return ids;
  }

  nettest::TestServer server;
  std::atomic<int> stored{4};
  std::atomic<int> versionStatus{200};
  std::atomic<bool> textVersion{false};
  logic::EntityClassPtr cls = core::EntityClass::create(44);
  std::shared_ptr<model::BehaviorComponent> component;
  std::shared_ptr<Block> mine;
  TraceCapture trace;
};

TEST_F(BehaviorWindowSaveTest, ASoloGameNeverAsksAndClosingPostsTheGraphOnce) {
  team(false);
  auto window = BehaviorWindow::open(cls);
  EXPECT_EQ(BehaviorWindow::instance(), window);  // built at once
  EXPECT_TRUE(trace.contains("No need to check behavior version - comp:"));
  window->close();
  // The second close must do nothing, which the single update request counted below confirms.
  window->close();
  EXPECT_TRUE(trace.contains("Solo game, just save"));
  ASSERT_TRUE(heard("Behavior save complete. new version:5"));
  settle();
  EXPECT_EQ(server.count(kVersionPath), 0);
  ASSERT_EQ(server.count(kUpdatePath), 1);
  nettest::Request request;
  for (const auto& r : server.requests())
    if (r.path == kUpdatePath) request = r;
  EXPECT_EQ(request.method, "POST");
  const platform::net::URLVariables form(request.body);
  EXPECT_EQ(form.get("entity_class_id"), "44");
  EXPECT_EQ(savedIds(), std::vector<std::string>{mine->get_id()});

  // A team game whose graph was never stored saves without asking either.
  team(true);
  component->id = 0;
  // With id 0 the save goes to the path for new graphs, which SetUp does not route. The reply's
  // version 1 keeps the awaited line distinct from the "new version:5" already in the trace.
  server.route("/api/behavior/new", [](const nettest::Request&) { return nettest::Response{200, R"({"version":1})", {}, false}; });
  BehaviorWindow::open(cls)->close();
  ASSERT_TRUE(heard("Behavior save complete. new version:1"));
  EXPECT_EQ(server.count(kVersionPath), 0);
}

TEST_F(BehaviorWindowSaveTest, ATeamGameChecksBeforeShowingAndBeforeSaving) {
  team(true);
  auto window = BehaviorWindow::open(cls);
  EXPECT_TRUE(trace.contains("Team game, check behavior version"));
  // Replies are delivered only while the test pumps, so this holds however quickly the server
  // answers.
  EXPECT_EQ(BehaviorWindow::instance(), nullptr);  // empty until the answer
  ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == window; }));
  EXPECT_EQ(server.count(kVersionPath), 1);

  window->close();
  EXPECT_TRUE(trace.contains("Team game, check behavior version before saving"));
  window.reset();  // the closed window lives on until the answer
  ASSERT_TRUE(heard("version is up to date, we can save safely"));
  ASSERT_TRUE(heard("Behavior save complete. new version:5"));
  // One version request came from opening and one from closing.
  EXPECT_EQ(server.count(kVersionPath), 2);
  EXPECT_EQ(server.count(kUpdatePath), 1);

  // A window opened meanwhile replaces one still waiting, which showed nothing and saves nothing.
  component->version = 4;
  auto waiting = BehaviorWindow::open(cls);
  // Nothing is pumped between the two opens, so the first window is still waiting for its answer
  // when the second takes its place.
  auto replacing = BehaviorWindow::open(cls);
  EXPECT_TRUE(waiting->closed);
  EXPECT_TRUE(trace.contains("behaviors not shown, nothing to save"));
  EXPECT_EQ(waiting->get_parent(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == replacing; }));
  // Gives a late answer meant for the replaced window the chance to arrive; it must neither show
  // that window nor save.
  settle();
  EXPECT_EQ(BehaviorWindow::instance(), replacing);
  EXPECT_EQ(server.count(kUpdatePath), 1);
}

TEST_F(BehaviorWindowSaveTest, AnOutdatedGraphIsReloadedBeforeTheWindowShowsIt) {
  team(true);
  // The component is at version 4, so 7 makes the opening check fail and a reload has to finish
  // before the window appears.
  stored = 7;
  auto window = BehaviorWindow::open(cls);
  ASSERT_TRUE(heard("ERROR: Behaviors were updated since last loaded, needs refresh!"));
  EXPECT_EQ(BehaviorWindow::instance(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == window; }));
  EXPECT_TRUE(trace.contains("fresh set of behaviors loaded, carry on..."));
  EXPECT_TRUE(mine->get_cleaned());
  ASSERT_EQ(cls->behaviorComponent->nodes.size(), 1u);
  EXPECT_EQ(cls->behaviorComponent->nodes.snapshot().front()->get_id(), "5e55c0de00f1e901");
  EXPECT_EQ(cls->behaviorComponent->version, 7);
  EXPECT_EQ(ui::Workbench::get_inFocus(), ui::Workbench::of(cls->graph));
}

TEST_F(BehaviorWindowSaveTest, AConflictOnClosingAsksWhoseChangesToKeep) {
  team(true);
  // Higher or lower, a stored version other than ours is someone else's save.
  struct Case {
    int stored;
    bool overwrite;
  };
  // Against our version 4, 9 is the higher case and 2 the lower. The pairs also split the buttons:
  // 9 overwrites, 2 reverts.
  for (const Case c : {Case{9, true}, Case{2, false}}) {
    SCOPED_TRACE(c.stored);
    // Opening must find matching versions, so that the conflict first appears at closing.
    stored = 4;
    component->version = 4;
    auto window = BehaviorWindow::open(cls);
    ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == window; }));
    stored = c.stored;
    // The server counts over both passes, so the checks compare with these starting values.
    const int updates = server.count(kUpdatePath);
    const int reloads = server.count(kReloadPath);
    trace.clear();
    window->close();
    ASSERT_TRUE(heard("ERROR: Behavior version conflict found!"));
    const auto alert = window->conflictAlert;
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->get_parent(), RunState::overlay);
    EXPECT_EQ(alert->message->get_text(), "Someone else was updating these behaviors");
    EXPECT_EQ(alert->saveButton->get_label(), "Save MY Changes");
    EXPECT_EQ(alert->cancelButton->get_label(), "Keep THEIR Changes");
    EXPECT_EQ(server.count(kUpdatePath), updates);  // nothing saved while the user decides

    if (c.overwrite) {
      alert->onSave();
      EXPECT_TRUE(trace.contains("overwriting behavior changes..."));
      ASSERT_TRUE(server.waitForCount(kUpdatePath, updates + 1));
      EXPECT_EQ(savedIds(), std::vector<std::string>{mine->get_id()});
      EXPECT_FALSE(mine->get_cleaned());
    } else {
      alert->onCancel();
      EXPECT_TRUE(trace.contains("reverting behavior changes..."));
      ASSERT_TRUE(server.waitForCount(kReloadPath, reloads + 1));
      EXPECT_TRUE(mine->get_cleaned());  // the local edits are gone
      ASSERT_TRUE(pumpUntil([&] { return cls->behaviorComponent->nodes.size() == 1; }));
      // The local graph may also have held a single block, so the size alone proves nothing; the
      // id shows that the node came from the server.
      EXPECT_EQ(cls->behaviorComponent->nodes.snapshot().front()->get_id(), "5e55c0de00f1e901");
    }
    EXPECT_EQ(alert->get_parent(), nullptr);
    // Each button removed only its own listener: the other one is still there, and quiet.
    EXPECT_TRUE(alert->hasEventListener(c.overwrite ? ui::ConflictAlert::CONFLICT_REVERT
                                                    : ui::ConflictAlert::CONFLICT_OVERWRITE));
    EXPECT_FALSE(alert->hasEventListener(c.overwrite ? ui::ConflictAlert::CONFLICT_OVERWRITE
                                                     : ui::ConflictAlert::CONFLICT_REVERT));
    settle();
    EXPECT_EQ(server.count(kUpdatePath), updates + (c.overwrite ? 1 : 0));
    EXPECT_EQ(server.count(kReloadPath), reloads + (c.overwrite ? 0 : 1));
    // A revert cleans the old block and may leave the class with another component, so the next
    // pass takes the current one and gives it a new block.
    component = cls->behaviorComponent;
    mine = std::make_shared<Block>(cls, "Velocity");
    cls->graph->addNode(mine);
    component->nodes.insert(mine);
  }
}

TEST_F(BehaviorWindowSaveTest, AnOpeningCheckWithoutAUsableAnswerClosesTheWindowUnsaved) {
  team(true);
  struct Case {
    const char* what;
    int status;
    bool text;
    const char* traced;
  };
  const Case cases[] = {
      {"server down", 500, false, nullptr},
      {"no number", 200, true, "ERROR: behavior version reply is no number: \"four\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    versionStatus = c.status;
    textVersion = c.text;
    trace.clear();
    int closes = 0;
    auto window = BehaviorWindow::open(cls);
    // Adding the listener after opening is early enough, because the failed answer cannot arrive
    // before the test pumps.
    window->addEventListener(platform::events::Event::CLOSE,
                             platform::events::Listener([&closes](platform::events::Event&) { ++closes; }));
    ASSERT_TRUE(heard("ERROR: unable to verify the behavior version, closing the behavior window without saving"));
    if (c.traced) {
      EXPECT_TRUE(trace.contains(c.traced));
    }
    // The user is told either way.
    bool alerted = false;
    for (int i = 0; i < RunState::overlay->get_numChildren(); ++i) {
      const auto alert = std::dynamic_pointer_cast<ui::ConnectionAlert>(RunState::overlay->getChildAt(i));
      if (alert && alert->message->get_text() == "Unable to verify behavior version!") alerted = true;
    }
    EXPECT_TRUE(alerted);
    // Otherwise the next case would find this alert and pass without one of its own.
    RunState::overlay->removeChildren();
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(window->get_parent(), nullptr);
    EXPECT_EQ(BehaviorWindow::instance(), nullptr);
    // Neither line of the saving path may appear: this close skips saving altogether, including
    // the check that would precede it.
    EXPECT_FALSE(trace.contains("Solo game, just save"));
    EXPECT_FALSE(trace.contains("Team game, check behavior version before saving"));
  }
  settle();
  EXPECT_EQ(server.count(kUpdatePath), 0);
  EXPECT_FALSE(mine->get_cleaned());

  // A failed check before saving saves nothing, keeps the edits, and leaves no listener to a later check.
  versionStatus = 200;
  textVersion = false;
  auto window = BehaviorWindow::open(cls);
  ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == window; }));
  // Switched only after the window is shown, so the opening check succeeds and just the one before
  // saving fails.
  versionStatus = 500;
  window->close();
  ASSERT_TRUE(heard("ERROR: unable to verify the behavior version, behaviors not saved"));
  versionStatus = 200;
  // This check gets a good answer. A listener left behind by the closed window would take it as
  // its own and save, which the update count of 0 rules out.
  auto next = BehaviorWindow::open(cls);
  ASSERT_TRUE(pumpUntil([&] { return BehaviorWindow::instance() == next; }));
  settle();
  EXPECT_EQ(server.count(kUpdatePath), 0);
  EXPECT_FALSE(mine->get_cleaned());
}

}  // namespace behavior_window_save_test
