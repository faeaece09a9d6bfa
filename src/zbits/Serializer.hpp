#pragma once
// A compact binary encoding: values back to back, no header, no tags for primitives. Numbers are
// little-endian; counts, lengths and small numbers use the variable-length Int (one byte up to 127).
#include <bit>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Bytes.hpp"

namespace zbits {

using Bytes = platform::system::Bytes;
using platform::Dynamic;

// The one error every operation raises; what() is the text. Readers of outside input catch this type only.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a read or range check that fails.
inline constexpr const char* kOutsideBounds = "OutsideBounds";

class Serializable;

class Serializer {
 public:
  // Dynamic lists and records nest at most this deep, read or written: deeper input is refused rather than
  // run the stack out (a list that holds itself is refused the same way).
  static constexpr int kMaxDepth = 256;

  Serializer() = default;

  // Objects already written or read in the current stream, by uid; none outside a pass.
  using Refs = std::unordered_map<std::int32_t, std::shared_ptr<Serializable>>;
  std::optional<Refs>& refs() { return refs_; }

  // Writing pass: begin() starts an empty output, end() hands it over and closes the pass.
  void begin();
  Bytes end();
  // Reading pass over `data`, from `pos`. The bytes are not copied: they must outlive the reading. References
  // read earlier through this serializer stay known.
  void setInput(std::span<const std::uint8_t> data, std::int32_t pos);
  std::int32_t inPos() const { return inPos_; }
  // Moves the read position; refused when it would leave the input.
  void skip(std::int32_t n);

  void addByte(std::int32_t v) { out().push_back(static_cast<std::uint8_t>(v)); }
  // The writers of single values are inline and append with push_back: a record's values then cost little
  // more than their stores. A call per value, or a resize (which zero-fills first), cost several times that.
  void addInt(std::int32_t v) {
    Bytes& o = out();
    if (v >= 0 && v <= 127) return o.push_back(static_cast<std::uint8_t>(v));
    const auto u = static_cast<std::uint32_t>(v);
    o.push_back(0x80);
    o.push_back(static_cast<std::uint8_t>(u));
    o.push_back(static_cast<std::uint8_t>(u >> 8));
    o.push_back(static_cast<std::uint8_t>(u >> 16));
    o.push_back(static_cast<std::uint8_t>(u >> 24));
  }
  void addInt32(std::int32_t v) {
    Bytes& o = out();
    const auto u = static_cast<std::uint32_t>(v);
    o.push_back(static_cast<std::uint8_t>(u));
    o.push_back(static_cast<std::uint8_t>(u >> 8));
    o.push_back(static_cast<std::uint8_t>(u >> 16));
    o.push_back(static_cast<std::uint8_t>(u >> 24));
  }
  void addInt64(std::int64_t v);
  // Kept as single precision.
  void addFloat(double v) {
    addInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(static_cast<float>(v))));
  }
  void addDouble(double v);
  void addBool(bool v) { addByte(v ? 1 : 0); }
  // None (nullopt) and empty differ: 00 and 01.
  void addString(std::optional<std::string_view> s) {
    if (!s) return addByte(0);
    addInt(count32(s->size()) + 1);
    const auto* p = reinterpret_cast<const std::uint8_t*>(s->data());
    Bytes& o = out();
    o.insert(o.end(), p, p + s->size());
  }
  void addBytes(std::optional<std::span<const std::uint8_t>> b);
  void addBytesSub(std::optional<std::span<const std::uint8_t>> b, std::int32_t pos, std::int32_t len);
  // None is a null pointer; f(element) writes one element.
  template <class Range, class F>
  void addArray(const Range* a, F&& f) {
    if (!a) return addByte(0);
    addInt(count32(std::size(*a)) + 1);
    for (const auto& e : *a) f(e);
  }
  template <class Range, class F>
  void addVector(const Range* a, F&& f) {
    addArray(a, std::forward<F>(f));
  }
  template <class Map, class FK, class FV>
  void addMap(const Map* m, FK&& fk, FV&& fv) {
    if (!m) return addByte(0);
    addInt(count32(m->size()) + 1);
    for (const auto& [k, v] : *m) {
      fk(k);
      fv(v);
    }
  }

  // Readers raise Error(kOutsideBounds) on input that ends too soon, leaving the read position where it was.
  std::int32_t getByte();
  std::int32_t getInt();  // a first byte 0x81-0xFF reads as itself
  std::int32_t getInt32();
  std::int64_t getInt64();
  double getFloat();
  double getDouble();
  bool getBool() { return getByte() != 0; }
  // A length past the input is refused after its prefix is read.
  std::optional<std::string> getString();
  std::optional<Bytes> getBytes();
  // f() reads one element. A count that is negative or above the bytes left is refused before anything is
  // made.
  template <class F>
  auto getArray(F&& f) -> std::optional<std::vector<std::invoke_result_t<F&>>> {
    const std::int32_t n = getInt();
    if (n == 0) return std::nullopt;
    const std::int32_t count = checkedCount(n - 1);
    std::vector<std::invoke_result_t<F&>> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) items.push_back(f());
    return items;
  }
  template <class F>
  auto getVector(F&& f) {
    return getArray(std::forward<F>(f));
  }

  // Values of any shape with a one-byte tag: null, bools, integers, floats (single precision), texts,
  // lists, records, and byte blocks (a host value holding Bytes). Anything else is refused.
  void addDynamic(const Dynamic& v);
  Dynamic getDynamic();

 private:
  Bytes& out() {
    if (!out_) throw Error("No output: begin was not called");
    return *out_;
  }
  static std::int32_t count32(std::size_t count);
  std::int32_t left() const { return static_cast<std::int32_t>(input_.size()) - inPos_; }
  // Throws unless `n` bytes remain at the read position.
  void need(std::int32_t n) const;
  // Throws unless 0 <= count <= the bytes left; returns it.
  std::int32_t checkedCount(std::int32_t count) const;
  std::uint32_t readU32(std::int32_t at) const;
  std::optional<std::span<const std::uint8_t>> getBlock();  // none for the prefix 00
  void addBlock(std::optional<std::span<const std::uint8_t>> b);
  class Nesting;

  std::optional<Refs> refs_;
  std::optional<Bytes> out_;
  std::span<const std::uint8_t> input_;
  std::int32_t inPos_ = 0;
  int depth_ = 0;
};

}  // namespace zbits
