/*
 * Loads font files through FreeType, measures them in font units, hands them to Cairo for drawing
 * and finds them by name in a process-wide registry. A Font holds a shared Face, which owns the
 * FreeType face, the bytes it reads and the caches of glyphs, advances and Cairo faces; several
 * Fonts may share one Face. Registration goes through add, which also moves the generation number.
 * Look-ups first call ensurePackaged, which fills the registry once until the next reset, and then
 * let best choose among the faces of one name.
 */
#include "platform/text/Font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <cairo-ft.h>
#include <cairo.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/assets/Assets.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::text {

namespace fs = std::filesystem;

namespace {

// One FreeType library for the process; never freed, so faces that Cairo releases late still have it.
FT_Library library() {
  // Runs once: a failed start is remembered as null and not tried again, and load then returns
  // false for every font.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      TRACE("[ERROR] Font: FreeType cannot start");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

std::string lower(const std::string& s) { return system::Utf8::toLowerAscii(s); }

}  // namespace

// A font file's bytes: read into memory, or a file mapped read-only, so that only the pages
// FreeType reads become resident (a face uses few of its file's glyphs).
struct Font::Data {
  // Either owned or mapped holds the bytes; data() and size() choose by whether mapped is set.
  // FreeType reads from this memory for as long as a face is open, so a Data must outlive the
  // faces made from it.
  system::Bytes owned;
  void* mapped = nullptr;
  std::size_t mappedSize = 0;
  dev_t device = 0;  // the mapped file, so that two mappings of one file compare without reading it
  ino_t inode = 0;

  Data() = default;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ~Data() {
    if (mapped) munmap(mapped, mappedSize);
  }
  const std::uint8_t* data() const { return mapped ? static_cast<const std::uint8_t*>(mapped) : owned.data(); }
  // Gives back the mapped pages read so far: they come again from the file when read, and a face parsed at
  // start-up (the packaged fonts are, every one) would otherwise keep its tables resident unused.
  void releasePages() const {
    if (mapped) madvise(mapped, mappedSize, MADV_DONTNEED);
  }
  std::size_t size() const { return mapped ? mappedSize : owned.size(); }
  bool operator==(const Data& other) const {
    // The same device and inode settle the question without touching the pages. Otherwise the
    // bytes are compared, so a mapped file can equal a copy held in memory; the size test comes
    // first because memcmp needs equal lengths.
    if (mapped && other.mapped && device == other.device && inode == other.inode) return true;
    return size() == other.size() && std::memcmp(data(), other.data(), size()) == 0;
  }

  // The file mapped; null when it cannot be opened or mapped (empty files included).
  static std::shared_ptr<const Data> map(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Starts as a failure, so that a failed fstat and an empty file, which mmap would refuse, take
    // the same way out as a failed mapping.
    void* p = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping stays valid after its descriptor is closed, so none is held per font.
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    auto d = std::make_shared<Data>();
    d->mapped = p;
    d->mappedSize = static_cast<std::size_t>(st.st_size);
    d->device = st.st_dev;
    d->inode = st.st_ino;
    return d;
  }
};

namespace {

// Faces for Cairo are separate FreeType faces: Cairo sets sizes on the faces it draws with, which
// must not disturb the unscaled face we measure with.
struct CairoFaceData {
  FT_Face face = nullptr;
  std::shared_ptr<const void> bytes;  // the font file's bytes, kept while the face reads them
};

cairo_user_data_key_t cairoFaceKey;

// Cairo calls this when it destroys the font face the data is attached to. The FreeType face goes
// first, because deleting data may drop the last hold on the bytes it reads.
void releaseCairoFaceData(void* p) {
  auto* data = static_cast<CairoFaceData*>(p);
  if (data->face) FT_Done_Face(data->face);
  delete data;
}

}  // namespace

// The state shared by Fonts that took the same face. The mutable caches are filled from const
// methods without a lock, so Fonts that share a Face must not be used from several threads at
// once.
struct Font::Face {
  std::shared_ptr<const Data> bytes;
  FT_Face face = nullptr;
  mutable std::unordered_map<char32_t, std::uint32_t> glyphs;
  mutable std::unordered_map<std::uint32_t, int> advances;
  mutable std::array<cairo_font_face_t*, 4> cairoFaces{};  // by synthetic bold | italic << 1

