/*
 * Pairs the fields of a saved layout with those of the current one and uses that plan to load an
 * object. The Convert constructor matches fields by name and prepares defaults; takeConverted then
 * reads the saved values, rewrites them in current order into a temporary buffer and lets the
 * object load itself from it. The Serializer's input and output are swapped during this and put
 * back on every exit. The take functions report failure by returning false, which convertValue and
 * convertRef turn into a throw.
 */
#include "base/zbits/Convert.hpp"

#include <unordered_map>

#include "base/zbits/Serializer.hpp"

namespace zbits {

using Kind = PropTypeDesc::Kind;

// The reference points into r, so it must not outlive the optional it was taken from.
const FieldRecord& usableRecord(const std::optional<FieldRecord>& r) {
  if (!isUsableRecord(r)) throw Error(kInvalidFieldRecord);
  return *r;
}

namespace {

// Both lists present and of one length: anything else is a schema no plan can be built on.
bool wellFormed(const Schema& schema) {
  return schema.fieldsNames && schema.fieldsTypes && schema.fieldsNames->size() == schema.fieldsTypes->size();
}

// Records are compared by position, so the same fields in another order count as different.
bool sameRecords(const PropTypeDesc& a, const PropTypeDesc& b) {
  const auto ra = fieldRecords(a);
  const auto rb = fieldRecords(b);
  if (ra.size() != rb.size()) return false;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    // Two none records match each other; one none record against a real one does not.
    if (!ra[i] || !rb[i]) {
      if (ra[i] || rb[i]) return false;
      continue;
    }
    if (ra[i]->name != rb[i]->name || ra[i]->opt != rb[i]->opt || !Convert::sameType(ra[i]->type, rb[i]->type))
      return false;
  }
  return true;
}

}  // namespace

const char* Convert::unusable(const Schema& ours, const Schema& saved) {
  // This comes first because the constructor indexes names and types with one shared count.
  if (!wellFormed(ours) || !wellFormed(saved)) return "Invalid schema";
  if (ours.isFinal != saved.isFinal) return "TODO : handle final flag change";
  return nullptr;
}

Convert::Convert(const Schema& ours, const Schema& saved) {
  if (const char* refusal = unusable(ours, saved)) throw Error(refusal);
  const std::size_t ourCount = ours.fieldsNames->size();
  const std::size_t savedCount = saved.fieldsNames->size();
  // A name listed twice: the last one counts, for our types as for the saved entries.
  std::unordered_map<std::string, PropType> ourTypes;
  for (std::size_t i = 0; i < ourCount; ++i)
    if (const auto& name = (*ours.fieldsNames)[i]) ourTypes[*name] = (*ours.fieldsTypes)[i];
  std::unordered_map<std::string, std::shared_ptr<ConvertField>> byName;
  read.reserve(savedCount);
  for (std::size_t i = 0; i < savedCount; ++i) {
    const auto& name = (*saved.fieldsNames)[i];
    PropType to;
    if (name)
      if (const auto it = ourTypes.find(*name); it != ourTypes.end()) to = it->second;
    // A saved field that the current class lacks still gets an entry, with no target type. Its
    // value has to be read to bring the stream to the next field, and is then dropped.
    auto field = std::make_shared<ConvertField>((*saved.fieldsTypes)[i], to);
    if (to) {
      field->same = sameType(field->from, to);
      // A default is needed here for a saved null whose type changed. A field of unchanged type
      // passes its null on and needs none.
      if (!field->same) field->defaultValue = getDefault(to);
    }
    // Taken before the push, so it equals the entry's position in read and its slot among the
    // values.
    field->index = static_cast<std::int32_t>(read.size());
    read.push_back(field);
    if (name) byName[*name] = field;
  }
  write.reserve(ourCount);
  for (std::size_t i = 0; i < ourCount; ++i) {
    const auto& name = (*ours.fieldsNames)[i];
    std::shared_ptr<ConvertField> field;
    if (name)
      if (const auto it = byName.find(*name); it != byName.end()) field = it->second;
    if (!field) {
      // Without a source type the entry counts as an insertion, and its default is always what
      // gets written.
      field = std::make_shared<ConvertField>(nullptr, (*ours.fieldsTypes)[i]);
      field->defaultValue = getDefault(field->to);
    }
    write.push_back(std::move(field));
  }
}

