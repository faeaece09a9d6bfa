#pragma once
// The expression language's interpreter: runs parsed trees against a table of global variables that lives as
// long as the interpreter. Trees are compiled once into a register form (names resolved to frame slots,
// constants in a table) that one loop runs; the compiled form is kept for the last trees run, so a host that runs
// the same tree every frame pays for it once.
// Every failure is thrown: ScriptError (an Error), ThrownValue (a program's `throw` reaching the host), or
// platform::dynamic::ValueError (a text from the value model).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/zscript/Expr.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace zscript {

struct InterpCore;

namespace _Interp {
// The signals that leave loops and functions. They are jumps in the compiled form, not exceptions, so a
// program's try/catch never sees them.
enum class Stop : int { SBreak, SContinue, SReturn };
const TypeTable& stopTable();
}  // namespace _Interp

// Scripts come with downloaded games: every run is bounded. Reaching a limit throws LimitError, which the
// program's own try/catch cannot catch.
struct InterpLimits {
  std::int64_t maxSteps = 1'000'000;      // loop rounds and interpreted calls per execute
  int maxCallDepth = 200;                 // interpreted calls active at once
  std::size_t maxStackBytes = 1u << 20;   // native stack one execute may use
  // Declarations alive at once: each keeps the value it shadows, so a `var` evaluated again and again in one
  // scope (not a block's, which undoes its own) would hold a copy of every earlier value.
  std::size_t maxDeclarations = 10'000;
  // Bytes of new values (texts, list and map slots) one execute may make, and the most the globals may hold
  // between runs; both end the run with a LimitError. A list at the length cap takes 40 MiB, and doubling one
  // up to it makes twice that: a run may make that much.
  std::size_t maxRunBytes = 128u << 20;
  std::size_t maxHeldBytes = 64u << 20;
  // The run also spends the logic frame's share that all blocks' scripts have together (FrameBudget).
  bool frameShare = false;
};

// A limit reached: an ECustom error naming the limit.
class LimitError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// The globals hold more than InterpLimits::maxHeldBytes: the run failed because of what earlier runs kept, so
// the host should release some of it, or every later run fails the same way.
class HeldLimitError : public LimitError {
 public:
  using LimitError::LimitError;
};

// A value thrown by the program's `throw` that no try caught.
class ThrownValue : public std::exception {
 public:
  explicit ThrownValue(platform::Dynamic value);
  const platform::Dynamic& value() const { return value_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  platform::Dynamic value_;
  std::string text_;
};

// The global variables: text-keyed, kept for the interpreter's whole life.
class Variables {
 public:
  void set(std::string_view name, platform::Dynamic value);
  // Null when absent; `has` tells a global holding null from none.
  platform::Dynamic get(std::string_view name) const;
  bool has(std::string_view name) const;
  bool remove(std::string_view name);
  std::vector<std::string> names() const;  // in the order they were first set
  // A global's number, for a host that binds the same names before every run: set by number skips the name.
  using Handle = int;
  Handle handle(std::string_view name);
  void set(Handle handle, platform::Dynamic value);

 private:
  friend class Interp;
  explicit Variables(InterpCore* core) : core_(core) {}
  InterpCore* core_;
};

class Interp {
 public:
  Interp();
  explicit Interp(InterpLimits limits);
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Variables& variables() { return variables_; }
  InterpLimits& limits();
  // The steps the last run took (loop rounds, calls and host work), also when it ended in an error.
  std::int64_t stepsUsed() const;

  // Runs a program: the value of its `return` or of its last evaluated node.
  platform::Dynamic execute(const ExprPtr& tree);
  // The value of a global (locals exist only while a program runs); EUnknownVariable when there is none.
  platform::Dynamic resolve(std::string_view name) const;
  // The position record trace hands on: fileName "zscript", lineNumber 0.
  static platform::Dynamic posInfos();
  // How a failure reads when caught by a program: an Error becomes an enum value of "zscript.Error", a value
  // error its text, a thrown value itself.
  static platform::Dynamic caughtValue(const std::exception& e);
  static platform::Dynamic errorValue(const Error& error);

  // The operator texts, in table order: the binary operators, then the compound assignments.
  static const std::vector<std::string>& binops();

 private:
  std::shared_ptr<InterpCore> core_;
  Variables variables_;
};

}  // namespace zscript
