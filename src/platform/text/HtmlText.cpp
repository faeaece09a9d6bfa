/*
 * Turns the markup of text fields into runs of formatted UTF-8 and turns formatted characters back
 * into markup. Parsing walks the input once: plain text gathers in a buffer, and each tag flushes
 * that buffer under the format in force before the tag takes effect. Opening style tags save the
 * current format on a stack, and closing tags restore it from there. A paragraph end is only
 * noted, and becomes a line break when more text arrives. Writing goes paragraph by paragraph and,
 * inside one, by stretches of characters that share a format index.
 */
#include "platform/text/HtmlText.hpp"

#include <cmath>
#include <cstdio>

#include "platform/system/Num.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::text {

namespace {

using system::Utf8;

constexpr std::size_t kMaxDepth = 256;  // deeper nesting is ignored rather than followed

// Used for tag names, attribute names and the test that tells a tag from a stray "<", so widening
// it also changes which "<" are kept as text.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':';
}
bool isSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// What parseTag finds between "<" and ">". The pointer attr returns points into attrs, so it lives
// no longer than the tag; of duplicate attributes the first one wins.
struct Tag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attrs;  // names lower case, values decoded

  const std::string* attr(std::string_view n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// Decodes an entity at text[pos] == '&'; on success appends it and moves pos past it.
bool decodeEntity(std::string_view text, std::size_t& pos, std::string& out) {
  std::size_t semi = text.find(';', pos + 1);
  // The name may have at most 11 characters, so an ordinary "&" with a semicolon far behind it
  // stays text.
  if (semi == std::string_view::npos || semi - pos > 12) return false;
  std::string_view name = text.substr(pos + 1, semi - pos - 1);
  char32_t cp = 0;
  if (name == "lt") cp = '<';
  else if (name == "gt") cp = '>';
  else if (name == "amp") cp = '&';
  else if (name == "quot") cp = '"';
  else if (name == "apos") cp = '\'';
  else if (name == "nbsp") cp = 0xA0;
  else if (name.size() > 1 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = v * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      // Checked after each digit, so v is at most 0x10FFFF before the next multiplication and 32
      // bits cannot overflow, however many digits follow.
      if (v > 0x10FFFF) return false;
    }
    if (v == 0) return false;
    cp = v;
  } else {
    return false;
  }
  // The output and pos change only from here on. Every earlier return leaves both untouched, so
  // the caller can copy the "&" as an ordinary character.
  Utf8::append(out, cp);
  pos = semi + 1;
  return true;
}

// Entities that do not decode are copied as they stand: "a&lt;b&x;" becomes "a<b&x;".
std::string decodeText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&' && decodeEntity(s, i, out)) continue;
    out += s[i++];
  }
  return out;
}

// Takes the text between the angle brackets. For a href="x&amp;y" b it gives the name "a", href
// with the value "x&y", and b with an empty value. Each pass of the attribute loop moves i
// forward, so malformed input still ends.
Tag parseTag(std::string_view body) {
  Tag tag;
  std::size_t i = 0;
  if (i < body.size() && body[i] == '/') {
    tag.closing = true;
    ++i;
  }
  while (i < body.size() && isSpaceChar(body[i])) ++i;
  std::size_t start = i;
  while (i < body.size() && isNameChar(body[i])) ++i;
  tag.name = Utf8::toLowerAscii(body.substr(start, i - start));
  while (i < body.size()) {
    while (i < body.size() && isSpaceChar(body[i])) ++i;
    if (i >= body.size()) break;
    if (body[i] == '/') {
      tag.selfClosing = true;
      ++i;
      continue;
    }
    std::size_t ns = i;
    while (i < body.size() && isNameChar(body[i])) ++i;
    if (i == ns) {  // junk: skip it
      ++i;
      continue;
    }
    std::string name = Utf8::toLowerAscii(body.substr(ns, i - ns));
    while (i < body.size() && isSpaceChar(body[i])) ++i;
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      while (i < body.size() && isSpaceChar(body[i])) ++i;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        char q = body[i++];
        std::size_t vs = i;
        while (i < body.size() && body[i] != q) ++i;
        value = decodeText(body.substr(vs, i - vs));
        // Steps over the closing quote; where it is missing, the value has run to the end of the
        // body and there is nothing to step over.
        if (i < body.size()) ++i;
      } else {
        // An unquoted value ends at white space or a slash, so size=12/ gives "12" and then marks
        // the tag as self-closing.
        std::size_t vs = i;
        while (i < body.size() && !isSpaceChar(body[i]) && body[i] != '/') ++i;
        value = decodeText(body.substr(vs, i - vs));
      }
    }
    tag.attrs.emplace_back(std::move(name), std::move(value));
  }
  return tag;
}

