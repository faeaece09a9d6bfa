// The List Order block: the default sort by whole numbers, the numeric sort of texts (which must end with a
// comparison that is no order), reversing, the shuffle's exact draws, and working in place or on a copy.
#include <algorithm>

#include "logic/data/ListBlock.hpp"
#include "logic/data/ListFixture.hpp"
#include "logic/data/ListItems.hpp"
#include "logic/data/ListOrder.hpp"
#include "platform/system/Random.hpp"

namespace list_blocks {
namespace {

using logic::data::ListOrder;

class ListOrderTest : public ListBlockTest {
 protected:
  // Linked to the recorder unless told otherwise.
  std::shared_ptr<ListOrder> order(std::int32_t mode, bool copy = false, bool numSort = false, bool wire = true) {
    auto block = graph.add<ListOrder>("logic.data.ListOrder", std::nullopt,
                                      Dynamic::record({{"mode", mode}, {"copy", copy}, {"numSort", numSort}}));
    if (wire) link(block, 0, wide, 0);
    return block;
  }
  // Ordered as a Text List's list: the block typed by a link from a Text List before its output is linked.
  std::string ordered(std::int32_t mode, bool numSort, const std::string& items) {
    auto block = order(mode, false, numSort, false);
    link(graph.add("logic.data.TextList"), 0, block, 0);
    link(block, 0, wide, 0);
    send(block, placed, 0, std::nullopt, std::nullopt, listOf(items));
    return json(lastList());
  }
};

TEST(ListItemsTest, LeadingIntReadsDecimalDigitsClampedTo32Bits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"10", 10},          {"  -42abc", -42},        {"+7", 7},          {"apple", 0},
      {"", 0},             {"0x1F", 0},              {"- 5", 0},         {"3.9", 3},
      {"99999999999", 2147483647}, {"-99999999999999999999", -2147483648}, {"4294967296", 2147483647},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(logic::data::leadingInt(text), value) << text;
}

TEST_F(ListOrderTest, TheDefaultSortComparesWholeNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(["10","9","apple"])", R"(["apple","9","10"])"},
      {R"(["10b","9a"])", R"(["9a","10b"])"},
      // Hexadecimal is not read, and huge numbers are held at the largest Int rather than wrapped.
      {R"(["0x10","-1","99999999999","2147483647"])", R"(["-1","0x10","99999999999","2147483647"])"},
      // Equal values keep their order.
      {R"(["b","a","1","c"])", R"(["b","a","c","1"])"},
  };
  for (const auto& [items, sorted] : cases) EXPECT_EQ(ordered(1, false, items), sorted) << items;
  // A Number List counts whole numbers too: 2.7 and 2.1 are equal.
  auto numbers = order(1, false, true);
  send(numbers, placed, 0, std::nullopt, std::nullopt, listOf("[2.7,3,2.1,-0.5]"));
  EXPECT_EQ(json(lastList()), "[-0.5,2.7,2.1,3]");
  EXPECT_GE(traced("Default sort"), 1u);
}

TEST_F(ListOrderTest, TheNumericSortReadsTheNumbersTextsStartWith) {
  EXPECT_EQ(ordered(1, true, R"(["10","2.5","-1e1x"," 3"])"), R"(["-1e1x","2.5"," 3","10"])");
  EXPECT_EQ(traced("Force numeric sorting"), 1u);
  EXPECT_GE(traced("Compare 2.5/10"), 1u);
}

