/*
 * Pins the token stream Parser gives for raw text, before any tree is built. Most tests go through
 * lexAll, which feeds one text to a new parser, pulls tokens until TEof and joins them into a
 * string, or gives the thrown error instead. The last two tests drive a Parser themselves, since
 * they need what lexAll hides: names defined for #if, and a line count that carries over between
 * parses.
 */
#include <gtest/gtest.h>

#include "base/zscript/Parser.hpp"

namespace zscript {
namespace {

// The tokens of a text up to the end, as "TId(a) TOp(+=) ...", or the text form of the error thrown.
std::string lexAll(std::string_view text, bool allowJSON = false) {
  Parser p;
  p.allowJSON = allowJSON;
  p.startReading(text);
  std::string out;
  try {
    // The cap keeps a lexer that never reaches TEof from hanging the test. A text of more than 100
    // tokens would be cut short without notice, so rows must stay within that.
    for (int i = 0; i < 100; ++i) {
      const Token tk = p.token();
      if (tk.kind == Token::TEof) break;
      if (!out.empty()) out += ' ';
      out += tk.name();
      if (tk.kind == Token::TConst) out += "(" + toString(tk.value) + ")";
      else if (Token::table().fieldCounts[static_cast<std::size_t>(tk.kind)] == 1) out += "(" + tk.text + ")";
    }
  } catch (const ScriptError& e) {
    return toString(e.error());
  }
  return out;
}

struct LexCase {
  std::string_view text;
  std::string_view tokens;
};

// Operators take the longest match: === splits into == and =, and a<-1 holds the operator <-, not
// a less-than and a minus. A zero byte outside a string ends the text, so the b after it is not
// read.
TEST(ZscriptLexer, TokensOperatorsAndComments) {
  const LexCase cases[] = {
      {"", ""},
      {std::string_view("a\0b", 3), "TId(a)"},
      {"a // note", "TId(a)"},
      {"/**/", ""},
      {"/**/+", "EUnterminatedComment"},
      {"/* x", "EUnterminatedComment"},
      {"/***/ a", "EUnterminatedComment"},
      {"/* a */ b /* c */", "TId(b)"},
      {"a+=-1", "TId(a) TOp(+=) TOp(-) TConst(CInt(1))"},
      {"a=-1", "TId(a) TOp(=) TOp(-) TConst(CInt(1))"},
      {">>>=", "TOp(>>>=)"},
      {"===", "TOp(==) TOp(=)"},
      {"a<-1", "TId(a) TOp(<-) TConst(CInt(1))"},
      {"x=>y", "TId(x) TOp(=>) TId(y)"},
      {"a/=b", "TId(a) TOp(/=) TId(b)"},
      {"(){}[],;?:.", "TPOpen TPClose TBrOpen TBrClose TBkOpen TBkClose TComma TSemicolon TQuestion TDoubleDot TDot"},
      {"if var", "TId(if) TId(var)"},
      {"@:keep", "TMeta(:keep)"},
      {"@ x", "EInvalidChar(32)"},
      {"\f", "EInvalidChar(12)"},
      {"\xC3", "EInvalidChar(195)"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lexAll(c.text), c.tokens) << c.text;
}

// Decimal digits past 2147483647 become a float, while hex digits keep their low 32 bits:
// 0x1FFFFFFFF leaves 0xFFFFFFFF, which reads as -1. Three dots after digits are an operator, so
// the 1 in 1...5 stays an integer.
TEST(ZscriptLexer, Numbers) {
  const LexCase cases[] = {
      {"1e5", "TConst(CFloat(100000))"},
      {"1.5e2", "TConst(CFloat(150))"},
      {"2.e3", "TConst(CFloat(2000))"},
      {"1e-2", "TConst(CFloat(0.01))"},
      {"1e 2", "TConst(CFloat(100))"},
      {"1e0x2", "TConst(CFloat(100))"},
      {"1e+2", "EInvalidChar(101)"},
      {"1E", "EInvalidChar(69)"},
      {"0x", "TConst(CInt(0))"},
      {"0xFFFFFFFF", "TConst(CInt(-1))"},
      {"0x1FFFFFFFF", "TConst(CInt(-1))"},
      {"00x10", "TConst(CInt(16))"},
      {"1x2", "EInvalidChar(120)"},
      {"2147483647", "TConst(CInt(2147483647))"},
      {"2147483648", "TConst(CFloat(2147483648))"},
      {"1.", "TConst(CFloat(1))"},
      {"1.foo", "TConst(CFloat(1)) TId(foo)"},
      {"1...5", "TConst(CInt(1)) TOp(...) TConst(CInt(5))"},
      {"1..5", "EInvalidChar(46)"},
      {"1.5.2", "EInvalidChar(46)"},
      {".5", "TConst(CFloat(0.5))"},
      {".5e3", "TConst(CFloat(0.5)) TId(e3)"},
      {".0000000001", "TConst(CFloat(1e-10))"},
      {"x...y", "TId(x) TOp(...) TId(y)"},
      {"..x", "EInvalidChar(120)"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lexAll(c.text), c.tokens) << c.text;
}

TEST(ZscriptLexer, Strings) {
  EXPECT_EQ(lexAll("'a\"b' \"c'd\""), "TConst(CString(a\"b)) TConst(CString(c'd))");
  EXPECT_EQ(lexAll("'\\n\\t\\\\'"), "TConst(CString(\n\t\\))");
  // Lengths are explicit because both literals hold a zero byte, which is plain content inside
  // quotes: 15 bytes of prefix, 4 of text and 2 parentheses make 21.
  EXPECT_EQ(lexAll(std::string_view("'a\0\xC3\xA9'", 6)), std::string("TConst(CString(a\0\xC3\xA9))", 21));
  EXPECT_EQ(lexAll("'a\\qb'"), "EInvalidChar(113)");
  EXPECT_EQ(lexAll("'\\u0041'"), "EInvalidChar(117)");
  EXPECT_EQ(lexAll("'\\/'"), "EInvalidChar(47)");
  EXPECT_EQ(lexAll("'\\u0041\\u00e9\\u20AC\\/'", true), "TConst(CString(A\xC3\xA9\xE2\x82\xAC/))");
  EXPECT_EQ(lexAll("'\\u00G0'", true), "EInvalidChar(71)");
  EXPECT_EQ(lexAll("'\\u00'", true), "EUnterminatedString");
  EXPECT_EQ(lexAll("'abc"), "EUnterminatedString");
}

// No names are defined here, so X and Y count as false. Skipped text is still split into tokens,
// which is why an open string in a branch not taken fails.
TEST(ZscriptLexer, ConditionalCompilation) {
  const LexCase cases[] = {
      {"#if X a #else b #end", "TId(b)"},
      {"#if !X a #elseif !Y b #else c #end", "TId(a)"},
      {"#if X a #elseif Y b #end c", "TId(c)"},
      {"#if X a #elseif !Y b #else c #end", "TId(b)"},
      {"#if (X || !Y) a #end", "TId(a)"},
      {"#if X #if Y a #end b #else c #end", "TId(c)"},
      {"#if !X #if Y a #else b #end #end", "TId(b)"},
      {"#if X a && b #end", ""},
      {"#if (X + Y) a #end", "EInvalidPreprocessor(Can't eval EBinop)"},
      {"#if 1 a #end", "EUnexpected(1)"},
      {"#if X a", "EInvalidPreprocessor(Unclosed)"},
      {"#if X 'a #end", "EUnterminatedString"},
      {"# if", "EInvalidChar(32)"},
      {"#end", "TPrepro(end)"},
      {"#foo", "TPrepro(foo)"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lexAll(c.text), c.tokens) << c.text;
}

TEST(ZscriptLexer, DefinedNamesTakeTheirBranch) {
  Parser p;
  p.preprocesorValues["X"] = platform::Dynamic(true);
  // Being defined is not enough: N holds a default-made value and takes its #else branch, giving
  // d.
  p.preprocesorValues["N"] = platform::Dynamic();
  p.startReading("#if X a #else b #end #if N c #else d #end");
  EXPECT_EQ(p.token(), Token::id("a"));
  EXPECT_EQ(p.token(), Token::id("d"));
  EXPECT_EQ(p.token().kind, Token::TEof);
  EXPECT_EQ(p.token().kind, Token::TEof);
}

TEST(ZscriptLexer, LinesCountAcrossParsesAndRestoreOnUnterminatedText) {
  Parser p;
  p.parseString("a;\n'b\nc';\n/*\n*/ d // e\n");
  // Five line breaks, including one in the string and one in the comment, take the count from 1 to
  // 6.
  EXPECT_EQ(p.line, 6);
  p.parseString("\n1");
  EXPECT_EQ(p.line, 7);
  EXPECT_THROW(p.parseString("\n'abc\n\n"), ScriptError);
  // Only the break before the quote counts, 7 to 8; those inside the unclosed string are given
  // back.
  EXPECT_EQ(p.line, 8);
  EXPECT_THROW(p.parseString("/*\n\n"), ScriptError);
  EXPECT_EQ(p.line, 8);
}

}  // namespace
}  // namespace zscript
