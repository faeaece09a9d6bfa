#pragma once
// One token of the expression language, as the lexer half of the parser hands it out.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/zscript/Expr.hpp"

namespace zscript {

struct Token {
  enum Kind : int {
    TEof, TConst, TId, TOp, TPOpen, TPClose, TBrOpen, TBrClose, TDot, TComma, TSemicolon, TBkOpen, TBkClose,
    TQuestion, TDoubleDot, TMeta, TPrepro
  };
  Kind kind = TEof;
  Const value;       // TConst only
  std::string text;  // the name or operator of TId, TOp, TMeta and TPrepro

  static Token of(Kind k) { return {k, {}, {}}; }
  static Token constant(Const c) { return {TConst, std::move(c), {}}; }
  static Token id(std::string s) { return {TId, {}, std::move(s)}; }
  static Token op(std::string s) { return {TOp, {}, std::move(s)}; }
  static Token meta(std::string s) { return {TMeta, {}, std::move(s)}; }
  static Token prepro(std::string s) { return {TPrepro, {}, std::move(s)}; }

  int index() const { return kind; }
  std::string_view name() const;
  static const TypeTable& table();
  bool operator==(const Token&) const = default;
};

// The text a message shows for a constant: digits, number text, or the string without quotes.
std::string constString(const Const& c);
// The text a message shows for a token ("<eof>", "(", the name, "@" and the metadata name, ...).
std::string tokenString(const Token& t);
// A text as a message quotes it: past `most` bytes it is cut (never inside a character) and ends in "…", so a
// huge token or value never reaches a message or the log whole.
std::string shortened(std::string_view text, std::size_t most = 80);

}  // namespace zscript