  // The body runs before the members are destroyed, so bytes is still there for FT_Done_Face.
  // Destroying a Cairo face here drops this object's reference; if Cairo still holds one, that
  // face lives on with its own FreeType face and its own hold on the bytes.
  ~Face() {
    for (auto* f : cairoFaces)
      if (f) cairo_font_face_destroy(f);
    if (face) FT_Done_Face(face);
  }
};

Font::Font() = default;
Font::~Font() = default;

bool Font::loadFromBytes(const system::Bytes& bytes) {
  if (bytes.empty()) {
    TRACE("[WARN] Font: no bytes to read a font from");
    return false;
  }
  auto data = std::make_shared<Data>();
  // A copy, so the caller's bytes may go away after the call.
  data->owned = bytes;
  return load(std::move(data));
}

bool Font::load(std::shared_ptr<const Data> data) {
  FT_Library lib = library();
  if (!lib) return false;
  // The new face is built aside and moved into face_ once every check has passed, so a failed load
  // leaves the former face, name and style in place. On an early return the Face destructor frees
  // what was opened.
  auto face = std::make_shared<Face>();
  face->bytes = std::move(data);
  if (FT_New_Memory_Face(lib, face->bytes->data(), static_cast<FT_Long>(face->bytes->size()), 0, &face->face) != 0 ||
      !face->face) {
    // Keeps the destructor from closing a face that was never opened.
    face->face = nullptr;
    TRACE("[WARN] Font: the bytes are not a font FreeType can read (" + std::to_string(face->bytes->size()) +
          " bytes)");
    return false;
  }
  // The em size is the divisor of every scaled metric, and the caller's pixel sizes need outlines
  // that scale, which a bitmap-only font lacks.
  if (face->face->units_per_EM == 0 || !FT_IS_SCALABLE(face->face)) {
    TRACE("[WARN] Font: not a scalable font");
    return false;
  }
  face_ = std::move(face);
  FT_Face f = face_->face;
  fontName_ = f->family_name ? f->family_name : "";
  bool bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  bool italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  fontStyle_ = bold && italic ? FontStyle::BOLD_ITALIC
               : bold         ? FontStyle::BOLD
               : italic       ? FontStyle::ITALIC
                              : FontStyle::REGULAR;
  // Parsing has touched many pages by now; those needed later are read from the file again.
  face_->bytes->releasePages();
  return true;
}

bool Font::loadFromFile(const std::string& path) {
  // When mapping fails, the file is read through a stream instead. An empty file also comes this
  // way and is turned down by loadFromBytes.
  if (auto mapped = Data::map(path)) return load(std::move(mapped));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TRACE("[WARN] Font: cannot read the font file " + path);
    return false;
  }
  system::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return loadFromBytes(bytes);
}

bool Font::loadFaceOf(const Font& other) {
  if (!other.face_) return false;
  // The face is shared but name and style are copied, so a later set_fontName on one font does not
  // show on the other.
  face_ = other.face_;
  fontName_ = other.fontName_;
  fontStyle_ = other.fontStyle_;
  return true;
}

bool Font::sameFaceAs(const Font& other) const {
  if (!face_ || !other.face_) return false;
  // The pointer test settles fonts that share a Face; the bytes are compared only for separately
  // loaded ones.
  return face_ == other.face_ || *face_->bytes == *other.face_->bytes;
}

bool Font::hasGlyphs(const std::string& text) const {
  if (!face_) return false;
  bool all = true;
  // forEach cannot be stopped early, so once a glyph is missing the flag skips the remaining
  // look-ups. Empty text gives true, and an invalid byte is looked up as U+FFFD.
  system::Utf8::forEach(text, [&](char32_t cp, std::size_t) {
    if (all && glyphIndex(cp) == 0) all = false;
  });
  return all;
}

int Font::unitsPerEm() const { return face_ ? face_->face->units_per_EM : 0; }
int Font::ascender() const { return face_ ? face_->face->ascender : 0; }
// FreeType gives the descender as negative below the baseline; the sign is turned here.
int Font::descender() const { return face_ ? -face_->face->descender : 0; }
int Font::lineGap() const {
  if (!face_) return 0;
  // The descender is negative here, so adding it takes the depth away: height 1200, ascender 900
  // and descender -200 leave 100. A height smaller than the two together gives 0.
  return std::max(0, face_->face->height - face_->face->ascender + face_->face->descender);
}

std::uint32_t Font::glyphIndex(char32_t codePoint) const {
  if (!face_) return 0;
  auto it = face_->glyphs.find(codePoint);
  if (it != face_->glyphs.end()) return it->second;
  // Index 0, the missing glyph, is cached as well, so repeated misses do not search the character
  // map again.
  auto g = static_cast<std::uint32_t>(FT_Get_Char_Index(face_->face, codePoint));
  face_->glyphs.emplace(codePoint, g);
  return g;
}

