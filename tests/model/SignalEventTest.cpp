/*
 * Checks how a JSON message becomes a model::SignalEvent: its type, its sender and, for a peers
 * message, the ids of the peers. Each test sends raw JSON through eventOf, which parses it and
 * builds the event, and then compares the event's fields. Incomplete messages still give an event,
 * with the gaps left empty and a line in the trace, so the second test reads both.
 */
#include "model/SignalEvent.hpp"

#include <gtest/gtest.h>

#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace {

using platform::system::TraceCapture;

// JSON that does not parse is recorded as a failure, but an event is still built from a default
// Dynamic, so the calling test runs on.
model::SignalEvent eventOf(const std::string& json) {
  const auto parsed = platform::dynamic::Json::parse(json);
  EXPECT_TRUE(parsed) << json;
  return model::SignalEvent(parsed.value_or(platform::Dynamic()));
}

TEST(SignalEvent, ReadsTypeSenderAndPeers) {
  const struct {
    std::string json, type, from;
    std::vector<std::string> users;
  } cases[] = {
      {R"({"type":"peers","peers":[{"uuid":"u1_A"},{"uuid":"u9_B"},{"uuid":"u1_A"}]})", "peers", "", {"u1_A", "u9_B", "u1_A"}},
      {R"({"type":"join","from":"u5_C","peers":[{"uuid":"x"}]})", "join", "u5_C", {}},
      {R"({"type":"leave","from":"u5_C"})", "leave", "u5_C", {}},
      {R"({"type":"message","from":7})", "message", "7", {}},  // values are read as text
  };
  // The join row carries peers and still expects no users; the first row keeps the repeated u1_A,
  // so order and duplicates survive.
  for (const auto& c : cases) {
    const auto e = eventOf(c.json);
    EXPECT_EQ(e.type(), c.type) << c.json;
    EXPECT_EQ(e.fromUsername, c.from) << c.json;
    EXPECT_EQ(e.users, c.users) << c.json;
    EXPECT_TRUE(e.toUsername.empty());
  }
}

TEST(SignalEvent, UnknownTypesAndPeerListsThatAreNoListsAreTraced) {
  TraceCapture trace;
  const auto hello = eventOf(R"({"type":"hello","from":"u2_D"})");
  EXPECT_EQ(hello.type(), "hello");
  EXPECT_TRUE(trace.contains("ERROR - unknown message in:hello"));

  trace.clear();
  const auto untyped = eventOf(R"({"from":"u2_D"})");
  EXPECT_EQ(untyped.type(), "");
  EXPECT_TRUE(trace.contains("ERROR - unknown message in:"));

  for (const char* json : {R"({"type":"peers"})", R"({"type":"peers","peers":"u1"})", R"({"type":"peers","peers":{"uuid":"u1"}})"}) {
    trace.clear();
    EXPECT_TRUE(eventOf(json).users.empty()) << json;
    EXPECT_TRUE(trace.contains("ERROR - peers message without a list of peers")) << json;
  }
  // Entries that name no peer are left out, each with a trace.
  trace.clear();
  EXPECT_EQ(eventOf(R"({"type":"peers","peers":[3,{"uuid":"u4_E"},{"id":1}]})").users, (std::vector<std::string>{"u4_E"}));
  EXPECT_TRUE(trace.contains("ERROR - peers message entry without a uuid: 3"));
}

}  // namespace
