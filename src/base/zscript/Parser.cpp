// The grammar: statements, expressions with their operator priorities, literals, lambdas and metadata.
#include "base/zscript/Parser.hpp"

#include "platform/system/Num.hpp"

namespace zscript {

namespace {

using X = Expr;

ExprPtr makeConst(Const c) { return Expr::make(X::EConst{std::move(c)}); }

}  // namespace

Parser::Parser() {
  // Earlier groups bind tighter: the index becomes the priority, from 0 for "%" to 9 for the
  // assignments. Operators in one group share a priority.
  const std::vector<std::vector<std::string>> groups{
      {"%"},
      {"*", "/"},
      {"+", "-"},
      {"<<", ">>", ">>>"},
      {"|", "&", "^"},
      {"==", "!=", ">", "<", ">=", "<="},
      {"..."},
      {"&&"},
      {"||"},
      {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "|=", "&=", "^=", "=>"}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (const std::string& op : groups[i]) {
      opPriority[op] = static_cast<int>(i);
      // Only the last group associates to the right, so "a = b = c" stays a = (b = c).
      if (i == 9) opRightAssoc[op] = true;
    }
  }
  // The flag tells whether the operator may also follow its operand, as in "i++". parseExprNext
  // reads a "-" in that place as binary.
  unops = {{"!", false}, {"++", true}, {"--", true}, {"-", false}, {"~", false}};
}

// Clears what an earlier parse may have left behind, such as tokens put back or a half-read byte,
// and starts the limits from zero.
void Parser::initParser() {
  preprocStack_.clear();
  tokens_.clear();
  char_ = -1;
  // The lookup tables are refilled only when the character sets differ from those they were built
  // from, so a change to opChars or identChars takes effect at the next start.
  if (opsFrom_ != opChars) {
    ops_.fill(false);
    for (const char c : opChars) ops_[static_cast<unsigned char>(c)] = true;
    opsFrom_ = opChars;
  }
  if (identsFrom_ != identChars) {
    idents_.fill(false);
    for (const char c : identChars) idents_[static_cast<unsigned char>(c)] = true;
    identsFrom_ = identChars;
  }
  failure_.reset();
  uid_ = 0;
  depth_ = 0;
  tokenCount_ = 0;
  rotations_ = 0;
}

// The text is copied into input_, so the caller's view need not outlive this call.
void Parser::startReading(std::string_view text) {
  initParser();
  input_.assign(text);
  pos_ = 0;
}

ExprPtr Parser::parseString(std::string_view s, std::string_view) {
  std::optional<Error> failure;
  ExprPtr tree = tryParseString(s, failure);
  if (failure) throw ScriptError(std::move(*failure));
  return tree;
}

// Reports a failure through the parameter and returns null instead of throwing. A single statement
// comes back as it is; several, or none at all, come back as an EBlock.
ExprPtr Parser::tryParseString(std::string_view s, std::optional<Error>& failure) {
  startReading(s);
  ExprList a;
  for (;;) {
    Token tk = nextToken();
    if (tk.kind == Token::TEof) break;
    push(std::move(tk));
    parseFullExpr(a);
  }
  // The failure moves out and failure_ is cleared, so it does not stay behind in the parser.
  failure = std::move(failure_);
  failure_.reset();
  if (failure) return nullptr;
  if (a.size() == 1) return a.front();
  return Expr::make(X::EBlock{std::move(a)});
}

// Reads one expression from the current position without resetting anything, so the input must
// have been set up beforehand.
ExprPtr Parser::parseExpr() {
  ExprPtr e = expression();
  raise();
  return e;
}

void Parser::unexpected(const Token& tk) {
  // The check avoids building a message that fail() would drop, since an earlier failure is kept.
  if (!failure_) fail(Error::unexpected(shortened(tokenString(tk))));
}

// A mismatch is recorded but not returned. The caller can carry on, because the tokens that follow
// are all end tokens.
void Parser::ensure(const Token& tk) {
  Token t = nextToken();
  if (!(t == tk)) unexpected(t);
}

// Consumes the token only on a match; otherwise it goes back for the next reader.
bool Parser::maybe(const Token& tk) {
  Token t = nextToken();
  if (t == tk) return true;
  push(std::move(t));
  return false;
}

std::string Parser::getIdent() {
  Token t = nextToken();
  if (t.kind != Token::TId) {
    unexpected(t);
    return {};
  }
  return std::move(t.text);
}

void Parser::parseFullExpr(ExprList& exprs) {
  ExprPtr e = expression();
  exprs.push_back(e);
  Token tk = nextToken();
  // "var a, b" becomes two entries: after each comma parseStructure reads another declaration as
  // if "var" had been written again.
  while (tk.kind == Token::TComma && e->as<X::EVar>()) {
    e = *parseStructure("var");
    exprs.push_back(e);
    tk = nextToken();
  }
  if (tk.kind == Token::TSemicolon || tk.kind == Token::TEof) return;
  // A statement that ends in a block needs no semicolon, so the token just read belongs to the
  // next one and goes back.
  if (isBlock(e)) {
    push(std::move(tk));
    return;
  }
  unexpected(tk);
}

// Follows the part of the expression that was written last. "if (c) x else {y}" counts through its
// else part, and "var f = function() {y}" through its value and then the function body. A prefix
// operator does not count, whatever its operand is.
bool Parser::isBlock(const ExprPtr& e) {
  return std::visit(
      [](const auto& p) -> bool {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, X::EBlock> || std::is_same_v<T, X::EObject> || std::is_same_v<T, X::ESwitch>)
          return true;
        else if constexpr (std::is_same_v<T, X::EFunction>) return isBlock(p.e);
        else if constexpr (std::is_same_v<T, X::EVar>) {
          if (p.value) return isBlock(p.value);
          return p.type && p.type->template as<CType::CTAnon>() != nullptr;
        } else if constexpr (std::is_same_v<T, X::EIf>) return isBlock(p.e2 ? p.e2 : p.e1);
        else if constexpr (std::is_same_v<T, X::EBinop>) return isBlock(p.e2);
        else if constexpr (std::is_same_v<T, X::EUnop>) return !p.prefix && isBlock(p.e);
        else if constexpr (std::is_same_v<T, X::EWhile> || std::is_same_v<T, X::EDoWhile> || std::is_same_v<T, X::EFor>)
          return isBlock(p.e);
        else if constexpr (std::is_same_v<T, X::EReturn>) return p.e && isBlock(p.e);
        else if constexpr (std::is_same_v<T, X::ETry>) return isBlock(p.ecatch);
        else if constexpr (std::is_same_v<T, X::EMeta>) return isBlock(p.e);
        else return false;
      },
      e->node);
}

