/*
 * Runs short scripts through the parser and the interpreter and compares what comes out with fixed
 * answers: values with their kind, error texts, step counts and the number of containers left
 * alive. Table tests go through expectAll, which gives each script an interpreter of its own.
 * Tests about globals, limits or recovery keep one interpreter over several runs, and there the
 * order of the runs matters, since globals outlive a run. The tests on leaks run the cycle
 * collector before they count, except where a return alone must free the values.
 */
#include "base/zscript/Interp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/zscript/HostMath.hpp"
#include "base/zscript/Parser.hpp"
#include "logic/Node.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"

namespace zscript {
namespace interp_test {

using platform::Dynamic;
using Kind = Dynamic::Kind;

Dynamic run(Interp& interp, const std::string& source) { return interp.execute(Parser().parseString(source)); }
// The interpreter is gone when this returns, so it suits results that are plain values or scripts
// run for their side effects. A returned script function could no longer be called.
Dynamic run(const std::string& source) {
  Interp interp;
  return run(interp, source);
}

// The text a failure carries: an Error's text form, a thrown text or a thrown value's text.
std::string failure(Interp& interp, const std::string& source) {
  // ScriptError is caught ahead of std::exception to read the Error it carries; a text thrown by a
  // script or a host arrives through the second handler.
  try {
    run(interp, source);
  } catch (const ScriptError& e) {
    return toString(e.error());
  } catch (const std::exception& e) {
    return e.what();
  }
  // A marker instead of an empty text, so that a run that ended well cannot be taken for an error
  // without words.
  return "(no failure)";
}
std::string failure(const std::string& source) {
  Interp interp;
  return failure(interp, source);
}

// How a result reads in the tables below: its kind, then its text form.
std::string shown(const Dynamic& v) {
  // Indexed by the numeric value of Dynamic::Kind, so the names must stand in the order of that
  // enum. If a kind is added or moved there, this list has to follow, or results are labelled
  // wrongly.
  static const char* const kinds[] = {"Null", "Bool", "Int", "Float", "Text", "List",
                                      "Object", "Function", "Host", "Map", "Enum"};
  std::string kind = kinds[static_cast<int>(v.kind())];
  if (v.isFloat()) {
    // NaN and the infinities get spellings of their own here, so the tables do not depend on how
    // toText writes them.
    double d = v.asFloat();
    if (std::isnan(d)) return kind + " NaN";
    if (std::isinf(d)) return kind + (d > 0 ? " inf" : " -inf");
  }
  // Putting the kind first lets a table tell Int 3 from Float 3, which may have the same text.
  return kind + " " + v.toText();
}

struct Case {
  const char* source;
  const char* expected;
};

// Runs the scripts one by one and reports a mismatch together with its source, without stopping at
// the first.
void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A fresh interpreter per case, because assigned names become globals that last: a case that
    // sets x would otherwise change what "x++" gives in a later one.
    Interp interp;
    std::string got;
    try {
      got = shown(run(interp, c.source));
    } catch (const std::exception& e) {
      // An exception becomes part of the result, so a table can also expect a failure, as in
      // "failed: EUnknownVariable(v)".
      got = std::string("failed: ") + e.what();
    }
    EXPECT_EQ(got, c.expected) << c.source;
  }
}

// Small whole results become Int and larger ones Float: 0.5 + 2.5 is Int 3, while 200 + 100 is
// Float 300. A product of two Ints wraps to 32 bits: 255 * 16777216 is 4278190080 and comes out as
// -16777216. In (200 + 56) * 16777216 the left side is already a Float, so 4294967296 stays. The
// form a *= b does not wrap either. Shift counts are taken modulo 32, so 1 << 33 equals 1 << 1.
TEST(InterpValues, NumbersFollowTheWholeNumberRuleAndWrapOnlyWhereSaid) {
  expectAll({
      {"1 + 2", "Int 3"},
      {"0.5 + 2.5", "Int 3"},
      {"200 + 100", "Float 300"},
      {"2.0", "Int 2"},
      {"256.0", "Float 256"},
      {"-2.0", "Float -2"},
      {"-1", "Int -1"},
      {"0.5", "Float 0.5"},
      {"2147483647 + 1", "Float 2147483648"},
      {"65536 * 65536", "Int 0"},
      {"(1 << 31) - 1", "Float 2147483647"},
      {"255 * 16777216", "Float -16777216"},
      {"(200 + 56) * 16777216", "Float 4294967296"},
      {"3 - 1", "Int 2"},
      {"1000 - 1", "Float 999"},
      {"7 % -3", "Int 1"},
      {"-7 % 3", "Int -1"},
      {"1 / 0", "Float inf"},
      {"0 / 0", "Float NaN"},
      {"5 % 0", "Float NaN"},
      {"-1 >>> 0", "Int -1"},
      {"-1 >>> 1", "Int 2147483647"},
      {"1 << 33", "Int 2"},
      {"~0", "Int -1"},
      {"6 & 3 | 8 ^ 1", "Int 11"},
      {"'3' * '4'", "Int 12"},
      {"'x' * 2", "Int 0"},
      {"null - 1", "Int -1"},
      {"a = 65536; a *= 65536; a", "Float 4294967296"},
      {"a = 7; a -= 1000; a", "Float -993"},
      {"a = 5; a <<= 33; a", "Int 10"},
      {"var i = 254; i++; var j = i; i++; [j, i]", "List [255,256]"},
      {"var i = 0; i--; var j = i; i--; [j, i]", "List [-1,-2]"},
      {"var s = 200; s += 55; var t = 200; t += 56; [s, t, s + 1]", "List [255,256,256]"},
      {"var a = 2147483647; var b = a; a += 1; b++; [a, b, 2147483647 + 2147483647]",
       "List [2147483648,2147483648,4294967294]"},
      {"var i = 255; i++; i", "Float 256"},
      {"var s = 250; s += 6; s", "Float 256"},
  });
}

