// The reading half of the parser: bytes to tokens, comments, line counting and conditional compilation.
#include <cmath>

#include "base/zscript/Parser.hpp"
#include "platform/system/Num.hpp"

namespace zscript {

namespace {

bool isDigitByte(int c) { return c >= '0' && c <= '9'; }

// Anything that is not a hex digit gives -1, including the 0 that stands for the end of the input,
// and that is what ends the hex loop in readNumber.
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// k is built from four hex digits, so it cannot pass 0xFFFF and three bytes are enough. For 0xE9
// the two-byte form gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, int k) {
  if (k <= 0x7F) {
    out += static_cast<char>(k);
  } else if (k <= 0x7FF) {
    out += static_cast<char>(0xC0 | (k >> 6));
    out += static_cast<char>(0x80 | (k & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (k >> 12));
    out += static_cast<char>(0x80 | ((k >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (k & 0x3F));
  }
}

// An integer-valued double as CInt when it converts exactly, else as CFloat.
Const wholeNumber(double n) {
  // The test for exactness is converting back and comparing: 3000000000 fits no 32-bit integer, so
  // it stays a CFloat.
  const std::int32_t i = platform::system::num::toInt(n);
  if (static_cast<double>(i) == n) return Const::CInt(i);
  return Const::CFloat(n);
}

}  // namespace

// Too much depth is recorded with fail() rather than thrown, so recursive code that builds a Depth
// must look at failure_ before going further.
Parser::Depth::Depth(Parser& p) : parser_(p) {
  if (++parser_.depth_ > kMaxDepth) parser_.fail(Error::custom("Expression nested too deeply"));
}

// The first failure wins. After it nextToken gives out only end tokens, so later complaints would
// describe the aftermath and not the cause.
void Parser::fail(Error error) {
  if (!failure_) failure_ = std::move(error);
}

void Parser::invalidChar(int c) { fail(Error::invalidChar(c)); }

// failure_ is emptied before the throw, so the parser is not left in the failed state when the
// exception is caught.
void Parser::raise() {
  if (!failure_) return;
  const Error error = std::move(*failure_);
  failure_.reset();
  throw ScriptError(error);
}

Token Parser::token() {
  Token tk = nextToken();
  raise();
  return tk;
}

// The end of the input reads as 0 and does not move pos_, so asking again is harmless. The cast
// keeps bytes from 0x80 up positive, which matters because the results index ops_ and idents_.
int Parser::readChar() {
  if (pos_ >= input_.size()) return 0;
  return static_cast<unsigned char>(input_[pos_++]);
}

int Parser::nextByte() {
  // char_ holds one byte that was read too far. Empty is -1, since 0 already means the end of the
  // input.
  if (char_ >= 0) {
    const int c = char_;
    char_ = -1;
    return c;
  }
  return readChar();
}

Token Parser::nextToken() {
  // Every road hands back this one token, which the lexer fills in place: moving tokens from one place to the
  // next took a fifth of a parse.
  Token tk;
  // Once something has failed, the grammar sees only end tokens, which lets its loops run out
  // without a check after each call.
  if (failure_) return tk;
  // Tokens put back come out last in, first out, so a caller returning two must push the later one
  // first. They are not counted against kMaxTokens again.
  if (!tokens_.empty()) {
    tk = std::move(tokens_.back());
    tokens_.pop_back();
    return tk;
  }
  // Comments and directives that were carried out yield nothing: loop rather than recurse, so a long run of
  // them cannot exhaust the stack.
  for (;;) {
    if (++tokenCount_ > kMaxTokens) fail(Error::custom("Expression too long"));
    const bool made = !failure_ && lexOne(tk);
    if (failure_) {
      tk = Token::of(Token::TEof);
      return tk;
    }
    if (made) return tk;
    // A directive may yield no token itself and still leave one here: skipTokens puts back the
    // first token after the skipped text.
    if (!tokens_.empty()) {
      tk = std::move(tokens_.back());
      tokens_.pop_back();
      return tk;
    }
  }
}

bool Parser::taken(std::optional<Token> tk, Token& out) {
  if (!tk) return false;
  out = std::move(*tk);
  return true;
}

// True means out holds a token. False means either a failure or text that makes no token, such as
// a comment; nextToken tells them apart by failure_.
bool Parser::lexOne(Token& out) {
  for (;;) {
    const int c = nextByte();
    switch (c) {
      // out stays as nextToken created it, which the grammar takes as the end of the input. A zero
      // byte inside the text has the same effect.
      case 0: return true;
      case 9:
      case 13:
      case 32: continue;
      case 10: ++line; continue;
      case '.': return taken(readDot(), out);
      case '"':
      case '\'':
        out.kind = Token::TConst;
        out.value = Const::CString(readString(c));
        return true;
      case '(': return of(Token::TPOpen, out);
      case ')': return of(Token::TPClose, out);
      case '{': return of(Token::TBrOpen, out);
      case '}': return of(Token::TBrClose, out);
      case '[': return of(Token::TBkOpen, out);
      case ']': return of(Token::TBkClose, out);
      case ',': return of(Token::TComma, out);
      case ';': return of(Token::TSemicolon, out);
      case '?': return of(Token::TQuestion, out);
      case ':': return of(Token::TDoubleDot, out);
      // '=' is handled apart from ops_ and joins with at most one more byte, so "a=-1" gives "="
      // and then "-" instead of a single "=-".
      case '=': {
        const int d = nextByte();
        out.kind = Token::TOp;
        if (d == '=') {
          out.text = "==";
        } else if (d == '>') {
          out.text = "=>";
        } else {
          char_ = d;
          out.text = "=";
        }
        return true;
      }
      case '@': {
        const int d = nextByte();
        // A colon is accepted as the first byte even when it is no identifier character, so
        // "@:name" gives the text ":name".
        if (!idents_[static_cast<std::size_t>(d)] && d != ':') {
          invalidChar(d);
          return false;
        }
        out.kind = Token::TMeta;
        out.text = readWord(d);
        return true;
      }
      case '#': {
        const int d = nextByte();
        if (!idents_[static_cast<std::size_t>(d)]) {
          invalidChar(d);
          return false;
        }
        return taken(preprocess(readWord(d)), out);
      }
      default: break;
    }
    // Digits are tested before idents_, so a word may contain digits but cannot begin with one.
    if (isDigitByte(c)) {
      out = readNumber(c);
      return true;
    }
    if (ops_[static_cast<std::size_t>(c)]) return readOperator(c, out);
    if (idents_[static_cast<std::size_t>(c)]) {
      out.kind = Token::TId;
      out.text = readWord(c);
      return true;
    }
    invalidChar(c);
    return false;
  }
}

// The scan starts at pos_ and bypasses char_, so it is correct only when first was the last byte
// read and char_ is empty.
std::string Parser::readWord(int first) {
  // The rest of the word straight from the input, as one piece: nothing is held back once its first byte is read.
  std::size_t end = pos_;
  while (end < input_.size() && idents_[static_cast<unsigned char>(input_[end])]) ++end;
  std::string word;
  word.reserve(end - pos_ + 1);
  word += static_cast<char>(first);
  word.append(input_, pos_, end - pos_);
  pos_ = end;
  char_ = readChar();  // the byte after it, 0 at the end, as the byte-by-byte reading left it
  return word;
}

// n collects all digits while e tracks the decimal point: 0 before it, then 1, and ten times more
// for each byte read after it. For "12.5", n ends at 125 and e at 100, because the byte that ends
// the number also multiplies e; 125 * 10 / 100 gives 12.5.
Token Parser::readNumber(int first) {
  double n = first - '0';
  double e = 0;
  for (;;) {
    const int c = nextByte();
    e *= 10;
    if (isDigitByte(c)) {
      n = n * 10 + (c - '0');
      continue;
    }
    if (c == '.') {
      if (e == 0) {
        e = 1;
        continue;
      }
      // e is 10 here only if this dot directly follows the first one. In "0...3" the third dot
      // completes a range operator, which is put back to follow the integer 0; in "1.5." e is
      // already 100 and the dot is an error.
      if (e == 10 && nextByte() == '.') {
        push(Token::op("..."));
        return Token::constant(wholeNumber(n));
      }
      invalidChar('.');
      return Token::of(Token::TEof);
    }
    if (c == 'e' || c == 'E') {
      // The exponent is a whole token of its own (a nested number, possibly with an exponent again).
      std::optional<double> p;
      {
        // nextToken can come back into readNumber for another exponent, so each one counts as a
        // level of nesting.
        Depth depth(*this);
        Token tk = nextToken();  // the end, after a failure
        // Only an integer exponent is accepted: in "1e2.5" the nested token is a CFloat, p stays
        // empty and the 'e' is reported.
        if (tk.kind == Token::TConst && tk.value.index() == 0) {
          p = std::get<0>(tk.value.value);
        } else if (tk.kind == Token::TOp && tk.text == "-") {
          Token t2 = nextToken();
          if (t2.kind == Token::TConst && t2.value.index() == 0)
            p = -static_cast<double>(std::get<0>(t2.value.value));
          else
            push(std::move(t2));
        } else {
          push(std::move(tk));
        }
      }
      if (!p) {
        invalidChar(c);
        return Token::of(Token::TEof);
      }
      const double scale = std::pow(10.0, *p);
      // For "1.5e3", n is 15, e is 100 and scale is 1000, so the result is 1000 / 100 * 15 * 10 =
      // 1500.
      if (e > 0) return Token::constant(Const::CFloat(((scale / e) * n) * 10));
      return Token::constant(Const::CFloat(n * scale));
    }
    if (c == 'x') {
      if (n > 0 || e > 0) {
        invalidChar('x');
        return Token::of(Token::TEof);
      }
      // Unsigned arithmetic lets the top bit be set without signed overflow: 0xFFFFFFFF becomes
      // -1. With more than eight digits only the lowest 32 bits remain.
      std::uint32_t h = 0;
      for (;;) {
        const int d = nextByte();
        const int v = hexValue(d);
        if (v < 0) {
          char_ = d;
          return Token::constant(Const::CInt(static_cast<std::int32_t>(h)));
        }
        h = (h << 4) + static_cast<std::uint32_t>(v);
      }
    }
    char_ = c;
    if (e > 0) return Token::constant(Const::CFloat(n * 10 / e));
    return Token::constant(wholeNumber(n));
  }
}

std::optional<Token> Parser::readDot() {
  const int c = nextByte();
  if (c == '.') {
    const int d = nextByte();
    if (d != '.') {
      invalidChar(d);
      return std::nullopt;
    }
    return Token::op("...");
  }
  if (isDigitByte(c)) {
    // s grows once per byte read after the first digit, the ending byte included. For ".25", f is
    // 25 and s is 100.
    double f = c - '0';
    double s = 1;
    for (;;) {
      const int d = nextByte();
      s *= 10;
      if (isDigitByte(d)) {
        f = f * 10 + (d - '0');
      } else {
        char_ = d;
        return Token::constant(Const::CFloat(f / s));
      }
    }
  }
  char_ = c;
  return Token::of(Token::TDot);
}

// Reads up to the same quote that opened the string, so the other kind may stand inside unescaped.
// Line breaks are allowed and counted.
std::string Parser::readString(int until) {
  const int old = line;
  std::string out;
  // False at the end of the input, with the failure kept.
  auto more = [&]() {
    if (!atEnd()) return true;
    // The count goes back to where the string began, so the error names the line of the opening
    // quote and not the last line.
    line = old;
    fail(Error::unterminatedString());
    return false;
  };
  for (;;) {
    if (!more()) return out;
    const int c = nextByte();
    if (c == '\\') {
      if (!more()) return out;
      const int esc = nextByte();
      switch (esc) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"':
        case '\'':
        case '\\': out += static_cast<char>(esc); break;
        case '/':
          if (!allowJSON) {
            invalidChar(esc);
            return out;
          }
          out += '/';
          break;
        case 'u': {
          if (!allowJSON) {
            invalidChar(esc);
            return out;
          }
          // The four digits are taken as one block before any is checked.
          if (input_.size() - pos_ < 4) {
            pos_ = input_.size();
            line = old;
            fail(Error::unterminatedString());
            return out;
          }
          int k = 0;
          for (int i = 0; i < 4; ++i) {
            // Reading input_ directly works because nextByte has just emptied char_. pos_ moves
            // only after all four digits have passed.
            const int d = static_cast<unsigned char>(input_[pos_ + static_cast<std::size_t>(i)]);
            const int v = hexValue(d);
            if (v < 0) {
              invalidChar(d);
              return out;
            }
            k = k * 16 + v;
          }
          pos_ += 4;
          appendUtf8(out, k);
          break;
        }
        default: invalidChar(esc); return out;
      }
    } else if (c == until) {
      return out;
    } else {
      if (c == 10) ++line;
      out += static_cast<char>(c);
    }
  }
}

bool Parser::readOperator(int first, Token& out) {
  std::string op(1, static_cast<char>(first));
  int prev = -1;
  for (;;) {
    const int d = nextByte();
    // An operator ends after an '=' that follows its first byte, so "x+=-1" splits into "+=" and
    // "-".
    if (!ops_[static_cast<std::size_t>(d)] || prev == '=') {
      if (op[0] == '/') return taken(tokenComment(op, d), out);
      char_ = d;
      out.kind = Token::TOp;
      out.text = std::move(op);
      return true;
    }
    prev = d;
    op += static_cast<char>(d);
  }
}

std::optional<Token> Parser::tokenComment(const std::string& op, int d) {
  const char second = op.size() > 1 ? op[1] : '\0';
  if (second == '/') {
    // Starts with d: when d already ended the input there is nothing more to read.
    int c = d;
    for (;;) {
      // The line break is put back for lexOne to count; swallowing it here would make later line
      // numbers too small.
      if (c == '\r' || c == '\n') {
        char_ = c;
        return std::nullopt;
      }
      if (atEnd()) return std::nullopt;
      c = nextByte();
    }
  }
  if (second == '*') {
    // readOperator takes an empty comment whole as one operator, so its end is already behind and
    // only the byte after it goes back.
    if (op == "/**/") {
      char_ = d;
      return std::nullopt;
    }
    const int old = line;
    // False at the end of the input, with the failure kept.
    auto more = [&]() {
      if (!atEnd()) return true;
      line = old;
      fail(Error::unterminatedComment());
      return false;
    };
    int c = d;
    for (;;) {
      if (c == '*') {
        if (!more()) return std::nullopt;
        c = nextByte();
        if (c == '/') return std::nullopt;
        continue;
      }
      if (c == '\n') ++line;
      if (!more()) return std::nullopt;
      c = nextByte();
    }
  }
  char_ = d;
  return Token::op(op);
}

// In the top record, r means the current branch is live and done means a branch was taken and is
// over; with both false a branch is still being sought. Without an open conditional, "else",
// "elseif" and "end" become ordinary tokens.
std::optional<Token> Parser::preprocess(const std::string& id) {
  if (id == "if") {
    preprocessIf();
    return std::nullopt;
  }
  if ((id == "elseif" || id == "else") && !preprocStack_.empty()) {
    PreprocRecord& top = preprocStack_.back();
    if (top.done) return std::nullopt;  // a later branch of a conditional that already took one
    // The live branch ends here. The fresh id makes skipTokens hold to this new state of the
    // record until "end" removes it.
    if (top.r) {
      top.r = false;
      top.done = true;
      top.id = ++nextRecordId_;
      skipTokens();
      return std::nullopt;
    }
    if (id == "else") {
      top = PreprocRecord{true, false, ++nextRecordId_};
      return std::nullopt;
    }
    // The failed branch's record is replaced by the one preprocessIf pushes, so a whole chain of
    // "elseif" needs a single "end".
    preprocStack_.pop_back();
    preprocessIf();
    return std::nullopt;
  }
  if (id == "end" && !preprocStack_.empty()) {
    preprocStack_.pop_back();
    return std::nullopt;
  }
  return Token::prepro(id);
}

void Parser::preprocessIf() {
  Depth depth(*this);
  if (failure_) return;
  const ExprPtr cond = parsePreproCond();
  if (failure_) return;
  const bool r = evalPreproCond(cond);
  if (failure_) return;
  preprocStack_.push_back(PreprocRecord{r, false, ++nextRecordId_});
  if (!r) skipTokens();
}

ExprPtr Parser::parsePreproCond() {
  Depth depth(*this);
  if (failure_) return failedExpr();
  Token tk = nextToken();
  switch (tk.kind) {
    case Token::TId: return Expr::make(Expr::EIdent{tk.text});
    case Token::TOp:
      if (tk.text == "!") return Expr::make(Expr::EUnop{"!", true, parsePreproCond()});
      break;
    // The parenthesis goes back so that expression() reads the whole group; without parentheses a
    // condition is just a name with optional "!" before it.
    case Token::TPOpen: push(std::move(tk)); return expression();
    default: break;
  }
  unexpected(tk);
  return failedExpr();
}

// A name is true when it has a non-null value in preprocesorValues. The right side of && and || is
// evaluated only when needed, so an unsupported form there fails only if it is reached.
bool Parser::evalPreproCond(const ExprPtr& e) {
  Depth depth(*this);
  if (failure_) return false;
  if (const auto* id = e->as<Expr::EIdent>()) {
    const auto found = preprocesorValues.find(id->name);
    return found != preprocesorValues.end() && !found->second.isNull();
  }
  if (const auto* u = e->as<Expr::EUnop>(); u && u->op == "!") return !evalPreproCond(u->e);
  if (const auto* p = e->as<Expr::EParent>()) return evalPreproCond(p->e);
  if (const auto* b = e->as<Expr::EBinop>(); b && (b->op == "&&" || b->op == "||")) {
    const bool a = evalPreproCond(b->e1);
    return b->op == "&&" ? a && evalPreproCond(b->e2) : a || evalPreproCond(b->e2);
  }
  fail(Error::invalidPreprocessor("Can't eval " + std::string(e->name())));
  return false;
}

// Skipped text still goes through nextToken, so nested conditionals keep the stack balanced and an
// unterminated string in it is still an error. Skipping ends when the record at place has gone or
// has another id.
void Parser::skipTokens() {
  const std::size_t place = preprocStack_.size() - 1;
  const std::uint64_t id = preprocStack_[place].id;
  for (;;) {
    Token tk = nextToken();
    if (failure_) return;
    // This test must come before the one for the end: if "end" is the last thing in the input, the
    // token is TEof but the conditional was properly closed.
    if (preprocStack_.size() <= place || preprocStack_[place].id != id) {
      push(std::move(tk));
      return;
    }
    if (tk.kind == Token::TEof) {
      fail(Error::invalidPreprocessor("Unclosed"));
      return;
    }
  }
}

}  // namespace zscript
