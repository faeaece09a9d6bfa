// Writes the packaged bitmap fonts: for every font of the table below, a page image of white glyphs on
// transparency and its AngelCode-style XML definition, named as the game looks them up in an export.
//
//   fontatlas GAME OUT
//
// GAME is the game's folder (its configuration's assetURL is part of every definition's name); the files go to
// OUT/assets/. The same table and the same FreeType give the same bytes on every run.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "base/Config.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"

#include "PackagedConfig.hpp"

namespace {

namespace fs = std::filesystem;

// The faces the build also packages (the build names the folder).
constexpr const char* kFaceDir = MOBRA_FONT_DIR "/";

enum class Family { Sans, Mono, Serif };
// Regular and bold file of each family (Debian's fonts-dejavu-core has no italics: they are sheared).
constexpr std::array<std::array<const char*, 2>, 3> kFaceFiles = {{
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
    {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
}};

// Smooth: anti-aliased at full size. Pixel: monochrome at lineHeight / zoom and enlarged by zoom.
enum class Kind { Smooth, Pixel };

struct FontSpec {
  std::string_view name;
  Family family;
  int pixelSize;  // em size of the rendering (before the enlargement of a pixel font)
  int bold;
  int italic;
  Kind kind;
  int lineHeight;  // of the finished font
  int zoom;        // whole enlargement factor; 1 for smooth fonts
};

constexpr Family Sans = Family::Sans;
constexpr Family Mono = Family::Mono;
constexpr Family Serif = Family::Serif;
constexpr Kind Smooth = Kind::Smooth;
constexpr Kind Pixel = Kind::Pixel;

// The interface font (din_ui-2x is drawn at half size), the label fonts at 40 (drawn at 0.05 x scale), the pixel
// fonts at 40 made of 2 x 2, 4 x 4 or 5 x 5 blocks, and the older label fonts at 10 (drawn at 0.2 x scale).
constexpr FontSpec kFonts[] = {
    {"din_ui", Sans, 13, 0, 0, Smooth, 16, 1},
    {"din_ui-1x", Sans, 13, 0, 0, Smooth, 16, 1},
    {"din_ui-2x", Sans, 26, 0, 0, Smooth, 32, 1},

    {"acidic", Serif, 32, 0, 0, Smooth, 40, 1},
    {"anagram", Serif, 32, 1, 0, Smooth, 40, 1},
    {"arkhip", Mono, 32, 1, 0, Smooth, 40, 1},
    {"baloo", Sans, 32, 0, 1, Smooth, 40, 1},
    {"benjamin", Serif, 32, 0, 1, Smooth, 40, 1},
    {"bigfish", Mono, 32, 0, 1, Smooth, 40, 1},
    {"bison", Sans, 32, 1, 1, Smooth, 40, 1},
    {"cookies", Serif, 32, 1, 1, Smooth, 40, 1},
    {"DDIN", Sans, 32, 0, 0, Smooth, 40, 1},
    {"digital7", Mono, 30, 1, 1, Smooth, 40, 1},
    {"fancypants", Mono, 32, 1, 1, Smooth, 40, 1},
    {"felt", Serif, 30, 0, 0, Smooth, 40, 1},
    {"flavors", Mono, 30, 0, 0, Smooth, 40, 1},
    {"gothic", Sans, 30, 1, 0, Smooth, 40, 1},
    {"graffiti", Serif, 30, 1, 0, Smooth, 40, 1},
    {"hammerhead", Mono, 30, 1, 0, Smooth, 40, 1},
    {"heavydata", Sans, 30, 0, 1, Smooth, 40, 1},
    {"helvchildren", Sans, 28, 0, 0, Smooth, 40, 1},
    {"hydrophilia", Serif, 30, 0, 1, Smooth, 40, 1},
    {"ink", Mono, 30, 0, 1, Smooth, 40, 1},
    {"komika", Sans, 30, 1, 1, Smooth, 40, 1},
    {"kontanter", Serif, 30, 1, 1, Smooth, 40, 1},
    {"lavender", Serif, 28, 0, 0, Smooth, 40, 1},
    {"littlecutie", Mono, 28, 0, 0, Smooth, 40, 1},
    {"magenta", Sans, 28, 1, 0, Smooth, 40, 1},
    {"makhina", Serif, 28, 1, 0, Smooth, 40, 1},
    {"maxwell", Mono, 28, 1, 0, Smooth, 40, 1},
    {"moby", Sans, 28, 0, 1, Smooth, 40, 1},
    {"montserrat", Sans, 30, 0, 0, Smooth, 40, 1},
    {"oduda", Sans, 32, 1, 0, Smooth, 40, 1},
    {"polaris", Serif, 28, 0, 1, Smooth, 40, 1},
    {"prime", Mono, 28, 0, 1, Smooth, 40, 1},
    {"titan", Sans, 28, 1, 1, Smooth, 40, 1},
    {"sensei", Serif, 28, 1, 1, Smooth, 40, 1},
    {"showguide", Mono, 28, 1, 1, Smooth, 40, 1},
    {"squid", Sans, 26, 1, 0, Smooth, 40, 1},
    {"typewriter2", Mono, 32, 0, 0, Smooth, 40, 1},
    {"woodennickel", Serif, 26, 0, 0, Smooth, 40, 1},
    {"04b09", Sans, 8, 0, 0, Pixel, 40, 4},
    {"04b19", Serif, 8, 0, 0, Pixel, 40, 4},
    {"04b30", Mono, 8, 0, 0, Pixel, 40, 4},
    {"alkhemikal", Sans, 8, 1, 0, Pixel, 40, 4},
    {"attacker", Serif, 8, 1, 0, Pixel, 40, 4},
    {"awesome", Mono, 8, 1, 0, Pixel, 40, 4},
    {"bangalore", Sans, 8, 0, 1, Pixel, 40, 4},
    {"bitbox1", Serif, 8, 0, 1, Pixel, 40, 4},
    {"bitbox2", Mono, 8, 0, 1, Pixel, 40, 4},
    {"comicoro", Sans, 8, 1, 1, Pixel, 40, 4},
    {"commonpixel", Serif, 8, 1, 1, Pixel, 40, 4},
    {"compass", Mono, 8, 1, 1, Pixel, 40, 4},
    {"cruelty", Sans, 6, 0, 0, Pixel, 40, 5},
    {"edition12", Serif, 6, 0, 0, Pixel, 40, 5},
    {"efforts", Mono, 6, 0, 0, Pixel, 40, 5},
    {"equipment", Sans, 6, 1, 0, Pixel, 40, 5},
    {"expression", Serif, 6, 1, 0, Pixel, 40, 5},
    {"fraktur", Mono, 6, 1, 0, Pixel, 40, 5},
    {"futile", Sans, 6, 0, 1, Pixel, 40, 5},
    {"grapesoda", Serif, 6, 0, 1, Pixel, 40, 5},
    {"hachicro", Mono, 6, 0, 1, Pixel, 40, 5},
    {"helvetipxl", Sans, 6, 1, 1, Pixel, 40, 5},
    {"homicide", Serif, 6, 1, 1, Pixel, 40, 5},
    {"humankind", Mono, 6, 1, 1, Pixel, 40, 5},
    {"hungry", Sans, 16, 0, 0, Pixel, 40, 2},
    {"improbable", Serif, 16, 0, 0, Pixel, 40, 2},
    {"kiwisoda", Mono, 16, 0, 0, Pixel, 40, 2},
    {"marksman", Sans, 16, 1, 0, Pixel, 40, 2},
    {"matchup", Serif, 16, 1, 0, Pixel, 40, 2},
    {"memory", Mono, 16, 1, 0, Pixel, 40, 2},
    {"mines", Sans, 16, 0, 1, Pixel, 40, 2},
    {"mordred", Serif, 16, 0, 1, Pixel, 40, 2},
    {"nightmare", Mono, 16, 0, 1, Pixel, 40, 2},
    {"oldpixel", Sans, 16, 1, 1, Pixel, 40, 2},
    {"owrekynge", Serif, 16, 1, 1, Pixel, 40, 2},
    {"pentagram", Mono, 16, 1, 1, Pixel, 40, 2},
    {"pixelate", Sans, 9, 0, 0, Pixel, 40, 4},
    {"poiiz", Serif, 9, 0, 0, Pixel, 40, 4},
    {"rivalry", Mono, 9, 0, 0, Pixel, 40, 4},
    {"scriptorium", Sans, 9, 1, 0, Pixel, 40, 4},
    {"seraphim", Serif, 9, 1, 0, Pixel, 40, 4},
    {"serpent", Mono, 9, 1, 0, Pixel, 40, 4},
    {"shattered", Sans, 9, 0, 1, Pixel, 40, 4},
    {"softball", Serif, 9, 0, 1, Pixel, 40, 4},
    {"spacedust", Mono, 9, 0, 1, Pixel, 40, 4},
    {"targets", Sans, 9, 1, 1, Pixel, 40, 4},
    {"venice", Serif, 9, 1, 1, Pixel, 40, 4},
    {"wasted", Mono, 9, 1, 1, Pixel, 40, 4},
    {"zapper", Sans, 7, 0, 0, Pixel, 40, 4},
    {"zelda", Serif, 7, 0, 0, Pixel, 40, 4},
    {"zombie", Mono, 7, 0, 0, Pixel, 40, 4},


    {"benfranklin", Serif, 8, 0, 0, Smooth, 10, 1},
    {"blackmoor", Serif, 8, 1, 0, Smooth, 10, 1},
    {"cracked", Sans, 7, 1, 1, Smooth, 10, 1},
    {"dialog", Sans, 7, 0, 0, Smooth, 10, 1},
    {"harrington", Serif, 8, 0, 1, Smooth, 10, 1},
    {"marker", Sans, 7, 1, 0, Smooth, 10, 1},
    {"menlo", Mono, 7, 0, 0, Smooth, 10, 1},
    {"playbill", Serif, 8, 1, 1, Smooth, 10, 1},
    {"typewriter", Mono, 7, 1, 0, Smooth, 10, 1},
};

constexpr bool tableIsSound() {
  for (const FontSpec& f : kFonts) {
    if (f.zoom < 1 || f.lineHeight % f.zoom != 0 || f.pixelSize < 1) return false;
    if ((f.kind == Smooth) != (f.zoom == 1)) return false;
    if ((f.bold | f.italic) & ~1) return false;
  }
  return true;
}
static_assert(tableIsSound(), "a pixel font needs a whole zoom that divides its line height; styles are 0 or 1");

constexpr int kGutter = 2;
constexpr double kItalicShear = 0.2;  // x moves right by this much per unit of height

// Latin-1 without the control codes.
std::vector<std::uint32_t> codes() {
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = 32; c <= 126; ++c) out.push_back(c);
  for (std::uint32_t c = 160; c <= 255; ++c) out.push_back(c);
  return out;
}

struct Glyph {
  std::uint32_t code = 0;
  int width = 0, height = 0;  // of the finished (enlarged) image
  int left = 0, top = 0;      // image's left edge from the pen, top edge above the baseline
  int advance = 0;
  std::vector<std::uint8_t> alpha;  // width x height coverage
  int x = 0, y = 0;                 // place on the page
  int yoffset = 0;
};

struct Atlas {
  std::vector<Glyph> glyphs;
  int width = 0, height = 0;
  int base = 0;
  int cropped = 0;  // glyphs cut to fit the line; none with the table as it is
};

// One FreeType library and its opened faces, per worker thread.
class Rasterizer {
 public:
  Rasterizer() { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~Rasterizer() {
    for (FT_Face face : faces_)
      if (face) FT_Done_Face(face);
    if (ok_) FT_Done_FreeType(library_);
  }
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Empty message on success.
  std::string render(const FontSpec& spec, Atlas& atlas) {
    if (!ok_) return "FreeType did not start";
    const int slot = int(spec.family) * 2 + spec.bold;
    const std::string file = std::string(kFaceDir) + kFaceFiles[std::size_t(spec.family)][std::size_t(spec.bold)];
    if (!faces_[slot] && FT_New_Face(library_, file.c_str(), 0, &faces_[slot]) != 0) {
      faces_[slot] = nullptr;
      return "cannot open " + file;
    }
    FT_Face face = faces_[slot];
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.pixelSize)) != 0) return "cannot size " + file;
    FT_Matrix shear{0x10000, spec.italic ? FT_Fixed(kItalicShear * 0x10000) : 0, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
    const FT_Int32 flags =
        FT_LOAD_RENDER | (spec.kind == Pixel ? FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_NO_HINTING
                                            : FT_LOAD_TARGET_LIGHT);
    const int z = spec.zoom;
    for (std::uint32_t code : codes()) {
      const FT_UInt index = FT_Get_Char_Index(face, code);
      if (index == 0) return "no glyph for code " + std::to_string(code) + " in " + file;
      if (FT_Load_Glyph(face, index, flags) != 0) return "cannot render code " + std::to_string(code);
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& bm = g->bitmap;
      Glyph glyph;
      glyph.code = code;
      glyph.advance = int((g->advance.x + 32) >> 6) * z;
      glyph.left = g->bitmap_left * z;
      glyph.top = g->bitmap_top * z;
      glyph.width = int(bm.width) * z;
      glyph.height = int(bm.rows) * z;
      glyph.alpha.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
      for (int row = 0; row < int(bm.rows); ++row) {
        const unsigned char* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
        for (int col = 0; col < int(bm.width); ++col) {
          const std::uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                     ? ((src[col >> 3] >> (7 - (col & 7))) & 1 ? 0xFF : 0)
                                     : src[col];
          for (int dy = 0; dy < z; ++dy)
            std::fill_n(glyph.alpha.begin() + std::ptrdiff_t((row * z + dy) * glyph.width + col * z), z, a);
        }
      }
      atlas.glyphs.push_back(std::move(glyph));
    }
    FT_Set_Transform(face, nullptr, nullptr);
    placeOnLine(spec, face, atlas);
    if (!pack(atlas)) return "glyphs too large for one page";
    return {};
  }

