#pragma once
// One-level walks over expression trees: a caller that wants the whole tree recurses through its own function.
#include <array>
#include <functional>
#include <string_view>

#include "base/zscript/Expr.hpp"

namespace zscript {

class Tools {
 public:
  // The operations by name, for callers that look them up at run time.
  static constexpr std::array<std::string_view, 4> operations{"iter", "map", "expr", "mk"};

  // Calls f on each present direct sub-node of e, in evaluation order.
  static void iter(const ExprPtr& e, const std::function<void(const ExprPtr&)>& f);
  // A node of e's constructor whose present sub-nodes are f's results (called in iter's order); every other field
  // is carried over. Leaves (EConst, EIdent, EBreak, EContinue) come back as the very same node.
  static ExprPtr map(const ExprPtr& e, const std::function<ExprPtr(const ExprPtr&)>& f);
  // Nodes carry no positions, so a node is its own definition.
  static ExprPtr expr(const ExprPtr& e) { return e; }
  static ExprPtr mk(const ExprPtr& definition, const ExprPtr& /*position*/) { return definition; }
};

}  // namespace zscript
