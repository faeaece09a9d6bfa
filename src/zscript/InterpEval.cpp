// Evaluation of compiled trees. Break, continue and return travel as a flag that every node which may see one
// checks after its parts (`escapes`), so loops and calls never pay for an exception.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Num.hpp"
#include "zscript/InterpCore.hpp"

namespace zscript {

namespace num = platform::system::num;
using platform::dynamic::ValueError;
using Stop = _Interp::Stop;

namespace {

const char* const kNullReference = "Null Object Reference";

// Functions made here carry this tag, so a call between them skips the generic function interface.
const char kScriptFunctionTag = 0;

// A cell holds exactly one item from the moment it exists, which is what lets the rest of the
// interpreter read and write `(*cell)[0]` without checking the size.
Cell newCell(Dynamic value) {
  auto cell = std::make_shared<platform::dynamic::DynamicList>();
  cell->push_back(std::move(value));
  return cell;
}

// "/", "%", the bitwise operators and the shifts, which their compound forms share.
Dynamic divideOrBits(Op op, const Dynamic& a, const Dynamic& b) {
  // Division is done in doubles and then narrowed by `fromDouble`: 6 / 2 is the Int 3, 7 / 2 the
  // Float 3.5. A zero divisor does not throw; it gives an infinity or NaN, which stay Floats.
  // `fmod` takes the sign of its left operand, so -7 % 3 is -1. The bitwise operators and shifts
  // return their 32-bit result directly as an Int, whatever its size.
  switch (op) {
    case Op::Div: return values::fromDouble(values::numberOf(a) / values::numberOf(b));
    case Op::Mod: return values::fromDouble(std::fmod(values::numberOf(a), values::numberOf(b)));
    case Op::And: return values::intOf(a) & values::intOf(b);
    case Op::Or: return values::intOf(a) | values::intOf(b);
    case Op::Xor: return values::intOf(a) ^ values::intOf(b);
    case Op::Shl: return num::shl(values::intOf(a), values::intOf(b));
    case Op::Shr: return num::shr(values::intOf(a), values::intOf(b));
    case Op::UShr: return num::ushr(values::intOf(a), values::intOf(b));
    default: return Dynamic();
  }
}

// A compound assignment's operation; "-=" and "*=" never wrap, unlike "-" and "*".
Dynamic combine(Op op, const Dynamic& a, const Dynamic& b) {
  switch (op) {
    case Op::AddAssign: return values::add(a, b);
    // Both sides go through double precision, so the Int -2147483648 less 1 becomes the Float
    // -2147483649, where "-" on two Ints wraps to 2147483647.
    case Op::SubAssign: return values::fromDouble(values::numberOf(a) - values::numberOf(b));
    case Op::MulAssign: return values::fromDouble(values::numberOf(a) * values::numberOf(b));
    default:
      // Turns a compound operator into its plain form by its offset from AddAssign: DivAssign is 3
      // places after AddAssign, and Add plus 3 is Div. This holds only while Op lists the compound
      // operators in the same order as the plain ones from Add to UShr, so a new operator has to
      // go into both runs at the same place.
      return divideOrBits(static_cast<Op>(static_cast<int>(op) - static_cast<int>(Op::AddAssign) +
                                          static_cast<int>(Op::Add)),
                          a, b);
  }
}

[[noreturn]] void invalidOp(const std::string& op) { throw ScriptError(Error::invalidOp(op)); }

// Decides whether a key may go into a map with object keys. Text counts too, so a literal that
// mixes text and object keys still finds a common kind, while Ints, Floats, Bools and null do not.
bool isObjectKey(const Dynamic& v) {
  return v.isObject() || v.isHost() || v.isText() || v.isList() || v.isMap();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Member and element access

namespace access {

// Null is refused here so that the error names the member that was asked for; other values decide
// for themselves what a member read gives.
Dynamic get(const Dynamic& object, const std::string& name) {
  if (object.isNull()) throw ScriptError(Error::invalidAccess(name));
  return object.member(name);
}

Dynamic set(const Dynamic& object, const std::string& name, Dynamic value) {
  if (object.isNull()) throw ScriptError(Error::invalidAccess(name));
  // The value is passed on and then returned, because an assignment is itself an expression: in
  // `a.x = b.y = 3` the outer store takes what the inner one returned.
  object.setMember(name, value);
  return value;
}

Dynamic element(const Dynamic& container, const Dynamic& index) {
  // Maps come first because their index is a key of its own type and must not be turned into an
  // integer as a list index is.
  if (auto map = container.asMap()) return map->get(index);
  if (container.isNull()) throw ValueError(kNullReference);
  // Indexing something that is neither map, list nor null reads as null instead of throwing, and
  // so does a negative list index. A Float index is truncated, so 1.9 reads item 1.
  if (!container.isList()) return Dynamic();
  std::int32_t i = values::intOf(index);
  return i >= 0 ? container.at(static_cast<std::size_t>(i)) : Dynamic();
}

void setElement(const Dynamic& container, const Dynamic& index, Dynamic value) {
  if (auto map = container.asMap()) return map->set(index, std::move(value));
  if (container.isNull()) throw ValueError(kNullReference);
  std::int32_t i = values::intOf(index);
  // Mirrors the read: a negative index, or a container that is neither map nor list, makes the
  // store do nothing.
  if (container.isList() && i >= 0) container.setAt(static_cast<std::size_t>(i), std::move(value));
}

}  // namespace access

// ---------------------------------------------------------------------------------------------------------------
// Names, declarations, limits

void InterpCore::checkStack() {
  // The machine stack grows downwards, so the depth used is the base minus the current frame
  // address. Without a base, or with an address above it, there is nothing to measure and the
  // check passes.
  const char* now = stackTop();
  if (stackBase && now < stackBase && static_cast<std::size_t>(stackBase - now) > limits.maxStackBytes)
    throw LimitError(Error::custom("Stack limit reached: the program nests too deeply"));
}

void InterpCore::restore(std::size_t old) {
  // Undoes declarations newest first. The order matters when one slot was declared twice: if x
  // held 1, then 2, then 3, the newest entry puts back 2 and the older one puts back 1, so the
  // slot ends with what it held when `declared` had `old` entries.
  while (declared.size() > old) {
    Declaration& d = declared.back();
    d.slot->value = std::move(d.value);
    d.slot->cell = std::move(d.cell);
    d.slot->bound = d.bound;
    declared.pop_back();
  }
}

void InterpCore::bind(Slot& slot, const SlotInfo& info, Dynamic value) {
  // A boxed slot gets a fresh cell instead of a write into the present one. Functions that
  // captured the earlier cell keep it, with its value, and do not see the new binding.
  if (info.boxed) {
    slot.cell = newCell(std::move(value));
  } else {
    slot.value = std::move(value);
    slot.bound = true;
  }
}

void InterpCore::shadow(Slot& slot) {
  if (declared.size() >= limits.maxDeclarations)
    throw LimitError(Error::custom("Declaration limit reached: more than " + std::to_string(limits.maxDeclarations) +
                                   " variables declared and not yet out of scope"));
  // Saves the whole binding, including whether there was one, so that `restore` can also make a
  // name unbound again and let it fall back to the global.
  declared.push_back({&slot, slot.value, slot.cell, slot.bound});
}

void InterpCore::declare(Slot& slot, const SlotInfo& info, Dynamic value) {
  shadow(slot);
  bind(slot, info, std::move(value));
}

void InterpCore::writeName(const Node& n, Dynamic value) {
  // Writes to the local only if the slot is bound at this moment; a slot whose declaration has not
  // run yet, or has been undone, leaves the value to the global of the same name. Writing through
  // the cell, not replacing it, is what makes the change visible to functions that share it.
  if (n.slot) {
    Slot& s = frame[n.slot->index];
    if (n.slot->boxed) {
      if (s.cell) {
        (*s.cell)[0] = std::move(value);
        return;
      }
    } else if (s.bound) {
      s.value = std::move(value);
      return;
    }
  }
  setGlobal(n.symbol, std::move(value));
}

// ---------------------------------------------------------------------------------------------------------------
// Nodes

#define ZS_EVAL(var, kid)                               \
  Dynamic var = eval(*(kid));                           \
  if ((kid)->escapes && signalled) return Dynamic()

// Dispatches on the operator and recurses into the parts. While `signalled` is set the returned
// value means nothing: the caller has to look at the flag before it uses the result, and nothing
// more of the tree may be evaluated until a loop or a call has taken the signal. A node that
// returns a child's result unchanged, such as a branch of If, needs no check itself, since its own
// caller makes it.
Dynamic InterpCore::eval(const Node& n) {
  switch (n.op) {
    case Op::Const: return n.constant;
    case Op::Global: return readGlobal(n.symbol);
    case Op::Local: return readName(n);
    case Op::Var: {
      Slot& slot = frame[n.slot->index];
      // The old binding is saved before the initializer runs and replaced only after it, so an
      // initializer that reads the same slot still finds the earlier value. Without an initializer
      // the variable starts as null.
      shadow(slot);
      Dynamic value;
      if (const Node* init = n.kids[0].get()) {
        value = eval(*init);
        if (init->escapes && signalled) return Dynamic();
      }
      bind(slot, *n.slot, std::move(value));
      return Dynamic();
    }
    case Op::Block: {
      // Remembers how many declarations were open, so the end of the block undoes just its own. A
      // block left early by a signal skips that step; its entries stay until the enclosing loop,
      // or the end of the call, restores to its own mark. The block's value is that of its last
      // part, or null when it is empty.
      std::size_t old = declared.size();
      Dynamic last;
      for (const auto& kid : n.kids) {
        last = eval(*kid);
        if (kid->escapes && signalled) return Dynamic();
      }
      restore(old);
      return last;
    }
    case Op::Field: {
      // The macro declares the variable and also returns from this function when a signal was
      // raised while the operand was computed, so it has to stand as a statement of its own inside
      // braces.
      ZS_EVAL(object, n.kids[0]);
      return access::get(object, n.text);
    }
    case Op::Call:
    case Op::MethodCall: return evalCall(n);
    case Op::If: {
      ZS_EVAL(cond, n.kids[0]);
      const Node* branch = values::truth(cond) ? n.kids[1].get() : n.kids[2].get();
      return branch ? eval(*branch) : Dynamic();
    }
    case Op::While:
    case Op::DoWhile: return evalLoop(n);
    case Op::For:
    case Op::ForRange: return evalFor(n);
    case Op::Break:
    case Op::Continue:
      // Only raises the flag. The nearest loop clears it; if the flag reaches the end of a
      // function body instead, `bodyResult` turns it into an error.
      signalled = true;
      signal = n.op == Op::Break ? Stop::SBreak : Stop::SContinue;
      return Dynamic();
    case Op::Function: return makeFunction(n);
    case Op::Return: {
      Dynamic value;
      if (const Node* kid = n.kids[0].get()) {
        value = eval(*kid);
        if (kid->escapes && signalled) return Dynamic();
      }
      // The value waits in this field while the signal climbs through the enclosing nodes, and
      // `bodyResult` picks it up. It is stored only once its expression has finished, because a
      // call inside that expression uses the same field.
      returnValue = std::move(value);
      signalled = true;
      signal = Stop::SReturn;
      return Dynamic();
    }
    case Op::Index: {
      ZS_EVAL(container, n.kids[0]);
      ZS_EVAL(index, n.kids[1]);
      return access::element(container, index);
    }
    case Op::ArrayDecl: return evalArrayDecl(n);
    case Op::New: return evalNew(n);
    case Op::Throw: {
      ZS_EVAL(value, n.kids[0]);
      throw ThrownValue(std::move(value));
    }
    case Op::Try: return evalTry(n);
    case Op::Object: return evalObject(n);
    case Op::Switch: return evalSwitch(n);
    case Op::InvalidOp: invalidOp(n.text);
    case Op::Not: {
      ZS_EVAL(v, n.kids[0]);
      return !values::truth(v);
    }
    case Op::Neg: {
      ZS_EVAL(v, n.kids[0]);
      // Negation goes through double precision, so it cannot wrap: -2147483648 becomes the Float
      // 2147483648. The result is narrowed as usual, which makes the negative of 1 the Int -1 but
      // that of 5 the Float -5.
      return values::fromDouble(-values::numberOf(v));
    }
    case Op::BitNot: {
      ZS_EVAL(v, n.kids[0]);
      return ~values::intOf(v);
    }
    case Op::Increment: return evalIncrement(n);
    case Op::Assign: return evalAssign(n);
    case Op::BoolOr: {
      ZS_EVAL(a, n.kids[0]);
      // The right side is not evaluated when the left one decides. The result is a Bool, not the
      // operand, and `truth` accepts just true and one, so `2 || false` is false.
      if (values::truth(a)) return true;
      ZS_EVAL(b, n.kids[1]);
      return values::truth(b);
    }
    case Op::BoolAnd: {
      ZS_EVAL(a, n.kids[0]);
      if (!values::truth(a)) return false;
      ZS_EVAL(b, n.kids[1]);
      return values::truth(b);
    }
    default:
      // Relies on the order of Op: values from AddAssign upwards are taken as compound
      // assignments. The unary operators lie in that range as well and are kept out only by their
      // own cases above, so a new one needs a case too.
      if (n.op >= Op::AddAssign) return evalCompound(n);
      return evalBinary(n);
  }
}

Dynamic InterpCore::evalBinary(const Node& n) {
  const Node& left = *n.kids[0];
  const Node& right = *n.kids[1];
  // Operands that are constants or variables are read in place; the left one only when the right one cannot
  // change it.
  Dynamic leftValue;
  // Reading in place spares a copy for operands such as `i < n`. In `x + f()` the call may assign
  // x, so the left value is copied out first. When the left side is an unknown name, `peek` gives
  // null and `eval` raises the error.
  const Dynamic* pa = pure(right) ? peek(left) : nullptr;
  if (!pa) {
    leftValue = eval(left);
    if (left.escapes && signalled) return Dynamic();
    pa = &leftValue;
  }
  Dynamic rightValue;
  // The right operand is looked up only after the left one has been evaluated, so it sees any
  // change the left side made. Nothing is evaluated after this point, which keeps both pointers
  // valid for the switch.
  const Dynamic* pb = peek(right);
  if (!pb) {
    rightValue = eval(right);
    if (right.escapes && signalled) return Dynamic();
    pb = &rightValue;
  }
  const Dynamic& a = *pa;
  const Dynamic& b = *pb;
  double x;
  double y;
  switch (n.op) {
    case Op::Add:
      // Sums of two numbers are taken in double precision: 2147483647 + 1 is the Float 2147483648,
      // whereas Sub wraps two Ints. Text and the other kinds go to the shared rule.
      if (values::numeric(a, x) && values::numeric(b, y)) return values::fromDouble(x + y);
      return values::add(a, b);
    case Op::Sub: return values::sub(a, b);
    case Op::Mul: return values::mul(a, b);
    case Op::Div:
    case Op::Mod:
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Shl:
    case Op::Shr:
    case Op::UShr: return divideOrBits(n.op, a, b);
    case Op::Eq: return values::equals(a, b);
    case Op::Ne: return !values::equals(a, b);
    case Op::Lt:
      if (values::numeric(a, x) && values::numeric(b, y)) return x < y;
      return values::less(a, b, false);
    case Op::Le:
      if (values::numeric(a, x) && values::numeric(b, y)) return x <= y;
      return values::less(a, b, true);
    case Op::Gt:
      if (values::numeric(a, x) && values::numeric(b, y)) return x > y;
      // `a > b` is asked as `b < a`, so one ordering rule serves all four comparisons; Ge swaps
      // its operands likewise.
      return values::less(b, a, false);
    case Op::Ge:
      if (values::numeric(a, x) && values::numeric(b, y)) return x >= y;
      return values::less(b, a, true);
    case Op::Interval: return Dynamic::interval(values::intOf(a), values::intOf(b));
    default: invalidOp(n.text);
  }
}

Dynamic InterpCore::evalAssign(const Node& n) {
  // The value is computed before the object, container or index it is stored into, so side effects
  // run in that order: in `a[i()] = v()`, v is called first.
  ZS_EVAL(value, n.kids[0]);
  switch (n.target) {
    case Target::Name: writeName(n, value); return value;
    case Target::Field: {
      ZS_EVAL(object, n.kids[1]);
      return access::set(object, n.text, std::move(value));
    }
    case Target::Element: {
      ZS_EVAL(container, n.kids[1]);
      ZS_EVAL(index, n.kids[2]);
      access::setElement(container, index, value);
      return value;
    }
    default: invalidOp("=");
  }
}

Dynamic InterpCore::evalCompound(const Node& n) {
  const Node& valueTree = *n.kids[0];
  switch (n.target) {
    case Target::Name: {
      // This shortcut needs an unboxed local and a right side that cannot change it. If either
      // value is not a number, as when text is appended, nothing has been written yet and the
      // general path below starts afresh. Both numbers are copied out before the store, so `x +=
      // x` works.
      if (n.op == Op::AddAssign && n.slot && !n.slot->boxed && pure(valueTree)) {
        // Numbers added into a local in place.
        Slot& s = frame[n.slot->index];
        const Dynamic* value = s.bound ? peek(valueTree) : nullptr;
        double x;
        double y;
        if (value && values::numeric(s.value, x) && values::numeric(*value, y)) {
          s.value = values::fromDouble(x + y);
          return s.value;
        }
      }
      // The record is the one found before the value is computed.
      Slot* slot = nullptr;
      Cell cell;
      if (n.slot) {
        Slot& s = frame[n.slot->index];
        if (n.slot->boxed ? static_cast<bool>(s.cell) : s.bound) {
          slot = &s;
          cell = s.cell;
        }
      }
      // The old value is read before the right side runs: with x at 1, `x += (x = 5)` stores 1 + 5
      // = 6. A name with neither a local nor a global throws here, before the right side has any
      // effect.
      Dynamic current = slot ? (cell ? (*cell)[0] : slot->value) : readGlobal(n.symbol);
      ZS_EVAL(value, &valueTree);
      Dynamic v = combine(n.op, current, value);
      if (cell)
        (*cell)[0] = v;
      else if (slot)
        slot->value = v;
      else
        setGlobal(n.symbol, v);
      return v;
    }
    case Target::Field: {
      ZS_EVAL(object, n.kids[1]);
      // As with names, the member is read before the right side is evaluated. The object is
      // evaluated once and used for both the read and the write, so its side effects happen once.
      Dynamic current = access::get(object, n.text);
      ZS_EVAL(value, &valueTree);
      return access::set(object, n.text, combine(n.op, current, value));
    }
    case Target::Element: {
      // Container and index are evaluated once each and reused for the store, so `a[i++] += 1`
      // moves i by a single step and reads and writes the same element.
      ZS_EVAL(container, n.kids[1]);
      ZS_EVAL(index, n.kids[2]);
      Dynamic current = access::element(container, index);
      ZS_EVAL(value, &valueTree);
      Dynamic v = combine(n.op, current, value);
      access::setElement(container, index, v);
      return v;
    }
    default: invalidOp(n.text);
  }
}

Dynamic InterpCore::evalIncrement(const Node& n) {
  auto next = [&](const Dynamic& current) {
    // Text is not converted to a number: the step is appended in decimal, so "a" becomes "a1" on
    // ++ and "a-1" on --.
    if (const std::string* text = current.textPtr()) return Dynamic(values::concat(*text, std::to_string(n.delta)));
    return values::fromDouble(values::numberOf(current) + n.delta);
  };
  switch (n.target) {
    case Target::Name: {
      if (n.slot && !n.slot->boxed) {
        Slot& s = frame[n.slot->index];
        double x;
        if (s.bound && values::numeric(s.value, x)) {
          Dynamic after = values::fromDouble(x + n.delta);
          if (n.prefix) return s.value = after;
          // `exchange` stores the new number and hands back the old one, which is the value of the
          // postfix form.
          return std::exchange(s.value, after);
        }
      }
      // An unknown name counts as null here and becomes a global.
      Dynamic current;
      // An unknown name is not an error here, in contrast to compound assignment. For such a name
      // `n++` yields null, since the old value is returned as it was found, and leaves the global
      // at 1.
      if (const Dynamic* local = n.slot ? localValue(*n.slot) : nullptr)
        current = *local;
      else if (const GlobalEntry& g = globals[static_cast<std::size_t>(n.symbol)]; g.present)
        current = g.value;
      Dynamic after = next(current);
      writeName(n, after);
      return n.prefix ? after : current;
    }
    case Target::Field: {
      ZS_EVAL(object, n.kids[0]);
      Dynamic current = access::get(object, n.text);
      Dynamic after = next(current);
      access::set(object, n.text, after);
      return n.prefix ? after : current;
    }
    case Target::Element: {
      ZS_EVAL(container, n.kids[0]);
      ZS_EVAL(index, n.kids[1]);
      // Elements are stepped as integers, unlike names and fields: an element of 1.5 is read as 1,
      // so `a[0]++` yields 1 and stores 2. Text in an element is read as a number instead of being
      // extended.
      std::int32_t current = values::intOf(access::element(container, index));
      std::int32_t after = num::add(current, n.delta);
      access::setElement(container, index, after);
      return n.prefix ? after : current;
    }
    default: invalidOp(n.text);
  }
}

Dynamic InterpCore::evalLoop(const Node& n) {
  std::size_t old = declared.size();
  const Node& cond = *n.kids[0];
  const Node* body = n.kids[1].get();
  bool bodyFirst = n.op == Op::DoWhile;
  for (;;) {
    // A round is charged before anything else in it, so a loop with no body and a constant
    // condition still uses up budget.
    step();
    if (!bodyFirst) {
      Dynamic c = eval(cond);
      if (cond.escapes && signalled) return Dynamic();
      if (!values::truth(c)) break;
    }
    if (body) {
      eval(*body);
      if (body->escapes && signalled) {
        // A return is left pending for the enclosing call, whereas break and continue end here.
        // The flag has to be cleared before the condition is evaluated again, or that would look
        // like a signal of its own. After a continue, a do-while still tests its condition.
        if (signal == Stop::SReturn) return Dynamic();
        signalled = false;
        if (signal == Stop::SBreak) break;
      }
    }
    if (bodyFirst) {
      Dynamic c = eval(cond);
      if (cond.escapes && signalled) return Dynamic();
      if (!values::truth(c)) break;
    }
  }
  // Also undoes declarations that a body cut short by break or continue left behind.
  restore(old);
  return Dynamic();
}

Dynamic InterpCore::makeIterator(Dynamic value) {
  if (value.isNull()) throw ValueError(kNullReference);
  // A failure while looking up or calling `iterator` means the value may be an iterator itself, so
  // it is kept and checked below. `value` is replaced only after the call has succeeded. Limit
  // errors and lack of memory must pass through, or a script could outlive its limits by reaching
  // them inside `iterator`.
  try {
    Dynamic make = value.member("iterator");
    if (make.isFunction()) {
      Dynamic made = callValue(value, make, nullptr, 0);
      value = std::move(made);
    }
  } catch (const LimitError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // the value is used as it is
  }
  // The second null test covers an `iterator` function that returned null. The two members are
  // checked before the first round, so an unusable value fails before the body has run.
  if (value.isNull()) throw ValueError(kNullReference);
  if (value.member("hasNext").isNull() || value.member("next").isNull())
    throw ScriptError(Error::invalidIterator(value.toText()));
  return value;
}

Dynamic InterpCore::evalFor(const Node& n) {
  std::size_t old = declared.size();
  Slot& slot = frame[n.slot->index];
  const SlotInfo& info = *n.slot;
  declared.push_back({&slot, slot.value, slot.cell, slot.bound});
  const Node* body = n.kids.back().get();
  // One round: the loop variable gets a new record, then the body; false when the loop ends here.
  auto round = [&](Dynamic item) {
    // Uses `bind` and not `declare`: the outer binding was saved once before the loop, so a
    // thousand rounds still leave a single entry to undo for the variable.
    bind(slot, info, std::move(item));
    if (!body) return true;
    eval(*body);
    if (body->escapes && signalled) {
      if (signal == Stop::SReturn) return false;
      signalled = false;
      return signal != Stop::SBreak;
    }
    return true;
  };
  if (n.op == Op::ForRange) {
    ZS_EVAL(from, n.kids[0]);
    ZS_EVAL(to, n.kids[1]);
    // The bounds are fixed before the first round and the end is excluded: 0 to 3 runs with 0, 1
    // and 2, and a start at or past the end runs no round. The counter is separate from the
    // script's variable, so assigning to that variable in the body does not change the number of
    // rounds.
    std::int32_t end = values::intOf(to);
    for (std::int32_t i = values::intOf(from); i < end; ++i) {
      step();
      if (!round(Dynamic(i))) break;
    }
  } else {
    ZS_EVAL(iterable, n.kids[0]);
    if (iterable.isList()) {
      // A list's own iterator reads the list as it goes, so items pushed meanwhile are met too.
      for (std::size_t i = 0; i < iterable.length(); ++i) {
        step();
        if (!round(iterable.at(i))) break;
      }
    } else {
      Dynamic it = makeIterator(std::move(iterable));
      for (;;) {
        step();
        // Both members are read again on each round, so an iterator may replace them while it
        // runs. The answer is tested as an integer: false, null and 0 end the loop, while 2
        // continues it, although 2 is not true in a condition.
        Dynamic more = callValue(it, it.member("hasNext"), nullptr, 0);
        if (values::intOf(more) == 0) break;
        if (!round(callValue(it, it.member("next"), nullptr, 0))) break;
      }
    }
  }
  if (signalled) return Dynamic();  // a return on its way out
  restore(old);
  return Dynamic();
}

Dynamic InterpCore::evalTry(const Node& n) {
  std::size_t old = declared.size();
  bool oldTry = inTry;
  Dynamic caught;
  try {
    inTry = true;
    // A signal may leave the try body as well as an exception. It passes on with its declarations
    // still open, to be undone by whoever takes the signal.
    Dynamic v = eval(*n.kids[0]);
    inTry = oldTry;
    if (!signalled) restore(old);
    return v;
  } catch (const LimitError&) {
    inTry = oldTry;
    throw;
  } catch (const std::bad_alloc&) {
    inTry = oldTry;
    throw;
  } catch (const std::exception& e) {
    caught = Interp::caughtValue(e);
  }
  // By now unwinding has put back the frame of any calls that were cut off, so `frame` is the one
  // the try belongs to. The try body's declarations are undone before the caught value is
  // declared, and the handler runs outside the C++ catch block with the earlier `inTry`.
  restore(old);
  inTry = oldTry;
  declare(frame[n.slot->index], *n.slot, std::move(caught));
  const Node* handler = n.kids[1].get();
  Dynamic v = handler ? eval(*handler) : Dynamic();
  if (handler && handler->escapes && signalled) return Dynamic();
  restore(old);
  return v;
}

Dynamic InterpCore::evalSwitch(const Node& n) {
  ZS_EVAL(subject, n.kids[0]);
  for (std::size_t c = 0; c < n.cases.size(); ++c) {
    for (const auto& valueNode : n.cases[c]) {
      // Case values are expressions, evaluated in order and only until one equals the subject. The
      // kids are laid out as subject, default, then one body per case, hence the offset of 2. A
      // matching case without a body gives null and does not run the default.
      ZS_EVAL(v, valueNode);
      if (values::equals(v, subject)) {
        const Node* body = n.kids[2 + c].get();
        return body ? eval(*body) : Dynamic();
      }
    }
  }
  const Node* fallback = n.kids[1].get();
  return fallback ? eval(*fallback) : Dynamic();
}

Dynamic InterpCore::evalArrayDecl(const Node& n) {
  // `target` serves as a marker here: Element means the literal has key and value pairs, anything
  // else a plain list.
  if (n.target != Target::Element) {
    auto list = std::make_shared<platform::dynamic::DynamicList>();
    list->reserve(n.kids.size());
    for (const auto& kid : n.kids) {
      ZS_EVAL(v, kid);
      list->push_back(std::move(v));
    }
    return Dynamic(std::move(list));
  }
  // Pairs are gathered before the map is created, because its key kind depends on all of them
  // together.
  std::vector<std::pair<Dynamic, Dynamic>> pairs;
  for (std::size_t i = 0; i + 1 < n.kids.size(); i += 2) {
    ZS_EVAL(key, n.kids[i]);
    ZS_EVAL(value, n.kids[i + 1]);
    pairs.emplace_back(std::move(key), std::move(value));
  }
  // Thrown only now, so that the pairs before the bad element have been evaluated, with their side
  // effects and their own errors coming first.
  if (n.delta >= 0) throw ValueError("=> expected");
  auto all = [&](auto test) {
    for (const auto& p : pairs)
      if (!test(p.first)) return false;
    return true;
  };
  platform::dynamic::MapKeys keys;
  // The order of the tests decides the kind. Text is tried before object keys, which also accept
  // text: only "a" and "b" make a Text map, "a" with an object makes an Object map, and 1 with "a"
  // is refused. With no pairs the first test holds trivially and gives an Int map.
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
  for (auto& p : pairs) entries->set(p.first, std::move(p.second));
  return map;
}

Dynamic InterpCore::evalObject(const Node& n) {
  Dynamic object = Dynamic::object();
  for (std::size_t i = 0; i < n.kids.size(); ++i) {
    ZS_EVAL(v, n.kids[i]);
    access::set(object, n.names[i], std::move(v));
  }
  return object;
}

// No class is reachable by name: a name is resolved as a variable, and no value is a class, so nothing is built.
Dynamic InterpCore::evalNew(const Node& n) {
  for (const auto& kid : n.kids) {
    ZS_EVAL(v, kid);
    (void)v;
  }
  // Called for its error alone: an unknown name throws here, after the arguments have had their
  // effects.
  readName(n);
  return Dynamic();
}

// ---------------------------------------------------------------------------------------------------------------
// Calls

Dynamic InterpCore::callValue(const Dynamic& self, const Dynamic& fn, Dynamic* args, std::size_t count) {
  // Text in place of a function names a method of `self`. Only a real function found under that
  // name is called, so this goes one level deep at most. A plain call passes null as `self`, so
  // calling a text value that way throws.
  if (const std::string* name = fn.textPtr()) {
    if (self.isNull()) throw ValueError(kNullReference);
    Dynamic method = self.member(*name);
    if (method.isNull()) throw ValueError(kNullReference);
    if (!method.isFunction()) return 0;
    return callValue(self, method, args, count);
  }
  if (fn.isNull()) throw ValueError(kNullReference);
  const platform::dynamic::DynamicFunction* f = fn.functionPtr();
  // Calling a value that is neither null, text nor a function gives 0 instead of an error.
  if (!f) return 0;
  // The tag proves that the payload is a FunctionInfo, which makes the cast valid. The id must
  // match as well, because symbol numbers in the compiled body only mean something in the
  // interpreter that made it; a function of another one takes the generic route and runs there.
  if (f->tag() == &kScriptFunctionTag) {
    auto* info = static_cast<const FunctionInfo*>(f->payload());
    if (info->program->coreId == id) return callScript(*info, f->captured(), args, count);
  }
  // Arguments are moved out, so the caller's buffer is used up after the call.
  std::vector<Dynamic> list(std::make_move_iterator(args), std::make_move_iterator(args + count));
  return (*f)(list);
}

// Arguments are evaluated into a buffer on the stack when they are few, which most calls are.
class InterpCore::Arguments {
 public:
  explicit Arguments(std::size_t count) : count_(count) {
    // Up to 4 arguments use the array and a fifth moves them all to the heap. The size is fixed at
    // construction, so the pointer from `data` stays good while the object exists and is not
    // moved.
    if (count > kInline) heap_.resize(count);
  }
  Dynamic* data() { return count_ > kInline ? heap_.data() : inline_.data(); }
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kInline = 4;
  std::size_t count_;
  std::array<Dynamic, kInline> inline_;
  std::vector<Dynamic> heap_;
};

// Calls evaluate their arguments first, then what they call: a function value, or an object's member.
Dynamic InterpCore::evalCall(const Node& n) {
  Arguments args(n.kids.size() - 1);
  // The target is kids[0] but is evaluated after the arguments, so `f(f = g)` calls g. For a
  // method call, the member is looked up last of all, after the arguments may have changed it.
  Dynamic* slots = args.data();
  for (std::size_t i = 1; i < n.kids.size(); ++i) {
    const Node& kid = *n.kids[i];
    slots[i - 1] = eval(kid);
    if (kid.escapes && signalled) return Dynamic();
  }
  ZS_EVAL(target, n.kids[0]);  // a copy: the call may replace the variable that held it
  if (n.op == Op::Call) return callValue(Dynamic(), target, slots, args.size());
  if (target.isNull()) throw ScriptError(Error::invalidAccess(n.text));
  return callValue(target, access::get(target, n.text), slots, args.size());
}

// Ends a function body: a return yields its stored value, and a body without one yields its own
// last value. The flag is cleared before anything is thrown, so the caller, or a catch in the
// script, never sees a signal from inside the function.
Dynamic InterpCore::bodyResult(Dynamic value) {
  if (!signalled) return value;
  signalled = false;
  switch (signal) {
    case Stop::SBreak: throw ValueError("Invalid break");
    case Stop::SContinue: throw ValueError("Invalid continue");
    case Stop::SReturn: break;
  }
  return std::exchange(returnValue, Dynamic());
}

Dynamic InterpCore::callScript(const FunctionInfo& info, const Dynamic& captured, Dynamic* args, std::size_t count) {
  // The limits are checked before the frame is built, so a refused call leaves nothing to undo.
  step();
  checkStack();
  if (depth >= limits.maxCallDepth)
    throw LimitError(Error::custom("Call depth limit reached: more than " + std::to_string(limits.maxCallDepth) +
                                   " calls at once"));
  std::size_t params = info.params.size();
  std::vector<Dynamic> adjusted;
  if (count != params) {
    if (count < static_cast<std::size_t>(info.minimum)) {
      std::string message = "Invalid number of parameters. Got " + std::to_string(count) + ", required " +
                            std::to_string(info.minimum);
      if (info.name) message += " for function '" + *info.name + "'";
      throw ValueError(message);
    }
    // Counts the arguments left over for optional parameters, which get them from left to right.
    // With parameters a, optional b and c, the minimum is 2: calling with 1 and 2 gives extra 0,
    // so a is 1, b is null and c is 2. Arguments beyond the last parameter are dropped.
    std::size_t extra = count - static_cast<std::size_t>(info.minimum);
    std::size_t next = 0;
    adjusted.reserve(params);
    for (const auto& [slot, optional] : info.params) {
      if (!optional || extra > 0) {
        if (optional) --extra;
        adjusted.push_back(next < count ? std::move(args[next]) : Dynamic());
        ++next;
      } else {
        adjusted.emplace_back();
      }
    }
    args = adjusted.data();
    count = adjusted.size();
  }

  // The call's frame: what the function captured, then its parameters.
  struct Frame {
    InterpCore& core;
    std::size_t oldDeclared;
    Slot* oldFrame;
    int oldDepth;
    SlotStack::Mark mark{};
    Slot* base;
    std::size_t size;
    Frame(InterpCore& c, std::size_t frameSize)
        : core(c), oldDeclared(c.declared.size()), oldFrame(c.frame), oldDepth(c.depth), size(frameSize) {
      // The push comes first: if it throws, neither the frame nor the depth has changed, and the
      // destructor of a half-built guard does not run.
      base = c.stack.push(frameSize, mark);
      c.frame = base;
      ++c.depth;
    }
    ~Frame() {
      // Declarations are undone while the slots still exist, since their entries point into this
      // frame; popping first would leave those pointers to a frame already given up. Being in a
      // destructor, this also runs when the body throws.
      core.restore(oldDeclared);
      core.stack.pop(base, size, mark);
      core.frame = oldFrame;
      core.depth = oldDepth;
    }
  } frameGuard(*this, info.frameSize);

  if (!info.captures.empty()) {
    const auto* cells = captured.isList() ? captured.asList().get() : nullptr;
    for (std::size_t i = 0; i < info.captures.size(); ++i) {
      if (!cells || i >= cells->size()) break;
      // The cell is shared, not copied, so an assignment inside the function reaches its maker and
      // the other way round. A capture without a cell leaves the slot unbound, and the name then
      // reads the global.
      if (auto cell = (*cells)[i].asList()) frame[info.captures[i].inner->index].cell = std::move(cell);
    }
  }
  for (std::size_t i = 0; i < params; ++i) {
    const SlotInfo& slot = *info.params[i].first;
    // Parameters need no entry in `declared`, because the whole frame goes away at the end of the
    // call. A boxed parameter gets a new cell per call, so functions made by two calls do not
    // share it.
    bind(frame[slot.index], slot, i < count ? std::move(args[i]) : Dynamic());
  }
  return bodyResult(eval(*info.body));
}

Dynamic InterpCore::callFromHost(const FunctionInfo& info, const Dynamic& captured, const std::vector<Dynamic>& args) {
  // A copy is needed because `callScript` moves the arguments out of its buffer. When a run is
  // already under way, the call counts against that run's budget, depth and stack base.
  std::vector<Dynamic> copy = args;
  if (running > 0) return callScript(info, captured, copy.data(), copy.size());
  // Called by the host outside any run: the call is a run of its own.
  const char* here = stackTop();
  struct Running {
    InterpCore& core;
    platform::dynamic::MeterScope meter;
    explicit Running(InterpCore& c, const char* base) : core(c), meter(&c.budget) {
      // Starts a new budget, measures the stack from here and drops any signal left by an earlier
      // run. The count goes back down even when the call throws, so the next call from the host
      // starts afresh again.
      ++c.running;
      c.budget.begin();
      c.stackBase = base;
      c.signalled = false;
    }
    ~Running() { --core.running; }
  } guard(*this, here);
  return callScript(info, captured, copy.data(), copy.size());
}

Dynamic InterpCore::makeFunction(const Node& n) {
  const FunctionInfo& info = *n.function;
  auto cells = std::make_shared<platform::dynamic::DynamicList>();
  cells->reserve(info.captures.size());
  for (const Capture& c : info.captures) {
    const Slot& outer = frame[c.outer->index];
    // A captured name that has no cell yet is stored as null to keep the positions in step with
    // `info.captures`, which `callScript` relies on.
    cells->push_back(outer.cell ? Dynamic(outer.cell) : Dynamic());
  }
  // The function holds its program strongly, since `target` points into it, but the interpreter
  // only weakly, so a stored function does not keep the interpreter alive. Calling it after the
  // interpreter is gone throws.
  std::shared_ptr<Program> program = info.program->shared_from_this();
  std::weak_ptr<InterpCore> core = weak_from_this();
  const FunctionInfo* target = &info;
  Dynamic fn = Dynamic::closure(
      [core, program, target](const Dynamic& captured, const std::vector<Dynamic>& args) {
        auto interp = core.lock();
        if (!interp) throw ValueError(kNullReference);
        return interp->callFromHost(*target, captured, args);
      },
      Dynamic(cells), &kScriptFunctionTag, target);
  if (info.global) {
    setGlobal(n.symbol, fn);
  } else if (info.selfSlot) {
    Slot& slot = frame[info.selfSlot->index];
    // A named local function is declared after its closure is made, so its own cell does not exist
    // when the captures are collected. The cell is put into the shared capture list afterwards,
    // which is how the body can call itself by name.
    declare(slot, *info.selfSlot, fn);
    if (info.selfCapture >= 0) (*cells)[static_cast<std::size_t>(info.selfCapture)] = Dynamic(slot.cell);
  }
  return fn;
}

#undef ZS_EVAL

}  // namespace zscript
