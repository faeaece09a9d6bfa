// The bitmap fonts the build packages: every font the game names has its page and definition under the names a
// label looks them up by, every definition reads without the reader raising the line or dropping a glyph, and
// the generator writes the same bytes on every run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/Config.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "support/GameCopy.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"

namespace {

namespace fs = std::filesystem;
using platform::assets::Assets;
using platform::assets::AssetType;
using platform::display::BitmapData;
using gamecopy::readFile;

// Names that share one expected line height and one kind of drawing. Each name serves both to look
// the font up and as the face its definition must carry.
struct FontGroup {
  std::vector<std::string> names;
  int lineHeight;
  bool pixel;
};

// Written out here, not taken from the generator, so a font it leaves out is caught.
const std::vector<FontGroup>& gameFonts() {
  // The groups hold 2, 1, 38, 51 and 9 names, 101 in all. The tests below write that total out as
  // 101u, so adding or removing a font means changing it there too.
  static const std::vector<FontGroup> groups = {
      {{"din_ui", "din_ui-1x"}, 16, false},
      {{"din_ui-2x"}, 32, false},
      {{"acidic", "anagram", "arkhip", "baloo", "benjamin", "bigfish", "bison", "cookies", "DDIN", "digital7",
        "fancypants", "felt", "flavors", "gothic", "graffiti", "hammerhead", "heavydata", "helvchildren",
        "hydrophilia", "ink", "komika", "kontanter", "lavender", "littlecutie", "magenta", "makhina", "maxwell",
        "moby", "montserrat", "oduda", "polaris", "prime", "titan", "sensei", "showguide", "squid", "typewriter2",
        "woodennickel"},
       40,
       false},
      {{"04b09", "04b19", "04b30", "alkhemikal", "attacker", "awesome", "bangalore", "bitbox1", "bitbox2", "comicoro",
        "commonpixel", "compass", "cruelty", "edition12", "efforts", "equipment", "expression", "fraktur", "futile",
        "grapesoda", "hachicro", "helvetipxl", "homicide", "humankind", "hungry", "improbable", "kiwisoda",
        "marksman", "matchup", "memory", "mines", "mordred", "nightmare", "oldpixel", "owrekynge", "pentagram",
        "pixelate", "poiiz", "rivalry", "scriptorium", "seraphim", "serpent", "shattered", "softball", "spacedust",
        "targets", "venice", "wasted", "zapper", "zelda", "zombie"},
       40,
       true},
      {{"benfranklin", "blackmoor", "cracked", "dialog", "harrington", "marker", "menlo", "playbill", "typewriter"},
       10,
       false},
  };
  return groups;
}

// The code a reader takes from a char element: its letter (through the reader's names) over its id.
int readerCode(const pugi::xml_node& c) {
  // pugixml has already decoded entities when these keys are compared, so "&amp;" matches only a
  // letter that was escaped twice in the file. A letter escaped once arrives as the bare character
  // and is decoded further down.
  static const std::map<std::string, int> named = {
      {"&amp;", '&'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}, {"space", ' '}};
  const pugi::xml_attribute letter = c.attribute("letter");
  // The id counts only when there is no letter attribute at all; an empty letter gives -1 and does
  // not fall back to it.
  if (!letter) return c.attribute("id") ? c.attribute("id").as_int() : -1;
  const std::string text = letter.as_string();
  if (const auto it = named.find(text); it != named.end()) return it->second;
  if (text.empty()) return -1;
  std::size_t at = 0;
  // Only the first character is decoded, so a letter of "sp" on the space's element reads as 's'
  // (115) and then disagrees with its id of 32.
  return int(platform::system::Utf8::decode(text, at));
}

// The 95 printable ASCII codes and the 96 from 160 to 255, 191 in all; the control codes 127 to
// 159 between them are not required.
std::set<int> latin1() {
  std::set<int> codes;
  for (int c = 32; c <= 126; ++c) codes.insert(c);
  for (int c = 160; c <= 255; ++c) codes.insert(c);
  return codes;
}

// Everything a definition and its page get wrong, one line each; empty when the font is sound.
std::vector<std::string> problems(const pugi::xml_document& doc, const BitmapData& page, const std::string& name,
                                  int lineHeight, bool pixel) {
  // Three passes fill this list: the header attributes, then the char elements, which also map the
  // page, then the page's pixels checked against that map. A missing attribute reads as empty text
  // or 0 in pugixml, so it ends up as a finding here and needs no check of its own.
  std::vector<std::string> found;
  const pugi::xml_node root = doc.first_child();
  const pugi::xml_node info = root.child("info");
  if (std::string(info.attribute("face").as_string()) != name)
    found.push_back("face is '" + std::string(info.attribute("face").as_string()) + "'");
  for (const char* style : {"bold", "italic"}) {
    const std::string value = info.attribute(style).as_string();
    if (value != "0" && value != "1") found.push_back(std::string(style) + " is '" + value + "', not 0 or 1");
  }
  if (root.child("common").attribute("lineHeight").as_int() != lineHeight)
    found.push_back("lineHeight " + std::string(root.child("common").attribute("lineHeight").as_string()));

  const int w = page.get_width(), h = page.get_height();
  std::vector<int> glyphAt(std::size_t(w) * std::size_t(h), -1);  // glyph index of each page pixel
  std::vector<char> zone(glyphAt.size(), 0);  // each glyph's rectangle widened by half the gutter
  std::set<int> codes;
  // Starts at 0 because gcd(0, n) is n, so the first glyph sets the value. Glyphs of 12x16 and
  // 8x20 give 4, then gcd(4, 4) = 4.
  int blockSize = 0;  // gcd of the glyph sizes: a pixel font's enlargement
  struct Placed {
    int code, x, y, w, h;
  };
  std::vector<Placed> placed;
  for (const pugi::xml_node c : root.child("chars").children("char")) {
    // The code the reader would use names the glyph in every finding, even where the id says
    // otherwise.
    const int code = readerCode(c);
    const std::string what = "code " + std::to_string(code) + ": ";
    const int x = c.attribute("x").as_int(), y = c.attribute("y").as_int();
    const int cw = c.attribute("width").as_int(), ch = c.attribute("height").as_int();
    const int yoffset = c.attribute("yoffset").as_int();
    if (code != c.attribute("id").as_int()) found.push_back(what + "letter and id disagree");
    if (!codes.insert(code).second) found.push_back(what + "twice");
    // The space needs no rectangle or ink, only a positive advance, so it skips the geometry
    // checks. Its code is already in the set and counts as present.
    if (code == 32) {
      if (c.attribute("xadvance").as_int() <= 0) found.push_back(what + "the space has no advance");
      continue;
    }
    if (cw <= 0 || ch <= 0) {
      found.push_back(what + "empty rectangle, which the reader drops");
      continue;
    }
    // Such a glyph must be skipped, not just reported: the loops below index the page maps with
    // its coordinates and would run past them.
    if (x < 0 || y < 0 || x + cw > w || y + ch > h) {
      found.push_back(what + "outside the page");
      continue;
    }
    // The glyph has to fit between 0 and the line height: with a line of 40, a height of 30 allows
    // an offset of 10 at most. One that does not fit is still placed, so its ink is not reported a
    // second time as stray.
    if (yoffset < 0 || yoffset + ch > lineHeight) found.push_back(what + "reaches outside the line");
    blockSize = std::gcd(blockSize, std::gcd(cw, ch));
    bool crowded = false;
    // Each rectangle is marked with one extra pixel on every side, clipped to the page, so two
    // marks meet when the gap is under 2. A glyph at x 0 of width 10 marks columns 0 to 10; a
    // neighbour at x 11 marks from 10 and is crowded, one at x 12 marks from 11 and is not.
    for (int py = std::max(0, y - 1); py < std::min(h, y + ch + 1); ++py)
      for (int px = std::max(0, x - 1); px < std::min(w, x + cw + 1); ++px) crowded |= zone[py * w + px]++ != 0;
    if (crowded) found.push_back(what + "less than 2 pixels from another glyph");
    for (int py = y; py < y + ch; ++py)
      for (int px = x; px < x + cw; ++px) glyphAt[py * w + px] = int(placed.size());
    placed.push_back({code, x, y, cw, ch});
  }
  // Codes were recorded before the geometry checks, so a glyph rejected for its rectangle is not
  // listed as missing as well.
  for (int code : latin1())
    if (!codes.count(code)) found.push_back("code " + std::to_string(code) + " missing");

  bool partial = false;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      const std::uint32_t argb = page.getPixel32(px, py);
      const std::uint32_t alpha = argb >> 24;
      // Fully transparent pixels may have any colour and lie anywhere; the rules below are for
      // visible ink only.
      if (alpha == 0) continue;
      partial |= alpha != 0xFF;
      if ((argb & 0xFFFFFF) != 0xFFFFFF) found.push_back("page pixel not white (labels tint by multiplying)");
      if (glyphAt[py * w + px] < 0) found.push_back("ink outside every glyph");
      // Stops a badly wrong page from adding a line for every pixel. The pixel font and smooth
      // font checks below are then not reached.
      if (found.size() > 20) return found;
    }
  if (pixel) {
    if (partial) found.push_back("a pixel font has anti-aliased pixels");
    if (blockSize < 2) found.push_back("a pixel font's glyphs are not made of enlarged blocks");
    for (const Placed& g : placed) {
      bool blocky = true;
      // Each pixel must equal the top left pixel of its block, counted from the glyph's own
      // corner. With blocks of 4 and a glyph at x 10, pixel 17 is compared with 10 + 7 / 4 * 4 =
      // 14. Below a block size of 2 the loop is skipped, as the finding above already covers that.
      for (int py = g.y; py < g.y + g.h && blockSize >= 2; ++py)
        for (int px = g.x; px < g.x + g.w; ++px)
          blocky &= page.getPixel32(px, py) ==
                    page.getPixel32(g.x + (px - g.x) / blockSize * blockSize, g.y + (py - g.y) / blockSize * blockSize);
      if (!blocky) found.push_back("code " + std::to_string(g.code) + ": not made of whole blocks");
    }
  } else if (!partial) {
    // One partly transparent pixel anywhere on the page is enough to pass.
    found.push_back("a smooth font without anti-aliasing");
  }
  return found;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Every file of a folder, by name.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  // The map sorts by file name, so two folders compare equal whatever order the directory is
  // listed in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

// Owns a fresh folder and removes it with its contents at the end of the scope. The path stays
// empty when the folder cannot be made, which the tests assert before using it.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fontatlas-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the string itself, so the pattern holds the
    // real path afterwards.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    // The overload taking an error code does not throw on a file system error, which matters
    // inside a destructor.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// The generator's exit status for a game folder; its standard error goes to `errors`.
int runGenerator(const fs::path& game, const fs::path& out, const fs::path& errors) {
  const std::string command = "'" + std::string(MOBRA_BUILD_DIR) + "/fontatlas' '" + game.string() + "' '" +
                              out.string() + "' >/dev/null 2>'" + errors.string() + "'";
  // On POSIX this is a wait status, not the bare exit code: an exit of 1 comes back as 256.
  // Compare it with 0 only.
  return std::system(command.c_str());
}

// A game folder of sources (no manifest) holding only this configuration.
void writeGameConfig(const fs::path& game, const std::string& text) {
  fs::create_directories((game / util::Config::CONFIG_ASSET).parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // generator is started.
  std::ofstream(game / util::Config::CONFIG_ASSET) << text;
}

class PackagedFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
    // loaded assets and a configured asset address.
    ASSERT_TRUE(Assets::init(MOBRA_BUILD_DIR));
    platform::system::TraceCapture quiet;
    std::make_shared<util::Config>()->load();
    ASSERT_TRUE(util::Config::getKey(util::Config::ASSETS));
  }

