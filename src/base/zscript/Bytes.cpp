/*
 * Turns expression trees into a compact byte form and back. A node is one byte for its kind
 * followed by its parts, depth first, and decodeNode must take the parts in exactly the order
 * doEncode wrote them. Texts go through a table that both sides build up in step, so a repeated
 * text costs one byte. Encoding reports trouble by throwing. Decoding records the first refusal
 * and lets the remaining reads run out harmlessly; tryDecode looks at that flag at the end, and
 * decode turns it into an exception.
 */
#include "base/zscript/Bytes.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "platform/system/Num.hpp"

namespace zscript {

namespace {

// Stands where a node's kind byte would, so no kind of node may have this index. It marks an
// absent optional node and also ends the lists of a switch.
constexpr std::uint8_t kAbsentNode = 0xFF;

[[noreturn]] void throwText(const std::string& text) { throw std::runtime_error(text); }

std::string nestingText() { return "Expression nested deeper than " + std::to_string(Bytes::maxDepth) + " levels"; }

// Float text as the encoder writes it; the special values read back as themselves instead of NaN.
double floatFromText(const std::string& text) {
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  return platform::system::num::parseFloat(text);
}

// Depth of the node being encoded or decoded, undone on every exit.
class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : depth_(depth) {
    if (++depth_ > Bytes::maxDepth) {
      // A destructor does not run for an object whose constructor threw, so the count is taken
      // back here.
      --depth_;
      throwText(nestingText());
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Slot 0 is a filler, because id 0 in the stream means that a new text follows; real ids start at
// 1. The input is viewed, not owned, so it must outlive the codec.
Bytes::Bytes(std::span<const std::uint8_t> input) : bin(input), strings(1) {}

std::vector<std::uint8_t> Bytes::encode(const ExprPtr& tree) {
  Bytes codec;
  codec.encodeRequired(tree);
  return std::move(codec.bout);
}

ExprPtr Bytes::decode(std::span<const std::uint8_t> bytes) {
  std::string refusal;
  ExprPtr tree = tryDecode(bytes, refusal);
  if (!tree) throwText(refusal);
  return tree;
}

ExprPtr Bytes::tryDecode(std::span<const std::uint8_t> bytes, std::string& refusal) {
  Bytes codec(bytes);
  ExprPtr tree = codec.decodeRequired();
  // The flag decides, not the tree: after a refusal deep inside, the outer levels may still have
  // built nodes with null children.
  if (!codec.refused) return tree;
  refusal = std::move(codec.refusal);
  return nullptr;
}

void Bytes::refuse(std::string text) {
  if (refused) return;  // the first refusal is the one that stopped the reading
  refused = true;
  refusal = std::move(text);
}

// ---- elements

std::uint8_t Bytes::readByte() {
  // Once refused, reads give 0 and do not move, so callers can finish their node without testing
  // after each byte.
  if (refused) return 0;
  if (pin >= bin.size()) {
    refuse("Unexpected end of bytes at " + std::to_string(pin));
    return 0;
  }
  return bin[pin++];
}

void Bytes::doEncodeInt(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Lowest byte first: 258 is written as 02 01 00 00, and -1 as FF FF FF FF.
  for (int shift = 0; shift < 32; shift += 8) bout.push_back(static_cast<std::uint8_t>(u >> shift));
}

std::int32_t Bytes::doDecodeInt() {
  std::uint32_t u = 0;
  // The byte is widened to unsigned before the shift, as shifting a promoted int by 24 could reach
  // its sign bit.
  for (int shift = 0; shift < 32; shift += 8) u |= std::uint32_t{readByte()} << shift;
  return static_cast<std::int32_t>(u);
}

// A text seen before is written as its id alone; a new one as 0, its length and its bytes. The
// first "ab" becomes 00 02 'a' 'b' and takes id 1, so the next "ab" is just 01.
void Bytes::doEncodeString(const std::string& v) {
  if (const auto found = hstrings.find(v); found != hstrings.end()) {
    bout.push_back(static_cast<std::uint8_t>(found->second));
    return;
  }
  // Checked before the table changes, so a refused text leaves both tables as they were.
  if (v.size() > 255) throwText("Text of " + std::to_string(v.size()) + " bytes is too long for the binary form");
  // Ids must fit one byte and 0 is taken, so the table holds 255 texts. The next one empties it
  // and takes id 1 again; doDecodeString does the same at the same text, or later ids would name
  // other texts.
  if (nstrings == 256) {
    hstrings.clear();
    nstrings = 1;
  }
  hstrings.emplace(v, nstrings++);
  bout.push_back(0);
  bout.push_back(static_cast<std::uint8_t>(v.size()));
  bout.insert(bout.end(), v.begin(), v.end());
}

std::string Bytes::doDecodeString() {
  const std::uint8_t id = readByte();
  // A failed read also gives 0, which would otherwise pass for the start of a new text.
  if (refused) return {};
  if (id != 0) {
    if (id >= strings.size()) {
      refuse("Invalid string id " + std::to_string(id));
      return {};
    }
    return strings[id];
  }
  const std::size_t length = readByte();
  if (refused) return {};
  // Compared with what is left rather than adding to `pin`; readByte never moves it past the end,
  // so the subtraction cannot wrap.
  if (length > bin.size() - pin) {
    refuse("Text of " + std::to_string(length) + " bytes runs past the end");
    return {};
  }
  std::string text(reinterpret_cast<const char*>(bin.data() + pin), length);
  pin += length;
  // A size of 256 means ids 1 to 255 are used. Only the filler stays, matching the point where the
  // encoder clears its table.
  if (strings.size() == 256) strings.resize(1);
  strings.push_back(text);
  return text;
}

void Bytes::doEncodeConst(const Const& c) {
  if (const auto* i = std::get_if<std::int32_t>(&c.value)) {
    // Small integers take two bytes and others five: 200 is 00 C8, while -1 is 01 FF FF FF FF.
    if (*i >= 0 && *i <= 255) {
      bout.push_back(0x00);
      bout.push_back(static_cast<std::uint8_t>(*i));
    } else {
      bout.push_back(0x01);
      doEncodeInt(*i);
    }
  } else if (const auto* f = std::get_if<double>(&c.value)) {
    bout.push_back(0x02);
    // Floats are stored as text and share the string table, so a repeated number costs its tag and
    // one id byte.
    doEncodeString(platform::system::num::numberToString(*f));
  } else {
    bout.push_back(0x03);
    doEncodeString(std::get<std::string>(c.value));
  }
}

Const Bytes::doDecodeConst() {
  const std::uint8_t tag = readByte();
  switch (tag) {
    case 0x00: return Const::CInt(readByte());
    case 0x01: return Const::CInt(doDecodeInt());
    case 0x02: return Const::CFloat(floatFromText(doDecodeString()));
    case 0x03: return Const::CString(doDecodeString());
    default:
      refuse("Invalid code " + std::to_string(tag));
      // A placeholder to satisfy the return type; the refusal makes tryDecode drop the tree it
      // ends up in.
      return Const::CInt(0);
  }
}

// ---- encoding

void Bytes::encodeCount(std::size_t n, std::size_t limit, const char* what) {
  if (n > limit) throwText(std::string(what) + " of " + std::to_string(n) + " items is too long for the binary form");
  // Written as one byte, so the limits passed in must not exceed 255 or the count would be cut
  // silently.
  bout.push_back(static_cast<std::uint8_t>(n));
}

void Bytes::encodeList(const ExprList& list) {
  encodeCount(list.size(), 255, "List");
  for (const ExprPtr& e : list) encodeRequired(e);
}

void Bytes::encodeRequired(const ExprPtr& e) {
  // 0xFF here would read back as a different tree, or not at all.
  if (!e) throwText("Missing node where the tree needs one");
  doEncode(e);
}

// For parts that may be missing, such as an else branch or a returned value; the decoder reads
// these with doDecode instead of decodeRequired.
void Bytes::encodeOptional(const ExprPtr& e) {
  if (e) {
    doEncode(e);
  } else {
    bout.push_back(kAbsentNode);
  }
}

void Bytes::doEncode(const ExprPtr& e) {
  if (!e) {
    bout.push_back(kAbsentNode);
    return;
  }
  // Taken before the kind byte is written. The limit is the one doDecode applies, so a tree that
  // passes here is not too deep to read back.
  NestingGuard guard(depth);
  // The kind byte is the position of the alternative in the variant, so reordering the
  // alternatives changes the meaning of bytes already stored.
  bout.push_back(static_cast<std::uint8_t>(e->index()));
  std::visit(
      [this](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::EConst>) {
          doEncodeConst(n.value);
        } else if constexpr (std::is_same_v<T, Expr::EIdent>) {
          doEncodeString(n.name);
        } else if constexpr (std::is_same_v<T, Expr::EVar>) {
          doEncodeString(n.name);
          // Only the name and the initial value are written; the decoder leaves the declared type
          // null.
          encodeOptional(n.value);
        } else if constexpr (std::is_same_v<T, Expr::EParent> || std::is_same_v<T, Expr::EThrow> ||
                             std::is_same_v<T, Expr::ECheckType>) {
          // For ECheckType the type itself is not written, and the decoder puts a fixed one in its
          // place.
          encodeRequired(n.e);
        } else if constexpr (std::is_same_v<T, Expr::EBlock>) {
          encodeList(n.exprs);
        } else if constexpr (std::is_same_v<T, Expr::EField>) {
          encodeRequired(n.e);
          doEncodeString(n.field);
        } else if constexpr (std::is_same_v<T, Expr::EBinop>) {
          doEncodeString(n.op);
          encodeRequired(n.e1);
          encodeRequired(n.e2);
        } else if constexpr (std::is_same_v<T, Expr::EUnop>) {
          doEncodeString(n.op);
          bout.push_back(n.prefix ? 1 : 0);
          encodeRequired(n.e);
        } else if constexpr (std::is_same_v<T, Expr::ECall>) {
          encodeRequired(n.e);
          encodeList(n.params);
        } else if constexpr (std::is_same_v<T, Expr::EIf>) {
          encodeRequired(n.cond);
          encodeRequired(n.e1);
          encodeOptional(n.e2);
        } else if constexpr (std::is_same_v<T, Expr::EWhile> || std::is_same_v<T, Expr::EDoWhile>) {
          encodeRequired(n.cond);
          encodeRequired(n.e);
        } else if constexpr (std::is_same_v<T, Expr::EFor>) {
          doEncodeString(n.v);
          encodeRequired(n.it);
          encodeRequired(n.e);
        } else if constexpr (std::is_same_v<T, Expr::EBreak> || std::is_same_v<T, Expr::EContinue>) {
        } else if constexpr (std::is_same_v<T, Expr::EFunction>) {
          encodeCount(n.args.size(), 255, "Argument list");
          // Arguments keep just their names; the decoder gives them no type, default value or
          // other detail.
          for (const FunctionArg& arg : n.args) doEncodeString(arg.name);
          encodeRequired(n.e);
          // A function without a name is written as an empty text, which the decoder turns back
          // into no name.
          doEncodeString(n.name.value_or(std::string()));
        } else if constexpr (std::is_same_v<T, Expr::EReturn>) {
          encodeOptional(n.e);
        } else if constexpr (std::is_same_v<T, Expr::EArray>) {
          encodeRequired(n.e);
          encodeRequired(n.index);
        } else if constexpr (std::is_same_v<T, Expr::EArrayDecl>) {
          // At most 254 items here, although other lists may have 255: the decoder refuses a count
          // of 255 for this node.
          if (n.e.size() >= 255) throwText("assert");
          encodeList(n.e);
        } else if constexpr (std::is_same_v<T, Expr::ENew>) {
          doEncodeString(n.cl);
          encodeList(n.params);
        } else if constexpr (std::is_same_v<T, Expr::ETry>) {
          encodeRequired(n.e);
          doEncodeString(n.v);
          encodeRequired(n.ecatch);
        } else if constexpr (std::is_same_v<T, Expr::EObject>) {
          encodeCount(n.fl.size(), 255, "Object literal");
          for (const ObjectFieldEntry& field : n.fl) {
            doEncodeString(field.name);
            encodeRequired(field.e);
          }
        } else if constexpr (std::is_same_v<T, Expr::ETernary>) {
          encodeRequired(n.cond);
          encodeRequired(n.e1);
          encodeRequired(n.e2);
        } else if constexpr (std::is_same_v<T, Expr::ESwitch>) {
          encodeRequired(n.e);
          for (const SwitchCaseEntry& c : n.cases) {
            // A case without values would begin with the absent marker, which the decoder takes
            // for the end of the cases.
            if (c.values.empty()) throwText("assert");
            for (const ExprPtr& value : c.values) encodeRequired(value);
            // Ends the values of this case; a second marker after the last body ends the cases.
            // One case with two values is laid out as value, value, FF, body, FF, default.
            bout.push_back(kAbsentNode);
            encodeRequired(c.expr);
          }
          bout.push_back(kAbsentNode);
          encodeOptional(n.defaultExpr);
        } else if constexpr (std::is_same_v<T, Expr::EMeta>) {
          doEncodeString(n.name);
          if (n.args) {
            // The count is stored + 1, so that 0 can mean no argument list and 1 an empty one.
            // That leaves room for 254 arguments.
            encodeCount(n.args->size() + 1, 255, "Metadata argument list");
            for (const ExprPtr& arg : *n.args) encodeRequired(arg);
          } else {
            bout.push_back(0);
          }
          encodeRequired(n.e);
        } else {
          // Stops the build when a node type is added without an encoding; decodeNode has no such
          // check and needs its case added by hand.
          static_assert(std::is_same_v<T, void>, "every constructor has a binary form");
        }
      },
      e->node);
}

// ---- decoding

ExprPtr Bytes::decodeRequired() {
  ExprPtr e = doDecode();
  // Worded only for the first refusal: each level a deep refusal unwinds through would word one to drop.
  if (!e && !refused) refuse("Absent node at " + std::to_string(pin - 1) + " where the tree needs one");
  return e;
}

ExprList Bytes::decodeList() {
  const std::size_t n = readByte();
  ExprList list;
  // The count comes from one byte, so a false one reserves 255 slots at worst.
  list.reserve(n);
  for (std::size_t i = 0; i < n && !refused; ++i) list.push_back(decodeRequired());
  return list;
}

ExprPtr Bytes::doDecode() {
  const std::uint8_t code = readByte();
  if (refused || code == kAbsentNode) return nullptr;
  // Tested by hand because NestingGuard throws, while decoding has to hand its refusals back. The
  // comparison comes before the increment, so both sides allow the same number of levels.
  if (depth >= maxDepth) {
    refuse(nestingText());
    return nullptr;
  }
  ++depth;
  ExprPtr e = decodeNode(code);
  --depth;
  return e;
}

// Parts are read into locals in stream order before the node is built. The last one can be read
// inside the braces because a braced list is evaluated left to right. Optional parts use doDecode,
// where null is a valid answer.
ExprPtr Bytes::decodeNode(std::uint8_t code) {
  switch (code) {
    case Expr::indexOf<Expr::EConst>(): return made(Expr::EConst{doDecodeConst()});
    case Expr::indexOf<Expr::EIdent>(): return made(Expr::EIdent{doDecodeString()});
    case Expr::indexOf<Expr::EVar>(): {
      std::string name = doDecodeString();
      return made(Expr::EVar{std::move(name), nullptr, doDecode()});
    }
    case Expr::indexOf<Expr::EParent>(): return made(Expr::EParent{decodeRequired()});
    case Expr::indexOf<Expr::EBlock>(): return made(Expr::EBlock{decodeList()});
    case Expr::indexOf<Expr::EField>(): {
      ExprPtr object = decodeRequired();
      return made(Expr::EField{std::move(object), doDecodeString()});
    }
    case Expr::indexOf<Expr::EBinop>(): {
      std::string op = doDecodeString();
      ExprPtr e1 = decodeRequired();
      return made(Expr::EBinop{std::move(op), std::move(e1), decodeRequired()});
    }
    case Expr::indexOf<Expr::EUnop>(): {
      std::string op = doDecodeString();
      const bool prefix = readByte() != 0;
      return made(Expr::EUnop{std::move(op), prefix, decodeRequired()});
    }
    case Expr::indexOf<Expr::ECall>(): {
      ExprPtr called = decodeRequired();
      return made(Expr::ECall{std::move(called), decodeList()});
    }
    case Expr::indexOf<Expr::EIf>(): {
      ExprPtr cond = decodeRequired();
      ExprPtr then = decodeRequired();
      return made(Expr::EIf{std::move(cond), std::move(then), doDecode()});
    }
    case Expr::indexOf<Expr::EWhile>(): {
      ExprPtr cond = decodeRequired();
      return made(Expr::EWhile{std::move(cond), decodeRequired()});
    }
    case Expr::indexOf<Expr::EFor>(): {
      std::string v = doDecodeString();
      ExprPtr it = decodeRequired();
      return made(Expr::EFor{std::move(v), std::move(it), decodeRequired()});
    }
    case Expr::indexOf<Expr::EBreak>(): return made(Expr::EBreak{});
    case Expr::indexOf<Expr::EContinue>(): return made(Expr::EContinue{});
    case Expr::indexOf<Expr::EFunction>(): {
      const std::size_t count = readByte();
      std::vector<FunctionArg> args;
      args.reserve(count);
      // The refusal test ends the loop early; without it a failed read would fill the list with
      // empty names up to the count.
      for (std::size_t i = 0; i < count && !refused; ++i)
        args.push_back(FunctionArg{doDecodeString(), {}, nullptr, nullptr});
      ExprPtr body = decodeRequired();
      std::string name = doDecodeString();
      std::optional<std::string> named;
      if (!name.empty()) named = std::move(name);
      return made(Expr::EFunction{std::move(args), std::move(body), std::move(named), nullptr});
    }
    case Expr::indexOf<Expr::EReturn>(): return made(Expr::EReturn{doDecode()});
    case Expr::indexOf<Expr::EArray>(): {
      ExprPtr indexed = decodeRequired();
      return made(Expr::EArray{std::move(indexed), decodeRequired()});
    }
    case Expr::indexOf<Expr::EArrayDecl>(): {
      // The encoder never writes 255 items here, so such bytes were not made by it.
      if (pin < bin.size() && bin[pin] == 255) {
        refuse("assert");
        return nullptr;
      }
      return made(Expr::EArrayDecl{decodeList()});
    }
    case Expr::indexOf<Expr::ENew>(): {
      std::string cl = doDecodeString();
      return made(Expr::ENew{std::move(cl), decodeList()});
    }
    case Expr::indexOf<Expr::EThrow>(): return made(Expr::EThrow{decodeRequired()});
    case Expr::indexOf<Expr::ETry>(): {
      ExprPtr guarded = decodeRequired();
      std::string v = doDecodeString();
      return made(Expr::ETry{std::move(guarded), std::move(v), nullptr, decodeRequired()});
    }
    case Expr::indexOf<Expr::EObject>(): {
      const std::size_t count = readByte();
      std::vector<ObjectFieldEntry> fields;
      fields.reserve(count);
      for (std::size_t i = 0; i < count && !refused; ++i) {
        // Read into a local first, since the name precedes its value in the stream.
        std::string name = doDecodeString();
        fields.push_back(ObjectFieldEntry{std::move(name), decodeRequired()});
      }
      return made(Expr::EObject{std::move(fields)});
    }
    case Expr::indexOf<Expr::ETernary>(): {
      ExprPtr cond = decodeRequired();
      ExprPtr e1 = decodeRequired();
      return made(Expr::ETernary{std::move(cond), std::move(e1), decodeRequired()});
    }
    case Expr::indexOf<Expr::ESwitch>(): {
      ExprPtr subject = decodeRequired();
      std::vector<SwitchCaseEntry> cases;
      // Both loops end on null, which the absent marker gives and so does any refusal, so broken
      // input cannot keep them running. A case always has at least one value.
      while (ExprPtr first = doDecode()) {
        ExprList values{std::move(first)};
        while (ExprPtr value = doDecode()) values.push_back(std::move(value));
        cases.push_back(SwitchCaseEntry{std::move(values), decodeRequired()});
      }
      return made(Expr::ESwitch{std::move(subject), std::move(cases), doDecode()});
    }
    case Expr::indexOf<Expr::EDoWhile>(): {
      ExprPtr cond = decodeRequired();
      return made(Expr::EDoWhile{std::move(cond), decodeRequired()});
    }
    case Expr::indexOf<Expr::EMeta>(): {
      std::string name = doDecodeString();
      const std::size_t k = readByte();
      std::optional<ExprList> args;
      if (k != 0) {
        args.emplace();
        // k is the number of arguments + 1: k = 3 reads two, and k = 1 leaves an empty list that
        // is still present.
        args->reserve(k - 1);
        for (std::size_t i = 1; i < k && !refused; ++i) args->push_back(decodeRequired());
      }
      return made(Expr::EMeta{std::move(name), std::move(args), decodeRequired()});
    }
    case Expr::indexOf<Expr::ECheckType>(): {
      // Built once and shared by the decoded nodes of this kind, so changing it through one of
      // them would change the others.
      static const CTypePtr voidType = CType::make(CType::CTPath{Path{"Void"}, std::nullopt});
      return made(Expr::ECheckType{decodeRequired(), voidType});
    }
    // Reached by bytes that are no node's index; the absent marker was already handled in
    // doDecode.
    default: refuse("Invalid code " + std::to_string(code)); return nullptr;
  }
}

}  // namespace zscript
