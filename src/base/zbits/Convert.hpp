#pragma once
// How the objects of one class saved in an older field layout are read into the current one: each saved
// field is read with its saved type, then each current field is written from the saved value (converted when
// its type changed) or from a default, and the object reads that back with its own reader.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/zbits/PropTypeDesc.hpp"
#include "base/zbits/Schema.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace zbits {

// One field of a plan. A field both layouts have is one entry, shared by `read` and `write`.
struct ConvertField {
  ConvertField(PropType from, PropType to) : from(std::move(from)), to(std::move(to)) {}

  std::int32_t index = 0;  // its slot among the saved values
  bool same = false;       // the value passes unchanged
  platform::Dynamic defaultValue;  // when the saved stream has no value to offer
  PropType from;           // none: the saved layout lacks the field
  PropType to;             // none: the current layout lacks it
};

class Convert {
 public:
  // Refuses schemas whose name and type lists are none or of different lengths, and a class that became final
  // or stopped being so.
  Convert(const Schema& ours, const Schema& saved);
  // The text the constructor would refuse the two with, or null when a plan can be built.
  static const char* unusable(const Schema& ours, const Schema& saved);

  std::vector<std::shared_ptr<ConvertField>> read;   // by saved field, in saved order
  std::vector<std::shared_ptr<ConvertField>> write;  // by current field, in current order

  // Whether values of `a` read as values of `b` unchanged: aliases see through, PInt and PFlags mix, containers
  // and records compare their parts.
  static bool sameType(const PropType& a, const PropType& b);
  // What a field of the type holds when the saved stream has nothing for it.
  static platform::Dynamic getDefault(const PropType& t);
  // "[@1,@0,insert:0]": per current field "s" (same place, same type), "@" and the saved slot, ":" and the new
  // type when converted, or "insert:" and the default.
  std::string toString() const;
};

// The records of a PObj type; a none list has none.
inline std::span<const std::optional<FieldRecord>> fieldRecords(const PropTypeDesc& t) {
  if (!t.fields()) return {};
  return *t.fields();
}
// A record a value is read or written by: a none record, or one without a name or a type, is refused.
inline bool isUsableRecord(const std::optional<FieldRecord>& r) { return r && r->name && r->type; }
const FieldRecord& usableRecord(const std::optional<FieldRecord>& r);
inline constexpr const char* kInvalidFieldRecord = "Invalid field record";

}  // namespace zbits