TEST_F(ListOrderTest, TheNumericSortEndsWithTextsThatAreNoNumbers) {
  // NaN equals everything, so the comparison is no order at all: the sort must still end, in bounds, with
  // every item kept.
  platform::system::Random::seed(11);
  std::string items = "[";
  for (int i = 0; i < 300; ++i) {
    if (i) items += ",";
    const int draw = platform::system::Random::randomInt(100);
    items += draw < 30 ? "\"x\"" : "\"" + std::to_string(draw) + "\"";
  }
  items += "]";
  auto before = listOf(items);
  const std::string sorted = ordered(1, true, items);
  auto after = listOf(sorted);
  ASSERT_EQ(after->size(), before->size());
  auto key = [](const Dynamic& d) { return *d.textPtr(); };
  std::vector<std::string> a, b;
  for (const auto& d : *before) a.push_back(key(d));
  for (const auto& d : *after) b.push_back(key(d));
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

TEST_F(ListOrderTest, InPlaceOrdersTheTextListsOwnListACopyDoesNot) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    auto source = graph.add<logic::data::ListBlock>("logic.data.TextList", std::nullopt,
                                                   Dynamic::record({{"startVal", Dynamic::list({"b", "a"})}}));
    auto block = order(2, copy, false, false);
    link(source, 0, block, 0);
    link(block, 0, wide, 0);
    send(source, placed, logic::data::ListBlock::ALL);
    EXPECT_EQ(json(lastList()), R"(["a","b"])");
    EXPECT_EQ(lastList() == source->listOf(placed), !copy);
    EXPECT_EQ(json(source->listOf(placed)), copy ? R"(["b","a"])" : R"(["a","b"])");
    got();
  }
}

TEST_F(ListOrderTest, TheShuffleDrawsAsSpecifiedAndMovesEveryItemOfThreeOrMore) {
  // Made first: making blocks and links draws from the same source.
  auto block = order(3);
  // Two items swap on a draw of 0.5 or more.
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    platform::system::Random::seed(seed);
    const bool swaps = platform::system::Random::random() >= 0.5;
    platform::system::Random::seed(seed);
    send(block, placed, 0, std::nullopt, std::nullopt, listOf(R"(["a","b"])"));
    EXPECT_EQ(json(lastList()), swaps ? R"(["b","a"])" : R"(["a","b"])") << seed;
  }
  // Longer lists swap place i with floor(draw × i), from the last place down.
  platform::system::Random::seed(5);
  std::vector<int> expected = {0, 1, 2, 3, 4};
  for (int i = 4; i >= 1; --i)
    std::swap(expected[static_cast<std::size_t>(platform::system::Random::random() * i)], expected[static_cast<std::size_t>(i)]);
  platform::system::Random::seed(5);
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[0,1,2,3,4]"));
  std::string want = "[";
  for (std::size_t i = 0; i < expected.size(); ++i) want += (i ? "," : "") + std::to_string(expected[i]);
  EXPECT_EQ(json(lastList()), want + "]");
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    platform::system::Random::seed(seed);
    send(block, placed, 0, std::nullopt, std::nullopt, listOf("[0,1,2]"));
    const auto& l = *lastList();
    EXPECT_TRUE(l[0].toInt() != 0 && l[1].toInt() != 1 && l[2].toInt() != 2) << json(lastList());
  }
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[]"));
  send(block, placed, 0, std::nullopt, std::nullopt, listOf("[1]"));
  EXPECT_EQ(json(lastList()), "[1]");
}

TEST_F(ListOrderTest, AnUnknownModeOrNoListIsTraced) {
  auto block = order(9);
  EXPECT_EQ(block->get_status(), "Unknown");
  EXPECT_EQ(traced("unknown mode 9"), 1u);
  send(block, placed, 0, 4.0, std::string("t"), listOf("[2,1]"));
  EXPECT_EQ(traced("Error! Invalid ORDER mode found:9"), 1u);
  EXPECT_EQ(got(), Strings{"0:mixed"});  // the list, number and text sent on
  send(block, placed, 0, 4.0);
  EXPECT_TRUE(got().empty());
  EXPECT_EQ(traced("nothing to order"), 1u);
  EXPECT_EQ(order(2, true)->get_status(), "Copy & Reverse");
  EXPECT_EQ(wired<ListOrder>("logic.data.ListOrder", Dynamic::record({{"mode", "up"}}))->get_mode(), 1);
}

}  // namespace
}  // namespace list_blocks
