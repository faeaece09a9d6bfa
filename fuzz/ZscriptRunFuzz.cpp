// Hostile expression texts run: every program ends within its limits with a value or a thrown failure.
#include <exception>
#include <new>
#include <optional>

#include "FuzzSupport.hpp"
#include "base/zscript/HostMath.hpp"
#include "base/zscript/Interp.hpp"
#include "base/zscript/Parser.hpp"
#include "platform/dynamic/Dynamic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zscript::Parser parser;  // reused: building its operator tables costs more than a short parse
  std::optional<zscript::Error> failure;  // most inputs: handed back, as a throw would cost more than the parse
  const zscript::ExprPtr program = parser.tryParseString(fuzz::text(data, size), failure);
  if (!program) return 0;
  zscript::InterpLimits limits;
  // Each input must stay quick: most inputs that run at all loop until the step budget ends them. The budget
  // is five times the call depth cap, so that deep recursion still meets that cap first; the declarations' cap
  // comes down with it, so that a loop declaring once a round still meets that one.
  limits.maxSteps = 1'000;
  limits.maxDeclarations = 500;
  // So must the memory it makes: at the run's usual allowance an input that sets one far list index fills
  // tens of mebibytes, and such inputs took a fifth of the target's time. A few mebibytes still reach both
  // memory limits.
  limits.maxRunBytes = 4u << 20;
  limits.maxHeldBytes = 2u << 20;
  zscript::Interp interp(limits);
  // Shared by every input, as an expression block keeps its own for all its runs: the host objects are fixed,
  // and building their tables of methods cost more than running a short program.
  static const platform::Dynamic mathHost = zscript::HostMath::make(), stdHost = zscript::HostStd::make();
  interp.variables().set("Math", mathHost);
  interp.variables().set("Std", stdHost);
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