// With a text, a Bool or null on one side, + joins texts, so null + null is "nullnull". A text
// compared with a number is unequal and neither smaller nor larger. Lists are equal to each other
// when they are the same list. As a condition, 1 and true hold, but 2 and 'yes' do not, so "if
// (2)" takes the else branch.
TEST(InterpValues, AdditionJoinsTextsAndComparisonsFollowTheirClasses) {
  expectAll({
      {"1 + 'a'", "Text 1a"},
      {"'a' + 1.5", "Text a1.5"},
      {"true + 1", "Text true1"},
      {"null + 1", "Text null1"},
      {"null + null", "Text nullnull"},
      {"null + 'x'", "Text nullx"},
      {"'1' == 1", "Bool false"},
      {"'1' != 1", "Bool true"},
      {"'b' < 1 || 'b' > 1 || 'b' <= 1 || 'b' >= 1", "Bool false"},
      {"'abc' < 'abd' && 'ab' < 'abc'", "Bool true"},
      {"null == null", "Bool true"},
      {"null == 0", "Bool false"},
      {"null < 1", "Bool false"},
      {"null <= null", "Bool true"},
      {"true == 1", "Bool true"},
      {"false == 0", "Bool true"},
      {"0 / 0 == 0 / 0", "Bool false"},
      {"0 / 0 != 0 / 0", "Bool true"},
      {"[1] == 0", "Bool true"},
      {"var a = [1]; a == a", "Bool true"},
      {"[1] == [1]", "Bool false"},
      {"2 && true", "Bool false"},
      {"1 && true", "Bool true"},
      {"1.0 && true", "Bool true"},
      {"!2", "Bool true"},
      {"!'yes'", "Bool true"},
      {"var n = 0; var f = function() { n++; return true; }; true || f(); false && f(); n", "Int 0"},
      {"if (2) 'a' else 'b'", "Text b"},
  });
}

// Assigning an undeclared name makes a global, and x++ on an unknown name starts from null, gives
// null and leaves 1. Calling a number gives 0 instead of failing. In a[i()] = v() the value is
// computed before the index, hence "vi". In the last case, continue leaves the inner x = 10 bound
// while the test runs, which ends the loop; the outer x is back at 0 after it.
TEST(InterpNames, GlobalsScopesAndDeclarations) {
  expectAll({
      {"", "Null null"},
      {"var x = 1", "Null null"},
      {"while (false) 1", "Null null"},
      {"1; 2; 3", "Int 3"},
      {"return 5; 6", "Int 5"},
      {"var x = 1; { var x = 2; } x", "Int 1"},
      {"var x = 1; var x = x + 1; x", "Int 2"},
      {"true = 0; true", "Int 0"},
      {"x = null; x", "Null null"},
      {"x++", "Null null"},
      {"x++; x", "Int 1"},
      {"++x", "Int 1"},
      {"var s = 'a'; s += 1; s", "Text a1"},
      {"var s = 'a'; var t = s; s += 'b'; t + s", "Text aab"},  // a copied text is not changed with it
      {"var s = 'a'; var l = [s]; s += 'b'; l[0] + s", "Text aab"},
      {"s = 'a'; t = s; s += t; t += 'c'; s + t", "Text aaac"},
      {"var s = 'a'; var t = s++; t + s", "Text aa1"},
      {"var s = 'a'; s--; s", "Text a-1"},
      {"var a = [1.5]; var r = a[0]++; [r, a[0]]", "List [1,2]"},
      {"var a = []; a[3] = 1; a", "List [null,null,null,1]"},
      {"var a = []; a[-1] = 5; a.length", "Int 0"},
      {"var a = []; a[10]", "Null null"},
      {"var o = {x: 1, x: 2}; o.x += 3; o.x", "Int 5"},
      {"5(1)", "Int 0"},
      {"var f = function() { var y = 1; return y; }; var y = 5; { f(); } y", "Int 5"},
      {"var log = []; var a = []; var i = function() { log.push('i'); return 0; };"
       "var v = function() { log.push('v'); return 1; }; a[i()] = v(); log.join('')",
       "Text vi"},
      {"var x = 0; while (x < 3) { var x = 10; continue; } x", "Int 0"},
  });
}

// Errors of the interpreter itself show their constructor, such as EUnknownVariable(x), while
// others are a bare text. Reading a field of null is an EInvalidAccess, but indexing null, calling
// it or calling a missing method gives "Null Object Reference". A compound assignment needs an
// existing name, unlike ++. In "var f = function() f()" the body cannot see f, because the
// function is made before the name is bound.
TEST(InterpNames, FailuresCarryTheirErrors) {
  struct Fail {
    const char* source;
    const char* expected;
  } cases[] = {
      {"x", "EUnknownVariable(x)"},
      {"x += 1", "EUnknownVariable(x)"},
      {"[1, 2 => 3]", "EInvalidOp(=>)"},
      {"(a) = 1", "EInvalidOp(=)"},
      {"(a) += 1", "EInvalidOp(+=)"},
      {"3++", "EInvalidOp(++)"},
      {"var o = null; o.x", "EInvalidAccess(x)"},
      {"var o = null; o.x = 1", "EInvalidAccess(x)"},
      {"var o = null; o.f()", "EInvalidAccess(f)"},
      {"var o = {}; o.missing()", "Null Object Reference"},
      {"var a = null; a[0]", "Null Object Reference"},
      {"var a = null; a[0] = 1", "Null Object Reference"},
      {"null()", "Null Object Reference"},
      {"(5).x = 1", "Invalid field:x"},
      {"break", "Invalid break"},
      {"continue", "Invalid continue"},
      {"[1 => 'a', 'b' => 2]", "Inconsistent key types"},
      {"['a' => 1, 2]", "=> expected"},
      {"new NoSuchClass()", "EUnknownVariable(NoSuchClass)"},
      {"throw 'boom'", "boom"},
      {"for (c in 'abc') 1", "EInvalidIterator(abc)"},
      {"for (c in 5) 1", "EInvalidIterator(5)"},
      {"for (c in true) 1", "EInvalidIterator(true)"},
      {"for (c in null) 1", "Null Object Reference"},
      {"function add(a, b) return a + b; add(1)", "Invalid number of parameters. Got 1, required 2 for function 'add'"},
      {"var f = function(a) a; f()", "Invalid number of parameters. Got 0, required 1"},
      {"var f = function() f(); f()", "EUnknownVariable(f)"},
  };
  // Uses the overload that builds a new interpreter, so a name set by one script is unknown to the
  // next.
  for (const Fail& c : cases) EXPECT_EQ(failure(c.source), c.expected) << c.source;
}

