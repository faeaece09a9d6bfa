#pragma once
// Inside the interpreter: the register form a tree compiles to, the stack its frames live on and the value rules
// it computes with. Only the interpreter's own files include this.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/zscript/Budget.hpp"
#include "base/zscript/Expr.hpp"
#include "base/zscript/Interp.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Num.hpp"

namespace zscript {

using platform::Dynamic;
using Cell = platform::dynamic::Dynamic::ListPtr;  // a local record shared with functions: one item

// The value rules every operator shares.
namespace values {
// A double as a value: whole numbers from -1 to 255 become Int, everything else stays Float.
[[gnu::always_inline]] inline Dynamic fromDouble(double d) {
  if (d >= -1 && d <= 255) {
    auto i = static_cast<std::int32_t>(d);
    if (static_cast<double>(i) == d) return Dynamic(i);
  }
  return Dynamic(d);
}
// fromDouble written straight into a value.
[[gnu::always_inline]] inline void storeDouble(Dynamic& out, double d) {
  if (d >= -1 && d <= 255) {
    auto i = static_cast<std::int32_t>(d);
    if (static_cast<double>(i) == d) return out.setInt(i);
  }
  out.setFloat(d);
}
// A whole number as fromDouble would store it, without going through a double first.
[[gnu::always_inline]] inline void storeWhole(Dynamic& out, std::int64_t v) {
  if (v >= -1 && v <= 255) return out.setInt(static_cast<std::int32_t>(v));
  out.setFloat(static_cast<double>(v));
}
// The number of an Int or a Float; false for anything else.
[[gnu::always_inline]] inline bool numeric(const Dynamic& v, double& out) {
  if (const std::int32_t* i = v.intPtr()) {
    out = *i;
    return true;
  }
  if (const double* d = v.floatPtr()) {
    out = *d;
    return true;
  }
  return false;
}
// The truth test: the Bool true, the Int 1 and the Float 1.0.
[[gnu::always_inline]] inline bool truth(const Dynamic& v) {
  if (const bool* b = v.boolPtr()) return *b;
  if (const std::int32_t* i = v.intPtr()) return *i == 1;
  if (const double* d = v.floatPtr()) return *d == 1.0;
  return false;
}
[[gnu::always_inline]] inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
double numberOf(const Dynamic& v);       // null 0, Bool 1/0, text's leading number (0 when none), objects 0
std::int32_t intOf(const Dynamic& v);    // as numberOf, Floats truncated (outside 32 bits -2147483648)
std::string textOf(const Dynamic& v);    // "null", "true", decimal, "%.15g", the text, the platform's form
bool equals(const Dynamic& a, const Dynamic& b);
bool less(const Dynamic& a, const Dynamic& b, bool orEqual);
Dynamic add(const Dynamic& a, const Dynamic& b);
// Two Ints subtract with 32-bit wrap-around, anything else in double precision.
inline Dynamic sub(const Dynamic& a, const Dynamic& b) {
  const std::int32_t* i = a.intPtr();
  const std::int32_t* j = b.intPtr();
  return i && j ? fromDouble(wrapSub(*i, *j)) : fromDouble(numberOf(a) - numberOf(b));
}
Dynamic mul(const Dynamic& a, const Dynamic& b);
std::string concat(std::string a, const std::string& b);  // throws "Text too long" past the cap
// `a += b` where a holds a text: appended in place, so a loop that builds a text stays linear.
void appendInPlace(Dynamic& a, const Dynamic& b);
}  // namespace values

// Whether a name's slot holds a binding now. An enumeration, not a uint8_t: a store of a character type may
// alias any object, so each flag written would make the compiler reload whatever it keeps in registers.
enum Bound : std::uint8_t { kUnbound = 0, kBound = 1 };

// How frames' registers are set up and retired.
namespace frames {
// What a dead register is assigned, and what a missing captured record reads as: a temporary null's destructor
// would be a call of its own in the machine's loop, which is too large for the compiler to inline it.
inline const Dynamic kNoValue;
[[gnu::always_inline]] inline void clear(Dynamic& r) { r = kNoValue; }

// The flags of a frame's few slots, one store each: the compiler would make a loop of them a call of memset,
// which costs more than the stores for so few (the empty asm keeps it from seeing the pattern).
[[gnu::always_inline]] inline void setFlags(Bound* flags, std::size_t count, Bound value) {
  for (std::size_t i = 0; i < count; ++i) {
    flags[i] = value;
    asm("" : "+r"(i));
  }
}

// Registers going out of use let go of the nodes they hold. A number or a bool may stay behind: the code writes
// every temporary before it reads it, and a slot's flag says whether it holds a binding (a boxed slot's record
// is only ever a list, never a number).
[[gnu::always_inline]] inline void release(Dynamic* r, std::size_t count) {
  // Mostly none holds a node: one test of them all, then the loop that lets go. The kinds below Text are 0 to
  // 3, so their bits together say whether any is a node's.
  static_assert(static_cast<int>(Dynamic::Kind::Text) == 4 && static_cast<int>(Dynamic::Kind::Enum) < 16);
  unsigned kinds = 0;
  for (std::size_t i = 0; i < count; ++i) kinds |= static_cast<unsigned>(r[i].kind());
  if ((kinds & ~3u) == 0) [[likely]]
    return;
  for (std::size_t i = 0; i < count; ++i)
    if (r[i].kind() >= Dynamic::Kind::Text) clear(r[i]);
}
}  // namespace frames

// The instructions. Operands named "RK" are a register when >= 0 and the constant ~x when negative.
enum class Code : std::uint8_t {
  Move,       // a = RK b
  GetName,    // a = the name in slot b, else global c (EUnknownVariable when neither)
  GetCell,    // the same for a boxed slot
  GetGlobal,  // a = global b
  SetName,    // slot a (when bound) or global c = RK b
  SetCell,
  SetGlobal,  // global a = RK b
  Declare,    // slot a gets a new binding of RK b (kNone: null); flag kBoxed; flag kNoShadow keeps no undo
  Shadow,     // keeps slot a's binding for Restore, without the limit (a for loop's variable)
  Mark,       // register a = the declarations alive now
  Restore,    // undoes the declarations made since register a's mark
  // a = RK b op RK c
  Add, Sub, Mul, Div, Mod, And, Or, Xor, Shl, Shr, UShr, Eq, Ne, Ge, Le, Gt, Lt, Interval,
  SubF, MulF,  // "-=" and "*=": never wrap
  Not, Neg, BitNot,  // a = op RK b
  Jmp,        // to c
  JTrue,      // to c when RK a is true
  JFalse,
  // to c when (RK a op RK b) == (flag & 1); flag kStep: a step first
  JEq, JNe, JGe, JLe, JGt, JLt,
  Step,
  Switch,     // RK a a whole number: to the target switch table b gives it; anything else: on to the tests next
  AddLocal,   // bound unboxed slot a += RK b in place; a copy to c unless c is kNone
  IncLocal,   // bound unboxed slot a += c; the value before (flag kPrefix: after) to b unless kNone
  IncName,    // the same through slot a (kNone: none) / global d; flag kBoxed
  IncField,   // field of RK a += c; to b; field cache d (holds the name)
  IncElem,    // element RK b of RK a += c (wrapping Int); to d
  GetField,   // a = field (name c) of RK b; field hint d
  SetField,   // field c of RK a = RK b; field hint d
  GetIndex,   // a = RK b [RK c]
  SetIndex,   // RK a [RK b] = RK c
  Call,       // a = the callee, a+1.. its b arguments; the result to c
  CallGlobal, // the same with global d as the callee
  CallSlot,   // the same with the bound unboxed slot d as the callee
  CallMethod, // a = the object, a+1.. its b arguments; the result to c; method cache d (holds the name)
  Return,     // RK a, or null when kNone; registers b and up of the frame hold no node
  Closure,    // a = a new function of prototype b
  NewList,    // a = [b .. b+c)
  NewMap,     // a = the c pairs from b; d >= 0: fails after them
  NewObject,  // a = fields of name list d from registers b .. b+c
  Throw,      // RK a
  TryEnter,   // a handler at c: declarations back to register a's mark, the caught value to b
  TryExit,    // the innermost handler ends
  TryPop,     // a handlers end (a jump out of them)
  ForPrep,    // registers a, a+1: from and to as Ints; none left: to c; else slot b = a, body next
  ForLoop,    // a+1; while below a+1, slot b = it and to c
  IterPrep,   // register a: a list, or made an iterator; a+1 its position
  IterNext,   // the next item into slot b, or to c when done
  New,        // reads slot a (kNone: none) / global b, for its failure
  Invalid,    // EInvalidOp(name c)
  BadExit,    // a break (flag 0) or continue (flag 1) leaving the function
};

constexpr std::int32_t kNone = INT32_MIN;

enum InsFlag : std::uint8_t {
  kBoxed = 1,
  kNoShadow = 2,
  kPrefix = 4,
  kUpval = 8,  // the slot is the function's captured record of that number, not a register
  kStep = 16,  // a loop's test: the round's step comes first
};

struct Ins {
  Code op;
  std::uint8_t flag = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;
};

// What a method call site remembers: the name, the host object it last met with that object's number, and the
// method's number for the kind of built-in value (text, list, map) it last met.
struct MethodCache {
  std::string name;
  const void* host = nullptr;
  const std::type_info* type = nullptr;
  int number = -1;
  Dynamic::Kind valueKind = Dynamic::Kind::Null;
  int valueNumber = -1;
};

// A switch over whole-number constants: the case each value goes to, the default for the rest.
struct SwitchTable {
  std::int32_t low = 0;                // the value of targets[0]
  std::vector<std::int32_t> targets;   // per value from low up: where its case starts
  std::int32_t otherwise = 0;
};

// What a field access site remembers: the layout it last met and where its name is in that layout (also the
// position tried first on an object of another layout); for a write that adds its name, the layout it last grew
// and the one that made.
struct FieldCache {
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};  // the layout of no object
  std::uint64_t layout = kNone;
  std::uint64_t grownFrom = kNone;
  std::uint64_t grownTo = kNone;
  std::uint32_t index = 0;
  std::int32_t name = 0;  // for an increment, whose instruction has no room for it
};

