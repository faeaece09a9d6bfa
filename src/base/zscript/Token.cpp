/*
 * Turns tokens and constants into names and message text. Constructor names come from a table
 * indexed by kind; message text comes from a switch that leaves constants to constString. Neither
 * text function limits its length, so a caller that quotes foreign text passes the result through
 * shortened.
 */
#include "base/zscript/Token.hpp"

#include <array>

#include "platform/system/Num.hpp"

namespace zscript {

namespace {
// Must follow the order of Token::Kind, as the kind is the index. The counts below are 1 for kinds
// that carry a value or text.
constexpr std::array<std::string_view, 17> kTokenNames{
    "TEof", "TConst", "TId", "TOp", "TPOpen", "TPClose", "TBrOpen", "TBrClose", "TDot", "TComma",
    "TSemicolon", "TBkOpen", "TBkClose", "TQuestion", "TDoubleDot", "TMeta", "TPrepro"};
constexpr std::array<int, 17> kTokenFields{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
const TypeTable kTokenTable{kTokenNames, kTokenFields};
}  // namespace

std::string_view Token::name() const { return kTokenNames[static_cast<std::size_t>(kind)]; }
const TypeTable& Token::table() { return kTokenTable; }

std::string constString(const Const& c) {
  switch (c.index()) {
    case 0: return std::to_string(std::get<0>(c.value));
    case 1: return platform::system::num::numberToString(std::get<1>(c.value));
    default: return std::get<2>(c.value);
  }
}

std::string tokenString(const Token& t) {
  switch (t.kind) {
    case Token::TEof: return "<eof>";
    case Token::TConst: return constString(t.value);
    case Token::TId:
    case Token::TOp: return t.text;
    case Token::TPOpen: return "(";
    case Token::TPClose: return ")";
    case Token::TBrOpen: return "{";
    case Token::TBrClose: return "}";
    case Token::TDot: return ".";
    case Token::TComma: return ",";
    case Token::TSemicolon: return ";";
    case Token::TBkOpen: return "[";
    case Token::TBkClose: return "]";
    case Token::TQuestion: return "?";
    case Token::TDoubleDot: return ":";
    case Token::TMeta: return "@" + t.text;
    case Token::TPrepro: return "#" + t.text;
  }
  return {};
}

std::string shortened(std::string_view text, std::size_t most) {
  if (text.size() <= most) return std::string(text);
  // Steps back from a UTF-8 continuation byte: four-byte "aéb" with a limit of 2 gives "a…". The
  // mark comes on top of the limit.
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

}  // namespace zscript