// A list loop looks at the length again each round, so items pushed by the body are visited: the
// list grows from 1 to 4 and n ends at 4. A closure made in a loop keeps that round's variable,
// giving [0,1,2]. When too few arguments are passed, the optional ones are left out first: f(1, 2)
// for (a, ?b, c) gives [1,null,2]. A named function can call itself, and surplus arguments are
// dropped.
TEST(InterpControl, LoopsSwitchesTriesAndLiterals) {
  expectAll({
      {"do { n++; } while (false); n", "Int 1"},
      {"var i = 0; while (true) { i++; if (i > 3) break; } i", "Int 4"},
      {"var n = 0; var i = 0; do { i++; if (i < 3) continue; n++; } while (i < 5); [i, n]", "List [5,3]"},
      {"var s = 0; for (i in 0...5) s += i; s", "Int 10"},
      {"var n = 0; for (i in 3...3) n++; n", "Int 0"},
      {"var i = 'outer'; for (i in 0...2) {} i", "Text outer"},
      {"var s = 0; for (v in [1, 2, 3]) s += v; s", "Int 6"},
      {"var a = [1]; var n = 0; for (v in a) { if (a.length < 4) a.push(v); n++; } n", "Int 4"},
      {"var s = 0; for (v in ['a' => 1, 'b' => 2]) s += v; s", "Int 3"},
      {"var k = 0; var it = {hasNext: function() return k < 3 ? 2 : 0.5, next: function() return k++};"
       "var n = 0; for (v in it) n += v; n",
       "Int 3"},
      {"var fs = []; for (i in 0...3) fs.push(function() return i); [fs[0](), fs[1](), fs[2]()]", "List [0,1,2]"},
      {"function add(a, b) return a + b; add(1, 2, 3)", "Int 3"},
      {"var f = function(a, ?b) return b; f(1)", "Null null"},
      {"var f = function(a, ?b, c) return [a, b, c]; f(1, 2)", "List [1,null,2]"},
      {"(function(x) x * 2)(4)", "Int 8"},
      {"(function(x) { x * 2; })(4)", "Int 8"},
      {"var x = 1; var f = function() x = 5; f(); x", "Int 5"},
      {"var x = 1; var f = function() return x; var x = 7; f()", "Int 1"},
      {"var outer = function() { function fact(n) return n < 2 ? 1 : n * fact(n - 1); return fact(5); }; outer()",
       "Int 120"},
      {"try throw 'x' catch (e : Dynamic) e", "Text x"},
      {"var n = 0; while (true) { try { n++; break; } catch (e : Dynamic) {} } n", "Int 1"},
      {"try undefinedName catch (e : Dynamic) e", "Enum EUnknownVariable(undefinedName)"},
      {"try null() catch (e : Dynamic) e", "Text Null Object Reference"},
      {"var f = function() { try { return 1; } catch (e : Dynamic) {} return 2; }; f()", "Int 1"},
      {"switch (2) { case 1, 2: 'a'; default: 'b'; }", "Text a"},
      {"switch ('1') { case 1: 'a'; }", "Null null"},
      {"switch (3) { case 1: 'a'; }", "Null null"},
      {"var m = ['a' => 1, 'a' => 2]; m['a']", "Int 2"},
      {"var m = [1 => 'x']; m[1] += 'y'; m[1]", "Text xy"},
      {"[]", "List []"},
      {"var o = {a: 1}; o.b = 2; o.a + o.b", "Int 3"},
      {"'abc'.length + [1, 2].length", "Int 5"},
      {"var o = {a: 1}; (o.a)", "Int 1"},
      {"[for (i in 0...3) i * 2]", "List [0,2,4]"},
      {"var f = function() { for (i in 0...10) if (i == 3) return i; return -1; }; f()", "Int 3"},
  });
}

// A switch over whole numbers jumps through a table; anything else, and a subject that is no number, still goes
// case by case by the equality rules.
TEST(InterpControl, SwitchesOverNumbersMatchAsTheirTestsWould) {
  // A Float subject matches when it is whole: 999.5 + 0.5 reaches case 1000, but 1.5 does not fall
  // to case 1. The first matching case wins and there is no falling through: setting s to 3 inside
  // case 1 does not run case 3. The subject is computed once, so n++ is compared as 0. In the last
  // script, i = 1 takes the continue and skips the count, which leaves n at 2.
  expectAll({
      {"[for (v in [0, 1, 2, 3, 4, 5]) switch (v) { case 1: 'a'; case 3, 4: 'b'; default: 'd'; }]",
       "List [d,a,d,b,b,d]"},
      {"switch (1) { case 1: 'a'; case 0, 1: 'b'; }", "Text a"},
      {"var x = 999.5; x += 0.5; switch (x) { case 999: 'a'; case 1000: 'b'; default: 'c'; }", "Text b"},
      {"switch (1000) { case 1000: 'a'; case 1001: 'b'; }", "Text a"},
      {"switch (1.5) { case 1: 'a'; case 2: 'b'; default: 'c'; }", "Text c"},
      {"switch ({}) { case 0: 'zero'; default: 'other'; }", "Text zero"},
      {"switch (true) { case 1: 'one'; default: 'other'; }", "Text one"},
      {"switch ('1') { case 0, 1, 2: 'a'; default: 'b'; }", "Text b"},
      {"switch (1000000) { case 0: 'a'; case 1000000: 'b'; }", "Text b"},
      {"var s = 1; switch (s) { case 1: s = 3; case 3: s = 9; }; s", "Int 3"},
      {"var n = 0; switch (n++) { case 0: 'a'; case 1: 'b'; }", "Text a"},
      {"var n = 0; var i = 0; while (i < 3) { switch (i) { case 1: { i++; continue; } default: n++; } i++; } n",
       "Int 2"},
  });
}

// A loop whose test reads items or fields repeats the test at the bottom: each round still tests once and counts
// once, `continue` still tests, and the test still sees what the body changed.
TEST(InterpControl, LoopsTestingItemsAndFieldsRunTheirRoundsAsBefore) {
  // Third script: i = 1 adds 1, i = 2 continues, i = 3 adds 3, i = 4 continues, then a[4] is 0, so
  // s * 10 + i is 44. Last script: a[0] goes from 5 to 1 to -3 in two rounds, so 2 * 100 - 3 is
  // 197.
  expectAll({
      {"var a = [1, 2, 3, 0]; var i = 0; while (a[i] > 0) i++; i", "Int 3"},
      {"var a = [0]; var i = 0; while (a[i] > 0) i++; i", "Int 0"},
      {"var a = [1, 2, 3, 4, 0]; var i = 0; var s = 0;"
       "while (a[i] != 0) { i++; if (i % 2 == 0) continue; s += i; } s * 10 + i",
       "Int 44"},
      {"var o = {n: 0}; while (o.n < 5 && !(o.n == 3)) o.n++; o.n", "Int 3"},
      {"var o = {n: 0}; var k = 1; while (o.n < 5 && o.n != 9) o.n++; k = 3; k + o.n", "Int 8"},
      {"var a = [5, 4]; var n = 0; while (a[0] > 0) { a[0] = a[0] - a[1]; n++; } n * 100 + a[0]", "Int 197"},
  });
  // The step budget ends such a loop after as many rounds as before.
  InterpLimits limits;
  // Small enough that the loop below, which wants 1000 rounds, is cut off early.
  limits.maxSteps = 50;
  Interp interp(limits);
  EXPECT_NE(failure(interp, "o = {x: 0}; while (o.x < 1000) o.x++;").find("limit"), std::string::npos);
  // The global o survives the failed run and shows how far it came: fifty rounds completed before
  // the step that was refused.
  EXPECT_EQ(shown(run(interp, "o.x")), "Int 50");
}

