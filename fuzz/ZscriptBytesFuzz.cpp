// Expression tree bytes: decoding arbitrary bytes refuses them with a text or gives a tree; a decoded tree
// encodes, and after that first round the bytes are stable (floats settle on their 15-digit text, repeated texts
// on one id). Refusals come back as values: most inputs are refused, and a throw would cost more than the decoding.
#include <cstdlib>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "base/zscript/Bytes.hpp"
#include "base/zscript/Tools.hpp"

using zscript::Bytes;
using zscript::ExprPtr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string refusal;
  const ExprPtr tree = Bytes::tryDecode(std::span<const std::uint8_t>(data, size), refusal);
  if (!tree) {
    if (refusal.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::vector<std::uint8_t> once = Bytes::encode(tree);
  const ExprPtr again = Bytes::decode(once);
  const std::vector<std::uint8_t> twice = Bytes::encode(again);
  if (twice != once) std::abort();
  const std::string text = zscript::toString(again);

  // A whole-tree identity map rebuilds an equal tree.
  std::function<ExprPtr(const ExprPtr&)> copy = [&](const ExprPtr& e) { return zscript::Tools::map(e, copy); };
  if (zscript::toString(copy(again)) != text) std::abort();
  return 0;
}
