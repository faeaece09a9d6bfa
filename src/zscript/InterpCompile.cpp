// Compiles a tree for the interpreter: operators resolved once, and every name a function may bind locally
// given a slot of its frame, so a run never looks a local up by text. A name no scope declares is a global.
// Scoping stays the dynamic one of the language: a slot without a binding falls back to the global.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "zscript/InterpCore.hpp"
#include "zscript/Tools.hpp"

namespace zscript {

namespace {

// Trees from the parser and the decoder are at most 1,000 deep; others are refused before they exhaust the stack.
constexpr int kMaxCompileDepth = 4000;

struct Scope {
  Scope* parent = nullptr;
  FunctionInfo* function = nullptr;  // null for the program's own scope
  std::unordered_set<std::string> declared;
  std::unordered_map<std::string, SlotInfo*> slots;
};

const std::unordered_map<std::string, Op>& binaryOps() {
  static const std::unordered_map<std::string, Op> table = [] {
    std::unordered_map<std::string, Op> t;
    const auto& names = Interp::binops();
    for (std::size_t i = 0; i < names.size(); ++i)
      t.emplace(names[i], static_cast<Op>(static_cast<int>(Op::Add) + static_cast<int>(i)));
    return t;
  }();
  return table;
}

class Compiler {
 public:
  Compiler(InterpCore& core, Program& program) : core_(core), program_(program) {}

  void compileProgram(const ExprPtr& tree) {
    Scope top;
    collect(tree, top, 0);
    program_.root = compile(tree, top);
    program_.frameSize = top.slots.size();
  }

 private:
  InterpCore& core_;
  Program& program_;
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
      if (f->name && scope.function) scope.declared.insert(*f->name);
      return;
    }
    Tools::iter(e, [&](const ExprPtr& sub) { collect(sub, scope, depth + 1); });
  }

