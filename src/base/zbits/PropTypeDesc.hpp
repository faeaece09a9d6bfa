#pragma once
// Type descriptors of serialized fields: what a schema lists, and what drives the typed value reader and
// writer. Descriptors are immutable and shared; the argument-free ones are constants made once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zbits {

class PropTypeDesc;
using PropType = std::shared_ptr<const PropTypeDesc>;  // null stands for none

// One field of an anonymous record type. Name and type may be none (as read from a stream).
struct FieldRecord {
  std::optional<std::string> name;
  PropType type;
  bool opt = false;
};
// None is a null pointer; a none record is nullopt.
using FieldList = std::shared_ptr<const std::vector<std::optional<FieldRecord>>>;

class PropTypeDesc {
 public:
  // The index is part of the encoding (written + 1).
  enum class Kind : std::uint8_t {
    PInt,
    PFloat,
    PBool,
    PString,
    PBytes,
    PSerializable,
    PEnum,
    PMap,
    PArray,
    PObj,
    PAlias,
    PVector,
    PNull,
    PUnknown,
    PDynamic,
    PInt64,
    PFlags,
    PStruct,
  };
  static constexpr int kKinds = 18;
  static const char* kindName(Kind kind);

  static const PropType& PInt();
  static const PropType& PFloat();
  static const PropType& PBool();
  static const PropType& PString();
  static const PropType& PBytes();
  static const PropType& PUnknown();
  static const PropType& PDynamic();
  static const PropType& PInt64();
  static const PropType& PStruct();
  static PropType PSerializable(std::string name);
  static PropType PEnum(std::string name);
  static PropType PMap(PropType key, PropType value);
  static PropType PArray(PropType element);
  static PropType PObj(FieldList fields);
  static PropType PAlias(PropType type);
  static PropType PVector(PropType element);
  static PropType PNull(PropType type);
  static PropType PFlags(PropType type);

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }  // PSerializable, PEnum
  const PropType& arg() const { return a_; }         // PArray, PAlias, PVector, PNull, PFlags; PMap's key
  const PropType& value() const { return b_; }       // PMap's value
  const FieldList& fields() const { return fields_; }  // PObj

  // "PArray(PInt)": the constructor, then the arguments between parentheses, joined by ",".
  std::string toString() const;
  // Same constructor and equal arguments: names by text, types by this equality, record lists by identity.
  static bool equal(const PropType& a, const PropType& b);

  PropTypeDesc(Kind kind, std::string name, PropType a, PropType b, FieldList fields)
      : kind_(kind), name_(std::move(name)), a_(std::move(a)), b_(std::move(b)), fields_(std::move(fields)) {}

 private:
  Kind kind_;
  std::string name_;
  PropType a_;
  PropType b_;
  FieldList fields_;
};

// The text form of a type or of none ("null").
std::string toString(const PropType& t);

}  // namespace zbits

namespace zbits {

class Serializer;
class Schema;

namespace enumSer {

// Writes and reads type descriptors for the typed values and schemas: the constructor index + 1, then the
// arguments (names as texts, types by the same rule, record lists with a count and a presence byte each).
struct zbits_PropTypeDesc {
  static void doSerialize(Serializer& s, const PropType& t);
  static PropType doUnserialize(Serializer& s);
  // Describes the enumeration itself: one entry per constructor, its arguments as a record list.
  static std::shared_ptr<Schema> getSchema();
};

}  // namespace enumSer
}  // namespace zbits
