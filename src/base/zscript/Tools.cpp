/*
 * Visits or rebuilds the direct sub-nodes of a single expression node. One compile-time table,
 * eachSlot, knows where each node type keeps its sub-nodes; iter runs it over the node itself and
 * map over a copy, so the two walks cannot disagree on slots or order. Neither goes deeper unless
 * the callback does.
 */
#include "base/zscript/Tools.hpp"

#include <type_traits>

namespace zscript {

namespace {

// The sub-node slots of one node in evaluation order, as one table for both walks: `iter` reads them from the
// node, `map` rewrites them in a copy. Absent slots are skipped.
template <class Payload, class F>
void eachSlot(Payload& n, F&& f) {
  using T = std::remove_const_t<Payload>;
  const auto slot = [&](auto& e) {
    if (e) f(e);
  };
  const auto list = [&](auto& l) {
    for (auto& e : l) slot(e);
  };
  // T has const removed because iter passes const nodes, and none of these comparisons would match
  // a const type.
  if constexpr (std::is_same_v<T, Expr::EVar>) {
    slot(n.value);
  } else if constexpr (std::is_same_v<T, Expr::EParent> ||
                std::is_same_v<T, Expr::EField> || std::is_same_v<T, Expr::EUnop> ||
                std::is_same_v<T, Expr::EFunction> || std::is_same_v<T, Expr::EReturn> ||
                std::is_same_v<T, Expr::EThrow> || std::is_same_v<T, Expr::ECheckType>) {
    slot(n.e);
  } else if constexpr (std::is_same_v<T, Expr::EBlock>) {
    list(n.exprs);
  } else if constexpr (std::is_same_v<T, Expr::EBinop>) {
    slot(n.e1);
    slot(n.e2);
  } else if constexpr (std::is_same_v<T, Expr::ECall>) {
    slot(n.e);
    list(n.params);
  } else if constexpr (std::is_same_v<T, Expr::EIf> || std::is_same_v<T, Expr::ETernary>) {
    slot(n.cond);
    slot(n.e1);
    slot(n.e2);
  } else if constexpr (std::is_same_v<T, Expr::EWhile> || std::is_same_v<T, Expr::EDoWhile>) {
    slot(n.cond);
    slot(n.e);
  } else if constexpr (std::is_same_v<T, Expr::EFor>) {
    slot(n.it);
    slot(n.e);
  } else if constexpr (std::is_same_v<T, Expr::EArray>) {
    slot(n.e);
    slot(n.index);
  } else if constexpr (std::is_same_v<T, Expr::EArrayDecl>) {
    list(n.e);
  } else if constexpr (std::is_same_v<T, Expr::ENew>) {
    list(n.params);
  } else if constexpr (std::is_same_v<T, Expr::ETry>) {
    slot(n.e);
    slot(n.ecatch);
  } else if constexpr (std::is_same_v<T, Expr::EObject>) {
    for (auto& field : n.fl) slot(field.e);
  } else if constexpr (std::is_same_v<T, Expr::ESwitch>) {
    slot(n.e);
    for (auto& c : n.cases) {
      list(c.values);
      slot(c.expr);
    }
    slot(n.defaultExpr);
  } else if constexpr (std::is_same_v<T, Expr::EMeta>) {
    if (n.args) list(*n.args);
    slot(n.e);
  } else {
    // A node type added without a branch above stops the build here, instead of having its
    // sub-nodes silently passed over.
    static_assert(std::is_same_v<T, Expr::EConst> || std::is_same_v<T, Expr::EIdent> ||
                      std::is_same_v<T, Expr::EBreak> || std::is_same_v<T, Expr::EContinue>,
                  "every constructor with sub-nodes lists them");
  }
}

}  // namespace

// A null node has nothing to visit, so a caller can recurse without checking first.
void Tools::iter(const ExprPtr& e, const std::function<void(const ExprPtr&)>& f) {
  if (!e) return;
  std::visit([&](const auto& n) { eachSlot(n, [&](const ExprPtr& sub) { f(sub); }); }, e->node);
}

// Except for leaves and null, the result is a new node even when f returns every sub-node
// unchanged, so comparing pointers does not tell whether something was rewritten.
ExprPtr Tools::map(const ExprPtr& e, const std::function<ExprPtr(const ExprPtr&)>& f) {
  if (!e) return e;
  switch (e->index()) {
    case Expr::indexOf<Expr::EConst>():
    case Expr::indexOf<Expr::EIdent>():
    case Expr::indexOf<Expr::EBreak>():
    case Expr::indexOf<Expr::EContinue>():
      return e;
    default:
      break;
  }
  // A copy shares every sub-tree and carries names, flags and types over; then its slots take f's results.
  Expr::Node copy = e->node;
  // Each slot belongs to the copy, so the assignment leaves e untouched for other trees that share
  // it. A null from f is stored as it is and makes the slot absent for later walks.
  std::visit([&](auto& n) { eachSlot(n, [&](ExprPtr& sub) { sub = f(sub); }); }, copy);
  return mk(std::make_shared<const Expr>(Expr{std::move(copy)}), e);
}

}  // namespace zscript