int Font::advanceUnits(std::uint32_t glyph) const {
  if (!face_) return 0;
  auto it = face_->advances.find(glyph);
  if (it != face_->advances.end()) return it->second;
  FT_Fixed adv = 0;
  // Unscaled loading gives the advance in whole font units rather than 16.16 pixels, so it can be
  // cached once for all sizes. A failure is cached as 0.
  if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
  int units = static_cast<int>(adv);
  face_->advances.emplace(glyph, units);
  return units;
}

int Font::kerningUnits(std::uint32_t left, std::uint32_t right) const {
  // Glyph 0 stands for a character the face lacks, so no pair with it is kerned.
  if (!face_ || !FT_HAS_KERNING(face_->face) || left == 0 || right == 0) return 0;
  FT_Vector v{0, 0};
  if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_UNSCALED, &v) != 0) return 0;
  return static_cast<int>(v.x);
}

double Font::advance(char32_t codePoint, double size) const {
  int upem = unitsPerEm();
  // An advance of 1024 units in an em of 2048 is 8 pixels at size 16. size is a double, so nothing
  // is cut to whole numbers, and the test keeps an unloaded font from dividing by zero.
  return upem ? advanceUnits(glyphIndex(codePoint)) * size / upem : 0;
}

double Font::kerning(char32_t left, char32_t right, double size) const {
  int upem = unitsPerEm();
  return upem ? kerningUnits(glyphIndex(left), glyphIndex(right)) * size / upem : 0;
}

double Font::ascent(double size) const {
  int upem = unitsPerEm();
  return upem ? ascender() * size / upem : 0;
}

double Font::descent(double size) const {
  int upem = unitsPerEm();
  return upem ? descender() * size / upem : 0;
}

// The result is borrowed: the Face keeps the reference, so a caller that needs it beyond the
// font's life must take its own. Null means that no face is loaded or that FreeType or Cairo
// failed; a failure is not cached, and the next call tries again.
_cairo_font_face* Font::cairoFace(bool syntheticBold, bool syntheticItalic) const {
  if (!face_) return nullptr;
  // Bold sets bit 0 and italic bit 1, so both together use slot 3. Each combination needs its own
  // Cairo face because the synthesis flags are set on the face itself.
  int slot = (syntheticBold ? 1 : 0) | (syntheticItalic ? 2 : 0);
  if (auto* existing = face_->cairoFaces[slot]) return existing;
  auto* data = new CairoFaceData;
  // A second hold on the bytes, since Cairo may keep its face longer than this Font exists.
  data->bytes = face_->bytes;
  if (FT_New_Memory_Face(library(), face_->bytes->data(), static_cast<FT_Long>(face_->bytes->size()), 0,
                         &data->face) != 0) {
    delete data;
    return nullptr;
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(data->face, 0);
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf, &cairoFaceKey, data, releaseCairoFaceData) != CAIRO_STATUS_SUCCESS) {
    // On either failure the release callback is not attached, so destroying cf frees neither the
    // FreeType face nor data. Both are freed by hand, after cf, which refers to the face.
    cairo_font_face_destroy(cf);
    FT_Done_Face(data->face);
    delete data;
    return nullptr;
  }
  unsigned synth = (syntheticBold ? unsigned(CAIRO_FT_SYNTHESIZE_BOLD) : 0u) |
                   (syntheticItalic ? unsigned(CAIRO_FT_SYNTHESIZE_OBLIQUE) : 0u);
  if (synth) cairo_ft_font_face_set_synthesize(cf, synth);
  face_->cairoFaces[slot] = cf;
  return cf;
}

// --- registry ---

