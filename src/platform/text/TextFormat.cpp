/*
 * Treats a text format as a set of optional fields, where an unset field means "not stated".
 * Merging lays the stated fields of one format over another, and resolving does this on top of the
 * defaults to fill the gaps. Intersecting goes the other way and keeps only what two formats agree
 * on. Alignments are also turned into names and back.
 */
#include "platform/text/TextFormat.hpp"

#include "platform/system/Utf8.hpp"

namespace platform::text {

const char* textFormatAlignName(TextFormatAlign a) {
  switch (a) {
    case TextFormatAlign::CENTER: return "center";
    case TextFormatAlign::RIGHT: return "right";
    case TextFormatAlign::JUSTIFY: return "justify";
    case TextFormatAlign::START: return "start";
    case TextFormatAlign::END: return "end";
    case TextFormatAlign::LEFT:
    default: return "left";
  }
}

// ASCII case is ignored. "Centre" is accepted too, but textFormatAlignName() writes it back as
// "center". An unknown name gives nullopt, so the caller can tell it from "left".
std::optional<TextFormatAlign> parseTextFormatAlign(std::string_view name) {
  std::string n = system::Utf8::toLowerAscii(name);
  if (n == "left") return TextFormatAlign::LEFT;
  if (n == "center" || n == "centre") return TextFormatAlign::CENTER;
  if (n == "right") return TextFormatAlign::RIGHT;
  if (n == "justify") return TextFormatAlign::JUSTIFY;
  if (n == "start") return TextFormatAlign::START;
  if (n == "end") return TextFormatAlign::END;
  return std::nullopt;
}

// blockIndent, letterSpacing, kerning and bullet are not parameters; assign them afterwards.
TextFormat::TextFormat(std::optional<std::string> font_, std::optional<double> size_,
                       std::optional<std::uint32_t> color_, std::optional<bool> bold_, std::optional<bool> italic_,
                       std::optional<bool> underline_, std::optional<std::string> url_,
                       std::optional<std::string> target_, std::optional<TextFormatAlign> align_,
                       std::optional<double> leftMargin_, std::optional<double> rightMargin_,
                       std::optional<double> indent_, std::optional<double> leading_)
    : font(std::move(font_)),
      size(size_),
      color(color_),
      bold(bold_),
      italic(italic_),
      underline(underline_),
      url(std::move(url_)),
      target(std::move(target_)),
      align(align_),
      leftMargin(leftMargin_),
      rightMargin(rightMargin_),
      indent(indent_),
      leading(leading_) {}

// Must set each field that merge() handles: one left out here could stay unset after resolved().
TextFormat TextFormat::defaults() {
  TextFormat f;
  f.font = "_sans";
  f.size = 12;
  f.color = 0x000000;
  f.bold = false;
  f.italic = false;
  f.underline = false;
  f.url = "";
  f.target = "";
  f.align = TextFormatAlign::LEFT;
  f.leftMargin = 0;
  f.rightMargin = 0;
  f.indent = 0;
  f.blockIndent = 0;
  f.leading = 0;
  f.letterSpacing = 0;
  f.kerning = false;
  f.bullet = false;
  return f;
}

namespace {
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
  // Tests presence, not value: a stated false or 0 still overwrites.
  if (from) into = from;
}
template <class T>
void keepIfSame(std::optional<T>& into, const std::optional<T>& other) {
  // Two unset fields count as equal; a set and an unset one differ. Folding sizes 12, 14, 12
  // unsets the field at 14, and the last 12 can't bring it back.
  if (into != other) into.reset();
}
}  // namespace

void TextFormat::merge(const TextFormat& o) {
  take(font, o.font);
  take(size, o.size);
  take(color, o.color);
  take(bold, o.bold);
  take(italic, o.italic);
  take(underline, o.underline);
  take(url, o.url);
  take(target, o.target);
  take(align, o.align);
  take(leftMargin, o.leftMargin);
  take(rightMargin, o.rightMargin);
  take(indent, o.indent);
  take(blockIndent, o.blockIndent);
  take(leading, o.leading);
  take(letterSpacing, o.letterSpacing);
  take(kerning, o.kerning);
  take(bullet, o.bullet);
}

// To fold over several formats, start from a copy of the first: an empty start would stay empty.
void TextFormat::intersect(const TextFormat& o) {
  keepIfSame(font, o.font);
  keepIfSame(size, o.size);
  keepIfSame(color, o.color);
  keepIfSame(bold, o.bold);
  keepIfSame(italic, o.italic);
  keepIfSame(underline, o.underline);
  keepIfSame(url, o.url);
  keepIfSame(target, o.target);
  keepIfSame(align, o.align);
  keepIfSame(leftMargin, o.leftMargin);
  keepIfSame(rightMargin, o.rightMargin);
  keepIfSame(indent, o.indent);
  keepIfSame(blockIndent, o.blockIndent);
  keepIfSame(leading, o.leading);
  keepIfSame(letterSpacing, o.letterSpacing);
  keepIfSame(kerning, o.kerning);
  keepIfSame(bullet, o.bullet);
}

// The defaults go in first so that stated fields win: a format with only size 20 keeps 20 and
// gains font "_sans".
TextFormat TextFormat::resolved() const {
  TextFormat f = defaults();
  f.merge(*this);
  return f;
}

}  // namespace platform::text
