// The shipped game with one file edited to give a count just over its limit, or a value that would break the
// game without a word, started through the real start-up: each is refused with a trace naming the file, the
// field and the limit or the default used, the frames keep coming, memory stays bounded and the game plays.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapGlyphFrame.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "support/GameCopy.hpp"

namespace hostile_game_counts_test {

using namespace shelltest;
using platform::Dynamic;
namespace fs = std::filesystem;
namespace limits = core::limits;

constexpr const char* kRecord = gamecopy::kGameRecord;
constexpr const char* kOduda = "face=\"oduda\"";  // the face of the HUD labels' font
// The level id by which the file with Meadow's entities is found.
constexpr std::int32_t kMeadow = 90211;

using gamecopy::readFile;
using gamecopy::residentKb;
using gamecopy::writeFile;

// The packaged file (assets/…) whose text holds `marker`.
std::string fileHolding(const std::string& marker) {
  // Files are looked up by content, so the tests need not know their packaged names. The recorded
  // answers are tried first, then the XML files directly in assets.
  const fs::path found = gamecopy::answerHolding(MOBRA_BUILD_DIR, marker);
  if (!found.empty()) return "assets/" + found.filename().string();
  for (const auto& file : fs::directory_iterator(fs::path(MOBRA_BUILD_DIR) / "assets"))
    if (file.path().extension() == ".xml" && readFile(file.path()).find(marker) != std::string::npos)
      return "assets/" + file.path().filename().string();
  // Empty means not found; the tests assert on it before they build their cases.
  return {};
}

// The game record's "game" object edited in place.
std::function<void(const fs::path&)> editGame(const std::function<void(Dynamic&)>& edit) {
  // ASSERT_TRUE needs a function returning void and, when it fails, leaves only this lambda: the
  // failure is recorded and play() goes on with the copy as it is.
  return [edit](const fs::path& dir) { ASSERT_TRUE(gamecopy::editGameRecord(dir, edit)); };
}

// The text of `file` with `count` copies of `item` put in just before the last `before`.
std::function<void(const fs::path&)> grow(const std::string& file, const std::string& before, std::int64_t count,
                                          const std::function<std::string(std::int64_t)>& item) {
  // Everything is captured by value, because the edit runs later, inside play(), when the
  // arguments of grow() are gone.
  return [=](const fs::path& dir) {
    const std::string text = readFile(dir / file);
    // Searching from the end puts the new items after the file's own, so that a limit which cuts
    // the tail drops added items first. For JSON lists the last "]" is the place, and each item
    // brings its own leading comma.
    const std::size_t at = text.rfind(before);
    ASSERT_NE(at, std::string::npos) << file;
    std::string added;
    for (std::int64_t i = 0; i < count; ++i) added += item(i);
    writeFile(dir / file, text.substr(0, at) + added + text.substr(at));
  };
}

// Each char attribute `name` of the font definition set to `value`, for the glyph of `code` only.
std::function<void(const fs::path&)> glyphAttribute(const std::string& file, int code, const std::string& name,
                                                    const std::string& value) {
  return [=](const fs::path& dir) {
    std::string text = readFile(dir / file);
    const std::size_t glyph = text.find("<char id=\"" + std::to_string(code) + "\"");
    ASSERT_NE(glyph, std::string::npos);
    // The leading space and the =" make the whole attribute name match, so looking for "offset"
    // would not stop inside "xoffset".
    const std::size_t at = text.find(" " + name + "=\"", glyph);
    // The value starts after the space, the name and the two characters =", which is name.size() +
    // 3; for xoffset that is 10 characters past at. The replacement then covers the closing quote
    // as well.
    const std::size_t end = text.find('"', at + name.size() + 3);
    text.replace(at, end + 1 - at, " " + name + "=\"" + value + "\"");
    writeFile(dir / file, text);
  };
}

// One edit of the packaged game and what must follow from it. The edit is applied to a copy before
// the start, and an empty check means that the common checks of play() are enough.
struct Case {
  const char* name;
  std::function<void(const fs::path&)> edit;
  std::vector<std::string> traces;  // each in one trace line, all together
  std::function<void()> check = {};  // the game state once Meadow plays
  bool withinLimits = false;         // nothing may be refused
};

// Plays each case in a copy of the packaged game under dir_, so the packaged files themselves stay
// as they are for the next case and the other tests.
class HostileGameCounts : public GameCopyShell {
 protected:
  HostileGameCounts() : GameCopyShell("hostile-counts-") {}

