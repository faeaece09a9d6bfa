// The machine that runs the register form. One loop dispatches every frame of a run: a script calling a script
// function pushes a frame and goes on in the same loop, so scripts never recurse on the machine stack; only a
// host that calls back into a script (a sort comparator, an iterator's methods) starts a nested loop.
// A failure is an exception: the loop finds the innermost try handler of its own frames and goes on there.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/zscript/InterpCore.hpp"
#include "platform/dynamic/Meter.hpp"
#include "platform/system/Num.hpp"

namespace zscript {

namespace num = platform::system::num;
using platform::dynamic::DynamicObject;
using platform::dynamic::ValueError;

namespace {

using frames::clear;
using frames::kNoValue;
using frames::release;
using frames::setFlags;

// A function's captured record n; null when it has none (the name then falls back to the global).
[[gnu::always_inline]] inline const Dynamic& upval(const platform::dynamic::DynamicList* upvals, std::int32_t n) {
  // Both arms of the conditional are lvalues of one type, so the caller gets a reference to the
  // captured record itself and nothing is copied.
  const Dynamic& none = kNoValue;
  return upvals && static_cast<std::size_t>(n) < upvals->size() ? (*upvals)[static_cast<std::size_t>(n)] : none;
}

const char* const kNullReference = "Null Object Reference";

// Functions made here carry this tag, so a call between them skips the generic function interface.
const char kScriptFunctionTag = 0;

// A boxed variable lives in a list of one item. The frame's slot and the functions that capture
// the variable hold the same list, so a write to item 0 through one holder is seen through the
// others; plain registers could not be shared that way.
Dynamic newCell(Dynamic value) {
  auto cell = platform::dynamic::Dynamic::makeList();
  cell->push_back(std::move(value));
  return Dynamic(std::move(cell));
}

[[noreturn]] void invalidOp(const std::string& op) { throw ScriptError(Error::invalidOp(op)); }

// The widest of the key kinds, which L_NewMap tries last: a text and a list together make an
// object-keyed map, while an Int next to a text matches no kind and is refused.
bool isObjectKey(const Dynamic& v) {
  return v.isObject() || v.isHost() || v.isText() || v.isList() || v.isMap();
}

// What `++` and `--` make of a name's or a field's value.
Dynamic incremented(const Dynamic& current, std::int32_t delta) {
  // A text is extended, not counted: "a" with a delta of 1 becomes "a1", and with -1 it becomes
  // "a-1", since to_string brings its own sign.
  if (const std::string* text = current.textPtr()) return Dynamic(values::concat(*text, std::to_string(delta)));
  return values::fromDouble(values::numberOf(current) + delta);
}

// The binary operators without a fast path of their own.
Dynamic binary(Code op, const Dynamic& a, const Dynamic& b) {
  // Greater-than has no function of its own: a > b is asked as b < a, with the operands swapped,
  // and the last argument of less tells whether equality counts. Division and Mod go through
  // doubles, so 7 / 2 gives 3.5. An operator without a case here yields null.
  switch (op) {
    case Code::Add: return values::add(a, b);
    case Code::Sub: return values::sub(a, b);
    case Code::Mul: return values::mul(a, b);
    case Code::Div: return values::fromDouble(values::numberOf(a) / values::numberOf(b));
    case Code::Mod: return values::fromDouble(std::fmod(values::numberOf(a), values::numberOf(b)));
    case Code::And: return values::intOf(a) & values::intOf(b);
    case Code::Or: return values::intOf(a) | values::intOf(b);
    case Code::Xor: return values::intOf(a) ^ values::intOf(b);
    case Code::Shl: return num::shl(values::intOf(a), values::intOf(b));
    case Code::Shr: return num::shr(values::intOf(a), values::intOf(b));
    case Code::UShr: return num::ushr(values::intOf(a), values::intOf(b));
    case Code::Eq: return values::equals(a, b);
    case Code::Ne: return !values::equals(a, b);
    case Code::Lt: return values::less(a, b, false);
    case Code::Le: return values::less(a, b, true);
    case Code::Gt: return values::less(b, a, false);
    case Code::Ge: return values::less(b, a, true);
    case Code::Interval: return Dynamic::interval(values::intOf(a), values::intOf(b));
    case Code::SubF: return values::fromDouble(values::numberOf(a) - values::numberOf(b));
    case Code::MulF: return values::fromDouble(values::numberOf(a) * values::numberOf(b));
    default: return Dynamic();
  }
}

// The item an index names in a list of `size` items, when it is one: an Int, or a Float with the same whole
// part (the index rules truncate it), inside the list.
[[gnu::always_inline]] inline bool position(const Dynamic& index, std::size_t size, std::size_t& at) {
  // A negative Int wraps on the way to unsigned (-1 becomes 4294967295), so the sign is tested on
  // the Int itself. When the answer is false, `at` must not be used.
  if (const std::int32_t* i = index.intPtr()) {
    at = static_cast<std::size_t>(static_cast<std::uint32_t>(*i));
    return *i >= 0 && at < size;
  }
  // Through signed 64 bits: the unsigned conversions take several instructions each, and no list comes near
  // 2^63 items.
  if (const double* d = index.floatPtr()) {
    // The range is tested before the conversion, because converting a double that does not fit is
    // undefined in C++. NaN fails both comparisons. In a list of 3 items the index 2.7 gives item
    // 2, and 3.0 is turned away.
    if (*d >= 0 && *d < static_cast<double>(static_cast<std::int64_t>(size))) {
      at = static_cast<std::size_t>(static_cast<std::int64_t>(*d));
      return true;
    }
  }
  // Other kinds of index and places outside the list are no error here: the callers then take the
  // access functions, which convert the index by the general rules and decide what a miss means.
  return false;
}

// An item written one past a list's end, charged as setAt charges it: amortised growth, no null first.
[[gnu::noinline]] void appendItem(platform::dynamic::DynamicList& list, const Dynamic& value) {
  // The charge comes before the growth, so if it throws, the list is still as it was.
  platform::dynamic::chargeBytes(sizeof(Dynamic));
  list.push_back(value);
}

// A comparison of anything but two numbers.
[[gnu::noinline]] bool compareValues(Code op, const Dynamic& a, const Dynamic& b) {
  switch (op) {
    case Code::JEq: return values::equals(a, b);
    case Code::JNe: return !values::equals(a, b);
    case Code::JLt: return values::less(a, b, false);
    case Code::JLe: return values::less(a, b, true);
    case Code::JGt: return values::less(b, a, false);
    default: return values::less(b, a, true);
  }
}

// On doubles a NaN makes each of these false except JNe, so no operator may be replaced by the
// negation of its opposite: !(x < y) is not x >= y.
template <Code op, class T>
[[gnu::always_inline]] inline bool compareNumbers(T x, T y) {
  if constexpr (op == Code::JEq) return x == y;
  if constexpr (op == Code::JNe) return x != y;
  if constexpr (op == Code::JLt) return x < y;
  if constexpr (op == Code::JLe) return x <= y;
  if constexpr (op == Code::JGt) return x > y;
  if constexpr (op == Code::JGe) return x >= y;
}

// A comparison's truth, numbers first: each operator its own code, so no test of the operator is left.
template <Code op>
[[gnu::always_inline]] inline bool compare(const Dynamic& a, const Dynamic& b) {
  // Two Ints are compared as Ints. An Int and a Float meet as doubles, which hold each 32-bit Int
  // exactly, so 1 equals 1.0. What is left, texts and nulls for instance, goes to compareValues.
  const std::int32_t* i = a.intPtr();
  const std::int32_t* j = b.intPtr();
  if (i && j) return compareNumbers<op>(*i, *j);
  double x;
  double y;
  if (values::numeric(a, x) && values::numeric(b, y)) return compareNumbers<op>(x, y);
  return compareValues(op, a, b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Member and element access

namespace access {

// A field that a plain object lacks reads as null, while reading a field of null itself is an
// error that names the field. Other kinds of value answer through their own member look-up.
Dynamic get(const Dynamic& object, const std::string& name) {
  if (object.isNull()) throw ScriptError(Error::invalidAccess(name));
  if (const auto* o = object.objectPtr()) {
    const Dynamic* v = o->find(name);
    return v ? *v : Dynamic();
  }
  return object.member(name);
}

// Plain objects are tested first, as they need neither the null test nor the general member call.
// Unlike a read of a missing field, a write creates it, which may change how the object is laid
// out; L_SetField keeps its caches in step with that.
void set(const Dynamic& object, const std::string& name, Dynamic value) {
  if (auto* o = object.objectPtr()) return o->set(name, std::move(value));
  if (object.isNull()) throw ScriptError(Error::invalidAccess(name));
  object.setMember(name, std::move(value));
}

// The general rules of reading by index: a place outside a list gives null, a map is asked with
// the index as its key, a null container throws, and a value of another kind gives null.
Dynamic element(const Dynamic& container, const Dynamic& index) {
  if (const auto* list = container.listPtr()) {
    std::int32_t i = values::intOf(index);
    return i >= 0 && static_cast<std::size_t>(i) < list->size() ? (*list)[static_cast<std::size_t>(i)] : Dynamic();
  }
  if (const auto* map = container.mapPtr()) return map->get(index);
  if (container.isNull()) throw ValueError(kNullReference);
  return Dynamic();
}

// The general rules of writing by index. Inside the list the item is replaced; at or past the end
// setAt is left to make room; a negative index drops the value without an error. A null container
// throws, and a value that is neither list nor map ignores the write.
void setElement(const Dynamic& container, const Dynamic& index, Dynamic value) {
  if (auto* list = container.listPtr()) {
    std::int32_t i = values::intOf(index);
    if (i >= 0 && static_cast<std::size_t>(i) < list->size())
      (*list)[static_cast<std::size_t>(i)] = std::move(value);
    else if (i >= 0)
      container.setAt(static_cast<std::size_t>(i), std::move(value));
    return;
  }
  if (auto* map = container.mapPtr()) return map->set(index, std::move(value));
  if (container.isNull()) throw ValueError(kNullReference);
}

}  // namespace access

// ---------------------------------------------------------------------------------------------------------------
// Declarations, frames, limits

[[gnu::always_inline]] inline void InterpCore::checkStack() {
  // The machine stack is taken to grow downwards, so the depth is the base minus the present
  // address. The comparison before the subtraction keeps an address above the base from wrapping
  // round to a huge unsigned depth. Calls from script to script stay in one loop and need no such
  // test; callScriptWith makes it before each nested loop.
  const char* now = stackTop();
  if (stackBase && now < stackBase && static_cast<std::size_t>(stackBase - now) > limits.maxStackBytes)
    throw LimitError(Error::custom("Stack limit reached: the program nests too deeply"));
}

// Takes declarations back newest first, which matters when one slot was shadowed twice: if x was
// 1, then 2, then 3, the entries hold 1 and 2, and undoing them in reverse puts back 2 and then 1.
// The bound flag returns with the value, so a name that was unbound before its declaration is
// unbound again.
void InterpCore::restore(std::size_t old) {
  while (declared.size() > old) {
    Declaration& d = declared.back();
    *d.slot = std::move(d.value);
    *d.flag = d.bound ? kBound : kUnbound;
    declared.pop_back();
  }
}

// Saves a slot's value and flag so that restore can bring them back when the scope ends. With
// `move` the slot is left spent and the caller must assign it at once; without it the old value
// stays readable. The limit is tested before anything is touched, so a throw leaves the slot as it
// was.
void InterpCore::shadow(Dynamic* slot, Bound* flag, bool move) {
  if (declared.size() >= limits.maxDeclarations)
    throw LimitError(Error::custom("Declaration limit reached: more than " + std::to_string(limits.maxDeclarations) +
                                   " variables declared and not yet out of scope"));
  declared.push_back({slot, flag, move ? std::move(*slot) : *slot, *flag != 0});
}

// Kept out of line, so the call paths that test the depth carry only a comparison and a jump and
// not the making of the message.
[[noreturn, gnu::noinline]] static void depthLimit(int depth) {
  throw LimitError(Error::custom("Call depth limit reached: more than " + std::to_string(depth) + " calls at once"));
}

// The general way into a function: it copes with missing and optional arguments, boxed parameters,
// captured records and a full stack chunk. The arguments are taken from `args`, and where the
// chunk has room the frame starts right there, so they become the first registers without a move.
// The frame is put on the call stack last, so a failure on the way leaves no half-made entry for
// popFrame to undo.
void InterpCore::pushFrame(const Proto& proto, const Dynamic& captured, Dynamic* args, std::size_t count,
                           std::int32_t dst) {
  step();
  if (depth >= limits.maxCallDepth) depthLimit(limits.maxCallDepth);
  auto params = static_cast<std::size_t>(proto.params);
  if (count != params) [[unlikely]] {
    if (count < static_cast<std::size_t>(proto.minimum)) {
      std::string message = "Invalid number of parameters. Got " + std::to_string(count) + ", required " +
                            std::to_string(proto.minimum);
      if (proto.name) message += " for function '" + *proto.name + "'";
      throw ValueError(message);
    }
    // Arguments beyond the required ones go to the optional parameters from left to right. With
    // parameters a, ?b, ?c, d and three arguments, the minimum is 2 and extra is 1: a takes the
    // first, b the second, c gets null and d takes the third.
    std::size_t extra = count - static_cast<std::size_t>(proto.minimum);
    std::size_t next = 0;
    // The matching is done in a list aside, as an argument may have to move up: in the example
    // above the third argument ends in the fourth place, and filling in place could overwrite
    // arguments not yet read.
    scratch.clear();
    for (std::size_t i = 0; i < params; ++i) {
      bool optional = proto.optional[i];
      if (!optional || extra > 0) {
        if (optional) --extra;
        scratch.push_back(next < count ? std::move(args[next]) : Dynamic());
        ++next;
      } else {
        scratch.emplace_back();
      }
    }
    // The arguments have been moved out or, where there were more than the parameters take, are
    // dropped here. Clearing them keeps leftovers out of the registers the new frame is about to
    // cover.
    for (std::size_t i = 0; i < count; ++i) args[i] = Dynamic();
  }
  auto size = static_cast<std::size_t>(proto.frameSize);
  // Both are read before reserve, which may go over to another chunk. popFrame puts them back, and
  // so returns to the caller's chunk.
  Dynamic* oldTop = stack.top;
  std::uint32_t oldChunk = stack.chunk;
  Dynamic* base = stack.reserve(args, size);
  Bound* flags = stack.flagsOf(base);
  if (count != params) {
    for (std::size_t i = 0; i < params; ++i) base[i] = std::move(scratch[i]);
    scratch.clear();
  } else if (base != args) {
    for (std::size_t i = 0; i < params; ++i) base[i] = std::move(args[i]);
  }
  // Registers above the stack's top hold no node and no binding; below it, the frame may overlap the caller's
  // spent temporaries, whose flags are clear, but a node there must not pass for a boxed slot's record.
  if (base == args) {
    // Only registers that lie below the old top and belong to the function's slots can hold
    // leftovers that matter. With 2 parameters, 6 slots and an old top 4 registers above the base,
    // registers 2 and 3 are released and the rest are empty already.
    Dynamic* dirty = std::min(base + proto.slots, oldTop);
    if (dirty > base + params) release(base + params, static_cast<std::size_t>(dirty - base) - params);
  }
  if (proto.simpleParams) {
    setFlags(flags, params, kBound);
  } else if (std::all_of(proto.paramSlots.begin(), proto.paramSlots.end(),
                         [i = 0](std::int32_t slot) mutable { return slot == i++; })) {
    // Parameter i sits in slot i here, so each boxed one can be wrapped where it stands.
    for (std::size_t i = 0; i < params; ++i) {
      if (proto.paramBoxed[i]) base[i] = newCell(std::move(base[i]));
      flags[i] = kBound;
    }
  } else {
    // A parameter named twice: the later one holds the name.
    std::vector<Dynamic> values(std::make_move_iterator(base), std::make_move_iterator(base + params));
    // Every parameter is lifted out and its register emptied first, then they are placed in order.
    // With the slots 0, 1, 0 and the arguments 1, 2, 3, slot 0 takes 1 and later 3, slot 1 takes
    // 2, and register 2 stays null and unbound.
    for (std::size_t i = 0; i < params; ++i) {
      base[i] = Dynamic();
      flags[i] = kUnbound;
    }
    for (std::size_t i = 0; i < params; ++i) {
      auto slot = static_cast<std::size_t>(proto.paramSlots[i]);
      base[slot] = proto.paramBoxed[i] ? newCell(std::move(values[i])) : std::move(values[i]);
      flags[slot] = kBound;
    }
  }
  for (auto [record, slot] : proto.captureCopies) {
    // The cell itself is shared, not its content, so writes through this slot reach the function
    // that declared the variable. A record that holds no cell leaves the slot unbound.
    const Dynamic& cell = upval(captured.listPtr(), record);
    if (cell.isList()) {
      base[slot] = cell;
      flags[slot] = kBound;
    }
  }
  stack.top = base + size;
  // The caller's frame is still the last one at this point. Once the new frame is pushed,
  // calls.back() would name the callee and the result would go to the wrong register.
  Dynamic* out = dst == kNone ? nullptr : calls.back().base + dst;
  // The sizes of `declared` and `handlers` are marks: popFrame cuts both back to them, which ends
  // the scopes and try blocks the function left open.
  calls.push() = CallInfo{&proto,         proto.code.data(), base, flags, captured.listPtr(), oldTop, oldChunk,
                          static_cast<std::uint32_t>(size), declared.size(), out, handlers.size(), true};
  ++depth;
}

// The short way in for a call whose argument count is exactly the function's plainArity and whose
// frame fits the present chunk at `args`. It answers false before it has changed or counted
// anything, since the caller then goes to pushFrame, which does its own step() and depth test.
// `resume` is where the calling frame goes on after the return; it is null for a call from C++.
[[gnu::always_inline]] inline bool InterpCore::pushSimple(const Proto& proto, const Dynamic& captured, Dynamic* args,
                                                          std::size_t count, std::int32_t dst, const Ins* resume) {
  auto size = static_cast<std::size_t>(proto.frameSize);
  if (static_cast<std::int64_t>(count) != proto.plainArity || !stack.fits(args, size)) return false;
  step();
  if (depth >= limits.maxCallDepth) depthLimit(limits.maxCallDepth);
  Dynamic* oldTop = stack.top;
  Bound* flags = stack.flagsOf(args);
  Dynamic* dirty = std::min(args + proto.slots, oldTop);
  if (dirty > args + count) release(args + count, static_cast<std::size_t>(dirty - args) - count);
  setFlags(flags, count, kBound);
  stack.top = args + size;
  CallInfo& ci = calls.push();
  // The call stack is contiguous, so the frame before this one is the caller's. Its pc lived in a
  // local of the loop until now and must be stored, because L_Return reads it back from there.
  if (resume) (&ci)[-1].pc = resume;
  ci.proto = &proto;
  ci.pc = proto.code.data();
  ci.base = args;
  ci.flags = flags;
  ci.upvals = captured.listPtr();
  ci.oldTop = oldTop;
  ci.oldChunk = stack.chunk;
  ci.size = static_cast<std::uint32_t>(size);
  // A frame that is not scoped leaves these two marks as an earlier frame wrote them. popFrame
  // tests `scoped` before it reads them and has to go on doing so.
  if (proto.scoped) {
    ci.declared = declared.size();
    ci.handlers = handlers.size();
  }
  ci.out = dst == kNone ? nullptr : (&ci)[-1].base + dst;
  ci.call = true;
  ++depth;
  return true;
}

// The form for a frame that is cut short: what its registers hold is unknown, so the whole frame
// is released. L_Return knows better and passes the number of registers still in use.
[[gnu::always_inline]] inline void InterpCore::popFrame() { popFrame(calls.back().size); }

[[gnu::always_inline]] inline void InterpCore::popFrame(std::size_t live) { popFrame(calls.back(), live); }

// Ends a frame in an order that matters: declarations are restored first, because they write saved
// values back into the frame's own slots, and only then are the flags cleared and the registers
// released. The other way round, those values would stay behind in a dead frame. `live` counts the
// registers from the base that may still hold something.
[[gnu::always_inline]] inline void InterpCore::popFrame(CallInfo& ci, std::size_t live) {
  if (ci.proto->scoped) {
    if (declared.size() > ci.declared) restore(ci.declared);
    // A handler left here would point at a frame that is gone, and a later failure would be sent
    // into it.
    if (handlers.size() > ci.handlers) handlers.resize(ci.handlers);
  }
  // Held in locals: a store through a register could otherwise alias the frame's fields.
  Dynamic* base = ci.base;
  Bound* flags = ci.flags;
  const auto slots = static_cast<std::size_t>(ci.proto->slots);
  // Flags above the stack's top have to be clear: pushFrame and pushSimple bind only the
  // parameters and captured slots and take the others to be unbound.
  setFlags(flags, slots, kUnbound);
  release(base, live);
  stack.top = ci.oldTop;
  stack.restoreChunk(ci.oldChunk);
  // Read before the pop, as the entry belongs to the call stack and may be used again by the next
  // push.
  if (ci.call) --depth;
  calls.pop();
}

// `entry` is the number of frames that existed before this loop's first one, so the frames of an
// outer loop, which is still waiting for its result, are left alone.
void InterpCore::unwind(std::size_t entry) {
  while (calls.size() > entry) popFrame();
}

// Finds out whether a try block of this loop catches the failure, and if so sets its frame up to
// go on in the handler. A handler's level is its frame's index on the call stack; one below
// `entry` belongs to an outer loop, which meets the exception when this one lets it through.
bool InterpCore::handle(std::size_t entry, const std::exception& e) {
  if (handlers.empty() || handlers.back().level < entry) return false;
  Dynamic caught = Interp::caughtValue(e);
  // Copied, as the entry is popped before its fields are used. With a level of 3, frames are
  // dropped until four are left, which makes the handler's own frame the last one.
  Handler h = handlers.back();
  while (calls.size() > h.level + 1) popFrame();
  handlers.pop_back();
  CallInfo& ci = calls.back();
  // The register holds the number of declarations that L_Mark wrote, so names declared inside the
  // try block are out of scope again before the handler runs.
  restore(static_cast<std::size_t>(*ci.base[h.markReg].intPtr()));
  ci.base[h.caughtReg] = std::move(caught);
  ci.pc = h.target;
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Calls from outside the loop

Dynamic InterpCore::makeIterator(Dynamic value) {
  // Turns a value into something with hasNext and next. A value with an `iterator` function is
  // asked for one; a value without it, or whose function fails in an ordinary way, is taken to be
  // an iterator itself and is judged by the test for its two methods at the end.
  if (value.isNull()) throw ValueError(kNullReference);
  try {
    Dynamic make = value.member("iterator");
    if (make.isFunction()) {
      Dynamic made = callValue(value, make, nullptr, 0);
      value = std::move(made);
    }
  } catch (const LimitError&) {
    // Limits and lack of memory are passed on, not swallowed with the other failures: otherwise a
    // loop over a value could carry a script past its budget.
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // the value is used as it is
  }
  // Tested a second time, because the `iterator` function may have returned null.
  if (value.isNull()) throw ValueError(kNullReference);
  if (value.member("hasNext").isNull() || value.member("next").isNull())
    throw ScriptError(Error::invalidIterator(value.toText()));
  return value;
}

// Calls any value. `self` matters here only when fn is a text, which then names a method of self.
// Null throws, and other values that are no function give 0. The arguments may be moved from, so
// the caller must be done with them.
Dynamic InterpCore::callValue(const Dynamic& self, const Dynamic& fn, Dynamic* args, std::size_t count) {
  if (const std::string* name = fn.textPtr()) {
    if (self.isNull()) throw ValueError(kNullReference);
    Dynamic method = self.member(*name);
    if (method.isNull()) throw ValueError(kNullReference);
    if (!method.isFunction()) return 0;
    return callValue(self, method, args, count);
  }
  if (fn.isNull()) throw ValueError(kNullReference);
  const platform::dynamic::DynamicFunction* f = fn.functionPtr();
  if (!f) return 0;
  if (f->tag() == &kScriptFunctionTag) {
    auto* proto = static_cast<const Proto*>(f->payload());
    // A function of this interpreter gets a frame directly. One that belongs to another
    // interpreter must not run on this stack, so it goes through the generic interface below,
    // which finds its own interpreter through its program.
    if (proto->coreId == id) return callScript(*proto, f->captured(), args, count);
  }
  std::vector<Dynamic> list(std::make_move_iterator(args), std::make_move_iterator(args + count));
  return (*f)(list);
}

// A script function called from C++ inside a run: a nested loop over a frame of its own. `fill` puts the
// arguments at the top of the stack, where the frame will start.
template <class Fill>
Dynamic InterpCore::callScriptWith(const Proto& proto, const Dynamic& captured, std::size_t count, Fill fill) {
  // The room is reserved before the arguments are written, and for the larger of their count and
  // the frame, so a frame that fits starts at `at` and the arguments need no second move. `entry`
  // becomes the index of the new frame, which tells execute where to stop.
  checkStack();
  std::size_t entry = calls.size();
  std::uint32_t chunk = stack.chunk;
  Dynamic* top = stack.top;
  Dynamic* at = stack.reserve(top, std::max(count, static_cast<std::size_t>(proto.frameSize)));
  fill(at);
  try {
    if (!pushSimple(proto, captured, at, count, kNone, nullptr)) pushFrame(proto, captured, at, count, kNone);
  } catch (...) {
    // No frame was pushed, so popFrame will not run for it: the arguments and the chunk have to be
    // put back by hand.
    for (std::size_t i = 0; i < count; ++i) at[i] = Dynamic();
    setFlags(stack.flagsOf(at), count, kUnbound);  // a frame set up in part must leave no binding behind
    stack.restoreChunk(chunk);
    throw;
  }
  // The frame noted the stack as it was after the reserve above, perhaps already in another chunk.
  // Its return must lead to the state before the reserve, so both notes are replaced.
  calls.back().oldTop = top;
  calls.back().oldChunk = chunk;
  return execute(entry);
}

// Moves the arguments out of the caller's registers, for calls whose arguments are spent
// afterwards. The overload for const arguments copies them, since they still belong to the host.
Dynamic InterpCore::callScript(const Proto& proto, const Dynamic& captured, Dynamic* args, std::size_t count) {
  return callScriptWith(proto, captured, count, [&](Dynamic* at) {
    for (std::size_t i = 0; i < count; ++i) at[i] = std::move(args[i]);
  });
}

Dynamic InterpCore::callScript(const Proto& proto, const Dynamic& captured, const Dynamic* args, std::size_t count) {
  return callScriptWith(proto, captured, count, [&](Dynamic* at) {
    for (std::size_t i = 0; i < count; ++i) at[i] = args[i];
  });
}

Dynamic InterpCore::callFromHost(const Proto& proto, const Dynamic& captured, const Dynamic* args, std::size_t count) {
  // A call back from inside a run shares that run's budget and stack base. Beginning a new budget
  // here would let a script renew its limits by calling itself through the host.
  if (running > 0) return callScript(proto, captured, args, count);
  // Called by the host outside any run: the call is a run of its own.
  const char* here = stackTop();
  // The guard's destructor lowers `running` on a throw as well as on a return. Were it left
  // raised, the next call from outside would pass for a nested one and get no budget of its own.
  struct Running {
    InterpCore& core;
    platform::dynamic::MeterScope meter;
    explicit Running(InterpCore& c, const char* base) : core(c), meter(&c.budget) {
      ++c.running;
      c.budget.begin();
      c.stackBase = base;
    }
    ~Running() { --core.running; }
  } guard(*this, here);
  return callScript(proto, captured, args, count);
}

namespace {
// A function made here called by the host (a list's sort comparator, a block) with its arguments in place.
Dynamic callDirect(const platform::dynamic::DynamicFunction& f, const Dynamic* args, std::size_t count) {
  const auto* proto = static_cast<const Proto*>(f.payload());
  InterpCore* interp = proto->program->core;
  // The function keeps its program alive, and so can be held by the host after the interpreter has
  // gone; the program's pointer is null then.
  if (!interp) throw ValueError(kNullReference);
  // Inside a run (a list method's callback) the frame goes on the run's stack at once.
  if (interp->running > 0) [[likely]]
    return interp->callScript(*proto, f.captured(), args, count);
  return interp->callFromHost(*proto, f.captured(), args, count);
}
}  // namespace

// Gives the Proto of a script function that can be called without its function value, because it
// has no captured records to bring along; null for any other value.
const Proto* InterpCore::lonePrototype(const Dynamic& value) {
  const platform::dynamic::DynamicFunction* f = value.functionPtr();
  if (!f || f->tag() != &kScriptFunctionTag) return nullptr;
  const auto* proto = static_cast<const Proto*>(f->payload());
  return proto->capturesNothing ? proto : nullptr;
}

Dynamic InterpCore::makeFunction(const Proto& proto, Dynamic* frame, Bound* flags,
                                 const platform::dynamic::DynamicList* upvals) {
  // A function that captures nothing needs no record list.
  platform::dynamic::Dynamic::ListPtr cells;
  // Builds the list of captured records. A source of 0 or more is a register of the frame making
  // the function, and a negative one is record ~from of that frame's own captured list: -1 means
  // record 0, -3 means record 2. A holder without a cell still takes a place, as null, because the
  // records are found by number.
  if (!proto.captureFrom.empty()) {
    cells = platform::dynamic::Dynamic::makeList();
    cells->reserve(proto.captureFrom.size());
    for (std::int32_t from : proto.captureFrom) {
      const Dynamic& holder = from >= 0 ? frame[from] : upval(upvals, ~from);
      cells->push_back(holder.isList() ? holder : Dynamic());
    }
  }
  // The function holds the Proto as a bare pointer into the program, so it must own a share of the
  // program as well.
  std::shared_ptr<Program> program = proto.program->shared_from_this();
  const Proto* target = &proto;
  // The function can be reached in three ways: the loop knows it by its tag and pushes a frame for
  // `target`, callDirect takes arguments in place, and the lambda serves callers that have only
  // the generic interface.
  Dynamic fn = Dynamic::closure(
      [program, target](const Dynamic& captured, const std::vector<Dynamic>& args) {
        InterpCore* interp = program->core;
        if (!interp) throw ValueError(kNullReference);
        return interp->callFromHost(*target, captured, args.data(), args.size());
      },
      cells ? Dynamic(cells) : Dynamic(), &kScriptFunctionTag, target, callDirect);
  if (proto.globalSymbol >= 0) {
    setGlobal(proto.globalSymbol, fn);
  } else if (proto.selfSlot != kNone) {
    Dynamic* slot = frame + proto.selfSlot;
    // A named local function is a declaration like any other: the slot's old value is saved for
    // restore, and the slot is filled at once because shadow has moved it out.
    shadow(slot, flags + proto.selfSlot, true);
    *slot = proto.selfBoxed ? newCell(fn) : fn;
    flags[proto.selfSlot] = kBound;
    // A function that calls itself by name captures its own cell, which did not exist when the
    // records were gathered. The function and `cells` share one list, so filling the place now is
    // seen by the function already made. This needs selfCapture to be an index into captureFrom.
    if (proto.selfCapture >= 0) (*cells)[static_cast<std::size_t>(proto.selfCapture)] = *slot;
  }
  return fn;
}

// ---------------------------------------------------------------------------------------------------------------
// The loop

Dynamic InterpCore::execute(std::size_t entry) {
  // Each round runs the loop until it returns or throws. When handle finds a try block it has
  // already set that frame's pc to the handler, so starting the loop again goes on there.
  for (;;) {
    try {
      return loop(entry);
    } catch (const LimitError&) {
      // Caught ahead of std::exception, so a script's try block cannot hold up a limit or a lack
      // of memory: the run's frames are dropped and the exception goes on to the host.
      unwind(entry);
      throw;
    } catch (const std::bad_alloc&) {
      unwind(entry);
      throw;
    } catch (const std::exception& e) {
      if (!handle(entry, e)) {
        unwind(entry);
        throw;
      }
    } catch (...) {
      unwind(entry);
      throw;
    }
  }
}

// GCC's cross-jumping would merge the cases' own jumps to the next instruction back into one, and its global
// common-subexpression pass costs the loop a few instructions a round; clang has neither option.
#if defined(__GNUC__) && !defined(__clang__)
#define LOOP_OPTIONS [[gnu::optimize("no-gcse", "no-crossjumping")]]
#else
#define LOOP_OPTIONS
#endif
LOOP_OPTIONS Dynamic InterpCore::loop(std::size_t entry) {
  // These mirror the frame under way: registers, bound flags, captured records and constants.
  // Whatever pushes or pops a frame and then goes on in this loop has to load them anew, or the
  // next instruction would work on the wrong registers. pc is ahead of the stored one, so it is
  // written back before another frame takes over.
  const Proto* proto;
  const Ins* code;
  const Ins* pc;
  Dynamic* R;
  Bound* B;
  const platform::dynamic::DynamicList* U;
  const Dynamic* K;
#define loadFrom(frame)                 \
  do {                                  \
    const CallInfo& from = (frame);     \
    proto = from.proto;                 \
    code = proto->code.data();          \
    pc = from.pc;                       \
    R = from.base;                      \
    B = from.flags;                     \
    U = from.upvals;                    \
    K = proto->constants.data();        \
  } while (false)
#define load() loadFrom(calls.back())
  load();
  // A script function's frame pushed by the fast path: the loop goes on in it with what it already knows.
#define enter(target, base, upvals) \
  do {                              \
    proto = (target);               \
    code = proto->code.data();      \
    pc = code;                      \
    R = (base);                     \
    B = stack.flagsOf(R);           \
    U = (upvals);                   \
    K = proto->constants.data();    \
  } while (false)
  // Calls the script function of Proto target and captured records `captured` with the arguments at args, its
  // result to I->c.
#define callScriptFunction(target, captured, args)                                                               \
  do {                                                                                                           \
    Dynamic* argv = (args); /* before the frame changes what I names */                                         \
    auto count = static_cast<std::size_t>(I->b);                                                                 \
    if (pushSimple(*(target), (captured), argv, count, I->c, pc)) {                                             \
      enter((target), argv, (captured).listPtr());                                                               \
    } else {                                                                                                     \
      calls.back().pc = pc;                                                                                      \
      pushFrame(*(target), (captured), argv, count, I->c);                                                       \
      load();                                                                                                    \
    }                                                                                                            \
    NEXT();                                                                                                      \
  } while (false)
// One operand field reaches both registers and constants: 0 or more is a register, and a negative
// number is constant ~x, so -1 is the first constant and -3 the third.
#define RK(x) ((x) >= 0 ? R[(x)] : K[~(x)])
#define HOLDER(x) ((I->flag & kUpval) ? upval(U, (x)) : R[(x)])
  // Threaded dispatch: each instruction jumps straight to the next one's code.
  static const void* const kLabels[] = {
      &&L_Move, &&L_GetName, &&L_GetCell, &&L_GetGlobal, &&L_SetName, &&L_SetCell, &&L_SetGlobal, &&L_Declare,
      &&L_Shadow, &&L_Mark, &&L_Restore, &&L_Add, &&L_Sub, &&L_Mul, &&L_Div, &&L_Mod, &&L_And, &&L_Or, &&L_Xor,
      &&L_Shl, &&L_Shr, &&L_UShr, &&L_Eq, &&L_Ne, &&L_Ge, &&L_Le, &&L_Gt, &&L_Lt, &&L_Interval, &&L_SubF, &&L_MulF,
      &&L_Not, &&L_Neg, &&L_BitNot, &&L_Jmp, &&L_JTrue, &&L_JFalse, &&L_JEq, &&L_JNe, &&L_JGe, &&L_JLe,
      &&L_JGt, &&L_JLt, &&L_Step, &&L_Switch, &&L_AddLocal, &&L_IncLocal, &&L_IncName, &&L_IncField, &&L_IncElem, &&L_GetField,
      &&L_SetField, &&L_GetIndex, &&L_SetIndex, &&L_Call, &&L_CallGlobal, &&L_CallSlot, &&L_CallMethod, &&L_Return,
      &&L_Closure, &&L_NewList, &&L_NewMap, &&L_NewObject, &&L_Throw, &&L_TryEnter, &&L_TryExit, &&L_TryPop,
      &&L_ForPrep, &&L_ForLoop, &&L_IterPrep, &&L_IterNext, &&L_New, &&L_Invalid, &&L_BadExit,
  };
  // The assertion checks only the number of labels. Their order must follow the order of Code as
  // well, since the opcode is the index.
  static_assert(std::size(kLabels) == static_cast<std::size_t>(Code::BadExit) + 1);
  // The instruction under way is the one before pc: one pointer fewer to keep in this large function. Code that
  // moves pc reads what it needs of I first.
#define I (pc - 1)
  // A plain jump to `next` leaves a case's scope the ordinary way, so its locals are destroyed (a computed jump
  // out of a scope would skip that).
#define DISPATCH() goto next
  // Where no local with a destructor is alive, the next instruction's code is reached at once, each case with
  // a jump of its own that the processor predicts apart.
#define NEXT()                                            \
  do {                                                    \
    ++pc;                                                 \
    goto* kLabels[static_cast<std::size_t>(pc[-1].op)];   \
  } while (false)
next:
  NEXT();
  {
      L_Move: R[I->a] = RK(I->b); NEXT();
      L_GetName: {
        // An unbound slot means that the name is not declared yet at this point, so it reads the
        // global. With kPrefix the outcome is noted in the next register, for a later L_SetName to
        // write where this read took place even if the binding has changed in between.
        const Dynamic* v = B[I->b] ? &R[I->b] : nullptr;
        if (I->flag & kPrefix) R[I->a + 1] = v != nullptr;
        R[I->a] = v ? *v : readGlobal(I->c);
        NEXT();
      }
      // As L_GetName, for a boxed variable. What kPrefix keeps is the cell itself, so L_SetCell
      // writes to the very cell that was read.
      L_GetCell: {
        const Dynamic& holder = HOLDER(I->b);
        const auto* cell = holder.listPtr();
        if (I->flag & kPrefix) R[I->a + 1] = holder;
        R[I->a] = cell ? (*cell)[0] : readGlobal(I->c);
        NEXT();
      }
      L_GetGlobal: {
        const Dynamic& value = readGlobal(I->b);
        Dynamic& r = R[I->a];
        // A register that already holds this object (a loop reading Math every round) keeps it: no count changes.
        if (value.kind() < Dynamic::Kind::List || r.identity() != value.identity()) r = value;
        DISPATCH();
      }
      L_SetName: {
        bool bound = (I->flag & kPrefix) ? R[I->d].isTrue() : B[I->a] != 0;
        if (bound)
          R[I->a] = RK(I->b);
        else
          setGlobal(I->c, RK(I->b));
        DISPATCH();
      }
      L_SetCell: {
        const Dynamic& holder = (I->flag & kPrefix) ? R[I->d] : HOLDER(I->a);
        if (auto* cell = holder.listPtr())
          (*cell)[0] = RK(I->b);
        else
          setGlobal(I->c, RK(I->b));
        DISPATCH();
      }
      L_SetGlobal: setGlobal(I->a, RK(I->b)); DISPATCH();
      L_Declare: {
        // The value is taken before shadow moves the old one out of the slot: in a declaration
        // whose value reads the same slot, it would be gone otherwise.
        Dynamic v = I->b == kNone ? Dynamic() : RK(I->b);
        if (!(I->flag & kNoShadow)) shadow(R + I->a, B + I->a, true);
        // Each run of the declaration makes a new cell, so functions made in different rounds of a
        // loop hold different variables.
        R[I->a] = (I->flag & kBoxed) ? newCell(std::move(v)) : std::move(v);
        B[I->a] = kBound;
        DISPATCH();
      }
      // Both forms save a copy and leave the slot readable, so the name keeps its outer value
      // until something assigns it.
      L_Shadow:
        if (I->b)
          shadow(R + I->a, B + I->a, false);
        else
          declared.push_back({R + I->a, B + I->a, R[I->a], B[I->a] != 0});
        DISPATCH();
      // A mark is the number of declarations, kept in a register as an Int. L_Restore reads it
      // without a test of its kind, so it must be given a register that L_Mark wrote.
      L_Mark: R[I->a] = static_cast<std::int32_t>(declared.size()); DISPATCH();
      L_Restore: restore(static_cast<std::size_t>(*R[I->a].intPtr())); DISPATCH();
      L_Add: {
        const Dynamic& a = RK(I->b);
        const Dynamic& b = RK(I->c);
        const std::int32_t* i = a.intPtr();
        const std::int32_t* j = b.intPtr();
        double x;
        double y;
        if (i && j)
          values::storeWhole(R[I->a], std::int64_t{*i} + *j);  // exact, as the sum of their doubles is
        else if (values::numeric(a, x) && values::numeric(b, y))
          values::storeDouble(R[I->a], x + y);
        else
          R[I->a] = values::add(a, b);
        NEXT();
      }
      L_Sub: {
        const Dynamic& a = RK(I->b);
        const Dynamic& b = RK(I->c);
        const std::int32_t* i = a.intPtr();
        const std::int32_t* j = b.intPtr();
        double x;
        double y;
        if (i && j)
          values::storeWhole(R[I->a], values::wrapSub(*i, *j));
        else if (values::numeric(a, x) && values::numeric(b, y))
          values::storeDouble(R[I->a], x - y);
        else
          R[I->a] = values::sub(a, b);
        NEXT();
      }
      L_Mul: {
        const Dynamic& a = RK(I->b);
        const Dynamic& b = RK(I->c);
        const std::int32_t* i = a.intPtr();
        const std::int32_t* j = b.intPtr();
        double x;
        double y;
        // The product of two Ints keeps its low 32 bits: 65536 * 65536 stores 0, and 65537 * 65537
        // stores 131073. It is worked out unsigned because signed overflow is undefined in C++.
        // With a Float on either side the product is a double and does not wrap.
        if (i && j)
          values::storeWhole(R[I->a], static_cast<std::int32_t>(static_cast<std::uint32_t>(*i) *
                                                                static_cast<std::uint32_t>(*j)));
        else if (values::numeric(a, x) && values::numeric(b, y))
          values::storeDouble(R[I->a], x * y);
        else
          R[I->a] = values::mul(a, b);
        NEXT();
      }
      L_Div: {
        const Dynamic& a = RK(I->b);
        const Dynamic& b = RK(I->c);
        double x;
        double y;
        // Two Ints are divided as doubles as well, so 7 / 2 is 3.5. A zero divisor does not throw:
        // by the IEEE rules it gives an infinity, or NaN for 0 / 0.
        if (values::numeric(a, x) && values::numeric(b, y))
          values::storeDouble(R[I->a], x / y);
        else
          R[I->a] = binary(I->op, a, b);
        NEXT();
      }
// One list of names makes both the comparisons that store a Bool and those that jump, so the two
// sets cannot drift apart.
#define COMPARISONS(X) X(Eq) X(Ne) X(Ge) X(Le) X(Gt) X(Lt)
#define COMPARE_TO_REGISTER(name) \
  L_##name: R[I->a].setBool(compare<Code::J##name>(RK(I->b), RK(I->c))); NEXT();
      COMPARISONS(COMPARE_TO_REGISTER)
#undef COMPARE_TO_REGISTER
      L_Mod: {
        // Two Ints: the remainder has the dividend's sign, as fmod's has (INT_MIN % -1 overflows: fmod's way).
        const Dynamic& a = RK(I->b);
        const Dynamic& b = RK(I->c);
        const std::int32_t* i = a.intPtr();
        const std::int32_t* j = b.intPtr();
        // -7 % 3 stores -1. A zero divisor, undefined for Ints in C++, ends at fmod further down,
        // which gives NaN.
        if (i && j && *j != 0 && *j != -1) {
          values::storeWhole(R[I->a], *i % *j);
          NEXT();
        }
        // Whole numbers within 2^53 are exact as 64-bit integers: their remainder is fmod's (a negative zero
        // becomes the Int 0 all the same). Most often the divisor is an Int: a Float above 255 by an Int.
        double x;
        double y;
        constexpr double kExact = 9007199254740992.0;
        if (values::numeric(a, x) && std::fabs(x) <= kExact) {
          // The conversion there and back shows whether x is whole: 300.0 passes, 300.5 goes on to
          // fmod. The limit tested before it turns away NaN and what would not fit in 64 bits. For
          // 4294967297.0 % 10 the dividend does not fit in 32 bits, so the wide division runs and
          // stores 7.
          auto p = static_cast<std::int64_t>(x);
          if (static_cast<double>(p) == x) {
            if (j && *j != 0) {
              // Within 32 bits the shorter division does; -1 takes the wide one, as INT_MIN % -1 overflows.
              values::storeWhole(R[I->a], p == static_cast<std::int32_t>(p) && *j != -1
                                              ? static_cast<std::int32_t>(p) % *j
                                              : p % *j);
              NEXT();
            }
            if (values::numeric(b, y) && std::fabs(y) <= kExact && y != 0) {
              auto q = static_cast<std::int64_t>(y);
              if (static_cast<double>(q) == y) {
                values::storeWhole(R[I->a], p % q);
                NEXT();
              }
            }
          }
        }
        // What is left here: zero divisors, fractions, numbers past 2^53 and values that are no
        // numbers.
        R[I->a] = binary(I->op, a, b);
        NEXT();
      }
      L_And:
      L_Or:
      L_Xor:
      L_Shl:
      L_Shr:
      L_UShr:
      L_Interval:
      L_SubF:
      L_MulF: R[I->a] = binary(I->op, RK(I->b), RK(I->c)); DISPATCH();
      L_Not: R[I->a] = !values::truth(RK(I->b)); DISPATCH();
      L_Neg: R[I->a] = values::fromDouble(-values::numberOf(RK(I->b))); DISPATCH();
      L_BitNot: R[I->a] = ~values::intOf(RK(I->b)); DISPATCH();
      L_Jmp: pc = code + I->c; NEXT();
      L_JTrue:
        if (values::truth(RK(I->a))) pc = code + I->c;
        NEXT();
      L_JFalse:
        if (!values::truth(RK(I->a))) pc = code + I->c;
        NEXT();
// Bit 0 of the flag is the outcome on which to jump. A test that must jump when it fails keeps its
// operator and clears the bit; with NaN, turning < into >= would change the answer. kStep marks
// the instructions that also count a step.
#define COMPARE_AND_JUMP(name)                                                                 \
  L_J##name:                                                                                   \
    if (I->flag & kStep) step();                                                               \
    if (compare<Code::J##name>(RK(I->a), RK(I->b)) == ((I->flag & 1) != 0)) pc = code + I->c; \
    NEXT();
      COMPARISONS(COMPARE_AND_JUMP)
#undef COMPARE_AND_JUMP
#undef COMPARISONS
      L_Step: step(); NEXT();
      // A whole Float selects like its Int, so 3.0 finds case 3. Its range is tested before the
      // conversion, which is undefined for a value that does not fit.
      L_Switch: {
        const Dynamic& v = RK(I->a);
        std::int64_t key;
        if (const std::int32_t* i = v.intPtr()) {
          key = *i;
        } else if (const double* d = v.floatPtr(); d && *d >= INT32_MIN && *d <= INT32_MAX &&
                                                   static_cast<double>(static_cast<std::int64_t>(*d)) == *d) {
          key = static_cast<std::int64_t>(*d);
        } else {
          NEXT();  // the tests of each case decide, by the equality rules
        }
        const SwitchTable& table = proto->switches[static_cast<std::size_t>(I->b)];
        // A key below the table wraps to a huge unsigned number, so one comparison covers both
        // ends. With low at 10 and 4 targets, key 12 gives place 2, while 9 gives 2^64 - 1 and
        // takes `otherwise`.
        auto at = static_cast<std::uint64_t>(key - table.low);
        pc = code + (at < table.targets.size() ? table.targets[at] : table.otherwise);
        NEXT();
      }
      // The slot is operand and result in one, which lets a text grow where it lies: building a
      // text piece by piece then need not make a new one each time.
      L_AddLocal: {
        Dynamic& s = R[I->a];
        const Dynamic& v = RK(I->b);
        double x;
        double y;
        const std::int32_t* i = s.intPtr();
        const std::int32_t* j = v.intPtr();
        if (i && j)
          values::storeWhole(s, std::int64_t{*i} + *j);
        else if (values::numeric(s, x) && values::numeric(v, y))
          values::storeDouble(s, x + y);
        else if (s.isText())
          values::appendInPlace(s, v);
        else
          s = values::add(s, v);
        if (I->c != kNone) R[I->c] = s;
        NEXT();
      }
      L_IncLocal: {
        Dynamic& s = R[I->a];
        double x;
        // Without a register for the result, old and new value need not be told apart, so a number
        // is counted in place. Otherwise prefix hands out the new value and postfix the old one,
        // which the exchange moves out as the new one moves in.
        if (I->b == kNone) {
          if (const std::int32_t* i = s.intPtr()) {
            values::storeWhole(s, std::int64_t{*i} + I->c);
            NEXT();
          }
          if (values::numeric(s, x)) {
            values::storeDouble(s, x + I->c);
            NEXT();
          }
        }
        Dynamic after = values::numeric(s, x) ? values::fromDouble(x + I->c) : incremented(s, I->c);
        if (I->b == kNone) {
          s = std::move(after);
        } else if (I->flag & kPrefix) {
          s = std::move(after);
          R[I->b] = s;
        } else {
          R[I->b] = std::exchange(s, std::move(after));
        }
        DISPATCH();
      }
      L_IncName: {
        double x;
        // The short way for a bound, unboxed number. The postfix copy is taken before the slot
        // changes and the prefix copy after.
        if (I->a != kNone && !(I->flag & kBoxed) && B[I->a] && values::numeric(R[I->a], x)) {
          if (I->b != kNone && !(I->flag & kPrefix)) R[I->b] = R[I->a];
          values::storeDouble(R[I->a], x + I->c);
          if (I->b != kNone && (I->flag & kPrefix)) R[I->b] = R[I->a];
          DISPATCH();
        }
        // An unknown name counts as null here and becomes a global.
        Dynamic current;
        bool local = false;
        if (I->a != kNone) {
          if (I->flag & kBoxed) {
            if (const auto* cell = HOLDER(I->a).listPtr()) {
              current = (*cell)[0];
              local = true;
            }
          } else if (B[I->a]) {
            current = R[I->a];
            local = true;
          }
        }
        if (!local) {
          const GlobalEntry& g = globals[static_cast<std::size_t>(I->d)];
          if (g.present) current = g.value;
        }
        Dynamic after = incremented(current, I->c);
        // The new value goes back to where the old one was read: the global, the cell or the slot.
        if (!local)
          setGlobal(I->d, after);
        else if (I->flag & kBoxed)
          (*HOLDER(I->a).listPtr())[0] = after;
        else
          R[I->a] = after;
        if (I->b != kNone) R[I->b] = (I->flag & kPrefix) ? std::move(after) : std::move(current);
        DISPATCH();
      }
      L_IncField: {
        FieldCache& cache = proto->fields[static_cast<std::size_t>(I->d)];
        // Objects with equal layouts keep the same names at the same places, so an equal layout
        // makes the cached index good without a look-up by name.
        if (auto* o = RK(I->a).objectPtr(); o && o->layout() == cache.layout) {
          // A number counted where it lives.
          Dynamic& v = o->valueAt(cache.index);
          const std::int32_t* i = v.intPtr();
          double x = 0;
          if (i || values::numeric(v, x)) {
            if (I->b != kNone && !(I->flag & kPrefix)) R[I->b] = v;
            if (i)
              values::storeWhole(v, std::int64_t{*i} + I->c);
            else
              values::storeDouble(v, x + I->c);
            if (I->b != kNone && (I->flag & kPrefix)) R[I->b] = v;
            DISPATCH();
          }
        }
        // Held in a local, so the object outlives the read and the write even if the register is
        // overwritten by the result.
        Dynamic object = RK(I->a);
        const std::string& name = proto->names[static_cast<std::size_t>(cache.name)];
        Dynamic current = access::get(object, name);
        Dynamic after = incremented(current, I->c);
        access::set(object, name, after);
        if (auto* o = object.objectPtr()) {
          bool found = o->find(name, cache.index) != nullptr;
          // An object without a layout must not fill the cache: kNoLayout says nothing about where
          // its names are, and another such object would match it wrongly.
          cache.layout = found && o->layout() != DynamicObject::kNoLayout ? o->layout() : FieldCache::kNone;
        }
        if (I->b != kNone) R[I->b] = (I->flag & kPrefix) ? std::move(after) : std::move(current);
        DISPATCH();
      }
      L_IncElem: {
        std::size_t at;
        if (auto* list = RK(I->a).listPtr(); list && position(RK(I->b), list->size(), at)) {
          Dynamic& item = (*list)[at];
          // An item is counted as an Int, unlike a name or a field, where `++` extends a text and
          // keeps a Float's fraction.
          std::int32_t current = values::intOf(item);
          std::int32_t after = num::add(current, I->c);
          item = Dynamic(after);
          if (I->d != kNone) R[I->d] = (I->flag & kPrefix) ? after : current;
          DISPATCH();
        }
        Dynamic container = RK(I->a);
        const Dynamic& index = RK(I->b);
        // A place outside the list reads as null and is then written by setElement, so counting an
        // item past the end can make the list grow.
        std::int32_t current = values::intOf(access::element(container, index));
        std::int32_t after = num::add(current, I->c);
        access::setElement(container, index, after);
        if (I->d != kNone) R[I->d] = (I->flag & kPrefix) ? after : current;
        DISPATCH();
      }
      L_GetField: {
        if (I->flag & kStep) step();
        const Dynamic& object = RK(I->b);
        const std::string& name = proto->names[static_cast<std::size_t>(I->c)];
        if (auto* o = object.objectPtr()) {
          FieldCache& cache = proto->fields[static_cast<std::size_t>(I->d)];
          if (o->layout() == cache.layout) {
            R[I->a] = o->valueAt(cache.index);
            NEXT();
          }
          const Dynamic* v = o->find(name, cache.index);
          // A missing field clears the cache, because the index then names no value.
          cache.layout = v && o->layout() != DynamicObject::kNoLayout ? o->layout() : FieldCache::kNone;
          R[I->a] = v ? *v : Dynamic();
        } else {
          R[I->a] = access::get(object, name);
        }
        NEXT();
      }
      L_SetField: {
        const Dynamic& object = RK(I->a);
        const std::string& name = proto->names[static_cast<std::size_t>(I->c)];
        if (auto* o = object.objectPtr()) {
          FieldCache& cache = proto->fields[static_cast<std::size_t>(I->d)];
          // Read before the write, since it tells which layout the object had before it gained a
          // field. That is what the cache's grownFrom is compared with.
          std::uint64_t layout = o->layout();
          if (layout == cache.layout) {
            o->valueAt(cache.index) = RK(I->b);
            NEXT();
          }
          if (Dynamic* v = o->find(name, cache.index)) {
            cache.layout = layout != DynamicObject::kNoLayout ? layout : FieldCache::kNone;
            *v = RK(I->b);
            NEXT();
          }
          o->set(name, RK(I->b));
          // Objects of one layout given this name here all grow into one layout.
          if (layout != DynamicObject::kNoLayout) {
            if (cache.grownFrom != layout) {
              cache.grownFrom = layout;
              cache.grownTo = DynamicObject::newLayout();
            }
            o->setLayout(cache.grownTo);
          }
        } else {
          access::set(object, name, RK(I->b));
        }
        NEXT();
      }
      L_GetIndex: {
        if (I->flag & kStep) step();
        const Dynamic& container = RK(I->b);
        const Dynamic& index = RK(I->c);
        const auto* list = container.listPtr();
        std::size_t at;
        if (list && position(index, list->size(), at))
          R[I->a] = (*list)[at];
        else
          R[I->a] = access::element(container, index);
        NEXT();
      }
      L_SetIndex: {
        const Dynamic& container = RK(I->a);
        const Dynamic& index = RK(I->b);
        auto* list = container.listPtr();
        std::size_t at;
        // The second test asks about a list one longer, so only an index equal to the size passes
        // it anew. At kMaxLength the write is left to setElement.
        if (list && position(index, list->size(), at))
          (*list)[at] = RK(I->c);
        else if (list && position(index, list->size() + 1, at) && at < Dynamic::kMaxLength)
          appendItem(*list, RK(I->c));  // one past the end: the list grows by one, as setAt would make it
        else
          access::setElement(container, index, RK(I->c));
        NEXT();
      }
      L_CallGlobal: {
        // A function of the program under way that captured nothing needs no holder: the program outlives
        // the call.
        const Proto* target = globals[static_cast<std::size_t>(I->d)].script;
        // The macro ends in a jump, so the lines after it are met only when the global is not such
        // a function. The global's value then goes to the callee's register and the general call
        // takes over.
        if (target && target->program == current) callScriptFunction(target, kNoValue, R + I->a + 1);
        R[I->a] = readGlobal(I->d);
        goto call;
      }
      L_CallSlot: {
        // The caller's own slot holds the function while it runs: no callee can reach that slot.
        const Dynamic& fn = R[I->d];
        const platform::dynamic::DynamicFunction* f = fn.functionPtr();
        if (f && f->tag() == &kScriptFunctionTag) {
          auto* target = static_cast<const Proto*>(f->payload());
          if (target->coreId == id) callScriptFunction(target, f->captured(), R + I->a + 1);
        }
        R[I->a] = fn;
        goto call;
      }
      L_Call:
      call: {
        // A call's registers lie in a row: the callee at a, its b arguments right behind it, and
        // the result goes to c. The arguments' place is where the callee's frame starts.
        Dynamic* callee = R + I->a;
        const platform::dynamic::DynamicFunction* f = callee->functionPtr();
        if (f && f->tag() == &kScriptFunctionTag) {
          auto* target = static_cast<const Proto*>(f->payload());
          if (target->coreId == id) callScriptFunction(target, f->captured(), callee + 1);
        }
        calls.back().pc = pc;
        Dynamic fn = *callee;  // the call may replace the register that held it
        Dynamic result = callValue(Dynamic(), fn, callee + 1, static_cast<std::size_t>(I->b));
        R[I->c] = std::move(result);
        DISPATCH();
      }
      L_CallMethod: {
        Dynamic* object = R + I->a;
        Dynamic* args = object + 1;
        auto count = static_cast<std::size_t>(I->b);
        // The cache belongs to this one call instruction, so a site that keeps calling the same
        // method on the same kind of object looks the name up once.
        MethodCache& cache = proto->methods[static_cast<std::size_t>(I->d)];
        if (object->isNull()) throw ScriptError(Error::invalidAccess(cache.name));
        calls.back().pc = pc;
        Dynamic result;
        if (platform::dynamic::HostObject* host = object->asHostObject()) {
          const std::type_info& type = typeid(*host);
          // The type is compared along with the address, because a new host object of another type
          // may stand where an earlier one was freed. Its method numbers would be different.
          if (cache.host != host || cache.type != &type) {
            cache.number = host->methodNumber(cache.name);
            cache.host = host;
            cache.type = &type;
          }
          // A negative number means that the host has no numbered method of this name; the call
          // then goes on to the ordinary member look-up below.
          if (cache.number >= 0) {
            result = host->callMethod(cache.number, args, count);
            R[I->c] = std::move(result);
            DISPATCH();
          }
        } else if (object->isText() || object->isList() || object->isMap()) {
          if (cache.valueKind != object->kind()) {
            cache.valueNumber = object->memberNumber(cache.name);
            cache.valueKind = object->kind();
          }
          if (object->callMember(cache.valueNumber, args, count, result)) {
            R[I->c] = std::move(result);
            DISPATCH();
          }
        }
        // Reached by plain objects and by values whose own methods did not answer. The member may
        // be a script function, which gets a frame in this loop, or anything else, which callValue
        // deals with.
        Dynamic fn = access::get(*object, cache.name);
        const platform::dynamic::DynamicFunction* f = fn.functionPtr();
        if (f && f->tag() == &kScriptFunctionTag) {
          auto* target = static_cast<const Proto*>(f->payload());
          if (target->coreId == id) {
            *object = std::move(fn);  // held while it runs
            pushFrame(*target, f->captured(), args, count, I->c);
            load();
            DISPATCH();
          }
        }
        Dynamic self = *object;
        result = callValue(self, fn, args, count);
        R[I->c] = std::move(result);
        DISPATCH();
      }
      L_Return: {
        // The caller's register for the result lies below this frame: the result goes there before the frame
        // is cleared, with no value in between.
        CallInfo& ci = calls.back();
        Dynamic* out = ci.out;
        // The callee's frame starts at the caller's argument registers, so the result register can
        // lie inside it. Storing the result before the release would then lose it; the longer way
        // below holds it in a local until the frame is gone. That way also serves a call from C++,
        // which has no result register.
        if (out && (out < R || out >= R + ci.size)) [[likely]] {
          const std::int32_t result = I->a;
          const auto live = static_cast<std::size_t>(I->b);
          if (result == kNone)
            clear(*out);
          else if (result >= 0)
            *out = std::move(R[result]);
          else
            *out = K[~result];
          popFrame(ci, live);
          loadFrom((&ci)[-1]);  // the caller's frame, below it on the call stack
          NEXT();
        }
        Dynamic result = I->a == kNone ? Dynamic() : I->a >= 0 ? std::move(R[I->a]) : K[~I->a];
        // Worked out before the pop changes the number of frames. The first frame of this loop
        // returns its value to the C++ caller; any other has a caller's frame in this loop to go
        // on with.
        bool last = calls.size() == entry + 1;
        popFrame(static_cast<std::size_t>(I->b));
        if (last) return result;
        load();
        *out = std::move(result);
        DISPATCH();
      }
      L_Closure: {
        const Proto& target = proto->program->protos[static_cast<std::size_t>(I->b)];
        // makeFunction also binds the function's name, as a global or in a slot of this frame, so
        // R and B are written through as well as read.
        Dynamic fn = makeFunction(target, R, B, U);
        R[I->a] = std::move(fn);
        DISPATCH();
      }
      L_NewList: {
        auto list = platform::dynamic::Dynamic::makeList();
        list->reserve(static_cast<std::size_t>(I->c));
        for (std::int32_t i = 0; i < I->c; ++i) list->push_back(std::move(R[I->b + i]));
        R[I->a] = Dynamic(std::move(list));
        DISPATCH();
      }
      L_NewMap: {
        if (I->d >= 0) throw ValueError("=> expected");
        // Keys and values alternate: entry i has its key at 2i and its value at 2i + 1.
        Dynamic* pairs = R + I->b;
        auto all = [&](auto test) {
          for (std::int32_t i = 0; i < I->c; ++i)
            if (!test(pairs[2 * i])) return false;
          return true;
        };
        platform::dynamic::MapKeys keys;
        // The first kind that fits every key is taken, so the order of the tests counts. With no
        // entries each test holds, and an empty map gets Int keys.
        if (all([](const Dynamic& k) { return k.isInt(); }))
          keys = platform::dynamic::MapKeys::Int;
        else if (all([](const Dynamic& k) { return k.isText(); }))
          keys = platform::dynamic::MapKeys::Text;
        else if (all([](const Dynamic& k) { return k.isEnum(); }))
          keys = platform::dynamic::MapKeys::Enum;
        else if (all(isObjectKey))
          keys = platform::dynamic::MapKeys::Object;
        else
          throw ValueError("Inconsistent key types");
        Dynamic map = Dynamic::map(keys);
        auto entries = map.asMap();
        for (std::int32_t i = 0; i < I->c; ++i) entries->set(pairs[2 * i], std::move(pairs[2 * i + 1]));
        R[I->a] = std::move(map);
        DISPATCH();
      }
      L_NewObject: {
        Dynamic object = Dynamic::object();
        auto* o = object.objectPtr();
        const auto& names = proto->nameLists[static_cast<std::size_t>(I->d)];
        o->reserve(static_cast<std::size_t>(I->c));
        for (std::int32_t i = 0; i < I->c; ++i) o->set(names[static_cast<std::size_t>(i)], std::move(R[I->b + i]));
        // The same names in the same order every time, repeated ones included: one layout for all.
        std::uint64_t& layout = proto->objectLayouts[static_cast<std::size_t>(I->d)];
        if (layout == DynamicObject::kNoLayout) layout = DynamicObject::newLayout();
        o->setLayout(layout);
        R[I->a] = std::move(object);
        DISPATCH();
      }
      // The exception leaves this function even when the handler is in the same frame; execute
      // catches it and starts the loop again at the handler.
      L_Throw: throw ThrownValue(RK(I->a));
      L_TryEnter:
        // The level is the index of the present frame, which handle uses to find it again.
        // Handlers nest, so the last one is the innermost.
        handlers.push_back(Handler{calls.size() - 1, code + I->c, I->a, I->b});
        DISPATCH();
      L_TryExit: handlers.pop_back(); DISPATCH();
      // Takes off several handlers at once, I->a of them.
      L_TryPop: handlers.resize(handlers.size() - static_cast<std::size_t>(I->a)); DISPATCH();
      L_ForPrep: {
        Dynamic* c = R + I->a;
        // Both ends are turned into Ints once and kept in registers of their own, so L_ForLoop can
        // read them without a test. The end is left out: from 0 to 3 the rounds see 0, 1 and 2,
        // and from 3 to 3 there is no round and the variable is not bound.
        std::int32_t from = values::intOf(c[0]);
        std::int32_t to = values::intOf(c[1]);
        c[0].setInt(from);
        c[1].setInt(to);
        if (from >= to) {
          pc = code + I->c;
          DISPATCH();
        }
        step();
        R[I->b] = (I->flag & kBoxed) ? newCell(Dynamic(from)) : Dynamic(from);
        B[I->b] = kBound;
        DISPATCH();
      }
      L_ForLoop: {
        Dynamic* c = R + I->a;
        // The counter is apart from the loop variable, so a body that assigns the variable does
        // not change the number of rounds. Adding 1 cannot overflow: the last counter was below
        // the bound, itself an Int.
        std::int32_t i = *c[0].intPtr() + 1;
        c[0].setInt(i);
        if (i < *c[1].intPtr()) {
          step();
          if (I->flag & kBoxed)
            R[I->b] = newCell(Dynamic(i));
          else
            R[I->b].setInt(i);
          B[I->b] = kBound;
          pc = code + I->c;
        }
        NEXT();
      }
      L_IterPrep: {
        Dynamic* c = R + I->a;
        // The second register tells L_IterNext which way to go: an Int is the next place in a
        // list, and null means that the first register holds an iterator to be called.
        if (c[0].isList()) {
          c[1] = 0;
        } else {
          calls.back().pc = pc;
          Dynamic it = makeIterator(std::move(c[0]));
          c[0] = std::move(it);
          c[1] = Dynamic();
        }
        DISPATCH();
      }
      L_IterNext: {
        Dynamic* c = R + I->a;
        Dynamic item;
        if (const std::int32_t* i = c[1].intPtr()) {
          // A list's own iterator reads the list as it goes, so items pushed meanwhile are met too.
          const auto* list = c[0].listPtr();
          // The size is read in each round, so a list that shrank under the loop ends it instead
          // of being read past its end.
          if (static_cast<std::size_t>(*i) >= list->size()) {
            pc = code + I->c;
            DISPATCH();
          }
          step();
          item = (*list)[static_cast<std::size_t>(*i)];
          c[1] = *i + 1;
        } else {
          step();
          calls.back().pc = pc;
          // The copy keeps the iterator alive through both calls. Any answer of hasNext that
          // converts to 0 ends the loop.
          Dynamic it = c[0];
          Dynamic more = callValue(it, it.member("hasNext"), nullptr, 0);
          if (values::intOf(more) == 0) {
            pc = code + I->c;
            DISPATCH();
          }
          item = callValue(it, it.member("next"), nullptr, 0);
        }
        R[I->b] = (I->flag & kBoxed) ? newCell(std::move(item)) : std::move(item);
        B[I->b] = kBound;
        DISPATCH();
      }
      L_New: {
        bool local = I->a != kNone && ((I->flag & kBoxed) ? HOLDER(I->a).isList() : B[I->a] != 0);
        // The value is dropped: the global is read only for the failure that readGlobal may raise.
        // A name bound locally needs no such test.
        if (!local) readGlobal(I->b);
        DISPATCH();
      }
      L_Invalid: invalidOp(proto->names[static_cast<std::size_t>(I->c)]);
      L_BadExit: {
        bool last = calls.size() == entry + 1;
        bool isContinue = I->flag != 0;
        // The frame goes before the throw, and a scoped one takes its try handlers with it, so a
        // handler of the function that made the bad exit does not catch the error, while one in a
        // calling frame can.
        popFrame();
        if (!last) load();
        throw ValueError(isContinue ? "Invalid continue" : "Invalid break");
      }
  }
#undef RK
#undef I
#undef DISPATCH
#undef NEXT
#undef enter
#undef callScriptFunction
#undef HOLDER
#undef load
#undef loadFrom
}

}  // namespace zscript
