// The Cloud block against a small cloud-variables service on the loopback: requests go out one at a time
// from the trigger, answers are finished by the trigger of the entity and block that asked, and the answer
// is converted by the block's kind.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

#include "logic/logic/CloudStorage.hpp"
#include "logic/triggers/TriggerSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "support/TestServer.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/CloudVarsClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace {

using logic::logic::CloudStorage;
using platform::Dynamic;
using platform::dynamic::Json;
using platform::system::Clock;
using platform::system::TraceCapture;

// Drives Cloud blocks frame by frame under a manual clock, with a loopback server standing as the
// service. A test signals a block through evaluate, which only queues; tick then runs the
// entities' triggers, which send the next request; answerCame pumps until the reply is marked
// complete; and a further tick finishes it and fires an output. fired reads those firings back by
// output name. The pending request and the queues are static members of CloudStorage, shared by
// all blocks and entities, so the order of entities in a tick decides who sends first.
class CloudStorageTest : public triggersupport::TriggerTest {
 protected:
  void SetUp() override {
    // With the clock set by hand, program time moves only through advance, in milliseconds, so
    // waiting for the network uses up none of the send delay or the timeout.
    Clock::setManual(true);
    Clock::advance(10000);  // well past the send delay after start
    server::CloudVarsClient::CLOUD_VARS_URL = server.url("/vars");
    // A service that keeps values by key: "set" answers the stored JSON, "get" it or null, "delete" null.
    server.route("/vars", [this](const nettest::Request& request) {
      const Dynamic body = Json::parse(request.body).value_or(Dynamic());
      const std::string key = body.field("key").asText();
      const std::string action = body.field("action").asText();
      // Held to the end of the handler, so each lookup or change of the store is one step with the
      // answer built from it.
      std::lock_guard lock(storeMutex);
      if (failing) return nettest::Response{500, "down", {}, false};
      std::string answer = "null";
      // The chained assignment saves the JSON text and answers with that same text, so a set of 5
      // replies "5", which the block later converts like any other answer.
      if (action == "set") answer = store[key] = Json::stringify(body.field("val"));
      if (action == "get" && store.count(key)) answer = store[key];
      if (action == "delete") store.erase(key);
      return nettest::Response{200, answer, {}, false};
    });
  }

  // A Cloud block of the class: its outputs "set", "get" go to one recorder, "clear", "fail" to another.
  std::shared_ptr<CloudStorage> cloud(const Dynamic& record = {}) {
    // The block must also be in the class's triggers: evaluate alone queues requests, and it is
    // the trigger run by a frame that sends and finishes them.
    auto block = graph.add<CloudStorage>("logic.logic.CloudStorage", std::nullopt, record);
    graph.cls->triggers.push_back(block);
    auto first = graph.recorder();
    auto second = graph.recorder();
    // Outputs 0 and 1 reach inputs 0 and 1 of the first recorder, outputs 2 and 3 those of the
    // second. Output 3, for example, arrives as index 1 of the second recorder, which outputsOf
    // names "fail".
    for (std::size_t out = 0; out < 4; ++out) testblocks::Graph::link(block, out, out < 2 ? first : second, out % 2);
    outputsOf[first.get()] = {"set", "get"};
    outputsOf[second.get()] = {"clear", "fail"};
    return block;
  }
  // The part a signal carries: the number, the text, or the list as JSON.
  static std::string shown(const logic::logic::CloudValue& v) {
    // The first part present wins, in the order number, text, list. An empty text gives "" and an
    // empty list "[]", so neither can be mistaken for a missing value, "none".
    return v.num ? platform::system::num::numberToString(*v.num) : v.str ? *v.str
                                                             : v.list ? Json::stringify(Dynamic(v.list))
                                                                      : "none";
  }
  // Each firing as "output:value", in order; forgotten once read.
  std::vector<std::string> fired() {
    std::vector<std::string> out;
    for (const auto& hit : testblocks::Recorder::hits())
      out.push_back(outputsOf.at(hit.node)[static_cast<std::size_t>(hit.index)] + ":" +
                    shown({hit.num, hit.str, hit.list}));
    testblocks::Recorder::hits().clear();
    return out;
  }
  // One logic frame `seconds` after the previous, on the program clock.
  void tick(const std::vector<std::shared_ptr<core::Entity>>& entities, double seconds = 0.1) {
    Clock::advance(seconds * 1000);
    frame(entities, Clock::stamp());
  }
  // Counts what the server has received, not what is queued. To prove that nothing more was sent,
  // call nettest::drain first, as a request still on its way would not be counted yet.
  std::size_t sent() {
    std::size_t n = 0;
    for (const auto& request : server.requests()) n += request.path == "/vars";
    return n;
  }
  static bool answerCame() {
    // The null check makes this wait fail, not crash, when no request is pending. Completion only
    // marks the request; its output fires in a later tick.
    return nettest::pumpUntil([] { return CloudStorage::pendingReq && CloudStorage::pendingReq->complete; });
  }
  static std::vector<std::string> queuedValues(const std::shared_ptr<core::Entity>& entity) {
    std::vector<std::string> out;
    for (const auto& request : CloudStorage::requestQueue[entity]) out.push_back(request->val.toText());
    return out;
  }

