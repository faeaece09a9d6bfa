#pragma once
// Serialisable classes of the serializer's tests. Record writes whatever fields its layout lists, by the typed
// value writer, so a test can save with one layout and load with another in the same process.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"

namespace zbitstest {

struct Layout {
  std::vector<std::pair<std::string, zbits::PropType>> fields;
  bool isFinal = true;  // Record is final: nothing derives from it
  // Whether Record reads through the try forms and hands a refusal on to the serializer instead of throwing it.
  bool handsOn = false;
};

class Record : public zbits::Serializable {
 public:
  static std::int32_t clid;
  // Back to {count: PInt, name: PString} after each test.
  static Layout layout;

  Record() = default;
  explicit Record(zbits::Blank b) : Serializable(b) {}

  platform::Dynamic values = platform::Dynamic::object();

  std::int32_t getCLID() const override { return clid; }
  void serialize(zbits::Serializer& s) override;
  void unserialize(zbits::Serializer& s) override;
  std::shared_ptr<zbits::Schema> getSerializeSchema() override;
};

// A structure of two integers.
class Pair : public zbits::StructSerializable {
 public:
  std::int32_t a = 0;
  std::int32_t b = 0;
  void serialize(zbits::Serializer& s) override {
    s.addInt(a);
    s.addInt(b);
  }
  void unserialize(zbits::Serializer& s) override {
    a = s.getInt();
    b = s.getInt();
  }
};

// A record type with these records.
inline zbits::PropType recordType(std::vector<std::optional<zbits::FieldRecord>> records) {
  return zbits::PropTypeDesc::PObj(
      std::make_shared<const std::vector<std::optional<zbits::FieldRecord>>>(std::move(records)));
}

}  // namespace zbitstest
