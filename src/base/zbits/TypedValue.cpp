// Values whose encoding a type descriptor chooses: the bytes a class's own serialize writes for a field of
// that type.
#include <algorithm>
#include <bit>

#include "base/zbits/Convert.hpp"
#include "base/zbits/Serializer.hpp"

namespace zbits {

using Kind = PropTypeDesc::Kind;

namespace {

// One entry of the enumeration registry: the serializer's full name and the two functions that
// write and read a value. The read pointer also serves as an identity, since readTyped compares it
// with readTypeDesc to choose a path that hands refusals back.
struct EnumCodec {
  std::string name;
  Serializer::EnumWriter write;
  Serializer::EnumReader read;
};

// None is written as a null descriptor. A value of another kind throws before any byte is added.
void writeTypeDesc(Serializer& s, const Dynamic& v) {
  if (v.isNull()) return enumSer::zbits_PropTypeDesc::doSerialize(s, nullptr);
  auto t = v.asHost<const PropTypeDesc>();
  if (!t) throw Error("Invalid zbits.PropTypeDesc value " + v.toText());
  enumSer::zbits_PropTypeDesc::doSerialize(s, t);
}

Dynamic readTypeDesc(Serializer& s) {
  PropType t = enumSer::zbits_PropTypeDesc::doUnserialize(s);
  return t ? Dynamic::host(std::move(t)) : Dynamic();
}

// The list is a local static, built on first use, so registerEnum works even from another file's
// static initializer. findEnumCodec hands out pointers into it, which a later registration may
// invalidate by growing the vector.
std::vector<EnumCodec>& enumCodecs() {
  static std::vector<EnumCodec> codecs{{"zbits.enumSer.zbits_PropTypeDesc", &writeTypeDesc, &readTypeDesc}};
  return codecs;
}

// Whether `serializerName` is the one registered for the enumeration: its name with "." made "_" after the
// prefix, compared in place, as every value of the enumeration looks it up.
bool servesEnum(std::string_view serializerName, std::string_view enumName) {
  constexpr std::string_view prefix = "zbits.enumSer.";
  // Equal lengths keep the index below in range. For example "a.B" (3 characters) needs a
  // serializer name of 14 + 3 = 17, and "zbits.enumSer.a_B" matches. An enumeration named "a_B"
  // would match the same entry.
  if (serializerName.size() != prefix.size() + enumName.size() || !serializerName.starts_with(prefix)) return false;
  for (std::size_t i = 0; i < enumName.size(); ++i)
    if (serializerName[prefix.size() + i] != (enumName[i] == '.' ? '_' : enumName[i])) return false;
  return true;
}

// Known enumerations and their type annotations.
std::unordered_map<std::string, std::vector<std::string>>& enumTypes() {
  static std::unordered_map<std::string, std::vector<std::string>> types;
  return types;
}

// An enumeration that was never registered with registerEnumType counts as not annotated.
bool skipsSerialize(const std::string& enumName) {
  const auto& types = enumTypes();
  const auto it = types.find(enumName);
  return it != types.end() && std::ranges::find(it->second, "skipSerialize") != it->second.end();
}

// Returns null when nothing matches, so that readTyped can refuse or skip; enumCodec is the
// throwing form that writing uses.
const EnumCodec* findEnumCodec(const std::string& enumName) {
  for (const EnumCodec& c : enumCodecs())
    if (servesEnum(c.name, enumName)) return &c;
  return nullptr;
}

std::string noEnumCodec(const std::string& enumName) { return "No enum unserializer found for " + enumName; }

const EnumCodec& enumCodec(const std::string& enumName) {
  if (const EnumCodec* c = findEnumCodec(enumName)) return *c;
  throw Error(noEnumCodec(enumName));
}

[[noreturn]] void refuseValue(const Dynamic& v, const PropType& t) {
  throw Error("Invalid value " + v.toText() + " for " + toString(t));
}

// Numbers of the non-nullable kinds: none writes as zero, as a field that was never set.
std::int32_t intValue(const Dynamic& v, const PropType& t) {
  if (v.isNull()) return 0;
  if (!v.isNumber()) refuseValue(v, t);
  return v.toInt();
}

}  // namespace

void Serializer::registerEnum(std::string serializerName, EnumWriter write, EnumReader read) {
  auto& codecs = enumCodecs();
  for (EnumCodec& c : codecs)
    if (c.name == serializerName) {
      // A repeated name replaces its entry in place, so the list holds one codec per name and the
      // scan in findEnumCodec cannot meet a stale one first.
      c = {std::move(serializerName), write, read};
      return;
    }
  codecs.push_back({std::move(serializerName), write, read});
}

void Serializer::registerEnumType(std::string enumName, std::vector<std::string> annotations) {
  // A second registration replaces the earlier annotations rather than adding to them.
  enumTypes()[std::move(enumName)] = std::move(annotations);
}

// Refusals of the stream are handed back; those of the classes and enumerations read through their own
// code are thrown as they throw them.
bool Serializer::readTyped(const PropType& t, Dynamic& value) {
  // Lives until the call returns, so it spans the recursive reads of items, fields and wrapped
  // types below.
  const Nested nested(*this);
  if (!nested.ok(*this)) return false;
  if (!t) return refuse("Missing type");
  switch (t->kind()) {
    case Kind::PInt:
    case Kind::PFlags: {
      std::int32_t v;
      if (!takeInt(v)) return false;
      value = v;
      return true;
    }
    case Kind::PFloat: {
      std::int32_t bits;
      if (!takeInt32(bits)) return false;
      // The 32 bits are reinterpreted, not converted: 0x3F800000 becomes 1.0f and is then widened
      // to double.
      value = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
      return true;
    }
    case Kind::PBool: {
      std::int32_t v;
      if (!takeByte(v)) return false;
      value = v != 0;
      return true;
    }
    case Kind::PString: {
      std::optional<std::string> text;
      if (!takeString(text)) return false;
      // Three outcomes stay apart: a refused read returns false, an absent text gives none, and an
      // empty text is still a text.
      value = text ? Dynamic(std::move(*text)) : Dynamic();
      return true;
    }
    case Kind::PBytes: {
      std::optional<std::span<const std::uint8_t>> block;
      if (!takeBlock(block)) return false;
      // The span only views the bytes, so they are copied into a vector that the value owns.
      value = block ? Dynamic::host(std::make_shared<Bytes>(block->begin(), block->end())) : Dynamic();
      return true;
    }
    case Kind::PSerializable: {
      const std::optional<std::int32_t> clid = classIndex(t->name());
      if (!clid) return refuse("Missing class " + t->name());
      std::shared_ptr<Serializable> o;
      if (!takeRef(*clid, o)) return false;
      value = o ? Dynamic::host(std::move(o)) : Dynamic();
      return true;
    }
    case Kind::PEnum: {
      const EnumCodec* codec = findEnumCodec(t->name());
      if (!codec) {
        // Without a codec the length of the value is unknown, so going on would misplace
        // everything after it. Only the skipSerialize annotation allows it, as the value's extent
        // is then known.
        if (!skipsSerialize(t->name())) return refuse(noEnumCodec(t->name()));
        // Its place in the stream is one Int that carries nothing.
        std::int32_t skipped;
        if (!takeInt(skipped)) return false;
        value = Dynamic();
        return true;
      }
      // A registered reader can report failure only by throwing. Type descriptors have readType,
      // which returns false instead, so the built-in codec is recognized by its address and
      // bypassed.
      if (codec->read != &readTypeDesc) {
        value = codec->read(*this);
        return true;
      }
      PropType type;
      if (!readType(type)) return false;
      value = type ? Dynamic::host(std::move(type)) : Dynamic();
      return true;
    }
    case Kind::PMap: {
      std::optional<std::int32_t> count;
      // The prefix is the count + 1, as writeValue adds it: 0 is none, 1 an empty map, 4 a map of
      // three entries.
      if (!takeCountPrefix(count)) return false;
      if (!count) {
        value = Dynamic();
        return true;
      }
      Dynamic map = Convert::getDefault(t);
      // The raw pointer stays good because `map` holds the entries until it is moved out after the
      // loop.
      auto* entries = map.asMap().get();
      Dynamic key, item;
      for (std::int32_t i = 0; i < *count; ++i) {
        if (!readTyped(t->arg(), key) || !readTyped(t->value(), item)) return false;
        try {
          entries->set(key, std::move(item));
        } catch (const platform::dynamic::ValueError& e) {
          // A key the map will not take comes from the stream, so it becomes a refusal like other
          // bad input instead of an exception.
          return refuse(e.what());
        }
      }
      value = std::move(map);
      return true;
    }
    case Kind::PArray:
    case Kind::PVector: {
      std::optional<std::int32_t> count;
      if (!takeCountPrefix(count)) return false;
      if (!count) {
        value = Dynamic();
        return true;
      }
      // The count is the stream's own claim, so it is bounded before a list is made for it. A
      // negative one would turn huge in the cast and be refused as well.
      if (static_cast<std::size_t>(*count) > Dynamic::kMaxLength) return refuse(kOutsideBounds);
      Dynamic::ListPtr items = listFor(*count);
      for (std::int32_t i = 0; i < *count; ++i) {
        if (!readTyped(t->arg(), items->emplace_back())) return false;
      }
      value = Dynamic(std::move(items));
      return true;
    }
    case Kind::PObj: {
      std::int32_t m;
      if (!takeInt(m)) return false;
      if (m == 0) {
        value = Dynamic();
        return true;
      }
      // The stream holds the presence mask + 1, which leaves 0 for none. For example m = 6 gives
      // mask 5, binary 101: of three nullable fields the first and third follow. m = 1 is a record
      // with no nullable field present.
      const std::uint32_t mask = static_cast<std::uint32_t>(m) - 1;
      Dynamic record = Dynamic::object();
      std::uint32_t nullable = 0;
      Dynamic field;
      for (const auto& f : fieldRecords(*t)) {
        if (!isUsableRecord(f)) return refuse(kInvalidFieldRecord);
        // The counter moves only for nullable fields, because && evaluates it only then;
        // writeValue counts the same way, and both must keep to the order of fieldRecords. An
        // absent field is not set on the record at all.
        if (isNullable(f->type) && !((mask >> (nullable++ % 32)) & 1u)) continue;
        if (!readTyped(f->type, field)) return false;
        record.setField(*f->name, std::move(field));
      }
      value = std::move(record);
      return true;
    }
    case Kind::PAlias:
      // An alias adds nothing to the stream; its target is read in its place.
      return readTyped(t->arg(), value);
    case Kind::PNull: {
      std::int32_t present;
      if (!takeByte(present)) return false;
      if (present == 0) {
        value = Dynamic();
        return true;
      }
      return readTyped(t->arg(), value);
    }
    case Kind::PUnknown:
      break;
    case Kind::PDynamic:
      return readDynamic(value);
    case Kind::PInt64: {
      std::int64_t v;
      if (!takeInt64(v)) return false;
      // Boxed as a host object, which keeps all 64 bits and is the form writeValue looks for
      // first.
      value = Dynamic::host(std::make_shared<std::int64_t>(v));
      return true;
    }
    case Kind::PStruct:
      return takeStruct(value);
  }
  // PUnknown ends here, as it has no encoding.
  return refuse("assert");
}

Dynamic Serializer::readValue(const PropType& t) {
  Dynamic value;
  if (!readTyped(t, value)) throwRefusal();
  return value;
}

// The refusal comes back as text, but exceptions thrown by a registered enumeration reader still
// pass through to the caller.
std::optional<Dynamic> Serializer::tryReadValue(const PropType& t, std::string& refusal) {
  Dynamic value;
  const bool read = readTyped(t, value);
  return handBack(read, std::move(value), refusal);
}

// The mirror of readTyped: a change to one encoding must be made in both. A mismatch throws when
// its value is reached, so the count and the items before it have already been added.
void Serializer::writeValue(const Dynamic& v, const PropType& t) {
  Nesting nesting(*this);
  if (!t) throw Error("Missing type");
  switch (t->kind()) {
    case Kind::PInt:
    case Kind::PFlags:
      return addInt(intValue(v, t));
    case Kind::PFloat:
      if (!v.isNull() && !v.isNumber()) refuseValue(v, t);
      return addFloat(v.asFloat());
    case Kind::PBool:
      if (!v.isNull() && !v.isBool()) refuseValue(v, t);
      return addBool(v.asBool());
    case Kind::PString:
      if (v.isNull()) return addString(std::nullopt);
      if (!v.isText()) refuseValue(v, t);
      return addString(*v.textPtr());
    case Kind::PBytes: {
      if (v.isNull()) return addBytes(std::nullopt);
      auto bytes = v.asHost<Bytes>();
      if (!bytes) refuseValue(v, t);
      return addBytes(std::span<const std::uint8_t>(*bytes));
    }
    case Kind::PSerializable: {
      auto o = v.asHost<Serializable>();
      // asHost gives null for none and for a value of the wrong type alike; isNull tells them
      // apart.
      if (!o && !v.isNull()) refuseValue(v, t);
      return addKnownRef(o);
    }
    case Kind::PEnum:
      // The codec is looked up before anything is written and a missing one throws; the
      // skipSerialize annotation is not consulted here.
      return enumCodec(t->name()).write(*this, v);
    case Kind::PMap: {
      if (v.isNull()) return addByte(0);
      auto map = v.asMap();
      if (!map) refuseValue(v, t);
      // The count and the loop use this one list of keys, so the number written matches the
      // entries that follow.
      const std::vector<Dynamic> keys = map->keys();
      addInt(count32(keys.size()) + 1);
      for (const Dynamic& key : keys) {
        writeValue(key, t->arg());
        writeValue(map->get(key), t->value());
      }
      return;
    }
    case Kind::PArray:
    case Kind::PVector: {
      if (v.isNull()) return addByte(0);
      const Dynamic::List* items = v.listPtr();
      if (!items) refuseValue(v, t);
      addInt(count32(items->size()) + 1);
      for (std::size_t i = 0; i < items->size(); ++i) writeValue((*items)[i], t->arg());
      return;
    }
    case Kind::PObj: {
      if (v.isNull()) return addByte(0);
      if (!v.isObject()) refuseValue(v, t);
      std::uint32_t mask = 0;
      std::uint32_t nullable = 0;
      for (const auto& entry : fieldRecords(*t)) {
        // This first pass checks the records as well as building the mask, which is why the second
        // pass can dereference the entries directly.
        const FieldRecord& f = usableRecord(entry);
        if (!isNullable(f.type)) continue;
        // Bits are reused after 32 nullable fields, so the 33rd shares bit 0 with the first. If
        // either is set, both are written, and a none one goes through its own type's encoding.
        if (!v.field(*f.name).isNull()) mask |= 1u << (nullable % 32);
        ++nullable;
      }
      // The mask is written + 1: with all 32 bits set that is 0, which reads back as a none record.
      if (mask == 0xFFFFFFFFu) throw Error("Record presence mask overflows");
      // With three nullable fields of which the last two are set, the mask is binary 110 = 6 and 7
      // is written.
      addInt(static_cast<std::int32_t>(mask + 1));
      nullable = 0;
      for (const auto& entry : fieldRecords(*t)) {
        const FieldRecord& f = *entry;
        if (isNullable(f.type) && !((mask >> (nullable++ % 32)) & 1u)) continue;
        writeValue(v.field(*f.name), f.type);
      }
      return;
    }
    case Kind::PAlias:
      return writeValue(v, t->arg());
    case Kind::PNull:
      if (v.isNull()) return addByte(0);
      addByte(1);
      return writeValue(v, t->arg());
    case Kind::PUnknown:
      break;
    case Kind::PDynamic:
      return addDynamic(v);
    case Kind::PInt64: {
      // A plain number is accepted too, but goes through intValue and so carries 32 bits; none
      // writes 0.
      if (auto wide = v.asHost<std::int64_t>()) return addInt64(*wide);
      return addInt64(intValue(v, t));
    }
    case Kind::PStruct:
      return addStruct(v);
  }
  throw Error("assert");
}

}  // namespace zbits