// Accepts an optional "#" or "0x" and up to eight hex digits, and keeps the low 24 bits:
// "0x80FF0000" gives 0xFF0000. Parsing stops at the first other character, and without a single
// digit there is no colour, so the format keeps the one it has.
std::optional<std::uint32_t> parseColor(std::string v) {
  std::size_t i = 0;
  while (i < v.size() && isSpaceChar(v[i])) ++i;
  if (i < v.size() && v[i] == '#') ++i;
  else if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) i += 2;
  std::uint32_t c = 0;
  int digits = 0;
  for (; i < v.size() && digits < 8; ++i, ++digits) {
    char ch = v[i];
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else break;
    c = (c << 4) | static_cast<std::uint32_t>(d);
  }
  if (digits == 0) return std::nullopt;
  return c & 0xFFFFFF;
}

// NaN and infinity count as no number, so a bad attribute leaves its format field alone.
std::optional<double> parseNumber(const std::string& v) {
  double d = system::num::parseFloat(v);
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// Sets only the fields the tag names, on top of the format inherited from the tags around it.
// Nothing is undone here: parse restores the saved format when the tag closes.
void applyTag(const Tag& tag, TextFormat& f) {
  const std::string& n = tag.name;
  if (n == "b") {
    f.bold = true;
  } else if (n == "i") {
    f.italic = true;
  } else if (n == "u") {
    f.underline = true;
  } else if (n == "font") {
    if (auto* v = tag.attr("face"); v && !v->empty()) f.font = *v;
    if (auto* v = tag.attr("color"))
      if (auto c = parseColor(*v)) f.color = *c;
    if (auto* v = tag.attr("size")) {
      std::string s = *v;
      std::size_t i = s.find_first_not_of(" \t");
      // A sign makes the size relative to the inherited one: inside size 12, "+2" gives 14 and
      // "-2" gives 10, while "2" gives 2.
      bool relative = i != std::string::npos && (s[i] == '+' || s[i] == '-');
      if (auto d = parseNumber(s)) f.size = relative ? f.size.value_or(12) + *d : *d;
    }
    if (auto* v = tag.attr("letterspacing"))
      if (auto d = parseNumber(*v)) f.letterSpacing = *d;
    if (auto* v = tag.attr("kerning"))
      if (auto d = parseNumber(*v)) f.kerning = *d != 0;
  } else if (n == "p" || n == "li") {
    if (auto* v = tag.attr("align"))
      if (auto a = parseTextFormatAlign(*v)) f.align = *a;
    if (n == "li") f.bullet = true;
  } else if (n == "a") {
    if (auto* v = tag.attr("href")) f.url = *v;
    if (auto* v = tag.attr("target")) f.target = *v;
  } else if (n == "textformat") {
    if (auto* v = tag.attr("leftmargin")) if (auto d = parseNumber(*v)) f.leftMargin = *d;
    if (auto* v = tag.attr("rightmargin")) if (auto d = parseNumber(*v)) f.rightMargin = *d;
    if (auto* v = tag.attr("indent")) if (auto d = parseNumber(*v)) f.indent = *d;
    if (auto* v = tag.attr("blockindent")) if (auto d = parseNumber(*v)) f.blockIndent = *d;
    if (auto* v = tag.attr("leading")) if (auto d = parseNumber(*v)) f.leading = *d;
  }
}

// The tags that get an entry on parse's stack. A span changes no format in applyTag, but it needs
// its own entry so that its closing tag finds a match.
bool isStyleTag(const std::string& n) {
  return n == "b" || n == "i" || n == "u" || n == "font" || n == "p" || n == "li" || n == "a" ||
         n == "textformat" || n == "span";
}

}  // namespace

