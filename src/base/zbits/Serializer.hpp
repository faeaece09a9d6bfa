#pragma once
// A compact binary encoding: values back to back, no header, no tags for primitives. Numbers are
// little-endian; counts, lengths and small numbers use the variable-length Int (one byte up to 127).
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/zbits/PropTypeDesc.hpp"
#include "base/zbits/Serializable.hpp"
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

class Convert;

class Serializer {
 public:
  // Dynamic values, structures, type descriptors, typed values and references nest at most this deep, read
  // or written: deeper input is refused rather than run the stack out (a list that holds itself is refused
  // the same way).
  static constexpr int kMaxDepth = 256;

  // --- the process-wide class registry ---
  // Classes are registered in one fixed order at start-up (their index is that order), then frozen by the first
  // serializer made. A class in a hierarchy of registered classes gets a two-byte id, the hash of its name;
  // a final class gets 0 and its objects are written without one.
  using Factory = std::shared_ptr<Serializable> (*)();
  struct ClassInfo {
    std::string name;  // the full dotted name
    std::string base;  // the base class's dotted name; empty for none
    Factory make;      // a blank object, without a uid
  };
  static constexpr std::int32_t SEQ_BITS = 8;
  static constexpr std::int32_t SEQ_MASK = 0xFFFFFF;
  // The last uid counter handed out or read, and the sequence number in the top bits of every uid.
  static std::int32_t UID;
  static std::int32_t SEQ;

  // Appends the class; returns its index. Refused ("Too late to register class") once the ids are built.
  static std::int32_t registerClass(std::string name, std::string base, Factory make);
  template <class T>
  static void registerClass(std::string name, std::string base = {}) {
    T::clid = registerClass(std::move(name), std::move(base),
                            [] { return std::shared_ptr<Serializable>(std::make_shared<T>(Blank{})); });
  }
  static bool classIdsBuilt();
  static void initClassIDS();
  static const std::vector<ClassInfo>& classes();
  // By class index; 0 for a final class. Empty until the ids are built.
  static const std::vector<std::uint16_t>& classIds();
  static std::optional<std::int32_t> classIndex(std::string_view name);
  // Whether class `index` is class `base` or derives from it through registered classes.
  static bool derivesFrom(std::int32_t index, std::int32_t base);
  static std::int32_t hash(std::string_view name);
  static bool isClassFinal(std::int32_t clid);
  static std::int32_t allocUID();
  static void resetCounters();

  // --- structures ---
  // Structure classes a reader may make by name; nothing else is made from a name in a stream.
  using StructFactory = std::shared_ptr<StructSerializable> (*)();
  static void registerStruct(std::string name, const std::type_info& type, StructFactory make);
  template <class T>
  static void registerStruct(std::string name) {
    registerStruct(std::move(name), typeid(T),
                   [] { return std::shared_ptr<StructSerializable>(std::make_shared<T>()); });
  }

  // Builds the class ids when no serializer has yet.
  Serializer();

  // Objects already written or read in the current stream, by uid; none outside a pass.
  using Refs = std::unordered_map<std::int32_t, std::shared_ptr<Serializable>>;
  std::optional<Refs>& refs() { return refs_; }
  // When present, every object made while reading is appended.
  std::optional<std::vector<std::shared_ptr<Serializable>>> newObjects;
  // By class index: whether an object of the class was written since the last beginSave.
  std::vector<bool> usedClasses;
  // Structures written or read in the current stream, in order of first appearance.
  std::optional<std::vector<std::shared_ptr<StructSerializable>>>& knownStructs() { return knownStructs_; }

  // Re-numbering of written objects: while on, each object written gets a new uid, its former one kept.
  bool remapIds() const { return remapObjs_.has_value(); }
  bool setRemapIds(bool on);
  void remap(Serializable& o);
  std::optional<std::int32_t> formerUid(const Serializable& o) const;

  // Writing pass: begin() starts an empty output, end() hands it over and closes the pass.
  void begin();
  Bytes end();
  // One object and everything it refers to, from an empty table of written objects. The pass is not ended:
  // the written objects stay known until the next begin.
  Bytes serialize(const std::shared_ptr<Serializable>& o);
  // The object the bytes hold, of class `clid` or of a class derived from it named in the stream; anything
  // else is refused.
  std::shared_ptr<Serializable> unserialize(std::span<const std::uint8_t> bytes, std::int32_t clid,
                                            std::int32_t startPos = 0);
  template <class T>
  std::shared_ptr<T> unserialize(std::span<const std::uint8_t> bytes, std::int32_t startPos = 0) {
    return std::static_pointer_cast<T>(unserialize(bytes, T::clid, startPos));
  }
  // Reading pass over `data`, from `pos`. The bytes are not copied: they must outlive the reading. References
  // read earlier through this serializer stay known.
  void setInput(std::span<const std::uint8_t> data, std::int32_t pos);
  void setInput(Bytes&& data, std::int32_t pos) = delete;  // would read a buffer that is gone
  std::int32_t inPos() const { return inPos_; }
  // Moves the read position; refused when it would leave the input.
  void skip(std::int32_t n);