struct Program;

// A function's compiled form (the program's top level is one too).
struct Proto {
  Program* program = nullptr;
  std::uint64_t coreId = 0;  // the program's, at hand for the test each call of a function value makes
  std::vector<Ins> code;
  std::vector<Dynamic> constants;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> nameLists;
  mutable std::vector<MethodCache> methods;
  mutable std::vector<FieldCache> fields;  // per field access site
  mutable std::vector<std::uint64_t> objectLayouts;  // per name list: the layout of the objects made from it
  std::vector<SwitchTable> switches;
  int params = 0;             // registers 0 .. params-1 receive the arguments
  std::vector<bool> optional; // per parameter
  int minimum = 0;
  std::vector<std::int32_t> paramSlots;  // where each parameter's name lives (a later duplicate wins)
  std::vector<std::uint8_t> paramBoxed;
  std::optional<std::string> name;
  int frameSize = 0;
  // Registers 0 .. slots-1 are the names' slots, the only registers whose flags are ever set: the rest are
  // temporaries, written before they are read.
  int slots = 0;
  // Closure: where the maker holds each captured record (a register, or ~n for its own captured record n), and
  // the capture holding the function itself.
  std::vector<std::int32_t> captureFrom;
  // Captured records that go to a register when a call begins (the function also declares the name), as
  // (record number, register).
  std::vector<std::pair<std::int32_t, std::int32_t>> captureCopies;
  int selfCapture = -1;
  bool capturesNothing = true;     // captureFrom is empty
  bool simpleParams = true;        // parameter i lives in register i, unboxed
  bool plain = false;              // simple parameters and no captured record copied in: a call sets up nothing
  int plainArity = -1;             // params when plain: the one test a call's count needs for the fast path
  // Its code declares, shadows, makes functions or opens try handlers. A frame of one that does none of these
  // ends with the declarations and handlers it began with (deeper frames undo their own), so neither is
  // counted when it begins nor undone when it ends.
  bool scoped = true;
  std::int32_t selfSlot = kNone;   // a named local function binds itself here in the maker's frame
  bool selfBoxed = false;
  int globalSymbol = -1;           // a named top-level function sets this global
};