TEST(InterpNames, TopLevelNamedFunctionsAndAssignedNamesOutliveTheRun) {
  // One interpreter for the whole test, since the point is what later runs still find.
  Interp interp;
  run(interp, "{ function twice(x) return x * 2; } counter = 1;");
  // The function was declared inside a block, yet it is a global afterwards: (1 + 2) * 2 is 6.
  EXPECT_EQ(run(interp, "twice(counter + 2)").asInt(), 6);
  run(interp, "counter++");
  EXPECT_EQ(interp.variables().get("counter").asInt(), 2);
  // A function named inside another one is local to that call.
  run(interp, "var f = function() { function inner() return 1; return inner(); }; f()");
  // The run before has just called inner successfully, so this shows that the name went away with
  // the call of f.
  EXPECT_EQ(failure(interp, "inner()"), "EUnknownVariable(inner)");
  // A failure leaves what changed before it.
  EXPECT_EQ(failure(interp, "kept = 3; null()"), "Null Object Reference");
  EXPECT_EQ(interp.variables().get("kept").asInt(), 3);
  // null is an ordinary entry in the table of globals, with a null value, so has() and get() must
  // both be asked to tell it from a missing name.
  EXPECT_TRUE(interp.variables().has("null"));
  EXPECT_TRUE(interp.variables().get("null").isNull());
}

TEST(InterpHost, TraceHandsOnTheFirstArgumentAndTheRest) {
  // Must exist before the run, since it collects the messages that are traced while it is alive.
  platform::system::TraceCapture capture;
  run("trace('hello', 1, [2]); trace()");
  // Has to stop the test, because both records are indexed below.
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[0].file, "zscript");
  EXPECT_EQ(capture.records()[0].line, 0);
  EXPECT_EQ(capture.records()[0].message, "hello, 1, [2]");
  // A call without arguments still writes a record, with null as its message.
  EXPECT_EQ(capture.records()[1].message, "null");
  Dynamic position = Interp::posInfos();
  EXPECT_EQ(position.field("fileName").asText(), "zscript");
}

TEST(InterpHost, MathAndStdAreReadOnlyAndNewBuildsNothing) {
  Interp interp;
  // The script sees Math and Std because the host stores them as variables here.
  interp.variables().set("Math", HostMath::make());
  interp.variables().set("Std", HostStd::make());
  EXPECT_EQ(run(interp, "Math.floor(2.7) + Std.int('41') ").asInt(), 43);
  EXPECT_EQ(failure(interp, "Math.PI = 3"), "Invalid field:PI");
  EXPECT_DOUBLE_EQ(run(interp, "Math.PI").asFloat(), M_PI);
  // The same refusal can be caught by the script, where it arrives as a plain text and not as an
  // enum value.
  EXPECT_EQ(run(interp, "try { Math.PI = 3; 0; } catch (e : Dynamic) e").asText(), "Invalid field:PI");
  // No class is reachable by name, a registered block's included.
  ASSERT_TRUE(logic::NodeRegistry::instance().has("logic.triggers.Keyboard"));
  EXPECT_EQ(failure(interp, "new logic.triggers.Keyboard()"), "EUnknownVariable(logic.triggers.Keyboard)");
  // Once the name resolves to some value, new no longer fails but gives null: it calls no
  // constructor, neither for an object nor for the Math host held in a variable.
  interp.variables().set("logic", Dynamic::object());
  EXPECT_TRUE(run(interp, "new logic()").isNull());
  EXPECT_TRUE(run(interp, "var Cls = Math; new Cls(1)").isNull());
}

TEST(InterpHost, FunctionValuesCanBeCalledByTheHostAfterTheRun) {
  Interp interp;
  Dynamic add = run(interp, "var base = 10; function(a, b) return base + a + b");
  ASSERT_TRUE(add.isFunction());
  // The closure still reads base from the finished run: 10 + 1 + 2 is 13. This works while the
  // interpreter that made the function is alive.
  EXPECT_EQ(add.call({1, 2}).asInt(), 13);
  EXPECT_EQ(run(interp, "[3, 1, 2].map(function(v) v * 2).join(',')").asText(), "6,2,4");
}

// Several scripts wrap their endless work in try and catch on purpose. If a script could catch the
// limit error, it would carry on and never end, so LimitError has to pass through its handlers.
// The sort case shows that the limit also holds inside a callback run by a built-in method.
TEST(InterpLimits, EndlessOrDeepProgramsEndWithAnUncatchableError) {
  InterpLimits limits;
  limits.maxSteps = 100'000;
  const char* endless[] = {
      "while (true) {}",
      "while (true) try { 1; } catch (e : Dynamic) {}",
      "function f(n) return f(n + 1); f(0)",
      "function f(n) { try { return f(n + 1); } catch (e : Dynamic) { return f(n + 1); } } f(0)",
      "var f = function(n) return n + 1; var i = 0; while (true) try { i = f(i); } catch (e : Dynamic) {}",
      "var a = [1]; [1, 2].sort(function(x, y) { while (true) {} return 0; })",
      // Each round declares again in the loop's own scope, keeping the growing text it shadows.
      "var s = 'a'; while (true) s += var s = 'a'",
  };
  for (const char* source : endless) {
    Interp interp(limits);
    bool limited = false;
    try {
      run(interp, source);
    } catch (const LimitError& e) {
      // LimitError still carries an ordinary ECustom error, and its text must mention a limit.
      limited = e.error().kind == Error::ECustom && std::string(e.what()).find("limit") != std::string::npos;
    }
    EXPECT_TRUE(limited) << source;
    // The interpreter stays usable.
    EXPECT_EQ(run(interp, "1 + 1").asInt(), 2) << source;
  }
}

TEST(InterpLimits, RecursionOf100000CallsEndsAtTheDepthLimit) {
  Interp interp;
  std::string message = failure(interp, "function f(n) return n == 0 ? 0 : 1 + f(n - 1); f(100000)");
  EXPECT_NE(message.find("limit"), std::string::npos) << message;
  // The function stays a global although the run that declared it failed, and 50 levels are within
  // the limit, each adding 1.
  EXPECT_EQ(run(interp, "f(50)").asInt(), 50);
}

TEST(InterpLimits, TextsAndListsStopAtTheirCap) {
  InterpLimits limits;
  // Doubling reaches the caps in a few dozen rounds, so with this budget the steps cannot be what
  // ends the loops.
  limits.maxSteps = 10'000'000;
  Interp interp(limits);
  EXPECT_EQ(failure(interp, "var s = 'x'; while (true) s += s"), "Text too long");
  // Appending in place and building a new text are tried separately, so both forms must observe
  // the cap.
  EXPECT_EQ(failure(interp, "var s = 'x'; while (true) s = s + s"), "Text too long");
  EXPECT_EQ(failure(interp, "var a = [1]; while (true) a = a.concat(a)"), "List too long");
}