 private:
  // The face's ascender-to-descender box sits in the middle of the line, moved as far as needed to keep
  // every glyph inside it; a glyph taller than the line loses rows rather than raising it.
  static void placeOnLine(const FontSpec& spec, FT_Face face, Atlas& atlas) {
    // In the pixels of the unenlarged rendering, so that a pixel font's blocks stay on the grid of its line.
    const int z = spec.zoom;
    const int line = spec.lineHeight / z;
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int((63 - face->size->metrics.descender) >> 6);
    int inkTop = 0, inkBottom = 0;
    for (const Glyph& g : atlas.glyphs) {
      if (g.height == 0) continue;
      inkTop = std::max(inkTop, g.top / z);
      inkBottom = std::max(inkBottom, (g.height - g.top) / z);
    }
    int base = (line - ascender - descender) / 2 + ascender;
    base = std::min(base, line - inkBottom);
    base = std::max(base, inkTop) * z;
    atlas.base = base;
    for (Glyph& g : atlas.glyphs) {
      int y = base - g.top;
      int skipTop = std::max(0, -y);
      int skipBottom = std::max(0, y + g.height - spec.lineHeight);
      if (g.height > 0 && (skipTop > 0 || skipBottom > 0)) {
        ++atlas.cropped;
        const int rows = std::max(0, g.height - skipTop - skipBottom);
        std::vector<std::uint8_t> kept(g.alpha.begin() + std::ptrdiff_t(skipTop) * g.width,
                                       g.alpha.begin() + std::ptrdiff_t(skipTop + rows) * g.width);
        g.alpha = std::move(kept);
        g.height = rows;
        if (rows == 0) g.width = 0;
        y += skipTop;
      }
      g.yoffset = g.height == 0 ? 0 : y;
    }
  }

