/*
 * Pins the constructor tables of the tree types, the text form of nodes and errors, and the
 * sharing of nodes without fields. Nodes are built by hand with Expr::make and compared through
 * toString or by address, without the parser.
 */
#include <gtest/gtest.h>

#include "base/zscript/Expr.hpp"

namespace zscript {
namespace {

TEST(ZscriptExpr, NameTablesKeepTheFixedIndicesAndFieldCounts) {
  EXPECT_EQ(Expr::table().names.size(), 27u);
  // The last of the 27 names, so its index is 26.
  EXPECT_EQ(Expr::table().indexOf("ECheckType"), 26);
  EXPECT_EQ(Expr::table().fieldCount("EFunction"), 4);
  EXPECT_EQ(Expr::table().fieldCount("EBreak"), 0);
  // A name that belongs to another type's table gives -1 and no error.
  EXPECT_EQ(Expr::table().indexOf("CInt"), -1);
  EXPECT_EQ(Expr::indexOf<Expr::EMeta>(), 25);
  EXPECT_EQ(CType::table().indexOf("CTNamed"), 5);
  EXPECT_EQ(Error::table().indexOf("ECustom"), 9);
  EXPECT_EQ(ModuleDecl::table().fieldCount("DImport"), 2);
  EXPECT_EQ(fieldAccessTable().indexOf("AMacro"), 5);
  EXPECT_EQ(Const::table().names[1], "CFloat");
}

// Texts are printed without quotes, and an absent field of a node is printed as null, so EVar
// still shows three fields.
TEST(ZscriptExpr, TextFormNestsAndShowsAbsentFields) {
  EXPECT_EQ(toString(Error::unknownVariable("x")), "EUnknownVariable(x)");
  EXPECT_EQ(toString(Error::invalidChar(120)), "EInvalidChar(120)");
  EXPECT_EQ(toString(Error::unterminatedString()), "EUnterminatedString");
  EXPECT_EQ(toString(Expr::make(Expr::EConst{Const::CInt(1)})), "EConst(CInt(1))");
  EXPECT_EQ(toString(Expr::make(Expr::EConst{Const::CFloat(0.1)})), "EConst(CFloat(0.1))");
  EXPECT_EQ(toString(Expr::make(Expr::EVar{"v", nullptr, nullptr})), "EVar(v,null,null)");
  EXPECT_EQ(toString(Expr::make(Expr::EBreak{})), "EBreak");
  EXPECT_EQ(ScriptError(Error::custom("m")).what(), std::string("ECustom(m)"));
}

TEST(ZscriptExpr, AbsentIsNotEmpty) {
  const ExprPtr body = Expr::make(Expr::EIdent{"x"});
  // Metadata without an argument list and metadata with an empty one must stay apart, here as null
  // and [].
  const ExprPtr bare = Expr::make(Expr::EMeta{"m", std::nullopt, body});
  const ExprPtr empty = Expr::make(Expr::EMeta{"m", ExprList{}, body});
  EXPECT_EQ(toString(bare), "EMeta(m,null,EIdent(x))");
  EXPECT_EQ(toString(empty), "EMeta(m,[],EIdent(x))");

  const FunctionArg plain{"a", std::nullopt, nullptr, nullptr};
  EXPECT_FALSE(plain.opt.has_value());
  const ExprPtr f = Expr::make(Expr::EFunction{{plain, FunctionArg{"b", true, nullptr, nullptr}}, body, std::nullopt, nullptr});
  // Inside an argument, absent fields are left out instead of printed as null, so the first one
  // shows just its name.
  EXPECT_EQ(toString(f), "EFunction([{name: a},{name: b, opt: true}],EIdent(x),null,null)");
}

TEST(ZscriptExpr, FieldlessNodesAreSharedConstants) {
  // Compares addresses, not contents: repeated calls must hand out the same node.
  EXPECT_EQ(Expr::make(Expr::EBreak{}).get(), Expr::make(Expr::EBreak{}).get());
  EXPECT_EQ(Expr::make(Expr::EContinue{}).get(), Expr::make(Expr::EContinue{}).get());
  EXPECT_NE(Expr::make(Expr::EBreak{}).get(), Expr::make(Expr::EContinue{}).get());
}

}  // namespace
}  // namespace zscript