  nettest::TestServer server;
  std::mutex storeMutex;
  std::map<std::string, std::string> store;
  bool failing = false;
  std::map<const logic::Node*, std::vector<std::string>> outputsOf;
};

TEST_F(CloudStorageTest, RequestsGoOutOneAtATimeAtMostEveryThreeSecondsAndFireWithTheirAnswers) {
  auto block = cloud();
  auto a = running(1);
  // Inputs are numbered 0 name, 1 set, 2 get and 3 clear throughout these tests, so this queues
  // two sets and then a get.
  block->evaluate(a, 1, 5.0, std::nullopt, nullptr);
  block->evaluate(a, 1, 7.0, std::nullopt, nullptr);
  block->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(sent(), 0u);  // signals only queue

  tick({a});
  ASSERT_TRUE(server.waitForCount("/vars", 1));
  EXPECT_EQ(Json::parse(server.requests()[0].body)->field("key").asText(), "My Cloud Value");
  tick({a}, 1);  // no answer yet: nothing fires and nothing else goes out
  EXPECT_TRUE(fired().empty());
  ASSERT_TRUE(answerCame());
  // The clock is now 1.1 seconds past the first send. The answer is finished at once, but the
  // second set stays queued because the three seconds are not over.
  tick({a});  // finished, but the next send waits for the delay
  EXPECT_EQ(fired(), std::vector<std::string>{"set:5"});
  ASSERT_TRUE(nettest::drain(server));
  EXPECT_EQ(sent(), 1u);

  // Each round sends one queued request and finishes it: the first the set of 7, the second the
  // get, which reads back the 7 just stored. Order in the queue is therefore visible in the
  // values.
  for (int round = 0; round < 2; ++round) {
    tick({a}, 3.5);
    ASSERT_TRUE(answerCame());
    tick({a});
  }
  EXPECT_EQ(fired(), (std::vector<std::string>{"set:7", "get:7"}));
  EXPECT_EQ(sent(), 3u);
}