bool Convert::sameType(const PropType& a, const PropType& b) {
  if (!a || !b) return !a && !b;
  const Kind ka = a->kind();
  const Kind kb = b->kind();
  // The kinds not listed fall through to the comparison by content at the end. Two PFlags types
  // therefore need equal arguments, although each of them matches PInt.
  if (ka == kb) switch (ka) {
      case Kind::PMap:
        return sameType(a->arg(), b->arg()) && sameType(a->value(), b->value());
      case Kind::PArray:
      case Kind::PVector:
      case Kind::PNull:
      case Kind::PAlias:
        return sameType(a->arg(), b->arg());
      case Kind::PObj:
        return sameRecords(*a, *b);
      default:
        break;
    }
  // Two aliases were compared by their arguments above, so just one side is unwrapped here.
  // Unequal depths still meet: PAlias(PAlias(PInt)) against PAlias(PInt) ends at PInt on both
  // sides.
  if (ka == Kind::PAlias) return sameType(a->arg(), b);
  if (kb == Kind::PAlias) return sameType(a, b->arg());
  if ((ka == Kind::PInt && kb == Kind::PFlags) || (ka == Kind::PFlags && kb == Kind::PInt)) return true;
  return PropTypeDesc::equal(a, b);
}

platform::Dynamic Convert::getDefault(const PropType& t) {
  using platform::Dynamic;
  using platform::dynamic::MapKeys;
  if (!t) return {};
  switch (t->kind()) {
    case Kind::PInt:
    case Kind::PFlags:
      return 0;
    case Kind::PFloat:
      return 0.0;
    case Kind::PBool:
      return false;
    case Kind::PInt64:
      return Dynamic::host(std::make_shared<std::int64_t>(0));
    case Kind::PArray:
    case Kind::PVector:
      return Dynamic::list();
    case Kind::PMap: {
      const PropType& key = t->arg();
      const Kind k = key ? key->kind() : Kind::PUnknown;
      return Dynamic::map(k == Kind::PInt      ? MapKeys::Int
                          : k == Kind::PString ? MapKeys::Text
                          : k == Kind::PEnum   ? MapKeys::Enum
                                               : MapKeys::Object);
    }
    case Kind::PAlias:
      return getDefault(t->arg());
    // Kinds without a case, such as PString, PObj and PNull, start as null.
    default:
      return {};
  }
}

std::string Convert::toString() const {
  std::string text = "[";
  for (std::size_t i = 0; i < write.size(); ++i) {
    const ConvertField& w = *write[i];
    if (i > 0) text += ",";
    if (!w.from)
      text += "insert:" + w.defaultValue.toText();
    else if (w.same)
      text += static_cast<std::size_t>(w.index) == i ? "s" : "@" + std::to_string(w.index);
    else
      text += "@" + std::to_string(w.index) + ":" + zbits::toString(w.to);
  }
  return text + "]";
}

// PInt64 and PFlags count as nullable here, even though their defaults are not null.
bool Serializer::isNullable(const PropType& t) {
  if (!t) return true;
  switch (t->kind()) {
    case Kind::PInt:
    case Kind::PFloat:
    case Kind::PBool:
      return false;
    default:
      return true;
  }
}

Dynamic Serializer::convertValue(const Dynamic& v, const PropType& from, const PropType& to) {
  Dynamic converted;
  if (!takeConvertedValue(v, from, to, converted)) throwRefusal();
  return converted;
}