  // Shelves in code order on the narrowest power-of-two page that is at least as wide as it is tall, with
  // gutters around every glyph. A blank glyph other than the space gets a blank 1 x 1 cell so that the
  // font keeps its frame (the reader drops empty rectangles) and with it its advance.
  static bool pack(Atlas& atlas) {
    for (Glyph& g : atlas.glyphs) {
      if (g.width == 0 || g.height == 0) {
        g.width = g.height = 0;
        g.alpha.clear();
        if (g.code != 32) {
          g.width = g.height = 1;
          g.alpha.assign(1, 0);
          g.yoffset = 0;
        }
      }
    }
    for (int width = 64; width <= platform::display::BitmapData::kMaxSide; width *= 2) {
      int x = kGutter, y = kGutter, shelf = 0;
      bool fits = true;
      for (Glyph& g : atlas.glyphs) {
        if (g.width == 0) {
          g.x = g.y = 0;
          continue;
        }
        if (g.width + 2 * kGutter > width) {
          fits = false;
          break;
        }
        if (x + g.width + kGutter > width) {
          x = kGutter;
          y += shelf + kGutter;
          shelf = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + kGutter;
        shelf = std::max(shelf, g.height);
      }
      const int height = y + shelf + kGutter;
      if (fits && height <= width) {
        atlas.width = width;
        atlas.height = height;
        return true;
      }
    }
    return false;
  }

  FT_Library library_ = nullptr;
  bool ok_ = false;
  std::array<FT_Face, 6> faces_{};
};

platform::system::Bytes pagePng(const Atlas& atlas) {
  platform::display::BitmapData page(atlas.width, atlas.height, true, 0);
  auto& pixels = page.mutablePixels();
  for (const Glyph& g : atlas.glyphs)
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col) {
        const std::uint32_t a = g.alpha[std::size_t(row * g.width + col)];
        pixels[std::size_t((g.y + row) * atlas.width + g.x + col)] = a ? (a << 24) | 0xFFFFFF : 0;
      }
  return page.encode(page.get_rect(), {.fastCompression = true});
}

