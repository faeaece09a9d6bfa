#pragma once
// Inside the interpreter: the compiled form of a tree, the frames it runs in and the value rules it computes
// with. Only the interpreter's own files include this.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Num.hpp"
#include "zscript/Budget.hpp"
#include "zscript/Expr.hpp"
#include "zscript/Interp.hpp"

namespace zscript {

using platform::Dynamic;
using Cell = std::shared_ptr<platform::dynamic::DynamicList>;  // a local record shared with functions: one item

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
  return i && j ? fromDouble(platform::system::num::sub(*i, *j)) : fromDouble(numberOf(a) - numberOf(b));
}
Dynamic mul(const Dynamic& a, const Dynamic& b);
std::string concat(std::string a, const std::string& b);  // throws "Text too long" past the cap
}  // namespace values

// Operators, resolved when a tree is compiled.
enum class Op : std::uint8_t {
  // values and names
  Const, Global, Local, Var, Block, Field, Call, MethodCall, If, While, DoWhile, For, ForRange, ForList, Break,
  Continue, Function, Return, Index, ArrayDecl, New, Throw, Try, Object, Switch, InvalidOp,
  // binary operators (the order of Interp::binops)
  Add, Sub, Mul, Div, Mod, And, Or, Xor, Shl, Shr, UShr, Eq, Ne, Ge, Le, Gt, Lt, BoolOr, BoolAnd, Assign,
  Interval,
  AddAssign, SubAssign, MulAssign, DivAssign, ModAssign, AndAssign, OrAssign, XorAssign, ShlAssign, ShrAssign,
  UShrAssign,
  // unary operators
  Not, Neg, BitNot, Increment,
};

// One variable of a frame. Boxed slots hold their record in a shared cell, because a function value captured
// it or it was captured from the function's maker; the rest hold the value in place.
struct SlotInfo {
  std::string name;
  int index = 0;
  bool boxed = false;
};

struct Slot {
  Dynamic value;
  Cell cell;
  bool bound = false;  // unboxed: the name has a local now; boxed: cell != null
};

struct FunctionInfo;

// Where an assignment, compound assignment or increment stores.
enum class Target : std::uint8_t { None, Name, Field, Element };

struct Node {
  Op op = Op::Const;
  bool escapes = false;    // a break, continue or return may leave this node (outside nested functions)
  bool prefix = false;     // Increment
  Target target = Target::None;
  std::int32_t delta = 0;  // Increment: 1 or -1; ArrayDecl: the pairs before a bad element, -1 when none
  int symbol = -1;         // a global's id (Global, a name's fallback, a top-level named function)
  SlotInfo* slot = nullptr;
  Dynamic constant;       // Const's value
  std::string text;       // names, operator texts
  std::vector<std::unique_ptr<Node>> kids;
  std::vector<std::vector<std::unique_ptr<Node>>> cases;  // Switch: the value nodes of each case
  std::vector<std::string> names;                          // Object: the field names
  FunctionInfo* function = nullptr;
};

struct Capture {
  SlotInfo* outer;  // in the maker's frame
  SlotInfo* inner;  // in the function's own frame
};

struct Program;

struct FunctionInfo {
  Program* program = nullptr;
  std::vector<std::pair<SlotInfo*, bool>> params;  // slot, optional
  int minimum = 0;
  std::optional<std::string> name;
  bool global = false;    // named and made at top level: the name becomes a global
  int selfCapture = -1;   // the capture that holds the function itself, when it is named and local
  SlotInfo* selfSlot = nullptr;
  const Node* body = nullptr;
  std::vector<Capture> captures;
  std::size_t frameSize = 0;
};

// A compiled tree. Function values keep it alive.
struct Program : std::enable_shared_from_this<Program> {
  std::uint64_t coreId = 0;  // the interpreter whose symbols it uses
  ExprPtr tree;
  std::unique_ptr<Node> root;
  std::size_t frameSize = 0;
  std::deque<SlotInfo> slots;
  std::deque<FunctionInfo> functions;
};

struct GlobalEntry {
  Dynamic value;
  bool present = false;
};

// A declaration to undo: the slot and what it held.
struct Declaration {
  Slot* slot;
  Dynamic value;
  Cell cell;
  bool bound;
};

// Frames come from chunks that never move, so a frame's slots keep their address while deeper calls run.
class SlotStack {
 public:
  struct Mark {
    std::size_t chunk;
    std::size_t top;
  };
  Slot* push(std::size_t count, Mark& mark);
  void pop(Slot* base, std::size_t count, const Mark& mark);
  void clear();

 private:
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<std::size_t> sizes_;
  std::size_t chunk_ = 0;
  std::size_t top_ = 0;
};