  // The definition as a label finds it, parsed.
  static bool definition(const std::string& name, pugi::xml_document& doc) {
    // The id comes from the label's own functions, so a packaged name that drifts from what labels
    // ask for fails here. A missing text and one that does not parse both give false.
    const std::string id = ui::BitmapLabel::packagedDefinitionId(ui::BitmapLabel::definitionUrl(name));
    const auto text = Assets::exists(id, AssetType::TEXT) ? Assets::getText(id) : std::nullopt;
    return text && doc.load_string(text->c_str());
  }
  static std::shared_ptr<BitmapData> page(const std::string& name) {
    const std::string id = util::AssetLoader::packagedId(ui::BitmapLabel::fontPath(name, "png"));
    return Assets::exists(id, AssetType::IMAGE) ? Assets::getBitmapData(id, false) : nullptr;
  }
};

TEST_F(PackagedFonts, EveryGameFontIsListedAndReadsWithoutRaisingItsLineOrDroppingAGlyph) {
  std::size_t fonts = 0;
  for (const FontGroup& group : gameFonts())
    for (const std::string& name : group.names) {
      SCOPED_TRACE(name);
      ++fonts;
      pugi::xml_document doc;
      ASSERT_TRUE(definition(name, doc)) << "no readable packaged definition";
      const auto picture = page(name);
      ASSERT_TRUE(picture) << "no packaged page";
      // Flaws are only expected against, so the remaining fonts are still checked; a definition or
      // page that is absent ends the test at once.
      const auto found = problems(doc, *picture, name, group.lineHeight, group.pixel);
      EXPECT_TRUE(found.empty()) << join(found);
    }
  EXPECT_EQ(fonts, 101u);
}