std::vector<HtmlText::Run> HtmlText::parse(std::string_view html, const TextFormat& base) {
  std::vector<Run> runs;
  // The format from before the tag opened. Closing restores it whole, so nested tags that set the
  // same field need no undo logic.
  struct Open {
    std::string name;
    TextFormat saved;
  };
  std::vector<Open> stack;
  TextFormat current = base;
  // A break owed between paragraphs, written by emit only when text follows: "<p>a</p><p>b</p>"
  // gives "a\nb" with no break at the end.
  bool pendingBreak = false;
  bool any = false;  // some text (or break) written

  auto emit = [&](std::string_view text) {
    // Must come before the pending break is looked at, or the empty flush between two adjacent
    // tags would already write it.
    if (text.empty()) return;
    if (pendingBreak) {
      pendingBreak = false;
      // The break takes the format of the text after it. Text joins the last run when the formats
      // are equal, so tags that change nothing do not split runs.
      if (!runs.empty() && runs.back().format == current) runs.back().text += '\n';
      else runs.push_back({"\n", current});
    }
    if (!runs.empty() && runs.back().format == current) runs.back().text.append(text);
    else runs.push_back({std::string(text), current});
    any = true;
  };
  auto endsWithBreak = [&] { return !runs.empty() && !runs.back().text.empty() && runs.back().text.back() == '\n'; };

  std::string pending;  // plain text not yet emitted
  auto flush = [&] {
    emit(pending);
    pending.clear();
  };

  for (std::size_t i = 0; i < html.size();) {
    char c = html[i];
    if (c == '<') {
      if (html.compare(i, 4, "<!--") == 0) {
        // An unclosed comment swallows the rest of the input. Comments do not flush, so the text
        // on both sides stays together.
        std::size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      std::size_t close = html.find('>', i + 1);
      // Needs a ">" further on and a fitting character right after "<", so "a < b" stays text. "!"
      // and "?" let declarations through; parseTag gives them an empty name and they are dropped.
      bool looksLikeTag = close != std::string_view::npos && i + 1 < html.size() &&
                          (isNameChar(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?');
      if (!looksLikeTag) {
        pending += c;
        ++i;
        continue;
      }
      Tag tag = parseTag(html.substr(i + 1, close - i - 1));
      i = close + 1;
      // Before the tag touches the current format, since the text gathered so far belongs to the
      // old one.
      flush();
      if (tag.closing) {
        if (tag.name == "p" || tag.name == "li") pendingBreak = any;
        // Searches from the innermost entry outwards and drops the entries above the match too:
        // after "<b><i>x</b>y" the "y" is neither bold nor italic. A closing tag without a match
        // changes no format.
        for (std::size_t k = stack.size(); k-- > 0;) {
          if (stack[k].name == tag.name) {
            current = stack[k].saved;
            stack.resize(k);
            break;
          }
        }
        continue;
      }
      if (tag.name == "br") {
        // An explicit break takes the place of an owed one, so "</p><br>" gives one break, not
        // two.
        pendingBreak = false;
        if (any && !runs.empty() && runs.back().format == current) runs.back().text += '\n';
        else runs.push_back({"\n", current});
        any = true;
        continue;
      }
      // A paragraph that opens after loose text starts on a new line, unless a break is already
      // owed or written: "a<br><p>b" gives "a\nb".
      if ((tag.name == "p" || tag.name == "li") && any && !pendingBreak && !endsWithBreak()) pendingBreak = true;
      if (!isStyleTag(tag.name) || stack.size() >= kMaxDepth) continue;
      // Pushed before applyTag runs, so the entry holds the format without this tag.
      if (!tag.selfClosing) stack.push_back({tag.name, current});
      if (!tag.selfClosing) applyTag(tag, current);
      continue;
    }
    if (c == '&') {
      if (decodeEntity(html, i, pending)) continue;
    }
    pending += c;
    ++i;
  }
  // Writes the text after the last tag. A break still owed here is left unwritten.
  flush();
  return runs;
}

// Escapes the characters with a meaning in markup and encodes the rest as UTF-8; parse turns these
// entities back.
std::string HtmlText::escape(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    switch (c) {
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'&': out += "&amp;"; break;
      case U'"': out += "&quot;"; break;
      default: Utf8::append(out, c);
    }
  }
  return out;
}

namespace {

std::string numberText(double v) { return system::num::numberToShortestString(v); }

std::string colorText(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
  return buf;
}

std::string upper(const char* s) { return Utf8::toUpperAscii(s); }

// Works on bytes, which is enough for UTF-8: no byte of a multi-byte character equals one of these
// ASCII characters.
std::string escapeAttr(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '"') out += "&quot;";
    else if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  return out;
}

}  // namespace

// Expects formatOf to have one entry for each character, each a valid index into formats.
std::string HtmlText::write(const std::u32string& chars, const std::vector<std::uint32_t>& formatOf,
                            const std::vector<TextFormat>& formats, const TextFormat& emptyFormat) {
  std::string out;
  const std::size_t n = chars.size();
  std::size_t pos = 0;
  // The paragraph is written before the end is tested, so empty text still gives one empty
  // paragraph, and "a\n" gives two, the second empty.
  while (true) {
    std::size_t end = pos;
    while (end < n && chars[end] != U'\n' && chars[end] != U'\r') ++end;
    // The first character of the paragraph decides its alignment, and in an empty paragraph that
    // is its own break. Past the end the last character decides, and without any text emptyFormat
    // does.
    const TextFormat& pf = pos < n ? formats[formatOf[pos]] : (n > 0 ? formats[formatOf[n - 1]] : emptyFormat);
    out += "<P ALIGN=\"" + upper(textFormatAlignName(pf.align.value_or(TextFormatAlign::LEFT))) + "\">";
    std::size_t i = pos;
    while (i < end) {
      std::size_t j = i;
      while (j < end && formatOf[j] == formatOf[i]) ++j;
      const TextFormat& f = formats[formatOf[i]];
      out += "<FONT FACE=\"" + escapeAttr(f.font.value_or("_sans")) + "\" SIZE=\"" + numberText(f.size.value_or(12)) + "\" COLOR=\"" + colorText(f.color.value_or(0)) +
             "\" LETTERSPACING=\"" + numberText(f.letterSpacing.value_or(0)) + "\" KERNING=\"" +
             (f.kerning.value_or(false) ? "1" : "0") + "\">";
      bool url = f.url && !f.url->empty();
      if (url) out += "<A HREF=\"" + escapeAttr(*f.url) + "\">";
      if (f.bold.value_or(false)) out += "<B>";
      if (f.italic.value_or(false)) out += "<I>";
      if (f.underline.value_or(false)) out += "<U>";
      out += escape(std::u32string_view(chars).substr(i, j - i));
      if (f.underline.value_or(false)) out += "</U>";
      if (f.italic.value_or(false)) out += "</I>";
      if (f.bold.value_or(false)) out += "</B>";
      if (url) out += "</A>";
      out += "</FONT>";
      i = j;
    }
    out += "</P>";
    if (end >= n) break;
    // "\r\n" is one break, so it must be stepped over whole or an extra empty paragraph would
    // appear.
    pos = end + ((chars[end] == U'\r' && end + 1 < n && chars[end + 1] == U'\n') ? 2 : 1);
  }
  return out;
}

}  // namespace platform::text