namespace {

struct Registration {
  std::string key;  // lower-case name
  FontPtr font;
};

// Looked through in order, so the position of an entry matters: best prefers later ones among
// equals, and getDefault falls back to the first. The generation is only ever raised, also by a
// reset, so a number once seen does not come back for another state.
struct Registry {
  std::vector<Registration> entries;
  std::vector<std::pair<std::string, FontPtr>> assets;  // fonts read from the asset library, by id
  bool packagedLoaded = false;
  std::uint64_t generation = 1;
};

Registry& registry() {
  // Allocated and never freed, so it stays usable while other static objects are destroyed at
  // exit.
  static Registry& r = *new Registry();
  return r;
}

const system::ResetRegistration resetOfFonts{"platform::text::Font registry", &Font::resetRegistry,
                                             system::Resets::Layer::Platform};

constexpr const char* kDefaultFamily = "dejavu sans";
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";
const char* const kPackagedFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                      "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};

// Names are compared in lower case, and sameFaceAs, which may compare whole files, runs just for
// entries of the same name. A duplicate returns before the generation moves, so it does not make
// existing layouts look outdated.
void add(const std::string& name, const FontPtr& font) {
  auto& entries = registry().entries;
  std::string key = lower(name);
  // The same face again under the same name (a font asset also found in the fonts folder) is kept once.
  for (const auto& e : entries)
    if (e.key == key && (e.font == font || e.font->sameFaceAs(*font))) return;
  entries.push_back({key, font});
  ++registry().generation;
}

// The faces of the font files read so far, by path, size and time of change: a reset of the registry (after
// every test, between fuzz inputs) would otherwise map and parse the same files again.
struct FileFace {
  std::uintmax_t size = 0;
  fs::file_time_type changed;
  FontPtr font;
};
std::map<std::string, FileFace>& fileFaces() {
  static auto& faces = *new std::map<std::string, FileFace>();
  return faces;
}

// Gives a new Font on each call, sharing the Face of an earlier read when path, size and time of
// change all match. A changed file is loaded afresh and replaces its entry.
FontPtr loadFile(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // When size or time cannot be read, the cache is neither trusted nor filled, and the file is
  // simply loaded.
  const fs::file_time_type changed = ec ? fs::file_time_type() : fs::last_write_time(path, ec);
  auto font = std::make_shared<Font>();
  auto& known = fileFaces();
  const auto it = known.find(path.string());
  if (!ec && it != known.end() && it->second.size == size && it->second.changed == changed &&
      font->loadFaceOf(*it->second.font))
    return font;
  if (!font->loadFromFile(path.string())) return nullptr;
  if (!ec) {
    // The cache keeps a Font of its own, not the one returned: a caller may rename that one, and
    // the next loadFile would otherwise hand out the changed name.
    auto kept = std::make_shared<Font>();
    kept->loadFaceOf(*font);
    known[path.string()] = {size, changed, std::move(kept)};
  }
  return font;
}

bool hasFamily(const std::string& key) {
  for (const auto& e : registry().entries)
    if (e.key == key) return true;
  return false;
}

// The fonts that ship with the game: font assets of the library, the fonts folder beside the
// executable, and, when neither has the default face (tests, a bare build), the system's copy of it.
void ensurePackaged() {
  auto& reg = registry();
  if (reg.packagedLoaded) return;
  // Set before the search, so a search that finds nothing is not repeated at each look-up;
  // resetRegistry clears it.
  reg.packagedLoaded = true;
  // The asset library must be initialised before the first look-up for its fonts to be found:
  // later look-ups return at the flag until a reset.
  if (assets::Assets::isInitialized()) {
    for (const auto& id : assets::Assets::list(assets::AssetType::FONT)) {
      const auto path = assets::Assets::getPath(id);
      if (auto font = path ? loadFile(*path) : nullptr) add(font->get_fontName(), font);
    }
  }
  std::error_code ec;
  fs::path dir = fs::path(assets::Assets::executableDir()) / "assets" / "fonts";
  if (fs::is_directory(dir, ec)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::string ext = lower(entry.path().extension().string());
      if (ext == ".ttf" || ext == ".otf") files.push_back(entry.path());
    }
    // Directory order is unspecified, and registration order decides between equal faces in best,
    // so sorting keeps the choice the same on every machine.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      if (auto font = loadFile(file)) add(font->get_fontName(), font);
  }
  if (!hasFamily(kDefaultFamily)) {
    for (const char* name : kPackagedFiles) {
      fs::path file = fs::path(kSystemFontDir) / name;
      if (fs::exists(file, ec))
        if (auto font = loadFile(file)) add(font->get_fontName(), font);
    }
  }
  if (reg.entries.empty()) TRACE("[ERROR] Font: no font found; text will not show");
}

// Gives null only when no entry has the key, since even a face that matches in neither weight nor
// slant scores 0, above the starting -1. Asked for bold upright, a regular face scores 1, a bold
// italic 2 and a bold 3.
FontPtr best(const std::string& key, bool bold, bool italic) {
  FontPtr found;
  int bestScore = -1;
  for (const auto& e : registry().entries) {
    if (e.key != key) continue;
    FontStyle s = e.font->get_fontStyle();
    // Weight matters more than slant: a bold face drawn upright beats a slanted regular one. Among
    // equals the latest registration wins, so a name can be given to another face.
    int score = (isBold(s) == bold ? 2 : 0) + (isItalic(s) == italic ? 1 : 0);
    if (score >= bestScore) {
      bestScore = score;
      found = e.font;
    }
  }
  return found;
}

}  // namespace