TEST(InterpCycles, ValuesHoldingThemselvesAreFreedByTheCollector) {
  Interp interp;
  auto program = Parser().parseString(
      "var a = []; a.push(a); var m = new_map(); var f = function() return f; f = f;"
      "var g = function() return g; var o = {}; o.self = o; 0");
  // Gives scripts an empty map with text keys, to be called as new_map().
  interp.variables().set("new_map", Dynamic::function([](const std::vector<Dynamic>&) {
    return Dynamic::map(platform::dynamic::MapKeys::Text);
  }));
  // The cycle here runs through two maps: p holds q and q holds p. Reference counts alone would
  // keep both alive.
  auto twoMaps = Parser().parseString("var p = ['k' => 1]; var q = ['k' => p]; p['k'] = q; 0");
  // Clears away what earlier tests left, so that the baseline counts just what is really in use.
  platform::dynamic::collectCycles();
  std::size_t before = platform::dynamic::liveContainers();
  for (int i = 0; i < 100'000; ++i) {
    interp.execute(program);
    interp.execute(twoMaps);
    // Collects after every thousandth round, at i = 999, 1999 and so on, which keeps the garbage
    // from piling up over the whole loop.
    if (i % 1000 == 999) platform::dynamic::collectCycles();
  }
  platform::dynamic::collectCycles();
  // The slack of 16 allows for a few containers that stay in use. Losing even one per round would
  // add 100,000, far beyond it.
  EXPECT_LE(platform::dynamic::liveContainers(), before + 16);
}

TEST(InterpNames, BindingsKeepTheirScopesWhereTheCompilerSkipsWork) {
  // In the last case outer is called with -1, 0 and 1. The first two give 0 and 1, the third
  // throws 'x', and t must read 'g' after all of them. The scripts that set o.f or h to null
  // inside the call check that a running function stays alive after the last name for it is gone.
  expectAll({
      // A function that declares a name its maker has sees the maker's record until its own `var`.
      {"var y = 5; var f = function() { var r = y; var y = 1; return [r, y]; }; [f(), y]", "List [[5,1],5]"},
      {"function f(a, a) return a; f(1, 2)", "Int 2"},
      // Each round's block undoes its `var`, so a read before it finds the global every round.
      {"x = 'g'; var out = []; for (i in 0...2) { out.push(x); var x = i; } out", "List [g,g]"},
      {"var out = []; for (i in 0...3) { var v = i * 2; out.push(v); } v", "failed: EUnknownVariable(v)"},
      // A break in a loop's condition leaves the loop around it.
      {"var n = 0; while (n < 5) { n++; var i = 0; while (i < 1 || break) i++; } n", "Int 1"},
      // A break out of a try ends its handler: a later throw is not caught by it.
      {"try { for (i in 0...3) try { if (i == 1) break; } catch (e : Dynamic) 'inner'; throw 'after'; }"
       " catch (e : Dynamic) e",
       "Text after"},
      {"var s = 'ab'; s += s; var t = s; t += 'c'; [s, t]", "List [abab,ababc]"},
      {"var s = 'a'; s += null; s += 1.5; s", "Text anull1.5"},
      {"var o = {}; o.f = function() { o.f = null; return 7; }; [o.f(), o.f]", "List [7,null]"},
      {"var k = 2; h = function() { h = null; return k; }; [h(), h]", "List [2,null]"},
      {"var o = {n: 1}; o.n += 2; o.n++; ++o.n; o.n", "Int 5"},
      {"var a = [1, 2]; a[0] += 5; a[1]++; a", "List [6,3]"},
      // A name read right after its write takes the written value, from its record or the global, but not
      // where the read is also reached from elsewhere (the `if` that did not write).
      {"var make = function() { var n = 0; return function() { n += 1; return n; }; }; var c = make(); c(); c()",
       "Int 2"},
      {"g = 1; var f = function() { g += 1; return g; }; [f(), f(), g]", "List [2,3,3]"},
      {"var n = 1; var f = function(c) { if (c) n += 4; return n; }; [f(false), f(true), f(false)]",
       "List [1,5,5]"},
      // A frame that declares nothing, under one that declares and throws: the name comes back either way.
      {"t = 'g'; function inner(n) { var t = n; if (n > 0) throw 'x'; return t; } function outer(n) return inner(n) + 1;"
       " var r = []; for (k in 0...3) try { r.push(outer(k - 1)); } catch (e : Dynamic) r.push(e); [r, t]",
       "List [[0,1,x],g]"},
  });
}

// The loop sends Math, Std and Math again through one call site. What the site learned about floor
// on Math must not be applied to Std, which has no such method and fails as a null call, and the
// third round must find Math's method again.
TEST(InterpHost, AMethodCallSiteFollowsTheObjectItMeets) {
  Interp interp;
  interp.variables().set("Math", HostMath::make());
  interp.variables().set("Std", HostStd::make());
  EXPECT_EQ(shown(run(interp, "var r = []; for (o in [Math, Std, Math]) r.push(try o.floor(2.7) catch (e : Dynamic) e);"
                              "r")),
            "List [2,Null Object Reference,2]");
  // The missing second argument counts as null, whose number is 0, so the larger value is 1.
  EXPECT_EQ(run(interp, "Math.max(1)").asInt(), 1);
  EXPECT_EQ(shown(run(interp, "[Math.sin(), Math.atan2(1, 1) * 4 == Math.PI, Std.int('7x')]")), "List [0,true,7]");
}

TEST(InterpLimits, ScriptCallsDoNotNestOnTheMachineStackButHostCallbacksDo) {
  InterpLimits limits;
  // Moves the call depth limit out of the way, so that the machine stack is the one that matters
  // here.
  limits.maxCallDepth = 1'000'000;
  limits.maxStackBytes = 64 * 1024;
  Interp interp(limits);
  // 50,000 nested script calls fit into 64 KiB, which is possible because a script call takes no
  // machine stack. One is added per level, so the result equals the depth.
  EXPECT_EQ(run(interp, "function f(n) return n == 0 ? 0 : 1 + f(n - 1); f(50000)").asInt(), 50000);
  // Here each level goes through map, a built-in method that calls back into the interpreter, and
  // that does use the machine stack. The allowed call depth is far from reached when the stack
  // limit ends it.
  std::string message = failure(interp, "function g(n) return n == 0 ? 0 : [1].map(function(x) g(n - 1))[0] + 1; g(100000)");
  EXPECT_NE(message.find("Stack limit"), std::string::npos) << message;
  EXPECT_EQ(run(interp, "g(3)").asInt(), 3);
}

