// The Text block: each input's effect on an entity's text and what it sends, the byte and character rules,
// resets, spawned entities, the status line, saved records and texts that would grow past the limit.
#include "logic/data/TextBlock.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "logic/logic/LogicBlockSupport.hpp"

namespace text_block_test {

using logic::data::TextBlock;
using logic_blocks::Strings;
using platform::Dynamic;

constexpr int SET = TextBlock::IN_SET, GET = TextBlock::IN_GET, CHAR = TextBlock::IN_CHAR, ADD = TextBlock::IN_ADD,
              SPLIT = TextBlock::IN_SPLIT;

// What reached the recorder since the last call: "out:<text>" for output 0; "split:" and the items each in
// brackets for output 1.
Strings received() {
  Strings out;
  for (const auto& h : testblocks::Recorder::hits()) {
    if (h.index == 0) {
      out.push_back("out:" + h.str.value_or("<none>"));
      continue;
    }
    // The brackets make empty pieces visible: a,,b gives [a][][b], while an empty list gives
    // split: with nothing after it.
    std::string items = "split:";
    for (const auto& item : *h.list) items += "[" + item.toText() + "]";
    out.push_back(items);
  }
  testblocks::Recorder::hits().clear();
  return out;
}

// Tests send signals to the block and compare received(), which drains the recorder, so each
// comparison covers only what came since the one before.
class TextBlockTest : public logic_blocks::LogicBlockTest {
 protected:
  std::shared_ptr<TextBlock> text(const Dynamic& record = {}) {
    return block<TextBlock>("logic.data.TextBlock", {0, 1}, record);
  }
};

TEST_F(TextBlockTest, InputsChangeAndSendTheEntitysText) {
  // Empty braces stand for a part that the signal lacks, which differs from a present but empty
  // text or a zero.
  struct Step {
    int index;
    logic::SignalNum num;
    logic::SignalStr str;
    logic::SignalList list = nullptr;
  };
  const auto list = [](std::initializer_list<Dynamic> items) { return Dynamic::list(items).asList(); };
  struct Case {
    const char* what;
    const char* start;
    std::vector<Step> steps;
    Strings sent;
  };
  // Where several parts arrive, set takes a list or a text before the number, so 7 with a list
  // stores 1,2.5, while char takes the number 3 over the text 1. The text under + grows with each
  // signal, to a3 and then a30.1. After a match split goes on behind it, so aaa on aa leaves an
  // empty piece and a.
  const Case cases[] = {
      {"get sends the start text", "hi", {{GET, 5, {}}}, {"out:hi"}},
      {"an empty start text sends the empty text", "", {{GET, {}, {}}}, {"out:"}},
      {"set sends nothing; get sends the new text", "hi", {{SET, {}, "yo"}, {GET, {}, {}}}, {"out:yo"}},
      {"set keeps an empty text", "hi", {{SET, 4, ""}, {GET, {}, {}}}, {"out:"}},
      {"set joins a list", "", {{SET, 7, {}, list({1, 2.5})}, {GET, {}, {}}}, {"out:1,2.5"}},
      {"set writes a number", "", {{SET, 1.0 / 3, {}}, {GET, {}, {}}}, {"out:0.333333333333333"}},
      {"set with nothing is null", "", {{SET, {}, {}}, {GET, {}, {}}}, {"out:null"}},
      {"+ appends a number's text", "a", {{ADD, 3, {}}, {ADD, 0.1, {}}}, {"out:a3", "out:a30.1"}},
      {"+ prefers the text to the number", "a", {{ADD, 3, "b"}}, {"out:ab"}},
      {"+ with nothing appends null", "", {{ADD, {}, {}}}, {"out:null"}},
      {"an input past the last is get", "hi", {{7, {}, {}}}, {"out:hi"}},
      {"char counts bytes from 1", "abc", {{CHAR, 1, {}}, {CHAR, 3, {}}}, {"out:a", "out:c"}},
      {"char truncates", "abc", {{CHAR, 1.9, {}}, {CHAR, -0.5, {}}}, {"out:a", "out:"}},
      {"char out of range is empty", "abc", {{CHAR, 0, {}}, {CHAR, -1, {}}, {CHAR, 4, {}}, {CHAR, 1e300, {}}},
       {"out:", "out:", "out:", "out:"}},
      {"char reads a text's decimal prefix", "abc", {{CHAR, {}, " 2x"}, {CHAR, {}, "x"}, {CHAR, {}, {}}},
       {"out:b", "out:", "out:"}},
      {"char prefers the number", "abc", {{CHAR, 3, "1"}}, {"out:c"}},
      {"char sends one byte of a wide character", "\xC3\xA9", {{CHAR, 2, {}}}, {"out:\xA9"}},
      {"split keeps empty pieces", "a,,b", {{SPLIT, {}, ","}}, {"split:[a][][b]"}},
      {"split without the separator", "abc", {{SPLIT, {}, ","}}, {"split:[abc]"}},
      {"split of the empty text", "", {{SPLIT, {}, ","}}, {"split:[]"}},
      {"split at a trailing separator", "a,", {{SPLIT, {}, ","}}, {"split:[a][]"}},
      {"split without overlaps", "aaa", {{SPLIT, {}, "aa"}}, {"split:[][a]"}},
      {"split on the empty separator", "ab", {{SPLIT, {}, ""}}, {"split:[a][b]"}},
      {"split on empty keeps characters whole", "h\xC3\xA9!", {{SPLIT, {}, ""}}, {"split:[h][\xC3\xA9][!]"}},
      {"split on empty, an invalid byte alone", "\xFFz", {{SPLIT, {}, ""}}, {"split:[\xFF][z]"}},
      {"split of the empty text on empty", "", {{SPLIT, {}, ""}}, {"split:"}},
      {"split on a number", "a1b", {{SPLIT, 1, {}}}, {"split:[a][b]"}},
      {"split on nothing is on null", "xnully", {{SPLIT, {}, {}}}, {"split:[x][y]"}},
  };
  for (const auto& c : cases) {
    auto b = text();
    // The start text is set before any signal because an entity with no text of its own begins
    // from it.
    b->set_startVal(c.start);
    for (const auto& step : c.steps) send(b, placed, step.index, step.num, step.str, step.list);
    EXPECT_EQ(received(), c.sent) << c.what;
  }
}

TEST_F(TextBlockTest, SplitIsTracedAndLeavesTheTextAlone) {
  auto b = text(Dynamic::record({{"startVal", "a,b"}}));
  send(b, placed, SPLIT, std::nullopt, ",");
  EXPECT_EQ(traced("split 'a,b' on ','"), 1u);
  send(b, placed, GET);
  EXPECT_EQ(received(), (Strings{"split:[a][b]", "out:a,b"}));
}

TEST_F(TextBlockTest, NonFiniteCharPositionsAreTracedAndSendTheEmptyText) {
  auto b = text(Dynamic::record({{"startVal", "abc"}}));
  send(b, placed, CHAR, NAN);
  send(b, placed, CHAR, INFINITY);
  // 1e999 is well formed but too large for a double, so it is traced like the two non-finite
  // numbers and makes the third.
  send(b, placed, CHAR, std::nullopt, "1e999");
  EXPECT_EQ(received(), (Strings{"out:", "out:", "out:"}));
  EXPECT_EQ(traced("read as no number"), 3u);
}

TEST_F(TextBlockTest, EntitiesKeepTheirOwnTextsUntilTheyStartOver) {
  auto b = text(Dynamic::record({{"startVal", "s"}}));
  send(b, placed, SET, std::nullopt, "p");
  send(b, kept, SET, std::nullopt, "k");
  send(b, placed, GET);
  send(b, kept, GET);
  EXPECT_EQ(received(), (Strings{"out:p", "out:k"}));

  b->reset(false);  // the kept entity does not take part in level resets
  send(b, placed, GET);
  send(b, kept, GET);
  EXPECT_EQ(received(), (Strings{"out:s", "out:k"}));

  // Unlike the level reset, a direct reset drops the kept entity's text, so get sends the start
  // text again.
  b->resetEntity(kept);
  send(b, kept, GET);
  auto fresh = testsupport::entityOf(graph.cls, 11);
  b->resetEntity(fresh);
  // Resetting an entity that never had a signal must not create a text for it.
  EXPECT_FALSE(b->states.contains(fresh));
  EXPECT_EQ(received(), (Strings{"out:s"}));
}

TEST_F(TextBlockTest, ASpawnedEntityListsTheBlockOnceAndDropsItsTextWhenCleanedUp) {
  auto b = text();
  send(b, spawned, ADD, std::nullopt, "x");
  send(b, spawned, CHAR, 1);
  send(b, placed, GET);
  // Two signals came for the spawned entity, yet the block is listed once; the placed entity does
  // not list it at all.
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(spawned->nodeRefs->front().lock(), b);
  EXPECT_TRUE(placed->nodeRefs->empty());
  spawned->cleanup();
  EXPECT_FALSE(b->states.contains(spawned));
  // What remains belongs to placed, for which a get alone was enough to make an entry.
  EXPECT_EQ(b->states.size(), 1u);

  send(b, nullptr, GET);
  EXPECT_EQ(traced("evaluate called with null entity!"), 1u);
  // The signal without an entity is traced and sends nothing, so only the three texts sent before
  // it appear.
  EXPECT_EQ(received(), (Strings{"out:x", "out:x", "out:"}));
}

TEST_F(TextBlockTest, TheStatusShowsTheStartTextAndInLivePlayTheNewText) {
  auto b = text(Dynamic::record({{"startVal", ""}}));
  EXPECT_EQ(b->get_status(), "empty");
  b->set_startVal(" ");
  EXPECT_EQ(b->get_status(), "\" \"");
  b->set_startVal("go");
  send(b, placed, SET, std::nullopt, "not live");
  EXPECT_EQ(b->get_status(), "go");

  RunState::live = true;
  send(b, placed, SET, std::nullopt, "");
  EXPECT_EQ(b->get_status(), "empty");
  send(b, placed, ADD, std::nullopt, "ab");
  EXPECT_EQ(b->get_status(), "ab");
  logic::LiveMode::set_watching(kept);  // "set" shows only the watched entity's text, "+" every entity's
  send(b, placed, SET, std::nullopt, "unwatched");
  EXPECT_EQ(b->get_status(), "ab");
  // Watching affects only what is shown: the set above did store its text, so + makes unwatched!
  // from it and shows that.
  send(b, placed, ADD, std::nullopt, "!");
  EXPECT_EQ(b->get_status(), "unwatched!");
  b->reset(false);
  EXPECT_EQ(b->get_status(), "go");
}

TEST_F(TextBlockTest, RecordsRestoreAndSaveTheStartText) {
  auto b = text(Dynamic::record({{"startVal", "hello"}, {"tag", "t"}}));
  EXPECT_EQ(b->get_startVal(), "hello");
  EXPECT_EQ(b->get_tag(), "t");
  EXPECT_EQ(b->data().field("startVal").toText(), "hello");

  // Other kinds are taken in their text form; a text past the limit is refused with a trace.
  EXPECT_EQ(text(Dynamic::record({{"startVal", 5}}))->get_startVal(), "5");
  // An empty value gives an empty start text, not the text null that a set with nothing stores.
  EXPECT_EQ(text(Dynamic::record({{"startVal", Dynamic()}}))->get_startVal(), "");
  auto huge = text(Dynamic::record({{"startVal", std::string(Dynamic::kMaxLength + 1, 'x')}}));
  EXPECT_EQ(huge->get_startVal(), "");
  EXPECT_EQ(traced("longer than"), 1u);
}

TEST_F(TextBlockTest, ATextFedBackIntoPlusStopsAtTheLongestTextAValueMayHold) {
  auto b = text(Dynamic::record({{"startVal", "ab"}}));
  // The output feeds the block's own + input, so each sum sent is added to the same text: abcd,
  // then abcdabcd, then 16 characters. Only the refusal at the length limit ends the loop.
  testblocks::Graph::link(b, 0, b, ADD);  // every sum is added again: the text doubles
  send(b, placed, ADD, std::nullopt, "cd");
  EXPECT_EQ(traced("refused"), 1u);
  ASSERT_TRUE(b->states.contains(placed));
  const auto held = b->states.at(placed).size();
  EXPECT_LE(held, Dynamic::kMaxLength);
  // Twice the held length is over the limit, so the text stopped at the last doubling that fits,
  // not earlier.
  EXPECT_GT(held * 2, Dynamic::kMaxLength);

  // A joined list past the limit leaves the text as it was.
  const Dynamic inner = Dynamic::list({std::string(Dynamic::kMaxLength / 2, 'w')});
  // Each inner list holds a text of half the limit. Three of them joined come to about one and a
  // half times the limit, so the set is refused though each part fits.
  send(b, placed, SET, std::nullopt, std::nullopt, Dynamic::list({inner, inner, inner}).asList());
  EXPECT_EQ(b->states.at(placed).size(), held);
  EXPECT_EQ(traced("refused"), 2u);
}

}  // namespace text_block_test