// A refusal is handed back, not thrown: a saved stream that no longer converts is outside input, and unwinding
// through every level of a nested record cost more than the reading.
bool Serializer::takeConvertedValue(const Dynamic& v, const PropType& from, const PropType& to, Dynamic& out) {
  // The guard is a local, so it covers the recursive calls for nested records as well.
  const Nested nesting(*this);
  if (!nesting.ok(*this)) return false;
  // A null fits any nullable target, whatever type it was saved with. For PInt, PFloat and PBool
  // it goes on to the type checks.
  if (v.isNull() && isNullable(to)) {
    out = Dynamic();
    return true;
  }
  if (Convert::sameType(from, to)) {
    out = v;
    return true;
  }
  // Only a pair of PObj types is converted field by field. Other pairs that differ, PInt to PFloat
  // among them, reach the refusal at the end.
  if (from && to && from->kind() == Kind::PObj && to->kind() == Kind::PObj) {
    Dynamic record = Dynamic::object();
    // The target's fields drive the loop, so saved fields without a counterpart are dropped.
    for (const auto& entry : fieldRecords(*to)) {
      if (!isUsableRecord(entry)) return refuse(kInvalidFieldRecord);
      const FieldRecord& f = *entry;
      const FieldRecord* match = nullptr;
      for (const auto& old : fieldRecords(*from))
        if (old && old->name == f.name) {
          // The first saved record of that name wins, and the pointer stays valid because it
          // points into the list held by from.
          match = &*old;
          break;
        }
      Dynamic field;
      if (match) {
        if (!takeConvertedValue(v.field(*f.name), match->type, f.type, field)) return false;
        // An optional field that is null or was not saved is left out of the record; a required
        // one that was not saved gets its type's default.
        if (field.isNull() && f.opt) continue;
      } else {
        if (f.opt) continue;
        field = Convert::getDefault(f.type);
      }
      record.setField(*f.name, std::move(field));
    }
    // Out is set only once every field has converted, so a failure leaves it as it was.
    out = std::move(record);
    return true;
  }
  return refuse("Cannot convert " + v.toText() + " from " + zbits::toString(from) + " to " + zbits::toString(to));
}

void Serializer::convertRef(const std::shared_ptr<Serializable>& o, const Convert& plan) {
  if (!takeConverted(o, plan)) throwRefusal();
}

bool Serializer::takeConverted(const std::shared_ptr<Serializable>& o, const Convert& plan) {
  std::vector<Dynamic> values(plan.read.size());
  // All saved fields are read before anything is written, since the current order may need a later
  // value first.
  for (const auto& r : plan.read)
    if (!readTyped(r->from, values[static_cast<std::size_t>(r->index)])) return false;

  // The fields again in the current layout, into a buffer of their own; the objects and structures just read
  // are known, so the buffer refers to them by uid or index. Re-numbering would break that: it waits.
  std::optional<Output> keptOut = std::move(out_);
  auto keptRemap = std::move(remapObjs_);
  // A moved-from optional still counts as holding a value, so a fresh Output is put in explicitly.
  out_.emplace();
  remapObjs_.reset();
  struct RestoreOut {
    Serializer& s;
    std::optional<Output>& out;
    decltype(keptRemap)& remap;
    ~RestoreOut() {
      s.out_ = std::move(out);
      s.remapObjs_ = std::move(remap);
    }
  };
  Bytes bytes;
  {
    // The destructor puts the old output and remapping back on success, on a failed conversion and
    // on an exception alike.
    RestoreOut restore{*this, keptOut, keptRemap};
    for (const auto& w : plan.write) {
      Dynamic v;
      if (!w->from) {
        v = w->defaultValue;
      } else {
        v = values[static_cast<std::size_t>(w->index)];
        if (!w->same) {
          // A saved null takes the default here, before conversion, which would refuse it for a
          // type that is not nullable.
          if (v.isNull())
            v = w->defaultValue;
          else if (Dynamic converted; takeConvertedValue(v, w->from, w->to, converted))
            v = std::move(converted);
          else
            return false;
        }
      }
      writeValue(v, w->to);
    }
    // The bytes must be taken inside this block, because its end replaces the temporary output
    // with the previous one.
    bytes = out_->take();
  }

  const std::span<const std::uint8_t> keptInput = input_;
  // The position is already past the saved fields, so restoring it lets reading go on right behind
  // this object.
  const std::int32_t keptPos = inPos_;
  struct RestoreInput {
    Serializer& s;
    std::span<const std::uint8_t> input;
    std::int32_t pos;
    ~RestoreInput() {
      s.input_ = input;
      // This guard is declared after bytes and so destroyed before it: the input is switched back
      // while the temporary buffer still exists.
      s.inPos_ = pos;
    }
  } restore{*this, keptInput, keptPos};
  setInput(bytes, 0);
  o->unserialize(*this);
  return true;
}

}  // namespace zbits