// Reads a leading part and hands it to parseExprNext for what follows. An operator's right side
// comes from another call here, so trees first lean to the right and makeBinop and makeUnop then
// put the priorities in order.
ExprPtr Parser::expression() {
  Depth depth(*this);
  if (failure_) return failedExpr();
  Token tk = nextToken();
  switch (tk.kind) {
    case Token::TId: {
      std::optional<ExprPtr> e = parseStructure(tk.text);
      return parseExprNext(e ? std::move(*e) : Expr::make(X::EIdent{std::move(tk.text)}));
    }
    case Token::TConst: return parseExprNext(makeConst(std::move(tk.value)));
    // An opening parenthesis can start a grouping, a type check "(e : T)" or a lambda. Only a
    // comma after a plain name, typed or not, proves a lambda; one with a single argument is
    // recognised in parseExprNext when "->" follows.
    case Token::TPOpen: {
      ExprPtr e = expression();
      Token t = nextToken();
      if (t.kind == Token::TPClose) return parseExprNext(Expr::make(X::EParent{e}));
      const auto* id = e->as<X::EIdent>();
      if (t.kind == Token::TDoubleDot) {
        CTypePtr type = typeExpr();
        Token t2 = nextToken();
        if (t2.kind == Token::TPClose) return parseExprNext(Expr::make(X::ECheckType{e, type}));
        if (t2.kind == Token::TComma && id) return parseLambda({FunctionArg{id->name, std::nullopt, type, nullptr}});
        unexpected(t2);
        return failedExpr();
      }
      if (t.kind == Token::TComma && id) return parseLambda({FunctionArg{id->name, std::nullopt, nullptr, nullptr}});
      unexpected(t);
      return failedExpr();
    }
    case Token::TBrOpen: return parseBlockOrObject();
    case Token::TOp: {
      const auto found = unops.find(tk.text);
      if (found == unops.end()) {
        unexpected(tk);
        return failedExpr();
      }
      ExprPtr e = expression();
      if (tk.text == "-") {
        // A minus before a bare number is folded into the constant. In "-5 + 2" the operand is the
        // whole sum, so makeUnop applies the minus to the 5 instead.
        if (const auto* c = e->as<X::EConst>()) {
          if (c->value.index() == 0)
            return makeConst(Const::CInt(platform::system::num::neg(std::get<0>(c->value.value))));
          if (c->value.index() == 1) return makeConst(Const::CFloat(-std::get<1>(c->value.value)));
        }
      }
      return makeUnop(tk.text, e);
    }
    case Token::TBkOpen: {
      ExprList a;
      Token t = nextToken();
      while (t.kind != Token::TBkClose) {
        // Without this check the loop would not end after a failure, as the end token is not a
        // closing bracket.
        if (failure_) return failedExpr();
        push(std::move(t));
        a.push_back(expression());
        t = nextToken();
        // The comma is dropped and the next token tested at the top, which is why a trailing comma
        // is accepted.
        if (t.kind == Token::TComma) t = nextToken();
      }
      // "[for (i in a) i]" becomes a block that declares an empty array, runs the loop with a push
      // in its body and ends with the array as its value. uid_ keeps the temporary names of
      // several such arrays distinct.
      if (a.size() == 1 && (a[0]->as<X::EFor>() || a[0]->as<X::EWhile>() || a[0]->as<X::EDoWhile>())) {
        const std::string tmp = "__a_" + std::to_string(uid_++);
        ExprList block{Expr::make(X::EVar{tmp, nullptr, Expr::make(X::EArrayDecl{{}})}), mapCompr(tmp, a[0]),
                       Expr::make(X::EIdent{tmp})};
        return parseExprNext(Expr::make(X::EBlock{std::move(block)}));
      }
      return parseExprNext(Expr::make(X::EArrayDecl{std::move(a)}));
    }
    case Token::TMeta:
      if (allowMetadata) {
        // The arguments must be read before expression(), or the parenthesis would be taken as the
        // start of the annotated expression.
        std::optional<ExprList> args = parseMetaArgs();
        return Expr::make(X::EMeta{std::move(tk.text), std::move(args), expression()});
      }
      break;
    default: break;
  }
  unexpected(tk);
  return failedExpr();
}

