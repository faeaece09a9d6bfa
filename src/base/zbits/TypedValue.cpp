// Values whose encoding a type descriptor chooses: the bytes a class's own serialize writes for a field of
// that type.
#include <algorithm>

#include "base/zbits/Convert.hpp"
#include "base/zbits/Serializer.hpp"

namespace zbits {

using Kind = PropTypeDesc::Kind;

namespace {

struct EnumCodec {
  std::string name;
  Serializer::EnumWriter write;
  Serializer::EnumReader read;
};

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

std::vector<EnumCodec>& enumCodecs() {
  static std::vector<EnumCodec> codecs{{"zbits.enumSer.zbits_PropTypeDesc", &writeTypeDesc, &readTypeDesc}};
  return codecs;
}

const EnumCodec& enumCodec(const std::string& enumName) {
  std::string name = "zbits.enumSer." + enumName;
  std::replace(name.begin() + 14, name.end(), '.', '_');
  for (const EnumCodec& c : enumCodecs())
    if (c.name == name) return c;
  throw Error("No enum unserializer found for " + enumName);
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
      c = {std::move(serializerName), write, read};
      return;
    }
  codecs.push_back({std::move(serializerName), write, read});
}

Dynamic Serializer::readValue(const PropType& t) {
  Nesting nesting(*this);
  if (!t) throw Error("Missing type");
  switch (t->kind()) {
    case Kind::PInt:
    case Kind::PFlags:
      return getInt();
    case Kind::PFloat:
      return getFloat();
    case Kind::PBool:
      return getBool();
    case Kind::PString: {
      std::optional<std::string> text = getString();
      return text ? Dynamic(std::move(*text)) : Dynamic();
    }
    case Kind::PBytes: {
      std::optional<Bytes> bytes = getBytes();
      return bytes ? Dynamic::host(std::make_shared<Bytes>(std::move(*bytes))) : Dynamic();
    }
    case Kind::PSerializable: {
      const std::optional<std::int32_t> clid = classIndex(t->name());
      if (!clid) throw Error("Missing class " + t->name());
      auto o = getRef(*clid);
      return o ? Dynamic::host(std::move(o)) : Dynamic();
    }
    case Kind::PEnum:
      return enumCodec(t->name()).read(*this);
    case Kind::PMap: {
      const std::int32_t n = getInt();
      if (n == 0) return {};
      const std::int32_t count = checkedCount(prefixedCount(n));
      Dynamic map = Convert::getDefault(t);
      auto* entries = map.asMap().get();
      for (std::int32_t i = 0; i < count; ++i) {
        Dynamic key = readValue(t->arg());
        Dynamic value = readValue(t->value());
        try {
          entries->set(key, std::move(value));
        } catch (const platform::dynamic::ValueError& e) {
          throw Error(e.what());
        }
      }
      return map;
    }
    case Kind::PArray:
    case Kind::PVector: {
      const std::int32_t n = getInt();
      if (n == 0) return {};
      const std::int32_t count = checkedCount(prefixedCount(n));
      if (static_cast<std::size_t>(count) > Dynamic::kMaxLength) throw Error(kOutsideBounds);
      Dynamic::List items = listFor(count);
      for (std::int32_t i = 0; i < count; ++i) items.push_back(readValue(t->arg()));
      return Dynamic::list(std::move(items));
    }
    case Kind::PObj: {
      const std::int32_t m = getInt();
      if (m == 0) return {};
      const std::uint32_t mask = static_cast<std::uint32_t>(m) - 1;
      Dynamic record = Dynamic::object();
      std::uint32_t nullable = 0;
      for (const auto& entry : fieldRecords(*t)) {
        const FieldRecord& f = usableRecord(entry);
        if (isNullable(f.type) && !((mask >> (nullable++ % 32)) & 1u)) continue;
        record.setField(*f.name, readValue(f.type));
      }
      return record;
    }
    case Kind::PAlias:
      return readValue(t->arg());
    case Kind::PNull:
      if (getByte() == 0) return {};
      return readValue(t->arg());
    case Kind::PUnknown:
      break;
    case Kind::PDynamic:
      return getDynamic();
    case Kind::PInt64:
      return Dynamic::host(std::make_shared<std::int64_t>(getInt64()));
    case Kind::PStruct:
      return getStruct();
  }
  throw Error("assert");
}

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
      if (!o && !v.isNull()) refuseValue(v, t);
      return addKnownRef(o);
    }
    case Kind::PEnum:
      return enumCodec(t->name()).write(*this, v);
    case Kind::PMap: {
      if (v.isNull()) return addByte(0);
      auto map = v.asMap();
      if (!map) refuseValue(v, t);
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
        const FieldRecord& f = usableRecord(entry);
        if (!isNullable(f.type)) continue;
        if (!v.field(*f.name).isNull()) mask |= 1u << (nullable % 32);
        ++nullable;
      }
      // The mask is written + 1: with all 32 bits set that is 0, which reads back as a none record.
      if (mask == 0xFFFFFFFFu) throw Error("Record presence mask overflows");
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
      if (auto wide = v.asHost<std::int64_t>()) return addInt64(*wide);
      return addInt64(intValue(v, t));
    }
    case Kind::PStruct:
      return addStruct(v);
  }
  throw Error("assert");
}

}  // namespace zbits