// A while loop pays for the test that ends it, a do or for loop does not. The nested loops cost 4
// tests outside and 3 times 3 inside, 13 together. f(5) makes 15 calls, counting itself. Mapping 3
// items costs 3 for the items, 3 for the callbacks and 3 for the script calls they make, which is
// 9.
TEST(InterpLimits, StepsCountLoopRoundsAndCalls) {
  struct Steps {
    const char* source;
    std::int64_t steps;
  } cases[] = {
      {"var i = 0; while (i < 10) i++;", 11},  // ten rounds and the test that ends them
      {"var i = 0; while (i < 10 && true) i++;", 11},
      {"var i = 0; while (i < 10) { i++; if (i < 5) continue; }", 11},
      {"var a = [1, 2, 0]; var i = 0; while (a[i] != 0) i++;", 3},
      {"var n = 0; var i = 0; while (n < 3) { n++; i = 0; while (i < 2) i++; }", 13},
      {"var i = 0; do i++ while (i < 3);", 3},
      {"for (i in 0...10) {}", 10},
      {"for (x in [1, 2, 3]) {}", 3},
      {"function f(n) return n < 2 ? n : f(n - 1) + f(n - 2); f(5)", 15},
      // A list method's work and each call of its function, which counts as a call too.
      {"[1, 2, 3].map(function(v) v);", 9},
      {"[3, 1, 2].sort(function(a, b) a - b);", 12},
  };
  for (const Steps& c : cases) {
    Interp interp;
    run(interp, c.source);
    // stepsUsed speaks of the latest run, which is the sole run of this interpreter.
    EXPECT_EQ(interp.stepsUsed(), c.steps) << c.source;
  }
}

// continue jumps past the point where a block gives up its variables, so the loop leaves one more
// declaration behind each round. That must end at the declaration limit, well before the step
// budget is used up.
TEST(InterpLimits, DeclarationsLeftByContinueStillReachTheirLimit) {
  InterpLimits limits;
  limits.maxDeclarations = 100;
  Interp interp(limits);
  std::string message = failure(interp, "while (true) { var x = 1; continue; }");
  EXPECT_NE(message.find("Declaration limit"), std::string::npos) << message;
}

// The scripts fail in different depths: at top level, below 20 nested calls, at a limit after
// endless recursion, and inside a sort callback. Each has lists that hold themselves at that
// moment, which the collector must be able to free once the run is over.
TEST(InterpCycles, AFailedRunLeavesNoValueBehind) {
  Interp interp;
  const char* failing[] = {
      "var a = []; a.push(a); null()",
      "function f(n) { var l = [n]; l.push(l); return n == 0 ? null() : f(n - 1); } f(20)",
      "function g(n) { var l = [n]; l.push(l); return g(n + 1); } g(0)",
      "var a = [[1], [2]]; a.sort(function(x, y) { var c = [x]; c.push(c); return null(); })",
  };
  // The first round leaves the functions it names as globals; a second round must add nothing to them.
  std::size_t before = 0;
  for (int round = 0; round < 2; ++round) {
    for (const char* source : failing) EXPECT_NE(failure(interp, source), "(no failure)") << source;
    // The lists hold themselves, so they go away with the collector and must be collected before
    // counting.
    platform::dynamic::collectCycles();
    if (round == 0) before = platform::dynamic::liveContainers();
  }
  // An exact match, without slack: the second round repeats the same scripts and replaces the same
  // globals.
  EXPECT_EQ(platform::dynamic::liveContainers(), before);
}

// A field site remembers where it last found its name in objects built the same way; objects built another way,
// grown by other code, or with a field taken away by the host still give each its own field.
TEST(InterpValues, FieldSitesFollowEachObjectsOwnNames) {
  // In the second script one function meets objects whose x and y were added in opposite orders,
  // turn by turn, so a remembered place is wrong in every other round and has to be looked up
  // again. In the last one q has no n: the first n++ creates it with 1 and the second makes it 2,
  // while the text 'x' grows to x1 and x11.
  expectAll({
      {"var grow = function(o) { o.z = 9; return o; }; var a = function(o) return o.a;"
       "var b = function(o) return o.b; var out = [];"
       "for (o in [grow({a: 1}), grow({b: 2}), grow({a: 3}), grow({b: 4})]) out.push([a(o), b(o), o.z]); out",
       "List [[1,null,9],[null,2,9],[3,null,9],[null,4,9]]"},
      {"var xy = function() { var o = {}; o.x = 1; o.y = 2; return o; };"
       "var yx = function() { var o = {}; o.y = 3; o.x = 4; return o; };"
       "var x = function(o) return o.x; var setY = function(o, v) o.y = v; var out = [];"
       "for (o in [xy(), yx(), xy(), yx()]) { setY(o, x(o) * 10); out.push([x(o), o.y]); } out",
       "List [[1,10],[4,40],[1,10],[4,40]]"},
      {"var f = function(o) return o.k; [f({k: 1, j: 2}), f({j: 3, k: 4}), f({j: 5}), f({k: 6, j: 7})]",
       "List [1,4,null,6]"},
      {"var post = function(o) return o.n++; var pre = function(o) return ++o.n;"
       "var a = {n: 1, m: 0}; var b = {m: 5, n: 254.5};"
       "[post(a), post(a), post(b), post(b), pre(a), pre(a), pre(b), a.n, b.n, b.m]",
       "List [1,2,254.5,255.5,4,5,257.5,5,257.5,5]"},
      {"var inc = function(o) o.n++; var p = {a: 1, n: 255}; var q = {a: 2}; var t = {n: 'x'};"
       "inc(p); inc(p); inc(q); inc(q); inc(t); inc(t); [p.n, q.n, t.n, q.a]",
       "List [257,2,x11,2]"},
  });
  Interp interp;
  // Removes a field from the host side, so the object changes its layout without the running
  // script taking part.
  interp.variables().set("drop", Dynamic::function([](const std::vector<Dynamic>& args) {
    args[0].deleteField(args[1].asText());
    return Dynamic();
  }));
  // The sites first learn where b sits in {a, b, c}. Then q loses a, and reading or writing b on q
  // must still reach b and not the field next to it: q.c stays 3, and p keeps its own a.
  EXPECT_EQ(shown(run(interp,
                      "var make = function() return {a: 1, b: 2, c: 3}; var b = function(o) return o.b;"
                      "var setB = function(o, v) o.b = v; var p = make(); var q = make();"
                      "var before = b(p); setB(p, 5); drop(q, 'a'); setB(q, 6);"
                      "[before, b(p), b(q), q.c, p.a, q.a]")),
            "List [2,5,6,3,1,null]");
}

