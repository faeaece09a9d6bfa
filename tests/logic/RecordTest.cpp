// Saved block and link records: the ten common members, saved keys through the property table, and a block
// made by class path from its record and written back unchanged.
#include <gtest/gtest.h>

#include "logic/GraphFixture.hpp"
#include "platform/dynamic/Json.hpp"

namespace record_test {

using graph_fixture::GraphTest;
using graph_fixture::Probe;
using platform::Dynamic;
using platform::dynamic::Json;

// A block with saved keys: a setting of its own, the base's tag, and one the table does not have.
struct Keyed : Probe {
  Keyed(const logic::EntityClassPtr& cls, const Dynamic& record) : Probe(cls, record) {
    serializable(record, {"speed", "tag", "nothing"});
  }
  const logic::NodePropertyTable& properties() const override {
    static const logic::NodePropertyTable table =
        logic::PropertyTable<Keyed>(Node::baseProperties()).member("speed", &Keyed::speed);
    return table;
  }
  double speed = 7;
};

class RecordTest : public GraphTest {
 protected:
  static Dynamic parse(const std::string& text) {
    auto parsed = Json::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Dynamic());
  }
};

TEST_F(RecordTest, DataWritesTheTenCommonMembersWithTheGroupAsRead) {
  struct Case {
    const char* group;    // as saved
    const char* written;  // as written back
  };
  for (const Case& c : {Case{"null", "null"}, Case{R"("0")", R"("0")"}, Case{"0", R"("0")"},
                        Case{R"("")", R"("")"}, Case{R"("5A")", R"("5A")"}}) {
    const std::string record = std::string(R"({"id":"0123456789abcdef","group":)") + c.group + "}";
    Probe block(cls, parse(record));
    block.behaviorType = "test.logic.Probe";
    EXPECT_EQ(Json::stringify(block.data()),
              std::string(R"({"inputCount":2,"outputCount":1,"name":"Probe","behaviorType":"test.logic.Probe",)") +
                  R"("x":0,"y":0,"group":)" + c.written + R"(,"id":"0123456789abcdef","notes":null,"n_o":0})")
        << c.group;
  }
  // A block built in the editor writes the group of its level: "" at the top.
  EXPECT_EQ(probe("new")->data().field("group").asText("unset"), "");
}

TEST_F(RecordTest, SavedKeysAreRestoredThroughTheirSettersAndWrittenAfterTheCommonOnes) {
  Keyed restored(cls, parse(R"({"speed": 2.5, "tag": "fast"})"));
  EXPECT_EQ(restored.speed, 2.5);
  EXPECT_EQ(restored.get_tag(), "fast");
  EXPECT_EQ(restored.serialize, (std::vector<std::string>{"speed", "tag", "nothing"}));
  // The key no property takes: two lines, and the block is still made.
  EXPECT_TRUE(trace.contains(restored.toString() + " unable to deserialize property:nothing from data object:{"));
  EXPECT_TRUE(trace.contains("... error info:no writable property nothing"));

  const Dynamic written = restored.data();
  const auto fields = written.fields();
  ASSERT_EQ(fields.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 10, fields.end()),
            (std::vector<std::string>{"speed", "tag", "nothing"}));
  EXPECT_EQ(written.field("speed").asFloat(), 2.5);
  EXPECT_EQ(written.field("tag").asText(), "fast");

  // A saved key missing from the record clears the property instead of being skipped.
  Keyed cleared(cls, parse(R"({"speed": 1})"));
  EXPECT_EQ(cleared.get_tag(), std::nullopt);
  EXPECT_EQ(cleared.speed, 1);
  // No record: the keys are listed, the values stay as the block made them.
  Keyed fresh(cls, Dynamic());
  EXPECT_EQ(fresh.speed, 7);
  EXPECT_EQ(fresh.serialize.size(), 3u);
}

TEST_F(RecordTest, ABlockMadeByItsClassPathWritesItsRecordBack) {
  const std::string text =
      R"({"inputCount":3,"outputCount":2,"name":"Saved","behaviorType":"test.logic.Probe","x":90,"y":32.5,)"
      R"("group":"B7","id":"00ff00ff00ff00ff","notes":"check this","n_o":1})";
  auto block = logic::Node::create("test.logic.Probe", cls, parse(text));
  ASSERT_TRUE(block);
  EXPECT_EQ(Json::stringify(block->data()), text);
  EXPECT_EQ(logic::Node::create("test.logic.Nothing", cls, parse(text)), nullptr);
  EXPECT_TRUE(trace.contains("unknown class test.logic.Nothing"));

  // A cleaned block writes nothing into the record it is given.
  block->cleanup();
  const Dynamic given = Dynamic::record({{"kept", 1}});
  EXPECT_EQ(Json::stringify(block->data(given)), R"({"kept":1})");
}

TEST_F(RecordTest, LinkRecordsNamePortsById) {
  auto a = probe("a");
  auto b = probe("b");
  auto made = link(a, 0, b, 1);
  EXPECT_EQ(Json::stringify(made->data()),
            R"({"input_id":")" + b->get_id() + R"(i1","output_id":")" + a->get_id() + R"(o0"})");
}

}  // namespace record_test