// A compiled tree. Function values keep it alive; it knows its interpreter while that lives (the interpreter
// forgets every program it made when it goes), so a host's call of a function finds it without a lock.
struct InterpCore;
struct Program : std::enable_shared_from_this<Program> {
  explicit Program(InterpCore& owner);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  std::uint64_t coreId = 0;  // the interpreter whose symbols it uses
  InterpCore* core = nullptr;
  Program* prev = nullptr;  // the interpreter's other programs
  Program* next = nullptr;
  ExprPtr tree;
  std::deque<Proto> protos;  // the top level first
};

struct GlobalEntry {
  Dynamic value;
  bool present = false;
  // The value's prototype when it is a script function that captured nothing, so a call by name reaches it
  // without looking through the value (the value keeps the prototype's program alive).
  const Proto* script = nullptr;
};

// A declaration to undo: the slot and what it held.
struct Declaration {
  Dynamic* slot;
  Bound* flag;
  Dynamic value;
  bool bound;
};

// Frames come from chunks that never move, so a frame's registers keep their address while deeper calls run.
// Each register has a flag beside it: for a name's slot, whether the name has a local now (boxed slots hold
// their cell in the register).
class RegStack {
 public:
  // Room for `count` registers at `want` when that is in the current chunk and fits, else at the start of the
  // next chunk (which becomes the current one).
  [[gnu::always_inline]] bool fits(const Dynamic* at, std::size_t count) const { return at >= begin_ && at + count <= end_; }
  Dynamic* reserve(Dynamic* want, std::size_t count) {
    if (!want && chunk == 0) want = begin_;  // an outermost run starts at the bottom, found here without a call
    if (want && want >= begin_ && want + count <= end_) return want;
    return reserveElsewhere(want, count);
  }
  void restoreChunk(std::uint32_t old) {
    if (old != chunk) setChunk(old);
  }
  [[gnu::always_inline]] Bound* flagsOf(const Dynamic* at) const { return flagsBegin_ + (at - begin_); }
  void clear();
  Dynamic* top = nullptr;  // the end of the topmost frame
  std::uint32_t chunk = 0;

