/*
 * Tests a library of block bundles: the built-in documents, loading the user's bundles, and
 * saving, inserting and removing entries. The library's state is static, so a test sets up what it
 * needs before init(): a packaged reply through answerLoad(), rights through allowSaving(), and a
 * token where the address has to carry one. Updates and deletes are sent to a local server and
 * answered later, so a test pumps with repliesHeard() before it reads the recorded requests. Trace
 * messages are the second source of evidence: they show how many calls were made and which input
 * was refused.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Perms.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/ServerTestSupport.hpp"

namespace {

using logic::NodeGroupLibrary;
using platform::Dynamic;
using platform::dynamic::Json;
using platform::system::TraceCapture;

// The user's library comes from a packaged answer; saves and deletes find none and go to a local server,
// which records what they send.
class NodeGroupLibraryTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    // Only the update path has a route here. The delete test therefore checks the request that
    // arrived and that some reply was heard, not what the reply said.
    server.route("/api/behavior_library/update", [](const nettest::Request&) {
      return nettest::Response{200, R"({"saved":true})", {}, false};
    });
    configure(server.url("/api"));
    RunState::bundled = true;
  }

  // Packages the answer to the library's load request.
  void answerLoad(const std::string& reply) {
    // The packaged file's name is derived from the complete address, so this client has to produce
    // the same one as the library's own request. Anything that changes the address, such as
    // signing in, must come before this call.
    server::RESTClient client("behavior_library");
    client.params = Dynamic();  // as the library sends it
    package(server::RESTClient::answerFileName(client.URL("for_user")), reply);
  }

  // Replaces the rights with exactly one flag. The refused case still holds the edit right, which
  // shows that editing alone does not permit saving to the server.
  static void allowSaving(bool allowed) {
    core::Perms::initialized = true;
    core::Perms::perms = allowed ? core::Perms::PERM_SAVE : core::Perms::PERM_EDIT;
  }

  // rfind with position 0 can match only at the start of a message, so a message that merely
  // contains the prefix further on is not counted.
  static int count(const TraceCapture& cap, const std::string& prefix) {
    int n = 0;
    for (const auto& m : cap.messages()) n += m.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Pumps until the save handler has heard `n` replies: the request's client lived until its answer.
  static bool repliesHeard(const TraceCapture& cap, int n) {
    // The count covers everything since the capture began, so a caller that sends several requests
    // passes a running total, not 1 each time.
    return nettest::pumpUntil([&] { return count(cap, "SAVE HANDLER:") >= n; });
  }

  // Returning a set makes the comparison independent of the order in which the library keeps its
  // entries, and a surplus id fails it as surely as a missing one.
  static std::set<std::string> ids() {
    std::set<std::string> out;
    for (const auto& [id, entry] : NodeGroupLibrary::groupData()) out.insert(id);
    return out;
  }

  // GoogleTest builds a new fixture for each test, so the list of recorded requests starts empty
  // every time.
  nettest::TestServer server;
};

const std::set<std::string> kBuiltIns = {"-1", "-2", "-3"};

// The port ids a block record offers on one side: current documents name them block id + "o"/"i" + index,
// legacy ones list stored numbers (as many as the count says).
void addPorts(const Dynamic& node, bool current, const char* side, const char* list, const char* count,
              std::set<std::string>& into) {
  // The count drives both forms. In the current form a block "7" with an output count of 2 yields
  // "7o0" and "7o1".
  const std::int32_t n = node.field(count).asInt();
  if (current) {
    for (std::int32_t p = 0; p < n; ++p) into.insert(node.field("id").asText() + side + std::to_string(p));
    return;
  }
  // In a legacy record the list and the count state the same thing twice and must agree. The ids
  // go through toText() so that stored numbers can be compared with the ends of links.
  EXPECT_EQ(node.field(list).length(), static_cast<std::size_t>(n)) << list;
  for (std::size_t p = 0; p < node.field(list).length(); ++p) into.insert(node.field(list).at(p).field("id").toText());
}

TEST_F(NodeGroupLibraryTest, BuiltInsAreWholeGraphDocuments) {
  answerLoad("[]");
  NodeGroupLibrary::init();
  struct Case {
    const char* id;
    const char* name;
    std::size_t nodes, links;
    bool current;  // text ids and "v" "2"; else legacy: numeric ids and port id lists
  };
  // The node counts include the bundle itself, so 12 means one bundle and 11 blocks inside it. The
  // sizes are exact: adding or removing a block or link in a built-in document means changing them
  // here too.
  const Case cases[] = {{"-1", "Run & Jump", 12, 11, true},
                        {"-2", "Dangerous", 5, 4, false},
                        {"-3", "Ship Controls", 9, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& entry = NodeGroupLibrary::groupData().at(c.id);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_FALSE(entry.bgLayer || entry.uiLayer);
    const auto doc = Json::parse(entry.data);
    ASSERT_TRUE(doc);
    const Dynamic graph = doc->field("behavior");
    const Dynamic nodes = graph.field("nodes");
    // The lengths are asserted, not just expected, because the code below indexes node 0 and runs
    // over the links up to these numbers.
    ASSERT_EQ(nodes.length(), c.nodes);
    ASSERT_EQ(graph.field("links").length(), c.links);
    // Checked in both directions: a legacy document must not carry the text "2" as its version
    // either.
    EXPECT_EQ(graph.field("v").isText() && graph.field("v").asText() == "2", c.current);

    // The bundle comes first, at the top level; everything else is inside it.
    const Dynamic bundle = nodes.at(0);
    EXPECT_EQ(bundle.field("behaviorType").asText(), "logic.NodeGroup");
    EXPECT_EQ(bundle.field("name").asText(), c.name);
    // The top level is the number 0 in both forms, even in the current document, where the
    // bundle's own id is text.
    EXPECT_TRUE(bundle.field("group").isInt() && bundle.field("group").asInt() == 0);
    EXPECT_EQ(bundle.field("id").isText(), c.current);

    // Every link joins an output to an input of blocks in the document.
    std::set<std::string> outputs, inputs;
    for (std::size_t i = 0; i < nodes.length(); ++i) {
      const Dynamic node = nodes.at(i);
      SCOPED_TRACE(Json::stringify(node));
      if (i > 0) {
        // Compared as text because ids are text in one form and numbers in the other.
        EXPECT_EQ(node.field("group").toText(), bundle.field("id").toText());
      }
      addPorts(node, c.current, "o", "outputs", "outputCount", outputs);
      addPorts(node, c.current, "i", "inputs", "inputCount", inputs);
      if (!c.current) {
        EXPECT_TRUE(node.field("id").isInt());
        // In legacy documents the blocks inside have a "::" in their type, while the bundle at
        // index 0 has none.
        EXPECT_EQ(node.field("behaviorType").asText().find("::") != std::string::npos, i > 0);
      }
    }
    // Runs only after the ports of all blocks have been gathered, since a link may name a block
    // that stands later in the list.
    for (std::size_t i = 0; i < c.links; ++i) {
      const Dynamic link = graph.field("links").at(i);
      EXPECT_TRUE(outputs.contains(link.field("output_id").toText())) << Json::stringify(link);
      EXPECT_TRUE(inputs.contains(link.field("input_id").toText())) << Json::stringify(link);
    }
  }
  EXPECT_FALSE(NodeGroupLibrary::jsonData("-4"));
  EXPECT_FALSE(NodeGroupLibrary::contains("-4"));
  EXPECT_EQ(NodeGroupLibrary::jsonData("-2"), NodeGroupLibrary::groupData().at("-2").data);
}

TEST_F(NodeGroupLibraryTest, UserBundlesLoadOnceAndCleanupLeavesTheBuiltIns) {
  // Three cases in one reply: an id that collides with a built-in, an element of another kind that
  // yields no entry, and a new id.
  answerLoad(R"([{"behavior_library":{"node_group_id":"-1","name":"My Run","behaviors":"{\"behavior\":{}}",)"
             R"("bg_layer":true,"interface":false}},)"
             R"({"asset_image":{"node_group_id":"X"}},)"
             R"({"behavior_library":{"node_group_id":"48CE36023E1E0749","name":"Hud","behaviors":"{}",)"
             R"("bg_layer":false,"interface":true}}])");
  TraceCapture cap;
  NodeGroupLibrary::cleanup();  // as the world's unload does before any behaviour window opened
  // Cleanup alone puts the built-ins in place, and it does so without asking the server for the
  // user's bundles.
  EXPECT_EQ(ids(), kBuiltIns);
  EXPECT_EQ(count(cap, "Invoke:"), 0);
  NodeGroupLibrary::init();
  EXPECT_EQ(ids(), (std::set<std::string>{"-1", "-2", "-3", "48CE36023E1E0749"}));
  const auto& mine = NodeGroupLibrary::groupData().at("-1");  // the user's bundle replaced the built-in
  EXPECT_EQ(mine.name, "My Run");
  EXPECT_EQ(mine.data, R"({"behavior":{}})");
  EXPECT_TRUE(mine.bgLayer);
  EXPECT_FALSE(mine.uiLayer);
  EXPECT_TRUE(NodeGroupLibrary::groupData().at("48CE36023E1E0749").uiLayer);
  EXPECT_TRUE(cap.contains("ADD ENTRY interface:false bg:true"));

  NodeGroupLibrary::cleanup();
  // Cleanup drops the added bundle and also undoes the replacement, so "-1" is the built-in
  // document again.
  EXPECT_EQ(ids(), kBuiltIns);
  EXPECT_EQ(NodeGroupLibrary::groupData().at("-1").name, "Run & Jump");
  NodeGroupLibrary::init();
  // The second init() does not load again: there is still one request, and the library stays at
  // the three built-ins.
  EXPECT_EQ(count(cap, "Invoke:for_user"), 1);
  EXPECT_EQ(NodeGroupLibrary::length(), 3u);
}

TEST_F(NodeGroupLibraryTest, MalformedRepliesAreTracedAndSkipped) {
  // This element leaves out both layer flags, so it also shows that a missing flag is accepted
  // while one of the wrong type is not.
  const std::string good = R"({"behavior_library":{"node_group_id":"G","name":"ok","behaviors":"{}"}})";
  struct Case {
    std::string reply;
    bool goodKept;  // the well-formed element beside the bad one still loads
  };
  // The first four replies are valid JSON but not a list, so nothing can be taken from them. In
  // the others one element is bad, and only that element is lost.
  const Case cases[] = {
      {"{}", false},
      {"7", false},
      {R"("[]")", false},
      {"null", false},
      {"[" + good + R"(,{"behavior_library":3}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":{},"name":"x","behaviors":"{}"}}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":"","name":"x","behaviors":"{}"}}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":"B","name":5,"behaviors":"{}"}}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":"B","name":"x","behaviors":{"v":"2"}}}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":"B","name":"x","behaviors":"{}",)"
                    R"("bg_layer":"yes"}}])", true},
      {"[" + good + R"(,{"behavior_library":{"node_group_id":"B","name":"x","behaviors":"{}","interface":[]}}])", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // The library loads once, so without this reset init() would not read the reply packaged for
    // the next case.
    NodeGroupLibrary::resetStatics();
    answerLoad(c.reply);
    TraceCapture cap;
    NodeGroupLibrary::init();
    EXPECT_TRUE(cap.contains("ERROR: "));
    EXPECT_FALSE(NodeGroupLibrary::contains("B"));
    EXPECT_EQ(NodeGroupLibrary::contains("G"), c.goodKept);
    // Four entries are the three built-ins plus "G".
    EXPECT_EQ(NodeGroupLibrary::length(), c.goodKept ? 4u : 3u);
  }

  // Numeric ids and 0/1 flags are read as the server's looser forms of the same fields.
  const auto loose = NodeGroupLibrary::decodeReply(*Json::parse(
      R"([{"behavior_library":{"node_group_id":12,"behaviors":"{}","bg_layer":1,"interface":0}}])"));
  // The element has no name at all and is still decoded, unlike the one above whose name is a
  // number.
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].first, "12");
  EXPECT_TRUE(loose[0].second.bgLayer);
  EXPECT_FALSE(loose[0].second.uiLayer);

  // An answer that is no JSON at all is a load failure: the built-ins stay.
  NodeGroupLibrary::resetStatics();
  answerLoad("[{");
  TraceCapture cap;
  NodeGroupLibrary::init();
  EXPECT_TRUE(cap.contains("ERROR: unable to load behavior library"));
  EXPECT_EQ(ids(), kBuiltIns);
}

TEST_F(NodeGroupLibraryTest, RemoveDeletesOnTheServerWithTheIdAsOnePathSegment) {
  signIn("tok");  // before the load's answer is packaged: the token is part of its URL
  answerLoad("[]");
  allowSaving(true);
  NodeGroupLibrary::init();
  // Characters that would split the path or start a query are escaped, and so are the dots of
  // "..", since a plain ".." segment means the parent path. Only "-2" is in the local library; the
  // other ids are requested all the same.
  const std::pair<std::string, std::string> cases[] = {
      {"-2", "/api/behavior_library/delete/-2?auth_token=tok"},
      {"487baeb29a801dcc", "/api/behavior_library/delete/487baeb29a801dcc?auth_token=tok"},
      {"a/b?c=1&d", "/api/behavior_library/delete/a%2Fb%3Fc%3D1%26d?auth_token=tok"},
      {"..", "/api/behavior_library/delete/%2E%2E?auth_token=tok"},
      {"x y#z", "/api/behavior_library/delete/x%20y%23z?auth_token=tok"},
  };
  TraceCapture cap;
  int sent = 0;
  for (const auto& [id, target] : cases) {
    SCOPED_TRACE(id);
    NodeGroupLibrary::remove(id);
    // Waiting for each reply before the next removal makes the last recorded request belong to
    // this id.
    ASSERT_TRUE(repliesHeard(cap, ++sent));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(sent));
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().target, target);
  }
  EXPECT_EQ(ids(), (std::set<std::string>{"-1", "-3"}));
}

TEST_F(NodeGroupLibraryTest, SaveSendsTheEntryAsFormFields) {
  // One flag set, the other clear: a swap of the two shows.
  answerLoad(R"([{"behavior_library":{"node_group_id":"U1","name":"Mine & yours","behaviors":"{\"behavior\":{}}",)"
             R"("bg_layer":true,"interface":false}}])");
  allowSaving(true);
  NodeGroupLibrary::init();
  TraceCapture cap;
  NodeGroupLibrary::save("U1");
  ASSERT_TRUE(repliesHeard(cap, 1));
  EXPECT_TRUE(cap.contains(R"(SAVE HANDLER:{saved: true})"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // Nobody signed in here, so the token is sent as the text "null".
  EXPECT_EQ(requests[0].target, "/api/behavior_library/update?auth_token=null");
  const platform::net::URLVariables form(requests[0].body);
  // The list is compared in order, so the sequence of the fields counts too. The flag that a load
  // reads as "interface" is sent as "interface_layer".
  const std::vector<platform::net::URLVariables::Field> expected = {{"node_group_id", "U1"},
                                                                    {"name", "Mine & yours"},
                                                                    {"behaviors", R"({"behavior":{}})"},
                                                                    {"interface_layer", "false"},
                                                                    {"bg_layer", "true"}};
  EXPECT_EQ(form.fields(), expected);
}

TEST_F(NodeGroupLibraryTest, InsertStoresTheBundleDocumentAndSavesIt) {
  answerLoad("[]");
  allowSaving(true);
  NodeGroupLibrary::init();
  testblocks::Graph graph;
  const auto bundle = graph.bundle();
  bundle->name = "Jumper";
  // The recorder is put into the bundle by group id, which is why the stored document below has
  // two nodes.
  graph.recorder(bundle->get_id());
  TraceCapture cap;
  NodeGroupLibrary::insert(bundle, /*ui=*/true, /*bg=*/false);

  const auto& entry = NodeGroupLibrary::groupData().at(bundle->get_id());
  EXPECT_EQ(entry.name, "Jumper");
  EXPECT_EQ(entry.data, bundle->toJSON());
  EXPECT_EQ(Json::parse(entry.data)->field("behavior").field("nodes").length(), 2u);  // the bundle and its block
  EXPECT_TRUE(entry.uiLayer);
  EXPECT_FALSE(entry.bgLayer);
  EXPECT_TRUE(cap.contains("added to library:{name: Jumper, data: {"));

  ASSERT_TRUE(repliesHeard(cap, 1));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const platform::net::URLVariables form(requests[0].body);
  EXPECT_EQ(form.get("node_group_id"), bundle->get_id());
  EXPECT_EQ(form.get("behaviors"), entry.data);
  EXPECT_EQ(form.get("interface_layer"), "true");
  EXPECT_EQ(form.get("bg_layer"), "false");
}

// Without the right, save() sends nothing, while remove() still drops the entry locally. The
// capture starts after init(), so the load's own call does not disturb the count of zero.
TEST_F(NodeGroupLibraryTest, WithoutSaveRightsOnlyTheLocalLibraryChanges) {
  answerLoad("[]");
  allowSaving(false);
  NodeGroupLibrary::init();
  TraceCapture cap;
  NodeGroupLibrary::save("-1");
  NodeGroupLibrary::remove("-2");
  EXPECT_TRUE(cap.contains("[WARN] no permission to update behavior lib, skipping..."));
  EXPECT_TRUE(cap.contains("[WARN] no permission to delete behavior lib item, skipping..."));
  EXPECT_EQ(count(cap, "Invoke:"), 0);
  EXPECT_EQ(ids(), (std::set<std::string>{"-1", "-3"}));
}

}  // namespace