// "{}" is an empty object. Otherwise two tokens decide: a name, or a string in JSON mode, followed
// by a colon means an object, and everything else is a block.
ExprPtr Parser::parseBlockOrObject() {
  Token tk = nextToken();
  if (tk.kind == Token::TBrClose) return parseExprNext(Expr::make(X::EObject{{}}));
  const bool keyLike =
      tk.kind == Token::TId || (tk.kind == Token::TConst && allowJSON && tk.value.index() == 2);
  if (keyLike) {
    Token tk2 = nextToken();
    const bool isObject = tk2.kind == Token::TDoubleDot;
    // The later token is pushed first so that the key comes out first again.
    push(std::move(tk2));
    push(std::move(tk));
    if (isObject) return parseExprNext(parseObject());
  } else {
    push(std::move(tk));
  }
  ExprList a;
  for (;;) {
    parseFullExpr(a);
    // Needed to leave the loop: after a failure the closing brace cannot arrive.
    if (failure_) return failedExpr();
    Token t = nextToken();
    if (t.kind == Token::TBrClose) break;
    push(std::move(t));
  }
  return Expr::make(X::EBlock{std::move(a)});
}

ExprPtr Parser::parseObject() {
  std::vector<ObjectFieldEntry> fields;
  for (;;) {
    Token tk = nextToken();
    std::string key;
    if (tk.kind == Token::TId) {
      key = std::move(tk.text);
    } else if (tk.kind == Token::TConst && allowJSON && tk.value.index() == 2) {
      key = std::get<2>(tk.value.value);
    } else if (tk.kind == Token::TBrClose) {
      break;
    } else {
      unexpected(tk);
      return failedExpr();
    }
    ensure(Token::of(Token::TDoubleDot));
    fields.push_back(ObjectFieldEntry{std::move(key), expression()});
    // A comma returns to the top, where a closing brace is accepted too, so "{a: 1,}" is valid.
    Token t = nextToken();
    if (t.kind == Token::TBrClose) break;
    if (t.kind != Token::TComma) {
      unexpected(t);
      return failedExpr();
    }
  }
  return parseExprNext(Expr::make(X::EObject{std::move(fields)}));
}

