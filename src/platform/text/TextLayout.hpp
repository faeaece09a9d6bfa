#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Font.hpp"
#include "platform/text/TextFormat.hpp"

namespace platform::text {

// The blank border a text field keeps around its text, in pixels.
inline constexpr double kGutter = 2;

// How one format draws: the face chosen for it and what the face lacks of the style.
struct TextStyle {
  FontPtr font;
  double size = 12;
  std::uint32_t color = 0;
  bool syntheticBold = false;
  bool syntheticItalic = false;
  bool underline = false;
  bool kerning = false;
  double letterSpacing = 0;
  double ascent = 0;
  double descent = 0;

  static TextStyle from(const TextFormat& resolved);
  // The advance of one character in this style, letter spacing included, kerning excluded.
  double advance(char32_t cp) const;
};

// One laid-out line. Positions are in the field's space before scrolling, gutter included.
struct TextLine {
  int begin = 0;     // first character
  int end = 0;       // one past the last character shown (trailing spaces included, the break excluded)
  int next = 0;      // where the next line begins (past the break characters)
  double x = 0;      // left edge of the first character
  double y = 0;      // top of the line
  double width = 0;  // without trailing spaces
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  int paragraphFormat = 0;    // index of the paragraph's format
  bool firstInParagraph = true;
  std::vector<double> charX;  // end - begin + 1 boundaries, relative to x
  double height() const { return ascent + descent + leading; }
};

// Breaks a text into lines: explicit breaks ("\n", "\r", "\r\n"), then, with word wrap, at spaces
// (a word longer than the line is broken between characters). Measures with the faces' unhinted
// advances, kerning where the format asks for it, and letter spacing.
class TextLayout {
 public:
  struct Input {
    const std::u32string* chars = nullptr;
    const std::vector<std::uint32_t>* formatOf = nullptr;  // per character, into formats
    const std::vector<TextFormat>* formats = nullptr;      // resolved
    const TextFormat* defaultFormat = nullptr;             // resolved; for an empty text's line
    double boxWidth = 100;
    bool wordWrap = false;
    bool password = false;
  };

  void build(const Input& input);
  // Sets the lines' x for the box width (alignment, margins, indents); call after build.
  void align(double boxWidth);

  const std::vector<TextLine>& lines() const { return lines_; }
  // One style per format, then one for the default format.
  const std::vector<TextStyle>& styles() const { return styles_; }
  const TextStyle& styleOf(int charIndex) const { return styles_[(*in_.formatOf)[static_cast<std::size_t>(charIndex)]]; }
  // Largest line width, and the width the box needs for it (margins and indents included).
  double textWidth() const { return textWidth_; }
  double contentWidth() const { return contentWidth_; }
  // Sum of the line heights without the last line's leading; 0 for an empty text.
  double textHeight() const { return textHeight_; }
  // The character drawn for position i (password fields draw '*').
  char32_t shownChar(int i) const;

  int lineOfChar(int index) const;  // -1 outside 0..length (length: the last line)
  // Nearest caret position to a point on a line (x in the field's space, before scrolling).
  int caretAt(int line, double x) const;
  // x of the caret position on its line (field space, before scrolling).
  double caretX(int index) const;

  static bool isBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

 private:
  const TextFormat& format(std::size_t index) const {
    return index < in_.formats->size() ? (*in_.formats)[index] : *in_.defaultFormat;
  }

  Input in_;
  std::vector<TextStyle> styles_;
  std::vector<TextLine> lines_;
  // The character positions of the lines of the last build, whose storage the next build's lines take over.
  std::vector<std::vector<double>> spareCharX_;
  double textWidth_ = 0;
  double contentWidth_ = 0;
  double textHeight_ = 0;
  bool empty_ = true;
};

}  // namespace platform::text
