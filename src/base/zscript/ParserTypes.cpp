// Type annotations, metadata lists and module declarations.
#include "base/zscript/Parser.hpp"

namespace zscript {

namespace {

// nullopt for a word that is no access modifier; this is what ends the modifier loop in
// parseField.
std::optional<FieldAccess> accessWord(const std::string& word) {
  static const std::pair<const char*, FieldAccess> words[] = {
      {"public", FieldAccess::APublic},     {"private", FieldAccess::APrivate}, {"inline", FieldAccess::AInline},
      {"override", FieldAccess::AOverride}, {"static", FieldAccess::AStatic},   {"macro", FieldAccess::AMacro}};
  for (const auto& [text, access] : words)
    if (word == text) return access;
  return std::nullopt;
}

}  // namespace

// The throwing way in for callers outside the grammar. The rules themselves call typeExpr, which
// leaves a failure in failure_ so that nothing is thrown through nested levels.
CTypePtr Parser::parseType() {
  CTypePtr t = typeExpr();
  raise();
  return t;
}

CTypePtr Parser::failedType() {
  // Never null, because callers use the result without a check: parseTypeNext looks into the type
  // it gets back at once.
  static const CTypePtr shared = CType::make(CType::CTPath{Path{"Void"}, std::nullopt});
  return shared;
}

// Reads one whole type with the arrows after it. The depth is counted before failure_ is looked
// at, so a failure kept while counting ends the descent before another token is read.
CTypePtr Parser::typeExpr() {
  Depth depth(*this);
  if (failure_) return failedType();
  Token tk = nextToken();
  switch (tk.kind) {
    case Token::TId: {
      // parsePath wants the whole path, its first name included.
      push(std::move(tk));
      Path path = parsePath();
      std::optional<CTypeList> params;
      Token t = nextToken();
      if (t == Token::op("<")) {
        params.emplace();
        for (;;) {
          params->push_back(typeExpr());
          Token n = nextToken();
          if (n.kind == Token::TComma) continue;
          // Any operator that starts with ">" closes the list, not just ">>". In "var
          // a:Array<Int>=x" a token ">=" closes it and leaves "=" behind, which then introduces
          // the value.
          if (n.kind == Token::TOp && !n.text.empty() && n.text[0] == '>') {
            // ">>" closes two nested lists at once: hand the rest back.
            if (n.text.size() > 1) push(Token::op(n.text.substr(1)));
            break;
          }
          unexpected(n);
          return failedType();
        }
      } else {
        push(std::move(t));
      }
      return parseTypeNext(CType::make(CType::CTPath{std::move(path), std::move(params)}));
    }
    case Token::TPOpen: return parseTypeAfterParen();
    case Token::TBrOpen: return parseAnonType();
    default: unexpected(tk); return failedType();
  }
}

// Called after the opening parenthesis. Two tokens of lookahead separate "()" and "(a:Int)", whose
// arguments are read like a function's, from "(Int)" and "(Int, String)", which hold bare types.
// Both tokens go back in reverse order, so that the first one read comes out first again.
CTypePtr Parser::parseTypeAfterParen() {
  Token a = nextToken();
  Token b = nextToken();
  const bool named = a.kind == Token::TPClose || (a.kind == Token::TId && b.kind == Token::TDoubleDot);
  push(std::move(b));
  push(std::move(a));
  CTypeList args;
  if (named) {
    for (FunctionArg& arg : parseFunctionArgs()) {
      // The argument reader is shared with real functions and accepts default values, so they have
      // to be refused here.
      if (arg.value) {
        fail(Error::custom("Default values not allowed in function types"));
        return failedType();
      }
      CTypePtr t = arg.t;
      // In "(a:Int, ?b:Int)->Void" the type of b is wrapped as optional, inside its named
      // argument.
      if (arg.opt.value_or(false)) t = CType::make(CType::CTOpt{t});
      args.push_back(CType::make(CType::CTNamed{std::move(arg.name), t}));
    }
  } else {
    CTypePtr t = typeExpr();
    Token tk = nextToken();
    // One bare type in parentheses is mere grouping, and an arrow may or may not follow. With two
    // or more types the parentheses are an argument list, and the arrow below is required.
    if (tk.kind == Token::TPClose) return parseTypeNext(CType::make(CType::CTParent{t}));
    if (tk.kind != Token::TComma) {
      unexpected(tk);
      return failedType();
    }
    args.push_back(t);
    do {
      args.push_back(typeExpr());
    } while (maybe(Token::of(Token::TComma)));
    ensure(Token::of(Token::TPClose));
  }
  ensure(Token::op("->"));
  // The return type is kept as parsed: "(a:Int)->Int->Void" is a function of one argument that
  // returns a function. parseTypeNext, by contrast, joins such chains into one argument list.
  return CType::make(CType::CTFun{std::move(args), typeExpr()});
}

// Called after the opening brace. Accepts "name:T" fields parted by commas, a trailing comma
// included, and "var name:T;" fields ended by semicolons; the two may be mixed. Metadata is
// gathered until a field comes and then belongs to that field.
CTypePtr Parser::parseAnonType() {
  std::vector<AnonFieldEntry> fields;
  std::optional<Metadata> pending;
  for (;;) {
    Token tk = nextToken();
    if (tk.kind == Token::TBrClose) break;
    if (tk.kind == Token::TMeta) {
      std::optional<ExprList> args = parseMetaArgs();
      if (!pending) pending.emplace();
      pending->push_back(MetaEntry{std::move(tk.text), std::move(args)});
      continue;
    }
    // The end token arrives here as well, so an unclosed brace or an earlier failure ends the
    // loop.
    if (tk.kind != Token::TId) {
      unexpected(tk);
      return failedType();
    }
    const bool varForm = tk.text == "var";
    std::string name = varForm ? getIdent() : std::move(tk.text);
    ensure(Token::of(Token::TDoubleDot));
    CTypePtr t = typeExpr();
    fields.push_back(AnonFieldEntry{std::move(name), t, std::move(pending)});
    // Moving from an optional leaves it set, so without the reset the next field would appear to
    // have metadata of its own.
    pending.reset();
    if (varForm) {
      ensure(Token::of(Token::TSemicolon));
      continue;
    }
    Token n = nextToken();
    if (n.kind == Token::TBrClose) break;
    if (n.kind != Token::TComma) {
      unexpected(n);
      return failedType();
    }
  }
  return parseTypeNext(CType::make(CType::CTAnon{std::move(fields)}));
}

// Takes the arrow after a finished type, if there is one, and flattens chains from the right. For
// "Int->String->Void" the right side is already a function from String to Void, and Int is put in
// front of its arguments. In "Int->(String->Void)" the right side is a parenthesised type, so it
// stays the return type.
CTypePtr Parser::parseTypeNext(CTypePtr t) {
  Token tk = nextToken();
  if (!(tk == Token::op("->"))) {
    push(std::move(tk));
    return t;
  }
  CTypePtr r = typeExpr();
  if (const auto* f = r->as<CType::CTFun>()) {
    CTypeList args{t};
    args.insert(args.end(), f->args.begin(), f->args.end());
    return CType::make(CType::CTFun{std::move(args), f->ret});
  }
  return CType::make(CType::CTFun{{t}, r});
}

// Gathers the run of metadata at the current position. The first other token goes back, and an
// empty list is a normal result.
Metadata Parser::parseMetadata() {
  Metadata meta;
  for (;;) {
    Token tk = nextToken();
    if (tk.kind != Token::TMeta) {
      push(std::move(tk));
      return meta;
    }
    std::optional<ExprList> args = parseMetaArgs();
    meta.push_back(MetaEntry{std::move(tk.text), std::move(args)});
  }
}

EmptyParams Parser::parseParams() {
  // Type parameters are refused at the "<" rather than skipped.
  if (maybe(Token::op("<"))) fail(Error::invalidOp("Unsupported class type parameters"));
  return {};
}

// By the time this throws, tryParseModule has already moved the failure out of the parser, so
// nothing of it is left for the next parse.
std::vector<ModuleDecl> Parser::parseModule(std::string_view content, std::string_view) {
  std::optional<Error> failure;
  std::vector<ModuleDecl> decls = tryParseModule(content, failure);
  if (failure) throw ScriptError(std::move(*failure));
  return decls;
}

std::vector<ModuleDecl> Parser::tryParseModule(std::string_view content, std::optional<Error>& failure) {
  startReading(content);
  // Both switches are set after startReading and are not put back at the end of this method.
  allowTypes = true;
  allowMetadata = true;
  std::vector<ModuleDecl> decls;
  for (;;) {
    Token tk = nextToken();
    // This is also the way out after a failure, since tokens then read as the end.
    if (tk.kind == Token::TEof) break;
    push(std::move(tk));
    decls.push_back(parseModuleDecl());
  }
  failure = std::move(failure_);
  // The move leaves failure_ set, so it must be cleared by hand. Declarations read before the
  // failure are dropped too: a caller gets either a failure or a list, never part of one.
  failure_.reset();
  if (failure) decls.clear();
  return decls;
}

// Metadata comes first, then "private" and "extern" in any order, then the word that decides the
// form. Package and import declarations accept these prefixes but do not store them.
ModuleDecl Parser::parseModuleDecl() {
  Metadata meta = parseMetadata();
  std::string ident = getIdent();
  bool isPrivate = false;
  bool isExtern = false;
  for (;;) {
    if (ident == "private")
      isPrivate = true;
    else if (ident == "extern")
      isExtern = true;
    else
      break;
    ident = getIdent();
  }
  if (ident == "package") {
    Path path = parsePath();
    ensure(Token::of(Token::TSemicolon));
    return ModuleDecl{ModuleDecl::DPackage{std::move(path)}};
  }
  if (ident == "import") {
    Path path{getIdent()};
    bool star = false;
    // "import a.b.*;" gives the path a, b with star set. The first token that is not a dot goes
    // back for the semicolon check.
    for (;;) {
      Token tk = nextToken();
      if (tk.kind != Token::TDot) {
        push(std::move(tk));
        break;
      }
      Token n = nextToken();
      if (n.kind == Token::TId)
        path.push_back(std::move(n.text));
      else if (n == Token::op("*"))
        star = true;
      else {
        unexpected(n);
        break;
      }
    }
    ensure(Token::of(Token::TSemicolon));
    return ModuleDecl{ModuleDecl::DImport{std::move(path), star}};
  }
  if (ident == "class") {
    ClassDef def;
    def.name = getIdent();
    def.params = parseParams();
    def.meta = std::move(meta);
    def.isPrivate = isPrivate;
    def.isExtern = isExtern;
    // The two clauses may come in either order, and each "implements" adds one type.
    for (;;) {
      Token tk = nextToken();
      if (tk == Token::id("extends")) {
        def.extend = typeExpr();
      } else if (tk == Token::id("implements")) {
        def.implement.push_back(typeExpr());
      } else {
        push(std::move(tk));
        break;
      }
    }
    // The field loop looks at failure_ as well: after a failure the closing brace is never read,
    // and parseField would go on returning empty fields without end.
    ensure(Token::of(Token::TBrOpen));
    while (!failure_ && !maybe(Token::of(Token::TBrClose))) def.fields.push_back(parseField());
    return ModuleDecl{ModuleDecl::DClass{std::move(def)}};
  }
  if (ident == "typedef") {
    TypeAliasDef def;
    def.name = getIdent();
    def.params = parseParams();
    def.meta = std::move(meta);
    def.isPrivate = isPrivate;
    ensure(Token::op("="));
    def.t = typeExpr();
    return ModuleDecl{ModuleDecl::DTypedef{std::move(def)}};
  }
  unexpected(Token::id(ident));
  return {};
}

FieldDef Parser::parseField() {
  FieldDef field;
  field.meta = parseMetadata();
  std::string word = getIdent();
  // Modifiers are kept in source order: "static inline function f()" stores AStatic and then
  // AInline.
  while (std::optional<FieldAccess> access = accessWord(word)) {
    field.access.push_back(*access);
    word = getIdent();
  }
  if (word == "function") {
    field.name = getIdent();
    FunctionDecl d = parseFunctionDecl();
    field.kind = FieldKind{FunctionDef{std::move(d.args), d.body, d.ret}};
    return field;
  }
  if (word == "var") {
    field.name = getIdent();
    VarDef v;
    // Property accessors are plain names, and both are needed: "var x(get, null):Int;" stores
    // "get" and "null".
    if (maybe(Token::of(Token::TPOpen))) {
      v.get = getIdent();
      ensure(Token::of(Token::TComma));
      v.set = getIdent();
      ensure(Token::of(Token::TPClose));
    }
    if (maybe(Token::of(Token::TDoubleDot))) v.type = typeExpr();
    if (maybe(Token::op("="))) v.expr = expression();
    // A value decides alone when there is one: a block needs no semicolon, other values do.
    // Without a value, "var p:{x:Int}" may omit it and "var x:Int" may not. Where it is optional
    // it is still consumed if present.
    const bool semicolonOptional =
        v.expr ? isBlock(v.expr) : (v.type && v.type->as<CType::CTAnon>() != nullptr);
    if (semicolonOptional)
      maybe(Token::of(Token::TSemicolon));
    else
      ensure(Token::of(Token::TSemicolon));
    field.kind = FieldKind{std::move(v)};
    return field;
  }
  unexpected(Token::id(word));
  return field;
}

}  // namespace zscript