// Attaches whatever follows e1: field, call, index, postfix operator, ternary or binary operator.
// Postfix forms recurse with the new node as e1, so "a.b(c)[d]" nests from left to right. A token
// that continues nothing goes back.
ExprPtr Parser::parseExprNext(ExprPtr e1) {
  Depth depth(*this);
  if (failure_) return failedExpr();
  Token tk = nextToken();
  switch (tk.kind) {
    case Token::TOp: {
      if (tk.text == "->") {
        // The single argument of a lambda may be written x, (x) or (x : T), and only the last form
        // supplies a type.
        const X::EIdent* id = e1->as<X::EIdent>();
        CTypePtr type;
        if (!id) {
          if (const auto* p = e1->as<X::EParent>()) id = p->e->as<X::EIdent>();
        }
        if (!id) {
          if (const auto* ct = e1->as<X::ECheckType>()) {
            id = ct->e->as<X::EIdent>();
            if (id) type = ct->t;
          }
        }
        if (!id) {
          unexpected(tk);
          return failedExpr();
        }
        std::vector<FunctionArg> args{FunctionArg{id->name, std::nullopt, type, nullptr}};
        return Expr::make(X::EFunction{std::move(args), Expr::make(X::EReturn{expression()}), std::nullopt, nullptr});
      }
      const auto found = unops.find(tk.text);
      if (found != unops.end() && found->second) {
        // After a block or a parenthesised expression, "++" is taken as the prefix of what comes
        // next, so it goes back.
        if (isBlock(e1) || e1->as<X::EParent>()) {
          push(std::move(tk));
          return e1;
        }
        return parseExprNext(Expr::make(X::EUnop{std::move(tk.text), false, e1}));
      }
      // The right operand is all the rest of the expression; makeBinop moves the operator to its
      // proper place inside it.
      return makeBinop(tk.text, e1, expression());
    }
    case Token::TDot: return parseExprNext(Expr::make(X::EField{e1, getIdent()}));
    case Token::TPOpen: return parseExprNext(Expr::make(X::ECall{e1, parseExprList(Token::of(Token::TPClose))}));
    case Token::TBkOpen: {
      ExprPtr i = expression();
      ensure(Token::of(Token::TBkClose));
      return parseExprNext(Expr::make(X::EArray{e1, i}));
    }
    case Token::TQuestion: {
      ExprPtr a = expression();
      ensure(Token::of(Token::TDoubleDot));
      ExprPtr b = expression();
      return Expr::make(X::ETernary{e1, a, b});
    }
    default: push(std::move(tk)); return e1;
  }
}

// The first argument and its comma were already consumed by expression(), so this continues with
// the next name up to the closing parenthesis. The body is wrapped in EReturn so that its value is
// returned.
ExprPtr Parser::parseLambda(std::vector<FunctionArg> args) {
  for (;;) {
    std::string name = getIdent();
    CTypePtr type = maybe(Token::of(Token::TDoubleDot)) ? typeExpr() : nullptr;
    args.push_back(FunctionArg{std::move(name), std::nullopt, type, nullptr});
    Token tk = nextToken();
    if (tk.kind == Token::TPClose) break;
    if (tk.kind != Token::TComma) {
      unexpected(tk);
      return failedExpr();
    }
  }
  ensure(Token::op("->"));
  return Expr::make(X::EFunction{std::move(args), Expr::make(X::EReturn{expression()}), std::nullopt, nullptr});
}

// No parentheses gives nullopt, while "()" gives an empty list, so the two forms remain
// distinguishable.
std::optional<ExprList> Parser::parseMetaArgs() {
  Token tk = nextToken();
  if (tk.kind != Token::TPOpen) {
    push(std::move(tk));
    return std::nullopt;
  }
  ExprList args;
  tk = nextToken();
  if (tk.kind == Token::TPClose) return args;
  push(std::move(tk));
  for (;;) {
    args.push_back(expression());
    Token t = nextToken();
    if (t.kind == Token::TPClose) break;
    if (t.kind != Token::TComma) {
      unexpected(t);
      break;
    }
  }
  return args;
}

