/*
 * Lays out text in a bitmap font and draws it as tiles, for the glyphs and for the border copies
 * behind them. A setter stores its value and raises pending flags; checkPendingChanges then turns
 * text into lines (updateText) and lines into tiles (updateGraphic), at once or later, depending
 * on updateImmediately. Drawing reads _lines together with _linesWidth, so the widths must be
 * measured first. Border and glyph tiles sit in two containers of one tile map and are reused
 * between drawings. Fades change the alpha of those tiles frame by frame.
 */
#include "base/bitmapFont/BitmapTextField.hpp"

#include <algorithm>
#include <cmath>

#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace bitmapFont {

using platform::display::Tile;
using platform::display::TileContainer;
using platform::geom::ColorTransform;
using platform::system::Utf8;
namespace num = platform::system::num;

namespace {

constexpr char32_t kSpace = 32, kTab = 9;

// Border copies per glyph grow with the square of these; a hostile size must not make millions of tiles.
constexpr std::int32_t kMaxBorderSteps = 64;
// Nor may a hostile text: each container draws at most this many tiles.
constexpr std::size_t kMaxTiles = 1 << 16;

// Just these two codes count as space when wrapping; a no-break space (0xA0) is looked up as an
// ordinary glyph.
bool isSpaceCode(char32_t c) { return c == kSpace || c == kTab; }

// ASCII and Latin-1 letters to their single upper-case code point; everything else is kept.
char32_t toUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // In Latin-1 the capitals lie 32 below the small letters, so 0xE9 becomes 0xC9. 0xF7 is the
  // division sign, not a letter, and must stay as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;  // ÿ → Ÿ
  if (c == 0xB5) return 0x39C;  // micro sign → capital mu
  return c;
}

void appendUpper(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = Utf8::decode(text, pos);
    // ASCII stays ASCII under toUpper, so one byte is enough and the encoder is needed only for
    // longer sequences.
    if (c < 0x80) {
      out += static_cast<char>(toUpper(c));
    } else {
      Utf8::append(out, toUpper(c));
    }
  }
}

// `a` and `b` are adjacent runs of one line (or `a` is empty): the run that covers both.
std::string_view joined(std::string_view a, std::string_view b) {
  // An empty view may have no usable data pointer, so it can't serve as the start. Otherwise the
  // result spans from the start of `a` to the end of `b`, which is valid only because both lie in
  // the same buffer.
  if (a.empty()) return b;
  return {a.data(), static_cast<std::size_t>(b.data() + b.size() - a.data())};
}

std::int32_t ceilInt(double v) { return num::toInt(std::ceil(v)); }
// Halves go up, towards positive: 2.5 becomes 3 and -2.5 becomes -2.
std::int32_t roundInt(double v) { return num::toInt(std::floor(v + 0.5)); }

}  // namespace

// A given tile map wins over the font's own, which is the fallback and may be shared with other
// users of the font. Without either, the containers still exist, so layout and measuring work but
// nothing is attached for display.
std::shared_ptr<BitmapTextField> BitmapTextField::create(const FontPtr& font, const std::string& text, bool smoothing,
                                                         const TilemapPtr& tilemap, bool addTilemapAsChild) {
  auto field = std::make_shared<BitmapTextField>();
  const FontPtr useFont = font ? font : BitmapFont::getDefaultFont();
  if (tilemap) {
    field->tilemap = tilemap;
    if (addTilemapAsChild) field->addChild(tilemap);
  } else if (useFont) {
    field->tilemap = useFont->tilemap;
  }
  field->borderTileContainer = std::make_shared<TileContainer>();
  field->glyphTileContainer = std::make_shared<TileContainer>();
  if (field->tilemap) {
    // The border goes in first so that it lies behind the glyphs.
    field->tilemap->addTile(field->borderTileContainer);
    field->tilemap->addTile(field->glyphTileContainer);
  } else {
    TRACE("BitmapTextField: no tile map to draw into");
  }
  field->set_font(useFont);
  field->set_text(text);
  field->set_smoothing(smoothing);
  return field;
}

BitmapTextField::BitmapTextField() = default;

BitmapTextField::~BitmapTextField() = default;

// --- setters ---

// Stores a new value, raises the flags of what it changes and runs the chain while updateImmediately is on.
// An equal value does nothing at all.
template <class T>
void BitmapTextField::change(T& field, const T& value, unsigned pending) {
  if (field == value) return;
  field = value;
  raise(pending);
}

