/*
 * Checks the binary form of expression trees both ways: hand-built trees must encode to fixed
 * bytes or be refused with a known text, and bytes must decode to a tree with the expected text
 * form. Trees come from small builders instead of the parser, pass through Bytes::encode and
 * Bytes::decode, and are compared through toString. The helpers live in the bytes_test namespace,
 * which is closed and reopened between tests and pulled in by a using directive. The tests share
 * constants but no state that changes, so their order does not matter.
 */
#include "base/zscript/Bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zscript {
namespace bytes_test {

using Raw = std::vector<std::uint8_t>;

ExprPtr ident(const std::string& name) { return Expr::make(Expr::EIdent{name}); }
ExprPtr num(std::int32_t v) { return Expr::make(Expr::EConst{Const::CInt(v)}); }
ExprPtr flt(double v) { return Expr::make(Expr::EConst{Const::CFloat(v)}); }
ExprPtr str(const std::string& v) { return Expr::make(Expr::EConst{Const::CString(v)}); }
ExprPtr binop(const std::string& op, ExprPtr a, ExprPtr b) {
  return Expr::make(Expr::EBinop{op, std::move(a), std::move(b)});
}
ExprPtr block(ExprList items) { return Expr::make(Expr::EBlock{std::move(items)}); }
// The range is half open: idents("t", 0, 255) gives t0 to t254, which is 255 items, the longest
// block that still encodes.
ExprPtr idents(const std::string& prefix, int from, int to) {
  ExprList items;
  for (int i = from; i < to; ++i) items.push_back(ident(prefix + std::to_string(i)));
  return block(std::move(items));
}
CTypePtr typePath(const std::string& name) { return CType::make(CType::CTPath{Path{name}, std::nullopt}); }

// Tree of a function named add that returns a + b. The arguments leave the optional flag, type and
// default absent because decoding brings none of them back, so this tree's text equals that of the
// decoded one.
ExprPtr addFunction() {
  return Expr::make(Expr::EFunction{{FunctionArg{"a", {}, nullptr, nullptr}, FunctionArg{"b", {}, nullptr, nullptr}},
                                    Expr::make(Expr::EReturn{binop("+", ident("a"), ident("b"))}),
                                    "add",
                                    nullptr});
}
// Encoded form of addFunction(), shared with the tests on argument fields, trailing bytes and
// truncation. If the encoding of functions changes, these 22 bytes have to change with it.
const Raw addBytes{0x0E, 0x02, 0x00, 0x01, 0x61, 0x00, 0x01, 0x62, 0x0F, 0x06, 0x00, 0x01, 0x2B,
                   0x01, 0x01, 0x01, 0x02, 0x00, 0x03, 0x61, 0x64, 0x64};

// The thrown text, or "" when nothing was thrown.
std::string failure(const std::function<void()>& action) {
  // Just std::runtime_error is turned into text; an exception of another kind passes through and
  // fails the test by itself.
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // A refusal with an empty text would look like success here, so a refusal has to carry some
  // words to be noticed.
  return "";
}

// Trees are compared through this text, since comparing two ExprPtr values would compare node
// addresses and not contents.
std::string text(const ExprPtr& e) { return toString(e); }

}  // namespace bytes_test

using namespace bytes_test;

