// Typed values from arbitrary bytes: a type descriptor from the first bytes, then one value of that type from
// the rest. Reading gives a value or a zbits::Error with a text, never a crash; a value read that writes back
// reads again to the same bytes.
#include <cstdlib>
#include <span>

#include "zbits/Schema.hpp"
#include "zbits/Serializer.hpp"

namespace {

void refusalSaysWhy(const zbits::Error& e) {
  if (*e.what() == '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Before the first serializer freezes the classes; kept for every later input.
  static const bool registered = [] {
    if (!zbits::Serializer::classIndex("zbits.Schema")) zbits::Serializer::registerClass<zbits::Schema>("zbits.Schema");
    return true;
  }();
  (void)registered;

  zbits::Serializer reader;
  reader.setInput(std::span<const std::uint8_t>(data, size), 0);
  zbits::PropType type;
  platform::Dynamic value;
  try {
    type = zbits::enumSer::zbits_PropTypeDesc::doUnserialize(reader);
    if (!type) return 0;
    value = reader.readValue(type);
  } catch (const zbits::Error& e) {
    refusalSaysWhy(e);
    return 0;
  }

  zbits::Serializer writer;
  writer.begin();
  try {
    writer.writeValue(value, type);
  } catch (const zbits::Error& e) {
    // A record whose stream listed one name twice with two types cannot be written back as read.
    refusalSaysWhy(e);
    return 0;
  }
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
