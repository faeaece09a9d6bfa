/*
 * Builds, prints, compares, writes and reads the type descriptions that schemas are made of. Types
 * are immutable shared trees: kinds without arguments come from one table of constants, the others
 * are new nodes. The text, equality, stream and schema code branch on the same groups of kinds: a
 * name, one type, a map's two types, or a field list. doSerialize and readType mirror each other,
 * so a change in the byte layout has to be made in both.
 */
#include "base/zbits/PropTypeDesc.hpp"

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"

namespace zbits {

namespace {

using Kind = PropTypeDesc::Kind;

PropType makeType(Kind kind, std::string name = {}, PropType a = nullptr, PropType b = nullptr,
                  FieldList fields = nullptr) {
  return std::make_shared<const PropTypeDesc>(kind, std::move(name), std::move(a), std::move(b), std::move(fields));
}

// One shared constant per argument-free constructor.
const PropType& constant(Kind kind) {
  static const std::vector<PropType> constants = [] {
    std::vector<PropType> all(PropTypeDesc::kKinds);
    // Every kind gets a slot so that its number can be the index. The slots of kinds that take
    // arguments stay without them and are not requested by the callers here.
    for (int i = 0; i < PropTypeDesc::kKinds; ++i) all[static_cast<std::size_t>(i)] = makeType(static_cast<Kind>(i));
    return all;
  }();
  return constants[static_cast<std::size_t>(kind)];
}

// These two predicates choose the layout for printing, comparing, writing and reading. A new kind
// that carries an argument has to be listed in one of them, or its argument is silently left out.
bool hasNameArg(Kind k) { return k == Kind::PSerializable || k == Kind::PEnum; }
bool hasTypeArg(Kind k) {
  return k == Kind::PArray || k == Kind::PAlias || k == Kind::PVector || k == Kind::PNull || k == Kind::PFlags;
}

std::string fieldsText(const FieldList& fields) {
  // A none list prints as "null" and an empty one as "[]", which keeps the two apart.
  if (!fields) return "null";
  std::string text = "[";
  for (std::size_t i = 0; i < fields->size(); ++i) {
    if (i) text += ",";
    const auto& f = (*fields)[i];
    if (!f) {
      text += "null";
      continue;
    }
    text += "{name : " + f->name.value_or("null") + ", opt : " + (f->opt ? "true" : "false") +
            ", type : " + toString(f->type) + "}";
  }
  return text + "]";
}

}  // namespace

const char* PropTypeDesc::kindName(Kind kind) {
  // Indexed by the number of the kind, so the order has to follow the enumeration.
  static constexpr const char* names[kKinds] = {"PInt",   "PFloat",  "PBool",   "PString",  "PBytes",  "PSerializable",
                                                "PEnum",  "PMap",    "PArray",  "PObj",     "PAlias",  "PVector",
                                                "PNull",  "PUnknown", "PDynamic", "PInt64", "PFlags",  "PStruct"};
  return names[static_cast<std::size_t>(kind)];
}

const PropType& PropTypeDesc::PInt() { return constant(Kind::PInt); }
const PropType& PropTypeDesc::PFloat() { return constant(Kind::PFloat); }
const PropType& PropTypeDesc::PBool() { return constant(Kind::PBool); }
const PropType& PropTypeDesc::PString() { return constant(Kind::PString); }
const PropType& PropTypeDesc::PBytes() { return constant(Kind::PBytes); }
const PropType& PropTypeDesc::PUnknown() { return constant(Kind::PUnknown); }
const PropType& PropTypeDesc::PDynamic() { return constant(Kind::PDynamic); }
const PropType& PropTypeDesc::PInt64() { return constant(Kind::PInt64); }
const PropType& PropTypeDesc::PStruct() { return constant(Kind::PStruct); }
// From here on each call makes a new node, so two such types with the same content are different
// pointers.
PropType PropTypeDesc::PSerializable(std::string name) { return makeType(Kind::PSerializable, std::move(name)); }
PropType PropTypeDesc::PEnum(std::string name) { return makeType(Kind::PEnum, std::move(name)); }
PropType PropTypeDesc::PMap(PropType key, PropType value) { return makeType(Kind::PMap, {}, std::move(key), std::move(value)); }
PropType PropTypeDesc::PArray(PropType element) { return makeType(Kind::PArray, {}, std::move(element)); }
PropType PropTypeDesc::PObj(FieldList fields) { return makeType(Kind::PObj, {}, nullptr, nullptr, std::move(fields)); }
PropType PropTypeDesc::PAlias(PropType type) { return makeType(Kind::PAlias, {}, std::move(type)); }
PropType PropTypeDesc::PVector(PropType element) { return makeType(Kind::PVector, {}, std::move(element)); }
PropType PropTypeDesc::PNull(PropType type) { return makeType(Kind::PNull, {}, std::move(type)); }
PropType PropTypeDesc::PFlags(PropType type) { return makeType(Kind::PFlags, {}, std::move(type)); }

// Nested types print recursively, for example "PMap(PString,PArray(PInt))".
std::string PropTypeDesc::toString() const {
  std::string text = kindName(kind_);
  if (hasNameArg(kind_)) return text + "(" + name_ + ")";
  if (kind_ == Kind::PMap) return text + "(" + zbits::toString(a_) + "," + zbits::toString(b_) + ")";
  if (hasTypeArg(kind_)) return text + "(" + zbits::toString(a_) + ")";
  if (kind_ == Kind::PObj) return text + "(" + fieldsText(fields_) + ")";
  return text;
}

std::string toString(const PropType& t) { return t ? t->toString() : "null"; }

bool PropTypeDesc::equal(const PropType& a, const PropType& b) {
  // Covers two none types and the shared constants without looking inside.
  if (a == b) return true;
  if (!a || !b || a->kind_ != b->kind_) return false;
  if (hasNameArg(a->kind_)) return a->name_ == b->name_;
  if (a->kind_ == Kind::PMap) return equal(a->a_, b->a_) && equal(a->b_, b->b_);
  if (hasTypeArg(a->kind_)) return equal(a->a_, b->a_);
  // Field lists are compared by identity: two lists with the same records built separately are not
  // equal. Convert::sameType compares the records themselves and does not come here for two PObj
  // types.
  if (a->kind_ == Kind::PObj) return a->fields_ == b->fields_;
  return true;
}

namespace enumSer {

void zbits_PropTypeDesc::doSerialize(Serializer& s, const PropType& t) {
  if (!t) return s.addByte(0);
  Serializer::Nesting nesting(s);
  const Kind kind = t->kind();
  // Zero is taken by a none type, so kinds are written one higher: PArray(PInt), kinds 8 and 0,
  // becomes the bytes 9 and 1.
  s.addByte(static_cast<std::int32_t>(kind) + 1);
  if (hasNameArg(kind)) return s.addString(t->name());
  if (kind == Kind::PMap) {
    doSerialize(s, t->arg());
    return doSerialize(s, t->value());
  }
  if (hasTypeArg(kind)) return doSerialize(s, t->arg());
  if (kind != Kind::PObj) return;
  // A none list goes in as a null pointer, and the reader has a matching case for an absent count.
  s.addArray(t->fields().get(), [&s](const std::optional<FieldRecord>& f) {
    if (!f) return s.addByte(0);
    // Bit 1 stands for a name and bit 2 for a type. With both the header is 4; with neither it is
    // 1, which differs from the 0 of a none record.
    const std::int32_t bits = (f->name ? 1 : 0) + (f->type ? 2 : 0);
    s.addInt(bits + 1);
    if (f->name) s.addString(*f->name);
    // Written for each present record, between name and type, and not covered by the header bits.
    s.addBool(f->opt);
    if (f->type) doSerialize(s, f->type);
  });
}

// Turns the refusal text of tryReadType into an exception for callers that expect a type or a
// throw.
PropType zbits_PropTypeDesc::doUnserialize(Serializer& s) {
  std::string refusal;
  std::optional<PropType> t = s.tryReadType(refusal);
  if (!t) throw Error(std::move(refusal));
  return std::move(*t);
}

std::shared_ptr<Schema> zbits_PropTypeDesc::getSchema() {
  // Refers to the type by name, so the recursive description needs no cycle of shared pointers.
  const PropType self = PropTypeDesc::PEnum("zbits.PropTypeDesc");
  // Wraps the arguments of a constructor as a PObj whose records have empty names, as only their
  // order matters.
  const auto args = [](std::vector<PropType> types) {
    auto fields = std::make_shared<std::vector<std::optional<FieldRecord>>>();
    for (PropType& t : types) fields->push_back(FieldRecord{std::string(), std::move(t), false});
    return PropTypeDesc::PObj(std::move(fields));
  };
  auto record = std::make_shared<std::vector<std::optional<FieldRecord>>>();
  record->push_back(FieldRecord{"name", PropTypeDesc::PString(), false});
  record->push_back(FieldRecord{"opt", PropTypeDesc::PBool(), false});
  record->push_back(FieldRecord{"type", self, false});
  const PropType objArg = args({PropTypeDesc::PArray(PropTypeDesc::PObj(std::move(record)))});

  auto schema = std::make_shared<Schema>();
  for (int i = 0; i < PropTypeDesc::kKinds; ++i) {
    const auto kind = static_cast<Kind>(i);
    // Stays none for kinds without arguments.
    PropType entry;
    if (hasNameArg(kind))
      entry = args({PropTypeDesc::PString()});
    else if (kind == Kind::PMap || hasTypeArg(kind))
      entry = args({self});  // a map lists one entry, not two
    else if (kind == Kind::PObj)
      entry = objArg;
    schema->add(PropTypeDesc::kindName(kind), std::move(entry));
  }
  return schema;
}

}  // namespace enumSer

// Reads one type recursively. t is assigned only just before a true return, so a refusal leaves
// the caller's value as it was.
bool Serializer::readType(PropType& t) {
  std::int32_t b;
  if (!takeByte(b)) return false;
  if (b == 0) {
    t = nullptr;
    return true;
  }
  // Checked before the cast, since the kind is used as a table index. With 18 kinds the highest
  // accepted byte is 18.
  if (b - 1 >= PropTypeDesc::kKinds) return refuse("Invalid enum index " + std::to_string(b));
  const Nested nested(*this);
  if (!nested.ok(*this)) return false;
  const auto kind = static_cast<Kind>(b - 1);
  if (hasNameArg(kind)) {
    std::optional<std::string> name;
    if (!takeString(name)) return false;
    // A name can be absent in the stream format, but these kinds cannot be built without one.
    if (!name) return refuse(std::string("Missing name of ") + PropTypeDesc::kindName(kind));
    t = makeType(kind, std::move(*name));
    return true;
  }
  if (kind == Kind::PMap) {
    PropType key, value;
    // The short circuit keeps the order of the stream: the key comes first, and the value is not
    // read if the key fails.
    if (!readType(key) || !readType(value)) return false;
    t = makeType(kind, {}, std::move(key), std::move(value));
    return true;
  }
  if (hasTypeArg(kind)) {
    PropType arg;
    if (!readType(arg)) return false;
    t = makeType(kind, {}, std::move(arg));
    return true;
  }
  if (kind != Kind::PObj) {
    t = constant(kind);
    return true;
  }
  std::optional<std::int32_t> count;
  if (!takeCountPrefix(count)) return false;
  // Stays none when the stream has no count, so a none list does not come back as an empty one.
  FieldList fields;
  if (count) {
    std::vector<std::optional<FieldRecord>> records;
    records.reserve(static_cast<std::size_t>(*count));
    for (std::int32_t i = 0; i < *count; ++i) {
      std::int32_t m;
      if (!takeInt(m)) return false;
      // The reference is used only within this pass, because a later emplace_back could move the
      // records.
      std::optional<FieldRecord>& f = records.emplace_back();
      // The none record already added stays in place, so the records after it keep their
      // positions.
      if (m == 0) continue;
      const std::uint32_t bits = static_cast<std::uint32_t>(m) - 1;  // wraps: any Int is a record header
      f.emplace();
      std::int32_t opt;
      if ((bits & 1) && !takeString(f->name)) return false;
      if (!takeByte(opt)) return false;
      // Any byte other than 0 counts as true.
      f->opt = opt != 0;
      if ((bits & 2) && !readType(f->type)) return false;
    }
    fields = std::make_shared<const std::vector<std::optional<FieldRecord>>>(std::move(records));
  }
  t = PropTypeDesc::PObj(std::move(fields));
  return true;
}

std::optional<PropType> Serializer::tryReadType(std::string& refusal) {
  PropType t;
  // Read in a statement of its own, because the order in which function arguments are evaluated is
  // not fixed and t could be moved before it was filled.
  const bool read = readType(t);
  return handBack(read, std::move(t), refusal);
}

}  // namespace zbits