 private:
  Dynamic* reserveElsewhere(Dynamic* want, std::size_t count);
  void setChunk(std::uint32_t index);
  Dynamic* begin_ = nullptr;  // the current chunk
  Dynamic* end_ = nullptr;
  Bound* flagsBegin_ = nullptr;
  struct Chunk {
    std::unique_ptr<Dynamic[]> values;
    std::unique_ptr<Bound[]> flags;
    std::size_t size = 0;
  };
  std::vector<Chunk> chunks_;
};

struct CallInfo {
  const Proto* proto = nullptr;
  const Ins* pc = nullptr;  // where this frame goes on
  Dynamic* base = nullptr;
  Bound* flags = nullptr;
  const platform::dynamic::DynamicList* upvals = nullptr;  // the function's captured records
  Dynamic* oldTop = nullptr;
  std::uint32_t oldChunk = 0;
  std::uint32_t size = 0;
  std::size_t declared = 0;  // the declarations alive when the frame began
  Dynamic* out = nullptr;    // the caller's register for the result; null for a run's or a host call's frame
  std::size_t handlers = 0;  // try handlers alive when the frame began
  bool call = false;         // a call (counts toward the depth), not a run's own frame
};

// The frames under way; grows and is kept, so a warm run pushes without allocating.
class CallStack {
 public:
  [[gnu::always_inline]] CallInfo& push() {
    if (n_ == cap_) {
      items_.resize(cap_ * 2 + 16);
      cap_ = items_.size();
    }
    return items_[n_++];
  }
  void pop() { --n_; }
  [[gnu::always_inline]] CallInfo& back() { return items_[n_ - 1]; }
  CallInfo& operator[](std::size_t i) { return items_[i]; }
  std::size_t size() const { return n_; }
  void clear() {
    items_.clear();
    n_ = 0;
    cap_ = 0;
  }

 private:
  std::vector<CallInfo> items_;
  std::size_t n_ = 0;
  std::size_t cap_ = 0;
};

struct Handler {
  std::size_t level;  // the frame it belongs to
  const Ins* target;
  std::int32_t markReg;
  std::int32_t caughtReg;
};

struct InterpCore : std::enable_shared_from_this<InterpCore> {
  InterpCore();
  ~InterpCore();
  InterpCore(const InterpCore&) = delete;
  InterpCore& operator=(const InterpCore&) = delete;
  Program* programs = nullptr;  // every program alive that it made
  std::uint64_t id;
  InterpLimits limits;
  std::unordered_map<std::string, int> symbols;
  std::vector<std::string> symbolNames;
  std::vector<GlobalEntry> globals;
  std::vector<int> globalOrder;  // ids, in the order they were first set