  // The writers of single values are inline and store into room made ahead: a record's values then cost little
  // more than their stores.
  void addByte(std::int32_t v) {
    Output& o = out();
    *o.room(1) = static_cast<std::uint8_t>(v);
    ++o.used;
  }
  void addInt(std::int32_t v) {
    Output& o = out();
    std::uint8_t* p = o.room(5);
    if (v >= 0 && v <= 127) {
      *p = static_cast<std::uint8_t>(v);
      ++o.used;
      return;
    }
    p[0] = 0x80;
    put32(p + 1, static_cast<std::uint32_t>(v));
    o.used += 5;
  }
  void addInt32(std::int32_t v) {
    Output& o = out();
    put32(o.room(4), static_cast<std::uint32_t>(v));
    o.used += 4;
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
    addRaw({reinterpret_cast<const std::uint8_t*>(s->data()), s->size()});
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
    const std::int32_t count = checkedCount(prefixedCount(n));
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
  // The try forms read as their throwing forms do, to the same read position, but hand a refusal back: none,
  // with the text the throw would carry in `refusal`. Most of a stranger's streams are refused, and unwinding
  // the throw then cost more than the reading.
  std::optional<Dynamic> tryGetDynamic(std::string& refusal);

  // --- references ---
  // An object whose static class the reader knows: its uid, then, the first time in a stream, its class id
  // (classes in a hierarchy only) and its fields. None is 00.
  void addKnownRef(const std::shared_ptr<Serializable>& o);
  template <class T>
  std::shared_ptr<T> getKnownRef() {
    return std::static_pointer_cast<T>(getRef(T::clid));
  }
  // Reads a reference of class `clid` or of a class derived from it; another class is refused.
  std::shared_ptr<Serializable> getRef(std::int32_t clid);
  // None, with the text in `refusal`, for a refusal of the stream; what a class's own reading throws is thrown.
  std::optional<std::shared_ptr<Serializable>> tryGetRef(std::int32_t clid, std::string& refusal);
  // A class's unserialize that has a refusal in hand (from a try form) passes it here and returns: the read
  // stops there and is refused with the text, thrown by the throwing forms, handed back by the try forms.
  void refuseRead(std::string text) { refuse(std::move(text)); }
  // An object of any class: the class index is always written.
  void addAnyRef(const std::shared_ptr<Serializable>& o);
  std::shared_ptr<Serializable> getAnyRef();
  void addObjRef(const Serializable& o) { addInt(o.uid); }
  std::int32_t getObjRef() { return getInt(); }
  // Two bytes, high first.
  void addCLID(std::int32_t id);
  std::int32_t getCLID();

  // --- structures ---
  // A structure is a host value holding a StructSerializable; a host value holding a Serializable is written
  // as an any-reference. None is 00.
  void addStruct(const Dynamic& s);
  Dynamic getStruct();

  // --- typed values ---
  // One value whose encoding the type chooses (the same bytes a class's own serialize writes for a field of
  // that type). Objects are host values of Serializable, byte blocks host values of Bytes, 64-bit integers
  // host values of std::int64_t, enumeration values what their serializer makes.
  Dynamic readValue(const PropType& t);
  std::optional<Dynamic> tryReadValue(const PropType& t, std::string& refusal);
  // A type descriptor as the enumeration serializer of PropTypeDesc reads it; none for 00.
  std::optional<PropType> tryReadType(std::string& refusal);
  void writeValue(const Dynamic& v, const PropType& t);
  static bool isNullable(const PropType& t);
  // Enumeration values of a PEnum type travel through the serializer registered under "zbits.enumSer." and
  // the enumeration's dotted name with every "." made "_" ("zbits.enumSer.zbits_PropTypeDesc", registered
  // from the start, whose values are host values of const PropTypeDesc). Start-up state, like the classes.
  using EnumWriter = void (*)(Serializer& s, const Dynamic& v);
  using EnumReader = Dynamic (*)(Serializer& s);
  static void registerEnum(std::string serializerName, EnumWriter write, EnumReader read);
  // An enumeration the program knows, by its dotted name, with its type annotations. One annotated
  // "skipSerialize" and without a serializer reads as one Int passed over, giving none; it is never written.
  static void registerEnumType(std::string enumName, std::vector<std::string> annotations);

  // --- saved streams ---
  // A save frames what is written between beginSave and endSave with a header: the classes written, by name,
  // index and schema checksum, and their schemas. A load reads the header and, for classes whose layout
  // changed since, converts each object as it is read.
  void beginSave();
  Bytes endSave(std::int32_t savePosition = 0);
  // The bytes must outlive the load. A refused header leaves the serializer as it was.
  void beginLoad(std::span<const std::uint8_t> bytes, std::int32_t position = 0);
  // False, with the text in `refusal`, for a refused header; what a schema's own reading throws is thrown.
  bool tryBeginLoad(std::span<const std::uint8_t> bytes, std::string& refusal, std::int32_t position = 0);
  void endLoad();
  // Fills a blank object from its saved fields in an old layout.
  void convertRef(const std::shared_ptr<Serializable>& o, const Convert& plan);
  Dynamic convertValue(const Dynamic& v, const PropType& from, const PropType& to);
  bool takeConvertedValue(const Dynamic& v, const PropType& from, const PropType& to, Dynamic& out);
  const std::optional<std::vector<std::shared_ptr<const Convert>>>& convert() const { return convert_; }
  // While a load whose classes moved is read: the current class index of each saved one. An index listed under
  // another class maps to it; one not listed maps to itself below the class count and to -1 from there up to
  // the highest listed. Only the listed indexes are held: a saved index may be any two-byte value.
  class ClassIndexMap {
   public:
    explicit ClassIndexMap(std::int32_t classCount) : classCount_(classCount), size_(classCount) {}
    void set(std::int32_t saved, std::int32_t current) {
      moved_[saved] = current;
      if (saved >= size_) size_ = saved + 1;
    }
    // None past the highest index known.
    std::optional<std::int32_t> find(std::int32_t saved) const {
      if (saved < 0 || saved >= size_) return std::nullopt;
      if (const auto it = moved_.find(saved); it != moved_.end()) return it->second;
      return saved < classCount_ ? saved : -1;
    }

   private:
    std::unordered_map<std::int32_t, std::int32_t> moved_;
    std::int32_t classCount_;
    std::int32_t size_;  // one past the highest index known
  };
  const std::optional<ClassIndexMap>& mapIndexes() const { return mapIndexes_; }

  // Counts one level of nesting for as long as it lives; past kMaxDepth it throws.
  class Nesting {
   public:
    explicit Nesting(Serializer& s) : depth_(s.depth_) {
      if (depth_ >= kMaxDepth) throw Error("Nesting too deep");
      ++depth_;
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& depth_;
  };

 private:
  // The bytes of a writing pass in a buffer grown ahead of its use, so that a write is a store and a bump:
  // appending to a vector byte by byte checks its capacity each time, and resizing zero-fills first.
  struct Output {
    Output() : used(0) {}  // not a member initializer: the type must be complete for std::optional
    Bytes buffer;  // its size is the room made; the bytes written are the first `used`
    std::size_t used;
    std::uint8_t* room(std::size_t n) {
      if (buffer.size() - used < n) [[unlikely]] grow(n);
      return buffer.data() + used;
    }
    void grow(std::size_t n);
    std::span<const std::uint8_t> bytes() const { return {buffer.data(), used}; }
    Bytes take() {
      buffer.resize(used);
      used = 0;
      return std::move(buffer);
    }
  };
  Output& out() {
    if (!out_) [[unlikely]] throw Error("No output: begin was not called");
    return *out_;
  }
  // Appends the bytes as they are.
  void addRaw(std::span<const std::uint8_t> b) {
    Output& o = out();
    if (b.empty()) return;
    std::memcpy(o.room(b.size()), b.data(), b.size());
    o.used += b.size();
  }
  static void put32(std::uint8_t* p, std::uint32_t u) {
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
  }
  static std::int32_t count32(std::size_t count);
  std::int32_t left() const { return static_cast<std::int32_t>(input_.size()) - inPos_; }
  // Throws unless 0 <= count <= the bytes left; returns it.
  std::int32_t checkedCount(std::int32_t count) const;
  // An empty list with room for the first of `count` items read from the input. The count is bounded by the bytes
  // left, not by what they hold: reserving it all at each of kMaxDepth nested lists would take memory in the
  // square of the input's size before most of them are refused.
  static Dynamic::ListPtr listFor(std::int32_t count);
  static constexpr std::int32_t kFirstRoom = 64;
  // The count a prefix n > 0 stands for (n - 1); the least Int, which has none, is refused.
  static std::int32_t prefixedCount(std::int32_t n) {
    if (n < 1) throw Error(kOutsideBounds);
    return n - 1;
  }
  std::uint32_t readU32(std::int32_t at) const;

  // Readers that refuse by keeping the text in refusal_ and returning false, the read position left where the
  // throwing reader leaves it; the throwing readers are these and a throw of the text. Once one has refused,
  // the caller returns at once, as a throw would have taken it out.
  bool refuse(std::string text) {
    refusal_ = std::move(text);
    return false;
  }
  // The refusal kept, leaving none kept: a class's unserialize that returns with one kept has refused.
  std::string takeRefusal() {
    std::string text = std::move(refusal_);
    refusal_.clear();
    return text;
  }
  [[noreturn]] void throwRefusal() { throw Error(takeRefusal()); }
  // The throwing form of a one-value reader.
  template <class T>
  T takenOrThrow(bool (Serializer::*take)(T&)) {
    T v{};
    if (!(this->*take)(v)) throwRefusal();
    return v;
  }
  template <class T>
  std::optional<T> handBack(bool read, T&& value, std::string& refusal) {
    if (read) return std::move(value);
    refusal = takeRefusal();
    return std::nullopt;
  }
  bool takeNeed(std::int32_t n) { return (inPos_ >= 0 && n >= 0 && n <= left()) || refuse(kOutsideBounds); }
  bool takeCount(std::int32_t count) {
    return (count >= 0 && inPos_ >= 0 && count <= left()) || refuse(kOutsideBounds);
  }
  bool takeByte(std::int32_t& v) {
    if (!takeNeed(1)) return false;
    v = input_[static_cast<std::size_t>(inPos_++)];
    return true;
  }
  bool takeInt(std::int32_t& v);
  // A count prefix: none for 00, else the n - 1 it stands for, checked against the bytes left (the least Int,
  // which stands for none, is refused).
  bool takeCountPrefix(std::optional<std::int32_t>& count);
  bool takeInt32(std::int32_t& v);
  bool takeInt64(std::int64_t& v);
  bool takeBlock(std::optional<std::span<const std::uint8_t>>& block);
  bool takeString(std::optional<std::string>& text);
  bool readDynamic(Dynamic& value);
  // A list or record that readDynamic is filling.
  struct OpenLevel {
    Dynamic value;
    std::int32_t left;  // items still to read
    bool record;
    std::string_view name;  // of the field being read, in the input
  };
  bool readTyped(const PropType& t, Dynamic& value);
  bool readType(PropType& t);
  // A level of nesting for as long as it lives, when there is room for one.
  class Nested {
   public:
    explicit Nested(Serializer& s) : depth_(s.depth_), ok_(depth_ < kMaxDepth) { depth_ += ok_; }
    ~Nested() { depth_ -= ok_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    // False, with the refusal of a Nesting, past kMaxDepth.
    bool ok(Serializer& s) const { return ok_ || s.refuse("Nesting too deep"); }

   private:
    int& depth_;
    bool ok_;
  };
  // A count-prefixed list into `list`, none for 00, set only once every item is read; take(item) reads one.
  template <class T, class F>
  bool takeList(std::optional<std::vector<T>>& list, F&& take) {
    std::optional<std::int32_t> count;
    if (!takeCountPrefix(count)) return false;
    std::optional<std::vector<T>> items;
    if (count) {
      items.emplace();
      items->reserve(static_cast<std::size_t>(*count));
      for (std::int32_t i = 0; i < *count; ++i)
        if (!take(items->emplace_back())) return false;
    }
    list = std::move(items);
    return true;
  }
  // The structure reader and a schema's fields, refusing as the readers above do.
  bool takeStruct(Dynamic& value);
  friend class Schema;
  bool readSchema(Schema& schema);
  // Reads an object's fields in their saved layout and fills it in the current one.
  bool takeConverted(const std::shared_ptr<Serializable>& o, const Convert& plan);
  std::optional<std::span<const std::uint8_t>> getBlock();  // none for the prefix 00
  void addBlock(std::optional<std::span<const std::uint8_t>> b);
  // Writes a reference; `anyRef` always writes the class index.
  void addRef(const std::shared_ptr<Serializable>& o, bool anyRef);
  // Makes, records and fills a new object of class `index` read under `uid`.
  bool readNew(std::int32_t uid, std::int32_t index, std::shared_ptr<Serializable>& o);
  bool takeRef(std::int32_t clid, std::shared_ptr<Serializable>& o);
  bool takeAnyRef(std::shared_ptr<Serializable>& o);
  bool takeCLID(std::int32_t& id);
  bool loadHeader(std::span<const std::uint8_t> bytes, std::int32_t position);

  std::optional<Refs> refs_;
  std::optional<std::unordered_map<const Serializable*, std::int32_t>> remapObjs_;
  std::optional<std::vector<std::shared_ptr<StructSerializable>>> knownStructs_;
  std::optional<std::vector<std::shared_ptr<const Convert>>> convert_;
  std::optional<ClassIndexMap> mapIndexes_;
  std::optional<Output> out_;
  std::span<const std::uint8_t> input_;
  std::int32_t inPos_ = 0;
  int depth_ = 0;
  std::string refusal_;
  std::vector<OpenLevel> openLevels_;
};

}  // namespace zbits
