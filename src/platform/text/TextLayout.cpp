/*
 * Breaks a text into measured lines and answers caret questions about them. build turns each
 * format into a drawing style, splits the text at its break characters and then, with word wrap,
 * by width, storing for every line its character boundaries. align then sets where each line
 * starts and stretches justified ones in place, so it must follow build and expects freshly built
 * widths. The lookups map between character index, line and x, and caret x is right only after
 * align. Input is kept as pointers, so the caller's text and formats must outlive the layout's
 * use.
 */
#include "platform/text/TextLayout.hpp"

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

constexpr double kMaxSize = 1000;  // larger sizes are clamped: a glyph cache of absurd size helps nobody

// Paragraph measures from a format; a non-finite one counts as 0 and a huge one is capped.
double measure(const std::optional<double>& v) {
  double d = v.value_or(0);
  return std::isfinite(d) ? std::clamp(d, -10000.0, 10000.0) : 0;
}

// The no-break space U+00A0 is left out, so it neither ends a line nor stretches in justified
// text.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }
// A line may break after these.
bool breaksAfter(char32_t c) { return isSpace(c) || c == U'-' || c == U'\u200B'; }

}  // namespace

// Unset fields fall back one by one, so a partly filled format still gives a usable style. A NaN
// size becomes 12, while 5000 is clamped to 1000 and -3 to 0.
TextStyle TextStyle::from(const TextFormat& f) {
  TextStyle s;
  bool bold = f.bold.value_or(false);
  bool italic = f.italic.value_or(false);
  s.font = Font::resolve(f.font.value_or("_sans"), bold, italic);
  double size = f.size.value_or(12);
  s.size = std::isfinite(size) ? std::clamp(size, 0.0, kMaxSize) : 12;
  s.color = f.color.value_or(0) & 0xFFFFFF;
  s.underline = f.underline.value_or(false);
  s.kerning = f.kerning.value_or(false);
  double ls = f.letterSpacing.value_or(0);
  s.letterSpacing = std::isfinite(ls) ? std::clamp(ls, -kMaxSize, kMaxSize) : 0;
  if (s.font) {
    // The face found may already be bold or italic; only what it lacks is imitated, or the effect
    // would be applied twice.
    s.syntheticBold = bold && !isBold(s.font->get_fontStyle());
    s.syntheticItalic = italic && !isItalic(s.font->get_fontStyle());
    s.ascent = s.font->ascent(s.size);
    s.descent = s.font->descent(s.size);
  } else {
    // Without a face the line still needs a height: size 12 gives 9.6 above and 2.4 below the
    // baseline.
    s.ascent = s.size * 0.8;
    s.descent = s.size * 0.2;
  }
  return s;
}

// Control characters return before letter spacing is added, so they are truly zero wide. Without a
// face each other character counts as half the size.
double TextStyle::advance(char32_t cp) const {
  if (cp < 0x20 && cp != U'\t') return 0;  // control characters take no room
  double a = font ? font->advance(cp, size) : size * 0.5;
  // Cairo's synthetic emboldening widens each glyph by about a 24th of the size.
  if (syntheticBold) a += size / 24;
  return a + letterSpacing;
}

// A password's spaces also become '*', so a masked text offers no break after a word and wraps
// between characters. Breaks stay as they are.
char32_t TextLayout::shownChar(int i) const {
  char32_t c = (*in_.chars)[static_cast<std::size_t>(i)];
  if (in_.password && !isBreak(c)) return U'*';
  return c;
}