void BitmapTextField::raise(unsigned pending) {
  // kNone means the value was only stored; the chain isn't run for it, even with updateImmediately
  // on.
  if (pending == kNone) return;
  if (pending & kText) _pendingTextChange = true;
  if (pending & kGraphic) _pendingGraphicChange = true;
  if (pending & kTextGlyphs) _pendingTextGlyphsChange = true;
  if (pending & kBorderGlyphs) _pendingBorderGlyphsChange = true;
  checkImmediateChanges();
}

// A null font is ignored and the current one kept. Another font has other advances, so the text
// must be laid out again, not just redrawn.
void BitmapTextField::set_font(const FontPtr& value) {
  if (value) change(font, value, kText | kBorderGlyphs);
}
void BitmapTextField::set_text(std::optional<std::string_view> value) {
  // No value and an equal value both leave the field as it is; an empty string is a real value and
  // clears the text.
  if (!value || (text && *text == *value)) return;
  if (text) {
    text->assign(*value);  // into the old text's buffer
  } else {
    text.emplace(*value);
  }
  raise(kText);
}
void BitmapTextField::set_alignment(const std::string& value) { change(alignment, value, kGraphic); }
void BitmapTextField::set_lineSpacing(std::int32_t value) { change(lineSpacing, value, kGraphic); }
void BitmapTextField::set_letterSpacing(std::int32_t value) { change(letterSpacing, value, kText); }
void BitmapTextField::set_autoUpperCase(bool value) { change(autoUpperCase, value, kText); }
void BitmapTextField::set_wordWrap(bool value) { change(wordWrap, value, kText); }
void BitmapTextField::set_wrapByWord(bool value) { change(wrapByWord, value, kText); }
void BitmapTextField::set_autoSize(bool value) { change(_autoSize, value, kText); }
void BitmapTextField::set_padding(std::int32_t value) { change(padding, value, kText); }
void BitmapTextField::set_size(double value) {
  // NaN is unequal even to itself, so change would take it for a new value on every call, and
  // every width would become NaN. A negative size counts as its magnitude: -2 is stored as 2.
  if (!std::isnan(value)) change(size, std::abs(value), kText);
}
void BitmapTextField::set_maxWidth(std::int32_t value) {
  change(maxWidth, value, kTextGlyphs | kBorderGlyphs | kText);
}
void BitmapTextField::set_numSpacesInTab(std::int32_t value) {
  // Zero and negative counts are ignored, so a tab is at least as wide as one space.
  if (value > 0) change(numSpacesInTab, value, kText);
}
void BitmapTextField::set_multiLine(bool value) { change(multiLine, value, kText); }
void BitmapTextField::set_useTextColor(bool value) { change(useTextColor, value, kTextGlyphs); }
void BitmapTextField::set_borderStyle(TextBorderStyle value) { change(borderStyle, value, kBorderGlyphs); }
void BitmapTextField::set_background(bool value) { change(background, value, kGraphic); }
void BitmapTextField::set_backgroundColor(std::int32_t value) { change(backgroundColor, value, kGraphic); }
void BitmapTextField::set_smoothing(bool value) { change(smoothing, value, kGraphic); }

// A colour's transform is made anew, so it exists only once the colour has changed.
void BitmapTextField::set_textColor(std::uint32_t value) {
  if (textColor == value) return;
  // The transform must be ready before change runs, since that may redraw at once. The top byte is
  // masked off: 0x80FF0000 tints with 0xFF0000.
  textColorXform.emplace().set_color(value & 0xFFFFFF);
  change(textColor, value, kTextGlyphs);
}

void BitmapTextField::set_borderColor(std::uint32_t value) {
  if (borderColor == value) return;
  borderColorXform.emplace().set_color(value & 0xFFFFFF);
  change(borderColor, value, kBorderGlyphs);
}

// Without a border nothing shows these: the value is only stored.
void BitmapTextField::set_borderSize(double value) {
  // Choosing a border style later raises its own flag, and that drawing picks up the size stored
  // here.
  if (!std::isnan(value)) change(borderSize, value, borderStyle == TextBorderStyle::NONE ? kNone : kGraphic);
}

void BitmapTextField::set_borderQuality(double value) {
  if (!std::isnan(value))
    change(borderQuality, std::clamp(value, 0.0, 1.0), borderStyle == TextBorderStyle::NONE ? kNone : kGraphic);
}

void BitmapTextField::set_updateImmediately(bool value) {
  if (updateImmediately == value) return;
  updateImmediately = value;
  // Changes made while this was off have only raised flags; they're now applied in a single pass.
  // Switching it off around several setters therefore saves a layout and a drawing for each.
  if (value) checkPendingChanges();
}

