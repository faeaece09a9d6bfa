// The List Modify block: each entity's list and position, insert, remove and replace by the list's kind, the
// bound on how far a replace may grow a list, and a saved graph with a mode it does not know.
#include <cmath>
#include <limits>

#include "core/EntityClass.hpp"
#include "logic/data/ListBlock.hpp"
#include "logic/data/ListFixture.hpp"
#include "logic/data/ListModify.hpp"
#include "model/BehaviorComponent.hpp"

namespace list_blocks {
namespace {

using logic::data::ListModify;

// Each test builds a block through modify(), drives its three inputs (0 the list, 1 the position,
// 2 the value) and reads what the shared recorder caught. List and position signals are only
// stored in the entity's record; the value signal does the change and sends the list on, so it has
// to come last.
class ListModifyTest : public ListBlockTest {
 protected:
  // Typed by a link from a Text List (or a Number List) before its output is linked to the recorder.
  std::shared_ptr<ListModify> modify(std::int32_t mode, const char* source = "logic.data.TextList",
                                     bool copy = false) {
    auto block = graph.add<ListModify>("logic.data.ListModify", std::nullopt,
                                       Dynamic::record({{"mode", mode}, {"copy", copy}}));
    // The typing link goes first because a block that takes on a kind may drop output links, which
    // would cut the recorder off. A null source leaves the block without a kind.
    if (source) link(graph.add(source), 0, block, 0);
    link(block, 0, wide, 0);
    return block;
  }
  // The list given, a position signal (when there is one), then a value signal; what the block sent on.
  std::string after(const std::shared_ptr<ListModify>& block, const char* items, logic::SignalNum index,
                    logic::SignalNum num, logic::SignalStr str = std::nullopt) {
    send(block, placed, 0, std::nullopt, std::nullopt, listOf(items));
    // Tests whether a number is present, not whether it is non-zero, so position 0 is still sent.
    if (index) send(block, placed, 1, index);
    send(block, placed, 2, num, str);
    // Reads the last hit without clearing the recorder, so a caller can still count the hits with
    // got().
    return json(lastList());
  }
};

TEST_F(ListModifyTest, TheIndexIsAOneBasedPositionFromZeroUp) {
  // Fractions are cut off and anything below 1 means the front: 1.9 becomes 1 and puts v before a,
  // 3.7 becomes 3 and puts it before c. Position 9 is past the three items, so v is appended.
  const std::pair<double, const char*> cases[] = {
      {0, R"(["v","a","b","c"])"}, {-2, R"(["v","a","b","c"])"}, {1.9, R"(["v","a","b","c"])"},
      {3, R"(["a","b","v","c"])"}, {3.7, R"(["a","b","v","c"])"}, {9, R"(["a","b","c","v"])"},
  };
  for (const auto& [index, result] : cases) {
    auto block = modify(ListModify::MODIFY_INSERT);
    EXPECT_EQ(after(block, R"(["a","b","c"])", index, std::nullopt, std::string("v")), result) << index;
  }
  // Not a number a position can be cut from: traced, the position kept.
  auto block = modify(ListModify::MODIFY_INSERT);
  // Position 2 is stored zero-based as 1, and that is the value the unusable signals below must
  // leave in place.
  send(block, placed, 1, 2.0);
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) send(block, placed, 1, bad);
  send(block, placed, 1);
  EXPECT_EQ(block->states.begin()->second.index, 1);
  // Two traces for three signals: the one without any number also keeps the position but does not
  // count as a non-finite number.
  EXPECT_EQ(traced("is not a finite number, read as no number"), 2u);
}

TEST_F(ListModifyTest, InsertRemoveAndReplaceByKind) {
  // The block's kind decides which part of the value signal counts. A Text List writes the number
  // 2.5 as a text and a signal with neither part as the text null; a Number List ignores the text
  // x, and with no number it inserts nothing. Removing at position 4 of three items changes
  // nothing.
  const struct {
    std::int32_t mode;
    const char* source;
    const char* items;
    double index;
    logic::SignalNum num;
    logic::SignalStr str;
    const char* result;
  } cases[] = {
      {ListModify::MODIFY_INSERT, "logic.data.TextList", R"(["a"])", 1, 2.5, std::nullopt, R"(["2.5","a"])"},
      {ListModify::MODIFY_INSERT, "logic.data.TextList", R"(["a"])", 1, std::nullopt, std::nullopt, R"(["null","a"])"},
      {ListModify::MODIFY_INSERT, "logic.data.NumberList", "[1]", 2, 4, std::string("x"), "[1,4]"},
      {ListModify::MODIFY_INSERT, "logic.data.NumberList", "[1]", 2, std::nullopt, std::string("x"), "[1]"},
      {ListModify::MODIFY_REMOVE, "logic.data.NumberList", "[1,2,3]", 2, std::nullopt, std::nullopt, "[1,3]"},
      {ListModify::MODIFY_REMOVE, "logic.data.NumberList", "[1,2,3]", 4, std::nullopt, std::nullopt, "[1,2,3]"},
      {ListModify::MODIFY_REPLACE, "logic.data.NumberList", "[1,2]", 1, 9, std::nullopt, "[9,2]"},
      // Past the end the list grows to the position, the places between holding no value.
      {ListModify::MODIFY_REPLACE, "logic.data.TextList", R"(["a","b"])", 5, std::nullopt, std::string("v"),
       R"(["a","b",null,null,"v"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.items + " at " + std::to_string(c.index));
    EXPECT_EQ(after(modify(c.mode, c.source), c.items, c.index, c.num, c.str), c.result);
    // got() also empties the recorder, which the blocks of all cases share, so the next case
    // counts from zero.
    EXPECT_EQ(got().size(), 1u);  // fired once, for the value signal
  }
}

TEST_F(ListModifyTest, AReplaceBeyondTheValueModelsLimitIsRefused) {
  auto block = modify(ListModify::MODIFY_REPLACE);
  EXPECT_EQ(after(block, R"(["a"])", 1e12, std::nullopt, std::string("v")), R"(["a"])");
  EXPECT_EQ(after(block, R"(["a"])", static_cast<double>(Dynamic::kMaxLength) + 1, std::nullopt, std::string("v")),
            R"(["a"])");
  EXPECT_EQ(traced("refused"), 2u);
  EXPECT_EQ(got().size(), 2u);  // the list still goes on
  // The last place the value model allows is written.
  send(block, placed, 1, static_cast<double>(Dynamic::kMaxLength));
  // No new list is sent here, so the replace works on the one-item list still held from the last
  // refusal. Position kMaxLength is the zero-based place kMaxLength - 1, which makes the list
  // exactly kMaxLength long.
  send(block, placed, 2, std::nullopt, std::string("v"));
  ASSERT_TRUE(lastList());
  EXPECT_EQ(lastList()->size(), Dynamic::kMaxLength);
}

TEST_F(ListModifyTest, WorksOnTheListItselfUnlessCopying) {
  for (const bool copy : {false, true}) {
    auto block = modify(ListModify::MODIFY_REMOVE, "logic.data.TextList", copy);
    const auto given = listOf(R"(["a","b"])");
    send(block, placed, 0, std::nullopt, std::nullopt, given);
    send(block, placed, 2);
    EXPECT_EQ(json(given), copy ? R"(["a","b"])" : R"(["b"])");
    // This compares the list pointers, not the items: without copy the sender's own list is
    // changed and passed on.
    EXPECT_EQ(lastList() == given, !copy);
  }
}

TEST_F(ListModifyTest, MisuseIsTracedAndTheListStillGoesOn) {
  auto untyped = modify(ListModify::MODIFY_INSERT, nullptr);
  send(untyped, placed, 2, 1.0);  // no list yet: nothing fires
  EXPECT_TRUE(got().empty());
  EXPECT_EQ(traced("Warning, cannot modify missing list :/"), 1u);
  send(untyped, placed, 0);
  EXPECT_EQ(traced("Error! null list input in ListModify"), 1u);
  EXPECT_EQ(after(untyped, "[1]", std::nullopt, 2.0), "[1]");
  EXPECT_EQ(traced("Error! I have no idea what type of list for insert :("), 1u);
  EXPECT_EQ(after(modify(ListModify::MODIFY_REPLACE, nullptr), "[1]", std::nullopt, 2.0), "[1]");
  EXPECT_EQ(traced("Error! I have no idea what type of list for replace :("), 1u);
}

TEST_F(ListModifyTest, RecordsGoWithResetsAndCleanUps) {
  auto block = modify(ListModify::MODIFY_REMOVE);
  for (const auto& e : {placed, spawned, kept}) {
    send(block, e, 0, std::nullopt, std::nullopt, listOf("[1,2]"));
    send(block, e, 1, 2.0);
  }
  // The clean-up takes the record of spawned and the level reset that of placed, which leaves only
  // the one of kept.
  spawned->cleanup();
  logic::Node::resetAll(false);
  ASSERT_EQ(block->states.size(), 1u);
  EXPECT_EQ(block->states.begin()->second.index, 1);  // the persistent entity's record stays
  block->resetEntity(kept);
  EXPECT_TRUE(block->states.empty());
}

TEST_F(ListModifyTest, ASavedGraphWithAnUnknownModeLoadsAndRuns) {
  const auto document = platform::dynamic::Json::parse(R"({"id":7,"version":3,"data":{"behavior":{"v":"2","nodes":[
      {"id":"TTTTTTTTTTTTTTT1","behaviorType":"logic.data.TextList","y":0,"inputCount":7,"outputCount":5,
       "startVal":["a","b"]},
      {"id":"MMMMMMMMMMMMMMM1","behaviorType":"logic.data.ListModify","y":100,"inputCount":3,"outputCount":1,
       "mode":9,"copy":"maybe"},
      {"id":"RRRRRRRRRRRRRRR1","behaviorType":"test.Recorder","y":200,"inputCount":2,"outputCount":1}],
    "links":[{"input_id":"MMMMMMMMMMMMMMM1i0","output_id":"TTTTTTTTTTTTTTT1o0"},
             {"input_id":"RRRRRRRRRRRRRRR1i0","output_id":"MMMMMMMMMMMMMMM1o0"}]}}})");
  ASSERT_TRUE(document);
  const auto cls = core::EntityClass::create(4);
  cls->addBehaviorsFromJSON(*document);
  EXPECT_EQ(traced("unknown mode 9"), 1u);
  EXPECT_EQ(traced("unable to deserialize property:copy"), 1u);
  std::shared_ptr<logic::data::ListBlock> list;
  std::shared_ptr<ListModify> block;
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    if (!list) list = std::dynamic_pointer_cast<logic::data::ListBlock>(node);
    if (!block) block = std::dynamic_pointer_cast<ListModify>(node);
  }
  ASSERT_TRUE(list && block);
  EXPECT_EQ(block->name, "Text List Modify");
  EXPECT_EQ(block->get_status(), "Unknown");
  const auto entity = testsupport::entityOf(cls, 1);
  // The text list sends its start list over the loaded link into input 0, so the modify block
  // holds a list before the value signal comes.
  send(list, entity, logic::data::ListBlock::ALL);
  send(block, entity, 2, std::nullopt, std::string("v"));
  EXPECT_EQ(traced("Error! Invalid MODIFY mode found:9"), 1u);
  // Recorder hits are shared by all recorders, so lastList() sees what the loaded graph's own
  // recorder caught; the unknown mode passed the list on unchanged.
  EXPECT_EQ(json(lastList()), R"(["a","b"])");
}

}  // namespace
}  // namespace list_blocks