TEST_F(CloudStorageTest, ElevenSetsBeforeASendKeepTheLastTen) {
  auto block = cloud();
  auto a = running(1);
  TraceCapture trace;
  // No tick runs here, so nothing leaves the queue. The eleventh set exceeds the limit of ten and
  // pushes out the value 1, the oldest, rather than being refused itself.
  for (int v = 1; v <= 11; ++v) block->evaluate(a, 1, v, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("Warning: CloudMessage queue too long, discard oldest request..."));
  EXPECT_EQ(queuedValues(a), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

TEST_F(CloudStorageTest, ConvertsByKind) {
  constexpr std::int32_t TEXT = 1, NUMBER = 2, NUMBERS = 3, TEXTS = 4;
  struct Case {
    // With answer true, val is JSON text from the service and gets parsed; with false it is the
    // request's own value and is taken as it is. That is why the text "null" gives an empty text
    // in the first case and stays "null" in the second.
    std::int32_t kind;
    Dynamic val;
    bool answer;
    const char* expected;  // as shown()
    bool traced;
  };
  const Case cases[] = {
      {TEXT, "null", true, "", false},
      {NUMBER, "null", true, "0", false},
      {NUMBERS, "null", true, "[]", false},
      {TEXT, "\"hi there\"", true, "hi there", false},
      {TEXT, "12", true, "12", false},
      {NUMBER, "42.5", true, "42.5", false},
      {NUMBER, "abc", true, "NaN", false},
      {TEXTS, "[1, \"a\", true]", true, "[\"1\",\"a\",\"true\"]", false},
      {NUMBERS, "[1,2.5]", true, "[1,2.5]", false},
      // Answers a text or list kind cannot read give the kind's empty value.
      {TEXT, "", true, "", true},
      {TEXT, "hi", true, "", true},
      {TEXTS, "oops", true, "[]", true},
      {NUMBERS, "5", true, "[]", true},
      // A failed request carries its own value.
      {NUMBER, 5, false, "5", false},
      {TEXT, "hello", false, "hello", false},
      {TEXT, "null", false, "null", false},
      {TEXTS, Dynamic::list({1, "b"}), false, "[\"1\",\"b\"]", false},
      {NUMBER, Dynamic(), false, "0", false},
      {TEXT, Dynamic(), false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + Json::stringify(c.val));
    TraceCapture trace;
    EXPECT_EQ(shown(CloudStorage::convert(c.kind, c.val, c.answer)), c.expected);
    // The trace is checked in both directions. A number kind turns "abc" into NaN silently, while
    // a text kind given the bare word hi, which is not valid JSON, reports an error.
    EXPECT_EQ(trace.contains("ERROR! CloudMessage value"), c.traced);
  }
}

TEST_F(CloudStorageTest, ATextListGetFiresTheElementsAsTexts) {
  // Written straight into the store before any request is sent, as JSON text, the same form a
  // "set" would leave there.
  store["My Cloud Value"] = R"([1, "a", true])";
  auto block = cloud(Dynamic::record({{"storageKey", "My Cloud Value"}, {"dataType", 4}}));
  auto a = running(1);
  block->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);
  tick({a});
  ASSERT_TRUE(answerCame());
  tick({a});
  EXPECT_EQ(fired(), std::vector<std::string>{R"(get:["1","a","true"])"});
}

TEST_F(CloudStorageTest, OnlyTheClientThatSentTheRequestFinishesIt) {
  auto block = cloud();
  auto a = running(1);
  auto b = running(2);
  block->evaluate(a, 1, 1.0, std::nullopt, nullptr);
  block->evaluate(b, 1, 2.0, std::nullopt, nullptr);
  tick({a, b});  // a's goes out; b waits for the single pending request
  ASSERT_TRUE(server.waitForCount("/vars", 1));

  TraceCapture trace;
  // Plays a stray success into b's own client while a's request is pending. It must neither
  // complete that request nor replace its answer with 99.
  block->clients.at(b)->dispatchEvent(
      std::make_shared<server::RESTClientEvent>(server::RESTClientEvent::SUCCESS, false, false, Dynamic("99")));
  EXPECT_TRUE(trace.contains("did not send the pending request"));
  EXPECT_FALSE(CloudStorage::pendingReq->complete);

  ASSERT_TRUE(answerCame());
  // b comes first on purpose: the delay is over and the pending request is complete, yet b can
  // neither finish it nor send past it. Only when a has cleared it can b send, in the next tick.
  tick({b, a}, 3.5);  // b's trigger leaves a's answer alone; a's finishes it and sends its next (none)
  tick({a, b});
  ASSERT_TRUE(answerCame());
  tick({a, b});
  EXPECT_EQ(fired(), (std::vector<std::string>{"set:1", "set:2"}));
  ASSERT_TRUE(nettest::drain(server));
  EXPECT_EQ(sent(), 2u);
}

TEST_F(CloudStorageTest, APendingRequestWhoseEntityOrBlockIsGoneIsDroppedSoOthersGoOn) {
  struct Case {
    const char* name;
    std::function<void(std::shared_ptr<core::Entity>&, const std::shared_ptr<CloudStorage>&)> remove;
    const char* reason;
  };
  const Case cases[] = {
      {"entity released", [](auto& entity, auto&) { entity.reset(); }, "its entity is gone"},
      {"entity despawned", [](auto& entity, auto&) { entity->zombie = true; }, "its entity was despawned"},
      {"entity cleaned up", [](auto& entity, auto&) { entity->cleanup(); }, "its entity was cleaned up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pending request and the send time are static and outlive the graph, so each case clears
    // them by hand. With lastSent at 0, the first tick can send without waiting.
    graph = testblocks::Graph();
    CloudStorage::pendingReq = nullptr;
    CloudStorage::lastSent = 0;
    auto leaving = cloud();
    auto staying = cloud();
    auto a = running(1);
    auto b = running(2);
    leaving->evaluate(a, 3, std::nullopt, std::nullopt, nullptr);
    staying->evaluate(b, 3, std::nullopt, std::nullopt, nullptr);
    // Only a gets a frame, so the pending request is certain to be the one whose entity is then
    // removed.
    tick({a});
    ASSERT_TRUE(CloudStorage::pendingReq);
    c.remove(a, leaving);

    TraceCapture trace;
    // A single frame of b both drops the orphaned request and sends b's own, since 3.5 seconds
    // also satisfies the send delay. Without the drop, the one pending slot would stay taken.
    tick({b}, 3.5);
    EXPECT_TRUE(trace.contains(std::string("dropping the pending CloudMessage: ") + c.reason));
    ASSERT_TRUE(CloudStorage::pendingReq);
    EXPECT_EQ(CloudStorage::pendingReq->entity.lock(), b);
    ASSERT_TRUE(nettest::drain(server));
    fired();
  }
}

TEST_F(CloudStorageTest, AFailureFiresFailWithItsOwnValueAndALateAnswerFiresNothing) {
  auto block = cloud();
  auto a = running(1);
  failing = true;
  block->evaluate(a, 1, 5.0, std::nullopt, nullptr);
  tick({a});
  ASSERT_TRUE(answerCame());
  tick({a});
  // The service's reply "down" is ignored. The value fired is the 5 that the failed set was
  // carrying.
  EXPECT_EQ(fired(), std::vector<std::string>{"fail:5"});

  failing = false;
  block->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);
  tick({a}, 3.5);
  ASSERT_TRUE(answerCame());
  TraceCapture trace;
  // The answer is already complete, but the trigger sees it 10.5 seconds after the send. The
  // timeout takes precedence, so neither "get" nor "fail" fires and the slot is freed.
  tick({a}, 10.5);
  EXPECT_TRUE(trace.contains("ERROR! CloudMessage timeout, moving on..."));
  EXPECT_TRUE(fired().empty());
  EXPECT_FALSE(CloudStorage::pendingReq);
}

TEST_F(CloudStorageTest, NameSignalsSetTheRuntimeKeyForLaterRequestsUntilReset) {
  auto block = cloud(Dynamic::record({{"storageKey", "hi"}}));
  auto a = running(1);
  block->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);  // queued under the old key
  // A text wins over a number, as 1.0 with "lives" shows. An empty text becomes "<null>", and a
  // signal with neither part becomes "null", so the key is never empty here.
  const struct {
    logic::SignalNum num;
    logic::SignalStr str;
    const char* key;
  } names[] = {{std::nullopt, "", "<null>"}, {2.5, std::nullopt, "2.5"}, {std::nullopt, std::nullopt, "null"},
               {1.0, "lives", "lives"}};
  for (const auto& n : names) {
    block->evaluate(a, 0, n.num, n.str, nullptr);
    EXPECT_EQ(block->runtimeKey, n.key);
  }
  block->evaluate(a, 3, std::nullopt, std::nullopt, nullptr);
  std::vector<std::string> keys;
  for (const auto& request : CloudStorage::requestQueue[a]) keys.push_back(request->key);
  // Each request keeps the key it was queued with, so renaming does not redirect the earlier get.
  EXPECT_EQ(keys, (std::vector<std::string>{"hi", "lives"}));

  // Puts a queued request in the pending slot without using the network, so one reset can be seen
  // to clear the slot, drop the entity's queue and restore the saved key.
  CloudStorage::pendingReq = CloudStorage::requestQueue[a].front();
  block->reset(false);
  EXPECT_EQ(block->runtimeKey, "hi");
  EXPECT_FALSE(CloudStorage::pendingReq);
  EXPECT_FALSE(CloudStorage::requestQueue.count(a));
}

