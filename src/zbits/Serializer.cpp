/*
 * Appends values to one growing byte buffer and reads them back from a borrowed span through one
 * moving position. Writing needs begin() first and end() to collect the bytes; reading needs
 * setInput(). Fixed-size reads pass need(), and lengths and counts pass checkedCount(), before the
 * bytes are used or memory is reserved. Dynamic values are a tag byte followed by the same
 * primitive encodings, and lists and records recurse, with depth_ bounding the recursion in both
 * directions.
 */
#include "zbits/Serializer.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace zbits {

// Counts the nesting of dynamic values for as long as one is being read or written.
class Serializer::Nesting {
 public:
  explicit Nesting(int& depth) : depth_(depth) {
    // Throws before counting, because a destructor does not run for an object whose constructor
    // threw. Depths 0 to 255 pass, so the 257th level is the first one refused.
    if (depth_ >= kMaxDepth) throw Error("Nesting too deep");
    ++depth_;
  }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  int& depth_;
};

// Discards whatever an unfinished pass left behind, known references included.
void Serializer::begin() {
  out_.emplace();
  refs_.emplace();
  depth_ = 0;
}

// Without a begin() this returns an empty buffer rather than an error. Both directions share
// refs_, so references learnt while reading are forgotten here too.
Bytes Serializer::end() {
  Bytes bytes = out_ ? std::move(*out_) : Bytes{};
  out_.reset();
  refs_.reset();
  return bytes;
}

void Serializer::setInput(std::span<const std::uint8_t> data, std::int32_t pos) {
  // Positions and the count of bytes left are 32-bit signed, so a larger input could not be
  // addressed.
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw Error(kOutsideBounds);
  input_ = data;
  inPos_ = pos;
  depth_ = 0;
  if (!refs_) refs_.emplace();
}

void Serializer::need(std::int32_t n) const {
  // The position is tested for a negative value first, so left() never subtracts one and cannot
  // overflow.
  if (inPos_ < 0 || n < 0 || n > left()) throw Error(kOutsideBounds);
}

std::int32_t Serializer::checkedCount(std::int32_t count) const {
  if (count < 0 || inPos_ < 0 || count > left()) throw Error(kOutsideBounds);
  return count;
}

void Serializer::skip(std::int32_t n) {
  // Back as well as forward, but never out of the input.
  const std::int64_t to = static_cast<std::int64_t>(inPos_) + n;
  // The 64-bit sum cannot wrap. Landing exactly on the end is allowed: in 10 bytes at position 8,
  // skip(2) gives 10 and skip(3) throws.
  if (to < 0 || to > static_cast<std::int64_t>(input_.size())) throw Error(kOutsideBounds);
  inPos_ = static_cast<std::int32_t>(to);
}

std::int32_t Serializer::count32(std::size_t count) {
  // Leaves room for the + 1 of a count prefix.
  if (count >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw Error(kOutsideBounds);
  return static_cast<std::int32_t>(count);
}

void Serializer::addInt64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  // Low half first, which keeps all eight bytes little-endian and matches the order getInt64()
  // joins them in.
  addInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
  addInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
}

void Serializer::addDouble(double v) { addInt64(std::bit_cast<std::int64_t>(v)); }

// The prefix is the length plus one, which frees 0 to mean none: three bytes are written as 04 and
// then the data.
void Serializer::addBlock(std::optional<std::span<const std::uint8_t>> b) {
  if (!b) return addByte(0);
  addInt(count32(b->size()) + 1);
  Bytes& o = out();
  o.insert(o.end(), b->begin(), b->end());
}

void Serializer::addBytes(std::optional<std::span<const std::uint8_t>> b) { addBlock(b); }

void Serializer::addBytesSub(std::optional<std::span<const std::uint8_t>> b, std::int32_t pos, std::int32_t len) {
  if (!b) return addByte(0);
  // Checked before the prefix, so that a refused range leaves the output as it was.
  if (pos < 0 || len < 0 || static_cast<std::int64_t>(pos) + len > static_cast<std::int64_t>(b->size()))
    throw Error(kOutsideBounds);
  addBlock(b->subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(len)));
}

std::int32_t Serializer::getByte() {
  need(1);
  return input_[static_cast<std::size_t>(inPos_++)];
}

// Does no range check of its own, so callers run need() first. Each byte is widened to unsigned
// before its shift, because a top byte of 0x80 or more would not fit a signed int.
std::uint32_t Serializer::readU32(std::int32_t at) const {
  const auto* p = input_.data() + at;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The byte 0x80 announces four more bytes; other first bytes are the value itself. So 5 is read
// from 05, and 200 from 80 C8 00 00 00.
std::int32_t Serializer::getInt() {
  need(1);
  const std::uint8_t b = input_[static_cast<std::size_t>(inPos_)];
  if (b != 0x80) {
    ++inPos_;
    return b;
  }
  // Covers the marker and its four bytes together before anything moves, so a cut-off number
  // leaves the position on the marker.
  need(5);
  const auto v = static_cast<std::int32_t>(readU32(inPos_ + 1));
  inPos_ += 5;
  return v;
}

std::int32_t Serializer::getInt32() {
  need(4);
  const auto v = static_cast<std::int32_t>(readU32(inPos_));
  inPos_ += 4;
  return v;
}

std::int64_t Serializer::getInt64() {
  need(8);
  const std::uint64_t v = readU32(inPos_) | static_cast<std::uint64_t>(readU32(inPos_ + 4)) << 32;
  inPos_ += 8;
  return static_cast<std::int64_t>(v);
}

// Widening to double is exact, but the precision lost in addFloat() stays lost: 0.1 comes back as
// about 0.100000001.
double Serializer::getFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(getInt32())); }

