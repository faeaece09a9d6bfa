// JSON text into Dynamic: parsing never fails badly, and what is printed reads back as the same value.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "platform/dynamic/Dynamic.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  std::string error;
  const std::optional<Dynamic> value = Json::parse(fuzz::text(data, size), &error);
  if (value) {
    const std::string printed = Json::stringify(*value);
    const std::optional<Dynamic> again = Json::parse(printed, &error);
    if (!again || Json::stringify(*again) != printed) std::abort();  // printing must round-trip
    (void)Json::stringify(*value, "  ");
    (void)value->toText();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  quiet.drop();
  return 0;
}