TEST_F(CloudStorageTest, DisconnectedRefusesChangesButStillServesGets) {
  auto block = cloud();
  auto a = running(1);
  CloudStorage::disconnect();
  TraceCapture trace;
  // Each signal carries both a number and a text, so a name signal that got through would change
  // the key to "x" and a set would have a value to queue.
  for (std::int32_t index : {0, 1, 3}) block->evaluate(a, index, 1.0, "x", nullptr);
  EXPECT_TRUE(trace.contains("Warning! Cloud updates are disconnected."));
  EXPECT_EQ(block->runtimeKey, "My Cloud Value");
  EXPECT_EQ(CloudStorage::requestQueue[a].size(), 0u);
  block->validate();
  EXPECT_EQ(block->errorMessage, "Cloud updates were disabled by opening the editor.");

  block->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);
  tick({a});
  ASSERT_TRUE(answerCame());
  tick({a});
  // The refused set never reached the service, so the get is answered null, which the number kind
  // turns into 0.
  EXPECT_EQ(fired(), std::vector<std::string>{"get:0"});
}

TEST_F(CloudStorageTest, ASetWithoutAValueOfTheKindMakesNoRequest) {
  auto block = cloud(Dynamic::record({{"storageKey", "lives"}, {"dataType", 1}}));
  auto a = running(1);
  TraceCapture trace;
  // Kind 1 is text and the signal brings only a number. The number is not converted to "5"; the
  // set is refused before it reaches the queue.
  block->evaluate(a, 1, 5.0, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("ERROR! refusing to save missing value for lives"));
  EXPECT_EQ(CloudStorage::requestQueue[a].size(), 0u);
}