// The checks above are only as good as what they notice: each flaw made in a real definition is reported.
TEST_F(PackagedFonts, TheChecksCatchEachFlawOfADefinition) {
  // One edit to the font element of a fresh copy, and a piece of text that the findings must then
  // contain.
  struct Case {
    const char* flaw;
    std::function<void(pugi::xml_node font)> make;
    const char* reported;
  };
  const auto glyph = [](pugi::xml_node font, int code) {
    return font.child("chars").find_child_by_attribute("char", "id", std::to_string(code).c_str());
  };
  const std::vector<Case> cases = {
      {"face other than the name", [](pugi::xml_node f) { f.child("info").attribute("face") = "Oduda"; }, "face"},
      {"bold as a word", [](pugi::xml_node f) { f.child("info").attribute("bold") = "true"; }, "bold is"},
      {"glyph below the line",
       [&](pugi::xml_node f) {
         // Puts the bottom edge at exactly 41 on a line of 40, one pixel too low, whatever the
         // glyph's height.
         glyph(f, 'g').attribute("yoffset") = 40 - glyph(f, 'g').attribute("height").as_int() + 1;
       },
       "code 103: reaches outside the line"},
      {"glyph off the page", [&](pugi::xml_node f) { glyph(f, 'A').attribute("x") = 100000; }, "code 65: outside"},
      {"glyphs touching",
       [&](pugi::xml_node f) { glyph(f, '"').attribute("x") = glyph(f, '!').attribute("x").as_int() + 1; },
       "less than 2 pixels"},
      {"letter left unescaped by name", [&](pugi::xml_node f) { glyph(f, 32).attribute("letter") = "sp"; },
       "letter and id disagree"},
      {"code left out", [&](pugi::xml_node f) { f.child("chars").remove_child(glyph(f, 255)); }, "code 255 missing"},
      {"empty glyph", [&](pugi::xml_node f) { glyph(f, 'x').attribute("width") = 0; }, "code 120: empty"},
  };
  const auto picture = page("oduda");
  ASSERT_TRUE(picture);
  pugi::xml_document sound;
  ASSERT_TRUE(definition("oduda", sound));
  // The unedited font must have no findings; otherwise an expected text could come from the font
  // and not from the edit.
  ASSERT_TRUE(problems(sound, *picture, "oduda", 40, false).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flaw);
    pugi::xml_document doc;
    // A deep copy, so no edit carries over into the next case.
    doc.reset(sound);
    c.make(doc.first_child());
    const std::string found = join(problems(doc, *picture, "oduda", 40, false));
    // An edit may cause further findings, since the page picture stays as it was; only the
    // expected one is looked for.
    EXPECT_NE(found.find(c.reported), std::string::npos) << found;
  }
}