TEST(InterpValues, CaughtErrorsAreEnumValuesOfTheirConstructor) {
  // The value a script's catch receives for an interpreter error, made here without running a
  // script.
  Dynamic e = Interp::errorValue(Error::invalidChar(120));
  ASSERT_TRUE(e.isEnum());
  EXPECT_EQ(e.asEnum()->typeName(), "zscript.Error");
  EXPECT_EQ(e.asEnum()->constructor(), "EInvalidChar");
  EXPECT_EQ(e.asEnum()->args().at(0).asInt(), 120);
  EXPECT_EQ(Interp::errorValue(Error::unterminatedString()).asEnum()->args().size(), 0u);
  // Pins the number of operators; adding or removing one has to be reflected here.
  EXPECT_EQ(Interp::binops().size(), 32u);
  EXPECT_EQ(_Interp::stopTable().indexOf("SReturn"), 2);
}

// A function starts out seeing its maker's variable and gets its own at the var statement. In the
// first case y = 7 comes before that point and changes the maker's y, while the function returns
// its own 1, hence [1,7].
TEST(InterpNames, AFunctionSeesItsMakersRecordWhereverItsOwnBindingMayBeAbsent) {
  expectAll({
      // Before its own `var`, a write goes to the maker's variable.
      {"var y = 5; var f = function() { y = 7; var y = 1; return y; }; [f(), y]", "List [1,7]"},
      // A block, a loop or a catch that undoes the function's binding brings the maker's back.
      {"var y = 5; var f = function() { { var y = 1; } return y; }; f()", "Int 5"},
      {"var i = 9; var f = function() { for (i in 0...2) {} return i; }; f()", "Int 9"},
      {"var e = 5; var f = function() { try throw 1 catch (e : Dynamic) {} return e; }; f()", "Int 5"},
      // A function made before the `var` keeps the maker's record; one made after it, the function's own.
      {"var y = 5; var f = function() { var g = function() return y; var y = 1; return [g(), y]; }; f()",
       "List [5,1]"},
      {"var y = 5; var f = function() { var y = 1; var g = function() return y; y = 2; return [g(), y]; }; [f(), y]",
       "List [[2,2],5]"},
      // Where no use can meet the maker's record, the two stay apart all the same.
      {"var out = []; for (i in 0...3) out.push(i); function f() { var i = 300; i++; ++i; return i; }; [f(), f(), out]",
       "List [302,302,[0,1,2]]"},
      // A closure reads a captured variable as it is when it runs, also through a list method.
      {"var k = 1; var f = function(v) return v * k; k = 3; [f(2), [1, 2].map(f), [1, 2, 3].filter(function(v) v > k)]",
       "List [6,[3,6],[]]"},
      {"var n = 0; var count = function() return ++n; [3, 1, 2].sort(function(a, b) { count(); return a - b; }); n > 0",
       "Bool true"},
  });
}

// A Float index is cut towards zero: 256.7 reads item 256, -0.5 reads item 0 and 259.5 changes
// item 259. An index past the end or NaN reads as null. The remainder takes the sign of its left
// side: 300 % 7 is 6 and -300 % 7 is -6. A remainder by 0 is NaN.
TEST(InterpValues, ListItemsTakeWholeFloatIndicesInPlace) {
  // Sums past 255 are Floats: an index built by arithmetic is one.
  expectAll({
      {"var a = []; for (k in 0...300) a.push(k); [a[255 + 1], a[256.7], a[-0.5], a[299 + 1], a[0.0 / 0]]",
       "List [256,256,0,null,null]"},
      {"var a = []; for (k in 0...300) a.push(k); a[255 + 2] = 'x'; a[258.9]++; a[259.5] += 2; [a[257], a[258], a[259]]",
       "List [x,259,261]"},
      {"var a = [1]; a[1.5] = 2; a[3.0] = 4; a", "List [1,2,null,4]"},
      {"[7 % 3, -7 % 3, -8 % 3, 7 % -3, -6 % 3, (200 + 100) % 7, -(200 + 100) % 7, 7.5 % 2, 1e20 % 7 == 1e20 % 7.0]",
       "List [1,-1,-2,1,0,6,-6,1.5,true]"},
      {"[5 % 0, (200 + 100) % 0]", "List [NaN,NaN]"},
      // A whole Float by an Int, within 32 bits and past them; -1 and 2^53 at the edges.
      {"var m = 2147483647 + 1; [-m % -1, m % 10, -m % 10, (m + m) % 7, 1e15 % 7, 1e300 % 7 == 1e300 % 7.0, 300.5 % 2]",
       "List [0,8,-8,4,6,true,0.5]"},
      {"var i = 300; var a = i++; var b = ++i; var c = i--; [a, b, c, i]", "List [300,302,302,301]"},
  });
}

TEST(InterpLimits, ListsGrowByIndexAndPushOnlyToTheirCap) {
  InterpLimits limits;
  // The list grows by one item per round and its cap lies above a million, so the budget has to be
  // large enough for the loop to get there.
  limits.maxSteps = 100'000'000;
  Interp interp(limits);
  EXPECT_EQ(failure(interp, "var a = []; while (true) a.push(1)"), "List too long");
  platform::system::TraceCapture capture;
  // A write past the cap is skipped with a trace, whether the index is an Int or a whole Float.
  EXPECT_EQ(shown(run(interp, "var a = [0]; a[1048576] = 1; a[1048575 + 1] = 1; a[2097152.5] = 1; a.length")), "Int 1");
  // The run before tries three writes: two at index 1048576, once as an Int and once as a computed
  // Float, and one at 2097152. The list keeps its single item, and the two messages cover an index
  // just past the cap and one far beyond it.
  EXPECT_TRUE(capture.contains("past the longest a list may be"));
  EXPECT_TRUE(capture.contains("too far past the end"));
  EXPECT_EQ(run(interp, "1 + 1").asInt(), 2);
}

TEST(InterpLimits, ACallbackThatThrowsOrRunsTooDeepLeavesTheListAndTheInterpreterWhole) {
  Interp interp;
  // The comparison throws as soon as 2 is involved, so the sort is left halfway. The script
  // catches the text, and its list must still read [3,1,2], with no item lost or moved.
  EXPECT_EQ(shown(run(interp,
                      "var a = [3, 1, 2]; var r = try a.sort(function(x, y) { if (x == 2 || y == 2) throw 'no';"
                      " return x - y; }) catch (e : Dynamic) e; [r, a]")),
            "List [no,[3,1,2]]");
  // A failure inside a callback reaches the host with its own text, not wrapped by the method that
  // called it.
  EXPECT_EQ(failure(interp, "[1, 2].map(function(v) null())"), "Null Object Reference");
  EXPECT_EQ(failure(interp, "[2, 1].sort(function(x, y) null())"), "Null Object Reference");
  // A value that is no function compares as 0, so the order stays.
  EXPECT_EQ(shown(run(interp, "var b = [3, 1, 2]; b.sort(7); [[2, 1].map(function(v) try null() catch (e : Dynamic) e), b]")),
            "List [[Null Object Reference,Null Object Reference],[3,1,2]]");
  InterpLimits deep;
  deep.maxCallDepth = 50;
  Interp shallow(deep);
  // Calls made through map count towards the call depth just like direct ones, so this recursion
  // ends at 50.
  std::string message = failure(shallow, "function g(n) return [n].map(function(x) g(x + 1))[0]; g(0)");
  EXPECT_NE(message.find("Call depth limit"), std::string::npos) << message;
  // The depth reached by the failed run must be undone, or this short callback would be refused as
  // well.
  EXPECT_EQ(shown(run(shallow, "[3, 1, 2].map(function(v) v * 2)")), "List [6,2,4]");
}