void TextLayout::build(const Input& input) {
  in_ = input;
  styles_.clear();
  styles_.reserve(input.formats->size());
  for (const auto& f : *input.formats) styles_.push_back(TextStyle::from(f));
  // The default style sits one past the formats' own, at the index format() also answers with the
  // default format.
  styles_.push_back(TextStyle::from(*input.defaultFormat));
  const auto defaultIndex = static_cast<std::uint32_t>(input.formats->size());
  // The old lines hand over their boundary vectors before they are cleared, so a rebuild can reuse
  // that storage.
  for (auto& line : lines_) spareCharX_.push_back(std::move(line.charX));
  lines_.clear();
  textWidth_ = contentWidth_ = textHeight_ = 0;

  const auto& chars = *input.chars;
  const auto& formatOf = *input.formatOf;
  const int n = static_cast<int>(chars.size());
  empty_ = n == 0;
  double y = kGutter;
  int pos = 0;
  while (true) {
    // Each pass takes one paragraph, pStart to pEnd, without its break. "\r\n" counts as one break
    // of two characters.
    const int pStart = pos;
    int pEnd = pStart;
    while (pEnd < n && !isBreak(chars[static_cast<std::size_t>(pEnd)])) ++pEnd;
    int breakLen = 0;
    if (pEnd < n)
      breakLen = chars[static_cast<std::size_t>(pEnd)] == U'\r' && pEnd + 1 < n &&
                         chars[static_cast<std::size_t>(pEnd) + 1] == U'\n'
                     ? 2
                     : 1;
    // The paragraph's own format is that of its first character (its break when it is empty).
    std::uint32_t paraFormat = pStart < n ? formatOf[static_cast<std::size_t>(pStart)]
                               : n > 0    ? formatOf[static_cast<std::size_t>(n - 1)]
                                          : defaultIndex;
    const TextFormat& pf = format(paraFormat);
    const double lm = measure(pf.leftMargin), rm = measure(pf.rightMargin);
    const double bi = measure(pf.blockIndent), indent = measure(pf.indent);

    int lineStart = pStart;
    bool first = true;
    while (true) {
      TextLine line;
      if (!spareCharX_.empty()) {
        line.charX = std::move(spareCharX_.back());
        spareCharX_.pop_back();
        line.charX.clear();
      }
      line.begin = lineStart;
      line.paragraphFormat = static_cast<int>(paraFormat);
      line.firstInParagraph = first;
      // This can be negative in a narrow box. The wrap test below skips a line's first character,
      // so each line still takes at least one and the loop advances.
      const double avail = input.boxWidth - 2 * kGutter - lm - rm - bi - (first ? indent : 0);
      double x = 0;
      int lastBreak = -1;
      int cut = -1;
      int prevFormat = -1;
      char32_t prev = 0;
      // The first boundary is the line's left edge, so a line of three characters ends up with
      // four boundaries.
      line.charX.push_back(0);
      for (int i = lineStart; i < pEnd; ++i) {
        const char32_t cp = shownChar(i);
        const std::uint32_t fi = formatOf[static_cast<std::size_t>(i)];
        const TextStyle& st = styles_[fi];
        double w;
        if (cp == U'\t') {
          // A tab runs to the next multiple of four spaces: with stops every 20 and x at 25 it is
          // 15 wide, and at exactly 20 it is a full 20.
          double stop = 4 * st.advance(U' ');
          w = stop > 0 ? (std::floor(x / stop) + 1) * stop - x : 0;
        } else {
          w = st.advance(cp);
        }
        double k = 0;
        // Kerning needs a left neighbour on the same line in the same format; prevFormat starts at
        // -1, so a line's first character gets none.
        if (st.kerning && st.font && prevFormat == static_cast<int>(fi)) k = st.font->kerning(prev, cp, st.size);
        // Spaces never cause a wrap; they hang past the edge. The small tolerance keeps rounding
        // noise from wrapping a text that just fits.
        if (input.wordWrap && i > lineStart && !isSpace(cp) && x + k + w > avail + 1e-9) {
          // In "ab cdef" with "f" not fitting, lastBreak is 3, so "cdef" moves down whole and is
          // measured again. Without an earlier break the word is cut at i.
          cut = lastBreak > lineStart ? lastBreak : i;
          break;
        }
        x += k;
        line.charX.back() = x;  // kerning moves this character, not the one before
        x += w;
        line.charX.push_back(x);
        if (breaksAfter(cp)) lastBreak = i + 1;
        prev = cp;
        prevFormat = static_cast<int>(fi);
      }
      if (cut >= 0) {
        // A wrapped line has next equal to end, while a line closed by a break has next beyond it;
        // caretAt and the rasterizer rely on that difference.
        line.end = cut;
        line.next = cut;
      } else {
        line.end = pEnd;
        line.next = pEnd + breakLen;
      }
      // Drops the boundaries measured beyond the cut, so that charX again has end - begin + 1
      // entries.
      line.charX.resize(static_cast<std::size_t>(line.end - line.begin + 1));
      int e = line.end;
      while (e > line.begin && isSpace(shownChar(e - 1))) --e;
      line.width = line.charX[static_cast<std::size_t>(e - line.begin)];
      for (int i = line.begin; i < line.end; ++i) {
        const TextStyle& st = styles_[formatOf[static_cast<std::size_t>(i)]];
        line.ascent = std::max(line.ascent, st.ascent);
        line.descent = std::max(line.descent, st.descent);
      }
      if (line.end == line.begin) {
        // An empty line is as high as its paragraph's format (or the break character's).
        std::uint32_t fi = line.begin < n ? formatOf[static_cast<std::size_t>(line.begin)] : paraFormat;
        line.ascent = styles_[fi].ascent;
        line.descent = styles_[fi].descent;
      }
      // Leading comes from the paragraph's format, unlike ascent and descent, which are the
      // largest among the line's characters.
      line.leading = measure(pf.leading);
      line.y = y;
      y += line.height();
      textWidth_ = std::max(textWidth_, line.width);
      contentWidth_ = std::max(contentWidth_, lm + rm + bi + (first ? indent : 0) + line.width);
      lines_.push_back(std::move(line));
      if (cut < 0) break;
      lineStart = cut;
      first = false;
    }
    // A text ending in a break does not stop here: "a\n" goes round once more with pos 2 and gets
    // an empty second line.
    if (pEnd >= n) break;
    pos = pEnd + breakLen;
  }
  if (!empty_ && !lines_.empty()) textHeight_ = y - kGutter - lines_.back().leading;
}