TEST(FontAtlasGenerator, WritesTheSameBytesOnEveryRunAndTheBuildPackagedThem) {
  TempDir first, second;
  ASSERT_FALSE(first.path.empty() || second.path.empty());
  ASSERT_EQ(runGenerator(MOBRA_BUILD_DIR, first.path, first.path / "errors.txt"), 0);
  ASSERT_EQ(runGenerator(MOBRA_BUILD_DIR, second.path, second.path / "errors.txt"), 0);
  // A successful run must leave its standard error empty. The file lies beside the assets folder,
  // so it is not among the files compared below.
  EXPECT_EQ(readFile(first.path / "errors.txt"), "");
  const auto written = filesIn(first.path / "assets");
  // One page and one definition for each font.
  EXPECT_EQ(written.size(), 2 * 101u);
  EXPECT_TRUE(written == filesIn(second.path / "assets"));
  // Goes through the generated files only, so the build's assets folder may hold others.
  for (const auto& [file, bytes] : written)
    EXPECT_EQ(readFile(fs::path(MOBRA_BUILD_DIR) / "assets" / file), bytes) << file << " differs from the packaged one";
}

// Definitions are named by the asset server: a new one replaces the old ones rather than leaving them packaged.
TEST(FontAtlasGenerator, ANewAssetServerReplacesTheOldServersDefinitions) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  for (const char* server : {"old", "new"})
    writeGameConfig(dir.path / server, "<config><assetURL>https://" + std::string(server) +
                                           ".example.com</assetURL></config>");
  fs::create_directories(dir.path / "out" / "assets");
  // A file that is not the generator's own: it has to survive both runs and is the extra one in
  // the final count of 203.
  std::ofstream(dir.path / "out" / "assets" / "other.xml") << "<kept/>";
  const auto definitionOf = [&](const char* server) {
    return dir.path / "out" /
           ui::BitmapLabel::packagedDefinitionId("https://" + std::string(server) + ".example.com" +
                                                 ui::BitmapLabel::fontPath("oduda", "xml"));
  };
  ASSERT_EQ(runGenerator(dir.path / "old", dir.path / "out", dir.path / "errors.txt"), 0);
  ASSERT_TRUE(fs::exists(definitionOf("old")));
  ASSERT_EQ(runGenerator(dir.path / "new", dir.path / "out", dir.path / "errors.txt"), 0);
  EXPECT_TRUE(fs::exists(definitionOf("new")));
  EXPECT_FALSE(fs::exists(definitionOf("old")));
  // The total also shows that the second run left no second set of pages or definitions behind.
  EXPECT_EQ(filesIn(dir.path / "out" / "assets").size(), 2 * 101u + 1);
}

TEST(FontAtlasGenerator, StopsWithAReasonOnAConfigurationItCannotUse) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  writeGameConfig(dir.path / "no-asset-server", "<config><servicesURL>https://example.com/api</servicesURL></config>");
  writeGameConfig(dir.path / "not-xml", "<config><assetURL>");
  // The folder "no-config" is never written, which makes it the case of a missing configuration.
  const struct {
    const char* game;
    const char* reason;
  } cases[] = {
      {"no-config", "is missing"},
      {"not-xml", "at offset"},
      {"no-asset-server", "no assetURL in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    // The shell empties errors.txt on each run, so the reason read next belongs to this case.
    EXPECT_NE(runGenerator(dir.path / c.game, dir.path / "out", dir.path / "errors.txt"), 0);
    EXPECT_NE(readFile(dir.path / "errors.txt").find(c.reason), std::string::npos) << readFile(dir.path / "errors.txt");
    // The output folder is shared by the cases and never made by the test, so the generator has to
    // stop before it creates anything there.
    EXPECT_FALSE(fs::exists(dir.path / "out" / "assets"));
  }
}

}  // namespace
