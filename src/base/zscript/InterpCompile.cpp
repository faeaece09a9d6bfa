// Compiles a tree into the register form: every name a function may bind locally gets a slot (a register) of its
// frame, temporaries follow the slots, constants sit in a table. A name no scope declares is a global. Scoping
// stays the dynamic one of the language: a slot without a binding falls back to the global, so reads go through
// a check unless the compiler knows the slot is bound there (a `var`, a parameter or a loop variable before it).
// The tree is walked twice: the first walk finds every slot and which of them functions capture, the second
// emits the code with those numbers final.
#include <algorithm>
#include <cmath>
#include <optional>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/zscript/InterpCore.hpp"
#include "base/zscript/Tools.hpp"

namespace zscript {

namespace {

// Trees from the parser and the decoder are at most 1,000 deep; others are refused before they exhaust the stack.
constexpr int kMaxCompileDepth = 4000;
// Temporaries beyond this many in one frame are refused (no real script comes near).
constexpr int kMaxRegisters = 1 << 20;

struct SlotInfo {
  std::string name;
  int index = 0;
  bool boxed = false;
  int upval = -1;  // a captured name: its number among the function's captured records
  // Found by the first walk: the innermost block holding every use of the name, and whether some use could not
  // rely on a binding (a read before any `var`).
  std::vector<int> uses;
  bool used = false;
  bool unsure = false;
  // Some use in its function (a read, a write, a function made that captures it) could meet the binding the
  // function was made with: the name is used before the function's own declaration, or after one was undone.
  bool unboundUse = false;
};

struct FnState;

struct Scope {
  Scope* parent = nullptr;
  FnState* fn = nullptr;  // null for the program's own scope
  std::unordered_set<std::string> declared;
  std::unordered_map<std::string, SlotInfo*> slots;
};

struct FnState {
  Scope scope;
  Proto* proto = nullptr;
  std::vector<std::pair<SlotInfo*, SlotInfo*>> captures;  // in the maker's frame, in the function's own
  std::vector<SlotInfo*> params;
  SlotInfo* self = nullptr;  // a named local function's own name, in the maker's scope
};

const std::unordered_map<std::string, Code>& binaryCodes() {
  static const std::unordered_map<std::string, Code> table{
      {"+", Code::Add},  {"-", Code::Sub},  {"*", Code::Mul},  {"/", Code::Div},   {"%", Code::Mod},
      {"&", Code::And},  {"|", Code::Or},   {"^", Code::Xor},  {"<<", Code::Shl},  {">>", Code::Shr},
      {">>>", Code::UShr}, {"==", Code::Eq}, {"!=", Code::Ne}, {">=", Code::Ge},   {"<=", Code::Le},
      {">", Code::Gt},   {"<", Code::Lt},   {"...", Code::Interval},
  };
  return table;
}

// A compound assignment's operation; "-=" and "*=" never wrap, unlike "-" and "*".
const std::unordered_map<std::string, Code>& compoundCodes() {
  static const std::unordered_map<std::string, Code> table{
      {"+=", Code::Add}, {"-=", Code::SubF}, {"*=", Code::MulF}, {"/=", Code::Div},  {"%=", Code::Mod},
      {"&=", Code::And}, {"|=", Code::Or},   {"^=", Code::Xor},  {"<<=", Code::Shl}, {">>=", Code::Shr},
      {">>>=", Code::UShr},
  };
  return table;
}

Code jumpOf(Code op) {
  switch (op) {
    case Code::Eq: return Code::JEq;
    case Code::Ne: return Code::JNe;
    case Code::Ge: return Code::JGe;
    case Code::Le: return Code::JLe;
    case Code::Gt: return Code::JGt;
    case Code::Lt: return Code::JLt;
    default: return Code::Jmp;
  }
}

// Parentheses, type checks and metadata are transparent to evaluation.
const Expr* unwrap(const ExprPtr& e) {
  const Expr* x = e.get();
  while (x) {
    if (auto* p = x->as<Expr::EParent>()) {
      x = p->e.get();
    } else if (auto* c = x->as<Expr::ECheckType>()) {
      x = c->e.get();
    } else if (auto* m = x->as<Expr::EMeta>()) {
      if (!m->e) return x;
      x = m->e.get();
    } else {
      break;
    }
  }
  return x;
}

// Whether evaluating it can change a variable: constants and variable reads cannot.
bool pure(const ExprPtr& e) {
  const Expr* x = unwrap(e);
  return !x || x->as<Expr::EConst>() || x->as<Expr::EIdent>() || x->as<Expr::EMeta>();
}

class Compiler {
 public:
  Compiler(InterpCore& core, Program& program) : core_(core), program_(program) {}

  void compileProgram(const ExprPtr& tree) {
    collect(tree, top_, 0);
    program_.protos.emplace_back().program = &program_;
    for (final_ = false;; final_ = true) {
      fnCounter_ = 0;
      blockCounter_ = 0;
      FnState topState;
      topState.proto = &program_.protos.front();
      emitBody(topState, top_, tree);
      if (final_) break;
      pruneCaptures();
    }
  }

 private:
  struct Loop {
    std::vector<int> breaks;
    std::vector<int> continues;
    int tries = 0;
  };
  struct Emit {
    Proto* proto = nullptr;
    Scope* scope = nullptr;
    int numSlots = 0;
    int freeReg = 0;
    int maxReg = 0;
    std::vector<char> bound;
    std::vector<Loop> loops;
    int tries = 0;
    const Expr* root = nullptr;
    std::vector<int> blocks;          // the blocks open here, outermost first
    std::vector<char> blockContinues; // per open block: a `continue` in it leaves it
    bool inBlock = false;             // the innermost scope here is a block
    int label = -1;                   // the last position asked for as a place to go on at
  };

  InterpCore& core_;
  Program& program_;
  Scope top_;
  std::deque<SlotInfo> slotPool_;
  std::deque<FnState> fns_;
  int fnCounter_ = 0;
  bool final_ = false;
  int blockCounter_ = 0;
  Emit* cur_ = nullptr;
  int depth_ = 0;

  struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) {
      if (++depth_ > kMaxCompileDepth) {
        --depth_;
        throw ScriptError(Error::custom("Expression nested too deeply"));
      }
    }
    ~DepthGuard() { --depth_; }
    int& depth_;
  };

  // What the compiler knows bound is kept for a stretch and then forgotten (a branch, a scope).
  struct BoundScope {
    explicit BoundScope(Emit& e) : emit(e), saved(e.bound) {}
    ~BoundScope() { emit.bound = std::move(saved); }
    Emit& emit;
    std::vector<char> saved;
  };

  // --- names ---

  // The names a scope declares: var, for, catch, and named functions inside functions. Nested function
  // bodies are scopes of their own.
  void collect(const ExprPtr& e, Scope& scope, int depth) {
    if (!e) return;
    if (depth > kMaxCompileDepth) throw ScriptError(Error::custom("Expression nested too deeply"));
    const Expr& x = *e;
    if (auto* v = x.as<Expr::EVar>()) scope.declared.insert(v->name);
    if (auto* f = x.as<Expr::EFor>()) scope.declared.insert(f->v);
    if (auto* t = x.as<Expr::ETry>()) scope.declared.insert(t->v);
    if (auto* f = x.as<Expr::EFunction>()) {
      if (f->name && scope.fn) scope.declared.insert(*f->name);
      return;
    }
    Tools::iter(e, [&](const ExprPtr& sub) { collect(sub, scope, depth + 1); });
  }