TEST_F(CloudStorageTest, TheKindTypesAndUnlinksOnlyTheValuePorts) {
  // Kind 5 is outside the known 1 to 4, and the block falls back to 2, the number kind.
  auto restored = cloud(Dynamic::record({{"dataType", 5}}));
  EXPECT_EQ(restored->get_dataType(), 2);

  auto block = cloud();
  auto feeder = graph.recorder();
  // Every input gets one link, and cloud() has already linked every output once, so a count of 0
  // below means that a link was removed.
  for (std::size_t in = 0; in < 4; ++in) testblocks::Graph::link(feeder, 0, block, in);
  block->invalidateLinks(1);
  block->set_dataType(1);
  std::vector<std::size_t> inLinks, outLinks;
  std::vector<std::int32_t> inTypes, outTypes;
  for (const auto& port : block->inputs) inLinks.push_back(port->links.size()), inTypes.push_back(port->dataType);
  for (const auto& port : block->outputs) outLinks.push_back(port->links.size()), outTypes.push_back(port->dataType);
  // Only the "set" input and the "set" and "get" outputs carry a value of the block's kind, so
  // only they lose their links. The name input and the "clear" and "fail" ports keep theirs.
  EXPECT_EQ(inLinks, (std::vector<std::size_t>{1, 0, 1, 1}));
  EXPECT_EQ(outLinks, (std::vector<std::size_t>{0, 0, 1, 1}));
  EXPECT_EQ(inTypes, (std::vector<std::int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(outTypes, (std::vector<std::int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(block->data().field("dataType").toInt(), 1);
}

}  // namespace
