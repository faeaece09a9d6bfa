/*
 * Runs URLLoader and fetchBytes against a local TestServer and checks the events, the data and
 * what the server received. A load only starts a transfer; its events wait in a queue until pump()
 * delivers them on the calling thread, so the tests attach an EventLog first and then pump until
 * it has an end. Tests that expect silence use drain() instead, which proves that earlier
 * transfers have nothing left to deliver. Size and time limits are shared settings that the
 * fixture puts back.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.hpp"
#include "support/TestServer.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::net;
using nettest::drain;
using nettest::EventLog;
using nettest::pumpUntil;
using nettest::Response;
using platform::system::Bytes;
using platform::system::TraceCapture;

namespace {

// The framework builds a new fixture for each test, so the server's request counts and its routes
// start afresh each time.
class URLLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/text", [](const nettest::Request&) { return Response{200, "hello world", {}, false}; });
    server.route("/fail", [](const nettest::Request&) { return Response{500, R"({"error":"boom"})", {}, false}; });
    // The last field makes the server hold the connection without answering, which the time-out
    // and close tests rely on.
    server.route("/hang", [](const nettest::Request&) { return Response{200, "", {}, true}; });
    server.route("/echo", [](const nettest::Request& r) { return Response{200, r.body, {}, false}; });
    server.route("/binary", [](const nettest::Request&) {
      std::string all;
      // Every byte value occurs once, zero included, so a reply treated as terminated or
      // re-encoded text would not come back intact.
      for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
      return Response{200, all, {}, false};
    });
    server.route("/vars", [](const nettest::Request&) { return Response{200, "a=1&b=x+y&c=%C3%A9", {}, false}; });
    server.route("/big", [](const nettest::Request&) { return Response{200, std::string(300000, 'z'), {}, false}; });
    server.route("/redirect", [](const nettest::Request&) {
      return Response{302, "", {{"Location", "/text"}}, false};
    });
    server.route("/loop", [](const nettest::Request&) { return Response{302, "", {{"Location", "/loop"}}, false}; });
  }

  // Loads the request on a fresh loader and pumps until it ends.
  std::shared_ptr<URLLoader> run(const URLRequest& request, EventLog& log,
                                 URLLoaderDataFormat format = URLLoaderDataFormat::TEXT) {
    // Format and listeners are set before load(), so the log has the transfer from its start. A
    // load that does not end within pumpUntil's five seconds is recorded as a failure, and the
    // loader is returned all the same.
    auto loader = std::make_shared<URLLoader>();
    loader->set_dataFormat(format);
    log.attach(*loader);
    loader->load(request);
    EXPECT_TRUE(pumpUntil([&] { return log.finished(); })) << request.url;
    return loader;
  }

  nettest::TestServer server;
  // Copies the transfer settings when the fixture is built and restores them when it goes, so a
  // limit lowered in one test does not reach the next.
  nettest::SettingsGuard settings;
};

TEST_F(URLLoaderTest, TextReplyCompletesWithItsDataAfterOpenAndStatus) {
  EventLog log;
  auto loader = run(URLRequest(server.url("/text")), log);
  EXPECT_EQ(log.milestones(), (std::vector<std::string>{"open", "httpStatus", "complete"}));
  EXPECT_EQ(log.status, 200);
  EXPECT_EQ(loader->dataText(), "hello world");
  EXPECT_EQ(loader->get_bytesLoaded(), 11);
  EXPECT_FALSE(loader->isLoading());
}

TEST_F(URLLoaderTest, EventsArriveOnlyFromPump) {
  auto loader = std::make_shared<URLLoader>();
  auto refused = std::make_shared<URLLoader>();
  EventLog log, refusedLog;
  log.attach(*loader);
  refusedLog.attach(*refused);
  loader->load(URLRequest(server.url("/text")));
  refused->load(URLRequest("file:///etc/passwd"));  // even a refusal waits for pump()
  // Answered and closed: the whole transfer now waits in the queue.
  ASSERT_TRUE(server.waitForCount("/text", 1));
  ASSERT_TRUE(server.waitUntilIdle());
  // A wait of zero only asks whether something is queued. It is true while both logs are still
  // empty, so the events are held back by the missing pump and not by the network.
  EXPECT_TRUE(platform::net::waitForEvents(0));
  EXPECT_TRUE(log.types.empty());
  EXPECT_TRUE(refusedLog.types.empty());
  EXPECT_TRUE(pumpUntil([&] { return log.finished() && refusedLog.finished(); }));
  EXPECT_EQ(log.types.back(), "complete");
  EXPECT_EQ(refusedLog.types, std::vector<std::string>{"ioError"});
}

TEST_F(URLLoaderTest, ServerErrorEndsInIoErrorWithTheBodyKept) {
  EventLog log;
  auto loader = run(URLRequest(server.url("/fail")), log);
  EXPECT_EQ(log.milestones(), (std::vector<std::string>{"open", "httpStatus", "ioError"}));
  EXPECT_EQ(log.status, 500);
  EXPECT_NE(log.errorText.find("500"), std::string::npos) << log.errorText;
  // The body of an error reply stays readable, so a caller can still get at the server's own
  // message.
  EXPECT_EQ(loader->dataText(), R"({"error":"boom"})");
}

TEST_F(URLLoaderTest, ServerThatNeverAnswersTimesOut) {
  TransferSettings s;
  s.connectTimeoutMs = 1000;
  // The server accepts the connection and then stays silent, so it is this total limit, not the
  // connect limit, that ends the transfer.
  s.totalTimeoutMs = 300;
  setTransferSettings(s);
  EventLog log;
  auto loader = run(URLRequest(server.url("/hang")), log);
  EXPECT_EQ(log.count("ioError"), 1);
  EXPECT_EQ(log.count("complete"), 0);
  EXPECT_NE(log.errorText.find("timed out"), std::string::npos) << log.errorText;
  EXPECT_FALSE(loader->hasData());
}

TEST_F(URLLoaderTest, RequestBodiesAndQueriesArriveAsSent) {
  URLVariables vars;
  vars.set("a", "1");
  vars.set("b", "x y");
  struct Case {
    const char* method;
    URLData data;
    std::string contentType;
    std::string target;
    std::string body;
    std::string expectedType;
  };
  // An empty content type lets the loader choose: form encoding for variables and for no data,
  // octet-stream for bytes. With GET the variables go into the query, joined by "&" because the
  // URL already has "?z=0", and neither a body nor a content type is sent.
  const std::vector<Case> cases = {
      {"POST", vars, "", "/echo", "a=1&b=x%20y", "application/x-www-form-urlencoded"},
      {"POST", Bytes{0, 1, 2, 255}, "", "/echo", std::string("\0\1\2\xff", 4), "application/octet-stream"},
      {"POST", std::string(R"({"k":1})"), "application/json", "/echo", R"({"k":1})", "application/json"},
      {"POST", std::monostate{}, "", "/echo", "", "application/x-www-form-urlencoded"},
      {"GET", vars, "", "/echo?z=0&a=1&b=x%20y", "", ""},
  };
  for (const auto& c : cases) {
    URLRequest request(server.url("/echo") + (std::string(c.method) == "GET" ? "?z=0" : ""));
    request.method = c.method;
    request.data = c.data;
    request.contentType = c.contentType;
    // The X-Bad value contains a line break, which would start a new header if it were written out
    // as it stands. The checks below expect that header to be missing altogether, while X-Game
    // from the same list arrives.
    request.requestHeaders = {{"X-Game", "5318807"}, {"X-Bad", "a\r\nInjected: yes"}};
    EventLog log;
    auto loader = run(request, log);
    // Fatal on failure, because the lines below read the last request the server received.
    ASSERT_EQ(log.count("complete"), 1) << c.body;
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, c.target);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("content-type"), c.expectedType);
    EXPECT_EQ(sent.header("x-game"), "5318807");
    EXPECT_EQ(sent.header("x-bad"), "");
    EXPECT_EQ(sent.header("injected"), "");
    EXPECT_EQ(loader->dataText(), c.body);
  }
}

TEST_F(URLLoaderTest, DataFormatDecidesWhatDataHolds) {
  EventLog binaryLog;
  auto binary = run(URLRequest(server.url("/binary")), binaryLog, URLLoaderDataFormat::BINARY);
  // The data is a variant whose held type follows the format, so get_if gives null for any other
  // kind and the assertion stops the test before the pointer is used.
  const auto* bytes = std::get_if<Bytes>(&binary->get_data());
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(bytes->size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ((*bytes)[static_cast<std::size_t>(i)], i);

  EventLog varsLog;
  auto vars = run(URLRequest(server.url("/vars")), varsLog, URLLoaderDataFormat::VARIABLES);
  const auto* fields = std::get_if<URLVariables>(&vars->get_data());
  ASSERT_NE(fields, nullptr);
  // A plus is read as a space, although the loader itself writes a space as %20, and %C3%A9
  // becomes the two UTF-8 bytes of one letter.
  EXPECT_EQ(fields->fields(), (std::vector<URLVariables::Field>{{"a", "1"}, {"b", "x y"}, {"c", "\xC3\xA9"}}));
}

TEST_F(URLLoaderTest, ProgressCountsTheWholeReply) {
  EventLog log;
  run(URLRequest(server.url("/big")), log);
  EXPECT_GE(log.count("progress"), 1);
  // EventLog overwrites these values at each progress event, so they are the last ones reported
  // and must equal the full body.
  EXPECT_EQ(log.loaded, 300000);
  EXPECT_EQ(log.total, 300000);
  EXPECT_EQ(log.types.back(), "complete");
}

TEST_F(URLLoaderTest, ReplyOverTheSizeLimitFails) {
  // Starts from the current settings so that only the size limit changes; the reply of 300000
  // bytes is far above 1000.
  TransferSettings s = transferSettings();
  s.maxReplyBytes = 1000;
  setTransferSettings(s);
  EventLog log;
  run(URLRequest(server.url("/big")), log);
  EXPECT_EQ(log.count("ioError"), 1);
  EXPECT_NE(log.errorText.find("larger than 1000"), std::string::npos) << log.errorText;
}

TEST_F(URLLoaderTest, RedirectsAreFollowedButALoopStops) {
  EventLog log;
  auto loader = run(URLRequest(server.url("/redirect")), log);
  EXPECT_EQ(log.count("complete"), 1);
  EXPECT_EQ(loader->dataText(), "hello world");

  EventLog loopLog;
  run(URLRequest(server.url("/loop")), loopLog);
  EXPECT_EQ(loopLog.count("ioError"), 1);
  EXPECT_EQ(loopLog.count("complete"), 0);
  // The first request is not a redirect, hence the plus one: a limit of 5 would allow 6 requests.
  EXPECT_LE(server.count("/loop"), transferSettings().maxRedirects + 1);
}

TEST_F(URLLoaderTest, OnlyHttpAndHttpsAreLoaded) {
  TraceCapture trace;
  // Besides other schemes, the list has a path without a host, plain text, a scheme with nothing
  // after it and an empty string. Each ends in a lone ioError, without an open before it.
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "gopher://host/",
                                "data:text/plain,hi", "/relative/path", "not a url", "http://", ""}) {
    EventLog log;
    run(URLRequest(url), log);
    EXPECT_EQ(log.types, std::vector<std::string>{"ioError"}) << url;
  }
  URLRequest odd(server.url("/text"));
  odd.method = "TRACE";
  EventLog log;
  run(odd, log);
  EXPECT_EQ(log.types, std::vector<std::string>{"ioError"});
  // The count covers the whole test, so it also shows that the TRACE request, whose address is
  // valid, was stopped before it was sent.
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_TRUE(trace.contains("only http and https"));
}

TEST_F(URLLoaderTest, CloseSendsNothingFurther) {
  TransferSettings s = transferSettings();
  s.totalTimeoutMs = 300;
  setTransferSettings(s);
  auto closed = std::make_shared<URLLoader>();
  EventLog closedLog;
  closed->load(URLRequest(server.url("/hang")));
  // Waits until the server has the request, so close() meets a transfer that is really under way.
  ASSERT_TRUE(pumpUntil([&] { return server.count("/hang") == 1; }));
  // Attached only now, because an open event delivered during the pumping above would spoil the
  // check for an empty log.
  closedLog.attach(*closed);
  closed->close();
  EXPECT_FALSE(closed->isLoading());

  // Had the transfer gone on, its time-out would have been delivered before the drain ends.
  ASSERT_TRUE(drain(server));
  EXPECT_TRUE(closedLog.types.empty());

  // Closing from a listener stops the events that would follow.
  auto loader = std::make_shared<URLLoader>();
  EventLog log;
  // The log still hears the httpStatus that triggers the close: closing drops the events after it,
  // not the one being delivered.
  loader->addEventListener("httpStatus",
                           platform::events::Listener([&](platform::events::Event&) { loader->close(); }));
  log.attach(*loader);
  loader->load(URLRequest(server.url("/text")));
  ASSERT_TRUE(pumpUntil([&] { return log.count("httpStatus") == 1; }));
  ASSERT_TRUE(drain(server));
  EXPECT_EQ(log.count("complete"), 0);
}

TEST_F(URLLoaderTest, NewLoadOrDroppedLoaderEndsTheEarlierTransfer) {
  auto loader = std::make_shared<URLLoader>();
  EventLog log;
  log.attach(*loader);
  loader->load(URLRequest(server.url("/fail")));
  // Replaces the first load before anything was pumped, so the ioError that /fail would cause must
  // not reach the log, even if the server has already answered it.
  loader->load(URLRequest(server.url("/text")));
  ASSERT_TRUE(pumpUntil([&] { return log.finished(); }));
  auto dropped = std::make_shared<URLLoader>();
  dropped->load(URLRequest(server.url("/big")));
  dropped.reset();  // the worker must not reach it any more
  ASSERT_TRUE(drain(server));
  EXPECT_EQ(log.milestones().back(), "complete");
  EXPECT_EQ(log.count("ioError"), 0);
  EXPECT_EQ(loader->dataText(), "hello world");
}

TEST_F(URLLoaderTest, SecretsInTheUrlNeverReachTracesOrErrorTexts) {
  TraceCapture trace;
  EventLog log;
  URLRequest request(server.url("/fail?game[id]=4&auth_token=S3CRET-TOKEN"));
  request.method = "POST";
  URLVariables form;
  form.set("user[password]", "hunter2-pw");
  request.data = form;
  run(request, log);
  ASSERT_EQ(log.count("ioError"), 1);
  // The server has to receive the token unchanged; hiding it concerns traces, error texts and
  // toString(), not the request itself.
  EXPECT_EQ(server.requests().back().target, "/fail?game[id]=4&auth_token=S3CRET-TOKEN");
  for (const auto& line : trace.messages()) {
    EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
  EXPECT_EQ(log.errorText.find("S3CRET"), std::string::npos) << log.errorText;
  // Other parameters stay in the error text, so a failed call can still be recognised.
  EXPECT_NE(log.errorText.find("game[id]=4"), std::string::npos) << log.errorText;
  EXPECT_EQ(request.toString().find("S3CRET"), std::string::npos);
}

TEST_F(URLLoaderTest, FetchBytesAnswersOnceWithBytesOrAReason) {
  std::optional<Bytes> got;
  // A start value other than the empty string, so the check for "" proves that the callback set
  // it.
  std::string error = "unset";
  int calls = 0;
  fetchBytes(server.url("/binary"), [&](std::optional<Bytes> bytes, const std::string& e) {
    ++calls;
    got = std::move(bytes);
    error = e;
  });
  ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 256u);
  EXPECT_EQ(error, "");

  calls = 0;
  fetchBytes(server.url("/fail"), [&](std::optional<Bytes> bytes, const std::string& e) {
    ++calls;
    got = std::move(bytes);
    error = e;
  });
  ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(error, "HTTP status 500");
  // A second answer still in the queue would be delivered here, so the count staying at 1 shows
  // that a failed fetch calls back once.
  platform::net::pump();
  EXPECT_EQ(calls, 1);
}

}  // namespace