  SlotInfo* newSlot(Scope& scope, const std::string& name) {
    SlotInfo& slot = slotPool_.emplace_back();
    slot.name = name;
    slot.index = static_cast<int>(scope.slots.size());
    scope.slots.emplace(name, &slot);
    return &slot;
  }

  // The slot a name has in this scope, or null for a global. A name an outer function scope declares is
  // captured: its record is shared, so both sides hold it boxed.
  SlotInfo* lookup(Scope& scope, const std::string& name) {
    if (auto it = scope.slots.find(name); it != scope.slots.end()) return it->second;
    SlotInfo* outer = scope.parent ? lookup(*scope.parent, name) : nullptr;
    if (!outer && !scope.declared.count(name)) return nullptr;
    SlotInfo* slot = newSlot(scope, name);
    if (outer) {
      outer->boxed = true;
      slot->boxed = true;
      // A name the function also declares gets new bindings in its frame, so its record goes to a register.
      if (!scope.declared.count(name)) slot->upval = static_cast<int>(scope.fn->captures.size());
      scope.fn->captures.emplace_back(outer, slot);
    }
    return slot;
  }
  SlotInfo* lookup(const std::string& name) {
    SlotInfo* s = lookup(*cur_->scope, name);
    if (s) {
      noteUse(s);
      noteBinding(s);
    }
    return s;
  }
  // The slot a declaration binds: the name's use there is the binding itself.
  SlotInfo* binding(const std::string& name) {
    SlotInfo* s = lookup(*cur_->scope, name);
    if (s) noteUse(s);
    return s;
  }
  void noteBinding(SlotInfo* s) {
    if (!final_ && !knownBound(s)) s->unboundUse = true;
  }

  // A function that declares a name its maker has too captures the maker's record only for the uses that could
  // meet it before its own binding. When none can, the capture goes, and so does the boxing it forced. What
  // stays captured is numbered again.
  void pruneCaptures() {
    for (FnState& fs : fns_) {
      std::erase_if(fs.captures, [&](const std::pair<SlotInfo*, SlotInfo*>& c) {
        return c.second->upval < 0 && !c.second->unboundUse && c.first != fs.self;
      });
    }
    for (SlotInfo& slot : slotPool_) slot.boxed = false;
    for (FnState& fs : fns_) {
      for (std::size_t i = 0; i < fs.captures.size(); ++i) {
        auto [outer, inner] = fs.captures[i];
        outer->boxed = true;
        inner->boxed = true;
        if (inner->upval >= 0) inner->upval = static_cast<int>(i);
      }
    }
  }
  void noteUse(SlotInfo* s) {
    if (final_) return;
    const std::vector<int>& here = cur_->blocks;
    if (!s->used) {
      s->uses = here;
      s->used = true;
      return;
    }
    std::size_t common = 0;
    while (common < s->uses.size() && common < here.size() && s->uses[common] == here[common]) ++common;
    s->uses.resize(common);
  }
  void noteUnsure(SlotInfo* s) {
    if (!final_ && s) s->unsure = true;
  }
  // A `var` whose binding need not be kept and undone: its innermost scope is a block that holds every use of
  // the name, every use there follows a binding, and no `continue` leaves the block with the binding undone.
  // Undoing it at the block's end would then never be seen: nothing outside reads the name, and inside a new
  // `var` binds it before any read.
  bool elidable(SlotInfo* s) const {
    return final_ && !s->boxed && cur_->inBlock && !s->unsure && s->used && s->uses == cur_->blocks &&
           !cur_->blockContinues.empty() && !cur_->blockContinues.back();
  }

  // Whether the slot has a binding of this frame here; a boxed one may also hold a captured record, so its
  // reads check all the same.
  bool knownBound(const SlotInfo* s) const {
    auto i = static_cast<std::size_t>(s->index);
    return i < cur_->bound.size() && cur_->bound[i];
  }
  bool isBound(const SlotInfo* s) const { return !s->boxed && knownBound(s); }
  void setBound(const SlotInfo* s) {
    auto i = static_cast<std::size_t>(s->index);
    if (cur_->bound.size() <= i) cur_->bound.resize(i + 1, 0);
    cur_->bound[i] = 1;
  }
  bool inFunction() const { return cur_->scope->fn != nullptr; }
  // Where a name's record is: its register, or its number among the captured records.
  static int ref(const SlotInfo* s) { return s->upval >= 0 ? s->upval : s->index; }
  static std::uint8_t cellFlags(const SlotInfo* s) {
    return static_cast<std::uint8_t>(s->boxed ? (kBoxed | (s->upval >= 0 ? kUpval : 0)) : 0);
  }

  // --- emission ---

  std::vector<Ins>& code() { return cur_->proto->code; }
  int emit(Code op, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0,
           std::uint8_t flag = 0) {
    Ins ins{op, flag, a, b, c, d};
    if (rereads(ins)) return static_cast<int>(code().size()) - 1;
    code().push_back(ins);
    return static_cast<int>(code().size()) - 1;
  }
  // A name read right after the write of that name from the same register (`n += 1; return n;`): the register
  // holds what the read would give, whichever way the write went (its record or the global). Not where code
  // may jump in between them.
  bool rereads(const Ins& read) {
    if (code().empty() || cur_->label == static_cast<int>(code().size())) return false;
    const Ins& write = code().back();
    if (read.flag & kPrefix) return false;  // it also leaves the record in the next register
    switch (read.op) {
      case Code::GetName:
      case Code::GetCell:
        return write.op == (read.op == Code::GetName ? Code::SetName : Code::SetCell) && write.flag == read.flag &&
               write.a == read.b && write.b == read.a && write.c == read.c;
      case Code::GetGlobal: return write.op == Code::SetGlobal && write.a == read.b && write.b == read.a;
      default: return false;
    }
  }
  // Every place code may go on at is asked for here.
  int here() {
    cur_->label = static_cast<int>(code().size());
    return cur_->label;
  }
  void patch(int at, int target) { code()[static_cast<std::size_t>(at)].c = target; }
  void patchAll(const std::vector<int>& at, int target) {
    for (int i : at) patch(i, target);
  }
  int konst(Dynamic v) {
    auto& k = cur_->proto->constants;
    for (std::size_t i = 0; i < k.size(); ++i)
      if (k[i].kind() == v.kind() && (v.isNull() || (v.isBool() && k[i] == v) ||
                                      (v.isInt() && k[i].asInt() == v.asInt()))) return ~static_cast<int>(i);
    k.push_back(std::move(v));
    return ~static_cast<int>(k.size() - 1);
  }
  int nameIndex(const std::string& name) {
    auto& n = cur_->proto->names;
    for (std::size_t i = 0; i < n.size(); ++i)
      if (n[i] == name) return static_cast<int>(i);
    n.push_back(name);
    return static_cast<int>(n.size() - 1);
  }
  int hint() {
    cur_->proto->fields.emplace_back();
    return static_cast<int>(cur_->proto->fields.size() - 1);
  }
  int tmp() {
    int r = cur_->freeReg++;
    if (cur_->freeReg > kMaxRegisters) throw ScriptError(Error::custom("Expression nested too deeply"));
    cur_->maxReg = std::max(cur_->maxReg, cur_->freeReg);
    return r;
  }
  int target(int dst) { return dst == kNone ? tmp() : dst; }
  void loadNull(int dst) {
    if (dst != kNone) emit(Code::Move, dst, konst(Dynamic()));
  }
  bool isSlotReg(int r) const { return r >= 0 && r < cur_->numSlots; }

