// Hostile expression texts run: every program ends within its limits with a value or a thrown failure.
#include <exception>
#include <new>

#include "FuzzSupport.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "zscript/HostMath.hpp"
#include "zscript/Interp.hpp"
#include "zscript/Parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zscript::Parser parser;  // reused: building its operator tables costs more than a short parse
  zscript::ExprPtr program;
  try {
    program = parser.parseString(fuzz::text(data, size));
  } catch (const zscript::ScriptError&) {
    return 0;
  }
  zscript::InterpLimits limits;
  limits.maxSteps = 20'000;  // each input must stay quick
  zscript::Interp interp(limits);
  interp.variables().set("Math", zscript::HostMath::make());
  interp.variables().set("Std", zscript::HostStd::make());
  for (int run = 0; run < 2; ++run) {  // the second run sees the globals the first one left
    try {
      (void)interp.execute(program).toText();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  platform::dynamic::collectCycles();
  return 0;
}