// The int cases mark the border between two widths: 255 takes three bytes in all, while 256, -1
// and the smallest int take six.
TEST(ZscriptBytes, WorkedExamplesEncodeExactlyAndReadBack) {
  // The source form is "if (x) return -1"; the final null stands for the absent else branch.
  const ExprPtr ifReturn = Expr::make(Expr::EIf{ident("x"), Expr::make(Expr::EReturn{num(-1)}), nullptr});
  const struct {
    const char* name;
    ExprPtr tree;
    Raw bytes;
  } cases[] = {
      {"binop", binop("+", ident("a"), num(1)), {0x06, 0x00, 0x01, 0x2B, 0x01, 0x00, 0x01, 0x61, 0x00, 0x00, 0x01}},
      {"var and if",
       block({Expr::make(Expr::EVar{"x", nullptr, nullptr}), ifReturn}),
       {0x04, 0x02, 0x02, 0x00, 0x01, 0x78, 0xFF, 0x09, 0x01, 0x01, 0x0F, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"switch",
       Expr::make(Expr::ESwitch{ident("n"), {SwitchCaseEntry{{num(1), num(2)}, str("low")}}, flt(2.5)}),
       {0x17, 0x01, 0x00, 0x01, 0x6E, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x03, 0x00,
        0x03, 0x6C, 0x6F, 0x77, 0xFF, 0x00, 0x02, 0x00, 0x03, 0x32, 0x2E, 0x35}},
      {"function", addFunction(), addBytes},
      {"meta without arguments",
       Expr::make(Expr::EMeta{"m", std::nullopt, num(300)}),
       {0x19, 0x00, 0x01, 0x6D, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x00, 0x00}},
      {"meta with no arguments", Expr::make(Expr::EMeta{"m", ExprList{}, num(1)}), {0x19, 0x00, 0x01, 0x6D, 0x01, 0x00, 0x00, 0x01}},
      {"int 255", num(255), {0x00, 0x00, 0xFF}},
      {"int 256", num(256), {0x00, 0x01, 0x00, 0x01, 0x00, 0x00}},
      {"int -1", num(-1), {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int min", num(std::numeric_limits<std::int32_t>::min()), {0x00, 0x01, 0x00, 0x00, 0x00, 0x80}},
      {"whole float", flt(2.0), {0x00, 0x02, 0x00, 0x01, 0x32}},
      {"prefix flag", Expr::make(Expr::EUnop{"-", false, ident("i")}), {0x07, 0x00, 0x01, 0x2D, 0x00, 0x01, 0x00, 0x01, 0x69}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoding below starts from the fixed bytes, not from the encoder's output, so matching
    // mistakes in the two directions cannot cancel each other out.
    EXPECT_EQ(Bytes::encode(c.tree), c.bytes);
    const ExprPtr back = Bytes::decode(c.bytes);
    EXPECT_EQ(text(back), text(c.tree));
  }
}

TEST(ZscriptBytes, DecodedFunctionArgumentsHoldOnlyTheirNames) {
  const ExprPtr back = Bytes::decode(addBytes);
  const auto* f = back->as<Expr::EFunction>();
  // Has to stop the test, because the lines below dereference f.
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->args.size(), 2u);
  EXPECT_EQ(f->args[1].name, "b");
  EXPECT_FALSE(f->args[1].opt.has_value());
  EXPECT_EQ(f->name, std::optional<std::string>("add"));
}

namespace bytes_test {

// A node of every constructor. Typed, it carries the annotations, optional flags, defaults and empty function
// name that the binary form drops; untyped, it is what a round trip of the typed one must give.
ExprPtr everyConstructor(bool typed) {
  const CTypePtr intType = typed ? typePath("Int") : nullptr;
  const FunctionArg arg = typed ? FunctionArg{"p", true, intType, num(3)} : FunctionArg{"p", {}, nullptr, nullptr};
  // An empty name and no name differ in memory but not in the binary form, so the typed tree holds
  // "" where the expected one holds nullopt.
  const std::optional<std::string> functionName = typed ? std::optional<std::string>("") : std::nullopt;
  // The last entry is the exception among the dropped types: the type of an ECheckType does not
  // come back absent but as the path Void, whatever it was before. Hence the untyped tree names
  // Void there while the typed one holds Int.
  return block({
      Expr::make(Expr::EVar{"v", intType, num(7)}),
      Expr::make(Expr::EParent{ident("v")}),
      Expr::make(Expr::EField{ident("o"), "f"}),
      Expr::make(Expr::EUnop{"++", true, ident("v")}),
      Expr::make(Expr::ECall{ident("f"), {num(1), str("s")}}),
      Expr::make(Expr::EIf{ident("c"), ident("t"), ident("e")}),
      Expr::make(Expr::EWhile{ident("c"), Expr::make(Expr::EBreak{})}),
      Expr::make(Expr::EFor{"i", ident("it"), Expr::make(Expr::EContinue{})}),
      Expr::make(Expr::EFunction{{arg}, ident("p"), functionName, intType}),
      Expr::make(Expr::EReturn{nullptr}),
      Expr::make(Expr::EArray{ident("a"), num(0)}),
      Expr::make(Expr::EArrayDecl{{num(1), flt(0.5)}}),
      Expr::make(Expr::ENew{"Pt", {num(1)}}),
      Expr::make(Expr::EThrow{str("x")}),
      Expr::make(Expr::ETry{ident("t"), "err", intType, ident("err")}),
      Expr::make(Expr::EObject{{ObjectFieldEntry{"k", num(1)}, ObjectFieldEntry{"l", ident("k")}}}),
      Expr::make(Expr::ETernary{ident("c"), num(1), num(2)}),
      Expr::make(Expr::ESwitch{ident("s"), {}, nullptr}),
      Expr::make(Expr::EDoWhile{ident("c"), block({})}),
      Expr::make(Expr::EMeta{"m", ExprList{ident("x")}, ident("y")}),
      Expr::make(Expr::ECheckType{ident("z"), typed ? intType : typePath("Void")}),
  });
}

}  // namespace bytes_test

TEST(ZscriptBytes, RoundTripKeepsShapeAndDropsTypes) {
  const Raw bytes = Bytes::encode(everyConstructor(true));
  const ExprPtr back = Bytes::decode(bytes);
  EXPECT_EQ(text(back), text(everyConstructor(false)));
  // Encoding the decoded tree again must give the same bytes: everything that can get lost is lost
  // in the first writing, and a second trip changes nothing more.
  EXPECT_EQ(Bytes::encode(back), bytes);
}

// Floats keep 15 significant digits, so 0.1 + 0.2, which is 0.30000000000000004 in memory, comes
// back as 0.3, and a third comes back as fifteen 3s. Values that need fewer digits, such as 2.5 or
// 1e21, return unchanged.
TEST(ZscriptBytes, FloatsPassThroughFifteenDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    double out;
  } cases[] = {{0.1, 0.1}, {2.5, 2.5}, {0.1 + 0.2, 0.3}, {1.0 / 3.0, 0.333333333333333}, {1e21, 1e21},
               {-1.5e-300, -1.5e-300}, {inf, inf}, {-inf, -inf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const ExprPtr back = Bytes::decode(Bytes::encode(flt(c.in)));
    EXPECT_EQ(std::get<double>(back->as<Expr::EConst>()->value.value), c.out);
  }
  // NaN is unequal to itself, so it cannot sit in the table above.
  const ExprPtr nan = Bytes::decode(Bytes::encode(flt(std::nan(""))));
  EXPECT_TRUE(std::isnan(std::get<double>(nan->as<Expr::EConst>()->value.value)));
}

// 300 distinct texts: ids 1..255, then the tables restart in step; a repeat of the 256th text is its new id 1,
// and a text from before the restart is written in full again.
TEST(ZscriptBytes, StringTablesRestartInStepAfter255Texts) {
  // Takes the 45 names t255 to t299 out of their block so that the two repeats can be added behind
  // them.
  ExprList second = idents("t", 255, 300)->as<Expr::EBlock>()->exprs;
  second.push_back(ident("t255"));
  second.push_back(ident("t0"));
  // Two blocks are needed because one list cannot hold more than 255 items. The first fills the
  // table exactly, so the restart falls on the first name of the second.
  const ExprPtr tree = block({idents("t", 0, 255), block(second)});
  const Raw bytes = Bytes::encode(tree);
  // Bytes of the last two nodes: the repeated t255 as a short id, then t0 spelled out although it
  // had an id before the restart.
  const Raw tail{0x01, 0x01, 0x01, 0x00, 0x02, 0x74, 0x30};
  // Guards the subtraction below, which would step before the start of a shorter buffer.
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size())));
  const Raw restart{0x01, 0x00, 0x04, 't', '2', '5', '5'};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), restart.begin(), restart.end()), bytes.end());
  // If the decoder restarted its table one text sooner or later than the encoder, ids would
  // resolve to the wrong names and the texts would differ.
  EXPECT_EQ(text(Bytes::decode(bytes)), text(tree));
}