FontPtr Font::registerFont(const std::string& name, const system::Bytes& bytes) {
  auto font = std::make_shared<Font>();
  if (!font->loadFromBytes(bytes)) {
    TRACE("[WARN] Font: cannot register \"" + name + "\"");
    return nullptr;
  }
  registerFont(name, font);
  return font;
}

// Reads the file itself rather than through loadFile, so the face is not kept across resets.
FontPtr Font::registerFontFile(const std::string& name, const std::string& path) {
  auto font = std::make_shared<Font>();
  if (!font->loadFromFile(path)) {
    TRACE("[WARN] Font: cannot register \"" + name + "\"");
    return nullptr;
  }
  registerFont(name, font);
  return font;
}

void Font::registerFont(const FontPtr& font) {
  if (!font || !font->isLoaded()) return;
  add(font->get_fontName(), font);
}

void Font::registerFont(const std::string& name, const FontPtr& font) {
  if (!font || !font->isLoaded()) return;
  if (!name.empty()) add(name, font);
  // The family name is added too, unless it differs from the given name in case alone. With an
  // empty name, the family name is the only entry.
  if (!font->get_fontName().empty() && lower(font->get_fontName()) != lower(name)) add(font->get_fontName(), font);
}

FontPtr Font::fromBytes(const system::Bytes& bytes) {
  auto font = std::make_shared<Font>();
  if (!font->loadFromBytes(bytes)) return nullptr;
  return font;
}

FontPtr Font::fromFile(const std::string& path) {
  auto font = std::make_shared<Font>();
  if (!font->loadFromFile(path)) return nullptr;
  return font;
}

FontPtr Font::fromAsset(const std::string& id) {
  ensurePackaged();
  // The same id gives the same Font until a reset.
  for (const auto& [known, font] : registry().assets)
    if (known == id) return font;
  std::optional<system::Bytes> bytes;
  // The asset library comes first; the path beside the executable is tried when the library does
  // not know the id or gives no bytes.
  if (assets::Assets::exists(id)) bytes = assets::Assets::getBytes(id);
  if (!bytes) {
    std::error_code ec;
    fs::path beside = fs::path(assets::Assets::executableDir()) / id;
    if (fs::exists(beside, ec)) {
      std::ifstream in(beside, std::ios::binary);
      bytes = system::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  if (bytes) {
    auto font = std::make_shared<Font>();
    if (font->loadFromBytes(*bytes)) {
      registerFont(font);
      // Remembered on success alone: an id that fails is looked for and traced again at each call.
      registry().assets.emplace_back(id, font);
      return font;
    }
  }
  TRACE("[WARN] Font: no font asset \"" + id + "\"; the default font stands in");
  return getDefault();
}

std::vector<FontPtr> Font::enumerateFonts(bool) {
  ensurePackaged();
  std::vector<FontPtr> out;
  for (const auto& e : registry().entries)
    if (std::find(out.begin(), out.end(), e.font) == out.end()) out.push_back(e.font);
  return out;
}

FontPtr Font::find(const std::string& name, bool bold, bool italic) {
  ensurePackaged();
  return best(lower(name), bold, italic);
}

FontPtr Font::getDefault(bool bold, bool italic) {
  ensurePackaged();
  if (auto f = best(kDefaultFamily, bold, italic)) return f;
  // No DejaVu at all: the first face registered stands in.
  for (const auto& e : registry().entries)
    if (e.font->isLoaded()) return e.font;
  return nullptr;
}

FontPtr Font::resolve(const std::string& name, bool bold, bool italic) {
  ensurePackaged();
  std::string key = lower(name);
  if (auto f = best(key, bold, italic)) return f;
  if (key == "_serif")
    if (auto f = best("dejavu serif", bold, italic)) return f;
  if (key == "_typewriter")
    if (auto f = best("dejavu sans mono", bold, italic)) return f;
  return getDefault(bold, italic);
}

// The faces kept by fileFaces stay, so the next look-up can share them instead of parsing the
// files again. Fonts that callers still hold remain valid, as the registry drops just its own
// references.
void Font::resetRegistry() {
  auto& reg = registry();
  reg.entries.clear();
  reg.assets.clear();
  reg.packagedLoaded = false;
  ++reg.generation;
}

// A caller stores the number with its layout and resolves its fonts again when the number has
// changed.
std::uint64_t Font::registryGeneration() { return registry().generation; }

}  // namespace platform::text