  // A value as an operand: a constant, a bound local's own register, or a temporary holding it.
  int operand(const ExprPtr& e) {
    const Expr* x = unwrap(e);
    if (!x) return konst(Dynamic());
    if (auto* c = x->as<Expr::EConst>()) return konst(constant(*c));
    if (x->as<Expr::EMeta>()) return konst(Dynamic());
    if (auto* id = x->as<Expr::EIdent>()) {
      SlotInfo* s = lookup(id->name);
      if (s && isBound(s)) return s->index;
    }
    int t = tmp();
    gen(e, t);
    return t;
  }
  // An operand that must keep its value while later parts run: a local's register is copied unless they cannot
  // change it.
  int stableOperand(const ExprPtr& e, bool laterPure) {
    int r = operand(e);
    if (!laterPure && isSlotReg(r)) {
      int t = tmp();
      emit(Code::Move, t, r);
      return t;
    }
    return r;
  }

  static Dynamic constant(const Expr::EConst& c) {
    if (auto* i = std::get_if<std::int32_t>(&c.value.value)) return *i;
    if (auto* d = std::get_if<double>(&c.value.value)) return values::fromDouble(*d);
    return std::get<std::string>(c.value.value);
  }

  // Whether a block leaves declarations of its own to undo (not those of nested scopes, which undo theirs).
  bool declaresHere(const ExprPtr& e, bool inFn, int depth) {
    if (!e) return false;
    const Expr& x = *e;
    if (auto* v = x.as<Expr::EVar>()) {
      SlotInfo* s = lookup(*cur_->scope, v->name);
      return !s || !elidable(s) || declaresHere(v->value, inFn, depth + 1);
    }
    if (auto* f = x.as<Expr::EFunction>()) return f->name && inFn;
    if (x.as<Expr::EBlock>() || x.as<Expr::EWhile>() || x.as<Expr::EDoWhile>() || x.as<Expr::EFor>() ||
        x.as<Expr::ETry>())
      return false;
    if (depth > kMaxCompileDepth) return true;
    bool found = false;
    Tools::iter(e, [&](const ExprPtr& sub) {
      if (!found) found = declaresHere(sub, inFn, depth + 1);
    });
    return found;
  }
  // Whether anything under it declares (a loop must then undo what its rounds left).
  bool anyDeclarations(const ExprPtr& e, bool inFn, int depth = 0) {
    if (!e) return false;
    const Expr& x = *e;
    if (x.as<Expr::EVar>() || x.as<Expr::ETry>() || x.as<Expr::EFor>()) return true;
    if (auto* f = x.as<Expr::EFunction>()) return f->name && inFn;
    if (depth > kMaxCompileDepth) return true;
    bool found = false;
    Tools::iter(e, [&](const ExprPtr& sub) {
      if (!found) found = anyDeclarations(sub, inFn, depth + 1);
    });
    return found;
  }

  // --- functions ---

  void emitBody(FnState& fs, Scope& scope, const ExprPtr& body) {
    Proto& p = *fs.proto;
    p.coreId = p.program->coreId;
    p.code.clear();
    p.constants.clear();
    p.names.clear();
    p.nameLists.clear();
    p.methods.clear();
    p.fields.clear();
    p.objectLayouts.clear();
    p.switches.clear();
    Emit em;
    em.proto = &p;
    em.scope = &scope;
    em.numSlots = static_cast<int>(scope.slots.size());
    em.freeReg = em.numSlots;
    em.maxReg = em.numSlots;
    em.root = unwrap(body);
    Emit* saved = cur_;
    cur_ = &em;
    for (SlotInfo* s : fs.params) setBound(s);
    int r = tmp();
    gen(body, r);
    emit(Code::Return, r);
    p.frameSize = std::max({em.maxReg, em.numSlots, p.params});
    p.slots = em.numSlots;
    threadJumps(p);
    noteReturnReach(p);
    p.scoped = std::any_of(p.code.begin(), p.code.end(), [](const Ins& i) {
      return i.op == Code::Declare || i.op == Code::Shadow || i.op == Code::Closure || i.op == Code::TryEnter;
    });
    cur_ = saved;
  }

  // The highest register an instruction may write, plus one; the whole frame for one not listed here.
  static int writeEnd(const Ins& i, int frame) {
    auto top = [](std::initializer_list<std::int32_t> regs) {
      int end = 0;
      for (std::int32_t r : regs)
        if (r != kNone) end = std::max(end, r + 1);
      return end;
    };
    switch (i.op) {
      case Code::SetCell: case Code::SetGlobal: case Code::Shadow: case Code::Restore: case Code::Jmp:
      case Code::JTrue: case Code::JFalse: case Code::JEq: case Code::JNe: case Code::JGe: case Code::JLe:
      case Code::JGt: case Code::JLt: case Code::Step: case Code::SetField: case Code::SetIndex: case Code::Return:
      case Code::Throw: case Code::TryExit: case Code::TryPop: case Code::New: case Code::Invalid: case Code::BadExit:
        return 0;
      case Code::GetName: case Code::GetCell: case Code::ForPrep: case Code::IterPrep:
        return top({i.a + 1, i.b});
      case Code::Move: case Code::GetGlobal: case Code::SetName: case Code::Declare: case Code::Mark: case Code::Add:
      case Code::Sub: case Code::Mul: case Code::Div: case Code::Mod: case Code::And: case Code::Or: case Code::Xor:
      case Code::Shl: case Code::Shr: case Code::UShr: case Code::Eq: case Code::Ne: case Code::Ge: case Code::Le:
      case Code::Gt: case Code::Lt: case Code::Interval: case Code::SubF: case Code::MulF: case Code::Not:
      case Code::Neg: case Code::BitNot: case Code::GetField: case Code::GetIndex: case Code::Closure:
      case Code::NewList: case Code::NewMap: case Code::NewObject:
        return top({i.a});
      case Code::AddLocal: case Code::Call: case Code::CallGlobal: case Code::CallSlot: case Code::CallMethod:
        return top({i.a, i.c});
      case Code::IncLocal: case Code::IncName: return top({i.a, i.b});
      case Code::IncField: return top({i.b});
      case Code::IncElem: return top({i.d});
      case Code::TryEnter: return top({i.b});
      case Code::ForLoop: return top({i.a + 1, i.b});
      case Code::IterNext: return top({i.a + 1, i.b});
      default: return frame;
    }
  }
  // Where code goes on at c, for the instructions that jump; -1 for the rest, 0 (the start) for one not listed.
  static int jumpTarget(const Ins& i) {
    switch (i.op) {
      case Code::Jmp: case Code::JTrue: case Code::JFalse: case Code::JEq: case Code::JNe: case Code::JGe:
      case Code::JLe: case Code::JGt: case Code::JLt: case Code::TryEnter: case Code::ForPrep: case Code::ForLoop:
      case Code::IterNext:
        return i.c;
      default:
        return static_cast<int>(i.op) <= static_cast<int>(Code::BadExit) ? -1 : 0;
    }
  }
  // A jump that lands on a plain jump goes on where that one goes (an `if` ending a case or a loop's body), a
  // round without the instruction that does nothing but jump.
  static void threadJumps(Proto& p) {
    auto plainTarget = [&](int at) { return p.code[static_cast<std::size_t>(at)].op == Code::Jmp; };
    const int n = static_cast<int>(p.code.size());
    for (Ins& i : p.code) {
      if (i.op != Code::Jmp && i.op != Code::JTrue && i.op != Code::JFalse && !compareJump(i.op)) continue;
      for (int hops = 0; hops < 8 && i.c >= 0 && i.c < n && plainTarget(i.c); ++hops)
        i.c = p.code[static_cast<std::size_t>(i.c)].c;
    }
  }
  // Each return learns how many registers the frame may have written before it (its b): the others still hold
  // no node, so the return lets go of these only. A return that a later jump reaches back over may follow any
  // instruction of the function.
  static void noteReturnReach(Proto& p) {
    const int n = static_cast<int>(p.code.size());
    std::vector<int> backFrom(static_cast<std::size_t>(n) + 1, -1);  // per target, the last jump back to it
    for (int j = 0; j < n; ++j) {
      int t = jumpTarget(p.code[static_cast<std::size_t>(j)]);
      if (t >= 0 && t <= j) backFrom[static_cast<std::size_t>(t)] = std::max(backFrom[static_cast<std::size_t>(t)], j);
    }
    int written = p.slots;
    int spanned = -1;  // the furthest jump back to here or before
    for (int k = 0; k < n; ++k) {
      Ins& i = p.code[static_cast<std::size_t>(k)];
      spanned = std::max(spanned, backFrom[static_cast<std::size_t>(k)]);
      if (i.op == Code::Return) i.b = spanned > k ? p.frameSize : std::min(written, p.frameSize);
      written = std::max(written, writeEnd(i, p.frameSize));
    }
  }

