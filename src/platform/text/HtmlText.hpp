#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextFormat.hpp"

namespace platform::text {

// The small HTML dialect of text fields: <b>, <i>, <u>, <font face size color letterspacing kerning>,
// <p align>, <br>, <a href target>, <textformat leftmargin rightmargin indent blockindent leading>,
// <li>, and the entities &lt; &gt; &amp; &quot; &apos; &nbsp; &#n; &#xh;. Other tags are dropped,
// their text kept; a stray "<" stays text. Paragraphs are separated by "\n".
class HtmlText {
 public:
  struct Run {
    std::string text;   // UTF-8
    TextFormat format;  // `base` with the tags around the run applied
  };

  static std::vector<Run> parse(std::string_view html, const TextFormat& base);
  // The HTML of a text whose characters carry formats (`formatOf` indexes `formats`, which are resolved).
  static std::string write(const std::u32string& chars, const std::vector<std::uint32_t>& formatOf,
                           const std::vector<TextFormat>& formats, const TextFormat& emptyFormat);
  static std::string escape(std::u32string_view text);
};

}  // namespace platform::text