double Serializer::getDouble() { return std::bit_cast<double>(getInt64()); }

// Returns a view into the input, not a copy, so it lasts only as long as the caller's data. Prefix
// 00 gives none, 01 an empty block, and 04 the next three bytes.
std::optional<std::span<const std::uint8_t>> Serializer::getBlock() {
  const std::int32_t n = getInt();
  if (n == 0) return std::nullopt;
  const std::int32_t length = checkedCount(n - 1);
  auto block = input_.subspan(static_cast<std::size_t>(inPos_), static_cast<std::size_t>(length));
  inPos_ += length;
  return block;
}

std::optional<std::string> Serializer::getString() {
  const auto block = getBlock();
  if (!block) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(block->data()), block->size());
}

std::optional<Bytes> Serializer::getBytes() {
  const auto block = getBlock();
  if (!block) return std::nullopt;
  return Bytes(block->begin(), block->end());
}

namespace {
// These values are the stored format: renumbering or inserting one changes the meaning of data
// already written. New tags belong at the end.
enum Tag : std::uint8_t { kNull, kFalse, kTrue, kInt, kFloat, kRecord, kText, kList, kBytes };
}

// Writes the tag, then the payload. The list [1, 2] becomes 07 02 03 01 03 02: list, two items,
// then an int tag before each number. If a nested value is refused, what was written before it
// stays in the output.
void Serializer::addDynamic(const Dynamic& v) {
  switch (v.kind()) {
    case Dynamic::Kind::Null:
      return addByte(kNull);
    case Dynamic::Kind::Bool:
      return addByte(v.asBool() ? kTrue : kFalse);
    case Dynamic::Kind::Int:
      addByte(kInt);
      return addInt(*v.intPtr());
    case Dynamic::Kind::Float:
      addByte(kFloat);
      return addFloat(*v.floatPtr());
    case Dynamic::Kind::Text:
      addByte(kText);
      return addString(*v.textPtr());
    case Dynamic::Kind::Object: {
      Nesting nesting(depth_);
      // The names are taken once, so the count written and the fields that follow come from the
      // same list.
      const std::vector<std::string> names = v.fields();
      addByte(kRecord);
      // A plain count without the plus one, as null has its own tag: an empty record is 05 00.
      addInt(count32(names.size()));
      for (const std::string& name : names) {
        addString(name);
        addDynamic(v.field(name));
      }
      return;
    }
    case Dynamic::Kind::List: {
      Nesting nesting(depth_);
      const Dynamic::List& items = *v.listPtr();
      addByte(kList);
      addInt(count32(items.size()));
      // By index: an element may change the list it sits in only through code we do not run here.
      for (std::size_t i = 0; i < items.size(); ++i) addDynamic(items[i]);
      return;
    }
    // Bytes is the one host type with an encoding; other hosts leave the switch and reach the
    // throw below.
    case Dynamic::Kind::Host:
      if (auto bytes = v.asHost<Bytes>()) {
        addByte(kBytes);
        return addBytes(std::span<const std::uint8_t>(*bytes));
      }
      break;
    default:
      break;
  }
  throw Error(std::string("Unsupported dynamic ") + Dynamic::kindName(v.kind()));
}

// Mirrors addDynamic(). Text and byte tags followed by the none prefix are accepted and read as
// null.
Dynamic Serializer::getDynamic() {
  const std::int32_t tag = getByte();
  switch (tag) {
    case kNull:
      return {};
    case kFalse:
      return false;
    case kTrue:
      return true;
    case kInt:
      return getInt();
    case kFloat:
      return getFloat();
    case kText: {
      std::optional<std::string> text = getString();
      return text ? Dynamic(std::move(*text)) : Dynamic();
    }
    case kBytes: {
      std::optional<Bytes> bytes = getBytes();
      return bytes ? Dynamic::host(std::make_shared<Bytes>(std::move(*bytes))) : Dynamic();
    }
    case kRecord: {
      Nesting nesting(depth_);
      // An element takes at least one byte, so a count above the bytes left cannot be genuine and
      // is refused before the loop starts.
      const std::int32_t n = checkedCount(getInt());
      Dynamic record = Dynamic::object();
      for (std::int32_t i = 0; i < n; ++i) {
        // The name is read in its own statement because it precedes the value in the stream, and
        // the order in which call arguments are evaluated is not fixed.
        std::optional<std::string> name = getString();
        if (!name) throw Error("Invalid dynamic field name");
        record.setField(*name, getDynamic());
      }
      return record;
    }
    case kList: {
      Nesting nesting(depth_);
      const std::int32_t n = checkedCount(getInt());
      // Checked before the reserve, so an oversized list costs no memory.
      if (static_cast<std::size_t>(n) > Dynamic::kMaxLength) throw Error(kOutsideBounds);
      Dynamic::List items;
      items.reserve(static_cast<std::size_t>(n));
      for (std::int32_t i = 0; i < n; ++i) items.push_back(getDynamic());
      return Dynamic::list(std::move(items));
    }
    default:
      throw Error("Invalid dynamic prefix " + std::to_string(tag));
  }
}

}  // namespace zbits
