#pragma once
// The compact binary form of an expression tree: one byte per constructor index, one-byte counts, a 255-entry
// string table that both sides restart in step. Type annotations are not written.
// Failures are thrown as std::runtime_error whose what() is the text ("assert", "Invalid code 27", ...). Inside
// the decoder a refusal is kept and the reading winds down instead: hostile bytes are refused far more often than
// read, and a throw through a thousand nested nodes costs more than the whole decoding.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/zscript/Expr.hpp"

namespace zscript {

class Bytes {
 public:
  // Deepest node nesting either side accepts: the decoder recurses once per level, and hostile bytes must not
  // exhaust the stack. The encoder refuses the same depth so that it never writes what cannot be read back.
  static constexpr int maxDepth = 1000;

  // The tree's bytes. Refuses (throws) texts over 255 bytes, lists over 255 items (an array literal from 255,
  // metadata arguments over 254), a switch case without values, a missing required node, or nesting past maxDepth.
  static std::vector<std::uint8_t> encode(const ExprPtr& tree);
  // The first complete node of the bytes; what follows it is ignored. Throws on anything malformed, never reads
  // outside the input.
  static ExprPtr decode(std::span<const std::uint8_t> bytes);
  // The same with the refusal handed back instead of thrown: null, and `refusal` holds the text.
  static ExprPtr tryDecode(std::span<const std::uint8_t> bytes, std::string& refusal);

  explicit Bytes(std::span<const std::uint8_t> bin = {});

  void doEncode(const ExprPtr& e);
  void doEncodeString(const std::string& v);
  void doEncodeInt(std::int32_t v);
  void doEncodeConst(const Const& c);

 private:
  // After a refusal these give empty values and read nothing more; decode throws the first refusal's text.
  ExprPtr doDecode();  // absent for 0xFF
  std::string doDecodeString();
  std::int32_t doDecodeInt();
  Const doDecodeConst();
  void refuse(std::string text);

  void encodeRequired(const ExprPtr& e);
  void encodeOptional(const ExprPtr& e);
  void encodeCount(std::size_t n, std::size_t limit, const char* what);
  void encodeList(const ExprList& list);
  ExprPtr decodeRequired();
  ExprList decodeList();
  std::uint8_t readByte();
  ExprPtr decodeNode(std::uint8_t code);
  // The node decoded, or none once the bytes are refused: a refusal deep in a tree then makes no node on each
  // level it unwinds through, as the tree is dropped anyway.
  template <class Node>
  ExprPtr made(Node&& node) {
    if (refused) return nullptr;
    return Expr::make(std::forward<Node>(node));
  }

  std::span<const std::uint8_t> bin;
  std::vector<std::uint8_t> bout;
  std::size_t pin = 0;
  std::unordered_map<std::string, int> hstrings;
  std::vector<std::string> strings;  // entry 0 is never used: id 0 marks a new text
  int nstrings = 1;
  int depth = 0;
  bool refused = false;
  std::string refusal;
};

}  // namespace zscript
