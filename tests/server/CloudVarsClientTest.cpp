/*
 * Drives the cloud variable client against a local HTTP server and checks the JSON it posts, the
 * events it raises and its silence after cleanup. The fixture points the client's shared URL at
 * the /vars route, which answers with the current status and body. The first two tests go through
 * run, which attaches a collector before sending and pumps until an event arrives. The last one
 * drives the client itself, because it expects no event at all.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "support/TestServer.hpp"
#include "platform/system/Trace.hpp"
#include "server/CloudVarsClient.hpp"

using platform::Dynamic;
using server::CloudVarsClient;
using servertest::Results;

namespace {

nettest::Response reply(int status, std::string body) {
  return nettest::Response{status, std::move(body), {}, false};
}

class CloudVarsClientTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    CloudVarsClient::CLOUD_VARS_URL = server.url("/vars");
    // The handler reads both fields when a request arrives, so a test changes the next reply by
    // assigning them before it calls run.
    server.route("/vars", [this](const nettest::Request&) { return reply(status, body); });
    RunState::gameId = 3;
    game::World::get_instance()->authorId = 9;
  }
  // Sends through `send` on a fresh client and waits for its result.
  Results run(const std::function<void(CloudVarsClient&)>& send) {
    auto client = std::make_shared<CloudVarsClient>();
    Results results;
    results.attach(*client);
    send(*client);
    // Not fatal: if nothing arrives, the collector is returned empty and the caller's checks still
    // run on it.
    EXPECT_TRUE(nettest::pumpUntil([&] { return results.size() > 0; }));
    return results;
  }

  nettest::TestServer server;
  int status = 200;
  std::string body = "42";
};

TEST_F(CloudVarsClientTest, PostsTheBodyInTheServicesOrder) {
  signIn("tok-never-sent");
  RunState::bundled = true;  // packaged exports still ask the service
  run([](CloudVarsClient& c) { c.setCloudVar("score", 10); });
  run([](CloudVarsClient& c) { c.getCloudVar("score"); });
  run([](CloudVarsClient& c) { c.deleteCloudVar("a\"b"); });
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/vars");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"gid":3,"key":"score","uid":9,"val":10,"action":"set"})");
  // Get and delete send an explicit null for val rather than dropping the field.
  EXPECT_EQ(requests[1].body, R"({"gid":3,"key":"score","uid":9,"val":null,"action":"get"})");
  EXPECT_EQ(requests[2].body, R"({"gid":3,"key":"a\"b","uid":9,"val":null,"action":"delete"})");
}

TEST_F(CloudVarsClientTest, RepliesArriveAsText) {
  // The default body 42 is also valid JSON, yet it must arrive as text and not as a number.
  const Results number = run([](CloudVarsClient& c) { c.getCloudVar("score"); });
  ASSERT_EQ(number.types, std::vector<std::string>{"RESTClientSuccess"});
  EXPECT_TRUE(number.last().isText());
  EXPECT_EQ(number.last().asText(), "42");

  body = "";
  EXPECT_EQ(run([](CloudVarsClient& c) { c.getCloudVar("score"); }).last().asText(), "");

  status = 500;
  body = "server says no";
  const Results failed = run([](CloudVarsClient& c) { c.setCloudVar("score", 1); });
  ASSERT_EQ(failed.types, std::vector<std::string>{"RESTClientFailure"});
  // msg is a fixed text, while the server's own body is handed over in json.
  EXPECT_EQ(failed.last().field("msg").asText(), "IO Error");
  EXPECT_EQ(failed.last().field("json").asText(), "server says no");
}

TEST_F(CloudVarsClientTest, ACleanedClientHearsNothingMore) {
  auto client = std::make_shared<CloudVarsClient>();
  Results results;
  results.attach(*client);
  client->getCloudVar("score");
  // On the wire, so its answer may be waiting for the main loop already.
  ASSERT_TRUE(server.waitForCount("/vars", 1));
  client->cleanup();
  ASSERT_TRUE(nettest::drain(server));
  EXPECT_EQ(results.size(), 0u);
}

}  // namespace