TEST(InterpHost, FunctionsOutlivingTheirInterpreterOrProgramFailCleanly) {
  std::vector<Dynamic> made;
  {
    Interp interp;
    // More programs than the interpreter keeps compiled: some end before the interpreter, some after.
    for (int i = 0; i < 40; ++i) {
      // Each round is a different source text and so a separate program, and its function captures
      // its own k.
      Dynamic f = run(interp, "var k = " + std::to_string(i) + "; function(x) return x + k");
      // Keeps every third function, 14 in all, for i = 0, 3 and so on up to 39; the others are
      // dropped at once.
      if (i % 3 == 0) made.push_back(f);
    }
    // made[2] comes from i = 6, so calling it with 1 gives 7 even though many programs were run
    // after it.
    EXPECT_EQ(made[2].call({1}).asInt(), 7);
    // Lets one function go while its interpreter still exists, so that both orders of destruction
    // occur.
    made.erase(made.begin());
  }
  // The interpreter has ended with the block above. The remaining 13 functions must notice this
  // and throw, not reach into what is gone.
  for (const Dynamic& f : made) EXPECT_THROW(f.call({1}), platform::dynamic::ValueError);
}

// A return lets go of what its frame held, wherever the value sat: the host counts the values alive after the
// calls. The loops return in a later round than the one that filled the temporaries.
TEST(InterpCycles, AReturnLeavesNoValueOfItsFrameBehind) {
  struct Call {
    const char* function;
    const char* call;
  };
  // The returns leave from inside a while loop, two for loops, a catch handler and a nested
  // literal, and the last one comes after a closure has captured the list.
  const Call calls[] = {
      {"function f(n) { var i = 0; while (true) { if (i == n) return 0; [i].length; i++; } }", "f(3)"},
      {"function f(n) { for (i in 0...5) { if (i == n) return i; var l = [[i], [i]]; l[0].push(l[1]); } return -1; }",
       "f(2)"},
      {"function f(l) { for (v in l) { if (v[0] == 3) return 0; v.copy(); } return 1; }", "f([[1], [2], [3]])"},
      {"function f() { try { [1].push(null()); } catch (e : Dynamic) { return [e].length; } return 0; }", "f()"},
      {"function f() return [[1], {a: [2]}].length;", "f()"},
      {"function f() { var l = [1]; var g = function() return l; return g().length; }", "f()"},
  };
  for (const Call& c : calls) {
    Interp interp;
    // Lets the script itself ask for the number of live containers, so that the count is taken
    // while the run is still going.
    interp.variables().set("live", Dynamic::function([](const std::vector<Dynamic>&) {
      return Dynamic(static_cast<std::int32_t>(platform::dynamic::liveContainers()));
    }));
    // The two counts enclose just the call, and the test runs no collector in between: the return
    // itself has to release the values. A plain difference of 0 is expected.
    std::string program = std::string(c.function) + " var before = live(); " + c.call + "; live() - before";
    EXPECT_EQ(shown(run(interp, program)), "Int 0") << c.function;
  }
}

// A call's frame starts on registers an earlier call used: what that one bound or held there is not seen.
TEST(InterpNames, AFrameSeesNothingOfTheFrameBeforeItOnTheSameRegisters) {
  // In each script g runs first and leaves its values in the registers, then f starts on the same
  // ones. If f took such a leftover for its own variable, r would show g's value instead of the
  // global, and a var without a value would not read as null.
  expectAll({
      // g's local q and f's x share a register: f reads x before its `var`, so the global.
      {"x = 'global'; function g(a, b) { var p = [a]; var q = b; return q; }"
       "function f(u, v) { var r = x; var x = 1; return r; } g(1, 2); f(0, 0)",
       "Text global"},
      // The same for a name a function captures, whose register holds its record only once bound.
      {"y = 'global'; function g(a) { var l = [a]; var m = [l]; return 0; }"
       "function f() { var r = y; var y = 5; var k = function() return y; return [r, k()]; } g(1); f()",
       "List [global,5]"},
      {"function g(a, b, c) { var t = [a, b, c]; return t.length; } function f(n) { var s; return s; } g(1, 2, 3); f(1)",
       "Null null"},
  });
}

// A call by a global's name follows what the global holds now, in this program or from an earlier one.
TEST(InterpNames, CallsByNameFollowTheGlobalAsItChanges) {
  // In the third script f becomes a method taken from a list, so f() gives a copy of [1]. In the
  // fourth it becomes a number, and calling that gives 0.
  expectAll({
      {"function f() return 1; var a = f(); f = function() return 2; [a, f()]", "List [1,2]"},
      {"function f() return 1; var n = 5; var a = f(); f = function() return n; [a, f()]", "List [1,5]"},
      {"function f() return 1; var a = f(); f = [1].copy; [a, f()]", "List [1,[1]]"},
      {"function f() return 1; f = 3; f()", "Int 0"},
  });
  Interp interp;
  // g is compiled in this run and calls f by name; the later runs check that this call follows
  // changes made from outside.
  run(interp, "function f(x) return x * 2; g = function(x) return f(x) + 1; 0");
  // f(4) is 8 and g(4) is 8 + 1, together 17.
  EXPECT_EQ(shown(run(interp, "f(4) + g(4)")), "Int 17");
  // The host replaces f by a function that returns its argument. Now f(4) is 4 and g(4) is 5, so
  // the sum of 9 shows that the call inside the older program also reaches the new function.
  interp.variables().set("f", Dynamic::function([](const std::vector<Dynamic>& args) { return args.at(0); }));
  EXPECT_EQ(shown(run(interp, "f(4) + g(4)")), "Int 9");
  // Removing the global must also undo whatever a call site remembers about it: the name is
  // unknown again.
  interp.variables().remove("f");
  EXPECT_EQ(failure(interp, "f(4)"), "EUnknownVariable(f)");
}

}  // namespace interp_test
}  // namespace zscript