  SlotInfo* newSlot(Scope& scope, const std::string& name) {
    SlotInfo& slot = program_.slots.emplace_back();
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
      scope.function->captures.push_back({outer, slot});
    }
    return slot;
  }

  std::unique_ptr<Node> node(Op op) {
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
  }

  void add(Node& n, std::unique_ptr<Node> kid) {
    if (kid && kid->escapes) n.escapes = true;
    n.kids.push_back(std::move(kid));
  }

  void addTree(Node& n, const ExprPtr& e, Scope& scope) { add(n, e ? compile(e, scope) : nullptr); }

  std::unique_ptr<Node> nameNode(Op op, const std::string& name, Scope& scope) {
    auto n = node(op);
    n->text = name;
    n->symbol = core_.symbol(name);
    n->slot = lookup(scope, name);
    return n;
  }

  // The target of "=", a compound assignment or an increment, read from the tree before it is compiled: a
  // parenthesised target is no target.
  void compileTarget(Node& n, const ExprPtr& target, Scope& scope) {
    const Expr& t = *target;
    if (auto* id = t.as<Expr::EIdent>()) {
      n.target = Target::Name;
      n.text = id->name;
      n.symbol = core_.symbol(id->name);
      n.slot = lookup(scope, id->name);
    } else if (auto* f = t.as<Expr::EField>()) {
      n.target = Target::Field;
      n.text = f->field;
      addTree(n, f->e, scope);
    } else if (auto* a = t.as<Expr::EArray>()) {
      n.target = Target::Element;
      addTree(n, a->e, scope);
      addTree(n, a->index, scope);
    }
  }

  std::unique_ptr<Node> compileBinop(const Expr::EBinop& b, Scope& scope) {
    auto found = binaryOps().find(b.op);
    if (found == binaryOps().end()) {
      auto n = node(Op::InvalidOp);
      n->text = b.op;
      return n;
    }
    Op op = found->second;
    auto n = node(op);
    n->text = b.op;
    if (op == Op::Assign || op >= Op::AddAssign) {
      // kids: the value, then the target's parts
      addTree(*n, b.e2, scope);
      compileTarget(*n, b.e1, scope);
      return n;
    }
    addTree(*n, b.e1, scope);
    addTree(*n, b.e2, scope);
    return n;
  }

  std::unique_ptr<Node> compileUnop(const Expr::EUnop& u, Scope& scope) {
    Op op;
    if (u.op == "!") {
      op = Op::Not;
    } else if (u.op == "-") {
      op = Op::Neg;
    } else if (u.op == "~") {
      op = Op::BitNot;
    } else if (u.op == "++" || u.op == "--") {
      auto n = node(Op::Increment);
      n->text = u.op;
      n->prefix = u.prefix;
      n->delta = u.op == "++" ? 1 : -1;
      compileTarget(*n, u.e, scope);
      return n;
    } else {
      auto n = node(Op::InvalidOp);
      n->text = u.op;
      return n;
    }
    auto n = node(op);
    addTree(*n, u.e, scope);
    return n;
  }

  std::unique_ptr<Node> compileFunction(const Expr::EFunction& f, Scope& scope) {
    FunctionInfo& info = program_.functions.emplace_back();
    info.program = &program_;
    info.name = f.name;
    Scope inner;
    inner.parent = &scope;
    inner.function = &info;
    for (const FunctionArg& a : f.args) inner.declared.insert(a.name);
    collect(f.e, inner, 0);
    for (const FunctionArg& a : f.args) {
      bool optional = a.opt.value_or(false);
      // A parameter is bound afresh by every call, so what the maker held under its name never shows.
      auto known = inner.slots.find(a.name);
      info.params.emplace_back(known != inner.slots.end() ? known->second : newSlot(inner, a.name), optional);
      if (!optional) ++info.minimum;
    }
    auto n = node(Op::Function);
    n->function = &info;
    if (f.name) {
      if (scope.function) {
        info.selfSlot = lookup(scope, *f.name);
      } else {
        info.global = true;
        n->symbol = core_.symbol(*f.name);
      }
    }
    auto body = f.e ? compile(f.e, inner) : node(Op::Const);
    info.body = body.get();
    n->kids.push_back(std::move(body));  // owned here; its signals end at the function
    info.frameSize = inner.slots.size();
    for (std::size_t i = 0; i < info.captures.size(); ++i)
      if (info.selfSlot && info.captures[i].outer == info.selfSlot) info.selfCapture = static_cast<int>(i);
    return n;
  }

  std::unique_ptr<Node> compile(const ExprPtr& e, Scope& scope) {
    DepthGuard guard(depth_);
    const Expr& x = *e;
    if (auto* c = x.as<Expr::EConst>()) {
      auto n = node(Op::Const);
      if (auto* i = std::get_if<std::int32_t>(&c->value.value))
        n->constant = *i;
      else if (auto* d = std::get_if<double>(&c->value.value))
        n->constant = values::fromDouble(*d);
      else
        n->constant = std::get<std::string>(c->value.value);
      return n;
    }
    if (auto* id = x.as<Expr::EIdent>()) {
      auto n = nameNode(Op::Local, id->name, scope);
      if (!n->slot) n->op = Op::Global;
      return n;
    }
    if (auto* v = x.as<Expr::EVar>()) {
      auto n = nameNode(Op::Var, v->name, scope);
      addTree(*n, v->value, scope);
      return n;
    }
    if (auto* p = x.as<Expr::EParent>()) return compile(p->e, scope);
    if (auto* b = x.as<Expr::EBlock>()) {
      auto n = node(Op::Block);
      for (const ExprPtr& sub : b->exprs) addTree(*n, sub, scope);
      return n;
    }
    if (auto* f = x.as<Expr::EField>()) {
      auto n = node(Op::Field);
      n->text = f->field;
      addTree(*n, f->e, scope);
      return n;
    }
    if (auto* b = x.as<Expr::EBinop>()) return compileBinop(*b, scope);
    if (auto* u = x.as<Expr::EUnop>()) return compileUnop(*u, scope);
    if (auto* c = x.as<Expr::ECall>()) {
      std::unique_ptr<Node> n;
      if (auto* f = c->e->as<Expr::EField>()) {
        n = node(Op::MethodCall);
        n->text = f->field;
        addTree(*n, f->e, scope);
      } else {
        n = node(Op::Call);
        addTree(*n, c->e, scope);
      }
      for (const ExprPtr& p : c->params) addTree(*n, p, scope);
      return n;
    }
    if (auto* i = x.as<Expr::EIf>()) {
      auto n = node(Op::If);
      addTree(*n, i->cond, scope);
      addTree(*n, i->e1, scope);
      addTree(*n, i->e2, scope);
      return n;
    }
    if (auto* t = x.as<Expr::ETernary>()) {
      auto n = node(Op::If);
      addTree(*n, t->cond, scope);
      addTree(*n, t->e1, scope);
      addTree(*n, t->e2, scope);
      return n;
    }
    if (auto* w = x.as<Expr::EWhile>()) {
      auto n = node(Op::While);
      addTree(*n, w->cond, scope);
      addTree(*n, w->e, scope);
      return n;
    }
    if (auto* w = x.as<Expr::EDoWhile>()) {
      auto n = node(Op::DoWhile);
      addTree(*n, w->cond, scope);
      addTree(*n, w->e, scope);
      return n;
    }
    if (auto* f = x.as<Expr::EFor>()) {
      auto n = nameNode(Op::For, f->v, scope);
      auto* range = f->it->as<Expr::EBinop>();
      if (range && range->op == "...") {
        // The interval is never seen by the program: count instead of making it.
        n->op = Op::ForRange;
        addTree(*n, range->e1, scope);
        addTree(*n, range->e2, scope);
      } else {
        addTree(*n, f->it, scope);
      }
      addTree(*n, f->e, scope);
      return n;
    }
    if (x.as<Expr::EBreak>() || x.as<Expr::EContinue>()) {
      auto n = node(x.as<Expr::EBreak>() ? Op::Break : Op::Continue);
      n->escapes = true;
      return n;
    }
    if (auto* f = x.as<Expr::EFunction>()) return compileFunction(*f, scope);
    if (auto* r = x.as<Expr::EReturn>()) {
      auto n = node(Op::Return);
      addTree(*n, r->e, scope);
      n->escapes = true;
      return n;
    }
    if (auto* a = x.as<Expr::EArray>()) {
      auto n = node(Op::Index);
      addTree(*n, a->e, scope);
      addTree(*n, a->index, scope);
      return n;
    }
    if (auto* a = x.as<Expr::EArrayDecl>()) return compileArrayDecl(*a, scope);
    if (auto* nw = x.as<Expr::ENew>()) {
      auto n = node(Op::New);
      n->text = nw->cl;
      n->symbol = core_.symbol(nw->cl);
      n->slot = lookup(scope, nw->cl);
      for (const ExprPtr& p : nw->params) addTree(*n, p, scope);
      return n;
    }
    if (auto* t = x.as<Expr::EThrow>()) {
      auto n = node(Op::Throw);
      addTree(*n, t->e, scope);
      return n;
    }
    if (auto* t = x.as<Expr::ETry>()) {
      auto n = nameNode(Op::Try, t->v, scope);
      addTree(*n, t->e, scope);
      addTree(*n, t->ecatch, scope);
      return n;
    }
    if (auto* o = x.as<Expr::EObject>()) {
      auto n = node(Op::Object);
      for (const ObjectFieldEntry& f : o->fl) {
        n->names.push_back(f.name);
        addTree(*n, f.e, scope);
      }
      return n;
    }
    if (auto* s = x.as<Expr::ESwitch>()) {
      // kids: the subject, the default, then one body per case
      auto n = node(Op::Switch);
      addTree(*n, s->e, scope);
      addTree(*n, s->defaultExpr, scope);
      for (const SwitchCaseEntry& c : s->cases) {
        auto& values = n->cases.emplace_back();
        for (const ExprPtr& v : c.values) {
          values.push_back(compile(v, scope));
          if (values.back()->escapes) n->escapes = true;
        }
        addTree(*n, c.expr, scope);
      }
      return n;
    }
    if (auto* m = x.as<Expr::EMeta>()) return m->e ? compile(m->e, scope) : node(Op::Const);
    if (auto* c = x.as<Expr::ECheckType>()) return compile(c->e, scope);
    return node(Op::Const);
  }

  // kids: a list's items, or a map's keys and values in turn; a map literal with an element that is no pair
  // keeps the pairs before it (delta) and fails there.
  std::unique_ptr<Node> compileArrayDecl(const Expr::EArrayDecl& a, Scope& scope) {
    auto n = node(Op::ArrayDecl);
    n->delta = -1;
    auto pair = [](const ExprPtr& e) {
      auto* b = e ? e->as<Expr::EBinop>() : nullptr;
      return b && b->op == "=>" ? b : nullptr;
    };
    if (a.e.empty() || !pair(a.e.front())) {
      for (const ExprPtr& item : a.e) addTree(*n, item, scope);
      return n;
    }
    n->target = Target::Element;  // a map
    for (const ExprPtr& item : a.e) {
      auto* b = pair(item);
      if (!b) {
        n->delta = static_cast<std::int32_t>(n->kids.size() / 2);
        break;
      }
      addTree(*n, b->e1, scope);
      addTree(*n, b->e2, scope);
    }
    return n;
  }
};

}  // namespace

std::shared_ptr<Program> InterpCore::compile(const ExprPtr& tree) {
  for (std::size_t i = cache.size(); i-- > 0;) {
    if (cache[i]->tree == tree) {
      auto hit = cache[i];
      cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
      cache.push_back(hit);
      return hit;
    }
  }
  auto program = std::make_shared<Program>();
  program->coreId = id;
  program->tree = tree;
  Compiler(*this, *program).compileProgram(tree);
  constexpr std::size_t kCached = 8;
  if (cache.size() >= kCached) cache.erase(cache.begin());
  cache.push_back(program);
  return program;
}

}  // namespace zscript
