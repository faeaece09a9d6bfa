// The keyword forms. There are no reserved words: a word is a keyword only where an expression starts with it.
#include "base/zscript/Parser.hpp"

namespace zscript {

namespace {

// Most words are no keyword: their length and first letter tell at once, where comparing each with every keyword
// took a tenth of a parse.
bool mayBeKeyword(std::string_view id) {
  // The keywords compared in parseStructure run from two letters ("do", "if") to eight
  // ("continue", "function"). A keyword added there must also fit these lengths and the first
  // letters below, or it is turned away here before any comparison.
  if (id.size() < 2 || id.size() > 8) return false;
  switch (id[0]) {
    case 'b': case 'c': case 'd': case 'e': case 'f': case 'i': case 'n': case 'r': case 's': case 't': case 'v':
    case 'w': return true;
    default: return false;
  }
}

}  // namespace

// Called with the word itself already read, so each form starts at the token after it. nullopt
// means only that the word is no keyword; a keyword form that fails still gives back a node, and
// the failure is found in failure_.
std::optional<ExprPtr> Parser::parseStructure(const std::string& id) {
  using E = Expr;
  if (!mayBeKeyword(id)) return std::nullopt;
  if (id == "break") return E::make(E::EBreak{});
  if (id == "continue") return E::make(E::EContinue{});
  if (id == "do") {
    ExprPtr body = expression();
    Token tk = nextToken();
    // There is no return here: unexpected keeps the failure, every later token reads as the end,
    // and the condition's parse winds down by itself.
    if (!(tk.kind == Token::TId && tk.text == "while")) unexpected(tk);
    ExprPtr cond = expression();
    return E::make(E::EDoWhile{cond, body});
  }
  // The "if" form takes the else that belongs to it, so one that starts an expression has no if
  // before it.
  if (id == "else") {
    unexpected(Token::id("else"));
    return failedExpr();
  }
  if (id == "for") {
    ensure(Token::of(Token::TPOpen));
    std::string name = getIdent();
    ensure(Token::id("in"));
    ExprPtr it = expression();
    ensure(Token::of(Token::TPClose));
    ExprPtr body = expression();
    return E::make(E::EFor{std::move(name), it, body});
  }
  if (id == "function") {
    Token tk = nextToken();
    std::optional<std::string> name;
    // The name is optional. In "function f(x)" it is taken here; in "function(x)" the parenthesis
    // goes back, because parseFunctionDecl demands it.
    if (tk.kind == Token::TId)
      name = std::move(tk.text);
    else
      push(std::move(tk));
    FunctionDecl d = parseFunctionDecl();
    return E::make(E::EFunction{std::move(d.args), d.body, std::move(name), d.ret});
  }
  if (id == "if") {
    ensure(Token::of(Token::TPOpen));
    ExprPtr cond = expression();
    ensure(Token::of(Token::TPClose));
    ExprPtr e1 = expression();
    Token tk = nextToken();
    const bool semicolon = tk.kind == Token::TSemicolon;
    // A semicolon may stand before else, as in "if (a) b; else c", so the decision can need two
    // tokens of lookahead.
    if (semicolon) tk = nextToken();
    ExprPtr e2;
    if (tk.kind == Token::TId && tk.text == "else") {
      e2 = expression();
    } else {
      push(std::move(tk));
      // Pushed tokens come back last in, first out, so the semicolon goes back after the token
      // that followed it. For "if (a) b; c" the next reads are then ";" and "c", as in the text.
      if (semicolon) push(Token::of(Token::TSemicolon));
    }
    return E::make(E::EIf{cond, e1, e2});
  }
  if (id == "inline") {
    // "inline" is accepted only before "function" and leaves no trace in the tree: the result is
    // the plain function form.
    if (!maybe(Token::id("function"))) {
      unexpected(Token::id("inline"));
      return failedExpr();
    }
    return parseStructure("function");
  }
  if (id == "new") {
    std::string name = getIdent();
    // Collects a dotted name up to the opening parenthesis, which is consumed here, so
    // parseExprList starts at the first argument. "new a.b.C(1)" gives the name "a.b.C" and one
    // argument.
    for (;;) {
      Token tk = nextToken();
      if (tk.kind == Token::TPOpen) break;
      if (tk.kind != Token::TDot) {
        unexpected(tk);
        return failedExpr();
      }
      name += '.';
      name += getIdent();
    }
    ExprList args = parseExprList(Token::of(Token::TPClose));
    return E::make(E::ENew{std::move(name), std::move(args)});
  }
  if (id == "return") {
    Token tk = nextToken();
    // Only a semicolon makes the return bare. The token goes back in either case: as the end of
    // the statement, or as the first token of the value.
    const bool bare = tk.kind == Token::TSemicolon;
    push(std::move(tk));
    return E::make(E::EReturn{bare ? nullptr : expression()});
  }
  if (id == "switch") {
    ExprPtr subject = expression();
    std::vector<SwitchCaseEntry> cases;
    ExprPtr def;
    ensure(Token::of(Token::TBrOpen));
    for (;;) {
      Token tk = nextToken();
      if (tk.kind == Token::TBrClose) break;
      if (tk.kind == Token::TId && tk.text == "case") {
        SwitchCaseEntry entry;
        // One case may list several values: "case 1, 2:" puts both into the same entry, and the
        // colon ends the list.
        for (;;) {
          entry.values.push_back(expression());
          Token t = nextToken();
          if (t.kind == Token::TDoubleDot) break;
          if (t.kind != Token::TComma) {
            unexpected(t);
            return failedExpr();
          }
        }
        entry.expr = parseSwitchBody();
        cases.push_back(std::move(entry));
      } else if (tk.kind == Token::TId && tk.text == "default") {
        // parseSwitchBody gives a node even for an empty body, so def is set after any first
        // default and a second one is always noticed.
        if (def) {
          unexpected(tk);
          return failedExpr();
        }
        ensure(Token::of(Token::TDoubleDot));
        def = parseSwitchBody();
      } else {
        // The end token lands here too, which is what stops the loop when the brace is never
        // closed or an inner rule has failed.
        unexpected(tk);
        return failedExpr();
      }
    }
    return E::make(E::ESwitch{subject, std::move(cases), def});
  }
  if (id == "throw") return E::make(E::EThrow{expression()});
  if (id == "try") {
    ExprPtr e = expression();
    ensure(Token::id("catch"));
    ensure(Token::of(Token::TPOpen));
    std::string name = getIdent();
    ensure(Token::of(Token::TDoubleDot));
    CTypePtr type;
    // With types off, the only word accepted after the colon is "Dynamic", and the node's type
    // stays null.
    if (allowTypes)
      type = typeExpr();
    else
      ensure(Token::id("Dynamic"));
    ensure(Token::of(Token::TPClose));
    ExprPtr body = expression();
    return E::make(E::ETry{e, std::move(name), type, body});
  }
  if (id == "var") {
    std::string name = getIdent();
    Token tk = nextToken();
    CTypePtr type;
    // With types off a colon is not taken: it goes back below like any other token that is not
    // "=", and the variable gets neither type nor value.
    if (tk.kind == Token::TDoubleDot && allowTypes) {
      type = typeExpr();
      tk = nextToken();
    }
    ExprPtr value;
    if (tk == Token::op("="))
      value = expression();
    else
      push(std::move(tk));
    return E::make(E::EVar{std::move(name), type, value});
  }
  if (id == "while") {
    ExprPtr cond = expression();
    ExprPtr body = expression();
    return E::make(E::EWhile{cond, body});
  }
  return std::nullopt;
}

// Reads statements up to the next "case", "default" or closing brace and puts that token back for
// the switch loop. A single statement is returned as it is; none or several become a block.
ExprPtr Parser::parseSwitchBody() {
  ExprList statements;
  for (;;) {
    Token tk = nextToken();
    const bool end = tk.kind == Token::TBrClose ||
                     (tk.kind == Token::TId && (tk.text == "case" || tk.text == "default"));
    push(std::move(tk));
    // After a failure the tokens read as the end, which is none of the three stop tokens, so
    // without the look at failure_ this loop would not finish.
    if (end || failure_) break;
    parseFullExpr(statements);
  }
  if (statements.size() == 1) return statements.front();
  return Expr::make(Expr::EBlock{std::move(statements)});
}

// Starts at the opening parenthesis; parseFunctionArgs consumes the closing one. A return type is
// looked for only with types on, and the body is one expression of whatever form.
Parser::FunctionDecl Parser::parseFunctionDecl() {
  ensure(Token::of(Token::TPOpen));
  FunctionDecl d;
  d.args = parseFunctionArgs();
  if (allowTypes) {
    Token tk = nextToken();
    if (tk.kind == Token::TDoubleDot)
      d.ret = typeExpr();
    else
      push(std::move(tk));
  }
  d.body = expression();
  return d;
}

// Starts after the opening parenthesis and consumes the closing one; function types use it as
// well. With types on, "?a:Int, b = 2)" gives an optional a of type Int and a b with a default
// value. With types off, only names and "?" are understood. A comma must be followed by another
// argument.
std::vector<FunctionArg> Parser::parseFunctionArgs() {
  std::vector<FunctionArg> args;
  Token tk = nextToken();
  if (tk.kind == Token::TPClose) return args;
  for (;;) {
    bool opt = false;
    if (tk.kind == Token::TQuestion) {
      opt = true;
      tk = nextToken();
    }
    if (tk.kind != Token::TId) {
      unexpected(tk);
      return args;
    }
    FunctionArg arg{std::move(tk.text), std::nullopt, nullptr, nullptr};
    // Without a question mark opt stays unset rather than false, and a default value does not set
    // it.
    if (opt) arg.opt = true;
    if (allowTypes) {
      if (maybe(Token::of(Token::TDoubleDot))) arg.t = typeExpr();
      if (maybe(Token::op("="))) arg.value = expression();
    }
    args.push_back(std::move(arg));
    tk = nextToken();
    if (tk.kind == Token::TPClose) break;
    if (tk.kind != Token::TComma) {
      unexpected(tk);
      return args;
    }
    tk = nextToken();
  }
  return args;
}

}  // namespace zscript
