// Expression texts into trees: any text parses or throws a script error, within the nesting and length limits.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "zscript/Parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zscript::Parser parser;  // reused, as a host would: every parse starts afresh
  const std::string_view text = fuzz::text(data, size);
  try {
    (void)zscript::toString(parser.parseString(text));
  } catch (const zscript::ScriptError&) {
  }
  // Made once too: building a parser's operator tables costs more than parsing a short text.
  static zscript::Parser typed;
  typed.allowTypes = typed.allowMetadata = typed.allowJSON = true;
  try {
    (void)typed.parseString(text);
  } catch (const zscript::ScriptError&) {
  }
  try {
    (void)typed.parseModule(text);
  } catch (const zscript::ScriptError&) {
  }
  return 0;
}