struct InterpCore : std::enable_shared_from_this<InterpCore> {
  InterpCore();
  std::uint64_t id;
  InterpLimits limits;
  std::unordered_map<std::string, int> symbols;
  std::vector<std::string> symbolNames;
  std::vector<GlobalEntry> globals;
  std::vector<int> globalOrder;  // ids, in the order they were first set

  std::vector<Declaration> declared;
  SlotStack stack;
  Slot* frame = nullptr;
  int depth = 0;
  bool inTry = false;
  Dynamic returnValue;
  _Interp::Stop signal = _Interp::Stop::SBreak;
  bool signalled = false;
  Budget budget{limits, globals};
  int running = 0;              // executes and host-made calls under way
  const char* stackBase = nullptr;

  std::vector<std::shared_ptr<Program>> cache;  // the last programs run, newest last

  int symbol(std::string_view name);
  const GlobalEntry* global(std::string_view name) const;
  void setGlobal(int id, Dynamic value);
  Dynamic readGlobal(int id) const;  // EUnknownVariable when absent

  std::shared_ptr<Program> compile(const ExprPtr& tree);
  Dynamic run(const Program& program);

  // Evaluation (InterpEval.cpp).
  Dynamic eval(const Node& n);
  Dynamic callValue(const Dynamic& self, const Dynamic& fn, Dynamic* args, std::size_t count);
  Dynamic callScript(const FunctionInfo& info, const Dynamic& captured, Dynamic* args, std::size_t count);
  Dynamic callFromHost(const FunctionInfo& info, const Dynamic& captured, const std::vector<Dynamic>& args);
  Dynamic makeFunction(const Node& n);
  void step() { budget.step(); }
  void checkStack();
  // The machine stack's current frame (not a local's address, which a sanitizer may move to the heap).
  [[gnu::always_inline]] static const char* stackTop() { return static_cast<const char*>(__builtin_frame_address(0)); }
  // The value of a node that is a constant or a variable, in place; null when it must be evaluated.
  const Dynamic* peek(const Node& n) const {
    switch (n.op) {
      case Op::Const: return &n.constant;
      case Op::Local:
        if (const Dynamic* local = localValue(*n.slot)) return local;
        break;
      default: break;
    }
    if (n.op == Op::Global || n.op == Op::Local) {
      const GlobalEntry& g = globals[static_cast<std::size_t>(n.symbol)];
      if (g.present) return &g.value;
    }
    return nullptr;
  }
  // Whether evaluating the node can change a variable: constants and variable reads cannot.
  static bool pure(const Node& n) { return n.op == Op::Const || n.op == Op::Local || n.op == Op::Global; }
  void restore(std::size_t old);
  // Keeps the slot's binding for `restore`; past the declaration limit, a LimitError.
  void shadow(Slot& slot);
  void declare(Slot& slot, const SlotInfo& info, Dynamic value);
  void bind(Slot& slot, const SlotInfo& info, Dynamic value);
  // A name's value: its local when it has one here, else the global of that name.
  Dynamic readName(const Node& n) {
    if (const Dynamic* local = n.slot ? localValue(*n.slot) : nullptr) return *local;
    return readGlobal(n.symbol);
  }
  const Dynamic* localValue(const SlotInfo& slot) const {
    const Slot& s = frame[slot.index];
    if (slot.boxed) return s.cell ? &(*s.cell)[0] : nullptr;
    return s.bound ? &s.value : nullptr;
  }
  void writeName(const Node& n, Dynamic value);

 private:
  class Arguments;
  Dynamic evalBinary(const Node& n);
  Dynamic evalCompound(const Node& n);
  Dynamic evalIncrement(const Node& n);
  Dynamic evalAssign(const Node& n);
  Dynamic evalCall(const Node& n);
  Dynamic evalLoop(const Node& n);
  Dynamic evalFor(const Node& n);
  Dynamic evalTry(const Node& n);
  Dynamic evalSwitch(const Node& n);
  Dynamic evalArrayDecl(const Node& n);
  Dynamic evalObject(const Node& n);
  Dynamic evalNew(const Node& n);
  Dynamic bodyResult(Dynamic value);
  Dynamic makeIterator(Dynamic value);
};

// The element and member access rules, shared by reads, writes, compound assignment and increments.
namespace access {
Dynamic get(const Dynamic& object, const std::string& name);
Dynamic set(const Dynamic& object, const std::string& name, Dynamic value);
Dynamic element(const Dynamic& container, const Dynamic& index);
void setElement(const Dynamic& container, const Dynamic& index, Dynamic value);
}  // namespace access

}  // namespace zscript
