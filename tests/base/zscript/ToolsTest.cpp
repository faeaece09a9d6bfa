/*
 * Checks the two tree walks, Tools::iter and Tools::map, first on single sample nodes and then on
 * a small nested tree. Both hand only the direct sub-nodes to a callback; going deeper is up to
 * the callback, which calls the walk again. The tests label sub-nodes with identifier names, so
 * the order and place of each visit can be compared as lists of strings. The last test also covers
 * the small helpers expr and mk.
 */
#include "base/zscript/Tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zscript {
namespace tools_test {

ExprPtr id(const std::string& name) { return Expr::make(Expr::EIdent{name}); }
CTypePtr intType() { return CType::make(CType::CTPath{Path{"Int"}, std::nullopt}); }

// One node of every constructor, its sub-nodes named in the order the walks must visit them; absent fields,
// default values and types are present where the walks must leave them alone.
struct Sample {
  const char* name;
  ExprPtr node;
  std::vector<std::string> visits;
};

// Visits follow the order of the node's fields, not of execution: a do-while gives its condition
// before its body, though the body runs first. A switch gives each case's values, then that case's
// body, and the default last. The parameter default is named "default" and missing from its list,
// so a walk that entered the arguments would fail the comparison. A new constructor needs a row
// here to be covered.
std::vector<Sample> samples() {
  return {
      {"EConst", Expr::make(Expr::EConst{Const::CInt(1)}), {}},
      {"EIdent", id("x"), {}},
      {"EBreak", Expr::make(Expr::EBreak{}), {}},
      {"EContinue", Expr::make(Expr::EContinue{}), {}},
      {"EVar", Expr::make(Expr::EVar{"v", intType(), id("a")}), {"a"}},
      {"EVar without value", Expr::make(Expr::EVar{"v", nullptr, nullptr}), {}},
      {"EParent", Expr::make(Expr::EParent{id("a")}), {"a"}},
      {"EBlock", Expr::make(Expr::EBlock{{id("a"), id("b"), id("c")}}), {"a", "b", "c"}},
      {"EField", Expr::make(Expr::EField{id("a"), "f"}), {"a"}},
      {"EBinop", Expr::make(Expr::EBinop{"-", id("a"), id("b")}), {"a", "b"}},
      {"EUnop", Expr::make(Expr::EUnop{"++", false, id("a")}), {"a"}},
      {"ECall", Expr::make(Expr::ECall{id("a"), {id("b"), id("c")}}), {"a", "b", "c"}},
      {"EIf", Expr::make(Expr::EIf{id("a"), id("b"), id("c")}), {"a", "b", "c"}},
      {"EIf without else", Expr::make(Expr::EIf{id("a"), id("b"), nullptr}), {"a", "b"}},
      {"EWhile", Expr::make(Expr::EWhile{id("a"), id("b")}), {"a", "b"}},
      {"EFor", Expr::make(Expr::EFor{"i", id("a"), id("b")}), {"a", "b"}},
      {"EFunction with a default",
       Expr::make(Expr::EFunction{{FunctionArg{"p", true, intType(), id("default")}}, id("a"), "f", intType()}),
       {"a"}},
      {"EReturn", Expr::make(Expr::EReturn{id("a")}), {"a"}},
      {"EReturn without value", Expr::make(Expr::EReturn{nullptr}), {}},
      {"EArray", Expr::make(Expr::EArray{id("a"), id("b")}), {"a", "b"}},
      {"EArrayDecl", Expr::make(Expr::EArrayDecl{{id("a"), id("b")}}), {"a", "b"}},
      {"ENew", Expr::make(Expr::ENew{"C", {id("a"), id("b")}}), {"a", "b"}},
      {"EThrow", Expr::make(Expr::EThrow{id("a")}), {"a"}},
      {"ETry", Expr::make(Expr::ETry{id("a"), "e", intType(), id("b")}), {"a", "b"}},
      {"EObject", Expr::make(Expr::EObject{{ObjectFieldEntry{"k", id("a")}, ObjectFieldEntry{"l", id("b")}}}),
       {"a", "b"}},
      {"ETernary", Expr::make(Expr::ETernary{id("a"), id("b"), id("c")}), {"a", "b", "c"}},
      {"ESwitch",
       Expr::make(Expr::ESwitch{id("a"),
                                {SwitchCaseEntry{{id("b"), id("c")}, id("d")}, SwitchCaseEntry{{id("e")}, id("f")}},
                                id("g")}),
       {"a", "b", "c", "d", "e", "f", "g"}},
      {"ESwitch without default", Expr::make(Expr::ESwitch{id("a"), {SwitchCaseEntry{{id("b")}, id("c")}}, nullptr}),
       {"a", "b", "c"}},
      {"EDoWhile", Expr::make(Expr::EDoWhile{id("a"), id("b")}), {"a", "b"}},
      {"EMeta", Expr::make(Expr::EMeta{"m", ExprList{id("a"), id("b")}, id("c")}), {"a", "b", "c"}},
      {"EMeta without arguments", Expr::make(Expr::EMeta{"m", std::nullopt, id("a")}), {"a"}},
      {"EMeta with no arguments", Expr::make(Expr::EMeta{"m", ExprList{}, id("a")}), {"a"}},
      {"ECheckType", Expr::make(Expr::ECheckType{id("a"), intType()}), {"a"}},
  };
}

// A node that is not an identifier gives its constructor name in parentheses, so an unexpected
// visit shows up in the failed comparison. The pointer is used unchecked, so a walk must skip
// absent sub-nodes and not pass null.
std::string nameOf(const ExprPtr& e) {
  const auto* ident = e->as<Expr::EIdent>();
  return ident ? ident->name : "(" + std::string(e->name()) + ")";
}

std::vector<std::string> iterNames(const ExprPtr& e) {
  std::vector<std::string> names;
  Tools::iter(e, [&](const ExprPtr& sub) { names.push_back(nameOf(sub)); });
  return names;
}

}  // namespace tools_test