TEST(ZscriptBytes, TrailingBytesAreIgnored) {
  Raw bytes = addBytes;
  // The first added byte is node code 27, which the decoder refuses whenever it reads it as a
  // node, so success shows that reading stops where the tree ends.
  bytes.insert(bytes.end(), {0x1B, 0xFF, 0x00});
  EXPECT_EQ(text(Bytes::decode(bytes)), text(addFunction()));
}

TEST(ZscriptBytes, EncoderRefusesWhatItCannotWriteFaithfully) {
  ExprList items255;
  for (int i = 0; i < 255; ++i) items255.push_back(num(i));
  ExprList items256 = items255;
  items256.push_back(num(0));
  ExprList items254(items255.begin(), items255.end() - 1);
  // One leaf and maxDepth - 1 wrappers make exactly maxDepth levels, the deepest tree that
  // encodes; tooDeep adds a single level to it.
  ExprPtr deep = num(1);
  for (int i = 1; i < Bytes::maxDepth; ++i) deep = Expr::make(Expr::EParent{deep});
  const ExprPtr tooDeep = Expr::make(Expr::EParent{deep});

  // The limits differ by kind of list: a block may hold 255 items, but an array literal and a
  // metadata argument list stop at 254.
  const struct {
    const char* name;
    ExprPtr tree;
    const char* error;  // "" when it must encode and read back
  } cases[] = {
      {"255-byte text", ident(std::string(255, 'x')), ""},
      {"256-byte text", str(std::string(256, 'x')), "Text of 256 bytes"},
      {"255 statements", block(items255), ""},
      {"256 statements", block(items256), "List of 256 items"},
      {"256 call arguments", Expr::make(Expr::ECall{ident("f"), items256}), "List of 256 items"},
      {"254 array items", Expr::make(Expr::EArrayDecl{items254}), ""},
      {"255 array items", Expr::make(Expr::EArrayDecl{items255}), "assert"},
      {"254 metadata arguments", Expr::make(Expr::EMeta{"m", items254, num(0)}), ""},
      {"255 metadata arguments", Expr::make(Expr::EMeta{"m", items255, num(0)}), "Metadata argument list"},
      {"case without values", Expr::make(Expr::ESwitch{num(1), {SwitchCaseEntry{{}, num(2)}}, nullptr}), "assert"},
      {"missing operand", binop("+", num(1), nullptr), "Missing node"},
      {"missing case value", Expr::make(Expr::ESwitch{num(1), {SwitchCaseEntry{{nullptr}, num(2)}}, nullptr}),
       "Missing node"},
      {"no tree", nullptr, "Missing node"},
      {"deepest tree", deep, ""},
      {"too deep", tooDeep, "nested deeper than 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw bytes;
    const std::string error = failure([&] { bytes = Bytes::encode(c.tree); });
    if (*c.error == '\0') {
      // Has to stop the test, or an empty buffer would go on to the decoder and hide the real
      // error.
      ASSERT_EQ(error, "");
      EXPECT_EQ(text(Bytes::decode(bytes)), text(c.tree));
    } else {
      // The expected text is a fragment. When nothing was thrown, error is empty and the search
      // finds nothing, so a missing refusal fails here too.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(ZscriptBytes, DecoderRefusesMalformedBytes) {
  Raw deep(Bytes::maxDepth - 1, 0x03);  // with the leaf, exactly maxDepth levels
  deep.push_back(0x0C);
  Raw tooDeep = deep;
  tooDeep.insert(tooDeep.begin(), 0x03);

  const struct {
    const char* name;
    Raw bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "Unexpected end"},
      {"node code 27", {0x1B}, "Invalid code 27"},
      {"node code 254", {0xFE}, "Invalid code 254"},
      {"constant tag 4", {0x00, 0x04, 0x00}, "Invalid code 4"},
      {"string id never defined", {0x01, 0x01}, "Invalid string id 1"},
      {"string id beyond the table", {0x04, 0x02, 0x01, 0x00, 0x01, 0x61, 0x01, 0x02}, "Invalid string id 2"},
      {"text past the end", {0x01, 0x00, 0x05, 0x61}, "runs past the end"},
      {"absent tree", {0xFF}, "Absent node"},
      {"absent operand", {0x06, 0x00, 0x01, 0x2B, 0xFF, 0x0C}, "Absent node"},
      {"absent statement", {0x04, 0x01, 0xFF}, "Absent node"},
      {"absent case body", {0x17, 0x0C, 0x0C, 0xFF, 0xFF}, "Absent node"},
      {"array literal of 255 items", {0x11, 0xFF}, "assert"},
      {"int cut short", {0x00, 0x01, 0x01, 0x02}, "Unexpected end"},
      {"too deep", tooDeep, "nested deeper than 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = failure([&] { (void)Bytes::decode(c.bytes); });
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The deepest legal input must be accepted; without this check a limit set too low would still
  // pass the "too deep" case.
  EXPECT_EQ(Bytes::decode(deep)->index(), Expr::indexOf<Expr::EParent>());
}

// A refusal deep in the tree ends the reading there: the first one is handed back, not what the bytes after it
// would have caused.
TEST(ZscriptBytes, TryDecodeHandsTheFirstRefusalBack) {
  Raw bytes(500, 0x03);  // EParent, nested 500 deep
  bytes.insert(bytes.end(), {0x04, 0x03, 0x1B, 0x01, 0x07});  // a block of 3: code 27, then an unknown string id
  std::string refusal;
  // The refusal has to climb out of 500 open parents. They stay under the limit of 1000 levels, so
  // the depth check cannot refuse first.
  EXPECT_EQ(Bytes::tryDecode(bytes, refusal), nullptr);
  EXPECT_EQ(refusal, "Invalid code 27");
  EXPECT_EQ(failure([&] { (void)Bytes::decode(bytes); }), refusal);
  // Cleared so that the last check can show that a successful decode writes no text.
  refusal.clear();
  const ExprPtr tree = Bytes::tryDecode(Bytes::encode(binop("+", num(1), ident("a"))), refusal);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(text(tree), text(binop("+", num(1), ident("a"))));
  EXPECT_EQ(refusal, "");
}

TEST(ZscriptBytes, EveryTruncationThrowsAText) {
  // Tries the lengths 0 to 21 of the 22 bytes: no shorter prefix may pass for a complete function.
  for (std::size_t n = 0; n < addBytes.size(); ++n) {
    SCOPED_TRACE(n);
    const Raw cut(addBytes.begin(), addBytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(failure([&] { (void)Bytes::decode(cut); }), "");
  }
}

}  // namespace zscript