double BitmapTextField::set_width(double value) {
  // The stored width is at least 1, yet the caller gets back the value it passed. With auto size
  // on, the next drawing replaces this width with the measured one.
  change(_fieldWidth, std::max<std::int32_t>(1, num::toInt(value)), kText);
  return value;
}

// --- the update chain ---

void BitmapTextField::checkPendingChanges() {
  // Nothing to lay out without a font; a disposed field has nothing to draw into.
  if (disposed_ || !font) return;
  // The order matters: each of these steps raises the graphic flag, so drawing comes last and
  // happens once, however many flags were up.
  if (_pendingTextGlyphsChange) updateTextGlyphs();
  if (_pendingBorderGlyphsChange) updateBorderGlyphs();
  if (_pendingTextChange) {
    updateText();
    _pendingGraphicChange = true;
  }
  if (_pendingGraphicChange) updateGraphic();
}

void BitmapTextField::checkImmediateChanges() {
  if (updateImmediately) checkPendingChanges();
}

void BitmapTextField::forceGraphicUpdate() {
  // Works even with updateImmediately off, and applies any other waiting changes on the way.
  _pendingGraphicChange = true;
  checkPendingChanges();
}

void BitmapTextField::updateTextGlyphs() {
  _pendingTextGlyphsChange = false;
  _pendingGraphicChange = true;
}

void BitmapTextField::updateBorderGlyphs() {
  _pendingBorderGlyphsChange = false;
  _pendingGraphicChange = true;
}

// --- layout ---

double BitmapTextField::breakWidth(char32_t code) const {
  // These widths aren't rounded, unlike those of getStringWidth: a space of 5 at size 0.5 counts
  // 2.5 here and 3 there. A line that just fits the limit can thus measure slightly wider.
  if (code == kSpace) return size * font->spaceWidth;
  if (code == kTab) return size * font->spaceWidth * numSpacesInTab;
  const BitmapGlyphFrame* frame = font->glyph(static_cast<std::int32_t>(code));
  // A character missing from the font takes no width of its own, though letter spacing is still
  // added around it.
  return frame ? size * frame->xadvance : 0;
}

// Room at the left for glyphs that reach back over their origin: a minOffsetX of -3 at size 2
// gives 6. Wrapping, measuring and drawing all start from this.
double BitmapTextField::startOffset() const { return std::abs(static_cast<double>(font->minOffsetX)) * size; }

// Builds _lines from the text in stages: copy (in upper case if asked), split at line breaks, wrap
// or cut, then copy each line into its own string. Until that last copy the lines are views into
// laidOut_, which must not change meanwhile.
void BitmapTextField::updateText() {
  if (!text) {
    TRACE("ERROR: Cannot updateText on nul in BitmapTextField");
    // The text flag stays up, so layout is tried again on the next pass.
    return;
  }
  laidOut_.clear();
  if (autoUpperCase) {
    appendUpper(laidOut_, *text);
  } else {
    laidOut_.append(*text);
  }

  // A carriage return anywhere wins: a CR LF pair leaves the LF at the start of the next line.
  const std::string_view t = laidOut_;
  const char separator = t.find('\r') != std::string_view::npos ? '\r' : '\n';
  lineViews_.clear();
  for (std::size_t start = 0;;) {
    const std::size_t at = t.find(separator, start);
    if (at == std::string_view::npos) {
      // The rest after the last separator is always a line, so "a\n" gives "a" and an empty line,
      // and an empty text gives one empty line.
      lineViews_.push_back(t.substr(start));
      break;
    }
    lineViews_.push_back(t.substr(start, at - start));
    start = at + 1;
  }

  // An auto-sized field without a maxWidth grows with its text, so there is no limit to wrap or
  // cut at.
  if (!_autoSize || maxWidth > 0) {
    if (wordWrap || maxWidth > 0) {
      wrap();
    } else {
      cutLines();
    }
  }
  if (!multiLine) {
    // wrap drops empty source lines and may leave none at all, so front() needs this check. A
    // single-line field ends up with exactly one line, if need be an empty one.
    const std::string_view first = lineViews_.empty() ? std::string_view() : lineViews_.front();
    lineViews_.assign(1, first);
  }

  // Strings keep their capacity from the previous layout.
  _lines.resize(lineViews_.size());
  for (std::size_t i = 0; i < lineViews_.size(); ++i) _lines[i].assign(lineViews_[i]);

  _pendingTextChange = false;
  _pendingGraphicChange = true;
}

