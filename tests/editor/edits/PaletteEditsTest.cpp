// The reader of the palette list: what it keeps of well-formed and hostile replies, and what it says about the
// rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edits/PaletteEdits.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace palette_edits_test {

using platform::Dynamic;

// "name:colours" of each kept palette, or "none" when the reply is refused.
std::string summary(const std::optional<std::vector<edits::NamedPalette>>& palettes) {
  if (!palettes) return "none";
  std::string out;
  for (const auto& p : *palettes) out += (out.empty() ? "" : " ") + p.name + ":" + std::to_string(p.colors.size());
  return out;
}

std::string manyColours(std::size_t n) {
  std::string list = "[{\"Long\":[";
  for (std::size_t i = 0; i < n; ++i) list += std::string(i ? "," : "") + "\"00ff00\"";
  return list + "]},{\"Next\":[\"ffffff\"]}]";
}

TEST(PaletteEditsTest, KeepsWhatAColumnCanShowAndNamesWhatItRefuses) {
  struct Case {
    std::string reply;  // JSON text; empty: no reply at all
    const char* kept;  // null: one palette of 64 Ns, empty
    const char* traced;  // a fragment of the reader's trace; null: it says nothing
  };
  const Case cases[] = {
      {R"([{"A":["ff0000","00ff00"],"B":[]},{"C":["0000FF"]}])", "A:2 B:0 C:1", nullptr},
      {"", "none", nullptr},
      {"{}", "none", nullptr},
      {R"({"A":["ff0000"]})", "none", "the palette list is no list: Object, refused"},
      {R"(["ff0000","00ff00"])", "", "2 entries of the palette list that are no objects, left out"},
      {R"([{"A":12,"B":["ffffff"]}])", "B:1", "1 palettes that are no list of colours (the first \"A\")"},
      {R"([{"A":["xyz","",1234,"00ff00","0x00ff00","00ff00 "]}])", "A:1",
       "5 colours of palette \"A\" that are no six hexadecimal digits, left out"},
      {"[{\"" + std::string(100, 'N') + "\":[]}]", nullptr, "a palette name of 100 characters, cut to 64"},
      {manyColours(10000), "Long:256 Next:1", "palette \"Long\" has 10000 colours: the first 256 kept"},
  };
  for (const auto& c : cases) {
    platform::system::TraceCapture trace;
    const Dynamic reply = c.reply.empty() ? Dynamic() : platform::dynamic::Json::parse(c.reply).value();
    EXPECT_EQ(summary(edits::paletteList(reply)), c.kept ? c.kept : std::string(64, 'N') + ":0") << c.reply.substr(0, 80);
    if (c.traced)
      EXPECT_TRUE(trace.contains(c.traced)) << c.reply.substr(0, 80);
    else
      EXPECT_TRUE(trace.messages().empty()) << c.reply.substr(0, 80);
  }
}

TEST(PaletteEditsTest, ColoursAreOpaqueAndBoundsHold) {
  EXPECT_EQ(edits::paletteColor("00ff00"), 0xFF00FF00u);
  EXPECT_EQ(edits::paletteColor("A0b1C2"), 0xFFA0B1C2u);
  std::string many = "[{";
  for (std::size_t i = 0; i < edits::kMaxPalettes + 3; ++i) many += (i ? ",\"P" : "\"P") + std::to_string(i) + "\":[]";
  many += "}]";
  platform::system::TraceCapture trace;
  const auto palettes = edits::paletteList(platform::dynamic::Json::parse(many).value());
  ASSERT_TRUE(palettes);
  EXPECT_EQ(palettes->size(), edits::kMaxPalettes);
  EXPECT_EQ(palettes->back().name, "P255");
  EXPECT_TRUE(trace.contains("3 palettes past the first 256, left out"));
}

}  // namespace palette_edits_test
