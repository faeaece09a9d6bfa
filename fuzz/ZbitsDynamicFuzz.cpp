// Dynamic values from arbitrary bytes: reading gives values or a zbits::Error with a text, never a crash, and
// a value read encodes to bytes that read back and encode to the same bytes again.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "base/zbits/Serializer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made once for all inputs, as for all of an input's values: dynamic values refer to no object, so nothing
  // one reading or writing leaves known reaches the next, and the serializers' stacks and buffers keep their room.
  static zbits::Serializer reader, writer, again;
  reader.setInput(std::span<const std::uint8_t>(data, size), 0);
  std::string refusal;
  while (reader.inPos() < static_cast<std::int32_t>(size)) {
    const std::int32_t at = reader.inPos();
    // Handed back, not thrown: most inputs are refused, and the unwinding would cost more than the reading.
    const std::optional<platform::Dynamic> value = reader.tryGetDynamic(refusal);
    if (!value) {
      if (refusal.empty()) std::abort();  // a refusal always says why
      return 0;
    }
    if (reader.inPos() <= at) std::abort();

    writer.begin();
    writer.addDynamic(*value);
    const zbits::Bytes once = writer.end();
    again.setInput(once, 0);
    const platform::Dynamic copy = again.getDynamic();
    if (again.inPos() != static_cast<std::int32_t>(once.size())) std::abort();
    writer.begin();
    writer.addDynamic(copy);
    if (writer.end() != once) std::abort();
  }
  return 0;
}