// Works per line from the paragraph's format. An offset is never negative, so a line wider than
// the room starts at its left margin and overflows to the right.
void TextLayout::align(double boxWidth) {
  for (std::size_t li = 0; li < lines_.size(); ++li) {
    TextLine& line = lines_[li];
    const TextFormat& pf = format(static_cast<std::size_t>(line.paragraphFormat));
    const double lm = measure(pf.leftMargin), rm = measure(pf.rightMargin);
    const double bi = measure(pf.blockIndent);
    const double indent = line.firstInParagraph ? measure(pf.indent) : 0;
    const double avail = boxWidth - 2 * kGutter - lm - rm - bi - indent;
    double offset = 0;
    switch (pf.align.value_or(TextFormatAlign::LEFT)) {
      case TextFormatAlign::CENTER:
        offset = std::max(0.0, std::round((avail - line.width) / 2));
        break;
      case TextFormatAlign::RIGHT:
      case TextFormatAlign::END:
        offset = std::max(0.0, std::round(avail - line.width));
        break;
      case TextFormatAlign::JUSTIFY: {
        // Every wrapped line but a paragraph's last is stretched at its inner spaces.
        bool lastOfParagraph = li + 1 >= lines_.size() || lines_[li + 1].firstInParagraph;
        if (lastOfParagraph || avail <= line.width) break;
        int e = line.end;
        while (e > line.begin && isSpace(shownChar(e - 1))) --e;
        int spaces = 0;
        for (int i = line.begin; i < e; ++i) spaces += isSpace(shownChar(i)) ? 1 : 0;
        if (spaces == 0) break;
        // With 200 available, a width of 180 and 4 inner spaces, each space grows by 5.
        double extra = (avail - line.width) / spaces;
        double shift = 0;
        for (int i = line.begin; i < line.end; ++i) {
          // The shift moves the right edge of character i, so a space itself widens and all that
          // follows moves along. Trailing spaces move but do not grow.
          if (i < e && isSpace(shownChar(i))) shift += extra;
          line.charX[static_cast<std::size_t>(i - line.begin + 1)] += shift;
        }
        line.width = avail;
        break;
      }
      default:
        break;
    }
    line.x = kGutter + lm + bi + indent + offset;
  }
}

int TextLayout::lineOfChar(int index) const {
  const int n = static_cast<int>(in_.chars ? in_.chars->size() : 0);
  if (index < 0 || index > n || lines_.empty()) return -1;
  auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                             [](int v, const TextLine& l) { return v < l.begin; });
  if (it == lines_.begin()) return 0;
  return static_cast<int>(it - lines_.begin()) - 1;
}

// Out-of-range lines are clamped to the first or last. A point midway between two boundaries takes
// the left one, since only a smaller distance replaces the best.
int TextLayout::caretAt(int lineIndex, double x) const {
  if (lines_.empty()) return 0;
  lineIndex = std::clamp(lineIndex, 0, static_cast<int>(lines_.size()) - 1);
  const TextLine& line = lines_[static_cast<std::size_t>(lineIndex)];
  double rx = x - line.x;
  // A wrapped line's end is the next line's start; the caret stays before its trailing space.
  int last = line.end;
  if (line.next == line.end && line.end > line.begin && lineIndex + 1 < static_cast<int>(lines_.size())) last -= 1;
  int bestIndex = line.begin;
  double bestDist = std::abs(rx - line.charX[0]);
  for (int i = line.begin + 1; i <= last; ++i) {
    double d = std::abs(rx - line.charX[static_cast<std::size_t>(i - line.begin)]);
    if (d < bestDist) {
      bestDist = d;
      bestIndex = i;
    }
  }
  return bestIndex;
}

double TextLayout::caretX(int index) const {
  int li = lineOfChar(index);
  if (li < 0) return kGutter;
  const TextLine& line = lines_[static_cast<std::size_t>(li)];
  // An index on the break characters lies past the shown ones and is clamped to the line's right
  // end.
  int k = std::clamp(index - line.begin, 0, line.end - line.begin);
  return line.x + line.charX[static_cast<std::size_t>(k)];
}

}  // namespace platform::text
