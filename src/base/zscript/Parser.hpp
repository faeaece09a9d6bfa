#pragma once
// The expression language's parser with its lexer half: source text in, one Expr tree (or module declarations)
// out. Every failure is thrown as ScriptError (the try forms hand it back); the parser object stays usable for the
// next parse. Inside, the first failure is kept and the grammar winds down (every later token reads as the end):
// texts from outside fail far more often than a host's, and a throw through the nested grammar cost more than the
// parse.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/zscript/Expr.hpp"
#include "base/zscript/Token.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace zscript {

class Parser {
 public:
  // Texts come with downloaded games: nesting, token count and operator re-association work are bounded so
  // that no text can exhaust the stack or hold the main loop.
  static constexpr int kMaxDepth = 1000;
  static constexpr std::int64_t kMaxTokens = 1000000;
  static constexpr std::int64_t kMaxRotations = 4000000;

  Parser();

  ExprPtr parseString(std::string_view s, std::string_view origin = "zscript");
  std::vector<ModuleDecl> parseModule(std::string_view content, std::string_view origin = "zscript");
  // The same with a failure handed back instead of thrown: then null (no declarations) and `failure` set. For a
  // host that refuses most texts it reads, where a throw would cost more than the parse.
  ExprPtr tryParseString(std::string_view s, std::optional<Error>& failure);
  std::vector<ModuleDecl> tryParseModule(std::string_view content, std::optional<Error>& failure);

  // Token stream (the lexer half). `startReading` begins a parse of text without running the grammar.
  void startReading(std::string_view text);
  Token token();
  void push(Token tk) { tokens_.push_back(std::move(tk)); }

  // Grammar entry points, usable once a parse has set the input.
  ExprPtr parseExpr();
  CTypePtr parseType();

  int line = 1;  // counts on across parses of one object
  bool allowJSON = false;
  bool allowTypes = false;
  bool allowMetadata = false;
  std::map<std::string, platform::Dynamic> preprocesorValues;  // a name is defined when its value is not null
  std::map<std::string, int> opPriority;
  std::map<std::string, bool> opRightAssoc;
  std::map<std::string, bool> unops;  // true when the operator may also stand after its operand
  std::string opChars = "+*/-=!><&|^%~";
  std::string identChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

 private:
  struct PreprocRecord {
    bool r = false;
    bool done = false;  // a branch was taken: every later branch of this conditional is skipped
    std::uint64_t id = 0;
  };
  struct FunctionDecl {
    std::vector<FunctionArg> args;
    CTypePtr ret;
    ExprPtr body;
  };
  // Counts one level of nesting for as long as it lives.
  class Depth {
   public:
    explicit Depth(Parser& p);
    ~Depth() { --parser_.depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    Parser& parser_;
  };

  void initParser();
  // Each keeps the first failure only; the caller then returns at once.
  void fail(Error error);
  void unexpected(const Token& tk);
  void invalidChar(int c);
  // Throws the kept failure, if any, and forgets it.
  void raise();
  // What a grammar rule gives back after a failure: the tree is dropped, so one shared node does.
  static ExprPtr failedExpr() { return Expr::make(Expr::EBreak{}); }
  static CTypePtr failedType();

  // The grammar's own roads, which keep a failure rather than throw it.
  Token nextToken();
  ExprPtr expression();
  CTypePtr typeExpr();

  // Lexer.
  int readChar();
  int nextByte();
  bool atEnd() const { return pos_ >= input_.size() && char_ < 0; }
  // Fills `out`, a fresh end token, and says whether it did: comments and directives carried out yield none.
  bool lexOne(Token& out);
  static bool taken(std::optional<Token> tk, Token& out);
  static bool of(Token::Kind kind, Token& out) {
    out.kind = kind;
    return true;
  }
  // A name begun with `first`: it and the identifier bytes after it.
  std::string readWord(int first);
  Token readNumber(int first);
  std::optional<Token> readDot();
  std::string readString(int until);
  bool readOperator(int first, Token& out);
  std::optional<Token> tokenComment(const std::string& op, int d);
  std::optional<Token> preprocess(const std::string& id);
  void preprocessIf();
  ExprPtr parsePreproCond();
  bool evalPreproCond(const ExprPtr& e);
  void skipTokens();

  // Expressions.
  void ensure(const Token& tk);
  bool maybe(const Token& tk);
  std::string getIdent();
  void parseFullExpr(ExprList& exprs);
  static bool isBlock(const ExprPtr& e);
  ExprPtr parseExprNext(ExprPtr e1);
  ExprPtr parseBlockOrObject();
  ExprPtr parseObject();
  ExprPtr parseLambda(std::vector<FunctionArg> args);
  std::optional<ExprList> parseMetaArgs();
  ExprPtr mapCompr(const std::string& tmp, const ExprPtr& e);
  ExprPtr makeUnop(const std::string& op, const ExprPtr& e);
  ExprPtr makeBinop(const std::string& op, const ExprPtr& e1, const ExprPtr& e);
  bool priorityAllowsRotation(const std::string& op, const std::string& op2) const;
  ExprList parseExprList(const Token& etk);
  Path parsePath();

  // Keyword forms.
  std::optional<ExprPtr> parseStructure(const std::string& id);
  FunctionDecl parseFunctionDecl();
  std::vector<FunctionArg> parseFunctionArgs();
  ExprPtr parseSwitchBody();

  // Types and declarations.
  CTypePtr parseTypeNext(CTypePtr t);
  CTypePtr parseTypeAfterParen();
  CTypePtr parseAnonType();
  Metadata parseMetadata();
  EmptyParams parseParams();
  ModuleDecl parseModuleDecl();
  FieldDef parseField();

  std::string input_;  // a copy: tokens may be read after the caller's text is gone
  std::size_t pos_ = 0;
  int char_ = -1;
  std::vector<Token> tokens_;
  std::array<bool, 256> ops_{};
  std::array<bool, 256> idents_{};
  // What opChars and identChars held when the two tables above were filled: most parsers never change them, and
  // a short text parses in less time than filling the tables takes.
  std::optional<std::string> opsFrom_, identsFrom_;
  std::vector<PreprocRecord> preprocStack_;
  std::uint64_t nextRecordId_ = 0;
  int uid_ = 0;
  int depth_ = 0;
  std::int64_t tokenCount_ = 0;
  std::int64_t rotations_ = 0;
  std::optional<Error> failure_;
};

}  // namespace zscript