  // Starts the edited copy and plays it; checks the traces, the frames and the memory.
  void play(const Case& c) {
    SCOPED_TRACE(c.name);
    // Several cases run within one test and share dir_, so the statics are reset and the game
    // copied again before each edit.
    restartStatics();
    gamecopy::copyPackagedGame(dir_);
    c.edit(dir_);
    // Measured after the edit, so that the memory spent on building the large file counts in the
    // baseline and not as growth of the game.
    const long before = residentKb();
    // The capture starts before the game does, since the refusals are traced while it loads.
    platform::system::TraceCapture cap;
    auto& app = startGameIn(dir_.string());
    int frames = 0;
    using Clock = std::chrono::steady_clock;
    // The first gap runs from here to the first frame, so a start that hangs before any frame is
    // measured too.
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                  platform::events::Listener::Fn([&](platform::events::Event&) {
                                    ++frames;
                                    longest = std::max(longest, Clock::now() - last);
                                    last = Clock::now();
                                  }));
    auto world = game::World::get_instance();
    // The level is null at first and may be another one before Meadow, hence the three conditions
    // in this order.
    EXPECT_TRUE(runUntil(
        [&] { return world->get_level() && world->get_level()->get_loaded() && world->get_level()->get_name() == "Meadow"; },
        3000));
    const int ran = frames;
    app.runFrames(30);
    // Each frame run must bring exactly one ENTER_FRAME, which shows that the loop still turns
    // after the load.
    EXPECT_EQ(frames, ran + 30);
    // A hang guard, not a timing: the faults held one frame for many seconds. Under AddressSanitizer on a busy
    // machine a sound frame of the load takes over five.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kHangMs = 20000;
#else
    constexpr long kHangMs = 5000;
#endif
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), kHangMs);
    // This loop names each missing fragment. The next one asks for more: a single line that holds
    // all of them, since a file named in one trace and its limit in another would not tell the
    // reader what was refused.
    for (const auto& fragment : c.traces)
      EXPECT_TRUE(cap.contains(fragment)) << fragment;
    bool together = false;
    for (const auto& line : cap.messages()) {
      bool all = true;
      for (const auto& fragment : c.traces) all = all && line.find(fragment) != std::string::npos;
      together = together || all;
    }
    EXPECT_TRUE(together) << "no one trace line names all of them";
    if (c.withinLimits) {
      for (const auto& line : cap.messages()) EXPECT_EQ(line.find("over the limit"), std::string::npos) << line;
    }
    // The values are in kilobytes, so the game may grow by less than 600 MB.
    EXPECT_LT(residentKb() - before, 600 * 1024);
    // The check reads the live level, so it has to run before the app is dropped.
    if (c.check) c.check();
    // The frame listener refers to frames, longest and last, so the app goes while these locals
    // still exist.
    app_.reset();
  }

  // The player in Meadow, with the coins that make the level, and no exit alert.
  static void expectMeadowPlays() {
    const auto level = game::World::get_instance()->get_level();
    ASSERT_TRUE(level);
    EXPECT_EQ(allOf(*level, "Player").size(), 1u);
    EXPECT_EQ(allOf(*level, "Coin").size(), 2u);
    EXPECT_FALSE(shownAlert(*level)) << "the exit alert is up";
  }

};