using namespace tools_test;

TEST(ZscriptTools, IterVisitsPresentSubNodesInOrder) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(iterNames(s.node), s.visits);
  }
}

// map calls f in iter's order, puts each result in its place and carries every other field over; leaves come
// back as the very same node, every other constructor as a new node.
TEST(ZscriptTools, MapReplacesSubNodesAndKeepsTheRest) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> calls;
    // Each sub-node is replaced by a new identifier with a prime added, so a, b becomes a', b'.
    // Walking the result with iter then shows whether each replacement landed in its own place.
    const ExprPtr primed = Tools::map(s.node, [&](const ExprPtr& sub) {
      calls.push_back(nameOf(sub));
      return id(nameOf(sub) + "'");
    });
    EXPECT_EQ(calls, s.visits);
    std::vector<std::string> expected;
    for (const std::string& v : s.visits) expected.push_back(v + "'");
    EXPECT_EQ(iterNames(primed), expected);
    EXPECT_EQ(primed->index(), s.node->index());

    // Returning each sub-node untouched leaves the text form as the check on everything map copies
    // by itself: names, operators, types and parameter defaults.
    const ExprPtr same = Tools::map(s.node, [](const ExprPtr& sub) { return sub; });
    const int i = s.node->index();
    const bool leaf = i == Expr::indexOf<Expr::EConst>() || i == Expr::indexOf<Expr::EIdent>() ||
                      i == Expr::indexOf<Expr::EBreak>() || i == Expr::indexOf<Expr::EContinue>();
    // Pointer equality is expected for the four leaf kinds only. A var or return without a value
    // has no sub-nodes either, yet still comes back as a new node.
    EXPECT_EQ(same == s.node, leaf);
    EXPECT_EQ(toString(same), toString(s.node));
  }
}

TEST(ZscriptTools, IdentityMapOfAWholeTreeSharesItsLeaves) {
  const ExprPtr leaf = id("x");
  const ExprPtr tree = Expr::make(Expr::EBlock{{Expr::make(Expr::EBinop{"+", leaf, leaf}), leaf}});
  // The callback passes itself back to map, which turns the one-level walk into a full copy. It
  // captures by reference, so it has to be a named std::function that outlives the call.
  std::function<ExprPtr(const ExprPtr&)> deep = [&](const ExprPtr& e) { return Tools::map(e, deep); };
  const ExprPtr copy = deep(tree);
  EXPECT_NE(copy, tree);
  std::vector<ExprPtr> leaves;
  std::function<void(const ExprPtr&)> collect = [&](const ExprPtr& e) {
    if (e->as<Expr::EIdent>()) leaves.push_back(e);
    Tools::iter(e, collect);
  };
  collect(copy);
  // Compares pointers, not names: the two operands of the sum and the last item of the block are
  // all still the one original leaf, though the nodes above them were rebuilt.
  EXPECT_EQ(leaves, (std::vector<ExprPtr>{leaf, leaf, leaf}));
  EXPECT_EQ(Tools::expr(tree), tree);
  // The second argument leaves no trace: mk gives back its first one as the same node.
  EXPECT_EQ(Tools::mk(tree, leaf), tree);
}

}  // namespace zscript