// Appends integer attributes in the given order.
pugi::xml_node withNumbers(pugi::xml_node node, std::initializer_list<std::pair<const char*, int>> attributes) {
  for (const auto& [name, value] : attributes) node.append_attribute(name) = value;
  return node;
}

std::string definition(const FontSpec& spec, const Atlas& atlas) {
  pugi::xml_document doc;
  pugi::xml_node font = doc.append_child("font");
  pugi::xml_node info = font.append_child("info");
  info.append_attribute("face") = std::string(spec.name).c_str();
  withNumbers(info, {{"size", spec.pixelSize * spec.zoom}, {"bold", spec.bold}, {"italic", spec.italic}});
  info.append_attribute("charset") = "";
  withNumbers(info, {{"unicode", 1}, {"stretchH", 100}, {"smooth", spec.kind == Smooth}, {"aa", 1}});
  info.append_attribute("padding") = "0,0,0,0";
  info.append_attribute("spacing") = "2,2";
  withNumbers(font.append_child("common"), {{"lineHeight", spec.lineHeight},
                                            {"base", atlas.base},
                                            {"scaleW", atlas.width},
                                            {"scaleH", atlas.height},
                                            {"pages", 1},
                                            {"packed", 0}});
  pugi::xml_node page = withNumbers(font.append_child("pages").append_child("page"), {{"id", 0}});
  page.append_attribute("file") = (std::string(spec.name) + ".png").c_str();
  pugi::xml_node chars = withNumbers(font.append_child("chars"), {{"count", int(atlas.glyphs.size())}});
  for (const Glyph& g : atlas.glyphs) {
    pugi::xml_node c = withNumbers(chars.append_child("char"), {{"id", int(g.code)},
                                                                 {"x", g.x},
                                                                 {"y", g.y},
                                                                 {"width", g.width},
                                                                 {"height", g.height},
                                                                 {"xoffset", g.left},
                                                                 {"yoffset", g.yoffset},
                                                                 {"xadvance", g.advance},
                                                                 {"page", 0},
                                                                 {"chnl", 15}});
    // The reader's own name for the space; pugixml escapes the rest.
    c.append_attribute("letter") = g.code == 32 ? "space" : platform::system::Utf8::encode(g.code).c_str();
  }
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

bool writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

struct Result {
  std::string error;
  int cropped = 0;
  std::string files[2];  // page and definition, relative to OUT
};

// What an earlier run wrote and this one did not (the asset server changed, a font left the table) would stay
// listed in the manifest; it is removed. Only files of the packaged-asset form are touched.
void forgetEarlierFiles(const fs::path& out, const std::vector<Result>& results) {
  const fs::path list = out / "fontatlas-files.txt";
  std::set<std::string> current;
  for (const Result& r : results)
    for (const std::string& file : r.files)
      if (!file.empty()) current.insert(file);
  std::ifstream earlier(list);
  for (std::string file; std::getline(earlier, file);) {
    const fs::path path(file);
    const bool packaged = path.parent_path() == "assets" && path.stem().string().size() == 32 &&
                          (path.extension() == ".png" || path.extension() == ".xml");
    std::error_code ignored;
    if (packaged && !current.count(file)) fs::remove(out / path, ignored);
  }
  std::ofstream now(list, std::ios::trunc);
  for (const std::string& file : current) now << file << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontatlas GAME OUT\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t count = std::size(kFonts);
  std::vector<Result> results(count);
  {
    // Named as a label looks them up, with the asset server the game itself reads.
    platform::system::TraceCapture quiet;
    if (!tools::loadConfig(argv[1]) || !util::Config::getKey(util::Config::ASSETS)) {
      std::cerr << "fontatlas: no " << util::Config::ASSETS << " in " << argv[1] << "/" << util::Config::CONFIG_ASSET
                << (util::Config::problem.empty() ? "" : ": " + util::Config::problem) << "\n";
      return 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name(kFonts[i].name);
      results[i].files[0] = util::AssetLoader::packagedId(ui::BitmapLabel::fontPath(name, "png"));
      results[i].files[1] = ui::BitmapLabel::packagedDefinitionId(ui::BitmapLabel::definitionUrl(name));
    }
  }
  const fs::path out = fs::path(argv[2]);
  std::error_code error;
  fs::create_directories(out / "assets", error);
  if (error) {
    std::cerr << "fontatlas: cannot make " << (out / "assets").string() << ": " << error.message() << "\n";
    return 1;
  }

  std::atomic<std::size_t> next{0};
  auto work = [&] {
    Rasterizer rasterizer;
    for (std::size_t i = next++; i < count; i = next++) {
      const FontSpec& spec = kFonts[i];
      Atlas atlas;
      results[i].error = rasterizer.render(spec, atlas);
      if (!results[i].error.empty()) continue;
      results[i].cropped = atlas.cropped;
      const platform::system::Bytes png = pagePng(atlas);
      const fs::path pngPath = out / results[i].files[0];
      const fs::path xmlPath = out / results[i].files[1];
      if (png.empty() || !writeFile(pngPath, {reinterpret_cast<const char*>(png.data()), png.size()}) ||
          !writeFile(xmlPath, definition(spec, atlas)))
        results[i].error = "cannot write " + pngPath.string() + " or " + xmlPath.string();
    }
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  forgetEarlierFiles(out, results);

  int failed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!results[i].error.empty()) {
      std::cerr << "fontatlas: " << kFonts[i].name << ": " << results[i].error << "\n";
      ++failed;
    }
    if (results[i].cropped)
      std::cerr << "fontatlas: " << kFonts[i].name << ": " << results[i].cropped << " glyphs cut to the line\n";
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::cout << "fontatlas: " << count - std::size_t(failed) << " bitmap fonts in " << ms << " ms\n";
  return failed ? 1 : 0;
}
