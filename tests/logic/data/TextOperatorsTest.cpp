// The text operator blocks: To Number, Text Sanitize, Text Length, Text Compare, Text Case and Clipboard,
// signal by signal, with Text Compare's per-entity A text and the blocks' saved modes.
#include <cmath>

#include "logic/data/ClipboardCopy.hpp"
#include "logic/data/TextCase.hpp"
#include "logic/data/TextCompare.hpp"
#include "logic/data/TextLength.hpp"
#include "logic/data/TextSanitize.hpp"
#include "logic/data/ToNumber.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/app/Clipboard.hpp"

namespace text_operators_test {

using logic_blocks::Strings;
using platform::Dynamic;

// One signal into a block.
struct In {
  // Empty braces leave a part out: {{}, "a"} is a text alone and {3, {}} a number alone. {{}, ""}
  // still carries a text, an empty one, and the blocks treat it differently from no text at all.
  logic::SignalNum num;
  logic::SignalStr str;
  logic::SignalList list = nullptr;
};

// What reached the recorder since the last call: the output index and what the signal carried.
Strings received() {
  Strings out;
  for (const auto& h : testblocks::Recorder::hits())
    out.push_back(std::to_string(h.index) + ":" + testblocks::carried(h));
  // The hits sit in one static list, so without this clear the next call would report the same
  // signals again and run() would blame them on the wrong input.
  testblocks::Recorder::hits().clear();
  return out;
}

class TextOperatorsTest : public logic_blocks::LogicBlockTest {
 protected:
  // Each signal into input `index` of a fresh block of `path`; what came out, one entry per signal ("-" when
  // nothing did).
  Strings run(const char* path, const std::vector<In>& signals, int index = 0, const Dynamic& record = {}) {
    // One block takes the whole list of signals in order, so anything an earlier signal leaves in
    // it is still there for the later ones.
    auto b = block<logic::Node>(path, {0, 1}, record);
    Strings out;
    for (const auto& in : signals) {
      send(b, placed, index, in.num, in.str, in.list);
      const Strings got = received();
      // Two or more outputs for one signal become "several", which no expected list contains, so a
      // block that fires twice fails the comparison instead of shifting the later entries.
      out.push_back(got.empty() ? "-" : got.size() == 1 ? got[0] : "several");
    }
    return out;
  }
};

TEST_F(TextOperatorsTest, ToNumberReadsTheDecimalPrefixOrPassesANumber) {
  // A text that holds no number still gives 0, and so does an empty one; a signal with neither
  // part sends nothing. 4294967297 is 2^32 + 1, so a wrap to 32 bits would show up as 1. A number
  // without text is passed on unchanged, even NaN.
  EXPECT_EQ(run("logic.data.ToNumber", {{{}, "12abc"},
                                        {{}, "  -2.5e1"},
                                        {{}, "abc"},
                                        {{}, ""},
                                        {{}, "   "},
                                        {{}, "0x10"},
                                        {9, "4294967297"},  // the text wins, read without wrapping
                                        {7.5, {}},
                                        {{}, {}},
                                        {NAN, {}}}),
            (Strings{"0:n 12", "0:n -25", "0:n 0", "0:n 0", "0:n 0", "0:n 0", "0:n 4294967297", "0:n 7.5", "-",
                     "0:n NaN"}));
}

TEST_F(TextOperatorsTest, TextSanitizePassesPlainAsciiAsGoodAndTracesEachBadByte) {
  // Output 0 carries good texts and output 1 bad ones. Line feed, carriage return and byte 0x7F
  // count as good, a tab and bytes above 0x7F as bad. A number alone goes out as its text "3", and
  // an empty signal leaves by output 1 carrying nothing.
  EXPECT_EQ(run("logic.data.TextSanitize", {{{}, "a\nb\rc"},
                                            {{}, "tab\there"},
                                            {{}, "del\x7F"},
                                            {{}, "\xC3\xA9"},
                                            {{}, ""},
                                            {3, {}},
                                            {{}, {}}}),
            (Strings{"0:s a\nb\rc", "1:s tab\there", "0:s del\x7F", "1:s \xC3\xA9", "0:s ", "0:s 3", "1:nothing"}));
  EXPECT_EQ(traced("TextSanitize scrubbing invalid char: '\t' code:9"), 1u);
  EXPECT_EQ(traced("code:195"), 1u);
  EXPECT_EQ(traced("code:169"), 1u);
  // Traces are per byte, not per text: one for the tab and one for each of the two bytes 0xC3
  // (195) and 0xA9 (169).
  EXPECT_EQ(traced("TextSanitize scrubbing"), 3u);

  // A long bad text lists its first bad bytes and counts the rest.
  trace.clear();
  run("logic.data.TextSanitize", {{{}, std::string(1000, '\x01')}});
  // 1000 bad bytes less the 968 reported as not listed leaves 32 traced ones, so a change of
  // kTracedBytes must change the 968 below too.
  EXPECT_EQ(traced("TextSanitize scrubbing"), logic::data::TextSanitize::kTracedBytes);
  EXPECT_EQ(traced("968 more invalid chars not listed"), 1u);
}

TEST_F(TextOperatorsTest, TextLengthCountsBytes) {
  // The one accented character is two bytes and counts as 2. A signal without text still fires,
  // with 0: the number 42 is not turned into digits and measured.
  EXPECT_EQ(run("logic.data.TextLength", {{{}, "\xC3\xA9"}, {{}, ""}, {42, {}}, {{}, {}}}),
            (Strings{"0:n 2", "0:n 0", "0:n 0", "0:n 0"}));
}

TEST_F(TextOperatorsTest, TextCompareComparesBytesInEachMode) {
  using logic::data::TextCompare;
  // MODE_CONTAINS looks for b inside a, MODE_CONTAINS_REVERSE for a inside b, so "ell" and "Hello"
  // change places between them. An empty text is found in any other. A mode outside 0 to 3 matches
  // nothing, not even two equal texts.
  const struct {
    std::int32_t mode;
    const char* a;
    const char* b;
    bool yes;
  } cases[] = {
      {TextCompare::MODE_MATCH, "Hello", "Hello", true},
      {TextCompare::MODE_MATCH, "Hello", "hello", false},
      {TextCompare::MODE_CONTAINS, "Hello", "ell", true},
      {TextCompare::MODE_CONTAINS, "ell", "Hello", false},
      {TextCompare::MODE_CONTAINS, "Hello", "", true},
      {TextCompare::MODE_STARTSWITH, "Hello", "He", true},
      {TextCompare::MODE_STARTSWITH, "Hello", "lo", false},
      {TextCompare::MODE_STARTSWITH, "Hello", "", true},
      {TextCompare::MODE_CONTAINS_REVERSE, "ell", "Hello", true},
      {TextCompare::MODE_CONTAINS_REVERSE, "", "x", true},
      {TextCompare::MODE_CONTAINS_REVERSE, "Hello", "ell", false},
      {4, "x", "x", false},
      {-1, "", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextCompare::compare(c.mode, c.a, c.b), c.yes) << c.mode << " '" << c.a << "' '" << c.b << "'";
}

TEST_F(TextOperatorsTest, TextCompareKeepsEachEntitysATextAndPassesTheBSignalOn) {
  using logic::data::TextCompare;
  // Input 0 stores the A text of the sending entity, input 1 compares a B text with it, or with
  // hsv if that entity has stored none. A match leaves by output 0, a miss by output 1.
  auto b = block<TextCompare>("logic.data.TextCompare");
  // Nothing sent to A and an empty hsv: an empty B matches in every mode, another B only in mode 3.
  for (std::int32_t mode = 0; mode < 4; ++mode) {
    b->mode = mode;
    send(b, placed, 1, std::nullopt, "");
    send(b, placed, 1, std::nullopt, "x");
  }
  // Four empty B texts match, and "x" matches in mode 3 because the empty A is contained in it:
  // five matches and three misses, which the trace counts further down include.
  EXPECT_EQ(received(), (Strings{"0:s ", "1:s x", "0:s ", "1:s x", "0:s ", "1:s x", "0:s ", "0:s x"}));

  b->mode = TextCompare::MODE_MATCH;
  b->hsv = "h";
  send(b, placed, 0, 5, "p");   // A fires nothing
  send(b, placed, 0, 5);        // an A without text is ignored
  send(b, spawned, 0, std::nullopt, "s");
  send(b, placed, 1, std::nullopt, "p");
  send(b, spawned, 1, std::nullopt, "p");
  send(b, kept, 1, std::nullopt, "h");
  send(b, placed, 1, 7);  // a B without text fires nothing
  // The entities differ only in their A: placed has "p" and matches, spawned has "s" and misses,
  // kept has none and matches through hsv "h". Had the number-only signal wiped the A of placed,
  // "p" would have been compared with "h" and missed.
  EXPECT_EQ(received(), (Strings{"0:s p", "1:s p", "0:s h"}));
  EXPECT_EQ(traced("match found:true"), 7u);  // five above, two here
  // Three misses come from the mode loop and one from spawned, whose "s" was compared with "p".
  EXPECT_EQ(traced("match found:false"), 4u);

  // B's number and list go along.
  const auto list = Dynamic::list({4}).asList();
  send(b, placed, 1, 3, "p", list);
  ASSERT_EQ(testblocks::Recorder::hits().size(), 1u);
  const auto& hit = testblocks::Recorder::hits()[0];
  EXPECT_EQ(hit.num, 3);
  EXPECT_EQ(hit.list, list);
  // `hit` refers into this list, so it is emptied only after the checks; left full, the hit would
  // turn up in the received() at the end.
  testblocks::Recorder::hits().clear();

  // spawned sent two signals but is tied to the block once. Its cleanup has to remove its entry
  // from b->states, or the block would hold on to the state of an entity that is gone.
  EXPECT_EQ(spawned->nodeRefs->size(), 1u);
  spawned->cleanup();
  EXPECT_FALSE(b->states.contains(spawned));
  b->resetEntity(placed);  // B compares against hsv again
  send(b, placed, 1, std::nullopt, "h");
  send(b, kept, 0, std::nullopt, "k");
  b->reset(false);  // the kept entity does not take part in level resets
  send(b, kept, 1, std::nullopt, "k");
  // Each text tells the two outcomes apart: "h" would miss if placed still had its "p", and "k"
  // would miss against hsv "h" if the level reset had dropped the A of kept.
  EXPECT_EQ(received(), (Strings{"0:s h", "0:s k"}));
}

TEST_F(TextOperatorsTest, TextCaseChangesAsciiLettersOnly) {
  using logic::data::TextCase;
  // Bytes above 0x7F stay as they are in every mode, so an accented letter is neither raised nor
  // lowered. MODE_UCFIRST touches the first byte only: "hELLO" becomes "HELLO", not "Hello". An
  // unknown mode such as 7 returns the text unchanged.
  const struct {
    std::int32_t mode;
    const char* in;
    const char* out;
  } cases[] = {
      {TextCase::MODE_UPPER, "ab\xC3\xA9z1", "AB\xC3\xA9Z1"},
      {TextCase::MODE_LOWER, "AB\xC3\x89Z1", "ab\xC3\x89z1"},
      {TextCase::MODE_UCFIRST, "hello world", "Hello world"},
      {TextCase::MODE_UCFIRST, "hELLO", "HELLO"},
      {TextCase::MODE_UCFIRST, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {TextCase::MODE_UCFIRST, "", ""},
      {7, "MiXed", "MiXed"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextCase::changed(c.mode, c.in), c.out) << c.mode << " " << c.in;

  // The block sends the changed text with the signal's number, never its list; no text, nothing.
  EXPECT_EQ(run("logic.data.TextCase", {{{}, "ab"}, {2, {}}}), (Strings{"0:s AB", "-"}));
  // Mode 1 lowers the text, while the block above, built without a saved mode, raised it.
  auto b = block<TextCase>("logic.data.TextCase", {0}, Dynamic::record({{"mode", 1}}));
  send(b, placed, 0, 4, "AB", Dynamic::list({1}).asList());
  ASSERT_EQ(testblocks::Recorder::hits().size(), 1u);
  const auto& hit = testblocks::Recorder::hits()[0];
  EXPECT_EQ(hit.str, "ab");
  EXPECT_EQ(hit.num, 4);
  EXPECT_EQ(hit.list, nullptr);
}

TEST_F(TextOperatorsTest, ClipboardCopiesTheTextElseTheNumberElseEmpty) {
  const std::vector<In> signals = {{4, "t"}, {3, {}}, {{}, {}, Dynamic::list({1}).asList()}};
  // The text wins over the number 4 in the first signal. A list is not copied: with neither text
  // nor number, the literal word "empty" goes to the clipboard.
  const Strings copied = {"t", "3", "empty"};
  auto b = block<logic::Node>("logic.data.ClipboardCopy", {0});
  for (std::size_t k = 0; k < signals.size(); ++k) {
    send(b, placed, 0, signals[k].num, signals[k].str, signals[k].list);
    EXPECT_EQ(platform::app::Clipboard::getText(), copied[k]);
    // The signal sent on carries what was copied, so a number comes out as a text and the list
    // signal as "empty".
    EXPECT_EQ(received(), Strings{"0:s " + copied[k]});
  }
}

TEST_F(TextOperatorsTest, SavedModesRestoreAndBadOnesAreTracedAndLeftAtTheirStart) {
  using logic::data::TextCase;
  using logic::data::TextCompare;
  // The mode is saved as the floating-point number 3.0 and must still be read as the integer mode
  // 3.
  auto compare = block<TextCompare>("logic.data.TextCompare", {0, 1},
                                    Dynamic::record({{"hsv", "abc"}, {"mode", 3.0}}));
  EXPECT_EQ(compare->mode, TextCompare::MODE_CONTAINS_REVERSE);
  EXPECT_EQ(compare->hsv, "abc");
  const Dynamic saved = compare->data();
  EXPECT_EQ(saved.field("mode").toNumber(), 3);
  EXPECT_EQ(saved.field("hsv").toText(), "abc");

  auto textCase = block<TextCase>("logic.data.TextCase", {0}, Dynamic::record({{"mode", 2}}));
  EXPECT_EQ(textCase->mode, TextCase::MODE_UCFIRST);
  EXPECT_EQ(textCase->data().field("mode").toNumber(), 2);

  // Only numbers are accepted as a mode: the text "2" is not converted, and neither is a list
  // holding 1. Both blocks stay at 0.
  EXPECT_EQ(block<TextCompare>("logic.data.TextCompare", {}, Dynamic::record({{"mode", "2"}}))->mode, 0);
  EXPECT_EQ(block<TextCase>("logic.data.TextCase", {}, Dynamic::record({{"mode", Dynamic::list({1})}}))->mode, 0);
  EXPECT_EQ(traced("unable to deserialize property:mode"), 2u);
}

// Records with wrong kinds and odd port counts build blocks that take every signal without harm.
TEST_F(TextOperatorsTest, HostileRecordsLoadWithTracesAndRun) {
  const char* paths[] = {"logic.data.TextBlock",   "logic.data.ToNumber", "logic.data.TextSanitize",
                         "logic.data.TextLength",  "logic.data.TextCompare", "logic.data.TextCase",
                         "logic.data.ClipboardCopy"};
  // The port counts are zero, above what a block needs, huge or negative; the modes are a text, a
  // number far outside 32 bits and NaN.
  const Dynamic records[] = {
      Dynamic::record({{"inputCount", 0}, {"outputCount", 0}, {"startVal", Dynamic::list({1})}, {"mode", "x"}}),
      Dynamic::record({{"inputCount", 9}, {"outputCount", 1}, {"hsv", Dynamic::object()}, {"mode", 1e300}}),
      Dynamic::record({{"inputCount", 2000000000}, {"outputCount", -4}, {"mode", NAN}, {"startVal", true}}),
  };
  const auto list = Dynamic::list({1, "a"}).asList();
  for (const char* path : paths)
    for (const auto& record : records) {
      // The signals below go to indexes from -1 up to two past the last input (size and size + 1),
      // so an index without an input has to be tolerated as well.
      auto b = logic::Node::create(path, graph.cls, record);
      ASSERT_TRUE(b) << path;
      for (int index = -1; index <= static_cast<int>(b->inputs.size()) + 1; ++index)
        for (const In& in : {In{}, In{NAN, "1e999", list}, In{INFINITY, {}}, In{-3, "\xFF"}})
          send(b, placed, index, in.num, in.str, in.list);
      b->reset(false);
      b->cleanup();
    }
  // How many traces come out depends on which blocks read a mode, so the test asks for at least
  // one.
  EXPECT_GT(traced("unable to deserialize property:mode"), 0u);
}

}  // namespace text_operators_test