// Each edit goes past one limit; the file's own content must survive the cut and the level must
// come up as usual.
TEST_F(HostileGameCounts, ACountOverItsLimitIsRefusedByNameAndTheGamePlays) {
  const std::string font = fileHolding(kOduda);
  const std::string meadow = fileHolding("\"level_id\": " + std::to_string(kMeadow));
  const std::string critter = fileHolding("\"id\": 7301");
  ASSERT_FALSE(font.empty() || meadow.empty() || critter.empty());
  // The added items alone are one over the limit, and the file's own come on top. Only the classes
  // case subtracts what is already there.
  const auto over = [](const limits::Limit& limit) { return limit.max + 1; };
  const auto named = [](const std::string& file, const char* field, const limits::Limit& limit) {
    return std::vector<std::string>{file, field, limit.name};
  };
  const std::vector<Case> cases{
      {"a font of more glyphs than the limit",
       grow(font, "</chars>", over(limits::FONT_GLYPHS),
            [](std::int64_t i) {
              // The ids run on from 131072, one for each i, so no added glyph replaces another in
              // the map and the count stays exact.
              return "<char id=\"" + std::to_string(0x20000 + i) + "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>";
            }),
       named(font, "chars", limits::FONT_GLYPHS),
       [] {
         const auto oduda = bitmapFont::BitmapFont::get("oduda");
         ASSERT_TRUE(oduda);
         // All but the space, which has no picture.
         EXPECT_EQ(oduda->glyphs.size(), static_cast<std::size_t>(limits::FONT_GLYPHS.max - 1));
         EXPECT_TRUE(oduda->glyphs.count('C')) << "the font's own glyphs come first and stay";
         expectMeadowPlays();
       }},
      {"an entities answer of nulls",
       grow(meadow, "]", over(limits::LEVEL_ENTITIES), [](std::int64_t) { return ",null"; }),
       named(meadow, "entities", limits::LEVEL_ENTITIES), expectMeadowPlays},
      {"an entities answer of empty records",
       grow(meadow, "]", over(limits::LEVEL_ENTITIES), [](std::int64_t) { return ",{}"; }),
       named(meadow, "entities", limits::LEVEL_ENTITIES), expectMeadowPlays},
      {"a graph of more links than the limit",
       grow(critter, "]", over(limits::GRAPH_LINKS),
            [](std::int64_t i) {
              // Each link gets two ids of its own, x0i0 and y0o0 for the first, so no two added
              // links are alike.
              return ",{\"input_id\":\"x" + std::to_string(i) + "i0\",\"output_id\":\"y" + std::to_string(i) + "o0\"}";
            }),
       named(critter, "links", limits::GRAPH_LINKS),
       [] {
         const auto critterClass = game::World::get_instance()->library->byId(3101);
         ASSERT_TRUE(critterClass);
         EXPECT_TRUE(critterClass->behaviorComponent) << "the graph's own blocks are kept";
         expectMeadowPlays();
       }},
      {"more classes than the limit",
       editGame([&](Dynamic& game) {
         // This handle shares its list with the record, so the pushes below change the game
         // without setting the field again.
         Dynamic classes = game.field("entity_classes");
         Dynamic ground;
         for (std::size_t i = 0; i < classes.length(); ++i)
           if (classes.at(i).field("id").toInt() == 3103) ground = classes.at(i);
         // Brings the total to exactly one over: with a limit of 1000 and 40 classes present, 961
         // would be added to make 1001.
         const auto count = static_cast<std::int32_t>(over(limits::CLASSES) - classes.length());
         for (std::int32_t i = 0; i < count; ++i) {
           // Going through text gives a deep copy; renaming a plain copy of the handle would
           // rename the one shared record each time.
           auto copy = platform::dynamic::Json::parse(platform::dynamic::Json::stringify(ground));
           // Its own picture and none to fetch: a class of a new id would ask the network for one.
           copy->setField("name", "G" + std::to_string(i));
           classes.push(*copy);
         }
       }),
       named(kRecord, "entity_classes", limits::CLASSES), expectMeadowPlays},
  };
  for (const auto& c : cases) play(c);
}

