// The Text List and Number List blocks: each entity's own list made from the start list, what the seven
// inputs do to it and send, which lists are shared, and when the lists go.
#include <cmath>
#include <limits>

#include "logic/data/ListFixture.hpp"
#include "logic/data/NumberList.hpp"
#include "logic/data/TextList.hpp"

namespace list_blocks {
namespace {

using logic::data::ListBlock;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sent values read as output index, kind and value: "1:s b" is the text b from output 1, "1:n 0"
// the number 0. `got()` hands over what was sent since the last call and empties it, so each check
// sees only its own sends.
class ListHolderTest : public ListBlockTest {
 protected:
  std::shared_ptr<ListBlock> textList(const char* start = R"(["a","b","c"])") {
    return wired<ListBlock>("logic.data.TextList", Dynamic::record({{"startVal", *platform::dynamic::Json::parse(start)}}));
  }
  std::shared_ptr<ListBlock> numberList(const char* start = "[1,2,3]") {
    return wired<ListBlock>("logic.data.NumberList",
                            Dynamic::record({{"startVal", *platform::dynamic::Json::parse(start)}}));
  }
};

// The number is cut to a whole and held between 1 and the length. In a list of three, 2.9 gives
// item 2, 0.5 gives item 1 and 7 gives item 3. With no number a text list sends nothing and a
// number list sends 0.
TEST_F(ListHolderTest, OnePicksAOneBasedPositionHeldToTheListAndTruncated) {
  auto texts = textList();
  auto numbers = numberList("[10,20,30]");
  auto emptyTexts = textList("[]");
  auto emptyNumbers = numberList("[]");
  const struct {
    logic::SignalNum num;
    const char* text;
    const char* number;
  } cases[] = {
      {0.5, "1:s a", "1:n 10"}, {1.0, "1:s a", "1:n 10"},   {2.9, "1:s b", "1:n 20"}, {7.0, "1:s c", "1:n 30"},
      {-3.0, "1:s a", "1:n 10"}, {std::nullopt, "1:nothing", "1:n 0"},
      // Not numbers a position can be cut from: traced, and picked as no number.
      {kNaN, "1:nothing", "1:n 0"}, {kInf, "1:nothing", "1:n 0"}, {-kInf, "1:nothing", "1:n 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num ? platform::system::num::numberToString(*c.num) : "none");
    send(texts, placed, ListBlock::ONE, c.num);
    EXPECT_EQ(got(), Strings{c.text});
    send(numbers, placed, ListBlock::ONE, c.num);
    EXPECT_EQ(got(), Strings{c.number});
    // An empty list has no position to hold to, so each case ends like the one with no number.
    send(emptyTexts, placed, ListBlock::ONE, c.num);
    send(emptyNumbers, placed, ListBlock::ONE, c.num);
    EXPECT_EQ(got(), (Strings{"1:nothing", "1:n 0"}));
  }
  // Three numbers that are not finite, each sent to four blocks; the missing number adds no trace.
  EXPECT_EQ(traced("is not a finite number, read as no number"), 12u);
}

TEST_F(ListHolderTest, EachEntityGetsItsOwnCopyOfTheStartListAndAllSendsThatListItself) {
  auto block = textList(R"(["x","y"])");
  send(block, placed, ListBlock::ALL);
  const auto first = lastList();
  ASSERT_TRUE(first);
  EXPECT_NE(first, block->get_startVal());
  // Changed downstream: the entity's later "all" sends the change, the start list and others keep theirs.
  first->push_back("z");
  send(block, placed, ListBlock::ALL);
  EXPECT_EQ(lastList(), first);
  // `spawned` sends for the first time after `placed` changed its list, and still gets the
  // untouched start items.
  send(block, spawned, ListBlock::ALL);
  EXPECT_EQ(json(lastList()), R"(["x","y"])");
  EXPECT_EQ(json(block->get_startVal()), R"(["x","y"])");
  EXPECT_EQ(block->get_status(), "x,y");
  EXPECT_EQ(json(block->listOf(placed)), R"(["x","y","z"])");
}

TEST_F(ListHolderTest, TextListSetSharesTheListItIsGivenNumberListSetCopiesIt) {
  auto a = textList(R"(["p"])");
  auto b = textList("[]");
  send(a, placed, ListBlock::ALL);
  send(b, placed, ListBlock::SET, std::nullopt, std::nullopt, lastList());
  // Clears the "all" just sent, so the last check sees only "set" and "push".
  got();
  send(b, placed, ListBlock::PUSH, std::nullopt, std::string("q"));
  send(a, placed, ListBlock::PUSH, std::nullopt, std::string("r"));
  // Equal pointers: both blocks hold one list object, so the q pushed through `b` and the r pushed
  // through `a` both show in it.
  EXPECT_EQ(a->listOf(placed), b->listOf(placed));
  EXPECT_EQ(json(b->listOf(placed)), R"(["p","q","r"])");
  // A list pushed in replaces the list with a new one: the sharing ends there.
  send(b, placed, ListBlock::PUSH, std::nullopt, std::nullopt, listOf(R"(["s"])"));
  EXPECT_NE(a->listOf(placed), b->listOf(placed));
  EXPECT_EQ(json(a->listOf(placed)), R"(["p","q","r"])");
  EXPECT_EQ(json(b->listOf(placed)), R"(["p","q","r","s"])");

  auto n = numberList("[]");
  const auto given = listOf("[4,5]");
  send(n, placed, ListBlock::SET, std::nullopt, std::nullopt, given);
  given->push_back(6);
  EXPECT_EQ(json(n->listOf(placed)), "[4,5]");
  // No list: a new empty one.
  send(n, placed, ListBlock::SET);
  EXPECT_EQ(json(n->listOf(placed)), "[]");
  EXPECT_TRUE(got().empty());  // "set" and "push" send nothing
}

// A pushed list is appended item by item: 0.1, then 3 and 4.
TEST_F(ListHolderTest, PushTakesTheValueOfTheListsKind) {
  auto texts = textList("[]");
  auto numbers = numberList("[]");
  send(texts, placed, ListBlock::PUSH, 2.0, std::string("t"));  // the text wins
  send(texts, placed, ListBlock::PUSH, 2.5);                     // the number's text
  send(texts, placed, ListBlock::PUSH);                          // nothing
  send(numbers, placed, ListBlock::PUSH, std::nullopt, std::string("7"));  // a text alone: nothing
  send(numbers, placed, ListBlock::PUSH, 0.1);
  send(numbers, placed, ListBlock::PUSH, std::nullopt, std::nullopt, listOf("[3,4]"));
  EXPECT_EQ(json(texts->listOf(placed)), R"(["t","2.5"])");
  EXPECT_EQ(json(numbers->listOf(placed)), "[0.1,3,4]");
}

TEST_F(ListHolderTest, PushPastTheValueModelsLimitIsRefused) {
  auto block = textList("[]");
  const auto full = Dynamic::makeList(Dynamic::kMaxLength, Dynamic("x"));
  // A text list shares what it is given, so `full` is now the entity's own list. A refused push
  // has to leave that object in place, even when a list is pushed, which otherwise swaps in a new
  // one.
  send(block, placed, ListBlock::SET, std::nullopt, std::nullopt, full);
  send(block, placed, ListBlock::PUSH, std::nullopt, std::string("one more"));
  send(block, placed, ListBlock::PUSH, std::nullopt, std::nullopt, listOf(R"(["two"])"));
  EXPECT_EQ(traced("cannot take 1 more"), 2u);
  EXPECT_EQ(block->listOf(placed), full);
  EXPECT_EQ(full->size(), Dynamic::kMaxLength);
}

TEST_F(ListHolderTest, PopJoinAndFind) {
  auto texts = textList(R"(["a","b"])");
  auto numbers = numberList("[2.5,0,7]");
  send(texts, placed, ListBlock::JOIN, std::nullopt, std::string(""));
  send(texts, placed, ListBlock::JOIN, 0.5);
  send(numbers, placed, ListBlock::JOIN, std::nullopt, std::string(", "));
  send(texts, placed, ListBlock::JOIN);  // neither text nor number
  EXPECT_EQ(got(), (Strings{"3:s ab", "3:s a0.5b", "3:s 2.5, 0, 7"}));
  EXPECT_EQ(traced("did not join!"), 1u);
  EXPECT_EQ(traced("join with string:, "), 1u);

  send(texts, placed, ListBlock::FIND, std::nullopt, std::string("b"));
  send(texts, placed, ListBlock::FIND, std::nullopt, std::string("zz"));
  // Positions are one-based and 0 stands for not found, so the 2 sent here means that the value 0
  // is the second item.
  send(numbers, placed, ListBlock::FIND);  // a missing number looks for 0
  send(numbers, placed, ListBlock::FIND, 7.0);
  EXPECT_EQ(got(), (Strings{"4:n 2", "4:n 0", "4:n 2", "4:n 3"}));

  // Items come off the end of the list: b first, then a.
  send(texts, placed, ListBlock::POP);
  send(texts, placed, ListBlock::POP);
  send(texts, placed, ListBlock::POP);  // empty now: nothing
  send(numbers, placed, ListBlock::POP);
  EXPECT_EQ(got(), (Strings{"2:s b", "2:s a", "2:n 7"}));

  send(texts, placed, 9);
  EXPECT_EQ(traced("unknown input in list block"), 1u);
  EXPECT_TRUE(got().empty());
}

TEST_F(ListHolderTest, ListsGoWithResetsAndCleanUpsAndComeBackFromTheStartList) {
  auto block = numberList("[1]");
  for (const auto& e : {placed, spawned, kept}) send(block, e, ListBlock::PUSH, 9.0);
  logic::Node::resetAll(false);
  // `listOf` gives null for an entity without a list and does not make one.
  EXPECT_FALSE(block->listOf(placed));
  EXPECT_EQ(json(block->listOf(kept)), "[1,9]");  // its class persists across levels
  EXPECT_FALSE(block->listOf(spawned));
  send(block, spawned, ListBlock::PUSH, 8.0);
  spawned->cleanup();
  // Only `kept` is left: the reset dropped the other two, and the clean-up took the list `spawned`
  // had made since.
  EXPECT_EQ(block->states.size(), 1u);
  // Persistence helps against the level reset only. A direct reset drops the list, and the next
  // "all" makes a new [1] without the 9.
  block->resetEntity(kept);
  send(block, kept, ListBlock::ALL);
  EXPECT_EQ(json(lastList()), "[1]");
}

TEST_F(ListHolderTest, SavedStartListsAreMadeOfTheBlocksItemsAndBadOnesAreTraced) {
  // Items are turned into the list's kind: numbers become text, while null stays null.
  auto texts = textList(R"([1,"a",null,2.5])");
  EXPECT_EQ(json(texts->get_startVal()), R"(["1","a",null,"2.5"])");
  // The number is read from the start of the text, so "2.5x" gives 2.5; true counts as 1.
  auto numbers = numberList(R"([1,"2.5x",true])");
  EXPECT_EQ(json(numbers->get_startVal()), "[1,2.5,1]");
  EXPECT_EQ(json(texts->data().field("startVal").asList()), R"(["1","a",null,"2.5"])");

  // An object is no list, so the block has an empty start list, not a null one.
  auto bad = textList(R"({"a":1})");
  EXPECT_TRUE(bad->get_startVal()->empty());
  EXPECT_EQ(bad->get_status(), "[empty]");
  EXPECT_EQ(traced("is no list; ignored"), 1u);
}

}  // namespace
}  // namespace list_blocks
