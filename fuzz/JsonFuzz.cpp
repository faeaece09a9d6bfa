// JSON text into Dynamic: parsing never fails badly, and what is printed reads back as the same value.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "platform/dynamic/Dynamic.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  std::string error;
  const std::optional<Dynamic> value = Json::parse(fuzz::text(data, size), &error);
  if (value) {
    // Printed text reads back; after one round the text is stable (the first round may turn -0 into 0 and
    // infinities into null, as printing defines). When the second print is the first, it is stable already.
    const std::string first = Json::stringify(*value);
    const std::optional<Dynamic> again = Json::parse(first, &error);
    if (!again) std::abort();
    const std::string printed = Json::stringify(*again);
    if (printed != first) {
      const std::optional<Dynamic> third = Json::parse(printed, &error);
      if (!third || Json::stringify(*third) != printed || !platform::dynamic::deepEquals(*again, *third)) std::abort();
    }
    (void)Json::stringify(*value, "  ");
    (void)value->toText();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  quiet.drop();
  return 0;
}
