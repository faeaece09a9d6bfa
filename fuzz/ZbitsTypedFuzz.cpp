// Typed values from arbitrary bytes: a type descriptor from the first bytes, then one value of that type from
// the rest. Reading gives a value or a zbits::Error with a text, never a crash; a value read writes back, and
// what it writes reads again to the same bytes.
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <span>
#include <string_view>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"

namespace {

int refusalSaysWhy(std::string_view refusal) {
  if (refusal.empty()) std::abort();
  return 0;
}

// Whether every record list in the type names each field once. A name listed twice with two types reads as
// one field holding the last value: such a record need not write back as it was read.
bool distinctNames(const zbits::PropType& t) {
  if (!t) return true;
  if (!distinctNames(t->arg()) || !distinctNames(t->value())) return false;
  if (!t->fields()) return true;
  std::set<std::string> names;
  for (const auto& r : *t->fields())
    if (r && ((r->name && !names.insert(*r->name).second) || !distinctNames(r->type))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The schema class alone, for the serializable values: the engine's message classes would bring the whole game
  // into the binary, and their own decoders have a target of their own.
  zbits::Serializer::registerClass<zbits::Schema>("zbits.Schema");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zbits::Serializer reader;
  reader.setInput(std::span<const std::uint8_t>(data, size), 0);
  // Refusals are handed back, not thrown: most inputs are refused, and the unwinding would cost more than the
  // reading. A class's own reading may still throw.
  std::string refusal;
  zbits::PropType type;
  platform::Dynamic value;
  try {
    std::optional<zbits::PropType> read = reader.tryReadType(refusal);
    if (!read) return refusalSaysWhy(refusal);
    type = std::move(*read);
    if (!type) return 0;
    std::optional<platform::Dynamic> got = reader.tryReadValue(type, refusal);
    if (!got) return refusalSaysWhy(refusal);
    value = std::move(*got);
  } catch (const zbits::Error& e) {
    return refusalSaysWhy(e.what());
  }

  if (!distinctNames(type)) return 0;
  zbits::Serializer writer;
  writer.begin();
  writer.writeValue(value, type);
  const zbits::Bytes once = writer.end();
  zbits::Serializer again;
  again.setInput(once, 0);
  const platform::Dynamic copy = again.readValue(type);
  if (again.inPos() != static_cast<std::int32_t>(once.size())) std::abort();
  writer.begin();
  writer.writeValue(copy, type);
  if (writer.end() != once) std::abort();
  return 0;
}
