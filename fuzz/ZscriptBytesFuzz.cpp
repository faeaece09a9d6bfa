// Expression tree bytes: decoding arbitrary bytes throws a text or gives a tree; a decoded tree encodes, and
// after that first round the bytes are stable (floats settle on their 15-digit text, repeated texts on one id).
#include <cstdlib>
#include <functional>
#include <span>
#include <stdexcept>

#include "zscript/Bytes.hpp"
#include "zscript/Tools.hpp"

using zscript::Bytes;
using zscript::ExprPtr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ExprPtr tree;
  try {
    tree = Bytes::decode(std::span<const std::uint8_t>(data, size));
  } catch (const std::runtime_error& e) {
    if (*e.what() == '\0') std::abort();  // a refusal always says why
    return 0;
  }
  if (!tree) std::abort();
  const std::vector<std::uint8_t> once = Bytes::encode(tree);
  const ExprPtr again = Bytes::decode(once);
  if (Bytes::encode(again) != once) std::abort();
  if (zscript::toString(again) != zscript::toString(Bytes::decode(Bytes::encode(again)))) std::abort();

  // A whole-tree identity map rebuilds an equal tree.
  std::function<ExprPtr(const ExprPtr&)> copy = [&](const ExprPtr& e) { return zscript::Tools::map(e, copy); };
  if (zscript::toString(copy(again)) != zscript::toString(again)) std::abort();
  return 0;
}