// The counterpart of the test above: totals that equal the limit must load with nothing cut and no
// trace of a refusal.
TEST_F(HostileGameCounts, AFileAtItsLimitLoadsWhole) {
  const std::string font = fileHolding(kOduda);
  const std::string critter = fileHolding("\"id\": 7301");
  ASSERT_FALSE(font.empty() || critter.empty());
  // The number of glyphs in the packaged font, fixed by hand. It must follow the font file, or the
  // total below no longer meets the limit exactly.
  constexpr int kOwnGlyphs = 191;
  const auto occurrences = [](const std::string& text, const std::string& what) {
    std::int64_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // Each link has one "output_id" key, so counting the keys counts the links. The packaged file is
  // read because the copy in dir_ is only made once play() runs.
  const std::int64_t ownLinks = occurrences(readFile(fs::path(MOBRA_BUILD_DIR) / critter), "\"output_id\"");
  // No refusal: the traces are the load's own.
  const std::vector<Case> cases{
      {"a font of as many glyphs as the limit",
       grow(font, "</chars>", limits::FONT_GLYPHS.max - kOwnGlyphs,
            [](std::int64_t i) {
              return "<char id=\"" + std::to_string(0x20000 + i) + "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>";
            }),
       {"font init complete:oduda"},
       [] {
         const auto oduda = bitmapFont::BitmapFont::get("oduda");
         ASSERT_TRUE(oduda);
         // One less than the limit, as the space is counted among the font's chars but gets no
         // entry in the map.
         EXPECT_EQ(oduda->glyphs.size(), static_cast<std::size_t>(limits::FONT_GLYPHS.max - 1));
         expectMeadowPlays();
       },
       true},
      {"a graph of as many links as the limit",
       grow(critter, "]", limits::GRAPH_LINKS.max - ownLinks,
            [](std::int64_t i) {
              // The expected trace counts one link fewer than were added: 100 added links would
              // give "and 99 more links".
              return ",{\"input_id\":\"x" + std::to_string(i) + "i0\",\"output_id\":\"y" + std::to_string(i) + "o0\"}";
            }),
       {"and " + std::to_string(limits::GRAPH_LINKS.max - ownLinks - 1) + " more links of " + critter},
       expectMeadowPlays, true},
  };
  for (const auto& c : cases) play(c);
}

TEST_F(HostileGameCounts, AValueThatWouldBreakTheGameIsRefusedWithTheDefaultNamed) {
  const std::string font = fileHolding(kOduda);
  ASSERT_FALSE(font.empty());
  // Builds a check for the given cell size. The inner lambda copies cells, as it is called long
  // after this one has returned.
  const auto cellsOf = [](std::int32_t cells) {
    return [cells] {
      EXPECT_EQ(RunState::cellSize, cells);
      const auto level = game::World::get_instance()->get_level();
      ASSERT_TRUE(level);
      const auto player = allOf(*level, "Player");
      const auto coins = allOf(*level, "Coin");
      ASSERT_FALSE(player.empty() || coins.empty());
      // Comparing the positions of two entities catches a cell size that is reported correctly but
      // was not used in placing them.
      EXPECT_NE(player.front().lock()->get_origin().x, coins.front().lock()->get_origin().x) << "every entity at one point";
      expectMeadowPlays();
    };
  };
  // The glyph of 'C' is kept, the edited field at its default.
  const auto glyphC = [](std::int32_t bitmapFont::BitmapGlyphFrame::*field) {
    return [field] {
      const auto oduda = bitmapFont::BitmapFont::get("oduda");
      ASSERT_TRUE(oduda);
      ASSERT_TRUE(oduda->glyphs.count('C'));
      EXPECT_EQ((*oduda->glyphs.at('C')).*field, 0);
      expectMeadowPlays();
    };
  };
  const std::vector<Case> cases{
      {"gridSize 0", editGame([](Dynamic& g) { g.setField("gridSize", 0); }), {kRecord, "gridSize", "32"},
       cellsOf(32)},
      {"gridSize negative", editGame([](Dynamic& g) { g.setField("gridSize", -32); }), {kRecord, "gridSize", "32"},
       cellsOf(32)},
      {"width negative", editGame([](Dynamic& g) { g.setField("width", -16); }), {kRecord, "width", "0"},
       [] {
         // The refused width falls back to 0, yet the view must still have a width to show the
         // level in.
         EXPECT_GT(game::World::get_instance()->get_viewWidth(), 0);
         expectMeadowPlays();
       }},
      {"gravityY 1e308", editGame([](Dynamic& g) { g.setField("gravityY", 1e308); }), {kRecord, "gravityY", "0"},
       [] {
         EXPECT_EQ(game::World::get_instance()->gravityY, 0);
         expectMeadowPlays();
       }},
      {"a glyph's xoffset NaN", glyphAttribute(font, 'C', "xoffset", "NaN"), {font, "xoffset", "NaN", "0"},
       glyphC(&bitmapFont::BitmapGlyphFrame::xoffset)},
      {"a glyph's yoffset 1e308", glyphAttribute(font, 'C', "yoffset", "1e308"), {font, "yoffset", "1e308", "0"},
       glyphC(&bitmapFont::BitmapGlyphFrame::yoffset)},
      {"a glyph's xadvance infinite", glyphAttribute(font, 'C', "xadvance", "Infinity"),
       {font, "xadvance", "Infinity", "0"}, glyphC(&bitmapFont::BitmapGlyphFrame::xadvance)},
      {"a glyph id of 2^32 and more",
       grow(font, "</chars>", 1,
            [](std::int64_t) { return "<char id=\"4294967363\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>"; }),
       {font, "id", "4294967363"},
       [] {
         const auto oduda = bitmapFont::BitmapFont::get("oduda");
         ASSERT_TRUE(oduda);
         ASSERT_TRUE(oduda->glyphs.count('C'));
         // 4294967363 is 2^32 + 67, and 67 is the code of 'C'. An id cut to 32 bits would put the
         // added glyph, 1 pixel wide, in the place of the real one, so a wider picture shows that
         // the real one stayed.
         EXPECT_GT(oduda->glyphs.at('C')->get_bitmap()->get_width(), 1) << "'C' taken by the id's low 32 bits";
         expectMeadowPlays();
       }},
  };
  for (const auto& c : cases) play(c);
}

}  // namespace hostile_game_counts_test