void BitmapTextField::cutLines() {
  // Padding counts on both sides. With a width of 20, padding 2 and advances of 5 the limit is 16:
  // three characters reach 15, the fourth crosses, and the line ends after it.
  const double limit = static_cast<double>(_fieldWidth) - 2.0 * padding;
  for (auto& line : lineViews_) {
    double w = startOffset();
    for (std::size_t pos = 0; pos < line.size();) {
      const double cw = breakWidth(Utf8::decode(line, pos)) + letterSpacing;
      if (w + cw > limit) {
        line = line.substr(0, pos);  // the crossing character stays
        break;
      }
      w += cw;
    }
  }
}

// Each source line is wrapped by itself, so its words never join those of the next. The swap keeps
// both buffers for reuse by the next layout.
void BitmapTextField::wrap() {
  wrapped_.clear();
  for (const auto line : lineViews_) {
    words_.clear();
    splitLineIntoWords(line, words_);
    wrapPieces(words_, wrapped_, !wrapByWord);
  }
  lineViews_.swap(wrapped_);
}

// Pieces are adjacent runs of the line: words (a hyphen ends the word before it) and runs of spaces and tabs.
void BitmapTextField::splitLineIntoWords(std::string_view line, Pieces& words) const {
  std::string_view cur;
  bool inSpace = false;
  auto flush = [&] {
    if (!cur.empty()) words.push_back(cur);
    cur = {};
  };
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t at = pos;
    const char32_t ch = Utf8::decode(line, pos);
    const std::string_view chars = line.substr(at, pos - at);
    if (isSpaceCode(ch)) {
      if (!inSpace) {
        inSpace = true;
        flush();
      }
      cur = joined(cur, chars);
    } else if (ch == '-') {
      if (inSpace) {
        flush();
        // After a space the hyphen has no word to end, so it becomes a piece of its own, and what
        // follows may wrap away from it.
        words.push_back(chars);
        inSpace = false;
      } else {
        words.push_back(joined(cur, chars));
      }
      cur = {};
    } else {
      if (inSpace) {
        flush();
        inSpace = false;
      }
      cur = joined(cur, chars);
    }
  }
  flush();
}