  std::vector<Declaration> declared;
  RegStack stack;
  CallStack calls;
  std::vector<Handler> handlers;
  std::vector<Dynamic> scratch;  // argument shuffles
  int depth = 0;
  Budget budget{limits, globals};
  int running = 0;              // executes and host-made calls under way
  const Program* current = nullptr;  // the outermost run's program, alive while it runs
  const char* stackBase = nullptr;

  std::vector<std::shared_ptr<Program>> cache;  // the last programs run, newest last

  int symbol(std::string_view name);
  const GlobalEntry* global(std::string_view name) const;
  void setGlobal(int id, Dynamic value);
  // EUnknownVariable when absent
  [[gnu::always_inline]] const Dynamic& readGlobal(int id) const {
    const GlobalEntry& entry = globals[static_cast<std::size_t>(id)];
    if (!entry.present) unknown(id);
    return entry.value;
  }
  [[noreturn]] void unknown(int id) const;

  std::shared_ptr<Program> compile(const ExprPtr& tree);
  Dynamic run(const Program& program);

  // The machine (InterpEval.cpp).
  static const Proto* lonePrototype(const Dynamic& value);  // see GlobalEntry::script
  Dynamic execute(std::size_t entry);
  Dynamic callValue(const Dynamic& self, const Dynamic& fn, Dynamic* args, std::size_t count);
  // A script function called from C++ inside a run, its arguments moved from `args`, or copied when const.
  Dynamic callScript(const Proto& proto, const Dynamic& captured, Dynamic* args, std::size_t count);
  Dynamic callScript(const Proto& proto, const Dynamic& captured, const Dynamic* args, std::size_t count);
  Dynamic callFromHost(const Proto& proto, const Dynamic& captured, const Dynamic* args, std::size_t count);
  [[gnu::always_inline]] void step() { budget.step(); }
  void checkStack();
  // The machine stack's current frame (not a local's address, which a sanitizer may move to the heap).
  [[gnu::always_inline]] static const char* stackTop() { return static_cast<const char*>(__builtin_frame_address(0)); }
  void restore(std::size_t old);
  // Keeps the slot's binding for `restore` (moved out when the slot gets a new one at once); past the
  // declaration limit, a LimitError.
  void shadow(Dynamic* slot, Bound* flag, bool move);
  // A script function's frame on top of the stack, its arguments at `args` (moved from there).
  void pushFrame(const Proto& proto, const Dynamic& captured, Dynamic* args, std::size_t count, std::int32_t dst);
  // The common case inline: the arguments fit the parameters, nothing to box or copy, room in the chunk. The
  // caller's frame goes on at `resume`.
  bool pushSimple(const Proto& proto, const Dynamic& captured, Dynamic* args, std::size_t count, std::int32_t dst,
                  const Ins* resume);
  void popFrame();
  // The same when only the frame's first `live` registers may hold a node.
  void popFrame(std::size_t live);
  // The same for the top frame `ci` already in hand: a value written through a register may alias the call
  // stack's own counts (both are 64-bit words), so finding the frame again would read them back.
  void popFrame(CallInfo& ci, std::size_t live);

 private:
  template <class Fill>
  Dynamic callScriptWith(const Proto& proto, const Dynamic& captured, std::size_t count, Fill fill);
  Dynamic loop(std::size_t entry);
  bool handle(std::size_t entry, const std::exception& e);
  void unwind(std::size_t entry);
  Dynamic makeFunction(const Proto& proto, Dynamic* frame, Bound* flags,
                       const platform::dynamic::DynamicList* upvals);
  Dynamic makeIterator(Dynamic value);
};

// The element and member access rules, shared by reads, writes, compound assignment and increments.
namespace access {
Dynamic get(const Dynamic& object, const std::string& name);
void set(const Dynamic& object, const std::string& name, Dynamic value);
Dynamic element(const Dynamic& container, const Dynamic& index);
void setElement(const Dynamic& container, const Dynamic& index, Dynamic value);
}  // namespace access

}  // namespace zscript