  int compileFunction(const Expr::EFunction& f) {
    std::size_t index = static_cast<std::size_t>(fnCounter_++);
    Scope& maker = *cur_->scope;
    if (index == fns_.size()) {
      FnState& fs = fns_.emplace_back();
      fs.scope.parent = &maker;
      fs.scope.fn = &fs;
      fs.proto = &program_.protos.emplace_back();
      fs.proto->program = &program_;
      for (const FunctionArg& a : f.args) fs.scope.declared.insert(a.name);
      collect(f.e, fs.scope, 0);
      for (const FunctionArg& a : f.args) {
        // A parameter is bound afresh by every call, so what the maker held under its name never shows.
        auto known = fs.scope.slots.find(a.name);
        fs.params.push_back(known != fs.scope.slots.end() ? known->second : newSlot(fs.scope, a.name));
      }
      if (f.name && maker.fn) {
        fs.self = lookup(maker, *f.name);
        noteUse(fs.self);
      }
    }
    FnState& fs = fns_[index];
    Proto& p = *fs.proto;
    p.name = f.name;
    p.params = static_cast<int>(f.args.size());
    p.optional.clear();
    p.paramSlots.clear();
    p.paramBoxed.clear();
    p.minimum = 0;
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      bool optional = f.args[i].opt.value_or(false);
      p.optional.push_back(optional);
      if (!optional) ++p.minimum;
      p.paramSlots.push_back(fs.params[i]->index);
      p.paramBoxed.push_back(fs.params[i]->boxed);
    }
    p.simpleParams = true;
    for (std::size_t i = 0; i < f.args.size(); ++i)
      if (p.paramSlots[i] != static_cast<std::int32_t>(i) || p.paramBoxed[i]) p.simpleParams = false;
    p.globalSymbol = f.name && !maker.fn ? core_.symbol(*f.name) : -1;
    p.selfSlot = fs.self ? fs.self->index : kNone;
    p.selfBoxed = fs.self && fs.self->boxed;
    emitBody(fs, fs.scope, f.e);
    // Made here, it takes the records its captured names hold now.
    for (auto [outer, inner] : fs.captures) noteBinding(outer);
    p.captureFrom.clear();
    p.captureCopies.clear();
    p.selfCapture = -1;
    for (std::size_t i = 0; i < fs.captures.size(); ++i) {
      const SlotInfo* from = fs.captures[i].first;
      p.captureFrom.push_back(from->upval >= 0 ? ~from->upval : from->index);
      if (fs.captures[i].second->upval < 0)
        p.captureCopies.emplace_back(static_cast<std::int32_t>(i), fs.captures[i].second->index);
      if (fs.self && fs.captures[i].first == fs.self) p.selfCapture = static_cast<int>(i);
    }
    p.plain = p.simpleParams && p.captureCopies.empty();
    p.plainArity = p.plain ? p.params : -1;
    p.capturesNothing = p.captureFrom.empty();
    return static_cast<int>(index) + 1;
  }

  // --- conditions ---

  // Jumps (recorded in `jumps`) when the value's truth is `when`; falls through otherwise.
  void condJump(const ExprPtr& e, bool when, std::vector<int>& jumps) {
    DepthGuard guard(depth_);
    const Expr* x = unwrap(e);
    if (x) {
      if (auto* b = x->as<Expr::EBinop>()) {
        auto found = binaryCodes().find(b->op);
        if (found != binaryCodes().end() && jumpOf(found->second) != Code::Jmp) {
          int save = cur_->freeReg;
          int l = stableOperand(b->e1, pure(b->e2));
          int r = operand(b->e2);
          jumps.push_back(emit(jumpOf(found->second), l, r, 0, 0, when));
          cur_->freeReg = save;
          return;
        }
        if (b->op == "&&" || b->op == "||") return condLogic(*b, when, jumps);
      }
      if (auto* u = x->as<Expr::EUnop>(); u && u->op == "!") {
        condJump(u->e, !when, jumps);
        return;
      }
    }
    int save = cur_->freeReg;
    int r = operand(e);
    jumps.push_back(emit(when ? Code::JTrue : Code::JFalse, r));
    cur_->freeReg = save;
  }

  void condLogic(const Expr::EBinop& b, bool when, std::vector<int>& jumps) {
    bool isAnd = b.op == "&&";
    // "a && b" is true when both are; "a || b" when either is.
    if (when != isAnd) {
      condJump(b.e1, when, jumps);
      BoundScope scope(*cur_);
      condJump(b.e2, when, jumps);
    } else {
      std::vector<int> skip;
      condJump(b.e1, !when, skip);
      {
        BoundScope scope(*cur_);
        condJump(b.e2, when, jumps);
      }
      patchAll(skip, here());
    }
  }

  // --- expressions ---

  // The value of e into register dst, or only its effects when dst is kNone.
  void gen(const ExprPtr& e, int dst) {
    DepthGuard guard(depth_);
    if (!e) return loadNull(dst);
    const Expr& x = *e;
    int save = cur_->freeReg;
    genNode(x, dst);
    cur_->freeReg = save;
  }

  void genNode(const Expr& x, int dst) {
    if (auto* c = x.as<Expr::EConst>()) {
      if (dst != kNone) emit(Code::Move, dst, konst(constant(*c)));
      return;
    }
    if (auto* id = x.as<Expr::EIdent>()) return genRead(id->name, dst);
    if (auto* v = x.as<Expr::EVar>()) return genVar(*v, dst);
    if (auto* p = x.as<Expr::EParent>()) return gen(p->e, dst);
    if (auto* m = x.as<Expr::EMeta>()) return gen(m->e, dst);
    if (auto* c = x.as<Expr::ECheckType>()) return gen(c->e, dst);
    if (auto* b = x.as<Expr::EBlock>()) return genBlock(*b, x, dst);
    if (auto* f = x.as<Expr::EField>()) {
      int o = operand(f->e);
      emit(Code::GetField, target(dst), o, nameIndex(f->field), hint());
      return;
    }
    if (auto* b = x.as<Expr::EBinop>()) return genBinop(*b, dst);
    if (auto* u = x.as<Expr::EUnop>()) return genUnop(*u, dst);
    if (auto* c = x.as<Expr::ECall>()) return genCall(*c, dst);
    if (auto* i = x.as<Expr::EIf>()) return genIf(i->cond, i->e1, i->e2, dst);
    if (auto* t = x.as<Expr::ETernary>()) return genIf(t->cond, t->e1, t->e2, dst);
    if (auto* w = x.as<Expr::EWhile>()) return genWhile(w->cond, w->e, false, dst);
    if (auto* w = x.as<Expr::EDoWhile>()) return genWhile(w->cond, w->e, true, dst);
    if (auto* f = x.as<Expr::EFor>()) return genFor(*f, dst);
    if (x.as<Expr::EBreak>() || x.as<Expr::EContinue>()) {
      bool isBreak = x.as<Expr::EBreak>() != nullptr;
      if (cur_->loops.empty()) {
        emit(Code::BadExit, 0, 0, 0, 0, isBreak ? 0 : 1);
        return;
      }
      Loop& loop = cur_->loops.back();
      if (cur_->tries > loop.tries) emit(Code::TryPop, cur_->tries - loop.tries);
      int j = emit(Code::Jmp);
      (isBreak ? loop.breaks : loop.continues).push_back(j);
      return;
    }
    if (auto* f = x.as<Expr::EFunction>()) {
      int proto = compileFunction(*f);
      emit(Code::Closure, target(dst), proto);
      if (f->name && inFunction()) setBound(fns_[static_cast<std::size_t>(proto - 1)].self);
      return;
    }
    if (auto* r = x.as<Expr::EReturn>()) {
      emit(Code::Return, r->e ? operand(r->e) : kNone);
      return;
    }
    if (auto* a = x.as<Expr::EArray>()) {
      int c = stableOperand(a->e, pure(a->index));
      int i = operand(a->index);
      emit(Code::GetIndex, target(dst), c, i);
      return;
    }
    if (auto* a = x.as<Expr::EArrayDecl>()) return genArrayDecl(*a, dst);
    if (auto* nw = x.as<Expr::ENew>()) {
      for (const ExprPtr& p : nw->params) gen(p, kNone);
      SlotInfo* s = lookup(nw->cl);
      noteUnsure(s);
      emit(Code::New, s ? ref(s) : kNone, core_.symbol(nw->cl), 0, 0, s && s->boxed ? cellFlags(s) : 0);
      return loadNull(dst);
    }
    if (auto* t = x.as<Expr::EThrow>()) {
      emit(Code::Throw, operand(t->e));
      return;
    }
    if (auto* t = x.as<Expr::ETry>()) return genTry(*t, dst);
    if (auto* o = x.as<Expr::EObject>()) {
      int base = cur_->freeReg;
      std::vector<std::string> names;
      for (const ObjectFieldEntry& f : o->fl) {
        names.push_back(f.name);
        gen(f.e, tmp());
      }
      auto& lists = cur_->proto->nameLists;
      lists.push_back(std::move(names));
      cur_->proto->objectLayouts.resize(lists.size(), platform::dynamic::DynamicObject::kNoLayout);
      emit(Code::NewObject, target(dst), base, static_cast<int>(o->fl.size()), static_cast<int>(lists.size() - 1));
      return;
    }
    if (auto* s = x.as<Expr::ESwitch>()) return genSwitch(*s, dst);
    loadNull(dst);
  }

  void genRead(const std::string& name, int dst) {
    SlotInfo* s = lookup(name);
    if (s && isBound(s)) {
      if (dst != kNone) emit(Code::Move, dst, s->index);
      return;
    }
    int t = target(dst);
    noteUnsure(s);
    if (!s)
      emit(Code::GetGlobal, t, core_.symbol(name));
    else
      emit(s->boxed ? Code::GetCell : Code::GetName, t, ref(s), core_.symbol(name), 0, cellFlags(s));
  }

  void genVar(const Expr::EVar& v, int dst) {
    SlotInfo* s = binding(v.name);
    bool keep = !elidable(s);
    if (!keep) {
      // Nothing reads this slot's bound flag (every use relies on the binding), so the value goes straight in.
      if (!v.value) {
        emit(Code::Move, s->index, konst(Dynamic()));
      } else if (writesLast(v.value)) {
        gen(v.value, s->index);
      } else {
        int t = tmp();
        gen(v.value, t);
        emit(Code::Move, s->index, t);
      }
      setBound(s);
      return loadNull(dst);
    }
    std::uint8_t boxed = static_cast<std::uint8_t>((s->boxed ? kBoxed : 0) | (keep ? 0 : kNoShadow));
    const Expr* init = unwrap(v.value);
    const Expr::EIdent* id = init ? init->as<Expr::EIdent>() : nullptr;
    if (!init || init->as<Expr::EConst>() || init->as<Expr::EMeta>() ||
        (id && lookup(id->name) && isBound(lookup(id->name)))) {
      emit(Code::Declare, s->index, v.value ? operand(v.value) : kNone, 0, 0, boxed);
    } else {
      // The old binding is kept (and the limit checked) before the value is computed, as the value may read it.
      if (keep) emit(Code::Shadow, s->index, 1);
      int t = tmp();
      gen(v.value, t);
      emit(Code::Declare, s->index, t, 0, 0, boxed | kNoShadow);
    }
    setBound(s);
    loadNull(dst);
  }

  void genBlock(const Expr::EBlock& b, const Expr& x, int dst) {
    BoundScope scope(*cur_);
    ScopeState state(*cur_, true);
    cur_->blocks.push_back(blockCounter_++);
    bool continues = false;
    if (final_)
      for (const ExprPtr& sub : b.exprs) continues = continues || continuesOut(sub, 0);
    cur_->blockContinues.push_back(continues);
    bool mark = false;
    if (&x != cur_->root)
      for (const ExprPtr& sub : b.exprs) mark = mark || declaresHere(sub, inFunction(), 0);
    int m = 0;
    if (mark) {
      m = tmp();
      emit(Code::Mark, m);
    }
    if (b.exprs.empty()) loadNull(dst);
    for (std::size_t i = 0; i < b.exprs.size(); ++i) gen(b.exprs[i], i + 1 == b.exprs.size() ? dst : kNone);
    if (mark) emit(Code::Restore, m);
    cur_->blocks.pop_back();
    cur_->blockContinues.pop_back();
  }

  // Keeps whether the innermost scope is a block for a stretch.
  struct ScopeState {
    ScopeState(Emit& e, bool block) : emit(e), saved(e.inBlock) { e.inBlock = block; }
    ~ScopeState() { emit.inBlock = saved; }
    Emit& emit;
    bool saved;
  };

  // Whether a `continue` under e leaves it (one inside a loop's body belongs to that loop).
  bool continuesOut(const ExprPtr& e, int depth) {
    if (!e) return false;
    const Expr& x = *e;
    if (x.as<Expr::EContinue>()) return true;
    if (x.as<Expr::EFunction>()) return false;
    if (depth > kMaxCompileDepth) return true;
    if (auto* w = x.as<Expr::EWhile>()) return continuesOut(w->cond, depth + 1);
    if (auto* w = x.as<Expr::EDoWhile>()) return continuesOut(w->cond, depth + 1);
    if (auto* f = x.as<Expr::EFor>()) return continuesOut(f->it, depth + 1);
    bool found = false;
    Tools::iter(e, [&](const ExprPtr& sub) {
      if (!found) found = continuesOut(sub, depth + 1);
    });
    return found;
  }

  void genIf(const ExprPtr& cond, const ExprPtr& then, const ExprPtr& otherwise, int dst) {
    std::vector<int> toElse;
    condJump(cond, false, toElse);
    {
      BoundScope scope(*cur_);
      gen(then, dst);
    }
    if (!otherwise && dst == kNone) {
      patchAll(toElse, here());
      return;
    }
    int end = emit(Code::Jmp);
    patchAll(toElse, here());
    {
      BoundScope scope(*cur_);
      gen(otherwise, dst);
    }
    patch(end, here());
  }

  // A comparison of constants and bound locals: a single jump instruction.
  bool oneInstruction(const ExprPtr& cond) {
    const Expr* x = unwrap(cond);
    auto* b = x ? x->as<Expr::EBinop>() : nullptr;
    if (!b) return false;
    auto found = binaryCodes().find(b->op);
    if (found == binaryCodes().end() || jumpOf(found->second) == Code::Jmp) return false;
    auto simple = [&](const ExprPtr& e) {
      const Expr* o = unwrap(e);
      if (!o) return false;
      if (o->as<Expr::EConst>()) return true;
      auto* id = o->as<Expr::EIdent>();
      SlotInfo* s = id ? lookup(*cur_->scope, id->name) : nullptr;
      return s && isBound(s);
    };
    return simple(b->e1) && simple(b->e2);
  }

  // A loop test that may be compiled twice, at the top and at the bottom: it reads locals, fields and items
  // and computes with them, and declares, assigns and calls nothing.
  static constexpr int kRepeatableNodes = 16;
  static bool repeatable(const ExprPtr& e, int& room) {
    const Expr* x = unwrap(e);
    if (!x || --room < 0) return false;
    if (x->as<Expr::EConst>() || x->as<Expr::EIdent>()) return true;
    if (auto* f = x->as<Expr::EField>()) return repeatable(f->e, room);
    if (auto* a = x->as<Expr::EArray>()) return repeatable(a->e, room) && repeatable(a->index, room);
    if (auto* u = x->as<Expr::EUnop>()) return (u->op == "!" || u->op == "-") && repeatable(u->e, room);
    if (auto* b = x->as<Expr::EBinop>())
      return (binaryCodes().count(b->op) > 0 || b->op == "&&" || b->op == "||") && repeatable(b->e1, room) &&
             repeatable(b->e2, room);
    return false;
  }

  // The Step at `at` folded into the instruction after it when that one can take the round's step first (an
  // item or field read, a comparison): the code after moves up by one, jumps into it with it.
  void stepInto(int at, std::vector<int>& jumps) {
    auto& c = code();
    auto isJump = [](Code op) { return op == Code::Jmp || op == Code::JTrue || op == Code::JFalse || compareJump(op); };
    if (static_cast<std::size_t>(at) + 1 >= c.size()) return;
    Code first = c[static_cast<std::size_t>(at) + 1].op;
    if (first != Code::GetIndex && first != Code::GetField && !compareJump(first)) return;
    // Only plain jumps are moved up: code after it that keeps a position elsewhere keeps its Step.
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < c.size(); ++i)
      if ((!isJump(c[i].op) && jumpTarget(c[i]) >= 0) || c[i].op == Code::Switch) return;
    c.erase(c.begin() + at);
    for (std::size_t i = static_cast<std::size_t>(at); i < c.size(); ++i)
      if (isJump(c[i].op) && c[i].c > at) --c[i].c;
    for (int& j : jumps) --j;
    if (cur_->label > at) --cur_->label;
    c[static_cast<std::size_t>(at)].flag |= kStep;
  }
  static bool compareJump(Code op) { return op >= Code::JEq && op <= Code::JLt; }

  void genWhile(const ExprPtr& cond, const ExprPtr& body, bool bodyFirst, int dst) {
    BoundScope scope(*cur_);
    bool mark = anyDeclarations(cond, inFunction()) || anyDeclarations(body, inFunction());
    int m = 0;
    if (mark) {
      m = tmp();
      emit(Code::Mark, m);
    }
    std::vector<int> exits;
    int top = here();
    ScopeState loopScope(*cur_, false);
    int firstStep = emit(Code::Step);
    if (!bodyFirst) {
      condJump(cond, false, exits);
      // A test of reads (no break in it, whose jump another list holds) takes the round's step in its first
      // read or comparison.
      if (int room = kRepeatableNodes; oneInstruction(cond) || repeatable(cond, room)) stepInto(firstStep, exits);
    }
    int bodyStart = here();
    cur_->loops.push_back(Loop{{}, {}, cur_->tries});
    {
      BoundScope inner(*cur_);
      ScopeState state(*cur_, false);
      gen(body, kNone);
    }
    Loop loop = std::move(cur_->loops.back());
    cur_->loops.pop_back();
    if (bodyFirst) {
      patchAll(loop.continues, here());
      std::vector<int> back;
      condJump(cond, true, back);
      patchAll(back, top);
    } else if (oneInstruction(cond)) {
      // The test is repeated at the bottom with the round's step in it: one instruction per round.
      patchAll(loop.continues, here());
      std::vector<int> back;
      condJump(cond, true, back);
      code()[static_cast<std::size_t>(back.front())].flag |= kStep;
      patchAll(back, bodyStart);
    } else if (int room = kRepeatableNodes; repeatable(cond, room)) {
      // A small test of reads is repeated at the bottom too, so a round jumps back only when it goes on.
      patchAll(loop.continues, here());
      int step = emit(Code::Step);
      std::vector<int> back;
      condJump(cond, true, back);
      stepInto(step, back);
      patchAll(back, bodyStart);
    } else {
      patchAll(loop.continues, top);
      emit(Code::Jmp, 0, 0, top);
    }
    patchAll(exits, here());
    patchAll(loop.breaks, here());
    if (mark) emit(Code::Restore, m);
    loadNull(dst);
  }

  void genFor(const Expr::EFor& f, int dst) {
    BoundScope scope(*cur_);
    ScopeState forScope(*cur_, false);
    SlotInfo* s = binding(f.v);
    std::uint8_t boxed = s->boxed ? kBoxed : 0;
    int m = tmp();
    emit(Code::Mark, m);
    emit(Code::Shadow, s->index, 0);
    int c = tmp();
    tmp();
    auto* range = f.it->as<Expr::EBinop>();
    Loop loop;
    int end;
    if (range && range->op == "...") {
      // The interval is never seen by the program: count instead of making it.
      gen(range->e1, c);
      gen(range->e2, c + 1);
      int prep = emit(Code::ForPrep, c, s->index, 0, 0, boxed);
      int body = here();
      cur_->loops.push_back(Loop{{}, {}, cur_->tries});
      setBound(s);
      ScopeState state(*cur_, false);
      gen(f.e, kNone);
      loop = std::move(cur_->loops.back());
      cur_->loops.pop_back();
      patchAll(loop.continues, here());
      emit(Code::ForLoop, c, s->index, body, 0, boxed);
      end = here();
      patch(prep, end);
    } else {
      gen(f.it, c);
      emit(Code::IterPrep, c);
      int next = emit(Code::IterNext, c, s->index, 0, 0, boxed);
      cur_->loops.push_back(Loop{{}, {}, cur_->tries});
      setBound(s);
      ScopeState state(*cur_, false);
      gen(f.e, kNone);
      loop = std::move(cur_->loops.back());
      cur_->loops.pop_back();
      patchAll(loop.continues, next);
      emit(Code::Jmp, 0, 0, next);
      end = here();
      patch(next, end);
    }
    patchAll(loop.breaks, end);
    emit(Code::Restore, m);
    loadNull(dst);
  }

  void genTry(const Expr::ETry& t, int dst) {
    SlotInfo* s = binding(t.v);
    int m = tmp();
    int caught = tmp();
    emit(Code::Mark, m);
    int enter = emit(Code::TryEnter, m, caught);
    ++cur_->tries;
    {
      BoundScope scope(*cur_);
      ScopeState state(*cur_, false);
      gen(t.e, dst);
    }
    --cur_->tries;
    emit(Code::TryExit);
    emit(Code::Restore, m);
    int end = emit(Code::Jmp);
    patch(enter, here());
    emit(Code::Declare, s->index, caught, 0, 0, s->boxed ? kBoxed : 0);
    {
      BoundScope scope(*cur_);
      ScopeState state(*cur_, false);
      setBound(s);
      gen(t.ecatch, dst);
    }
    emit(Code::Restore, m);
    patch(end, here());
  }

  // The whole numbers of a switch whose every case value is one, when they are close enough together for a
  // table; the value and its case, first case first.
  static std::optional<std::vector<std::pair<std::int32_t, std::size_t>>> caseNumbers(const Expr::ESwitch& s) {
    constexpr std::int64_t kMaxSpan = 1024;
    std::vector<std::pair<std::int32_t, std::size_t>> keys;
    for (std::size_t c = 0; c < s.cases.size(); ++c) {
      for (const ExprPtr& v : s.cases[c].values) {
        const Expr* x = unwrap(v);
        const auto* k = x ? x->as<Expr::EConst>() : nullptr;
        if (!k) return std::nullopt;
        if (const auto* i = std::get_if<std::int32_t>(&k->value.value)) {
          keys.emplace_back(*i, c);
        } else if (const auto* d = std::get_if<double>(&k->value.value);
                   d && *d >= INT32_MIN && *d <= INT32_MAX && std::trunc(*d) == *d) {
          keys.emplace_back(static_cast<std::int32_t>(*d), c);
        } else {
          return std::nullopt;
        }
      }
    }
    if (keys.empty()) return std::nullopt;
    auto [lo, hi] = std::minmax_element(keys.begin(), keys.end());
    std::int64_t span = std::int64_t{hi->first} - lo->first + 1;
    if (span > kMaxSpan || span > 4 * static_cast<std::int64_t>(keys.size()) + 8) return std::nullopt;
    return keys;
  }

  void genSwitch(const Expr::ESwitch& s, int dst) {
    auto numbers = caseNumbers(s);
    // Constant cases cannot change the subject, so a local is read where it lives.
    int subject = numbers ? operand(s.e) : tmp();
    if (!numbers) gen(s.e, subject);
    BoundScope scope(*cur_);
    int table = -1;
    if (numbers) {
      table = static_cast<int>(cur_->proto->switches.size());
      cur_->proto->switches.emplace_back();
      emit(Code::Switch, subject, table);
    }
    std::vector<std::vector<int>> toCase(s.cases.size());
    for (std::size_t c = 0; c < s.cases.size(); ++c) {
      for (const ExprPtr& v : s.cases[c].values) {
        BoundScope inner(*cur_);
        int save = cur_->freeReg;
        int r = operand(v);
        toCase[c].push_back(emit(Code::JEq, r, subject, 0, 0, 1));
        cur_->freeReg = save;
      }
    }
    int otherwise = here();
    std::vector<int> ends;
    {
      BoundScope inner(*cur_);
      gen(s.defaultExpr, dst);
    }
    ends.push_back(emit(Code::Jmp));
    std::vector<int> starts;
    for (std::size_t c = 0; c < s.cases.size(); ++c) {
      starts.push_back(here());
      patchAll(toCase[c], here());
      BoundScope inner(*cur_);
      gen(s.cases[c].expr, dst);
      ends.push_back(emit(Code::Jmp));
    }
    patchAll(ends, here());
    if (numbers) {
      SwitchTable& t = cur_->proto->switches[static_cast<std::size_t>(table)];
      auto lo = std::min_element(numbers->begin(), numbers->end())->first;
      auto hi = std::max_element(numbers->begin(), numbers->end())->first;
      t.low = lo;
      t.otherwise = otherwise;
      t.targets.assign(static_cast<std::size_t>(std::int64_t{hi} - lo + 1), otherwise);
      std::vector<bool> set(t.targets.size());
      for (auto [value, c] : *numbers) {
        auto at = static_cast<std::size_t>(std::int64_t{value} - lo);
        if (!set[at]) t.targets[at] = starts[c];  // the first case naming a value wins, as the tests would
        set[at] = true;
      }
    }
  }

  // kids: a list's items, or a map's keys and values in turn; a map literal with an element that is no pair
  // keeps the pairs before it and fails there.
  void genArrayDecl(const Expr::EArrayDecl& a, int dst) {
    auto pair = [](const ExprPtr& e) {
      auto* b = e ? e->as<Expr::EBinop>() : nullptr;
      return b && b->op == "=>" ? b : nullptr;
    };
    int base = cur_->freeReg;
    if (a.e.empty() || !pair(a.e.front())) {
      for (const ExprPtr& item : a.e) gen(item, tmp());
      emit(Code::NewList, target(dst), base, static_cast<int>(a.e.size()));
      return;
    }
    int bad = -1;
    int pairs = 0;
    for (const ExprPtr& item : a.e) {
      auto* b = pair(item);
      if (!b) {
        bad = pairs;
        break;
      }
      gen(b->e1, tmp());
      gen(b->e2, tmp());
      ++pairs;
    }
    emit(Code::NewMap, target(dst), base, pairs, bad);
  }

  // An expression whose last instruction writes its result, so it may write straight into a local.
  static bool writesLast(const ExprPtr& e) {
    const Expr* x = unwrap(e);
    if (!x) return false;
    if (auto* b = x->as<Expr::EBinop>())
      return binaryCodes().count(b->op) > 0;
    if (auto* u = x->as<Expr::EUnop>()) return u->op == "!" || u->op == "-" || u->op == "~";
    return x->as<Expr::ECall>() || x->as<Expr::EField>() || x->as<Expr::EArray>() || x->as<Expr::EArrayDecl>() ||
           x->as<Expr::EObject>() || x->as<Expr::EConst>() || x->as<Expr::EIdent>();
  }

  void genBinop(const Expr::EBinop& b, int dst) {
    if (b.op == "&&" || b.op == "||") {
      std::vector<int> no;
      condLogic(b, false, no);
      if (dst == kNone) {
        patchAll(no, here());
        return;
      }
      emit(Code::Move, dst, konst(true));
      int end = emit(Code::Jmp);
      patchAll(no, here());
      emit(Code::Move, dst, konst(false));
      patch(end, here());
      return;
    }
    if (b.op == "=") return genAssign(b, dst);
    if (auto found = compoundCodes().find(b.op); found != compoundCodes().end())
      return genCompound(b, found->second, dst);
    auto found = binaryCodes().find(b.op);
    if (found == binaryCodes().end()) {
      emit(Code::Invalid, 0, 0, nameIndex(b.op));
      return;
    }
    // The left operand is read in place only when the right one cannot change it.
    int l = stableOperand(b.e1, pure(b.e2));
    int r = operand(b.e2);
    emit(found->second, target(dst), l, r);
  }

  void genAssign(const Expr::EBinop& b, int dst) {
    const Expr& t = *b.e1;
    if (auto* id = t.as<Expr::EIdent>()) {
      SlotInfo* s = lookup(id->name);
      if (s && isBound(s)) {
        if (writesLast(b.e2)) {
          gen(b.e2, s->index);
        } else {
          int v = tmp();
          gen(b.e2, v);
          emit(Code::Move, s->index, v);
        }
        if (dst != kNone) emit(Code::Move, dst, s->index);
        return;
      }
      int v = operand(b.e2);
      int sym = core_.symbol(id->name);
      noteUnsure(s);
      if (!s)
        emit(Code::SetGlobal, sym, v);
      else
        emit(s->boxed ? Code::SetCell : Code::SetName, ref(s), v, sym, 0, cellFlags(s));
      if (dst != kNone) emit(Code::Move, dst, v);
      return;
    }
    if (auto* f = t.as<Expr::EField>()) {
      int v = stableOperand(b.e2, pure(f->e));
      int o = operand(f->e);
      emit(Code::SetField, o, v, nameIndex(f->field), hint());
      if (dst != kNone) emit(Code::Move, dst, v);
      return;
    }
    if (auto* a = t.as<Expr::EArray>()) {
      int v = stableOperand(b.e2, pure(a->e) && pure(a->index));
      int c = stableOperand(a->e, pure(a->index));
      int i = operand(a->index);
      emit(Code::SetIndex, c, i, v);
      if (dst != kNone) emit(Code::Move, dst, v);
      return;
    }
    gen(b.e2, kNone);
    emit(Code::Invalid, 0, 0, nameIndex("="));
  }

  void genCompound(const Expr::EBinop& b, Code op, int dst) {
    const Expr& t = *b.e1;
    if (auto* id = t.as<Expr::EIdent>()) {
      SlotInfo* s = lookup(id->name);
      if (s && isBound(s)) {
        if (op == Code::Add && pure(b.e2)) {
          // Numbers added and texts appended in place.
          emit(Code::AddLocal, s->index, operand(b.e2), dst);
          return;
        }
        // The value before is the one read before the right side runs.
        int cur = tmp();
        emit(Code::Move, cur, s->index);
        int v = operand(b.e2);
        emit(op, s->index, cur, v);
        if (dst != kNone) emit(Code::Move, dst, s->index);
        return;
      }
      // The record is the one found before the value is computed: register cur+1 remembers it, unless the
      // value is a constant or a variable read, which cannot change the record in between.
      int sym = core_.symbol(id->name);
      noteUnsure(s);
      const std::uint8_t keep = pure(b.e2) ? 0 : kPrefix;
      int cur = tmp();
      if (keep) tmp();
      if (!s)
        emit(Code::GetGlobal, cur, sym);
      else
        emit(s->boxed ? Code::GetCell : Code::GetName, cur, ref(s), sym, 0, keep | cellFlags(s));
      int v = operand(b.e2);
      emit(op, cur, cur, v);
      if (!s)
        emit(Code::SetGlobal, sym, cur);
      else
        emit(s->boxed ? Code::SetCell : Code::SetName, ref(s), cur, sym, keep ? cur + 1 : 0, keep | cellFlags(s));
      if (dst != kNone) emit(Code::Move, dst, cur);
      return;
    }
    if (auto* f = t.as<Expr::EField>()) {
      int o = stableOperand(f->e, pure(b.e2));
      int cur = tmp();
      int name = nameIndex(f->field);
      emit(Code::GetField, cur, o, name, hint());
      int v = operand(b.e2);
      emit(op, cur, cur, v);
      emit(Code::SetField, o, cur, name, hint());
      if (dst != kNone) emit(Code::Move, dst, cur);
      return;
    }
    if (auto* a = t.as<Expr::EArray>()) {
      int c = stableOperand(a->e, pure(a->index) && pure(b.e2));
      int i = stableOperand(a->index, pure(b.e2));
      int cur = tmp();
      emit(Code::GetIndex, cur, c, i);
      int v = operand(b.e2);
      emit(op, cur, cur, v);
      emit(Code::SetIndex, c, i, cur);
      if (dst != kNone) emit(Code::Move, dst, cur);
      return;
    }
    gen(b.e2, kNone);
    emit(Code::Invalid, 0, 0, nameIndex(b.op));
  }

  void genUnop(const Expr::EUnop& u, int dst) {
    if (u.op == "++" || u.op == "--") {
      std::int32_t delta = u.op == "++" ? 1 : -1;
      std::uint8_t prefix = u.prefix ? kPrefix : 0;
      const Expr& t = *u.e;
      if (auto* id = t.as<Expr::EIdent>()) {
        SlotInfo* s = lookup(id->name);
        if (s && isBound(s)) {
          emit(Code::IncLocal, s->index, dst, delta, 0, prefix);
        } else {
          noteUnsure(s);
          emit(Code::IncName, s ? ref(s) : kNone, dst, delta, core_.symbol(id->name),
               static_cast<std::uint8_t>(prefix | (s && s->boxed ? cellFlags(s) : 0)));
        }
        return;
      }
      if (auto* f = t.as<Expr::EField>()) {
        int o = operand(f->e);
        int site = hint();
        cur_->proto->fields[static_cast<std::size_t>(site)].name = nameIndex(f->field);
        emit(Code::IncField, o, dst, delta, site, prefix);
        return;
      }
      if (auto* a = t.as<Expr::EArray>()) {
        int c = stableOperand(a->e, pure(a->index));
        int i = operand(a->index);
        emit(Code::IncElem, c, i, delta, dst, prefix);
        return;
      }
      emit(Code::Invalid, 0, 0, nameIndex(u.op));
      return;
    }
    Code op;
    if (u.op == "!") {
      op = Code::Not;
    } else if (u.op == "-") {
      op = Code::Neg;
    } else if (u.op == "~") {
      op = Code::BitNot;
    } else {
      emit(Code::Invalid, 0, 0, nameIndex(u.op));
      return;
    }
    int v = operand(u.e);
    emit(op, target(dst), v);
  }

  // Calls evaluate their arguments first, then what they call: a function value, or an object's member.
  void genCall(const Expr::ECall& c, int dst) {
    int base = tmp();
    for (const ExprPtr& p : c.params) gen(p, tmp());
    auto n = static_cast<int>(c.params.size());
    if (auto* f = c.e->as<Expr::EField>()) {
      gen(f->e, base);
      auto& methods = cur_->proto->methods;
      methods.push_back(MethodCache{f->field});
      emit(Code::CallMethod, base, n, dst == kNone ? base : dst, static_cast<int>(methods.size() - 1));
      return;
    }
    const Expr* callee = unwrap(c.e);
    if (auto* id = callee ? callee->as<Expr::EIdent>() : nullptr) {
      SlotInfo* s = lookup(id->name);
      if (!s) {
        emit(Code::CallGlobal, base, n, dst == kNone ? base : dst, core_.symbol(id->name));
        return;
      }
      if (isBound(s)) {
        emit(Code::CallSlot, base, n, dst == kNone ? base : dst, s->index);
        return;
      }
    }
    gen(c.e, base);
    emit(Code::Call, base, n, dst == kNone ? base : dst);
  }
};

}  // namespace

std::shared_ptr<Program> InterpCore::compile(const ExprPtr& tree) {
  for (std::size_t i = cache.size(); i-- > 0;) {
    if (cache[i]->tree == tree) {
      if (i + 1 != cache.size()) {
        auto hit = cache[i];
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        cache.push_back(hit);
      }
      return cache.back();
    }
  }
  auto program = std::make_shared<Program>(*this);
  program->tree = tree;
  Compiler(*this, *program).compileProgram(tree);
  constexpr std::size_t kCached = 8;
  if (cache.size() >= kCached) cache.erase(cache.begin());
  cache.push_back(program);
  return program;
}

}  // namespace zscript