// Goes down through loops, filters and single-statement blocks and replaces the innermost value
// with a push to tmp. "for (i in a) if (i > 1) i" becomes "for (i in a) if (i > 1) tmp.push(i)".
// An "if" with an else part is itself a value and is pushed whole.
ExprPtr Parser::mapCompr(const std::string& tmp, const ExprPtr& e) {
  if (const auto* p = e->as<X::EFor>()) return Expr::make(X::EFor{p->v, p->it, mapCompr(tmp, p->e)});
  if (const auto* p = e->as<X::EWhile>()) return Expr::make(X::EWhile{p->cond, mapCompr(tmp, p->e)});
  if (const auto* p = e->as<X::EDoWhile>()) return Expr::make(X::EDoWhile{p->cond, mapCompr(tmp, p->e)});
  if (const auto* p = e->as<X::EIf>(); p && !p->e2) return Expr::make(X::EIf{p->cond, mapCompr(tmp, p->e1), nullptr});
  if (const auto* p = e->as<X::EBlock>(); p && p->exprs.size() == 1)
    return Expr::make(X::EBlock{{mapCompr(tmp, p->exprs[0])}});
  if (const auto* p = e->as<X::EParent>()) return Expr::make(X::EParent{mapCompr(tmp, p->e)});
  return Expr::make(X::ECall{Expr::make(X::EField{Expr::make(X::EIdent{tmp}), "push"}), {e}});
}

// The operand was read as far as it goes, so the operator moves down the left edge to bind
// tightest: "-a + b" arrives as "-" on a + b and becomes (-a) + b, and "!a ? b : c" negates only
// a.
ExprPtr Parser::makeUnop(const std::string& op, const ExprPtr& e) {
  if (const auto* b = e->as<X::EBinop>()) return Expr::make(X::EBinop{b->op, makeUnop(op, b->e1), b->e2});
  if (const auto* t = e->as<X::ETernary>()) return Expr::make(X::ETernary{makeUnop(op, t->cond), t->e1, t->e2});
  return Expr::make(X::EUnop{op, true, e});
}

// True when op binds at least as tightly as op2. Equality must count, or "a - b - c" would stay a
// - (b - c).
bool Parser::priorityAllowsRotation(const std::string& op, const std::string& op2) const {
  const auto p1 = opPriority.find(op);
  const auto p2 = opPriority.find(op2);
  // Without a priority on either side, only two operators without one group to the left.
  if (p1 == opPriority.end() || p2 == opPriority.end()) return p1 == opPriority.end() && p2 == opPriority.end();
  return p1->second <= p2->second;
}

// e is already a finished tree. For "a * b + c" it is b + c, and since "*" binds tighter, the
// result is (a * b) + c; for "a + b * c" nothing moves. The recursion on b->e1 carries op further
// left as long as the priorities allow.
ExprPtr Parser::makeBinop(const std::string& op, const ExprPtr& e1, const ExprPtr& e) {
  // Re-association rebuilds the left edge of the right operand: bounded so long chains stay cheap.
  if (failure_) return failedExpr();
  if (++rotations_ > kMaxRotations) {
    fail(Error::custom("Expression too complex"));
    return failedExpr();
  }
  if (const auto* b = e->as<X::EBinop>()) {
    if (priorityAllowsRotation(op, b->op) && !opRightAssoc.count(op))
      return Expr::make(X::EBinop{b->op, makeBinop(op, e1, b->e1), b->e2});
    return Expr::make(X::EBinop{op, e1, e});
  }
  if (const auto* t = e->as<X::ETernary>()) {
    // An assignment keeps the whole ternary as its value, while "a + b ? c : d" is regrouped to (a
    // + b) ? c : d.
    if (opRightAssoc.count(op)) return Expr::make(X::EBinop{op, e1, e});
    return Expr::make(X::ETernary{makeBinop(op, e1, t->cond), t->e1, t->e2});
  }
  return Expr::make(X::EBinop{op, e1, e});
}

// The opening token is already consumed and etk is consumed here. A comma must be followed by
// another expression, so "f(a,)" fails. After an error the partial list is returned, with the
// failure recorded.
ExprList Parser::parseExprList(const Token& etk) {
  ExprList list;
  Token tk = nextToken();
  if (tk == etk) return list;
  push(std::move(tk));
  for (;;) {
    list.push_back(expression());
    Token t = nextToken();
    if (t == etk) break;
    if (t.kind != Token::TComma) {
      unexpected(t);
      break;
    }
  }
  return list;
}

// The first token that is not a dot goes back, so the path holds at least one entry and the caller
// continues right after it.
Path Parser::parsePath() {
  Path path{getIdent()};
  for (;;) {
    Token tk = nextToken();
    if (tk.kind != Token::TDot) {
      push(std::move(tk));
      return path;
    }
    path.push_back(getIdent());
  }
}

}  // namespace zscript
