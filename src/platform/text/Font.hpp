#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Bytes.hpp"

struct _cairo_font_face;

namespace platform::text {

enum class FontStyle { REGULAR, BOLD, ITALIC, BOLD_ITALIC };
inline bool isBold(FontStyle s) { return s == FontStyle::BOLD || s == FontStyle::BOLD_ITALIC; }
inline bool isItalic(FontStyle s) { return s == FontStyle::ITALIC || s == FontStyle::BOLD_ITALIC; }
enum class FontType { EMBEDDED, DEVICE };

// A TrueType/OpenType face read through FreeType, and the process-wide registry of faces by name.
//
// Look-ups never fail: a name nobody registered ("_sans", "Arial", a product font we do not ship)
// gives the default face, the packaged DejaVu Sans. "_serif" and "_typewriter" prefer the packaged
// serif and mono faces when they are there.
//
// Metrics are read unscaled (font units) and scaled by the caller's pixel size, so measuring never
// depends on hinting and matches for every size.
class Font {
 public:
  // An empty font; load its face with loadFromBytes / loadFromFile (subclasses do so in their constructor).
  Font();
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The face's family name (e.g. "DejaVu Sans"), or what set_fontName stored.
  const std::string& get_fontName() const { return fontName_; }
  void set_fontName(const std::string& name) { fontName_ = name; }
  FontStyle get_fontStyle() const { return fontStyle_; }
  void set_fontStyle(FontStyle s) { fontStyle_ = s; }
  FontType get_fontType() const { return fontType_; }
  void set_fontType(FontType t) { fontType_ = t; }

  // Reads a face from the bytes (the first face of a collection). The name and style come from the
  // face. False (traced) for bytes FreeType cannot read; the font then stays as it was.
  bool loadFromBytes(const system::Bytes& bytes);
  bool loadFromFile(const std::string& path);
  // Takes another loaded font's face, name and style (the face is shared, not read again). False when
  // the other has none.
  bool loadFaceOf(const Font& other);
  bool isLoaded() const { return face_ != nullptr; }
  // Whether both were read from the same bytes.
  bool sameFaceAs(const Font& other) const;
  // Whether the face has a glyph for every code point of the UTF-8 text.
  bool hasGlyphs(const std::string& text) const;

  // --- metrics in font units (0 before loading) ---
  int unitsPerEm() const;
  int ascender() const;   // above the baseline, positive
  int descender() const;  // below the baseline, positive
  int lineGap() const;
  std::uint32_t glyphIndex(char32_t codePoint) const;  // 0: the face has none
  int advanceUnits(std::uint32_t glyph) const;
  int kerningUnits(std::uint32_t left, std::uint32_t right) const;
  // The advance of a code point at a pixel size, unhinted.
  double advance(char32_t codePoint, double size) const;
  double kerning(char32_t left, char32_t right, double size) const;
  double ascent(double size) const;
  double descent(double size) const;

  // For drawing with Cairo: the face as a Cairo font face, made on first use (owned by the font),
  // optionally emboldened and/or slanted for a style the face lacks.
  _cairo_font_face* cairoFace(bool syntheticBold = false, bool syntheticItalic = false) const;

  // --- registry ---
  // Loads the bytes and registers the font under `name` (and under its family name when that
  // differs). None (traced) for unreadable bytes.
  static std::shared_ptr<Font> registerFont(const std::string& name, const system::Bytes& bytes);
  static std::shared_ptr<Font> registerFontFile(const std::string& name, const std::string& path);
  // Registers a loaded font under its own name.
  static void registerFont(const std::shared_ptr<Font>& font);
  static void registerFont(const std::string& name, const std::shared_ptr<Font>& font);
  // The packaged font asset `id` (through the asset library, else as a path beside the executable),
  // registered under its family name; the default font when it cannot be read.
  static std::shared_ptr<Font> fromAsset(const std::string& id);
  static std::shared_ptr<Font> fromBytes(const system::Bytes& bytes);
  static std::shared_ptr<Font> fromFile(const std::string& path);

  // The registered fonts, one entry per face, in registration order. Our fonts are all embedded
  // ones: the system's fonts are not offered, so both lists hold the same faces.
  static std::vector<std::shared_ptr<Font>> enumerateFonts(bool enumerateDeviceFonts = false);
  // The face registered under the name (case-insensitive), none when there is none.
  static std::shared_ptr<Font> find(const std::string& name, bool bold = false, bool italic = false);
  // As find, falling back to the default face (never null unless no font can be read at all). The
  // face may lack the style asked for (compare get_fontStyle); the caller then synthesises it.
  static std::shared_ptr<Font> resolve(const std::string& name, bool bold, bool italic);
  static std::shared_ptr<Font> getDefault(bool bold = false, bool italic = false);
  // Forgets every registration (tests); the packaged fonts are found again on the next look-up.
  static void resetRegistry();
  // Moves at every registration and reset: a layout made before may resolve its fonts otherwise now.
  static std::uint64_t registryGeneration();

 protected:
  std::string fontName_;
  FontStyle fontStyle_ = FontStyle::REGULAR;
  FontType fontType_ = FontType::EMBEDDED;

 private:
  struct Data;
  struct Face;
  bool load(std::shared_ptr<const Data> data);
  std::shared_ptr<Face> face_;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace platform::text
