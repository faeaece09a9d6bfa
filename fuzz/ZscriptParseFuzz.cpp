// Expression texts into trees: any text parses or fails with a script error, within the nesting and length limits.
// The failures come back as values: nearly every input is refused, and a throw would cost more than its parse.
#include <cstdlib>
#include <optional>

#include "FuzzSupport.hpp"
#include "base/zscript/Parser.hpp"

namespace {

// A refusal always says why, in the text a thrown ScriptError would carry.
void checkRefusal(bool parsed, const std::optional<zscript::Error>& failure) {
  if (parsed == failure.has_value()) std::abort();
  if (failure && zscript::toString(*failure).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zscript::Parser parser;  // reused, as a host would: every parse starts afresh
  const std::string_view text = fuzz::text(data, size);
  std::optional<zscript::Error> failure;
  const zscript::ExprPtr tree = parser.tryParseString(text, failure);
  checkRefusal(tree != nullptr, failure);
  if (tree) (void)zscript::toString(tree);
  // Made once too: building a parser's operator tables costs more than parsing a short text.
  static zscript::Parser typed;
  typed.allowTypes = typed.allowMetadata = typed.allowJSON = true;
  checkRefusal(typed.tryParseString(text, failure) != nullptr, failure);
  (void)typed.tryParseModule(text, failure);
  if (failure && zscript::toString(*failure).empty()) std::abort();
  return 0;
}
