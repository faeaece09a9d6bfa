/*
 * Checks the trees, module declarations and failures that Parser gives for whole texts, all
 * compared in their toString form. expectShapes runs a table with the switches for types, metadata
 * and JSON set for all its rows, and parseShape turns either outcome of one parse, tree or thrown
 * error, into a string; moduleShape does the same for parseModule. Tests about state that outlives
 * a parse keep one Parser and call parseShape on it repeatedly. The remaining ones compare the
 * throwing calls with the tryParse forms, and feed the parser input of extreme depth and length.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/zscript/Parser.hpp"

namespace zscript {
namespace {

struct ParseCase {
  std::string_view text;
  std::string_view tree;  // the text form of the tree, or of the error thrown
};

// The parser comes in by reference so the caller can inspect its line count afterwards or parse
// again with the same object. Only ScriptError is turned into text; another exception would fail
// the test.
std::string parseShape(Parser& p, std::string_view text) {
  try {
    return toString(p.parseString(text));
  } catch (const ScriptError& e) {
    return toString(e.error());
  }
}

void expectShapes(std::initializer_list<ParseCase> cases, bool types = false, bool meta = false, bool json = false) {
  for (const ParseCase& c : cases) {
    // A new parser for each row keeps a failed row from touching the next, and lets each row
    // expect its first generated name to be __a_0.
    Parser p;
    p.allowTypes = types;
    p.allowMetadata = meta;
    p.allowJSON = json;
    EXPECT_EQ(parseShape(p, c.text), c.tree) << c.text;
  }
}

// A statement needs its semicolon unless the text ends there or the statement closes with a brace,
// so "a b" fails at b while a block, or a var whose value is a function with a braced body, may be
// followed directly. A closing brace does not stand in for the semicolon: "{ a }" fails. After "{
// b; }" the statement is over, so ++ starts a prefix operator on a. One statement comes back bare;
// none or several are wrapped in EBlock.
TEST(ZscriptParser, StatementsAndTheSemicolonRule) {
  expectShapes({
      {"", "EBlock([])"},
      {"1", "EConst(CInt(1))"},
      {"1;", "EConst(CInt(1))"},
      {"1; 2", "EBlock([EConst(CInt(1)),EConst(CInt(2))])"},
      {";", "EUnexpected(;)"},
      {"a b", "EUnexpected(b)"},
      {"{ a }", "EUnexpected(})"},
      {"{a;}", "EBlock([EIdent(a)])"},
      {"{ if (c) { a; } } b", "EBlock([EBlock([EIf(EIdent(c),EBlock([EIdent(a)]),null)]),EIdent(b)])"},
      {"{ b; } ++a;", "EBlock([EBlock([EIdent(b)]),EUnop(++,true,EIdent(a))])"},
      {"var a = 1, b;", "EBlock([EVar(a,null,EConst(CInt(1))),EVar(b,null,null)])"},
      {"var f = function() {} f", "EBlock([EVar(f,null,EFunction([],EObject([]),null,null)),EIdent(f)])"},
  });
}

// The rows fix how operators group without parentheses: % binds tighter than *, & tighter than ==,
// equal priorities group to the left, and assignments to the right, so a = b += c is a = (b += c).
// A prefix operator takes only its nearest operand: -a * b + c is ((-a) * b) + c. Minus folds into
// a lone constant, but in -1 * 2 it stays an EUnop. 2147483648 is a float before the minus
// applies, hence the CFloat, while 0x80000000 has already wrapped to -2147483648 and negating it
// gives the same integer.
TEST(ZscriptParser, OperatorPriorityAndRotation) {
  expectShapes({
      {"a * b % c", "EBinop(*,EIdent(a),EBinop(%,EIdent(b),EIdent(c)))"},
      {"a % b * c", "EBinop(*,EBinop(%,EIdent(a),EIdent(b)),EIdent(c))"},
      {"-a * b + c", "EBinop(+,EBinop(*,EUnop(-,true,EIdent(a)),EIdent(b)),EIdent(c))"},
      {"a - b - c", "EBinop(-,EBinop(-,EIdent(a),EIdent(b)),EIdent(c))"},
      {"a & b == c", "EBinop(==,EBinop(&,EIdent(a),EIdent(b)),EIdent(c))"},
      {"a || b && c", "EBinop(||,EIdent(a),EBinop(&&,EIdent(b),EIdent(c)))"},
      {"1 + 2 ... 5", "EBinop(...,EBinop(+,EConst(CInt(1)),EConst(CInt(2))),EConst(CInt(5)))"},
      {"a = b += c", "EBinop(=,EIdent(a),EBinop(+=,EIdent(b),EIdent(c)))"},
      {"!a || b", "EBinop(||,EUnop(!,true,EIdent(a)),EIdent(b))"},
      {"-a = b", "EBinop(=,EUnop(-,true,EIdent(a)),EIdent(b))"},
      {"-(a + b)", "EUnop(-,true,EParent(EBinop(+,EIdent(a),EIdent(b))))"},
      // Operators without a priority group to the left and never move below or let another move below them.
      {"a ! b ! c", "EBinop(!,EBinop(!,EIdent(a),EIdent(b)),EIdent(c))"},
      {"a ! b + c", "EBinop(!,EIdent(a),EBinop(+,EIdent(b),EIdent(c)))"},
      {"a + b ! c", "EBinop(+,EIdent(a),EBinop(!,EIdent(b),EIdent(c)))"},
      {"a == b ? c : d", "ETernary(EBinop(==,EIdent(a),EIdent(b)),EIdent(c),EIdent(d))"},
      {"x = a ? b : c", "EBinop(=,EIdent(x),ETernary(EIdent(a),EIdent(b),EIdent(c)))"},
      {"a ? b : c ? d : e", "ETernary(EIdent(a),EIdent(b),ETernary(EIdent(c),EIdent(d),EIdent(e)))"},
      {"-5", "EConst(CInt(-5))"},
      {"-2.5", "EConst(CFloat(-2.5))"},
      {"- -1", "EConst(CInt(1))"},
      {"-2147483648", "EConst(CFloat(-2147483648))"},
      {"-0x80000000", "EConst(CInt(-2147483648))"},
      {"-1 * 2", "EBinop(*,EUnop(-,true,EConst(CInt(1))),EConst(CInt(2)))"},
      {"-x.y", "EUnop(-,true,EField(EIdent(x),y))"},
      {"+a", "EUnexpected(+)"},
      {"a++ + 1", "EBinop(+,EUnop(++,false,EIdent(a)),EConst(CInt(1)))"},
      {"++a", "EUnop(++,true,EIdent(a))"},
      {"(a)++", "EUnexpected(++)"},
      {"a.b(c)[d]", "EArray(ECall(EField(EIdent(a),b),[EIdent(c)]),EIdent(d))"},
      {"a.if", "EField(EIdent(a),if)"},
      {"f()", "ECall(EIdent(f),[])"},
      {"f(a,)", "EUnexpected())"},
  });
}

// A bracketed loop becomes a block that declares an empty array, runs the loop and ends with the
// array's name as its value. The push wraps the innermost expression, so in "for (i in a) if (i >
// 0) i" it sits inside the EIf and rejected items add nothing. The second such loop in one text is
// named __a_1, which keeps the two arrays apart. Parenthesised names turn into parameters only
// when an arrow follows: (a : Int) alone is a type check, and a + 1 in the list makes the comma
// unexpected.
TEST(ZscriptParser, LiteralsLambdasAndComprehensions) {
  expectShapes({
      {"{}", "EObject([])"},
      {"{a: 1, b: 2,}", "EObject([{name: a, e: EConst(CInt(1))},{name: b, e: EConst(CInt(2))}])"},
      {"{if: 1}", "EObject([{name: if, e: EConst(CInt(1))}])"},
      {"{a}", "EUnexpected(})"},
      {"{'a': 1}", "EUnexpected(:)"},
      {"[1 2 3]", "EArrayDecl([EConst(CInt(1)),EConst(CInt(2)),EConst(CInt(3))])"},
      {"[1, 2, ]", "EArrayDecl([EConst(CInt(1)),EConst(CInt(2))])"},
      {"[1,,2]", "EUnexpected(,)"},
      {"[1, 2 => 3]", "EArrayDecl([EConst(CInt(1)),EBinop(=>,EConst(CInt(2)),EConst(CInt(3)))])"},
      {"[a => 1, b => 2]",
       "EArrayDecl([EBinop(=>,EIdent(a),EConst(CInt(1))),EBinop(=>,EIdent(b),EConst(CInt(2)))])"},
      {"x -> x + 1", "EFunction([{name: x}],EReturn(EBinop(+,EIdent(x),EConst(CInt(1)))),null,null)"},
      {"(x, y) -> x", "EFunction([{name: x},{name: y}],EReturn(EIdent(x)),null,null)"},
      {"(x : Int) -> x", "EFunction([{name: x, t: CTPath([Int],null)}],EReturn(EIdent(x)),null,null)"},
      {"(a : Int)", "ECheckType(EIdent(a),CTPath([Int],null))"},
      {"(a + 1, b) -> 0", "EUnexpected(,)"},
      {"() -> 1", "EUnexpected())"},
      {"a.b -> 1", "EUnexpected(->)"},
      {"[for (i in a) i * 2]",
       "EBlock([EVar(__a_0,null,EArrayDecl([])),EFor(i,EIdent(a),ECall(EField(EIdent(__a_0),push),"
       "[EBinop(*,EIdent(i),EConst(CInt(2)))])),EIdent(__a_0)])"},
      {"[for (i in a) if (i > 0) i]; [while (c) x]",
       "EBlock([EBlock([EVar(__a_0,null,EArrayDecl([])),EFor(i,EIdent(a),EIf(EBinop(>,EIdent(i),EConst(CInt(0))),"
       "ECall(EField(EIdent(__a_0),push),[EIdent(i)]),null)),EIdent(__a_0)]),"
       "EBlock([EVar(__a_1,null,EArrayDecl([])),EWhile(EParent(EIdent(c)),ECall(EField(EIdent(__a_1),push),[EIdent(x)])),"
       "EIdent(__a_1)])])"},
      {"@m x", "EUnexpected(@m)"},
  });
  // The tree tells @m from @m(): without parentheses the argument list is null, with empty ones it
  // is an empty list.
  expectShapes({{"@m(1, 2) x", "EMeta(m,[EConst(CInt(1)),EConst(CInt(2))],EIdent(x))"},
                {"@m x", "EMeta(m,null,EIdent(x))"},
                {"@m() x", "EMeta(m,[],EIdent(x))"}},
               false, true);
  // The text that fails at its colon in the first table; quoted field names need the JSON switch.
  expectShapes({{"{'a': 1}", "EObject([{name: a, e: EConst(CInt(1))}])"}}, false, false, true);
}

// A semicolon after the first branch of an if may still be followed by else; when something else
// follows, as in "if (a) b; c", it ends the statement. Parentheses around a while or switch
// subject belong to the expression, so they show up as EParent and may be left out. Each case body
// is an EBlock even when empty, while the default body here is the bare expression. With types
// off, a catch accepts Dynamic alone and stores a null type, and "var x : Int" fails at the colon.
TEST(ZscriptParser, KeywordForms) {
  expectShapes({
      {"if (a) b", "EIf(EIdent(a),EIdent(b),null)"},
      {"if (a) b; else c", "EIf(EIdent(a),EIdent(b),EIdent(c))"},
      {"if (a) b else c", "EIf(EIdent(a),EIdent(b),EIdent(c))"},
      {"if (a) b; c", "EBlock([EIf(EIdent(a),EIdent(b),null),EIdent(c)])"},
      {"else b", "EUnexpected(else)"},
      {"while (i < 3) i++;", "EWhile(EParent(EBinop(<,EIdent(i),EConst(CInt(3)))),EUnop(++,false,EIdent(i)))"},
      {"while i < 3 i++;", "EWhile(EBinop(<,EIdent(i),EConst(CInt(3))),EUnop(++,false,EIdent(i)))"},
      {"while (a) ++i;", "EWhile(EParent(EIdent(a)),EUnop(++,true,EIdent(i)))"},
      {"do i++ while (i < 3);", "EDoWhile(EParent(EBinop(<,EIdent(i),EConst(CInt(3)))),EUnop(++,false,EIdent(i)))"},
      {"do i++; while (i < 3);", "EUnexpected(;)"},
      {"for (i in 0...3) a;", "EFor(i,EBinop(...,EConst(CInt(0)),EConst(CInt(3))),EIdent(a))"},
      {"for (i = 0; i < 3; i++) x;", "EUnexpected(=)"},
      {"var x;", "EVar(x,null,null)"},
      {"var = 1", "EUnexpected(=)"},
      {"var x : Int = 1;", "EUnexpected(:)"},
      {"function f(a, ?b) { return a; }",
       "EFunction([{name: a},{name: b, opt: true}],EBlock([EReturn(EIdent(a))]),f,null)"},
      {"function () {}", "EFunction([],EObject([]),null,null)"},
      {"inline function f() {}", "EFunction([],EObject([]),f,null)"},
      {"inline var x", "EUnexpected(inline)"},
      {"function (x : Int) x", "EUnexpected(:)"},
      {"function (a,) a", "EUnexpected())"},
      {"return;", "EReturn(null)"},
      {"return 1", "EReturn(EConst(CInt(1)))"},
      {"return", "EUnexpected(<eof>)"},
      {"new Foo()", "ENew(Foo,[])"},
      {"new a.b.Foo(1).x", "EField(ENew(a.b.Foo,[EConst(CInt(1))]),x)"},
      {"new C;", "EUnexpected(;)"},
      {"throw a", "EThrow(EIdent(a))"},
      {"try a catch (e : Dynamic) b", "ETry(EIdent(a),e,null,EIdent(b))"},
      {"try a catch (e : String) b", "EUnexpected(String)"},
      {"switch (x) { case 1, 2: a; b; case 3: default: c; }",
       "ESwitch(EParent(EIdent(x)),[{values: [EConst(CInt(1)),EConst(CInt(2))], expr: EBlock([EIdent(a),EIdent(b)])},"
       "{values: [EConst(CInt(3))], expr: EBlock([])}],EIdent(c))"},
      {"switch x { }", "ESwitch(EIdent(x),[],null)"},
      {"switch (x) { default: a; default: b; }", "EUnexpected(default)"},
      {"switch (x) { foo: }", "EUnexpected(foo)"},
      {"case", "EIdent(case)"},
      {"break; continue", "EBlock([EBreak,EContinue])"},
  });
  // The same forms with types on. The type {a : Int} ends in a brace, so the var after it needs no
  // semicolon.
  expectShapes(
      {
          {"function f(a : Int = 1) : Int return a;",
           "EFunction([{name: a, t: CTPath([Int],null), value: EConst(CInt(1))}],EReturn(EIdent(a)),f,CTPath([Int],null))"},
          {"var x : Int = 1;", "EVar(x,CTPath([Int],null),EConst(CInt(1)))"},
          {"var x : {a : Int} var y", "EBlock([EVar(x,CTAnon([{name: a, t: CTPath([Int],null)}]),null),EVar(y,null,null)])"},
          {"try a catch (e : String) b", "ETry(EIdent(a),e,CTPath([String],null),EIdent(b))"},
      },
      true);
}

// In Array<Array<Int>> the two closing signs touch and must still end two parameter lists. Chained
// arrows collapse into one function type: Int -> Float -> String takes two arguments and returns
// String. Parentheses around Float -> String keep it a function of its own, held in a CTParent. A
// parenthesised list is the argument list only if an arrow follows, so (Int) alone is a CTParent
// as well.
TEST(ZscriptParser, Types) {
  // Types are reached without switches through a checked expression.
  expectShapes({
      {"(a : Array<Array<Int>>)", "ECheckType(EIdent(a),CTPath([Array],[CTPath([Array],[CTPath([Int],null)])]))"},
      {"(a : Map<String,Int>)", "ECheckType(EIdent(a),CTPath([Map],[CTPath([String],null),CTPath([Int],null)]))"},
      {"(a : Int -> Float -> String)",
       "ECheckType(EIdent(a),CTFun([CTPath([Int],null),CTPath([Float],null)],CTPath([String],null)))"},
      {"(a : (Int, Float) -> String)",
       "ECheckType(EIdent(a),CTFun([CTPath([Int],null),CTPath([Float],null)],CTPath([String],null)))"},
      {"(a : Int -> (Float -> String))",
       "ECheckType(EIdent(a),CTFun([CTPath([Int],null)],CTParent(CTFun([CTPath([Float],null)],CTPath([String],null)))))"},
      {"(a : () -> Void)", "ECheckType(EIdent(a),CTFun([],CTPath([Void],null)))"},
      {"(a : (Int))", "ECheckType(EIdent(a),CTParent(CTPath([Int],null)))"},
      {"(a : (x : Int) -> Void)", "EUnexpected(:)"},
      {"(a : (?x : Int) -> Void)", "EUnexpected(?)"},
      {"(a : { var a : Int; b : String, })",
       "ECheckType(EIdent(a),CTAnon([{name: a, t: CTPath([Int],null)},{name: b, t: CTPath([String],null)}]))"},
      {"(a : { var a : Int })", "EUnexpected(})"},
      {"(a : a.b.C)", "ECheckType(EIdent(a),CTPath([a,b,C],null))"},
  });
  // Named and optional arguments, refused at the colon and the question mark above, need the types
  // switch. A default value has an error of its own.
  expectShapes(
      {
          {"(a : (x : Int, ?y : Int) -> Void)",
           "ECheckType(EIdent(a),CTFun([CTNamed(x,CTPath([Int],null)),CTNamed(y,CTOpt(CTPath([Int],null)))],"
           "CTPath([Void],null)))"},
          {"(a : (x : Int = 1) -> Void)", "ECustom(Default values not allowed in function types)"},
          {"(a : { @m a : Int, b : Int })",
           "ECheckType(EIdent(a),CTAnon([{name: a, t: CTPath([Int],null), meta: [{name: m}]},"
           "{name: b, t: CTPath([Int],null)}]))"},
      },
      true);
}

// Runs with the parser's default switches, and ends each declaration with a semicolon so that
// their number and order show in the string.
std::string moduleShape(std::string_view text) {
  Parser p;
  try {
    std::string out;
    for (const ModuleDecl& d : p.parseModule(text)) out += toString(d) + ";";
    return out;
  } catch (const ScriptError& e) {
    return toString(e.error());
  }
}

TEST(ZscriptParser, ModuleDeclarations) {
  EXPECT_EQ(moduleShape("package a.b; import a.b.*; import c;"),
            "DPackage([a,b]);DImport([a,b],true);DImport([c],false);");
  // Clauses may repeat for implements, and the interfaces keep their written order.
  EXPECT_EQ(moduleShape("private extern class A extends B implements C implements D { }"),
            "DClass({name: A, params: {}, meta: [], isPrivate: true, extend: CTPath([B],null), "
            "implement: [CTPath([C],null),CTPath([D],null)], fields: [], isExtern: true});");
  EXPECT_EQ(moduleShape("class A<T> {}"), "EInvalidOp(Unsupported class type parameters)");
  EXPECT_EQ(moduleShape("typedef T = { a : Int }"),
            "DTypedef({name: T, params: {}, meta: [], isPrivate: false, t: CTAnon([{name: a, t: CTPath([Int],null)}])});");
  EXPECT_EQ(moduleShape("typedef T = Int; class A {}"), "EUnexpected(;)");
  // The field s ends with the brace of its type, so the next field follows without a semicolon.
  // Accessors that were not written are absent from the text form, and access flags keep their
  // source order.
  EXPECT_EQ(moduleShape("class A { var x(get, set) : Int = 3; var s : { a : Int } @m public static function f() a }"),
            "DClass({name: A, params: {}, meta: [], isPrivate: false, extend: null, implement: [], fields: ["
            "{name: x, meta: [], kind: KVar({get: get, set: set, expr: EConst(CInt(3)), type: CTPath([Int],null)}), access: []},"
            "{name: s, meta: [], kind: KVar({type: CTAnon([{name: a, t: CTPath([Int],null)}])}), access: []},"
            "{name: f, meta: [{name: m}], kind: KFunction({args: [], expr: EIdent(a)}), access: [APublic,AStatic]}], "
            "isExtern: false});");
  EXPECT_EQ(moduleShape("class A { function f() a; var y; }"), "EUnexpected(;)");
  // Unlike the last statement of a script, a field with a value cannot leave out its semicolon
  // before the closing brace.
  EXPECT_EQ(moduleShape("class A { var x = 1 }"), "EUnexpected(})");
  EXPECT_EQ(moduleShape("enum E {}"), "EUnexpected(enum)");
}

TEST(ZscriptParser, ParserIsReusableAfterAFailure) {
  Parser p;
  EXPECT_EQ(parseShape(p, "f(a,)"), "EUnexpected())");
  EXPECT_EQ(parseShape(p, "f()"), "ECall(EIdent(f),[])");
  // This failure leaves both an #if and a parenthesis open; neither may leak into the parse that
  // follows.
  EXPECT_EQ(parseShape(p, "#if X (a"), "EInvalidPreprocessor(Unclosed)");
  EXPECT_EQ(parseShape(p, "[for (i in a) i]; __a_0"),
            "EBlock([EBlock([EVar(__a_0,null,EArrayDecl([])),EFor(i,EIdent(a),ECall(EField(EIdent(__a_0),push),"
            "[EIdent(i)])),EIdent(__a_0)]),EIdent(__a_0)])");
}

// The forms that hand a failure back give what the throwing ones throw: the first failure, however deep in the
// nesting it happens and whatever follows it, with the line count where the throw leaves it.
TEST(ZscriptParser, HandedBackFailuresAreTheThrownOnes) {
  // Several texts hold more trouble after the first failure, such as the @ closing the first one,
  // which must not replace it. The last text parses, so the success path is compared too.
  const std::string_view texts[] = {"f(a,) @",
                                    "{ a: [1, (2 ?] }\n#",
                                    "a;\nb +\n'abc\n",
                                    "a\n/* x\n",
                                    "a = \"\\q\"",
                                    "#if (X && ) a #end",
                                    "#if X a\n",
                                    "switch x { case 1: case }",
                                    "function (a b) a",
                                    "x.1",
                                    "1e(",
                                    "[for (i in a) i];\nf(1)"};
  for (const std::string_view text : texts) {
    Parser thrown, handed;
    const std::string expected = parseShape(thrown, text);
    std::optional<Error> failure;
    const ExprPtr tree = handed.tryParseString(text, failure);
    // Exactly one of the two is set: a null tree comes with a failure, a tree comes without one.
    EXPECT_EQ(tree == nullptr, failure.has_value()) << text;
    EXPECT_EQ(tree ? toString(tree) : toString(*failure), expected) << text;
    EXPECT_EQ(handed.line, thrown.line) << text;
    // The handed-back failure must not stick to the parser, so the same object has to parse a good
    // text next.
    EXPECT_EQ(parseShape(handed, "a + b"), "EBinop(+,EIdent(a),EIdent(b))") << text;
  }
  Parser p;
  p.allowTypes = true;
  std::optional<Error> failure;
  EXPECT_TRUE(p.tryParseModule("class A { var x : (a : Int = 1) -> Int; }", failure).empty());
  ASSERT_TRUE(failure);
  EXPECT_EQ(toString(*failure), "ECustom(Default values not allowed in function types)");
  // failure still holds the error from the call above; a successful parse has to reset it, or
  // callers that reuse the variable would see a stale one.
  EXPECT_EQ(p.tryParseModule("package a; import b;", failure).size(), 2u);
  EXPECT_FALSE(failure);
}

TEST(ZscriptParser, HostileNestingAndLengthEndWithAnError) {
  const std::string custom = "ECustom(";
  // Trees and errors both begin with E, so these rows ask only that the parse returns instead of
  // exhausting the stack on 100000 nested openings or a very long run of tokens.
  for (const std::string& text : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                                  std::string(100000, '['), std::string(100000, '{'), std::string(100000, '-') + "1",
                                  "a" + std::string(100000, '.') , "#if X " + std::string(50000, '#') + "if X",
                                  "1e1e1e1e1e1e1e1e1e" + std::string(100000, 'e')}) {
    Parser p;
    const std::string shape = parseShape(p, text);
    EXPECT_TRUE(shape.rfind("E", 0) == 0) << shape.substr(0, 80);
  }
  // No parentheses here, yet each +1 puts the sum so far one level deeper on the left, so a long
  // flat text also makes a deep tree and has to meet a limit. Only the ECustom prefix is compared,
  // which leaves the message free to change.
  std::string sum = "1";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  Parser p;
  EXPECT_EQ(parseShape(p, sum).rfind(custom, 0), 0u);
  std::string nested = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(parseShape(p, nested).rfind(custom, 0), 0u);
  // Within the limits, a long chain still parses.
  std::string chain = "a";
  for (int i = 0; i < 300; ++i) chain += " + a";
  // The same parser, after two refusals, still takes 300 additions. The prefix shows the sums
  // nesting to the left.
  EXPECT_EQ(parseShape(p, chain).rfind("EBinop(+,EBinop(+,", 0), 0u);
  std::string fields = "a";
  for (int i = 0; i < 300; ++i) fields += ".b";
  EXPECT_EQ(parseShape(p, fields).rfind("EField(", 0), 0u);
}

}  // namespace
}  // namespace zscript