// Word wrapping places whole pieces up to `maxWidth`, character wrapping single characters up to the field
// width; otherwise they are one rule. A unit that crosses the limit starts a new line; in a run of spaces
// it ends the line instead (even an empty one) and the rest of the run goes. A word wider than the limit
// stands alone, never broken.
void BitmapTextField::wrapPieces(const Pieces& words, Pieces& lines, bool byCharacter) const {
  if (words.empty()) return;  // an empty source line disappears
  const double limit =
      static_cast<double>(byCharacter ? _fieldWidth : maxWidth) - 2.0 * static_cast<double>(padding);
  const double start = startOffset();
  std::string_view cur;
  double w = start;
  // False when the rest of the piece is dropped.
  auto place = [&](std::string_view unit, double uw, bool spacePiece) {
    if (w + uw <= limit) {
      cur = joined(cur, unit);
      // Letter spacing is added after the test, so the gap behind a unit can't push that unit
      // itself over the limit.
      w += uw + letterSpacing;
      return true;
    }
    if (spacePiece) {
      lines.push_back(cur);
      cur = {};
      w = start;
      return false;
    }
    // If the line is still empty, the unit was too wide even for a fresh one; the check keeps an
    // empty line from being put before it.
    if (!cur.empty()) lines.push_back(cur);
    cur = unit;
    w = start + uw + letterSpacing;
    return true;
  };
  for (const auto p : words) {
    // The first byte settles it: a piece is either all spaces and tabs or has none, and in UTF-8
    // these are single bytes that never occur inside a longer sequence.
    const bool spacePiece = isSpaceCode(static_cast<unsigned char>(p.front()));
    if (byCharacter) {
      for (std::size_t pos = 0; pos < p.size();) {
        const std::size_t at = pos;
        const double cw = breakWidth(Utf8::decode(p, pos));
        // Only a run of spaces can return false, so this leaves the run and not the line.
        if (!place(p.substr(at, pos - at), cw, spacePiece)) break;
      }
    } else {
      double pw = 0;
      std::size_t count = 0;
      for (std::size_t pos = 0; pos < p.size(); ++count) pw += breakWidth(Utf8::decode(p, pos));
      // Spacing inside the piece only, since place adds the one behind it: three advances of 5
      // with spacing 1 make 17 here and 18 once placed.
      place(p, pw + (static_cast<double>(count) - 1) * letterSpacing, spacePiece);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
}

// --- measuring ---

double BitmapTextField::getStringWidth(std::string_view s) const {
  if (!font) return 0;
  const double spaceW = std::ceil(size * font->spaceWidth);
  const double tabW = std::ceil(numSpacesInTab * spaceW);
  double w = std::ceil(startOffset());
  bool any = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t code = Utf8::decode(s, pos);
    double cw = 0;
    if (code == kSpace) {
      cw = spaceW;
    } else if (code == kTab) {
      cw = tabW;
    } else if (const BitmapGlyphFrame* frame = font->glyph(static_cast<std::int32_t>(code))) {
      cw = std::ceil(size * frame->xadvance);
      // decode has already moved pos on, so reaching the end means this is the last character.
      // With size 1, advance 8, xoffset 2 and an image 10 wide, it counts 12 instead of 8.
      if (pos >= s.size()) {
        // The last glyph's own image may reach past its advance. (Its width is that of the frame's image,
        // ceil of the rectangle, read without cutting the image out.)
        const double imageWidth = frame->rect ? std::max(1.0, std::ceil(frame->rect->width)) : 0;
        cw = std::max(cw, std::ceil(size * (frame->xoffset + imageWidth)));
      }
    } else {
      TRACE("ERROR - missing glyph:" + std::to_string(static_cast<std::uint32_t>(code)));
    }
    w += cw + letterSpacing;
    any = true;
  }
  // Spacing belongs between characters, so the one after the last is taken back; an empty string
  // had none.
  if (any) w -= letterSpacing;
  return w;
}

double BitmapTextField::getLineWidth(std::int32_t index) const {
  if (index < 0 || index >= numLines()) return 0;
  return getStringWidth(_lines[static_cast<std::size_t>(index)]);
}

// Measures every line afresh and leaves the widths in _linesWidth, where lineOrigin and the bounds
// read them by line index.
double BitmapTextField::textWidth() {
  _linesWidth.clear();
  double widest = 0;
  for (std::int32_t i = 0; i < numLines(); ++i) {
    _linesWidth.push_back(getLineWidth(i));
    widest = std::max(widest, _linesWidth.back());
  }
  return widest;
}

double BitmapTextField::lineHeight() const { return font ? font->lineHeight * size : 0; }

// Line spacing lies between lines only: three lines of 20 with spacing 2 make 22 * 3 - 2 = 64.
double BitmapTextField::textHeight() const { return (lineHeight() + lineSpacing) * numLines() - lineSpacing; }

void BitmapTextField::computeTextSize() {
  const std::int32_t twoPadding = num::mul(2, padding);
  const std::int32_t h = num::add(ceilInt(textHeight()), twoPadding);
  const double widest = textWidth();  // also refreshes _linesWidth for the drawing
  const std::int32_t w = _autoSize ? num::add(ceilInt(widest), twoPadding) : _fieldWidth;
  // A size of exactly 0 becomes 1, so an empty field still has an extent.
  _fieldWidth = w == 0 ? 1 : w;
  _fieldHeight = h == 0 ? 1 : h;
}

// --- drawing ---

void BitmapTextField::useFontTileset() {
  // Tile ids are the font's: draw from its atlas whatever the tile map's own tileset is.
  for (auto* container : {borderTileContainer.get(), glyphTileContainer.get()})
    if (container && container->get_tileset() != font->tileset) container->set_tileset(font->tileset);
}

// Draws borders, then glyphs, from the current _lines. The two counters serve as write positions
// in their containers: tiles below them belong to this drawing, those above are left over from the
// last one.
void BitmapTextField::updateGraphic() {
  if (disposed_ || !font || !glyphTileContainer || !borderTileContainer) return;
  // Must come before any drawing: lineOrigin indexes _linesWidth, which has to match _lines one to
  // one.
  computeTextSize();
  // Every tile is drawn afresh; tiles of the last drawing that nobody else holds are reset and used again
  // rather than freed and made anew.
  std::size_t glyphsDrawn = 0, bordersDrawn = 0;
  bounds = {offset.x, offset.y, 1, 1};
  // At size 0 nothing is placed, both counters stay 0, and the trimming at the end takes away the
  // old tiles.
  if (size > 0) {
    useFontTileset();
    std::int32_t iterations = num::toInt(borderSize * borderQuality);
    // At least one step, which also keeps the division for delta from having a zero divisor.
    if (iterations <= 0) iterations = 1;
    std::int32_t iterX = 1, iterY = 1, deltaX = 1, deltaY = 1;
    if (borderStyle == TextBorderStyle::SHADOW) {
      // Step counts come from the magnitude of the offset; its sign returns in deltaX and deltaY,
      // so a shadow can fall to any side.
      iterX = std::max(1, roundInt(std::abs(shadowOffset.x) * borderQuality));
      iterY = std::max(1, roundInt(std::abs(shadowOffset.y) * borderQuality));
    }
    if (iterations > kMaxBorderSteps || iterX > kMaxBorderSteps || iterY > kMaxBorderSteps) {
      TRACE("BitmapTextField: border too large, limited to " + std::to_string(kMaxBorderSteps) + " steps");
      iterations = std::min(iterations, kMaxBorderSteps);
      iterX = std::min(iterX, kMaxBorderSteps);
      iterY = std::min(iterY, kMaxBorderSteps);
    }
    // Computed after the limit, so fewer steps become longer ones. Size 4 at quality 0.5 gives 2
    // steps of 2; size 128 at quality 1 is held to 64 steps, again of 2, and still reaches 128.
    const std::int32_t delta = num::toInt(borderSize / iterations);
    if (borderStyle == TextBorderStyle::SHADOW) {
      deltaX = roundInt(shadowOffset.x / iterX);
      deltaY = roundInt(shadowOffset.y / iterY);
    }

    const std::int32_t startX = num::toInt(std::abs(static_cast<double>(font->minOffsetX)) * size);
    // Kept unrounded, so fractions don't pile up over the rows: with a step of 10.5, row 2 starts
    // at 21.
    const double rowStep = font->lineHeight * size + lineSpacing;
    auto lineOrigin = [&](std::size_t i, std::int32_t& ox, std::int32_t& oy) {
      const double w = _linesWidth[i];
      ox = startX;
      oy = num::add(num::toInt(static_cast<double>(i) * rowStep), padding);
      if (alignment == "center") {
        ox = num::sub(ox, num::toInt(w / 2));
      } else if (alignment == "right") {
        ox = num::sub(ox, num::toInt(w));
      } else {
        ox = num::add(ox, padding);
      }
    };

    // A border copy of the line, `steps` deltas away (wrapping, never overflowing).
    auto copy = [&](const std::string& line, std::int32_t ox, std::int32_t oy, std::int32_t stepsX, std::int32_t dx,
                    std::int32_t stepsY, std::int32_t dy) {
      renderLine(line, borderColorXform, num::add(ox, num::mul(stepsX, dx)), num::add(oy, num::mul(stepsY, dy)),
                 *borderTileContainer, bordersDrawn);
    };
    for (std::size_t i = 0; i < _lines.size(); ++i) {
      std::int32_t ox = 0, oy = 0;
      lineOrigin(i, ox, oy);
      const std::string& line = _lines[i];
      switch (borderStyle) {
        // Fills the whole grid between text and offset: an offset of (5, 5) at quality 1 draws 25
        // copies of each line.
        case TextBorderStyle::SHADOW:
          for (std::int32_t iy = 1; iy <= iterY; ++iy)
            for (std::int32_t ix = 1; ix <= iterX; ++ix) copy(line, ox, oy, ix, deltaX, iy, deltaY);
          break;
        case TextBorderStyle::OUTLINE:
          // Eight copies per step, on the sides and corners of a growing square, so two steps cost
          // 16 border tiles for each glyph.
          for (std::int32_t k = 1; k <= iterations; ++k) {
            copy(line, ox, oy, -k, delta, -k, delta);
            copy(line, ox, oy, 0, delta, -k, delta);
            copy(line, ox, oy, k, delta, -k, delta);
            copy(line, ox, oy, -k, delta, 0, delta);
            copy(line, ox, oy, k, delta, 0, delta);
            copy(line, ox, oy, -k, delta, k, delta);
            copy(line, ox, oy, 0, delta, k, delta);
            copy(line, ox, oy, k, delta, k, delta);
          }
          break;
        case TextBorderStyle::OUTLINE_FAST:
          // Corners only, which halves the tile count of the full outline.
          for (std::int32_t k = 1; k <= iterations; ++k) {
            copy(line, ox, oy, -k, delta, -k, delta);
            copy(line, ox, oy, k, delta, -k, delta);
            copy(line, ox, oy, -k, delta, k, delta);
            copy(line, ox, oy, k, delta, k, delta);
          }
          break;
        case TextBorderStyle::NONE:
          break;
      }
    }

    for (std::size_t i = 0; i < _lines.size(); ++i) {
      std::int32_t ox = 0, oy = 0;
      lineOrigin(i, ox, oy);
      // The width comes from the measured lines; the height is raised inside renderLine, where
      // border copies count too.
      if (_linesWidth[i] > bounds.width) bounds.width = _linesWidth[i];
      renderLine(_lines[i], textColorXform, ox, oy, *glyphTileContainer, glyphsDrawn);
    }
  }
  if (glyphsDrawn == kMaxTiles || bordersDrawn == kMaxTiles)
    TRACE("BitmapTextField: text too long, drawn up to " + std::to_string(kMaxTiles) + " tiles");
  // Cuts both containers back to what was drawn this time, so a shorter text leaves no old glyphs
  // behind.
  glyphTileContainer->removeTiles(static_cast<int>(glyphsDrawn));
  borderTileContainer->removeTiles(static_cast<int>(bordersDrawn));
  _pendingGraphicChange = false;
}

// Walks a pen along the line and places a tile for each known glyph, starting at index `next`,
// which goes on counting across lines. The pen moves by unrounded advances while getStringWidth
// rounds them up, so a line can end a little before its measured width.
void BitmapTextField::renderLine(std::string_view line, const std::optional<ColorTransform>& xform,
                                 std::int32_t startX, std::int32_t startY, TileContainer& container,
                                 std::size_t& next) {
  double x = startX;
  const double spaceW = num::toInt(font->spaceWidth * size);
  const double tabW = num::toInt(spaceW * numSpacesInTab);
  const double bottom = startY + font->lineHeight * size;
  for (std::size_t pos = 0; pos < line.size();) {
    const char32_t code = Utf8::decode(line, pos);
    if (code == kSpace) {
      x += spaceW;
    } else if (code == kTab) {
      x += tabW;
    } else if (const BitmapGlyphFrame* frame = font->glyph(static_cast<std::int32_t>(code))) {
      placeTile(container, next, frame->tileID, x + frame->xoffset * size, startY + frame->yoffset * size, xform);
      x += frame->xadvance * size;
      if (bottom > bounds.height) bounds.height = bottom;
    }
    // Added after every character, also after one the font lacks, as in getStringWidth.
    x += letterSpacing;
  }
}

void BitmapTextField::placeTile(TileContainer& container, std::size_t& next, std::int32_t id, double x, double y,
                                const std::optional<ColorTransform>& xform) {
  // At the limit the rest of the text is skipped. `next` stays at the limit, which is how
  // updateGraphic knows to report it.
  if (next == kMaxTiles) return;
  const auto& tiles = container.tiles();
  if (next < tiles.size()) {
    Tile& old = *tiles[next];
    // A count of one means that only the container holds the tile. Had a caller kept it, reuse
    // would change that caller's tile without notice.
    if (tiles[next].use_count() == 1 && !old.isContainer()) {
      // As new: every property a fresh tile would have.
      old.set_id(id);
      if (old.get_rect()) old.set_rect(std::nullopt);
      old.set_tileset(nullptr);
      old.set_originX(0);
      old.set_originY(0);
      old.set_rotation(0);
      old.set_scaleX(size);
      old.set_scaleY(size);
      old.set_x(x);
      old.set_y(y);
      // Undoes whatever a fade left, so a redraw during a fade shows the glyphs at full alpha.
      old.set_alpha(1);
      old.set_visible(true);
      if (old.get_colorTransform() != xform) old.set_colorTransform(xform);
      old.set_blendMode(std::nullopt);
      old.set_shader(nullptr);
      if (!old.get_data().isNull()) old.set_data({});
      ++next;
      return;
    }
    container.removeTileAt(static_cast<int>(next));  // held elsewhere: it leaves, a new one takes its place
  }
  auto tile = std::make_shared<Tile>(id, x, y, size, size);
  if (xform) tile->set_colorTransform(xform);
  // Inserted at the same index, so tiles keep the order of the text, which the fades step through.
  container.addTileAt(tile, static_cast<int>(next));
  ++next;
}

void BitmapTextField::setBorderStyle(TextBorderStyle style, std::uint32_t color, double borderSizeValue,
                                     double quality) {
  // The style goes first: the size and quality setters look at it to decide whether their change
  // needs a drawing.
  set_borderStyle(style);
  set_borderColor(color);
  set_borderSize(borderSizeValue);
  set_borderQuality(quality);
  // Uses the stored size, which is still the old one if NaN was passed. The setters above may
  // already have drawn with the previous offset, so the graphic flag is raised once more.
  if (style == TextBorderStyle::SHADOW) shadowOffset = {borderSize, borderSize};
  _pendingGraphicChange = true;
  checkImmediateChanges();
}

void BitmapTextField::move(std::int32_t x, std::int32_t y) {
  if (offset == platform::geom::Point(x, y)) return;
  offset = {static_cast<double>(x), static_cast<double>(y)};
  // Tiles are placed relative to their container, so moving the two containers is enough and
  // nothing is laid out or drawn again.
  for (auto* container : {glyphTileContainer.get(), borderTileContainer.get()}) {
    if (!container) continue;
    container->set_x(x);
    container->set_y(y);
  }
  bounds.x = x;
  bounds.y = y;
}

void BitmapTextField::updateAlpha(double alpha) {
  // Set on the containers, so the alpha of the single tiles, which the fades step, isn't touched.
  if (glyphTileContainer) glyphTileContainer->set_alpha(alpha);
  if (borderTileContainer) borderTileContainer->set_alpha(alpha);
}

// --- fades ---

void BitmapTextField::fadeIn(double step) { startFade(0, step); }

void BitmapTextField::fadeOut(double step) { startFade(1, -step); }

// Every glyph tile and the border tile of the same index start at `alpha`.
void BitmapTextField::startFade(double alpha, double increment) {
  if (!glyphTileContainer || !borderTileContainer) return;
  const auto& glyphs = glyphTileContainer->tiles();
  const auto& borders = borderTileContainer->tiles();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i]->set_alpha(alpha);
    if (i < borders.size()) borders[i]->set_alpha(alpha);
  }
  // Set before the listening check, so a new fade takes over the direction and step of one that is
  // still running.
  fadeIncr = increment;
  if (fadeListening_) return;  // one registration, whatever the number of fades started
  auto* app = platform::app::Application::current();
  if (!app || !app->stage()) {
    TRACE("BitmapTextField: no stage to fade on");
    return;
  }
  fadeSubscription_ = app->stage()->subscribe(platform::events::Event::ENTER_FRAME,
                                              platform::events::Listener::method(this, &BitmapTextField::fadeStep));
  fadeListening_ = true;
}

