/*
 * Checks how RESTClient builds a URL, finds its answer in a packaged file or over the network, and
 * reports it as a success or failure event. The first fixture needs no server: it compares URLs
 * and plants answer files under names derived from them. The network fixture adds a local test
 * server and a run() helper that invokes a client and pumps the main loop until the result
 * arrives. Listeners must be attached before invoke, because a packaged answer is dispatched
 * inside that call.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "support/TestServer.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"

using platform::Dynamic;
using platform::dynamic::Json;
using platform::system::TraceCapture;
using server::PostData;
using server::RESTClient;
using servertest::Results;

namespace rest_client_test {

const std::string kBase = "http://svc.test/api";

// The final false marks an ordinary reply; the hang route passes true there to get a transfer that
// stalls.
nettest::Response reply(int status, std::string body) { return nettest::Response{status, std::move(body), {}, false}; }

class RESTClientTest : public servertest::WebClientTest {
 protected:
  // Sets params directly and asks for the URL without invoking, so no request is made.
  std::string url(const std::string& controller, std::int32_t id, const std::string& action, const Dynamic& params) {
    auto client = std::make_shared<RESTClient>(controller, id);
    client->params = params;
    return client->URL(action);
  }
};

TEST_F(RESTClientTest, BuildsUrlsByteForByte) {
  configure(kBase);
  Dynamic later = Dynamic::record({{"b", 1}});
  later.setField("a", 2);  // added after construction: follows the built fields
  struct Case {
    const char* controller;
    std::int32_t id;
    const char* action;
    Dynamic params;
    std::string expected;
  };
  // An id enters the path only when positive: 12 gives /12, while 0 and -4 add nothing. Object
  // params become controller[key]=value pairs with the value encoded, followed by the token. A
  // plain value such as 55 is instead encoded onto the end of the path, and then no token is
  // written.
  const Case cases[] = {
      {"game", 12, "fetch", Dynamic(), kBase + "/game/fetch/12?auth_token=null"},
      {"game", 0, "", Dynamic(), kBase + "/game?auth_token=null"},
      {"game", -4, "", Dynamic::object(), kBase + "/game?auth_token=null"},
      {"users.json", 0, "", Dynamic(), kBase + "/users.json?auth_token=null"},
      {"level", 0, "new", Dynamic::record({{"ordinal", 1}, {"name", "a"}, {"bg_color", 255}, {"game_id", 3}}),
       kBase + "/level/new?level[game_id]=3&level[bg_color]=255&level[name]=a&level[ordinal]=1&auth_token=null"},
      {"level", 7, "update", Dynamic::record({{"name", "Cave Two & more"}}),
       kBase + "/level/update/7?level[name]=Cave%20Two%20%26%20more&auth_token=null"},
      {"x", 0, "a", later, kBase + "/x/a?x[b]=1&x[a]=2&auth_token=null"},
      {"x", 0, "a", Dynamic::record({{"t", true}, {"n", Dynamic()}, {"f", 1.5}, {"l", Dynamic::list({1, "a"})}}),
       ""},  // filled in below: order is by hash, values by text form
      {"behavior_library", 0, "delete/", 55, kBase + "/behavior_library/delete/55"},
      {"asset_image", 0, "sprites_for_game/", 2.5, kBase + "/asset_image/sprites_for_game/2.5"},
      {"behavior_library", 0, "delete/", "ab12 /?&", kBase + "/behavior_library/delete/ab12%20%2F%3F%26"},
      {"behavior_library", 0, "delete/", "..", kBase + "/behavior_library/delete/%2E%2E"},
  };
  for (const auto& c : cases) {
    // An empty expectation marks the case whose field order is not pinned, so its pairs are looked
    // for one by one. The list is written as [1,a] and then encoded, which gives %5B1%2Ca%5D.
    if (c.expected.empty()) {
      const std::string built = url(c.controller, c.id, c.action, c.params);
      for (const char* piece : {"x[t]=true", "x[n]=null", "x[f]=1.5", "x[l]=%5B1%2Ca%5D"})
        EXPECT_NE(built.find(piece), std::string::npos) << built;
      continue;
    }
    EXPECT_EQ(url(c.controller, c.id, c.action, c.params), c.expected) << c.controller << "/" << c.action;
  }
}

TEST_F(RESTClientTest, TheTokenEndsTheQuery) {
  configure(kBase);
  signIn("tok123");
  EXPECT_EQ(url("game", 0, "delete", Dynamic::record({{"id", 42}})),
            kBase + "/game/delete?game[id]=42&auth_token=tok123");
  // Being signed in changes nothing for a plain value.
  EXPECT_EQ(url("behavior_library", 0, "delete/", 55), kBase + "/behavior_library/delete/55");  // no token here
}

TEST_F(RESTClientTest, EncodesEveryReservedAndNonPrintableByte) {
  // The explicit length 3 keeps the zero byte in the string, which a plain literal would end at.
  // The last case shows that a two-byte UTF-8 character is encoded byte by byte. The dot stays as
  // it is here, although a path value of just two dots comes out as %2E%2E above.
  const std::pair<std::string, std::string> cases[] = {
      {"\"#$%&+,/:;<=>?@[\\]^`{|}~", "%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E"},
      {"az AZ09!'()*-._", "az%20AZ09!'()*-._"},
      {std::string("\t\x7F\0", 3), "%09%7F%00"},
      {"\xC3\xA9", "%C3%A9"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RESTClient::urlEncode(text), expected) << text;
}

TEST_F(RESTClientTest, MissingServicesUrlIsReportedAndWrittenAsNull) {
  configure(std::nullopt);
  TraceCapture cap;
  // The URL is still built: the missing base becomes the text null and the rest keeps its usual
  // form.
  EXPECT_EQ(url("game", 12, "fetch", Dynamic()), "null/game/fetch/12?auth_token=null");
  EXPECT_TRUE(cap.contains("no servicesURL"));
}

TEST_F(RESTClientTest, PackagedAnswerArrivesBeforeInvokeReturns) {
  configure(kBase);
  RunState::bundled = true;
  // The file name is the MD5 of the whole URL, token query included, so this text must match the
  // client's URL byte for byte or the look-up misses.
  const std::string expectedUrl = kBase + "/game/fetch/12?auth_token=null";
  package("assets/" + platform::system::md5Hex(expectedUrl) + ".json", R"({"name":"Demo","levels":[1,2]})");

  auto client = std::make_shared<RESTClient>("game", 12);
  Results results;
  // Attached before invoke, as the event is over by the time that call returns.
  results.attach(*client);
  TraceCapture cap;
  EXPECT_TRUE(client->invoke("fetch"));
  ASSERT_EQ(results.types, std::vector<std::string>{"RESTClientSuccess"});
  EXPECT_EQ(results.last().field("name").asText(), "Demo");
  EXPECT_EQ(results.last().field("levels").length(), 2u);
  EXPECT_TRUE(cap.contains("REST CACHE HIT:" + platform::system::md5Hex(expectedUrl)));
  EXPECT_EQ(client->lastInvokedURL, std::nullopt);  // nothing went to the network

  Results late;
  auto other = std::make_shared<RESTClient>("game", 12);
  other->invoke("fetch");
  late.attach(*other);  // too late: the answer has gone
  // Gives an answer put off to the main loop its chance to arrive, so the zero below means it was
  // really dispatched earlier.
  platform::net::pump();
  EXPECT_EQ(late.size(), 0u);
}

// An empty packaged file is a failure, whereas an empty network reply with status 200 counts as a
// success further down.
TEST_F(RESTClientTest, BrokenPackagedAnswersFail) {
  configure(kBase);
  RunState::bundled = true;
  // Different ids give different URLs, and so a separate answer file for each content.
  const std::pair<std::int32_t, std::string> files[] = {{1, "{"}, {2, ""}};
  for (const auto& [id, content] : files) {
    package(RESTClient::answerFileName(kBase + "/game/fetch/" + std::to_string(id) + "?auth_token=null"), content);
    auto client = std::make_shared<RESTClient>("game", id);
    Results results;
    results.attach(*client);
    client->invoke("fetch");
    ASSERT_EQ(results.types, std::vector<std::string>{"RESTClientFailure"}) << content;
    EXPECT_EQ(results.last().field("msg").asText(), "Bad JSON from REST service");
  }
}

class RESTClientNetworkTest : public RESTClientTest {
 protected:
  void SetUp() override {
    RESTClientTest::SetUp();
    // Routes name the path alone: a request for /api/game/echo?auth_token=null is still answered
    // by the echo route.
    server.route("/api/game/fetch/3", [](const nettest::Request&) { return reply(200, R"({"id":3})"); });
    server.route("/api/game/empty", [](const nettest::Request&) { return reply(200, ""); });
    server.route("/api/game/broken", [](const nettest::Request&) { return reply(200, "{"); });
    server.route("/api/game/oops", [](const nettest::Request&) { return reply(500, R"({"error":"boom"})"); });
    server.route("/api/game/gone", [](const nettest::Request&) { return reply(404, "<html>"); });
    server.route("/api/game/hang", [](const nettest::Request&) { return nettest::Response{200, "", {}, true}; });
    server.route("/api/game/echo", [](const nettest::Request&) { return reply(200, R"({"ok":1})"); });
    // The base ends in /api, which is why the routes above start with it.
    configure(server.url("/api"));
  }

  // Invokes and pumps until the one result event is in.
  Results run(const std::shared_ptr<RESTClient>& client, const std::string& action,
              const std::shared_ptr<PostData>& post = nullptr) {
    // A new collector for each run, so the size checks below count this request's events alone.
    Results results;
    results.attach(*client);
    client->invoke(action, Dynamic(), post);
    EXPECT_EQ(results.size(), 0u);  // network answers come later, from the main loop
    EXPECT_TRUE(nettest::pumpUntil([&] { return results.size() > 0; })) << action;
    return results;
  }

  nettest::TestServer server;
  nettest::SettingsGuard settings;
};

TEST_F(RESTClientNetworkTest, RepliesBecomeSuccessOrFailure) {
  struct Case {
    const char* action;
    const char* type;
    const char* msg;  // failure message, or none
  };
  // The message tells two kinds of failure apart: a 200 reply whose body does not parse is bad
  // JSON, while the 500 and 404 replies are IO errors whatever their body holds.
  const Case cases[] = {
      {"empty", "RESTClientSuccess", nullptr},
      {"broken", "RESTClientFailure", "Bad JSON from REST service"},
      {"oops", "RESTClientFailure", "IO Error"},
      {"gone", "RESTClientFailure", "IO Error"},
  };
  for (const auto& c : cases) {
    const Results results = run(std::make_shared<RESTClient>("game"), c.action);
    // Comparing the whole list also rules out a second event for the same request.
    ASSERT_EQ(results.types, std::vector<std::string>{c.type}) << c.action;
    if (c.msg) {
      EXPECT_EQ(results.last().field("msg").asText(), c.msg) << c.action;
    }
  }
  const Results ok = run(std::make_shared<RESTClient>("game", 3), "fetch");
  EXPECT_EQ(ok.last().field("id").asInt(), 3);
  // An empty body reaches the listener as an object, not as null.
  EXPECT_TRUE(run(std::make_shared<RESTClient>("game"), "empty").last().isObject());

  // An error status carries its parsed body; a body that is no JSON gives none.
  const Results oops = run(std::make_shared<RESTClient>("game"), "oops");
  EXPECT_EQ(oops.last().field("json").field("error").asText(), "boom");
  const Results gone = run(std::make_shared<RESTClient>("game"), "gone");
  // Checked before the null test so that a field present with a null value is told apart from a
  // missing one.
  EXPECT_TRUE(gone.last().hasField("json"));
  EXPECT_TRUE(gone.last().field("json").isNull());
}

TEST_F(RESTClientNetworkTest, AStalledTransferTimesOutAsAFailure) {
  // Starts from the current settings and changes just the total time limit, and must be in force
  // before the request starts. At 300 ms the stalled route fails quickly.
  platform::net::TransferSettings quick = platform::net::transferSettings();
  quick.totalTimeoutMs = 300;
  platform::net::setTransferSettings(quick);
  const Results results = run(std::make_shared<RESTClient>("game"), "hang");
  ASSERT_EQ(results.types, std::vector<std::string>{"RESTClientFailure"});
  EXPECT_EQ(results.last().field("msg").asText(), "IO Error");
}

TEST_F(RESTClientNetworkTest, AlwaysOnlineAndMissingAnswersGoToTheNetwork) {
  RunState::bundled = true;
  package(RESTClient::answerFileName(server.url("/api/game/fetch/3?auth_token=null")), R"({"id":"packaged"})");
  auto online = std::make_shared<RESTClient>("game", 3);
  // A packaged answer exists for this URL but holds the text "packaged" as its id, so reading 3
  // proves that the reply came from the server.
  online->alwaysOnline = true;
  EXPECT_EQ(run(online, "fetch").last().field("id").asInt(), 3);

  // Opened after the first run, so the miss traced below belongs to the second client, which has
  // no packaged file and falls back to the network.
  TraceCapture cap;
  EXPECT_TRUE(run(std::make_shared<RESTClient>("game"), "empty").last().isObject());
  EXPECT_TRUE(cap.contains("REST CACHE MISS:"));
  EXPECT_EQ(server.count("/api/game/fetch/3"), 1);
}

TEST_F(RESTClientNetworkTest, PostsFormsAndBytes) {
  platform::net::URLVariables form;
  // Brackets in a form key are encoded, giving user%5Bemail%5D, unlike those in a URL query, which
  // stay plain.
  form.set("user[email]", "a@b");
  run(std::make_shared<RESTClient>("game"), "echo", PostData::fromUrlVars(form));
  run(std::make_shared<RESTClient>("game"), "echo", PostData::fromBytes({0x89, 'P', 'N', 'G'}));
  // Without post data the same call becomes a GET.
  run(std::make_shared<RESTClient>("game"), "echo");
  // In the order of the calls above, because run() waits for each result before the next request
  // starts.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].body, "user%5Bemail%5D=a%40b");
  EXPECT_EQ(requests[0].target, "/api/game/echo?auth_token=null");  // the token query stays on a POST
  EXPECT_EQ(requests[1].header("content-type"), "application/octet-stream");
  EXPECT_EQ(requests[1].body, std::string("\x89PNG"));
  EXPECT_EQ(requests[2].method, "GET");
}

TEST_F(RESTClientNetworkTest, ACleanedClientHearsNothingMore) {
  auto client = std::make_shared<RESTClient>("game", 3);
  Results results;
  results.attach(*client);
  client->invoke("fetch");
  // On the wire, so its answer may be waiting for the main loop already.
  ASSERT_TRUE(server.waitForCount("/api/game/fetch/3", 1));
  // Called while the request is under way: an answer already received must still not reach the
  // listener.
  client->cleanup();
  // Lets outstanding work finish first; without it the zero below could merely mean that the
  // answer had not come yet.
  ASSERT_TRUE(nettest::drain(server));
  EXPECT_EQ(results.size(), 0u);
  // A cleaned client refuses further work, and its params are back to null.
  EXPECT_FALSE(client->invoke("fetch"));
  EXPECT_TRUE(client->params.isNull());
}

TEST_F(RESTClientNetworkTest, ACallerMayDropTheClientInItsListener) {
  RunState::bundled = true;
  package(RESTClient::answerFileName(server.url("/api/game/fetch/1?auth_token=null")), "{}");
  // Id 1 has a packaged file and is answered inside invoke; id 3 has none, so its event comes from
  // the pump. The client must survive losing its last reference on both paths.
  for (const std::int32_t id : {1, 3}) {  // a packaged answer, then one from the network
    auto client = std::make_shared<RESTClient>("game", id);
    int heard = 0;
    client->addEventListener(server::RESTClientEvent::SUCCESS,
                             platform::events::Listener([&](platform::events::Event&) {
                               ++heard;
                               client->cleanup();
                               client.reset();  // the last reference goes while the client dispatches
                             }));
    // For the packaged answer client is already null when this returns, so nothing below may use
    // it.
    client->invoke("fetch");
    EXPECT_TRUE(nettest::pumpUntil([&] { return heard > 0; })) << id;
    EXPECT_EQ(heard, 1);
  }
}

TEST_F(RESTClientNetworkTest, NoTraceShowsTheTokenOrAPassword) {
  const std::string token = "TOKEN-s3cr3t-77";
  const std::string password = "hunter2-PW";
  // From here on the token is part of the query of the URLs requested below.
  signIn(token);
  server.route("/api/users/sign_in.json", [&](const nettest::Request&) {
    return reply(200, R"({"user":{"id":5,"authentication_token":")" + token + R"("}})");
  });
  // Sends the request target, token included, and the password back in an error body, so a trace
  // of a failed reply would have to mask both.
  server.route("/api/users/bad", [&](const nettest::Request& r) {
    return reply(422, R"({"echo":")" + r.target + R"(","password":")" + password + R"("})");
  });
  // A 200 reply that is no JSON, which covers the trace of a body that fails to parse.
  server.route("/api/users/junk", [&](const nettest::Request&) { return reply(200, "auth_token=" + token + " {"); });
  TraceCapture cap;
  RunState::bundled = true;  // the answer-file look-up traces the URL too
  platform::net::URLVariables form;
  form.set("user[email]", "a@b");
  form.set("user[password]", password);
  const Results signIn = run(std::make_shared<RESTClient>("users"), "sign_in.json", PostData::fromUrlVars(form));
  // Masking concerns traces alone: the listener still receives the real token.
  EXPECT_EQ(signIn.last().field("user").field("authentication_token").asText(), token);
  run(std::make_shared<RESTClient>("users"), "bad", PostData::fromUrlVars(form));
  run(std::make_shared<RESTClient>("users"), "junk");
  // Proves that a URL was traced in masked form; otherwise the loop below could pass simply
  // because no URL was written.
  ASSERT_TRUE(cap.contains("auth_token=***"));
  for (const auto& line : cap.messages()) {
    // Searching for a distinctive part of each value also catches a trace that shows it cut short
    // or partly masked.
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
}

}  // namespace rest_client_test