// Runs once per frame and changes only the first glyph that isn't finished, so the text appears or
// vanishes glyph by glyph. With a step of 0.25 each glyph takes four frames, and ten glyphs take
// forty.
void BitmapTextField::fadeStep() {
  if (!glyphTileContainer || !borderTileContainer) {
    TRACE("error in fade step!");
    stopFade();
    return;
  }
  const auto& glyphs = glyphTileContainer->tiles();
  const auto& borders = borderTileContainer->tiles();
  const std::size_t n = glyphs.size();
  for (std::size_t i = 0; i < n; ++i) {
    Tile& t = *glyphs[i];
    const bool fadingOut = fadeIncr < 0 && t.get_alpha() > 0;
    const bool fadingIn = fadeIncr > 0 && t.get_alpha() < 1;
    if (!fadingOut && !fadingIn) continue;
    t.set_alpha(t.get_alpha() + fadeIncr);
    if (i < borders.size()) borders[i]->set_alpha(t.get_alpha());
    // When the last glyph reaches its end value the fade stops in this same frame, without waiting
    // for another one to find nothing to do.
    if (i == n - 1 && (fadingOut ? t.get_alpha() <= 0 : t.get_alpha() >= 1)) stopFade();
    return;
  }
  // Nothing left to change (no glyphs, or a redraw already showed them all): listening on would do
  // nothing for ever.
  stopFade();
}

// Clearing the flag lets the next startFade subscribe again.
void BitmapTextField::stopFade() {
  fadeSubscription_.cancel();
  fadeListening_ = false;
  fadeIncr = 0;
}

// --- disposal ---

void BitmapTextField::dispose() {
  if (disposed_) return;
  // A running fade would step containers that are about to go.
  stopFade();
  // From here on setters only store their values, and checkPendingChanges refuses a disposed field
  // anyway.
  updateImmediately = false;
  font.reset();
  text.reset();
  std::vector<std::string>().swap(_lines);
  std::vector<double>().swap(_linesWidth);
  if (glyphTileContainer) {
    // The tile map may be the font's own and outlive this field, so the containers must be taken
    // out of it, or it would keep holding them.
    if (tilemap) tilemap->removeTile(glyphTileContainer);
    glyphTileContainer->removeTiles();
    glyphTileContainer.reset();
  }
  if (borderTileContainer) {
    borderTileContainer->removeTiles();
    if (tilemap) tilemap->removeTile(borderTileContainer);
    borderTileContainer.reset();
  }
  disposed_ = true;
}

}  // namespace bitmapFont
